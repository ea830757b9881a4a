// The mail set-up pages driven by control id: the warning page through its own dialog
// procedure, the introduction page, the profile page over the administrator's hive, the
// administrator page with current users of both kinds, and the stored settings' readers and
// writer on real databases.
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cstdlib>
#include <string>

#include "mail_page_fixture.h"

namespace {

using namespace tsetup_test;
using testkit::HostAccounts;
using vzk::ui::Dialog;

class TsetupMailPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(T_MapiInit(), 0); }
  void TearDown() override {
    T_MapiShutdown();
    unsetenv("VZK_ADMIN_GROUPS");
  }
  // Sets the administrator buffer of the pages (the account whose profiles the profile page
  // lists) as the administrator page does, here through its arguments and a Cancel.
  void Administrator(testkit::DialogDriver& driver, const std::string& user) {
    char u[TSETUP_MAIL_SIZE] = {}, p[TSETUP_MAIL_SIZE] = {};
    std::strcpy(u, user.c_str());
    driver.Dialog(tsetup::kMailAdminTemplateId).Press(tsetup::kCmdCancel);
    EXPECT_EQ(T_MailAdmin(nullptr, db_.c_str(), u, p, 0), TSETUP_PAGE_CANCEL);
  }
  TempDir dir_;
  std::string db_ = MakeDb(dir_, "vzkscom.cfg", "QOR_INFO,QORNAME,STRING,QORA\n");
};

TEST_F(TsetupMailPages, TheWarningPageThroughItsOwnProcedureAndNoPageWithTheMailLayerPresent) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  int32_t installed = 7;
  ASSERT_EQ(T_CfgWindowsMessagingInstalled(&installed), 0);
  EXPECT_EQ(installed, 1);
  EXPECT_EQ(T_CfgWindowsMessagingInstalled(nullptr), -1);
  // The mail layer is part of the system: nothing is shown and the outputs stay.
  int32_t out = 5, enabled = 5;
  EXPECT_EQ(T_WindowsMessagingInstalled(nullptr, db_.c_str(), &out, &enabled), TSETUP_PAGE_NEXT);
  EXPECT_EQ(out, 5);
  EXPECT_EQ(enabled, 5);
  EXPECT_EQ(T_WindowsMessagingInstalled(nullptr, "", &out, &enabled), -1);
  EXPECT_EQ(T_WindowsMessagingInstalled(nullptr, db_.c_str(), nullptr, &enabled), -1);

  struct Case {
    int button;
    int result;
  };
  for (const Case& c : std::vector<Case>{{tsetup::kCmdNext, TSETUP_PAGE_NEXT},
                                         {tsetup::kCmdBack, TSETUP_PAGE_BACK},
                                         {tsetup::kCmdCancel, TSETUP_PAGE_CANCEL}}) {
    driver.Dialog(tsetup::kMailFailTemplateId)
        .Do([](Dialog& d) {
          EXPECT_EQ(d.windowTitle().toStdString(), "Zelko Varnosk Mail Setup");
          EXPECT_EQ(d.ItemText(tsetup::kMailFailText),
                    "Windows messaging is not installed correctly!  To correct the problem cancel this setup and run "
                    "Microsoft Windows NT Setup.");
          auto* icon = d.ItemAs<QLabel>(tsetup::kMailFailIcon);
          ASSERT_NE(icon, nullptr);
          EXPECT_FALSE(icon->pixmap().isNull());
        })
        .Press(c.button);
    ProcPage page(tsetup::MailFailTemplate(), MailFailDlgProc);
    EXPECT_EQ(page.DoModal(), c.result) << c.button;
  }
  EXPECT_TRUE(driver.Finished());
}

TEST_F(TsetupMailPages, TheIntroductionPageOpensOnNoWhateverTheFlagHolds) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  int32_t enabled = 1;
  const auto opensOnNo = [](Dialog& d) {
    EXPECT_EQ(d.IsButtonChecked(tsetup::kMailNo), 1);
    EXPECT_EQ(d.IsButtonChecked(tsetup::kMailYes), 0);
    EXPECT_EQ(d.focusWidget(), d.Item(tsetup::kMailNo));
  };
  driver.Dialog(tsetup::kMailIntroNtTemplateId).Do(opensOnNo).Press(tsetup::kCmdNext);
  EXPECT_EQ(T_MailIntro(nullptr, db_.c_str(), &enabled, 0), TSETUP_PAGE_NEXT);
  EXPECT_EQ(enabled, 0);

  driver.Dialog(tsetup::kMailIntroNtTemplateId).Do(opensOnNo).Check(tsetup::kMailYes, 1).Press(tsetup::kCmdNext);
  EXPECT_EQ(T_MailIntro(nullptr, db_.c_str(), &enabled, 1), TSETUP_PAGE_NEXT);
  EXPECT_EQ(enabled, 1);

  enabled = 9;
  driver.Dialog(tsetup::kMailIntroNtTemplateId).Check(tsetup::kMailYes, 1).Press(tsetup::kCmdBack);
  EXPECT_EQ(T_MailIntro(nullptr, db_.c_str(), &enabled, 0), TSETUP_PAGE_BACK);
  EXPECT_EQ(enabled, 9);
  EXPECT_EQ(T_MailIntro(nullptr, nullptr, &enabled, 0), -1);
  EXPECT_EQ(T_MailIntro(nullptr, db_.c_str(), nullptr, 0), -1);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(TsetupMailPages, TheStoredSettingsAreReadWithTheirDefaults) {
  int32_t enabled = 0;
  char a[TSETUP_MAIL_SIZE] = "x", b[TSETUP_MAIL_SIZE] = "y";
  // No mail settings yet: enabled, two empty texts.
  EXPECT_EQ(T_CfgMailEnabled(db_.c_str(), &enabled), 0);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(T_CfgMailProfile(db_.c_str(), a, b), 0);
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(b, "");

  const std::string stored = MakeDb(dir_, "mail.cfg", MailRecord(0, "mailer", "user pw", "ALERTS", "profile pw"));
  EXPECT_EQ(T_CfgMailEnabled(stored.c_str(), &enabled), 0);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(T_CfgMailProfile(stored.c_str(), a, b), 0);
  EXPECT_STREQ(a, "ALERTS");
  EXPECT_STREQ(b, "profile pw");
  EXPECT_EQ(T_CfgMailAdmin(stored.c_str(), a, b), 0);
  EXPECT_STREQ(a, "mailer");
  EXPECT_STREQ(b, "user pw");

  // A database that cannot be opened.
  const std::string nowhere = dir_ / "no/such/folder/vzkscom.cfg";
  enabled = 1;
  EXPECT_EQ(T_CfgMailEnabled(nowhere.c_str(), &enabled), -1);
  EXPECT_EQ(enabled, 0);
  std::strcpy(a, "x");
  EXPECT_EQ(T_CfgMailAdmin(nowhere.c_str(), a, b), 0);
  EXPECT_STREQ(a, "");
  EXPECT_EQ(T_CfgMailEnabled("", &enabled), -1);
  EXPECT_EQ(T_CfgMailProfile(db_.c_str(), nullptr, b), -1);
}

TEST_F(TsetupMailPages, SaveWritesAllSixValuesAsTheAdministratorAndShowsItsErrorBoxes) {
  HostAccounts accounts;
  const std::string admin = HostAccounts::UniqueName("vzks");
  ASSERT_TRUE(accounts.AddUser(admin));
  // The database and its files become the administrator's, who writes them.
  ASSERT_EQ(testkit::RunProgram({"chown", "-R", admin + ":" + admin, dir_.path()}).status, 0);
  const int32_t off = 0;
  EXPECT_EQ(AsAccount(admin,
                      [&] { return T_SaveMapiInfo(db_.c_str(), &off, "ALERTS", "p pw", admin.c_str(), "u pw") == 0 ? 0 : 1; }),
            0);
  const std::string text = Dump(db_);
  for (const char* name : {"PLATFORM", "ENABLED", "USERNAME", "USERPWD", "FROM", "PASSWORD"})
    EXPECT_TRUE(Has(text, std::string("| ") + name + " |")) << name << "\n" << text;
  EXPECT_FALSE(Has(text, "p pw")) << text;
  int32_t enabled = 1;
  char a[TSETUP_MAIL_SIZE], b[TSETUP_MAIL_SIZE];
  EXPECT_EQ(T_CfgMailEnabled(db_.c_str(), &enabled), 0);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(T_CfgMailProfile(db_.c_str(), a, b), 0);
  EXPECT_STREQ(a, "ALERTS");
  EXPECT_STREQ(b, "p pw");

  testkit::UiRecorder ui;
  // As root the record is refused: box 7.
  EXPECT_EQ(T_SaveMapiInfo(db_.c_str(), &off, "P", "p", "u", "u"), -1);
  const std::string nowhere = dir_ / "no/such/folder/vzkscom.cfg";
  EXPECT_EQ(T_SaveMapiInfo(nowhere.c_str(), &off, "P", "p", "u", "u"), -1);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, "Error 7:Unable to save MAPI information!");
  EXPECT_EQ(ui.boxes[1].text, "Error 6:Unable to open Config File\n\n" + nowhere + "\nin write mode!");
  for (const auto& box : ui.boxes) {
    EXPECT_EQ(box.caption, "TSETUP.DLL");
    EXPECT_EQ(box.icon(), static_cast<uint32_t>(vzk::ui::kMbIconExclamation));
  }
  EXPECT_EQ(T_SaveMapiInfo(db_.c_str(), nullptr, "P", "p", "u", "u"), -1);
  EXPECT_EQ(T_SaveMapiInfo(db_.c_str(), &off, "P", nullptr, "u", "u"), -1);
  EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(TsetupMailPages, TheProfilePageListsTheAdministratorsProfilesAndRefusesWithItsTexts) {
  HostAccounts accounts;
  const std::string admin = AccountWithProfiles(accounts, {"Alerts", "Night Shift"});
  const std::string bare = AccountWithProfiles(accounts, {});
  const std::string hive = "/home/" + admin + "/.vzk/registry-user.cfg";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  Administrator(driver, admin);
  char name[TSETUP_MAIL_SIZE] = "Gone", password[TSETUP_MAIL_SIZE] = "secret";

  const auto message = [](const std::string& want, int focus) {
    return [want, focus](Dialog& d) {
      EXPECT_EQ(d.ItemText(tsetup::kMessageLine), want);
      EXPECT_EQ(d.focusWidget(), d.Item(focus)) << want;
      EXPECT_TRUE(d.isVisible());
    };
  };
  driver.Dialog(tsetup::kMailProfileTemplateId)
      .Do([](Dialog& d) {
        auto* list = d.ItemAs<QComboBox>(tsetup::kProfileList);
        ASSERT_NE(list, nullptr);
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i).toStdString());
        std::sort(items.begin(), items.end());
        EXPECT_EQ(items, (std::vector<std::string>{"ALERTS", "NIGHT SHIFT"}));
        EXPECT_EQ(list->currentIndex(), -1);
        EXPECT_EQ(d.ItemText(tsetup::kMessageLine), "Profile 'Gone' not found in list of profiles!");
        EXPECT_FALSE(d.Item(tsetup::kMailProperties)->isVisible());
        EXPECT_FALSE(d.Item(tsetup::kMailPropertiesText)->isVisible());
        EXPECT_TRUE(d.Item(tsetup::kPostofficeAdmin)->isVisible());
        EXPECT_EQ(d.ItemText(tsetup::kProfilePassword), "secret");
        EXPECT_EQ(d.ItemText(tsetup::kProfileConfirm), "secret");
        EXPECT_EQ(d.ItemAs<QLineEdit>(tsetup::kProfilePassword)->maxLength(), 127);
        EXPECT_EQ(d.ItemAs<QLineEdit>(tsetup::kProfilePassword)->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.focusWidget(), d.Item(tsetup::kProfileList));
      })
      .Press(tsetup::kCmdNext)
      .Do(message("Profile Name cannot be blank!", tsetup::kProfileList))
      .Choose(tsetup::kProfileList, "NIGHT SHIFT")
      .Type(tsetup::kProfileConfirm, "secreT")
      .Press(tsetup::kCmdNext)
      .Do(message("Profile Password and Confirm are not the same!", tsetup::kProfilePassword))
      .Type(tsetup::kProfileConfirm, "secret")
      // The profile goes from the hive while the page is open.
      .Do([&](Dialog&) { EXPECT_EQ(Mailprof(hive, {"remove", "Night Shift"}), ""); })
      .Press(tsetup::kCmdNext)
      .Do(message("Profile does not exist on Local machine!  To view or configure Profile information, press the "
                  "'Mail Properties' button.",
                  tsetup::kProfileList))
      .Choose(tsetup::kProfileList, "ALERTS")
      .Press(tsetup::kCmdNext);
  ASSERT_EQ(T_MailProfile(nullptr, db_.c_str(), name, password, 0), TSETUP_PAGE_NEXT);
  EXPECT_STREQ(name, "ALERTS");
  EXPECT_STREQ(password, "secret");
  EXPECT_EQ(ui.beeps.size(), 3u);

  // The stored name (any case) is chosen again.
  std::strcpy(name, "alerts");
  driver.Dialog(tsetup::kMailProfileTemplateId)
      .Do([](Dialog& d) {
        auto* list = d.ItemAs<QComboBox>(tsetup::kProfileList);
        EXPECT_EQ(list->currentText().toStdString(), "ALERTS");
        EXPECT_EQ(d.ItemText(tsetup::kMessageLine), "");
      })
      .Press(tsetup::kCmdBack);
  EXPECT_EQ(T_MailProfile(nullptr, db_.c_str(), name, password, 0), TSETUP_PAGE_BACK);
  EXPECT_STREQ(name, "alerts");

  // An account without profiles.
  Administrator(driver, bare);
  // Without a stored name the failure to list stays in the message line.
  name[0] = '\0';
  driver.Dialog(tsetup::kMailProfileTemplateId)
      .Do([](Dialog& d) {
        EXPECT_EQ(d.ItemText(tsetup::kMessageLine), "Error retrieving list of profiles!");
        EXPECT_EQ(d.ItemAs<QComboBox>(tsetup::kProfileList)->count(), 0);
      })
      .Press(tsetup::kCmdCancel);
  EXPECT_EQ(T_MailProfile(nullptr, db_.c_str(), name, password, 0), TSETUP_PAGE_CANCEL);
  EXPECT_EQ(T_MailProfile(nullptr, db_.c_str(), nullptr, password, 0), -1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(TsetupMailPages, TheAdministratorPageRefusesWithItsTextsAndAsksANonAdministrator) {
  HostAccounts accounts;
  const std::string admins = HostAccounts::UniqueName("vzka");
  const std::string admin = HostAccounts::UniqueName("vzkq");
  const std::string plain = HostAccounts::UniqueName("vzkp");
  ASSERT_TRUE(accounts.AddGroup(admins));
  ASSERT_TRUE(accounts.AddUser(admin));
  ASSERT_TRUE(accounts.AddUser(plain));
  ASSERT_TRUE(accounts.AddToGroup(admin, admins));
  setenv("VZK_ADMIN_GROUPS", admins.c_str(), 1);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  char user[TSETUP_MAIL_SIZE] = "", password[TSETUP_MAIL_SIZE] = "pw";
  const auto message = [](const std::string& want) {
    return [want](Dialog& d) {
      EXPECT_EQ(d.ItemText(tsetup::kMessageLine), want);
      EXPECT_EQ(d.focusWidget(), d.Item(want.find("Password") != std::string::npos ? tsetup::kAdminPassword
                                                                                    : tsetup::kAdminUser))
          << want;
    };
  };
  driver.Dialog(tsetup::kMailAdminTemplateId)
      .Do([](Dialog& d) {
        EXPECT_EQ(d.ItemText(tsetup::kAdminPassword), "pw");
        EXPECT_EQ(d.ItemText(tsetup::kAdminConfirm), "pw");
        EXPECT_FALSE(d.Item(tsetup::kUserManager)->isVisible());
        EXPECT_FALSE(d.Item(tsetup::kUserManager)->isEnabled());
        EXPECT_EQ(d.ItemAs<QLineEdit>(tsetup::kAdminUser)->maxLength(), 127);
        EXPECT_EQ(d.focusWidget(), d.Item(tsetup::kAdminUser));
        // The hidden button starts nothing and leaves the page open.
        EXPECT_EQ(MailAdminDlgProc(&d, TSETUP_WM_COMMAND, tsetup::kUserManager, 0), 1);
      })
      .Type(tsetup::kAdminUser, "   ")
      .Press(tsetup::kCmdNext)
      .Do(message("Admin User cannot be blank!"))
      .Type(tsetup::kAdminUser, admin)
      .Type(tsetup::kAdminConfirm, "pW")
      .Press(tsetup::kCmdNext)
      .Do(message("Admin Password and Confirm are not the same!"))
      .Type(tsetup::kAdminConfirm, "pw")
      .Type(tsetup::kAdminUser, "no-such-account-vzk")
      .Press(tsetup::kCmdNext)
      .Do(message("User does not exist!"))
      .Type(tsetup::kAdminUser, plain)
      .Press(tsetup::kCmdNext)
      .Do(message("User entered does not have admin capabilities!"))
      .Type(tsetup::kAdminUser, admin)
      .Press(tsetup::kCmdNext);
  ASSERT_EQ(T_MailAdmin(nullptr, db_.c_str(), user, password, 0), TSETUP_PAGE_NEXT);
  EXPECT_EQ(user, admin);
  EXPECT_STREQ(password, "pw");
  EXPECT_EQ(ui.beeps.size(), 4u);

  // A current user who is no administrator cannot verify the account: a warning, then the
  // question; No keeps the page open with its text, Yes accepts.
  const uid_t plainUid = getpwnam(plain.c_str())->pw_uid;
  ASSERT_EQ(seteuid(plainUid), 0);
  const std::string warning =
      "You do not have admin capabilities, which prevents verification that the User entered has admin capabilities!";
  const std::string question =
      "ZV Mail will not work if the User does not have admin capabilities.  Would you like to accept User entered "
      "without verification of admin capabilities?";
  // The boxes that each Next opens are the steps after the page's own.
  driver.Dialog(tsetup::kMailAdminTemplateId)
      .Type(tsetup::kAdminUser, plain)
      .Press(tsetup::kCmdNext)
      .Do(message("User entered not accepted without verification of admin capabilities!"))
      .Press(tsetup::kCmdNext);
  driver.Box(warning, vzk::ui::kIdOk);
  driver.Box(question, vzk::ui::kIdNo);
  driver.Box(warning, vzk::ui::kIdOk);
  driver.Box(question, vzk::ui::kIdYes);
  const int32_t result = T_MailAdmin(nullptr, db_.c_str(), user, password, 0);
  ASSERT_EQ(seteuid(0), 0);
  EXPECT_EQ(result, TSETUP_PAGE_NEXT);
  EXPECT_EQ(user, plain);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
