// What a person sees of the logon, on a real X server: the real console program from a test
// tree offers the Server Logon dialog at its start; the keys typed into it (xdotool) log it in
// to a real QOR, after which the Servers / Entities bar shows at the frame's left. And the
// Errors dialog with its lines, the last error first. The pictures stay in the test folder to
// be looked at.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <memory>
#include <sstream>

#include "console_tree.h"
#include "logon_server.h"
#include "shell_fixture.h"
#include "testkit/screenshot.h"
#include "x_window.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/errors_dlg.h"

namespace {

using vzkmon_test::ConsoleTree;
using vzkmon_test::WindowGeometry;

bool Keys(const std::string& window, const std::vector<std::string>& words) {
  std::vector<std::string> argv = {"xdotool", "windowfocus", "--sync", window};
  for (const std::string& w : words) argv.push_back(w);
  return testkit::RunProgram(argv).status == 0;
}

class LogonScreenshot : public vzkmon_test::TempFolder {};

TEST_F(LogonScreenshot, KeysTypedIntoTheServerLogonDialogLogTheConsoleIn) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  vzkmon_test::LogonServer qor("QORS", 51);
  ASSERT_TRUE(qor.Start()) << qor.Log();
  ASSERT_TRUE(qor.AddUsers({{"ops1", "pw-1"}}));
  ConsoleTree tree(dir_ + "/tree");
  ASSERT_TRUE(tree.Configure(vzkmon_test::QuietEnumeratingConsole(qor.EnumPort())));
  const pid_t console = tree.Start({});
  ASSERT_GT(console, 0);

  std::string dialog;
  QRect logon;
  ASSERT_TRUE(testkit::Eventually([&] { return !(logon = WindowGeometry("Server Logon", &dialog)).isEmpty(); }, 60000))
      << tree.Output(0);
  const QRect frame = WindowGeometry("Zelko Varnosk");
  // The server is proposed (the local QOR); the user and the password are typed.
  ASSERT_TRUE(Keys(dialog, {"key", "Tab", "type", "ops1"}));
  ASSERT_TRUE(Keys(dialog, {"key", "Tab", "type", "pw-1"}));
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_logon_screenshot.png";
  QImage img;
  // The password field (right of its label, a third down) shows its four dots.
  const QRect password(logon.x() + logon.width() / 4, logon.y() + logon.height() * 2 / 5, logon.width() / 3,
                       logon.height() / 8);
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::DarkPixels(i, password) > 20;
  })) << testkit::RectText(password);
  // The title line at the top, centred over the dialog.
  const QRect title(logon.x() + logon.width() / 5, logon.y() + 10, logon.width() * 3 / 5, 30);
  const QRect ink = testkit::InkBounds(img, title);
  EXPECT_FALSE(ink.isNull()) << testkit::RectText(title);
  EXPECT_LT(std::abs(ink.center().x() - logon.center().x()), 12) << testkit::RectText(ink);
  // No bar stands yet at the frame's left, below its toolbars.
  const QRect left(frame.x() + 4, frame.y() + 90, 160, 20);
  const int before = testkit::DarkPixels(img, left);

  ASSERT_TRUE(Keys(dialog, {"key", "Return"}));
  ASSERT_TRUE(testkit::Eventually([&] { return WindowGeometry("Server Logon").isEmpty(); }, 60000)) << qor.Log();
  const std::string after = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_logged_in_screenshot.png";
  // Logged in: the Servers / Entities bar stands at the left with its caption.
  const QRect caption(frame.x(), frame.y() + 40, 200, 90);
  ASSERT_TRUE(testkit::CaptureWhenDrawn(after, &img, [&](const QImage& i) {
    return testkit::DarkPixels(i, caption) > before + 40;
  })) << after << " " << testkit::RectText(caption);

  EXPECT_TRUE(tree.EndsOnSigterm(console));
}

TEST_F(LogonScreenshot, TheErrorsDialogShowsEveryLineWholeTheLastFirst) {
  CTarnCErrorArray errors;
  errors.SetWindowID("Sessions");
  errors.SetEntity("ORA1");
  errors.SetCtlID("Grid1");
  for (const char* e : {"First error", "Second error", "Third error"}) {
    auto error = std::make_unique<CTarnCError>();
    error->Set("Bind", e);
    errors.Add(std::move(error));
  }
  CTarnErrorsDlg dlg;
  dlg.SetErrors(&errors);
  ASSERT_TRUE(dlg.Create());
  const auto* list = dlg.ItemAs<QListWidget>(9025);
  ASSERT_NE(list, nullptr);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_errors_screenshot.png";
  QImage img;
  ASSERT_EQ(list->count(), 3);
  // Where each line stands on the screen, asked when the picture is taken: the window
  // manager may still move the dialog after it showed.
  auto row = [&](int i) {
    QRect r = list->visualItemRect(list->item(i));
    r.moveTopLeft(list->viewport()->mapToGlobal(r.topLeft()));
    return r;
  };
  // Drawn when every line shows ink: the list's frame alone is dark enough for a count.
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (int r = 0; r < list->count(); ++r)
      if (testkit::InkBounds(i, row(r)).isNull()) return false;
    return true;
  })) << shot;
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Errors - Sessions <ORA1> - Grid1");
  EXPECT_EQ(list->item(0)->text().toStdString(), "Bind - Third error");
  // Each line's ink lies in its row, inside the list; the list needs no scroll bar.
  const QRect area = testkit::OnScreen(list);
  for (int i = 0; i < list->count(); ++i) {
    const QRect ink = testkit::InkBounds(img, row(i));
    EXPECT_TRUE(area.contains(ink)) << i << " " << testkit::RectText(ink);
  }
  EXPECT_FALSE(list->verticalScrollBar()->isVisible());
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  dlg.EndDialog(vzk::ui::kIdOk);
}

}  // namespace
