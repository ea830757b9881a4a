// What a person sees of the mail set-up pages on a real X server: the warning, introduction,
// administrator and profile pages, each captured from the root window with every text whole
// in its box; the pictures stay in the test folder to be looked at.
#include <QGuiApplication>
#include <cstring>
#include <QLabel>
#include <QTest>

#include "mail_page_fixture.h"
#include "testkit/screenshot.h"

namespace {

using namespace tsetup_test;
using testkit::HostAccounts;
using vzk::ui::Dialog;

// Captures the page once its message line (or, without one, its first text) is drawn and
// checks every text of it.
void Shoot(Dialog& d, const std::string& name, int drawn) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, 30000));
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/" + name;
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::ContrastPixels(i, testkit::OnScreen(d.Item(drawn))) > 0;
  })) << name << " was not drawn within the deadline";
  for (QLabel* label : d.findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, label, &why)) << name << ": " << why;
  }
}

TEST(TsetupMailScreenshot, EachMailPageShowsItsTextsWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  ASSERT_EQ(T_MapiInit(), 0);
  TempDir dir;
  const std::string db = MakeDb(dir, "vzkscom.cfg", "QOR_INFO,QORNAME,STRING,QORA\n");
  HostAccounts accounts;
  const std::string admin = AccountWithProfiles(accounts, {"Alerts", "Night Shift"});
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);

  driver.Dialog(tsetup::kMailFailTemplateId)
      .Do([](Dialog& d) { Shoot(d, "tsetup_mail_warning.png", tsetup::kMailFailText); })
      .Press(tsetup::kCmdCancel);
  ProcPage warning(tsetup::MailFailTemplate(), MailFailDlgProc);
  EXPECT_EQ(warning.DoModal(), TSETUP_PAGE_CANCEL);

  int32_t enabled = 0;
  driver.Dialog(tsetup::kMailIntroNtTemplateId)
      .Do([](Dialog& d) { Shoot(d, "tsetup_mail_intro.png", 1013); })
      .Press(tsetup::kCmdCancel);
  EXPECT_EQ(T_MailIntro(nullptr, db.c_str(), &enabled, 0), TSETUP_PAGE_CANCEL);

  char user[TSETUP_MAIL_SIZE] = {}, password[TSETUP_MAIL_SIZE] = "pw";
  std::strcpy(user, admin.c_str());
  driver.Dialog(tsetup::kMailAdminTemplateId)
      .Type(tsetup::kAdminConfirm, "other")
      .Press(tsetup::kCmdNext)
      .Do([](Dialog& d) { Shoot(d, "tsetup_mail_admin.png", tsetup::kMessageLine); })
      .Press(tsetup::kCmdCancel);
  EXPECT_EQ(T_MailAdmin(nullptr, db.c_str(), user, password, 0), TSETUP_PAGE_CANCEL);

  char profile[TSETUP_MAIL_SIZE] = "Gone";
  driver.Dialog(tsetup::kMailProfileTemplateId)
      .Do([](Dialog& d) { Shoot(d, "tsetup_mail_profile.png", tsetup::kMessageLine); })
      .Press(tsetup::kCmdCancel);
  EXPECT_EQ(T_MailProfile(nullptr, db.c_str(), profile, password, 0), TSETUP_PAGE_CANCEL);
  EXPECT_TRUE(driver.Finished());
  T_MapiShutdown();
}

}  // namespace
