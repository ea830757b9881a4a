// On a real X server with Debian's terminal (x-terminal-emulator, the default setting): a
// script starts in a terminal window of its own, which closes when the command ends with
// CLOSEWINDOW and otherwise stays until Enter is pressed. The dialog and the kept terminal
// are captured; the pictures stay in the test folder to be looked at.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testkit/argv_record.h"
#include "testkit/dialog_driver.h"
#include "testkit/eventually.h"
#include "testkit/thread_state.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkclisc/vzkclisc.h"

namespace fs = std::filesystem;

namespace {

const std::string kLibrary = std::string(VZK_ROOT_DIR) + "/bin/libvzkclisc.so";
const std::string kRecorder = std::string(VZK_TEST_BIN_DIR) + "/record_argv";

// The window of that title, or "".
std::string FindWindow(const std::string& title) {
  const testkit::ProgramResult r = testkit::RunProgram({"xdotool", "search", "--name", "^" + title + "$"}, 10000);
  std::istringstream in(r.out);
  std::string id;
  in >> id;
  return r.status == 0 ? id : "";
}

QRect WindowRect(const std::string& id) {
  const testkit::ProgramResult r = testkit::RunProgram({"xdotool", "getwindowgeometry", "--shell", id}, 10000);
  int x = 0, y = 0, w = 0, h = 0;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int v = std::atoi(line.c_str() + eq + 1);
    if (key == "X") x = v;
    if (key == "Y") y = v;
    if (key == "WIDTH") w = v;
    if (key == "HEIGHT") h = v;
  }
  return QRect(x, y, w, h);
}

class TerminalWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    library_ = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    show_ = reinterpret_cast<VZKCLISC_DoClientScriptsDlgFn>(dlsym(library_, "VZKCLISC_DoClientScriptsDlg"));
    ASSERT_NE(show_, nullptr);
    char tmpl[] = "/tmp/vzk_clisc_xterm_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // An empty user hive: the terminal is the default one.
    setenv("VZK_REGISTRY_USER", (dir_ / "registry-user.cfg").c_str(), 1);
    fifo_ = (dir_ / "go").string();
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    setenv("VZK_RECORD_WAIT", fifo_.c_str(), 1);
    fs::create_directories(dir_ / "scripts");
    for (const auto& [name, more] : {std::pair{"closing", " ?!Password for @ENTITY@?\nCLOSEWINDOW"}, std::pair{"staying", ""}})
      std::ofstream(dir_ / "scripts" / (std::string(name) + ".sc"))
          << "KESTRAVON_SCRIPT\nDESCRIPTION = Runs the recorder\nCOMMAND = " << kRecorder << "\nWORKINGDIR = "
          << dir_.string() << "\nARGS = " << name << " @ENTITY@" << more << "\n";
  }
  void TearDown() override {
    unsetenv("VZK_RECORD_WAIT");
    unsetenv("VZK_RECORD_FILE");
    fs::remove_all(dir_);
  }

  // Runs the script of that name from the dialog (looking at it first), answering its prompt
  // when it has one; the window it opened.
  std::string Start(const std::string& name, const std::function<void(vzk::ui::Dialog&)>& look = {},
                    const std::function<void(vzk::ui::Dialog&)>& prompt = {}) {
    setenv("VZK_RECORD_FILE", (dir_ / (name + ".rec")).c_str(), 1);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    auto step = driver.Dialog(VZKCLISC_SCRIPTS_DIALOG);
    if (look) step.Do(look);
    step.Choose(1003, name + "\tRuns the recorder").Press(1).Press(2);
    if (prompt) driver.Dialog(VZKCLISC_ARGUMENT_DIALOG).Type(1000, "pw").Do(prompt).Press(1);
    char folder[260] = {};
    (dir_ / "scripts").string().copy(folder, sizeof folder - 1);
    EXPECT_EQ(show_(nullptr, "SERVER=QOR1;ENTITY=db1;ENTTYPE=NUV;", folder), 0);
    EXPECT_TRUE(driver.Finished());
    std::string window;
    EXPECT_TRUE(testkit::Eventually([&] { return !(window = FindWindow(name)).empty(); }, 30000, 100))
        << "no terminal window titled " << name;
    return window;
  }
  // Lets the waiting command go on; its record.
  testkit::ArgvRecord Release(const std::string& name) {
    int fd = -1;
    EXPECT_TRUE(testkit::Eventually([&] { return (fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        << "the command never waited";
    if (fd >= 0) close(fd);
    testkit::ArgvRecord r;
    EXPECT_TRUE(testkit::Eventually([&] { return testkit::ReadArgvRecord((dir_ / (name + ".rec")).string(), &r); }));
    return r;
  }

  void* library_ = nullptr;
  VZKCLISC_DoClientScriptsDlgFn show_ = nullptr;
  fs::path dir_;
  std::string fifo_;
};

// Captures the dialog away from the terminal's corner; every label shown whole.
QImage Shoot(vzk::ui::Dialog& d, const std::string& file, int drawn) {
  d.move(520, 40);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&d, 30000));
  QImage img;
  EXPECT_TRUE(testkit::CaptureWhenDrawn(std::string(VZK_TEST_BIN_DIR) + "/" + file, &img, [&](const QImage& i) {
    return testkit::ContrastPixels(i, testkit::OnScreen(d.Item(drawn))) > 0;
  }));
  for (auto* label : d.findChildren<QLabel*>()) {
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, label, &why)) << why;
  }
  return img;
}

TEST_F(TerminalWindow, WithCloseWindowTheWindowClosesWhenTheCommandEnds) {
  const auto look = [](vzk::ui::Dialog& d) {
    const QImage img = Shoot(d, "clisc_scripts_dialog.png", 1003);
    for (int id : {1000, 1001, 1003, 1006, 1007, 2})
      EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(d.Item(id))), 8) << "control " << id;
    // Execute is disabled until a line is chosen: grey text, fainter.
    EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(d.Item(1)), 40), 8);
    for (int id : {1003, 1006}) {
      auto* list = d.ItemAs<QListWidget>(id);
      EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "a stray scroll bar in " << id;
      EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << "a stray scroll bar in " << id;
    }
  };
  const auto prompt = [](vzk::ui::Dialog& d) {
    const QImage img = Shoot(d, "clisc_argument_dialog.png", 1000);
    for (int id : {1000, 1, 2}) EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(d.Item(id))), 8) << id;
  };
  const std::string window = Start("closing", look, prompt);
  ASSERT_FALSE(window.empty());
  const testkit::ArgvRecord r = Release("closing");
  EXPECT_EQ(r.argv, (std::vector<std::string>{kRecorder, "closing", "db1", "pw"}));
  EXPECT_EQ(r.cwd, dir_.string());
  EXPECT_TRUE(testkit::Eventually([&] { return FindWindow("closing").empty(); }, 30000, 100))
      << "the window stayed after the command ended";
}

TEST_F(TerminalWindow, WithoutItTheWindowStaysUntilEnter) {
  const std::string window = Start("staying");
  ASSERT_FALSE(window.empty());
  const testkit::ArgvRecord r = Release("staying");
  EXPECT_EQ(r.argv, (std::vector<std::string>{kRecorder, "staying", "db1"}));
  // The command has ended; vzkhold (its parent) waits for Enter, and the window is there.
  ASSERT_TRUE(testkit::Eventually([&] { return testkit::InReadCall(r.parent, 0); })) << "vzkhold does not wait";
  EXPECT_EQ(FindWindow("staying"), window);
  const QRect area = WindowRect(window);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/clisc_terminal.png";
  QImage img;
  // Its last lines: vzkhold's prompt.
  EXPECT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::ContrastPixels(i, area.adjusted(0, 0, 0, -area.height() / 2)) > 100;
  })) << "no text in the terminal window " << testkit::RectText(area);

  EXPECT_EQ(testkit::RunProgram({"xdotool", "windowfocus", "--sync", window}).status, 0);
  EXPECT_EQ(testkit::RunProgram({"xdotool", "key", "Return"}).status, 0);
  EXPECT_TRUE(testkit::Eventually([&] { return FindWindow("staying").empty(); }, 30000, 100))
      << "Enter did not close the window";
}

}  // namespace
