// The location, monitor interval and backup log pages: the location's text and radios and
// the pages an alter leaves out; the interval's seconds from its number and unit (and the
// refusals, an interval too long for its seconds among them), the backup log page that an
// ORACLE run adds once, its radios and paths, and Cancel in the confirmation keeping each
// page with its values.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "dbfinder/confirm_dlg.h"
#include "dbfinder/wizard_dlg.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder;
using namespace dbfinder_test;
using vzk::ui::kCmdWizBack;
using vzk::ui::kCmdWizFinish;
using vzk::ui::kCmdWizNext;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;
using vzk::ui::kWizBack;
using vzk::ui::kWizFinish;

bool Posted(vzk::ui::PropertySheet& s, uint32_t flags) {
  return QTest::qWaitFor([&] { return s.WizardButtons() == flags; }, 5000);
}

class DbfinderInterval : public ::testing::Test {
 protected:
  void SetUp() override {
    SetField(data.qorName, "QOR1");
    SetField(data.qorAddress, "127.0.0.1,12203");
    SetField(data.entityName, "E1");
    data.action = kActionInsert;
    data.noAddress = 0;
  }
  TempDir dir;
  testkit::UiRecorder ui;
  testkit::DialogDriver driver{ui};
  CWizardData data;
};

TEST_F(DbfinderInterval, TheSecondsComeFromTheNumberAndItsUnitAnEmptyOrTooLongOneIsRefused) {
  const struct {
    std::string number, unit;
    int32_t seconds;  // -1: refused
  } cases[] = {
      {"5", "Minutes", 300},  {"2", "Hours", 7200},      {"0", "Hours", 0},           {"0", "Seconds", 0},
      {"90", "Seconds", 90},  {"abc", "Minutes", 0},      {"", "Minutes", -1},         {"999999999", "Hours", -1},
      {"596523", "Hours", 2147482800}, {"596524", "Hours", -1}, {"99999999999999999999", "Seconds", -1},
  };
  data.type = kTypeSybase;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number + " " + c.unit);
    data.monitorInterval = 42;
    ui.boxes.clear();
    CWizardDlg sheet(data);
    driver.Sheet(kWizardTitle)
        .Do([&](vzk::ui::PropertySheet& s) {
          ASSERT_TRUE(s.SetActivePage(&sheet.monitorInterval));
          ASSERT_TRUE(Posted(s, kWizBack | kWizFinish));
          EXPECT_EQ(sheet.monitorInterval.ItemText(kIdcIntervalNumber), "0");  // as the page starts
          EXPECT_EQ(sheet.monitorInterval.ItemText(kIdcIntervalUnit), "Seconds");
        })
        .Type(kIdcIntervalNumber, c.number)
        .Choose(kIdcIntervalUnit, c.unit)
        .PressSheet(kCmdWizFinish)
        .Do([&](vzk::ui::PropertySheet& s) {
          // Cancelled confirmation or refusal: the page stays with what it shows.
          EXPECT_EQ(s.ActivePage(), &sheet.monitorInterval);
          EXPECT_EQ(sheet.monitorInterval.ItemText(kIdcIntervalNumber), c.number);
          EXPECT_EQ(sheet.monitorInterval.ItemText(kIdcIntervalUnit), c.unit);
        })
        .End(kIdCancel);
    if (c.seconds < 0) {
      driver.Box("Please enter a time interval!", kIdOk);
    } else {
      driver.Dialog(kIddConfirm).Do([&](vzk::ui::Dialog& d) {
        EXPECT_NE(d.ItemText(kIdcSummary).find("Monitor Interval:  " + std::to_string(c.seconds) + "\n"),
                  std::string::npos)
            << d.ItemText(kIdcSummary);
      }).End(kIdCancel);
    }
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(data.monitorInterval, c.seconds < 0 ? 42 : c.seconds);
    if (c.seconds < 0) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].icon(), vzk::ui::kMbIconStop);
    }
    EXPECT_EQ(sheet.PageCount(), 7);  // never the backup log page
  }
}

TEST_F(DbfinderInterval, AnOracleRunAddsTheBackupLogPageOnceWhosePathsTheRadiosAsk) {
  data.type = kTypeOracle;
  CWizardDlg sheet(data);
  CBackupLog& page = sheet.backupLog;
  const std::string online = "/u01/rman/online.log", offline = "/u01/rman/offline.log";
  driver.Sheet(kWizardTitle)
      .Do([&](vzk::ui::PropertySheet& s) { ASSERT_TRUE(s.SetActivePage(&sheet.monitorInterval)); })
      .Type(kIdcIntervalNumber, "5")
      .Choose(kIdcIntervalUnit, "Minutes")
      .PressSheet(kCmdWizNext)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(data.monitorInterval, 300);
        EXPECT_EQ(s.PageCount(), 8);
        ASSERT_EQ(s.ActivePage(), &page);
        EXPECT_TRUE(Posted(s, kWizBack | kWizFinish));
        EXPECT_EQ(page.ItemText(kIdcOnlineKind), "Backup Log file on the QOR1 machine:");
        EXPECT_EQ(page.ItemText(kIdcOfflineKind), "Backup Log file on the QOR1 machine :");
        EXPECT_EQ(page.IsButtonChecked(kIdcNoBackup), 1);
        EXPECT_FALSE(page.Item(kIdcOnlinePath)->isEnabled());
        EXPECT_FALSE(page.Item(kIdcOfflinePath)->isEnabled());
      })
      .Check(kIdcRmanBackup, 1)
      .Type(kIdcOnlinePath, online)
      .PressSheet(kCmdWizFinish)  // the offline path is missing
      .Type(kIdcOfflinePath, offline)
      .PressSheet(kCmdWizFinish)  // the confirmation, cancelled
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &page);
        EXPECT_EQ(data.backupKind, kBackupRman);
        EXPECT_EQ(Field(data.rmanOnlineLog), online);
        EXPECT_EQ(Field(data.rmanOfflineLog), offline);
      })
      .PressSheet(kCmdWizBack)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &sheet.monitorInterval);
        EXPECT_EQ(sheet.monitorInterval.ItemText(kIdcIntervalNumber), "5");
        EXPECT_TRUE(Posted(s, kWizBack | vzk::ui::kWizNext));
      })
      .PressSheet(kCmdWizNext)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.PageCount(), 8);  // added once
        EXPECT_TRUE(Posted(s, kWizBack | kWizFinish));
        EXPECT_EQ(page.ItemText(kIdcOnlinePath), online);
        EXPECT_TRUE(page.Item(kIdcOnlinePath)->isEnabled());
      })
      .Check(kIdcEbuBackup, 1)
      .PressSheet(kCmdWizFinish)  // the same paths, now the Enterprise backup's
      .Check(kIdcNoBackup, 1)
      .Do([&](vzk::ui::PropertySheet&) {
        EXPECT_FALSE(page.Item(kIdcOnlinePath)->isEnabled());
        EXPECT_FALSE(page.Item(kIdcOfflinePath)->isEnabled());
      })
      .PressSheet(kCmdWizFinish)
      .End(kIdCancel);
  driver.Box("Please enter Online and Offline Log file names.", kIdOk);
  driver.Dialog(kIddConfirm).Do([&](vzk::ui::Dialog& d) {
    const std::string t = d.ItemText(kIdcSummary);
    EXPECT_NE(t.find("RMAN Offline Log File:  " + offline + "\nRMAN Online Log File:  " + online + "\n"),
              std::string::npos) << t;
  }).End(kIdCancel);
  driver.Dialog(kIddConfirm).Do([&](vzk::ui::Dialog& d) {
    EXPECT_NE(d.ItemText(kIdcSummary).find("EBU Offline Log File:  " + offline), std::string::npos);
  }).End(kIdCancel);
  driver.Dialog(kIddConfirm).Do([&](vzk::ui::Dialog& d) {
    EXPECT_EQ(d.ItemText(kIdcSummary).find("Log File:"), std::string::npos);
  }).End(kIdCancel);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(data.backupKind, kBackupNone);
  EXPECT_EQ(ui.boxes.size(), 1u);
}

}  // namespace

namespace {

using namespace dbfinder;
using namespace dbfinder_test;

// The location page: its text names the QOR, its radios set the local flag at once, and an
// alter (logged in already) leaves out the entity name and login pages, and offers Next only
// when reached going back too.
TEST_F(DbfinderInterval, TheLocationPageNamesTheQorAndAnAlterGoesOnToTheInterval) {
  for (int32_t action : {kActionInsert, kActionAlter}) {
    SCOPED_TRACE(action);
    data.type = kTypeOracle;
    data.action = action;
    data.local = 1;
    data.connection = action == kActionAlter ? 1 : 0;  // an alter's login is done
    CWizardDlg sheet(data);
    driver.Sheet(kWizardTitle)
        .Do([&](vzk::ui::PropertySheet& s) {
          ASSERT_TRUE(s.SetActivePage(&sheet.location));
          EXPECT_TRUE(Posted(s, action == kActionAlter ? vzk::ui::kWizNext : kWizBack | vzk::ui::kWizNext));
          EXPECT_EQ(sheet.location.ItemText(kIdcLocationText),
                    "Is this database service located on the QOR1 machine or another computer on the network?");
          EXPECT_EQ(s.PageCount(), action == kActionAlter ? 5 : 7);
        })
        .Check(kIdcOtherComputer, 1)
        .Do([&](vzk::ui::PropertySheet&) { EXPECT_EQ(data.local, 0); })
        .Check(kIdcThisComputer, 1)
        .Do([&](vzk::ui::PropertySheet&) { EXPECT_EQ(data.local, 1); })
        .PressSheet(vzk::ui::kCmdWizNext)
        .Do([&](vzk::ui::PropertySheet& s) {
          EXPECT_EQ(s.ActivePage(), action == kActionAlter ? static_cast<vzk::ui::PropertyPage*>(&sheet.monitorInterval)
                                                          : &sheet.entityName);
          EXPECT_TRUE(Posted(s, kWizBack | vzk::ui::kWizNext));  // Back can be pressed
        })
        // Reached going back: an alter still offers Next only, and keeps the choice.
        .PressSheet(kCmdWizBack)
        .Do([&](vzk::ui::PropertySheet& s) {
          EXPECT_EQ(s.ActivePage(), &sheet.location);
          EXPECT_TRUE(Posted(s, action == kActionAlter ? vzk::ui::kWizNext : kWizBack | vzk::ui::kWizNext));
          EXPECT_EQ(s.PageCount(), action == kActionAlter ? 5 : 7);
          EXPECT_EQ(sheet.location.IsButtonChecked(kIdcThisComputer), 1);
          EXPECT_EQ(data.local, 1);
        })
        .End(vzk::ui::kIdCancel);
    // An insert goes on to the entity name page, which finds no server to list the names.
    if (action == kActionInsert) driver.Box("Error to get existing entity names", kIdOk);
    EXPECT_EQ(sheet.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    data.connection = 0;
  }
}

}  // namespace
