// What a person sees of the Servers / Entities bar in the real console on a real X server:
// the program from a test tree, logged in from its command line (-A, -U, -P) to the real QORs
// of the bar's tests, shows their tree in the bar at the left of its frame with the QOR
// logged in to selected; the person opens the NUV agent and selects its host entity with the
// mouse, and the Windows toolbar offers the entity's window button. The picture stays in the
// test folder to be looked at.
#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QImage>

#include "console_tree.h"
#include "hierarchy_servers.h"
#include "shell_fixture.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"

namespace {

using testkit::BoundsNear;
using vzkmon_test::ConsoleTree;

// The selected row's colour (the style's highlight) and the window button's picture.
const QColor kHighlight(48, 140, 198);
const QColor kButton(255, 0, 255);
constexpr int kRow = 24;

class HierarchyBarScreenshot : public vzkmon_test::TempFolder {};

void ClickAt(int x, int y) {
  ASSERT_EQ(testkit::RunProgram({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"})
                .status,
            0);
}

TEST_F(HierarchyBarScreenshot, TheBarShowsTheServersTreeAndASelectedHostOffersItsWindows) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  vzkmon_test::HierarchyServers servers;
  ASSERT_TRUE(servers.Start()) << servers.Log();
  const std::string picture = Path("default.bmp");
  ASSERT_EQ(testkit::RunProgram({"convert", "-size", "16x15", "xc:#FF00FF", "BMP3:" + picture}).status, 0);
  ConsoleTree tree(dir_ + "/tree");
  const std::string tb = "Toolbars/NUV/Versions/1.0/A_PS,";
  ASSERT_TRUE(tree.Configure(vzkmon_test::QuietEnumeratingConsole(
      servers.EnumPort(),
      "toolbars/bitmaps,DEFAULT.BMP,BLOB," + picture + "\n" + tb + "Bitmap,STRING,DEFAULT.BMP\n" + tb +
      "Cmd_Type,STRING,WINDOW\n" + tb + "Window,STRING,w1\n" + tb + "Tooltip_Text,STRING,Processes\n")));
  // The command line reads a "-" as the start of an option unless it is doubled.
  const testkit::ShownProgram console = testkit::StartShown(
      tree, {"-A", "QORA," + std::to_string(servers.EnumPort()), "-U", "ADMIN", "-P", "Adm1n--Pw"},
      "Zelko Varnosk QORA");
  ASSERT_FALSE(console.window.isEmpty()) << "pid " << console.pid << " " << tree.Output(0);
  const QRect frame = console.window;

  // The bar at the frame's left, the QOR logged in to selected: the rows of the domain
  // DEFAULT, QORA and its eight agents, QORB and the domain OPS.
  const QRect left(frame.left(), frame.top(), 260, frame.height());
  QImage img;
  QRect selected;
  const std::string first = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_hierarchy_bar_connected.png";
  ASSERT_TRUE(testkit::CaptureWhenDrawn(first, &img, [&](const QImage& i) {
    selected = BoundsNear(i, left, kHighlight);
    return selected.height() >= kRow - 4 && selected.width() > 150 &&
           testkit::DarkPixels(i, QRect(selected.left(), selected.bottom() + 1, selected.width(), 10 * kRow)) > 400;
  }, 60000)) << first << " " << testkit::RectText(selected) << tree.Output(0) << servers.Log();
  // The QOR's row is the second of the tree: the domain's above it.
  EXPECT_TRUE(testkit::ShowsInk(img, QRect(selected.left() + 20, selected.top() - kRow, 100, kRow)));
  // Below it ten rows of text (the agents, QORB and OPS), none cut at the bar's right.
  const QRect rows(selected.left(), selected.bottom() + 1, selected.width() - 2, 10 * kRow);
  const QRect ink = testkit::InkBounds(img, rows);
  EXPECT_GT(ink.height(), 9 * kRow) << testkit::RectText(ink);
  EXPECT_LT(ink.right(), rows.right() - 40) << testkit::RectText(ink);
  // No window button before an entity is selected.
  EXPECT_TRUE(BoundsNear(img, QRect(frame.left(), frame.top(), frame.width(), selected.top() - frame.top()), kButton)
                  .isEmpty());

  // NUV is the fifth agent: a click opens it, its host entity comes below it; a click there
  // selects the host.
  const int x = selected.left() + 90;
  const int nuv = selected.center().y() + 5 * kRow;
  ClickAt(x, nuv);
  const std::string opened = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_hierarchy_bar_opened.png";
  ASSERT_TRUE(testkit::CaptureWhenDrawn(opened, &img, [&](const QImage& i) {
    const QRect s = BoundsNear(i, left, kHighlight);
    return s.contains(QPoint(x, nuv)) && testkit::DarkPixels(i, QRect(s.left(), s.bottom() + 1, s.width(), kRow)) > 40;
  }, 60000)) << opened;
  ClickAt(x, nuv + kRow);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_hierarchy_bar.png";
  QRect button;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    button = BoundsNear(i, QRect(frame.left(), frame.top(), frame.width(), selected.top() - frame.top()), kButton);
    return button.width() >= 12 && BoundsNear(i, left, kHighlight).contains(QPoint(x, nuv + kRow));
  }, 60000)) << shot;
  EXPECT_LE(button.width(), 20) << testkit::RectText(button);

  EXPECT_TRUE(tree.EndsOnSigterm(console.pid));
}

}  // namespace
