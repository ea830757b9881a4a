// What a person sees of a monitor window in the real console on a real X server: the program
// from a test tree, logged in from its command line to a real QOR whose test agent serves
// the rows, opens the window file named with -W once logged in; the window shows the rows in
// its edit control, its activities toolbar and its status bar. The picture stays in the test
// folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "testkit/screenshot.h"
#include "window_program.h"

namespace {

using testkit::BoundsNear;

const QColor kIconColor(0, 139, 139);  // darkcyan

class MonitorProgramScreenshot : public vzkmon_test::WindowProgram {};

TEST_F(MonitorProgramScreenshot, TheLoggedInConsoleShowsTheRowsOfTheWindowItsCommandLineNamed) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  // The agent's rows, which the window's edit control shows.
  ASSERT_NO_FATAL_FAILURE(StartQor(53, "PS",
                                   "pace 600000\ncolumns NAME:STRING:24 STATE:STRING:16\n"
                                   "round\nora_pmon_DB1 ' running\\n'\nora_smon_DB1 ' running\\n'\n"
                                   "ora_lgwr_DB1 ' waiting\\n'\n",
                                   TARNEDIT_MODULE));
  const std::string w1 = "Windows/ORACLE/W1/Versions/1.0";
  ASSERT_NO_FATAL_FAILURE(Configure(
      w1 + ",Name,STRING,Processes\n" + w1 + ",Interval,LONG,60\n" + w1 + ",WindowWidth,LONG,520\n" + w1 +
      ",WindowHeight,LONG,300\n" + w1 + "/Toolbars/ActivitiesToolbar,Type,STRING,STANDARD\n" + w1 +
      "/Toolbars/ActivitiesToolbar,Visible,LONG,1\n" + w1 + "/Toolbars/Statusbar,Visible,LONG,1\n" + w1 +
      "/Controls/E1,Type,STRING,EDIT\n" + w1 + "/Controls/E1/DataObjects/PS,Type,STRING,TABLE\n"));
  // Logged in, the window attached at the agent.
  ASSERT_NO_FATAL_FAILURE(StartConsole("W1", "PS"));
  const QRect frame = console_.window;

  // The window's icon at the left of its title bar tells where the window stands; below its
  // title bar, toolbar and the rows' three lines of ink, the status bar at its bottom.
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_monitor_program.png";
  QImage img;
  QRect iconAt, rows;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    iconAt = BoundsNear(i, frame, kIconColor);
    if (iconAt.width() < 8 || iconAt.width() > 40) return false;
    // Left of the control's own vertical bar (its window asks for one, shown also with
    // nothing to scroll).
    rows = QRect(iconAt.left(), iconAt.bottom() + 40, 400, 120);
    return testkit::DarkPixels(i, rows) > 150;
  }, 60000)) << shot << " icon " << testkit::RectText(iconAt);
  const QRect window(iconAt.left() - 4, iconAt.top() - 4, 520, 300);
  EXPECT_TRUE(frame.contains(window)) << testkit::RectText(window) << " in " << testkit::RectText(frame);
  // Three lines of text, one above the other, none cut at the right.
  const QRect ink = testkit::InkBounds(img, rows);
  EXPECT_GT(ink.height(), 30) << testkit::RectText(ink);
  EXPECT_LT(ink.right(), rows.right() - 100) << testkit::RectText(ink);
  // The status pane at the window's bottom, its text ("Non-Synched (60 Seconds)") whole in
  // its box.
  const QRect pane = testkit::InkBounds(img, QRect(window.left() + 2, window.bottom() - 24, 330, 22));
  ASSERT_GT(pane.width(), 200) << testkit::RectText(pane);
  const QRect inside = pane.adjusted(3, 3, -3, -3);
  const QRect text = testkit::InkBounds(img, inside);
  EXPECT_GT(text.width(), 100) << testkit::RectText(text);
  EXPECT_LT(text.right(), inside.right() - 20) << testkit::RectText(text);
  EXPECT_GT(text.left(), inside.left()) << testkit::RectText(text);

  EndConsole();
}

}  // namespace
