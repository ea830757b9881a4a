// The wizard sheet and its page flow: the start page chosen from the wizard state, the
// buttons every page posts, Back keeping what a page showed, Cancel closing the connection,
// the eighth page of ORACLE, and the start window's passes, with the delete that shows only
// the confirmation.
#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "dbfinder/confirm_dlg.h"
#include "dbfinder/login_dlg.h"
#include "dbfinder/start_dlg.h"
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
using vzk::ui::kWizNext;

// Waits for the buttons a page posted.
bool Posted(vzk::ui::PropertySheet& s, uint32_t flags) {
  return QTest::qWaitFor([&] { return s.WizardButtons() == flags; }, 5000);
}

// Delivers the buttons that the page just activated has posted.
void Settle(vzk::ui::PropertySheet&) { QCoreApplication::processEvents(); }

class DbfinderSheet : public ::testing::Test {
 protected:
  // An insert of the type, started by the console with the QOR's address.
  void Insertion(int32_t type = kTypeOracle) {
    SetField(data.qorAddress, "127.0.0.1,12203");
    SetField(data.qorName, "QOR1");
    data.noAddress = 0;
    data.action = kActionInsert;
    data.type = type;
  }
  TempDir dir;
  testkit::UiRecorder ui;
  testkit::DialogDriver driver{ui};
  CWizardData data;
};

TEST_F(DbfinderSheet, TheStartPageOrTheRefusalComesFromAddressActionAndEntity) {
  struct Case {
    const char* address;
    int32_t noAddress, action;
    const char* entity;
    int page;             // index of the start page, or -1
    const char* refusal;  // the message of a sheet that refuses to run
    uint32_t icon;
  };
  const Case cases[] = {
      {"", 1, kActionNone, "", 0, nullptr, 0},
      {"", 1, kActionAlter, "E1", 0, nullptr, 0},
      {"", 0, kActionInsert, "", 1, nullptr, 0},  // an address given empty
      {"127.0.0.1,12203", 0, kActionInsert, "", 1, nullptr, 0},
      {"127.0.0.1,12203", 0, kActionAlter, "E1", 3, nullptr, 0},
      {"127.0.0.1,12203", 0, kActionAlter, "", -1, "There is no entity name to edit!", vzk::ui::kMbIconExclamation},
      {"127.0.0.1,12203", 0, kActionDelete, "", -1, "There is no entity name to delete!",
       vzk::ui::kMbIconExclamation},
      {"127.0.0.1,12203", 0, kActionNone, "E1", -1, "Please indicate what to do: Insert, Alter or Delete database?",
       vzk::ui::kMbIconStop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " action " + std::to_string(c.action) + " entity " + c.entity);
    CWizardData d;
    SetField(d.qorAddress, c.address);
    SetField(d.entityName, c.entity);
    SetField(d.qorName, "QOR1");
    d.noAddress = c.noAddress;
    d.action = c.action;
    d.type = kTypeOracle;
    // The location page of an alter logs in: give it a connection to keep.
    d.connection = c.action == kActionAlter ? 1 : 0;
    CWizardDlg sheet(d);
    if (c.refusal != nullptr) {
      driver.Box(c.refusal, kIdOk);
      EXPECT_EQ(sheet.DoModal(), 0);
      ASSERT_FALSE(ui.boxes.empty());
      EXPECT_EQ(ui.boxes.back().icon(), c.icon);
      EXPECT_EQ(ui.boxes.back().caption, "Entity Setup");
    } else {
      driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActiveIndex(), c.page);
        EXPECT_TRUE(s.IsWizardMode());
        EXPECT_TRUE(s.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(s.ActivePage()->windowTitle().toStdString(), kPageCaption);
      }).End(kIdCancel);
      EXPECT_EQ(sheet.DoModal(), kIdCancel);
    }
    EXPECT_TRUE(driver.Finished());
    d.connection = 0;
  }
}

TEST_F(DbfinderSheet, EveryPagePostsItsButtonsOnActivation) {
  Insertion();
  CWizardDlg sheet(data);
  struct Step {
    vzk::ui::PropertyPage* page;
    std::function<void()> setUp;
    uint32_t buttons;
  };
  const std::vector<Step> steps = {
      {&sheet.broadcast, [] {}, kWizNext},
      {&sheet.discover, [] {}, kWizNext},  // the type of the command line is fixed
      {&sheet.selectName, [] {}, kWizBack | kWizNext},
      {&sheet.location, [] {}, kWizBack | kWizNext},
      {&sheet.entityName, [] {}, kWizBack | kWizNext},
      {&sheet.idPassword, [] {}, kWizBack | kWizNext},
      {&sheet.idPassword, [&] { SetField(data.qorName, ""); }, 0},
      {&sheet.monitorInterval, [] {}, kWizBack | kWizNext},
      {&sheet.monitorInterval, [&] { data.type = kTypeSybase; }, kWizBack | kWizFinish},
      {&sheet.discover, [&] { data.action = kActionNone; }, kWizBack | kWizNext},  // the full type list
      {&sheet.location, [&] { data.action = kActionAlter; sheet.forward = 0; }, kWizNext},  // an alter gone back
  };
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      s.SetActivePage(&sheet.broadcast);
      ASSERT_TRUE(Posted(s, kWizNext));
      s.SetWizardButtons(0x80);  // none of the flags: the page's own post must come
      sheet.forward = 1;
      steps[i].setUp();
      ASSERT_TRUE(s.SetActivePage(steps[i].page));
      EXPECT_TRUE(Posted(s, steps[i].buttons)) << s.WizardButtons();
    }
    // The type list of an action the command line did not give, and the action it sets.
    EXPECT_EQ(data.action, kActionAlter);
  }).End(kIdCancel);
  driver.Box("Error to get existing entity names", kIdOk);  // no server to list them
  driver.Box("Varnosk server name is missing!.", kIdOk);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(sheet.discover.commandLineType, 0);
  EXPECT_GT(sheet.discover.ItemAs<QComboBox>(kIdcTypeList)->count(), 1);
}

TEST_F(DbfinderSheet, OracleGoesOnToTheBackupLogPageTheOthersFinishOnTheMonitorInterval) {
  Insertion();
  CWizardDlg sheet(data);
  EXPECT_EQ(sheet.PageCount(), 7);
  driver.Sheet(kWizardTitle)
      .Do([&](vzk::ui::PropertySheet& s) {
        s.SetActivePage(&sheet.monitorInterval);
        EXPECT_TRUE(Posted(s, kWizBack | kWizNext));
      })
      .PressSheet(kCmdWizNext)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.PageCount(), 8);
        EXPECT_EQ(s.ActivePage(), &sheet.backupLog);
        EXPECT_TRUE(Posted(s, kWizBack | kWizFinish));
      })
      .PressSheet(kCmdWizFinish)  // the confirmation, cancelled: the page stays
      .Do([&](vzk::ui::PropertySheet& s) { EXPECT_EQ(s.ActivePage(), &sheet.backupLog); })
      .PressSheet(kCmdWizBack)
      .Do([&](vzk::ui::PropertySheet& s) { EXPECT_TRUE(Posted(s, kWizBack | kWizNext)); })
      .PressSheet(kCmdWizNext)
      .Do([&](vzk::ui::PropertySheet& s) { EXPECT_EQ(s.PageCount(), 8); })  // added once
      .End(kIdCancel);
  driver.Dialog(kIddConfirm).Press(kIdCancel);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());

  data.type = kTypeSybase;
  CWizardDlg other(data);
  driver.Sheet(kWizardTitle)
      .Do([&](vzk::ui::PropertySheet& s) {
        s.SetActivePage(&other.monitorInterval);
        EXPECT_TRUE(Posted(s, kWizBack | kWizFinish));
        EXPECT_FALSE(s.Button(kCmdWizNext)->isVisible());
      })
      .PressSheet(kCmdWizFinish);
  driver.Dialog(kIddConfirm).Do([](vzk::ui::Dialog& d) {
    EXPECT_EQ(d.ItemText(kIdcSummary).rfind("    Insert An Entity", 0), 0u);
  }).End(kIdOk);
  EXPECT_EQ(other.DoModal(), static_cast<int>(kCmdWizFinish));
  EXPECT_EQ(other.PageCount(), 7);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(DbfinderSheet, TheEntityNameEditTakesNameCharactersAndEnterDoesNotPressNext) {
  Insertion();
  CWizardDlg sheet(data);
  driver.Sheet(kWizardTitle)
      .Do([&](vzk::ui::PropertySheet& s) { s.SetActivePage(&sheet.entityName); })
      .Do([&](vzk::ui::PropertySheet& s) {
        auto* e = sheet.entityName.ItemAs<QLineEdit>(kIdcEntityName);
        e->setFocus();
        QTest::keyClicks(e, "ab-c 1");
        EXPECT_EQ(e->text().toStdString(), "abc1");
        EXPECT_EQ(e->maxLength(), 64);
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClick(e, Qt::Key_Underscore, Qt::ShiftModifier);
        EXPECT_EQ(e->text().toStdString(), "abc_");
        ASSERT_TRUE(Posted(s, kWizBack | kWizNext));
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(s.ActivePage(), &sheet.entityName);  // no Next
        EXPECT_FALSE(e->hasFocus());
        e->setFocus();
        QTest::keyClick(e, Qt::Key_Escape);
        EXPECT_TRUE(s.isVisible());  // no Cancel
        EXPECT_FALSE(e->hasFocus());
      })
      .End(kIdCancel);
  driver.Box("Error to get existing entity names", kIdOk);  // no server to list them
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

class DbfinderRun : public WithStandinQor {
 protected:
  TempDir dir;
  testkit::UiRecorder ui;
  testkit::DialogDriver driver{ui};
  CWizardData data;
};

TEST_F(DbfinderRun, BackKeepsWhatAPageShowedAndClearsTheForwardFlag) {
  Prepare(data, qor_->address());
  qor_->Scenario("DISCOVER ENTITIES|list|DBNameID:S:64|orcl\n");
  CWizardDlg sheet(data);
  driver.Sheet(kWizardTitle)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &sheet.discover);
        EXPECT_EQ(sheet.discover.ItemText(kIdcTypeList), "ORACLE");
      })
      .Check(kIdcPingCheck, 0)
      .PressSheet(kCmdWizNext)
      .Do(Settle)
      .Choose(kIdcNameList, "ORCL")
      .PressSheet(kCmdWizNext)
      .Do(Settle)
      .Check(kIdcOtherComputer, 1)
      .PressSheet(kCmdWizNext)
      .Do(Settle)
      .Type(kIdcEntityName, "ORA9")
      .PressSheet(kCmdWizNext)
      .Do(Settle)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &sheet.idPassword);
        EXPECT_EQ(sheet.forward, 1);
        EXPECT_EQ(data.local, 0);
      })
      .PressSheet(kCmdWizBack)
      .Do(Settle)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &sheet.entityName);
        EXPECT_EQ(sheet.forward, 0);
        EXPECT_EQ(sheet.entityName.ItemText(kIdcEntityName), "ORA9");
      })
      .PressSheet(kCmdWizBack)
      .Do(Settle)
      .Do([&](vzk::ui::PropertySheet&) { EXPECT_EQ(sheet.location.IsButtonChecked(kIdcOtherComputer), 1); })
      .PressSheet(kCmdWizBack)
      .Do(Settle)
      .Do([&](vzk::ui::PropertySheet&) {
        EXPECT_EQ(sheet.selectName.ItemText(kIdcNameEdit), "ORCL");
        EXPECT_EQ(Field(data.connectionName), "ORCL");
      })
      .PressSheet(kCmdWizBack)
      .Do(Settle)
      .Do([&](vzk::ui::PropertySheet& s) {
        // Reached going back: the list as it was, and Next only while the type is fixed.
        EXPECT_EQ(s.ActivePage(), &sheet.discover);
        EXPECT_EQ(sheet.discover.ItemText(kIdcTypeList), "ORACLE");
        EXPECT_TRUE(Posted(s, kWizNext));
      })
      .PressSheet(kCmdWizNext)
      .Do(Settle)
      .Do([&](vzk::ui::PropertySheet& s) {
        // Next runs the tasks again, and the page reached going forward is filled anew.
        EXPECT_EQ(s.ActivePage(), &sheet.selectName);
        EXPECT_EQ(sheet.forward, 1);
        EXPECT_EQ(sheet.selectName.ItemText(kIdcNameEdit), "");
      })
      .End(kIdCancel);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(DbfinderRun, CancelOnAnyPageClosesTheConnectionAndTheServerSeesTheLogoff) {
  Prepare(data, qor_->address(), kTypeOracle, kActionInsert);
  CWizardDlg sheet(data);
  std::vector<vzk::ui::PropertyPage*> pages = {&sheet.broadcast,  &sheet.discover,   &sheet.selectName,
                                               &sheet.location,   &sheet.entityName, &sheet.idPassword,
                                               &sheet.monitorInterval, &sheet.backupLog};
  for (vzk::ui::PropertyPage* page : pages) {
    SCOPED_TRACE(page->Template().id);
    data.connection = qor_->Connect();
    const size_t before = qor_->Logoffs();
    driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
      if (page == &sheet.backupLog && s.PageCount() < 8) {
        s.SetActivePage(&sheet.monitorInterval);
        s.PressButton(kCmdWizNext);
      }
      ASSERT_TRUE(s.SetActivePage(page));
    }).PressSheet(kIdCancel);
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(data.connection, 0);
    EXPECT_TRUE(testkit::Eventually([&] { return qor_->Logoffs() > before; }, 10000)) << qor_->tree().Log("QOR");
  }
}

TEST_F(DbfinderRun, AFinishedInsertRunsTheSheetAgainWithTheStateCarriedOver) {
  CStartDlg start("");
  CWizardData* d = nullptr;
  driver.Dialog(kIddStart).Do([&](vzk::ui::Dialog&) {
    d = &start.Data();
    EXPECT_EQ(d->noAddress, 1);
    EXPECT_EQ(Field(d->qorUser), "admin");  // the setting's default
    EXPECT_EQ(d->qorPassword[0], '\0');
    EXPECT_FALSE(start.Item(kIdcProgress)->isVisible());
  }).Press(kIdOk);
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    EXPECT_EQ(s.ActivePage(), &start.Sheet()->broadcast);
    EXPECT_FALSE(start.isVisible());  // the first page hid it
    SetField(d->entityName, "SYB7");
    d->type = kTypeSybase;
    d->action = kActionInsert;
    s.SetActivePage(&start.Sheet()->monitorInterval);
    EXPECT_TRUE(Posted(s, kWizBack | kWizFinish));
  }).PressSheet(kCmdWizFinish);
  driver.Dialog(kIddConfirm).End(kIdOk);
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    // The next pass: from the server selection again, with what the last one left.
    EXPECT_EQ(s.ActivePage(), &start.Sheet()->broadcast);
    EXPECT_EQ(Field(d->entityName), "SYB7");
    EXPECT_EQ(d->type, kTypeSybase);
  }).PressSheet(kIdCancel);
  EXPECT_EQ(start.DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(DbfinderRun, ADeleteShowsOnlyTheConfirmationWhoseOkDeletes) {
  // The stand-in server lives as long as the program: other cases may have left entities.
  qor_->Insert("ORA1");
  std::vector<std::string> others = qor_->Entities();
  ASSERT_EQ(std::count(others.begin(), others.end(), "QOR1.ORA1"), 1);
  others.erase(std::find(others.begin(), others.end(), "QOR1.ORA1"));
  CStartDlg start("/DBTYPE ORACLE /IP " + qor_->address() + " /ACTTYPE delete /ENT ORA1");
  driver.Dialog(kIddStart).Do([&](vzk::ui::Dialog&) {
    EXPECT_EQ(Field(start.Data().qorName), "QOR1");  // the QOR answering at the address
  }).Press(kIdOk);
  driver.Dialog(kIddConfirm).Do([](vzk::ui::Dialog& d) {
    std::string t = d.ItemText(kIdcSummary);
    EXPECT_EQ(t, "    Delete An Entity\n\nZelko Server Name:  QOR1\nEntity Name:  ORA1\nDB Type:  Oracle\n");
  }).Press(kIdOk);
  // No password is kept: the first login asks for one.
  driver.Dialog(kIddLogin).Type(kIdcLoginUser, "ADMIN").Type(kIdcLoginPassword, kAdminPassword)
      .Type(kIdcLoginConfirm, kAdminPassword).Press(kIdOk);
  driver.Box("An entity was successfully deleted.", kIdOk);
  EXPECT_EQ(start.DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(start.Sheet()->PageCount(), 0);
  EXPECT_EQ(qor_->Commands().back(), "delete entity QOR1.ORA1");
  EXPECT_EQ(qor_->Entities(), others);
  EXPECT_EQ(start.Data().connection, 0);  // closed at the end of the run
}

TEST_F(DbfinderRun, CancelOfTheDeleteOrExitBeforeStartSendsNothing) {
  qor_->Insert("ORA2");
  // Listing the entities is a command too: taken before the count.
  const std::vector<std::string> entities = qor_->Entities();
  const size_t before = qor_->Commands().size();
  const std::string line = "/DBTYPE ORACLE /IP " + qor_->address() + " /ACTTYPE delete /ENT ORA2";
  {
    CStartDlg start(line);
    driver.Dialog(kIddStart).Press(kIdOk);
    driver.Dialog(kIddConfirm).Press(kIdCancel);
    EXPECT_EQ(start.DoModal(), kIdOk);
  }
  {
    CStartDlg start(line);
    driver.Dialog(kIddStart).Press(kIdCancel);  // Exit
    EXPECT_EQ(start.DoModal(), kIdCancel);
  }
  {
    // An address and no action: the refusal once, and the end.
    CStartDlg start("/IP " + qor_->address() + " /ENT ORA2");
    driver.Dialog(kIddStart).Press(kIdOk);
    driver.Box("Please indicate what to do: Insert, Alter or Delete database?", kIdOk);
    EXPECT_EQ(start.DoModal(), kIdOk);
  }
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(qor_->Commands().size(), before);
  EXPECT_EQ(qor_->Entities(), entities);  // ORA2 among them, still
}

}  // namespace
