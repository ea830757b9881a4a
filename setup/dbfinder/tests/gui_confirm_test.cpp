// The confirmation: its summary texts, the entity record made from the wizard state, and
// its OK against a real server whose database agents are the stand-in.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "dbfinder/confirm_dlg.h"
#include "dbfinder/entity_record.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder;
using namespace dbfinder_test;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

void Backup(CWizardData& d, int32_t kind, const char* online, const char* offline) {
  d.backupKind = kind;
  SetField(kind == kBackupEbu ? d.ebuOnlineLog : d.rmanOnlineLog, online);
  SetField(kind == kBackupEbu ? d.ebuOfflineLog : d.rmanOfflineLog, offline);
}

TEST(DbfinderSummary, TheTextOfEachActionAndType) {
  struct Case {
    int32_t action, type, local, backup, interval;
    const char* text;
  };
  const Case cases[] = {
      {kActionInsert, kTypeSybase, 1, kBackupNone, 300,
       "    Insert An Entity\r\n\r\nZelko Server Name:  QOR1\r\nEntity Name:  SYB1\r\nType:  Sybase\r\n"
       "Version:  11.9\r\nDatabase Login ID:  mon\r\nMonitor Interval:  300\r\n"
       "The database service is running on the local machine \r\n"},
      {kActionInsert, kTypeOracle, 0, kBackupRman, 60,
       "    Insert An Entity\r\n\r\nZelko Server Name:  QOR1\r\nEntity Name:  SYB1\r\nDB Type:  Oracle\r\n"
       "Version:  11.9\r\nDatabase Login ID:  mon\r\nRMAN Offline Log File:  /b/off\r\n"
       "RMAN Online Log File:  /a/on\r\nMonitor Interval:  60\r\n"
       "The database service is running on a remote machine \r\n"},
      {kActionAlter, kTypeOracle, 1, kBackupEbu, 0,
       "    Alter An Entity\r\n\r\nZelko Server Name:  QOR1\r\nEntity Name:  SYB1\r\nDB Type:  Oracle\r\n"
       "Version:  11.9\r\nEBU Offline Log File:  /b/off\r\nEBU Online Log File:  /a/on\r\n"
       "Monitor Interval:  0\r\nThe database service is running on the local machine \r\n"},
      {kActionAlter, kTypeMssql, 1, kBackupNone, 5,
       "    Alter An Entity\r\n\r\nZelko Server Name:  QOR1\r\nEntity Name:  SYB1\r\nDB Type:  MSSQL\r\n"
       "Version:  11.9\r\nMonitor Interval:  5\r\nThe database service is running on the local machine \r\n"},
      // A delete ends after the type line; type 0 has none.
      {kActionDelete, kTypeOracle, 1, kBackupRman, 60,
       "    Delete An Entity\r\n\r\nZelko Server Name:  QOR1\r\nEntity Name:  SYB1\r\nDB Type:  Oracle\r\n"},
      {kActionDelete, kTypeNone, 1, kBackupNone, 60,
       "    Delete An Entity\r\n\r\nZelko Server Name:  QOR1\r\nEntity Name:  SYB1\r\n"},
      // An action of none reads as an insert, without the login of one.
      {kActionNone, kTypeMssql, 1, kBackupNone, 1,
       "    Insert An Entity\r\n\r\nZelko Server Name:  QOR1\r\nEntity Name:  SYB1\r\nDB Type:  MSSQL\r\n"
       "Version:  11.9\r\nMonitor Interval:  1\r\n"
       "The database service is running on the local machine \r\n"},
  };
  for (const Case& c : cases) {
    CWizardData d;
    SetField(d.qorName, "QOR1");
    SetField(d.entityName, "SYB1");
    SetField(d.version, "11.9");
    SetField(d.dbLoginId, "mon");
    d.action = c.action;
    d.type = c.type;
    d.local = c.local;
    d.monitorInterval = c.interval;
    if (c.backup != kBackupNone) Backup(d, c.backup, "/a/on", "/b/off");
    EXPECT_EQ(SummaryText(d), c.text);
  }
}

TEST(DbfinderEntityRecord, TheRecordAndItsAttributeText) {
  struct Case {
    int32_t type, local, msFlag, backup;
    const char* version;
    const char* attributes;
    const char* sentVersion;
  };
  const Case cases[] = {
      {kTypeSybase, 1, 1, kBackupNone, "11.9", "LOCAL;MS", "11.9"},
      {kTypeSybase, 0, 0, kBackupNone, "11.9", "REMOTE;DBCC", "11.9"},
      {kTypeOracle, 0, 0, kBackupRman, "8.1", "REMOTE;RMANLOG=a;RMANLOG2=b", "8.1"},
      {kTypeOracle, 1, 0, kBackupEbu, "", "LOCAL;EBULOG=a;EBULOG2=b", "1.0"},
      {kTypeMssql, 1, 1, kBackupNone, "", "LOCAL", "1.0"},  // the MS flag is SYBASE's only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    CWizardData d;
    SetField(d.qorName, "QOR1");
    SetField(d.entityName, "E1");
    SetField(d.connectionName, "CONN");
    SetField(d.dbLoginId, "mon");
    SetField(d.dbPassword, "pw");
    SetField(d.version, c.version);
    d.type = c.type;
    d.local = c.local;
    d.msFlag = c.msFlag;
    d.monitorInterval = 300;
    if (c.backup != kBackupNone) Backup(d, c.backup, "a", "b");
    QEL_ENTITYSTRUCT e;
    std::memset(&e, 'x', sizeof e);
    FillEntityRecord(d, &e);
    EXPECT_STREQ(e.attributes, c.attributes);
    EXPECT_STREQ(e.version, c.sentVersion);
    EXPECT_EQ(e.local, c.local);  // a remote database is no local one
    EXPECT_EQ(e.typeCode, c.type);
    EXPECT_EQ(e.keepAlive, 300);
    EXPECT_STREQ(e.name, "E1");
    EXPECT_STREQ(e.qorName, "QOR1");
    EXPECT_STREQ(e.connectString, "CONN");
    EXPECT_STREQ(e.publicUserId, "mon");
    EXPECT_STREQ(e.publicPassword, "pw");
  }
  EXPECT_STREQ(TypeName(kTypeSybase), "SYBASE");
  EXPECT_STREQ(TypeName(kTypeMssql), "MSSQLSERVER");
  EXPECT_STREQ(TypeName(kTypeOracle), "ORACLE");
  EXPECT_STREQ(TypeName(kTypeNone), "ORACLE");
}

class DbfinderConfirm : public WithStandinQor {
 protected:
  void TearDown() override { CloseConnection(data); }
  void Insertion(const std::string& name, int32_t type = kTypeOracle) {
    Prepare(data, qor_->address(), type, kActionInsert);
    SetField(data.entityName, name);
    data.local = 0;
    if (data.connection == 0) data.connection = qor_->Connect();
  }
  // What the edit shows, its line ends as the summary writes them.
  static std::string Shown(const vzk::ui::Dialog& d) {
    std::string out;
    for (char c : d.ItemText(kIdcSummary)) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  }

  testkit::UiRecorder ui;
  testkit::DialogDriver driver{ui};
  CWizardData data;
};

TEST_F(DbfinderConfirm, TheFirstEntityOfATypeInstallsTheObjectsTheSecondDoesNot) {
  Insertion("ORAFIRST");
  std::string shown;
  driver.Dialog(kIddConfirm).Do([&](vzk::ui::Dialog& d) {
    EXPECT_TRUE(d.ItemAs<QPlainTextEdit>(kIdcSummary)->isReadOnly());
    EXPECT_EQ(Shown(d), SummaryText(data));
  }).Press(kIdOk);
  driver.Box("An entity was successfully inserted.", kIdOk);
  CConfirmDlg first(data);
  EXPECT_EQ(first.DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  const std::string text = Shown(first);
  EXPECT_NE(text.find("\r\n Inserting the entity now\r\n Installing objects now"), std::string::npos) << text;
  std::vector<std::string> sent = qor_->Commands();
  ASSERT_EQ(sent.size(), 3u) << ::testing::PrintToString(sent);
  EXPECT_EQ(sent[0].rfind("create entity QOR1.ORAFIRST;type=ORACLE;version={1.0};", 0), 0u) << sent[0];
  EXPECT_NE(sent[0].find(";remote;"), std::string::npos) << sent[0];
  EXPECT_EQ(sent[1], "LIST ENTITIES");
  EXPECT_EQ(sent[2], "install objects ;QOR1.ORAFIRST");
  EXPECT_EQ(ui.boxes.back().icon(), vzk::ui::kMbIconInformation);

  Insertion("ORASECOND");
  driver.Dialog(kIddConfirm).Press(kIdOk);
  driver.Box("An entity was successfully inserted.", kIdOk);
  CConfirmDlg second(data);
  EXPECT_EQ(second.DoModal(), kIdOk);
  EXPECT_EQ(Shown(second).find("Installing objects now"), std::string::npos);
  sent = qor_->Commands();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[3].rfind("create entity QOR1.ORASECOND;", 0), 0u);
  EXPECT_EQ(sent[4], "LIST ENTITIES");
}

TEST_F(DbfinderConfirm, AFailedCommandKeepsTheDialogOpenWithTheLibrarysText) {
  qor_->Scenario("create entity|status|-7|Entity SYBBAD exists\n", "SYBASE");
  Insertion("SYBBAD", kTypeSybase);
  driver.Dialog(kIddConfirm).Press(kIdOk).Do([&](vzk::ui::Dialog& d) {
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(Shown(d).find(" Inserting the entity now"), std::string::npos);
  }).Press(kIdOk).Do([&](vzk::ui::Dialog& d) {
    // Pressed again: the step's text again, and the insert sent again.
    const std::string t = Shown(d);
    EXPECT_NE(t.find(" Inserting the entity now\r\n Inserting the entity now"), std::string::npos) << t;
  }).Press(kIdCancel);
  driver.Box("Entity SYBBAD exists", kIdOk);
  driver.Box("Entity SYBBAD exists", kIdOk);
  CConfirmDlg dlg(data);
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(ui.boxes.front().icon(), vzk::ui::kMbIconStop);
  EXPECT_EQ(ui.boxes.front().caption, "Entity Setup");
  // No listing after a failed insert.
  EXPECT_EQ(qor_->Commands("SYBASE").size(), 2u) << ::testing::PrintToString(qor_->Commands("SYBASE"));
}

TEST_F(DbfinderConfirm, AlterAndDeleteSendTheirCommandAndSaySo) {
  qor_->Insert("MSALT", "MSSQLSERVER");
  Prepare(data, qor_->address(), kTypeMssql, kActionAlter);
  SetField(data.entityName, "MSALT");
  data.connection = qor_->Connect();
  data.monitorInterval = 90;
  driver.Dialog(kIddConfirm).Do([](vzk::ui::Dialog& d) {
    EXPECT_EQ(d.ItemText(kIdcSummary).find("Database Login ID:"), std::string::npos);
  }).Press(kIdOk);
  driver.Box("An entity was successfully edited.", kIdOk);
  CConfirmDlg alter(data);
  EXPECT_EQ(alter.DoModal(), kIdOk);
  EXPECT_NE(Shown(alter).find("\r\n Editing the entity now"), std::string::npos);
  EXPECT_EQ(qor_->Commands("MSSQLSERVER").back().rfind("alter entity QOR1.MSALT;type=MSSQLSERVER;", 0), 0u);
  EXPECT_NE(qor_->Commands("MSSQLSERVER").back().find("keepalive=90;local;"), std::string::npos);

  // A delete logs in itself when the state has no connection.
  CloseConnection(data);
  data.action = kActionDelete;
  driver.Dialog(kIddConfirm).Press(kIdOk);
  driver.Box("An entity was successfully deleted.", kIdOk);
  CConfirmDlg del(data);
  EXPECT_EQ(del.DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_GT(data.connection, 0);
  EXPECT_EQ(qor_->Commands("MSSQLSERVER").back(), "delete entity QOR1.MSALT");
  EXPECT_EQ(qor_->Entities("MSSQLSERVER"), std::vector<std::string>{});
}

TEST_F(DbfinderConfirm, CancelSendsNothing) {
  Insertion("ORANEVER");
  const size_t before = qor_->Commands().size();
  driver.Dialog(kIddConfirm).Press(kIdCancel);
  CConfirmDlg dlg(data);
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_EQ(qor_->Commands().size(), before);
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
