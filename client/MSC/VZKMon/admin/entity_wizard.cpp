#include "vzkmon/entity_wizard.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>

#include "vzk/os/process.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"
#include "vzkmon/program_path.h"

namespace {

struct Run {
  vzk::os::Process process;
  int pidfd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<QTimer> poll;
  int32_t kind = 0;
  CTarnCTreeItem* node = nullptr;
  ~Run() {
    notifier.reset();
    if (pidfd >= 0) close(pidfd);
  }
};

std::list<Run>& Runs() {
  static std::list<Run> runs;
  return runs;
}
std::string& ProgramPath() {
  static std::string path;
  return path;
}
QPointer<QObject>& Target() {
  static QPointer<QObject> target;
  return target;
}
bool& TargetSet() {
  static bool set = false;
  return set;
}

QObject* MainWindow() {
  if (TargetSet()) return Target().data();
  vzk::ui::App* app = vzk::ui::App::Current();
  return app != nullptr ? static_cast<QObject*>(app->GetMainFrame()) : nullptr;
}

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Reaps the wizards that ended and tells the main window of each, in a later turn of the
// loop than the one that noticed the end.
void ReapEnded() {
  auto& runs = Runs();
  for (auto it = runs.begin(); it != runs.end();) {
    if (it->process.Wait(0) != 0) {
      ++it;
      continue;
    }
    const int32_t kind = it->kind;
    CTarnCTreeItem* node = it->node;
    it = runs.erase(it);
    if (QObject* window = MainWindow())
      vzk::ui::SendMessage(window, kTarnMsgDbFound, kind, reinterpret_cast<intptr_t>(node));
  }
}

}  // namespace

void CTarnEntityWizard::SetProgram(const std::string& path) { ProgramPath() = path; }

std::string CTarnEntityWizard::Program() {
  if (!ProgramPath().empty()) return ProgramPath();
  return CTarnProgramFolder() + "/dbfinder";
}

void CTarnEntityWizard::SetTarget(QObject* window) {
  Target() = window;
  TargetSet() = window != nullptr;
}

int32_t CTarnEntityWizard::KindOf(const std::string& type) {
  if (type == "ORACLE") return 2;
  if (type == "SYBASE") return 1;
  if (type == "MSSQLSERVER") return 3;
  return 0;
}

bool CTarnEntityWizard::Offered(const std::string& type) { return KindOf(type) != 0; }

std::vector<std::string> CTarnEntityWizard::Arguments(const std::string& type, const std::string& action,
                                                      const std::string& host, const std::string& port) {
  return {"/DBTYPE", type, "/ACTTYPE", action, "/IP", host + "," + port};
}

int CTarnEntityWizard::Launch(const std::string& type, const std::string& action, const std::string& host,
                              const std::string& port, int32_t kind, CTarnCTreeItem* node) {
  vzk::os::SpawnSpec spec;
  spec.argv = {Program()};
  for (std::string& a : Arguments(type, action, host, port)) spec.argv.push_back(std::move(a));
  Run& run = Runs().emplace_back();
  run.kind = kind;
  run.node = node;
  if (const int rc = vzk::os::Spawn(spec, run.process); rc != 0) {
    Runs().pop_back();
    std::fprintf(stderr, "%s: the wizard %s could not be started: %s\n", kTarnEntityWizardText, spec.argv[0].c_str(),
                 std::strerror(rc));
    return 0;
  }
  run.pidfd = OpenPidfd(run.process.pid());
  if (run.pidfd >= 0) {
    run.notifier = std::make_unique<QSocketNotifier>(run.pidfd, QSocketNotifier::Read);
    QSocketNotifier* n = run.notifier.get();
    QObject::connect(n, &QSocketNotifier::activated, [n] {
      n->setEnabled(false);
      QTimer::singleShot(0, &ReapEnded);
    });
  } else {
    run.poll = std::make_unique<QTimer>();
    QObject::connect(run.poll.get(), &QTimer::timeout, [] { QTimer::singleShot(0, &ReapEnded); });
    run.poll->start(250);
  }
  return 1;
}

size_t CTarnEntityWizard::Running() { return Runs().size(); }
