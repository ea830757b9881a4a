// The login procedure against a real server and one that is not running, at its call
// sites, and the login dialog's refusals.
#include <gtest/gtest.h>

#include "dbfinder/local_attribute.h"
#include "dbfinder/login_dlg.h"
#include "dbfinder/server_login.h"
#include "dbfinder/wizard_dlg.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder;
using namespace dbfinder_test;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// The tests share one data record, so TearDown closes whatever connection a test leaves in it,
// also when an ASSERT ends the test early. The driver is built from ui and must stay declared
// after it, since members are initialised in the order of their declaration.
class DbfinderLogin : public WithStandinQor {
 protected:
  void TearDown() override { CloseConnection(data); }
  // Builds the "host,port" form that the login takes, with the port from DeadPort().
  static std::string DeadAddress() { return "127.0.0.1," + std::to_string(DeadPort()); }

  testkit::UiRecorder ui;
  testkit::DialogDriver driver{ui};
  CWizardData data;
};

TEST_F(DbfinderLogin, AServerThatDoesNotAnswerGivesTheTimeOutWithAHintAndNoDialogAtEverySite) {
  HungServer hung;
  const LoginSite sites[] = {kLoginServerSelection, kLoginDiscovery, kLoginLocation, kLoginConfirmation};
  for (const LoginSite& site : sites) {
    SCOPED_TRACE(site.timeoutMarker);
    Prepare(data, hung.address());
    // Set after Prepare on each pass, so that this value holds whatever Prepare put there.
    data.loginTimeout = 2;
    // The answer is queued before the login call, because that call returns only once its message
    // box has been closed.
    driver.Box("Login attempt timed out!\nMake sure server agent is running.", kIdOk);
    EXPECT_EQ(LoginWithRetry(data, QorConnectString(data), site, nullptr), LoginResult::kGiveUp);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(data.connection, 0);
    // An ASSERT, because back() on an empty list is undefined. The list is not cleared between
    // passes, so back() picks the box of the current site.
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().caption, "Entity Setup");
    EXPECT_EQ(ui.boxes.back().icon(), vzk::ui::kMbIconStop);
  }
}

// Nothing listens on the port: the library's text as it stands, and no dialog.
TEST_F(DbfinderLogin, AServerThatIsNotRunningGivesTheLibrarysTextAndNoDialog) {
  Prepare(data, DeadAddress());
  driver.Box("Login attempt failed(-5): LoginEx Failed", kIdOk);
  // The result is the same kGiveUp as for a time-out; only the text of the box tells the two
  // apart.
  EXPECT_EQ(LoginWithRetry(data, QorConnectString(data), kLoginConfirmation, nullptr), LoginResult::kGiveUp);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(data.connection, 0);
}

TEST_F(DbfinderLogin, ARejectionAsksForAnotherLoginWhichServesTheRestOfTheRun) {
  const LoginSite sites[] = {kLoginServerSelection, kLoginDiscovery, kLoginLocation, kLoginConfirmation};
  for (const LoginSite& site : sites) {
    SCOPED_TRACE(site.rejectionMarker);
    Prepare(data, qor_->address());
    // A password that is wrong but not empty makes the first attempt reach the server, which gives
    // the box first and then the dialog. The typed login is tried within the same call.
    SetField(data.qorPassword, "wrong");
    driver.Box("Login was rejected!", kIdOk);
    driver.Dialog(kIddLogin).Type(kIdcLoginUser, "ADMIN").Type(kIdcLoginPassword, kAdminPassword)
        .Type(kIdcLoginConfirm, kAdminPassword).Press(kIdOk);
    EXPECT_EQ(LoginWithRetry(data, QorConnectString(data), site, nullptr), LoginResult::kSuccess);
    EXPECT_TRUE(driver.Finished());
    EXPECT_GT(data.connection, 0);
    // The typed password has replaced "wrong" in data, which is why the next call can log in with
    // nothing queued in the driver.
    EXPECT_EQ(Field(data.qorPassword), kAdminPassword);
    // A later login of the run takes the typed login at once.
    CloseConnection(data);
    EXPECT_EQ(LoginWithRetry(data, QorConnectString(data), site, nullptr), LoginResult::kSuccess);
    EXPECT_GT(data.connection, 0);
    // Closed here because the next pass prepares the same record again.
    CloseConnection(data);
  }
}

TEST_F(DbfinderLogin, WithoutAPasswordTheDialogComesFirstAndItsCancelCancels) {
  Prepare(data, qor_->address());
  SetField(data.qorPassword, "");
  driver.Dialog(kIddLogin).Do([](vzk::ui::Dialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Login");
  }).Type(kIdcLoginUser, "ADMIN").Type(kIdcLoginPassword, kAdminPassword).Type(kIdcLoginConfirm, kAdminPassword)
      .Press(kIdOk);
  EXPECT_EQ(LoginWithRetry(data, QorConnectString(data), kLoginConfirmation, nullptr), LoginResult::kSuccess);
  // No box at all shows that the empty password was never sent and rejected before the dialog came
  // up.
  EXPECT_TRUE(ui.boxes.empty());
  CloseConnection(data);

  // Cancel in the dialog before the first try, and after a rejection.
  SetField(data.qorPassword, "");
  driver.Dialog(kIddLogin).Press(kIdCancel);
  // Cancel gives kCancel, distinct from the kGiveUp of a server that cannot be reached.
  EXPECT_EQ(LoginWithRetry(data, QorConnectString(data), kLoginDiscovery, nullptr), LoginResult::kCancel);
  SetField(data.qorPassword, "wrong");
  driver.Box("Login was rejected!", kIdOk);
  driver.Dialog(kIddLogin).Press(kIdCancel);
  EXPECT_EQ(LoginWithRetry(data, QorConnectString(data), kLoginDiscovery, nullptr), LoginResult::kCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(data.connection, 0);
}

TEST_F(DbfinderLogin, TheDialogRefusesEmptyFieldsAndPasswordsThatDiffer) {
  CLoginDlg dlg;
  // Four presses of OK, of which three are refused and leave the dialog open with its fields. The
  // first lacks the confirmation, the second compares "pw1" with "pw2". The third has an empty
  // user while the passwords still differ, and expects the message for empty fields, so that check
  // goes before the comparison. The fourth is accepted.
  driver.Dialog(kIddLogin)
      .Type(kIdcLoginUser, "ADMIN").Type(kIdcLoginPassword, "pw1").Press(kIdOk)
      .Type(kIdcLoginConfirm, "pw2").Press(kIdOk)
      .Type(kIdcLoginUser, "").Press(kIdOk)
      .Type(kIdcLoginUser, "ADMIN").Type(kIdcLoginConfirm, "pw1").Press(kIdOk);
  driver.Box("Please enter your Identification and Password!", kIdOk);
  driver.Box("Your passwords do not match!", kIdOk);
  driver.Box("Please enter your Identification and Password!", kIdOk);
  EXPECT_EQ(dlg.DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(dlg.user, "ADMIN");
  EXPECT_EQ(dlg.password, "pw1");
  for (const auto& b : ui.boxes) EXPECT_EQ(b.icon(), vzk::ui::kMbIconStop) << b.text;
  // No field takes more than the login record holds.
  for (int id : {kIdcLoginUser, kIdcLoginPassword, kIdcLoginConfirm})
    EXPECT_EQ(dlg.ItemAs<QLineEdit>(id)->maxLength(), 31);
}

// The location page logs in when an alter reaches it going forward; a failed login ends
// its set-up with no button to go on.
TEST_F(DbfinderLogin, TheLocationPageOfAnAlterLogsInAndStaysWithoutButtonsWhenItCannot) {
  HungServer hung;
  Prepare(data, hung.address(), kTypeOracle, kActionAlter);
  SetField(data.entityName, "ORA1");
  data.loginTimeout = 2;
  CWizardDlg sheet(data);
  // The page logs in as the sheet starts, before it is shown.
  driver.Box("Login attempt timed out!\nMake sure server agent is running.", kIdOk);
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    EXPECT_EQ(s.ActivePage(), &sheet.location);
    // Polls for up to 5 seconds, as the buttons may be set after the page becomes active. Zero
    // means no Back, Next or Finish; Cancel still ends the sheet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.WizardButtons() == 0; }, 5000)) << s.WizardButtons();
    // An index of -1 means the page is not in the sheet: an alter leaves out both pages even when
    // its login fails.
    EXPECT_EQ(s.PageIndex(&sheet.entityName), -1);
    EXPECT_EQ(s.PageIndex(&sheet.idPassword), -1);
  }).PressSheet(kIdCancel);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());

  // The same with the server running: logged in, then Next.
  CWizardData ok;
  // A record of its own, which TearDown does not close, so the wizard's Cancel has to.
  Prepare(ok, qor_->address(), kTypeOracle, kActionAlter);
  SetField(ok.entityName, "ORA1");
  CWizardDlg second(ok);
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    // Compared for equality, so a Back button would fail this too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.WizardButtons() == vzk::ui::kWizNext; }, 5000));
    EXPECT_GT(ok.connection, 0);
  }).PressSheet(vzk::ui::kCmdWizNext).Do([&](vzk::ui::PropertySheet& s) {
    EXPECT_EQ(s.ActivePage(), &second.monitorInterval);
  }).PressSheet(kIdCancel);
  EXPECT_EQ(second.DoModal(), kIdCancel);
  EXPECT_EQ(ok.connection, 0);  // Cancel closed it
}

}  // namespace
