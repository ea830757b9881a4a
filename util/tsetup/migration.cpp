// The migration from an installation of the earlier product: both products' installations
// are found in the system registry and checked, the page lists the valid ones, and Next
// stops both servers, runs the target's migration utility with the two roots and starts the
// target's server again. Each program runs from an argument vector with a time-out, and its
// end is shown in the status line and written to the system log; the run goes through its
// four steps whatever the programs answer.
#include "migration.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "page_frame.h"
#include "templates.h"
#include "tsetup.h"
#include "vzk/eventlog/eventlog.h"
#include "vzk/os/process.h"
#include "vzk/registry/registry.h"
#include "vzk/ui/colors.h"

namespace tsetup {
namespace {

// The state of one migration run, emptied when T_DoMigration returns.
struct MigrationRun {
  std::vector<Installation> qel, varn;
  int qelSelected = -1;
  int varnSelected = -1;
  vzk::ui::Dialog* page = nullptr;
  std::string qelRoot, varnRoot;
  std::string serverProgram;
};

MigrationRun& Run() {
  static MigrationRun run;
  return run;
}

void FreeResources() { Run() = MigrationRun{}; }

// The server program's name, with its leading separator.
void QueryEnvironment() { Run().serverProgram = "/vzkqornt"; }

// A file (not a folder) that can be opened for reading.
bool FileExists(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  const bool file = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  close(fd);
  return file;
}

// A folder the process could change into.
bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool Validate(const std::string& path, const char* marker, const std::vector<std::string>& files,
              const std::string& cfgFolder) {
  std::string root;
  if (!IsDirectory(path) || InstallationDirFromModuleDir(path, marker, &root) == 0) return false;
  for (const std::string& f : files)
    if (!FileExists(root + f)) return false;
  return IsDirectory(root + cfgFolder);
}

// The sub-keys of key, last first.
std::vector<std::string> StrEnumRegSubKeys(const char* key) {
  std::vector<std::string> names;
  if (VZKREG_EnumKeys(VZKREG_HKEY_LOCAL_MACHINE, key, &names) != VZKREG_OK) return {};
  return std::vector<std::string>(names.rbegin(), names.rend());
}

std::vector<Installation> Query(const char* key, const char* value, int (*valid)(const std::string&)) {
  std::vector<Installation> out;
  for (const std::string& version : StrEnumRegSubKeys(key)) {
    std::string path;
    const std::string sub = std::string(key) + "\\" + version;
    if (VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, sub.c_str(), value, &path) != VZKREG_OK) continue;
    if (valid(path) == 1) out.push_back({version, path});
  }
  return out;
}

void Log(long type, const std::string& text) {
  static VZKEVT_SOURCE* source = VZKEVT_RegisterEventSource("tsetup");
  const char* strings[] = {text.c_str()};
  VZKEVT_ReportEvent(source, type, 0, 0, 1, strings);
}

void PrintStatus(const std::string& text) {
  if (Run().page != nullptr) Run().page->SetItemText(kMigStatus, text);
}

long ProgramTimeoutMs() {
  const char* v = std::getenv("VZK_MIGRATION_TIMEOUT_SEC");
  const long sec = v != nullptr ? std::atol(v) : 0;
  return (sec > 0 ? sec : kDefaultProgramTimeoutSec) * 1000;
}

// Lets the page paint and answer while a program runs.
void PumpMessage() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

// Runs argv and waits for it while the page stays painted; what became of it is added to
// the status line and logged.
void ShellExec(const std::string& status, const std::vector<std::string>& argv) {
  PrintStatus(status);
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  vzk::os::Process child;
  std::string outcome;
  long type = VZKEVT_INFORMATION_TYPE;
  vzk::os::SpawnStage stage = vzk::os::SpawnStage::None;
  const int err = vzk::os::Spawn(spec, child, &stage);
  if (err != 0) {
    outcome = std::string("could not be started: ") + std::strerror(err);
    type = VZKEVT_ERROR_TYPE;
  } else {
    QElapsedTimer clock;
    clock.start();
    const long limit = ProgramTimeoutMs();
    int ws = 0;
    for (;;) {
      const int rc = child.Wait(20, &ws);
      if (rc == 0) break;
      if (rc != ETIMEDOUT) {
        outcome = std::string("could not be waited for: ") + std::strerror(rc);
        break;
      }
      if (clock.elapsed() >= limit) {
        child.Signal(SIGKILL);
        child.Wait(-1, &ws);
        outcome = "killed after " + std::to_string(limit / 1000) + " s";
        break;
      }
      PumpMessage();
    }
    if (!outcome.empty()) {
      type = VZKEVT_ERROR_TYPE;
    } else if (WIFEXITED(ws)) {
      outcome = "exit status " + std::to_string(WEXITSTATUS(ws));
      if (WEXITSTATUS(ws) != 0) type = VZKEVT_WARNING_TYPE;
    } else {
      outcome = "ended by signal " + std::to_string(WIFSIGNALED(ws) ? WTERMSIG(ws) : 0);
      type = VZKEVT_ERROR_TYPE;
    }
  }
  PrintStatus(status + outcome);
  std::string line = "migration: " + argv[0];
  for (size_t i = 1; i < argv.size(); ++i) line += " " + argv[i];
  Log(type, line + ": " + outcome);
  PumpMessage();
}

void HandleMigration() {
  MigrationRun& r = Run();
  if (r.qel.empty() || r.varn.empty() || r.qelSelected < 0 || r.varnSelected < 0) return;
  const std::string& qelPath = r.qel[static_cast<size_t>(r.qelSelected)].path;
  const std::string& varnPath = r.varn[static_cast<size_t>(r.varnSelected)].path;
  InstallationDirFromModuleDir(qelPath, kQelMarker, &r.qelRoot);
  InstallationDirFromModuleDir(varnPath, kVarnMarker, &r.varnRoot);
  const std::string server = varnPath + "/bin" + r.serverProgram;
  ShellExec("(1) Trying to shutdown down QEL server agents... ", {qelPath + r.serverProgram, "-stop"});
  ShellExec("(2) Trying to shutdown down Varnosk server agents... ", {server, "-stop"});
  ShellExec("(3) Starting VRAL Migration Utility... ", {varnPath + "/bin/vral", r.qelRoot, r.varnRoot});
  ShellExec("(4) Trying to RESTART Varnosk server agents... ", {server, "-start"});
}

QTreeWidget* List(vzk::ui::Dialog& page, int id) { return page.ItemAs<QTreeWidget>(id); }

// A click on a row of a list chooses that installation and shows its folder.
void OnSelect(vzk::ui::Dialog& page, int list, QTreeWidgetItem* item) {
  QTreeWidget* view = List(page, list);
  if (view == nullptr || item == nullptr) return;
  const int index = view->indexOfTopLevelItem(item);
  view->viewport()->update(view->visualItemRect(item));
  MigrationRun& r = Run();
  const bool qel = list == kMigQelList;
  const std::vector<Installation>& rows = qel ? r.qel : r.varn;
  if (index < 0 || index >= static_cast<int>(rows.size())) return;
  (qel ? r.qelSelected : r.varnSelected) = index;
  page.SetItemText(qel ? kMigFromPath : kMigToPath, rows[static_cast<size_t>(index)].path);
}

void InitListView(vzk::ui::Dialog& page, int id, const std::vector<Installation>& rows) {
  QTreeWidget* view = List(page, id);
  if (view == nullptr) return;
  view->setHeaderLabels({"Installation Version", "Installation Directory"});
  // The list's client area, inside its frame.
  view->setColumnWidth(0, view->contentsRect().width() / 4);
  view->header()->setStretchLastSection(true);
  for (const Installation& i : rows)
    view->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(i.version), QString::fromStdString(i.path)}));
  for (auto signal : {&QTreeWidget::itemClicked, &QTreeWidget::itemDoubleClicked})
    QObject::connect(view, signal, &page, [&page, id](QTreeWidgetItem* item, int) { OnSelect(page, id, item); });
}

void Colour(vzk::ui::Dialog& page, int id, const QColor& text, const QColor* background) {
  QWidget* w = page.Item(id);
  if (w == nullptr) return;
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, text);
  if (background != nullptr) {
    p.setColor(QPalette::Window, *background);
    w->setAutoFillBackground(true);
  }
  w->setPalette(p);
}

void OnInitDialog(vzk::ui::Dialog& page) {
  MigrationRun& r = Run();
  r.page = &page;
  Colour(page, kMigQelLabel, QColor(0, 0, 255), nullptr);
  Colour(page, kMigVarnLabel, QColor(128, 0, 0), nullptr);
  const QColor grey(128, 128, 128);
  Colour(page, kMigStatus, QColor(255, 255, 225), &grey);
  PrintStatus("Valid QEL Installation detected...");
  CenterPage(page);
  InitListView(page, kMigQelList, r.qel);
  InitListView(page, kMigVarnList, r.varn);
  page.SetItemText(kMigFromPath, "");
  page.SetItemText(kMigToPath, "");
}

intptr_t MigrationDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
  vzk::ui::Dialog* page = PageOf(window);
  if (page == nullptr) return 0;
  if (message == TSETUP_WM_INITDIALOG) {
    OnInitDialog(*page);
    return 1;
  }
  if (message != TSETUP_WM_COMMAND) return 0;
  if (BackOrCancel(*page, wParam)) return 1;
  if (wParam != static_cast<uintptr_t>(kCmdNext)) return 0;
  // The page stays up, its buttons out of reach, while the programs run.
  for (int b : {kCmdBack, kCmdNext, kCmdCancel}) page->EnableItem(b, false);
  HandleMigration();
  EndPage(*page, TSETUP_PAGE_NEXT);
  return 1;
}

}  // namespace

size_t InstallationDirFromModuleDir(const std::string& path, const char* marker, std::string* root) {
  const size_t at = path.find(marker);
  if (at == std::string::npos || at == 0) return 0;
  *root = path.substr(0, at);
  return at;
}

int ValidateQELInstallation(const std::string& path) {
  const std::string server = Run().serverProgram.empty() ? "/vzkqornt" : Run().serverProgram;
  const std::string bin = kQelMarker;
  return Validate(path, kQelMarker,
                  {bin + server, bin + "/vzkanlz", bin + "/vzkalert", bin + "/vzkrepos", bin + "/cfgtool"}, "/QV/cfg")
             ? 1
             : 0;
}

int ValidateVarnInstallation(const std::string& path) {
  const std::string server = Run().serverProgram.empty() ? "/vzkqornt" : Run().serverProgram;
  const std::string bin = std::string(kVarnMarker) + "/bin";
  return Validate(path, kVarnMarker,
                  {bin + server, bin + "/vzkanlz", bin + "/vzkalert", bin + "/vzkrepos", bin + "/cfgtool", bin + "/vral"},
                  "/Varnosk/cfg")
             ? 1
             : 0;
}

std::vector<Installation> QueryEnvironment_QEL() { return Query(kQelKey, kQelValue, ValidateQELInstallation); }
std::vector<Installation> QueryEnvironment_Varn() { return Query(kVarnKey, kVarnValue, ValidateVarnInstallation); }

}  // namespace tsetup

extern "C" {

int32_t T_DoMigration(void* owner, void*) {
  using namespace tsetup;
  FreeResources();
  QueryEnvironment();
  MigrationRun& r = Run();
  r.qel = QueryEnvironment_QEL();
  r.varn = QueryEnvironment_Varn();
  if (r.qel.empty() || r.varn.empty()) {
    FreeResources();
    return 0;
  }
  RunPage(kMigrationTemplate, MigrationDlgProc, owner);
  FreeResources();
  return 1;
}

}  // extern "C"
