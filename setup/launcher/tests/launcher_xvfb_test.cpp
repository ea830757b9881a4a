// The launcher on a real X server: a screenshot of its splash window, looked at, and the
// real program run from a private installation tree as a person runs it from the menu.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include <QApplication>
#include <QImageReader>
#include <QPushButton>
#include <QScreen>

#include "launcher_tree.h"
#include "testkit/eventually.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "varnosk/launcher_form.h"
#include "vzk/service/service.h"

extern char** environ;

namespace {

using varnosk::LauncherForm;
using varnosk_test::LauncherTree;
namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The NUL-separated words of a process's command line.
std::vector<std::string> CommandLine(pid_t pid) {
  const std::string raw = ReadAll("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> out;
  for (size_t i = 0; i < raw.size();) {
    const size_t e = std::min(raw.find('\0', i), raw.size());
    out.push_back(raw.substr(i, e - i));
    i = e + 1;
  }
  return out;
}

std::string ShotPath(const char* name) { return std::string(VZK_TEST_BIN_DIR) + "/" + name; }

// The window shows the splash picture unchanged wherever no button covers it, and each
// button's caption inside its box.
bool SplashDrawn(const QImage& shot, const LauncherForm& form, const QImage& picture, std::string* why) {
  const QRect win = testkit::OnScreen(&form);
  const QRect buttons[] = {form.homePageButton()->geometry(), form.closeButton()->geometry()};
  int wrong = 0;
  for (int y = 0; y < win.height(); ++y) {
    for (int x = 0; x < win.width(); ++x) {
      if (buttons[0].contains(x, y) || buttons[1].contains(x, y)) continue;
      if (shot.pixel(win.x() + x, win.y() + y) != picture.pixel(x, y)) ++wrong;
    }
  }
  if (wrong > 0) {
    *why = std::to_string(wrong) + " pixels differ from the picture";
    return false;
  }
  for (const QPushButton* b : {form.homePageButton(), form.closeButton()}) {
    const QRect box = testkit::OnScreen(b);
    const QRect ink = testkit::InkBounds(shot, box.adjusted(3, 3, -3, -3), 60);
    if (ink.isNull() || ink.width() < 20 || !box.adjusted(2, 2, -2, -2).contains(ink)) {
      *why = b->text().toStdString() + ": ink " + testkit::RectText(ink) + " in " + testkit::RectText(box);
      return false;
    }
  }
  return true;
}

TEST(LauncherOnX, TheSplashWindowShowsItsPictureAndButtons) {
  LauncherTree tree;
  tree.Installed(0);
  tree.HomeIsTheTree();
  testkit::UiRecorder ui;
  LauncherForm form(tree.launcher(), [](const std::string&, const std::vector<std::string>&) { return 0; }, "");
  form.show();
  QImage picture = QImageReader(QStringLiteral(":/varnosk/splash.gif"), "gif").read().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(450, 400));
  QImage shot;
  std::string why;
  const bool drawn = testkit::CaptureWhenDrawn(ShotPath("varnosk_splash.png"), &shot,
                                               [&](const QImage& img) { return SplashDrawn(img, form, picture, &why); });
  EXPECT_TRUE(drawn) << why;
  // Centred on the screen, without a frame around it.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(testkit::OnScreen(&form), QRect((screen.width() - 450) / 2, (screen.height() - 399) / 2, 450, 399));
  EXPECT_EQ(form.frameGeometry(), form.geometry());
}

// The real launcher of a tree, started as the menu entry starts it; killed and reaped at the
// end, whatever it has become.
class Started {
 public:
  explicit Started(const LauncherTree& tree) : out_(tree.root() + "/out.txt") {
    std::string program = tree.launcher();
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, (tree.root() + "/work").c_str());
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Started() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  std::string output() const { return ReadAll(out_); }
  std::string Link(const char* what) const {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid_) + "/" + what, ec).string();
  }
  // The process's program became path.
  bool Becomes(const std::string& path, long ms = 60000) const {
    return testkit::Eventually([&] { return Link("exe") == path; }, ms, 20);
  }
  // Its wait status once it ended by itself, -1 when it still ran at the deadline.
  int WaitEnd(long ms = 60000) {
    int status = -1;
    if (!testkit::Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms, 20)) return -1;
    reaped_ = true;
    return status;
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// The id of the visible window of exactly that name, once there is one; empty at the deadline.
std::string WaitForWindow(const std::string& name, long ms = 60000) {
  std::string id;
  testkit::Eventually(
      [&] {
        const auto r = testkit::RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"});
        std::istringstream ids(r.out);
        return static_cast<bool>(ids >> id);
      },
      ms, 50);
  return id;
}

// A key typed into a window (there is no window manager: the focus is given to it first).
void Press(const std::string& window, const char* key) {
  EXPECT_EQ(testkit::RunProgram({"xdotool", "windowfocus", window}).status, 0);
  EXPECT_EQ(testkit::RunProgram({"xdotool", "key", key}).status, 0);
}

// Two clicks at p, apart by more than a double click. "mousemove --sync" to where the pointer
// already is waits for a move that never comes: the pointer comes from beside p, where no
// call leaves it.
void ClickTwiceAt(QPoint p) {
  const std::string x = std::to_string(p.x()), y = std::to_string(p.y()), beside = std::to_string(p.x() - 20);
  EXPECT_EQ(testkit::RunProgram({"xdotool", "mousemove", "--sync", beside, y, "mousemove", "--sync", x, y, "click",
                                 "--repeat", "2", "--delay", "700", "1"})
                .status,
            0);
}

// Where the launcher's Close button is on the screen: the window is centred.
QPoint CloseButton() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  return {(screen.width() - 450) / 2 + 256 + 52, (screen.height() - 399) / 2 + 328 + 12};
}

// A later start: four seconds on, the console of the tree is the same process, named "one",
// in the tree's bin folder.
TEST(LauncherProgram, ALaterStartBecomesTheConsoleInTheSameProcess) {
  LauncherTree tree;
  tree.Installed(0);
  tree.HomeIsTheTree();
  Started launcher(tree);
  ASSERT_GT(launcher.pid(), 0);
  EXPECT_FALSE(WaitForWindow("Form1").empty());
  ASSERT_TRUE(launcher.Becomes(tree.bin() + "/vzkmon")) << launcher.Link("exe") << launcher.output();
  // The new program's arguments are in place a moment after its file.
  EXPECT_TRUE(testkit::Eventually([&] { return CommandLine(launcher.pid()) == std::vector<std::string>{"one"}; },
                                  60000, 10))
      << launcher.output();
  EXPECT_EQ(launcher.Link("cwd"), tree.bin());
}

// The first start, the agents question answered Yes in its real box: the installation is
// completed and the console takes over.
TEST(LauncherProgram, AFirstStartAskedInItsBoxThenBecomesTheConsole) {
  LauncherTree tree;
  tree.Installed(1);
  Started launcher(tree);
  ASSERT_GT(launcher.pid(), 0);
  const std::string box = WaitForWindow("Confirm");
  ASSERT_FALSE(box.empty()) << launcher.output();
  EXPECT_EQ(launcher.Link("exe"), tree.launcher());
  Press(box, "Return");  // the default button, Yes
  ASSERT_TRUE(launcher.Becomes(tree.bin() + "/vzkmon")) << launcher.output();
  EXPECT_EQ(LauncherTree::Dword(varnosk::kFirstRunKey, varnosk::kNewInstall), 0);
  EXPECT_EQ(LauncherTree::String(varnosk::kCompanyKey, varnosk::kHomeValue), tree.root());
  long start = 0;
  ASSERT_EQ(VZKSVC_QueryServiceConfig(varnosk_test::kServiceName, &start), 0);
  EXPECT_EQ(start, VZKSVC_AUTO_START);
  std::error_code ec;
  EXPECT_TRUE(fs::is_symlink(VZKSVC_UnitLinkPath(varnosk_test::kServiceName), ec));
}

// Two clicks on Close end the launcher, and it never became the console.
TEST(LauncherProgram, TwoClicksOnCloseEndItBeforeTheConsole) {
  LauncherTree tree;
  tree.Installed(0);
  tree.HomeIsTheTree();
  Started launcher(tree);
  ASSERT_GT(launcher.pid(), 0);
  ASSERT_FALSE(WaitForWindow("Form1").empty());
  ClickTwiceAt(CloseButton());
  const int status = launcher.WaitEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status << launcher.output();
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Failures of the set-up in real runs: the box (answered with its only button), then the
// console starts after all, or the launcher ends without one.
TEST(LauncherProgram, AFailedSetUpStillStartsTheConsoleAMissingKeyDoesNot) {
  struct Case {
    const char* name;
    std::function<void(const LauncherTree&)> arrange;
    bool console;
  };
  const Case cases[] = {
      {"third module no library",
       [](const LauncherTree& t) {
         t.Installed(1);
         fs::remove(t.bin() + "/tarngrid.so");
         std::ofstream(t.bin() + "/tarngrid.so") << "not a library\n";
       },
       true},
      {"first-run key missing",
       [](const LauncherTree& t) {
         t.Installed(1);
         VZKREG_DeleteKey(VZKREG_HKEY_LOCAL_MACHINE, varnosk::kFirstRunKey);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherTree tree;
    c.arrange(tree);
    Started launcher(tree);
    ASSERT_GT(launcher.pid(), 0);
    const std::string box = WaitForWindow("ERROR");
    ASSERT_FALSE(box.empty()) << launcher.output();
    EXPECT_EQ(launcher.Link("exe"), tree.launcher());
    Press(box, "Return");
    if (c.console) {
      EXPECT_TRUE(launcher.Becomes(tree.bin() + "/vzkmon")) << launcher.output();
    } else {
      const int status = launcher.WaitEnd();
      ASSERT_TRUE(WIFEXITED(status)) << status << launcher.output();
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

// No console in the tree: the box comes after four seconds and the launcher stays itself,
// until its box is answered and Close is clicked twice.
TEST(LauncherProgram, AMissingConsoleLeavesTheLauncherWithItsBox) {
  LauncherTree tree;
  tree.Installed(0);
  tree.HomeIsTheTree();
  fs::remove(tree.bin() + "/vzkmon");
  Started launcher(tree);
  ASSERT_GT(launcher.pid(), 0);
  const std::string box = WaitForWindow("ERROR");
  ASSERT_FALSE(box.empty()) << launcher.output();
  EXPECT_EQ(launcher.Link("exe"), tree.launcher());
  Press(box, "Return");
  ASSERT_TRUE(testkit::Eventually([&] { return WaitForWindow("ERROR", 0).empty(); }, 60000, 50));
  ClickTwiceAt(CloseButton());
  const int status = launcher.WaitEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status << launcher.output();
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
