// The launcher's window in this process, over a private installation tree with the real
// control modules, registration tool and server: the first start's set-up, the agents
// question, the start of the console (recorded in place of the exec), the failure boxes
// (through the notifier), Close, Home Page, the window's shape and its focus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QDesktopServices>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "launcher_tree.h"
#include "testkit/run_program.h"
#include "testkit/ui_recorder.h"
#include "url_catcher.h"
#include "varnosk/first_run.h"
#include "varnosk/launcher_form.h"
#include "vzk/ole/registration.h"
#include "vzk/service/service.h"

namespace {

using varnosk::LauncherForm;
using varnosk_test::LauncherTree;
namespace fs = std::filesystem;

constexpr long kHklm = VZKREG_HKEY_LOCAL_MACHINE;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Until(const std::function<bool()>& f, long ms = 60000) {
  return testkit::Eventually(
      [&] {
        QCoreApplication::processEvents();
        return f();
      },
      ms, 10);
}

// What the console's start would have been: the program, its arguments and the current
// folder at that moment.
struct Launch {
  std::string path;
  std::vector<std::string> argv;
  std::string cwd;
};

// The control class of each of the tree's modules, in the modules' order.
std::vector<std::string> ControlClasses(const LauncherTree& tree) {
  std::vector<std::string> ids;
  for (const char* m : varnosk::kControlModules) {
    std::string error;
    const VzkOleModule* mod = vzk::ole::LoadModule(tree.bin() + "/" + m + ".so", &error);
    EXPECT_NE(mod, nullptr) << error;
    if (mod == nullptr) continue;
    for (uint32_t i = 0; i < mod->classCount; ++i)
      if (mod->classes[i].kind == kVzkOleControl) ids.push_back(vzk::ole::NormalClassId(mod->classes[i].classId));
  }
  return ids;
}

// Notes that a window lost the activation.
class DeactivationSeen : public QObject {
 public:
  explicit DeactivationSeen(QWidget* w) : w_(w) { w->installEventFilter(this); }
  bool lost = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == w_ && e->type() == QEvent::ActivationChange && !w_->isActiveWindow()) lost = true;
    return false;
  }

 private:
  QWidget* w_;
};

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override { cwd_ = fs::current_path(); }
  void TearDown() override { fs::current_path(cwd_); }

  // A launcher of the tree whose exec only records.
  std::unique_ptr<LauncherForm> Form(const LauncherTree& tree) {
    return std::make_unique<LauncherForm>(
        tree.launcher(),
        [this](const std::string& path, const std::vector<std::string>& argv) {
          launches_.push_back({path, argv, fs::current_path().string()});
          return 0;
        },
        "file:///usr/share/doc/vzk/README.md");
  }
  std::vector<Launch> launches_;
  fs::path cwd_;
};

// The first start in a fresh tree completes the installation; the answer to the agents
// question decides the server's start type, and no console is started for it.
TEST_F(Launcher, TheFirstStartCompletesTheInstallationAndTheAnswerSetsTheServersStart) {
  for (const int answer : {vzk::ui::kIdYes, vzk::ui::kIdNo}) {
    SCOPED_TRACE(answer);
    LauncherTree tree;
    tree.Installed(1);
    testkit::UiRecorder ui;
    ui.answers.push_back(answer);
    launches_.clear();
    auto form = Form(tree);
    form->show();
    ASSERT_TRUE(Until([&] { return !ui.boxes.empty(); })) << "no question";
    // Asked once, after the registrations; the timer runs only once the set-up is over.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Do you want Varnosk Agents to automatically start?");
    EXPECT_EQ(ui.boxes[0].buttons(), vzk::ui::kMbYesNo);
    EXPECT_EQ(LauncherTree::Dword(varnosk::kFirstRunKey, varnosk::kNewInstall), 0);
    EXPECT_EQ(LauncherTree::String(varnosk::kCompanyKey, varnosk::kHomeValue), tree.root());
    EXPECT_EQ(LauncherTree::String(varnosk::kProductVersionKey, varnosk::kBaseDirectory), tree.root());

    // Each class maps to the module of the tree's bin folder, and loads from there by its id.
    const std::vector<std::string> ids = ControlClasses(tree);
    ASSERT_EQ(ids.size(), 5u);
    for (size_t i = 0; i < ids.size(); ++i) {
      vzk::ole::ClassRecord rec;
      std::string error;
      ASSERT_TRUE(vzk::ole::FindClassRecord(ids[i], &rec, &error)) << ids[i] << error;
      EXPECT_EQ(rec.modulePath, tree.bin() + "/" + varnosk::kControlModules[i] + ".so");
      EXPECT_NE(vzk::ole::FindClass(ids[i], kVzkOleControl, &error), nullptr) << error;
    }

    // The server recorded with the start type answered; its unit enabled only for Yes.
    long start = 0;
    ASSERT_EQ(VZKSVC_QueryServiceConfig(varnosk_test::kServiceName, &start), 0);
    EXPECT_EQ(start, answer == vzk::ui::kIdYes ? VZKSVC_AUTO_START : VZKSVC_DEMAND_START);
    std::string image;
    VZKREG_GetString(kHklm, VZKSVC_ServiceKey(varnosk_test::kServiceName).c_str(), "ImagePath", &image);
    EXPECT_EQ(image, tree.bin() + "/vzkqornt");
    const std::string unit = VZKSVC_UnitPath(varnosk_test::kServiceName);
    const std::string link = VZKSVC_UnitLinkPath(varnosk_test::kServiceName);
    std::error_code ec;
    EXPECT_EQ(fs::is_symlink(link, ec), answer == vzk::ui::kIdYes);
    if (answer == vzk::ui::kIdYes) {
      EXPECT_EQ(fs::canonical(link, ec), fs::canonical(unit, ec));
    }
    const testkit::ProgramResult verify = testkit::RunProgram({"systemd-analyze", "verify", unit});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err << ReadAll(unit);
    // No program of the set-up is left running, none of them a console.
    EXPECT_EQ(ReadAll("/proc/self/task/" + std::to_string(getpid()) + "/children"), "");

    // Four seconds later the console of the tree takes over, started from its bin folder.
    ASSERT_TRUE(Until([&] { return !launches_.empty(); }));
    ASSERT_EQ(launches_.size(), 1u);
    EXPECT_EQ(launches_[0].path, tree.bin() + "/vzkmon");
    EXPECT_EQ(launches_[0].argv, std::vector<std::string>{"one"});
    EXPECT_EQ(launches_[0].cwd, tree.bin());
    EXPECT_TRUE(form->launchFlag());
    EXPECT_FALSE(form->timer().isActive());
    EXPECT_EQ(ui.boxes.size(), 1u);
    fs::current_path(cwd_);
  }
}

// Not a first start: nothing is written, registered or asked; the console starts.
TEST_F(Launcher, ALaterStartWritesNothingAndStartsTheConsole) {
  LauncherTree tree;
  tree.Installed(0);
  tree.HomeIsTheTree();
  const std::string before = ReadAll(tree.hive());
  struct stat st {};
  ASSERT_EQ(stat(tree.hive().c_str(), &st), 0);
  const auto written = st.st_mtim;
  testkit::UiRecorder ui;
  auto form = Form(tree);
  form->show();
  ASSERT_TRUE(Until([&] { return !launches_.empty(); }));
  EXPECT_EQ(launches_[0].path, tree.bin() + "/vzkmon");
  EXPECT_EQ(launches_[0].cwd, tree.bin());
  EXPECT_TRUE(ui.boxes.empty());
  ASSERT_EQ(stat(tree.hive().c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, written.tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, written.tv_nsec);
  EXPECT_EQ(ReadAll(tree.hive()), before);
  EXPECT_EQ(VZKREG_KeyExists(kHklm, "SOFTWARE\\Classes\\CLSID"), 0);
  EXPECT_EQ(VZKREG_KeyExists(kHklm, VZKSVC_ServiceKey(varnosk_test::kServiceName).c_str()), 0);
  EXPECT_FALSE(fs::exists(VZKSVC_UnitPath(varnosk_test::kServiceName)));
}

// The failures: each box (through the notifier), whether the window closes, whether the
// console is started, and what of the set-up was done.
TEST_F(Launcher, EachFailureShowsItsBoxAndClosesOrStaysAsItShould) {
  struct Case {
    const char* name;
    std::function<void(const LauncherTree&)> arrange;
    std::vector<std::string> texts;
    bool closes;    // the window closes at once
    bool launches;  // the console's start is attempted after 4 seconds
    std::string caption = "ERROR";
  };
  const std::string notLibrary = "Cannot register ActiveX control";
  const std::vector<Case> cases = {
      {"first-run key missing",
       [](const LauncherTree& t) {
         t.Installed(1);
         VZKREG_DeleteKey(kHklm, varnosk::kFirstRunKey);
       },
       {"Varnosk improperly installed"}, true, false},
      // The first-run key lies below it: both are missing, and both are said.
      {"company key missing",
       [](const LauncherTree& t) {
         t.Installed(1);
         VZKREG_DeleteKey(kHklm, varnosk::kCompanyKey);
       },
       {"Varnosk improperly installed", "Could not open registry key"}, true, false},
      {"KESTRAVON_HOME empty",
       [](const LauncherTree& t) {
         t.Installed(0);
         VZKREG_SetString(kHklm, varnosk::kCompanyKey, varnosk::kHomeValue, "");
       },
       {"Could not open registry key: \"KESTRAVON_HOME\""}, true, false},
      {"third module no library",
       [](const LauncherTree& t) {
         t.Installed(1);
         fs::remove(t.bin() + "/tarngrid.so");
         std::ofstream(t.bin() + "/tarngrid.so") << "not a library\n";
       },
       {notLibrary}, false, true},
      {"first module missing",
       [](const LauncherTree& t) {
         t.Installed(1);
         fs::remove(t.bin() + "/tarnedit.so");
       },
       {"Path not found registering ActiveX control"}, false, true},
      {"registration tool not executable",
       [](const LauncherTree& t) {
         t.Installed(1);
         fs::permissions(t.bin() + "/ctlreg", fs::perms::owner_read | fs::perms::owner_write);
       },
       {"Execution error registering ActiveX control"}, false, true},
      {"NewInstall missing",
       [](const LauncherTree& t) { t.Installed(-1); },
       {"Cannot read the registry value \"NewInstall\""}, false, false, "Varnosk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherTree tree;
    c.arrange(tree);
    testkit::UiRecorder ui;
    launches_.clear();
    auto form = Form(tree);
    form->show();
    ASSERT_TRUE(Until([&] { return ui.boxes.size() >= c.texts.size(); }));
    ASSERT_EQ(ui.boxes.size(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(ui.boxes[i].text, c.texts[i]);
      EXPECT_EQ(ui.boxes[i].caption, c.caption);
      EXPECT_EQ(ui.boxes[i].buttons(), vzk::ui::kMbOk);
    }
    if (c.closes) {
      EXPECT_TRUE(Until([&] { return !form->isVisible(); }));
      EXPECT_FALSE(form->timer().isActive());
    } else if (c.launches) {
      ASSERT_TRUE(Until([&] { return !launches_.empty(); }));
      EXPECT_EQ(launches_[0].path, tree.bin() + "/vzkmon");
      EXPECT_TRUE(form->isVisible());
    } else {
      // As an exception in an event handler: the window stays, the rest of the handler is not run.
      EXPECT_TRUE(form->isVisible());
      EXPECT_FALSE(form->timer().isActive());
    }
    if (std::string(c.name) == "third module no library") {
      // Edit and form registered from the tree, graph and tree not, and nothing asked.
      std::vector<std::string> ids;
      for (const char* m : {"tarnedit", "tarnform", "tarngrph", "tarntree"}) {
        std::string error;
        const VzkOleModule* mod = vzk::ole::LoadModule(tree.bin() + "/" + m + ".so", &error);
        ASSERT_NE(mod, nullptr) << error;
        for (uint32_t i = 0; i < mod->classCount; ++i) {
          if (mod->classes[i].kind != kVzkOleControl) continue;
          vzk::ole::ClassRecord rec;
          const bool registered = vzk::ole::FindClassRecord(mod->classes[i].classId, &rec, &error);
          const bool first = std::string(m) == "tarnedit" || std::string(m) == "tarnform";
          EXPECT_EQ(registered, first) << m;
          if (registered) {
            EXPECT_EQ(rec.modulePath, tree.bin() + "/" + m + ".so");
          }
        }
      }
      EXPECT_EQ(VZKREG_KeyExists(kHklm, VZKSVC_ServiceKey(varnosk_test::kServiceName).c_str()), 0);
    }
    if (c.launches) {
      EXPECT_EQ(LauncherTree::Dword(varnosk::kFirstRunKey, varnosk::kNewInstall), 0);
    }
    fs::current_path(cwd_);
  }
}

// The console cannot be started: no bin folder (the exec is not tried), or no console in
// it (the real exec fails). The box comes, the window stays until Close is clicked twice.
TEST_F(Launcher, AConsoleThatCannotStartLeavesTheWindowUntilClosed) {
  for (const bool noBin : {true, false}) {
    SCOPED_TRACE(noBin);
    LauncherTree tree;
    tree.Installed(0);
    tree.HomeIsTheTree();
    if (noBin) fs::rename(tree.bin(), tree.root() + "/moved");
    else fs::remove(tree.bin() + "/vzkmon");
    testkit::UiRecorder ui;
    launches_.clear();
    std::unique_ptr<LauncherForm> form =
        noBin ? Form(tree) : std::make_unique<LauncherForm>(tree.launcher(), LauncherForm::ExecProgram, "");
    form->show();
    ASSERT_TRUE(Until([&] { return !ui.boxes.empty(); }));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Error launching Varnosk");
    EXPECT_EQ(ui.boxes[0].caption, "ERROR");
    EXPECT_TRUE(launches_.empty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->timer().isActive());
    QTest::mouseClick(form->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    QTest::mouseClick(form->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    fs::current_path(cwd_);
  }
}

// One click on Close only arms it; the second ends the launcher and no console starts.
// Home Page hands the address to the desktop and the launcher goes on.
TEST_F(Launcher, CloseTwiceEndsItAndHomePageOpensTheAddress) {
  LauncherTree tree;
  tree.Installed(0);
  tree.HomeIsTheTree();
  testkit::UiRecorder ui;
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  auto form = Form(tree);
  form->show();
  ASSERT_TRUE(Until([&] { return form->timer().isActive(); }));
  QTest::mouseClick(form->homePageButton(), Qt::LeftButton);
  ASSERT_EQ(catcher.opened.size(), 1u);
  EXPECT_EQ(catcher.opened[0], QUrl("file:///usr/share/doc/vzk/README.md"));
  EXPECT_TRUE(form->timer().isActive());
  QTest::mouseClick(form->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->closeFlag());
  EXPECT_TRUE(form->timer().isActive());
  QTest::mouseClick(form->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->timer().isActive());
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_TRUE(launches_.empty());
  EXPECT_TRUE(ui.boxes.empty());
  // The build's own address: the installed README, a file address.
  EXPECT_EQ(LauncherForm::DefaultHomePage().rfind("file:///", 0), 0u) << LauncherForm::DefaultHomePage();
  EXPECT_NE(LauncherForm::DefaultHomePage().find("README.md"), std::string::npos);
}

// Borderless, 450 x 399, centred, the picture filling it and the buttons where they belong;
// when another window takes the activation, the splash takes it back.
TEST_F(Launcher, TheWindowsShapeAndItTakesTheFocusBack) {
  LauncherTree tree;
  tree.Installed(0);
  tree.HomeIsTheTree();
  testkit::UiRecorder ui;
  auto form = Form(tree);
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->size(), QSize(450, 399));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(form->frameGeometry().center().x() / 2, screen.center().x() / 2);
  EXPECT_EQ(form->frameGeometry().center().y() / 2, screen.center().y() / 2);
  EXPECT_EQ(form->homePageButton()->geometry(), QRect(112, 328, 105, 25));
  EXPECT_EQ(form->closeButton()->geometry(), QRect(256, 328, 105, 25));
  EXPECT_EQ(form->homePageButton()->text(), "Home Page");
  EXPECT_EQ(form->closeButton()->text(), "Close");
  EXPECT_EQ(form->picture()->pixmap().size(), QSize(450, 400));

  form->activateWindow();
  ASSERT_TRUE(Until([&] { return form->isActiveWindow(); }));
  DeactivationSeen seen(form.get());
  QWidget other;
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  // The splash lost the activation to the other window, then took it back.
  ASSERT_TRUE(Until([&] { return seen.lost; }));
  ASSERT_TRUE(Until([&] { return form->isActiveWindow(); }, 30000));
  EXPECT_FALSE(other.isActiveWindow());
  EXPECT_TRUE(form->isVisible());
}

}  // namespace
