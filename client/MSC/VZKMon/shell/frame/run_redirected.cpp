#include "vzkmon/run_redirected.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cstring>
#include <iostream>
#include <list>

#include "vzk/os/process.h"
#include "vzk/ui/notifier.h"

namespace {

struct Helper {
  vzk::os::Process process;
  int pidfd = -1;
  // Children of the application object, which may go first at the program's end.
  QPointer<QSocketNotifier> ended;
  QPointer<QTimer> poll;
  Helper() = default;
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() {
    delete ended.data();
    delete poll.data();
    if (pidfd >= 0) close(pidfd);
  }
};

std::list<Helper>& Helpers() {
  static std::list<Helper> helpers;
  return helpers;
}

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Reaps the helpers that ended, in a later turn of the loop than the one that noticed it (a
// notifier is not deleted from its own signal).
void ReapEnded() {
  auto& helpers = Helpers();
  for (auto it = helpers.begin(); it != helpers.end();) {
    if (it->process.Wait(0) == 0) {
      it = helpers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

int RunRedirected(const std::vector<std::string>& argv, QWidget* owner) {
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  spec.detach = true;
  spec.stdinPath = "/dev/null";
  spec.stdoutPath = "/dev/null";
  Helper& h = Helpers().emplace_back();
  const int rc = argv.empty() ? EINVAL : vzk::os::Spawn(spec, h.process);
  if (rc != 0) {
    Helpers().pop_back();
    const std::string program = argv.empty() ? std::string() : argv[0];
    std::cerr << "vzkmon: " << kTextCreateProcessFailed << ": " << program << ": " << std::strerror(rc) << "\n";
    vzk::ui::MessageBox(owner, std::string(kTextCreateProcessFailed) + "\n\n" + program + ": " + std::strerror(rc), "",
                        vzk::ui::kMbOk | vzk::ui::kMbIconStop);
    return rc;
  }
  QObject* app = QCoreApplication::instance();
  h.pidfd = OpenPidfd(h.process.pid());
  if (h.pidfd >= 0) {
    auto* n = new QSocketNotifier(h.pidfd, QSocketNotifier::Read, app);
    h.ended = n;
    QObject::connect(n, &QSocketNotifier::activated, n, [n] {
      n->setEnabled(false);
      QTimer::singleShot(0, &ReapEnded);
    });
  } else {
    auto* t = new QTimer(app);
    h.poll = t;
    QObject::connect(t, &QTimer::timeout, t, [] { QTimer::singleShot(0, &ReapEnded); });
    t->start(250);
  }
  return 0;
}

size_t RunningHelpers() { return Helpers().size(); }
