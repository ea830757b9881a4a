// What a person sees: the server identity page on a real X server after a refused port,
// captured from the root window. Every text is shown whole in its box and the fields show
// their values; the picture stays in the test folder to be looked at.
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include "server_page_fixture.h"
#include "testkit/screenshot.h"

namespace {

using namespace tsetup_test;

TEST(TsetupScreenshot, TheIdentityPageSaysWhyAPortWasRefused) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  TempDir dir;
  const std::string db = MakeDb(dir, "vzkscom.cfg",
                                "QOR_INFO,QORNAME,STRING,QORA\nQOR_INFO,QORID,LONG,1718000000\n"
                                "QOR_INFO,DOMAINNAME,STRING,SALES\n");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kPage)
      .Type(tsetup::kFieldPort, "1999")
      .Press(tsetup::kCmdNext)
      .Do([](Dialog& d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, 30000));
        const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/tsetup_server_page.png";
        auto* message = qobject_cast<QLabel*>(d.Item(tsetup::kMessageLine));
        ASSERT_NE(message, nullptr);
        ASSERT_EQ(message->text().toStdString(), "Listener Port must be in range 2000-32767 !");
        QImage img;
        ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          return testkit::ContrastPixels(i, testkit::OnScreen(message)) > 0;
        })) << "the message did not appear within the deadline";
        for (QLabel* label : d.findChildren<QLabel*>()) {
          std::string why;
          EXPECT_TRUE(testkit::LabelTextWhole(img, label, &why)) << why;
        }
        for (int field : {tsetup::kFieldName, tsetup::kFieldSerial, tsetup::kFieldDomain, tsetup::kFieldPort})
          EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(d.Item(field))), 8) << d.ItemText(field);
      })
      .Press(tsetup::kCmdCancel);
  Outs o;
  EXPECT_EQ(ShowPage(nullptr, db, o), TSETUP_PAGE_CANCEL);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
