#include "vzkmon/entity_wizard.h"

#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <cstring>

#include "tarnctl/external_program.h"
#include "vzk/os/process.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"
#include "vzkmon/program_path.h"

namespace {

size_t& WizardsRunning() {
  static size_t running = 0;
  return running;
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
  // Once the wizard ended and was reaped, the main window hears which agent to reload.
  const int rc = tarnctl::StartWatched(spec, [kind, node] {
    --WizardsRunning();
    if (QObject* window = MainWindow())
      vzk::ui::SendMessage(window, kTarnMsgDbFound, kind, reinterpret_cast<intptr_t>(node));
  });
  if (rc != 0) {
    std::fprintf(stderr, "%s: the wizard %s could not be started: %s\n", kTarnEntityWizardText, spec.argv[0].c_str(),
                 std::strerror(rc));
    return 0;
  }
  ++WizardsRunning();
  return 1;
}

size_t CTarnEntityWizard::Running() { return WizardsRunning(); }
