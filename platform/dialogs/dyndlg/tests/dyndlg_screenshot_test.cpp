// What a person sees: a dynamic dialog with a description, two fields, a status line and
// three buttons on a real X server. Each static text must be shown whole in its box (the
// description's two lines, the last not cut), the fields and buttons must show their texts;
// the picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <string>

#include "testkit/screenshot.h"
#include "vzk/dialogs/dyndlg_dialog.h"

namespace {

using testkit::DarkPixels;
using testkit::OnScreen;

TEST(DynDlgScreenshot, ATemplatesDialogOnARealDisplay) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  tdyndlg::Template t;
  ASSERT_TRUE(tdyndlg::ParseTemplate("DLGTITLE=Login to SRV1;DLGDESC=The agent needs an account\\nof the server.,"
                                     "LINES=2;USER=operator,STYLE=REQ;PASSWORD={,STYLE=PAS};"
                                     "DLGERR=Both fields please;DLGRESULT=YESNOCANCEL,NO",
                                     &t));
  tdyndlg::DynDialog dlg(t, nullptr);
  ASSERT_TRUE(dlg.IsBuilt());
  dlg.SetItemText(1004, "secret");
  ASSERT_TRUE(dlg.Create());  // centred on the screen
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 30000));

  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/dyndlg_screenshot.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (int id : {200, 1001, 1003, 210, 1002, 1004, 6, 7, 2})
      if (!testkit::ShowsInk(i, OnScreen(dlg.Item(id)))) return false;
    return true;
  })) << "no text appeared within the deadline";
  for (int id : {200, 1001, 1003, 210}) {
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, dlg.ItemAs<QLabel>(id), &why)) << id << ": " << why;
  }
  for (int id : {1002, 1004, 6, 7, 2}) {
    SCOPED_TRACE(id);
    EXPECT_GT(DarkPixels(img, OnScreen(dlg.Item(id))), 8) << dlg.ItemText(id);
  }
}

}  // namespace
