// What a person sees: a dynamic dialog with a description, two fields, a status line and
// three buttons on a real X server. The texts must stand where the layout puts them; the
// picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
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
    return DarkPixels(i, OnScreen(dlg.Item(2))) > 8 && DarkPixels(i, OnScreen(dlg.Item(200))) > 8;
  })) << "no text appeared within the deadline";
  for (int id : {200, 1001, 1002, 1003, 1004, 210, 6, 7, 2}) {
    SCOPED_TRACE(id);
    EXPECT_GT(DarkPixels(img, OnScreen(dlg.Item(id))), 8) << dlg.ItemText(id);
  }
}

}  // namespace
