// The database login page against the database-agent stand-in: the refusals, the version the
// agent reports, the warnings of a login without the monitoring rights per type, and for
// ORACLE the role granted with a DBA login, refused, retried or given up.
#include <gtest/gtest.h>

#include <QTest>

#include "dbfinder/id_password.h"
#include "dbfinder/login_dlg.h"
#include "dbfinder/wizard_dlg.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder;
using namespace dbfinder_test;
using vzk::ui::kCmdWizNext;
using vzk::ui::kIdCancel;
using vzk::ui::kIdNo;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

constexpr const char* kNoRole =
    "Public User ID does not have the Zelko role which could course insufficient privileges.\nDo you want to login as "
    "DBA to create/grant the role to this user?";

class DbfinderDbLogin : public WithStandinQor {
 protected:
  TempDir dir;
  testkit::UiRecorder ui;
  testkit::DialogDriver driver{ui};
};

TEST_F(DbfinderDbLogin, TheAgentTestsTheLoginAndAMissingRightOnlyWarns) {
  struct Case {
    int32_t type;
    std::string answer;  // the agent's to CONNECT DATABASE
    std::string id, password, confirm;
    std::vector<std::pair<std::string, int>> boxes;  // text and answer
    bool goesOn;
    std::string version;
  };
  const std::string list = "CONNECT DATABASE|list|Version#:S:16,Security:S:8|";
  const Case cases[] = {
      {kTypeSybase, list + "11.9.2,Yes", "", "pw", "pw", {{"Please enter your Identification!", kIdOk}}, false, ""},
      {kTypeSybase, list + "11.9.2,Yes", "mon", "pw", "px", {{"Your passwords do not match!", kIdOk}}, false, ""},
      {kTypeSybase, list + "11.9.2,No", "mon", "pw", "pw", {{"Public User ID does not have the sa_role.", kIdOk}}, true,
       "11.9.2"},
      {kTypeSybase, list + ",No", "mon", "pw", "pw", {{"Public User ID must be sa.", kIdOk}}, true, ""},
      {kTypeMssql, list + "8.0,Yes", "mon", "pw", "pw", {}, true, "8.0"},
      {kTypeMssql, list + "8.0,No", "mon", "pw", "pw", {{"Public User ID does not have the serveradmin role.", kIdOk}},
       true, "8.0"},
      // Neither 1 nor 0: the agent could not tell.
      {kTypeMssql, "CONNECT DATABASE|status|2|role check busy", "mon", "pw", "pw",
       {{"Error testing for serveradmin role.", kIdOk}}, true, ""},
      {kTypeOracle, list + "8.1.7,No", "mon", "pw", "pw", {{kNoRole, kIdNo}}, true, "8.1.7"},
      {kTypeOracle, "CONNECT DATABASE|status|-1|ORA-01017 invalid username/password", "mon", "pw", "pw",
       {{"", kIdOk}}, false, "OLD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + " " + c.id);
    qor_->Scenario(c.answer + "\n", TypeName(c.type));
    CWizardData data;
    Prepare(data, qor_->address(), c.type);
    data.connection = qor_->Connect();
    SetField(data.connectionName, "ORCL");
    SetField(data.version, "OLD");
    ui.boxes.clear();
    CWizardDlg sheet(data);
    driver.Sheet(kWizardTitle)
        .Do([&](vzk::ui::PropertySheet& s) {
          ASSERT_TRUE(s.SetActivePage(&sheet.idPassword));
          EXPECT_EQ(sheet.idPassword.ItemText(kIdcServerText), "QOR1");
          EXPECT_EQ(sheet.idPassword.ItemText(kIdcConnectText), "ORCL");
        })
        .Type(kIdcDbLoginId, c.id)
        .Type(kIdcDbPassword, c.password)
        .Type(kIdcDbConfirm, c.confirm)
        .PressSheet(kCmdWizNext)
        .Do([&](vzk::ui::PropertySheet& s) {
          EXPECT_EQ(s.ActivePage() != &sheet.idPassword, c.goesOn);
          if (c.goesOn) {
            EXPECT_EQ(sheet.idPassword.ItemText(kIdcVersionText), c.version);
          }
        })
        .End(kIdCancel);
    for (const auto& [text, answer] : c.boxes) driver.Box(text, answer);
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    ASSERT_EQ(ui.boxes.size(), c.boxes.size());
    if (c.goesOn || c.version == "OLD") {
      EXPECT_EQ(Field(data.version), c.version);
    }
    if (!c.boxes.empty() && c.boxes[0].first.empty()) {
      EXPECT_NE(ui.boxes[0].text.find("ORA-01017"), std::string::npos) << ui.boxes[0].text;
      EXPECT_EQ(Field(data.dbLoginId), "mon");  // kept although the test failed
    }
    if (c.goesOn) {
      EXPECT_EQ(Field(data.dbLoginId), c.id);
      EXPECT_EQ(Field(data.dbPassword), c.password);
      EXPECT_EQ(qor_->Commands(TypeName(c.type)).back(), "CONNECT DATABASE;Entity=ORCL;UserId={mon};Password={pw}");
    }
  }
}

TEST_F(DbfinderDbLogin, AnOracleRoleIsGrantedWithADbaLoginRetriedUntilDoneOrGivenUp) {
  qor_->Scenario("CONNECT DATABASE|list|Version#:S:16,Security:S:8|8.1.7,No\nGRANT ROLE|status|0|not allowed\n");
  for (bool giveUp : {false, true}) {
    SCOPED_TRACE(giveUp);
    CWizardData data;
    Prepare(data, qor_->address());
    data.connection = qor_->Connect();
    SetField(data.connectionName, "ORCL");
    ui.boxes.clear();
    CWizardDlg sheet(data);
    driver.Sheet(kWizardTitle)
        .Do([&](vzk::ui::PropertySheet& s) { ASSERT_TRUE(s.SetActivePage(&sheet.idPassword)); })
        .Type(kIdcDbLoginId, "mon")
        .Type(kIdcDbPassword, "pw")
        .Type(kIdcDbConfirm, "pw")
        .PressSheet(kCmdWizNext)
        .Do([&](vzk::ui::PropertySheet& s) { EXPECT_NE(s.ActivePage(), &sheet.idPassword); })
        .End(kIdCancel);
    driver.Box(kNoRole, kIdYes);
    driver.Dialog(kIddLogin).Type(kIdcLoginUser, "SYS").Type(kIdcLoginPassword, "dba1").Type(kIdcLoginConfirm, "dba1")
        .Press(kIdOk);
    driver.Box("Insufficient privileges to create/grant the role.", kIdOk);
    if (giveUp) {
      driver.Dialog(kIddLogin).Press(kIdCancel);
      driver.Box("Create/Grant the ZELKO_QEL role did not perform!", kIdOk);
    } else {
      driver.Dialog(kIddLogin)
          .Do([&](vzk::ui::Dialog&) {
            qor_->Scenario("GRANT ROLE|status|0|OK\n");
          })
          .Type(kIdcLoginUser, "SYS")
          .Type(kIdcLoginPassword, "dba2")
          .Type(kIdcLoginConfirm, "dba2")
          .Press(kIdOk);
      driver.Box("Successfully granted the role.", kIdOk);
    }
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    for (const auto& b : ui.boxes)
      if (b.text != kNoRole) {
        EXPECT_EQ(b.icon(), b.text == "Successfully granted the role." ? vzk::ui::kMbIconInformation
                                                                       : vzk::ui::kMbIconExclamation);
      }
    const std::vector<std::string> cmds = qor_->Commands();
    if (!giveUp) {
      EXPECT_EQ(cmds.back(), "GRANT ROLE;Connect={ORCL};DBAId={SYS};DBAPassword={dba2};Version={8.1.7};UserId={mon/pw}");
      qor_->Scenario("CONNECT DATABASE|list|Version#:S:16,Security:S:8|8.1.7,No\nGRANT ROLE|status|0|not allowed\n");
    } else {
      EXPECT_EQ(cmds.back(), "GRANT ROLE;Connect={ORCL};DBAId={SYS};DBAPassword={dba1};Version={8.1.7};UserId={mon/pw}");
    }
  }
}

TEST_F(DbfinderDbLogin, WithoutAQorNameThePageSaysSoAndOffersNoButton) {
  CWizardData data;
  Prepare(data, qor_->address());
  SetField(data.qorName, "");
  CWizardDlg sheet(data);
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    ASSERT_TRUE(s.SetActivePage(&sheet.idPassword));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.WizardButtons() == 0; }, 5000));
    EXPECT_FALSE(s.Button(kCmdWizNext)->isEnabled());
    EXPECT_FALSE(s.Button(vzk::ui::kCmdWizBack)->isEnabled());
  }).End(kIdCancel);
  driver.Box("Varnosk server name is missing!.", kIdOk);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(ui.boxes.at(0).icon(), vzk::ui::kMbIconStop);
}

}  // namespace
