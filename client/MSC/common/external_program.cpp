#include "tarnctl/external_program.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <list>
#include <memory>

#include "vzk/os/process.h"

namespace tarnctl {

namespace {

// One started program and what tells the event loop that it ended: its pidfd, or a timer
// that asks now and then where the kernel has no pidfds.
struct Child {
  vzk::os::Process process;
  std::function<void()> onEnd;
  int pidfd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<QTimer> poll;
  ~Child() {
    notifier.reset();
    if (pidfd >= 0) close(pidfd);
  }
};

std::list<Child>& Children() {
  static std::list<Child> children;
  return children;
}

void ReapEnded() {
  auto& children = Children();
  for (auto it = children.begin(); it != children.end();) {
    if (it->process.Wait(0) != 0) {
      ++it;
      continue;
    }
    std::function<void()> onEnd = std::move(it->onEnd);
    it = children.erase(it);
    // The caller may start another program from it, which adds to the list.
    if (onEnd) onEnd();
  }
}

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

int StartDetached(const std::vector<std::string>& argv) {
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  spec.detach = true;
  spec.stdinPath = "/dev/null";
  return StartWatched(spec);
}

int StartWatched(const vzk::os::SpawnSpec& spec, std::function<void()> onEnd) {
  Child& c = Children().emplace_back();
  if (const int rc = vzk::os::Spawn(spec, c.process); rc != 0) {
    Children().pop_back();
    return rc;
  }
  c.onEnd = std::move(onEnd);
  c.pidfd = OpenPidfd(c.process.pid());
  if (c.pidfd >= 0) {
    c.notifier = std::make_unique<QSocketNotifier>(c.pidfd, QSocketNotifier::Read);
    // Reaped from a later turn of the loop: the notifier goes with its child.
    QSocketNotifier* n = c.notifier.get();
    QObject::connect(n, &QSocketNotifier::activated, [n] {
      n->setEnabled(false);
      QTimer::singleShot(0, &ReapEnded);
    });
  } else {
    c.poll = std::make_unique<QTimer>();
    QObject::connect(c.poll.get(), &QTimer::timeout, [] { QTimer::singleShot(0, &ReapEnded); });
    c.poll->start(250);
  }
  return 0;
}

size_t UnreapedPrograms() { return Children().size(); }

}  // namespace tarnctl
