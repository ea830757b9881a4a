// The grid in the real host program on a real display, worked with the X server's own input
// (xdotool): a double click on a row fires the window event of the row's default action, the
// right button opens the row's menu, which is captured when drawn, and End scrolls to the last
// row. The picture stays in the test folder to be looked at.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <fstream>

#include "grid_fixture.h"
#include "testkit/eventually.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"
#include "vzk/os/process.h"
#include "x_window.h"

namespace {

using grid_test::GridDefs;
using grid_test::GridTree;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool X(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return testkit::RunProgram(args).status == 0;
}

class GridHostProgram : public GridTree {
 protected:
  void TearDown() override {
    if (in_ >= 0) close(in_);
    if (p_.started() && !p_.reaped() && p_.Wait(60000, nullptr) != 0) {
      p_.Signal(SIGKILL);
      p_.Wait(-1);
    }
  }
  bool Printed(const std::string& line, int ms = 30000) {
    return testkit::Eventually([&] {
      for (const std::string& l : Lines(out_))
        if (l == line) return true;
      return false;
    }, ms);
  }

  vzk::os::Process p_;
  int in_ = -1;
  std::string out_;
};

TEST_F(GridHostProgram, MouseAndKeysOfTheXServerWorkTheGrid) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  std::string rows = "columns DB:STRING:8 SRV:STRING:8 HOST:STRING:16\nkeys DB SRV\nround\n";
  for (int i = 1; i <= 30; ++i) rows += "db" + std::to_string(i) + " srv h" + std::to_string(i) + "\n";
  t.Script("PS", rows);
  Start();
  std::vector<std::string> defs = GridDefs({"DB:DB:STRING:%s:60", "SRV:SRV:STRING:%s:60", "HOST:HOST:STRING:%s:90"});
  const std::string c = "Controls/G1";
  for (const std::string& l : {c + "/Rows/Actions/OPEN,MenuText,STRING,Open @ROW@ on @HOST@",
                               c + "/Rows/Actions/OPEN,Default,LONG,1", c + "/Rows/Actions/OPEN/Procedures,P_OPEN,KEY,",
                               c + "/Procedures/P_OPEN,Type,STRING,CREATEWINDOW",
                               c + "/Procedures/P_OPEN,Parms,STRING,CFGWND_ID_WINDOW=SESSION_DETAIL;SESSION=@ROW@;"})
    defs.push_back(l);
  const std::string cfg = Definitions(defs);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  in_ = fds[1];
  vzk::os::SpawnSpec spec;
  spec.argv = {std::string(VZK_TEST_BIN_DIR) + "/control_host", "--class", grid_test::GridClassId(), "--cfg", cfg,
               "--entity", "QORT,TA,SRV1,DB1,ORACLE,1.0", "--window", "W1", "--control", "G1", "--connect",
               t.server.connect(), "--user", "ADMIN"};
  spec.stdinFd = fds[0];
  spec.stdoutPath = out_ = t.tree.root() + "/control_host.out";
  spec.env = {std::string("VZK_CONTROL_HOST_PASSWORD=") + testkit::kAdminPassword};
  ASSERT_EQ(vzk::os::Spawn(spec, p_), 0);
  close(fds[0]);
  ASSERT_TRUE(Printed("window")) << t.tree.Log("QOR");
  std::string id;
  QRect win;
  ASSERT_TRUE(testkit::Eventually([&] { return !(win = vzkmon_test::WindowGeometry("control host", &id)).isEmpty(); }, 60000));
  // Row 0 lies below the 22-pixel heading row, 20 pixels a row; its first cell from x 6.
  const QPoint row0 = win.topLeft() + QPoint(30, 22 + 10);
  auto at = [](QPoint p) { return std::vector<std::string>{"mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y())}; };
  // The rows come after the window: the double click is made until the event shows.
  ASSERT_TRUE(testkit::Eventually([&] {
    X(at(row0));
    X({"click", "--repeat", "2", "--delay", "80", "1"});
    return Printed("event 2 CFGWND_ID_WINDOW=SESSION_DETAIL;SESSION=DB1:SRV;", 500);
  }, 60000)) << testkit::RunProgram({"cat", out_}).out;

  // The right button on row 1: the menu with that row's values, on the screen.
  X(at(row0 + QPoint(0, 20)));
  X({"click", "3"});
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/tarngrid_host_menu.png";
  QImage img;
  // The menu opens down and right of the pointer; its first item's text ("... on h2") runs
  // past the row's short HOST value, where the grid itself has no ink.
  const QRect menuArea(row0.x() + 115, row0.y() + 20 + 4, 30, 14);
  EXPECT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) { return testkit::DarkPixels(i, menuArea) > 10; },
                                        30000))
      << testkit::RectText(menuArea);
  X({"key", "Escape"});
  // End goes to the last row: a double click on the top row then opens db30's window.
  X({"windowfocus", "--sync", id});
  X({"key", "End"});
  ASSERT_TRUE(testkit::Eventually([&] {
    X(at(row0));
    X({"click", "--repeat", "2", "--delay", "80", "1"});
    return Printed("event 2 CFGWND_ID_WINDOW=SESSION_DETAIL;SESSION=DB30:SRV;", 500);
  }, 30000)) << testkit::RunProgram({"cat", out_}).out;
  ASSERT_EQ(write(in_, "quit\n", 5), 5);
}

}  // namespace
