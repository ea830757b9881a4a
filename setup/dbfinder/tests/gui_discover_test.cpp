// The database discovery page against the real server with the database-agent stand-in:
// the type list of a console start and of a manual one, the three tasks with their icons,
// the names each type keeps, and the ping task on its worker thread with its cancel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "dbfinder/names_list.h"
#include "dbfinder/pictures.h"
#include "dbfinder/ping_task.h"
#include "dbfinder/start_dlg.h"
#include "dbfinder/wizard_dlg.h"
#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder;
using namespace dbfinder_test;
using vzk::ui::kCmdWizBack;
using vzk::ui::kCmdWizNext;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;
using vzk::ui::kWizBack;
using vzk::ui::kWizNext;

constexpr const char* kNoNames = "No database name was found for the selected Varnosk server.";

bool Posted(vzk::ui::PropertySheet& s, uint32_t flags) {
  return QTest::qWaitFor([&] { return s.WizardButtons() == flags; }, 5000);
}

// The colour an icon control shows on its render: 'G' green (done), 'R' red (failed), 'B'
// blue (running), '-' none of them.
char IconColour(const vzk::ui::Dialog& page, int id) {
  const QImage img = page.Item(id)->grab().toImage();
  int g = 0, r = 0, b = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      g += c.green() > c.red() + 60 && c.green() > c.blue() + 60;
      r += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
      b += c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
    }
  const int most = std::max({g, r, b});
  if (most < 6) return '-';
  return most == g ? 'G' : most == r ? 'R' : 'B';
}

std::vector<std::string> Pings(const StandinQor& q, const std::string& agent = "ORACLE") {
  std::vector<std::string> out;
  for (const std::string& c : q.Commands(agent))
    if (c.rfind("PING DBNAMES", 0) == 0) out.push_back(c);
  return out;
}

// Runs action once pred holds, polled from the event loop (while a handler of the page
// waits and pumps events).
void When(std::function<bool()> pred, std::function<void()> action) {
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, [t, pred, action] {
    if (!pred()) return;
    t->stop();
    t->deleteLater();
    action();
  });
  t->start(20);
}

TEST(DbfinderPingText, ShortNamesWholeLongOnesByTheirFirstCharacter) {
  const struct {
    int number, total;
    std::string name, text;
  } cases[] = {
      {1, 2, "ORCL", "Pinging name 1: ORCL of total 2 names."},
      {3, 9, std::string(32, 'A'), "Pinging name 3: " + std::string(32, 'A') + " of total 9 names."},
      {1, 1, "Q" + std::string(32, 'x'), "Pinging name 1: Q... of total 1 names."},
      {1, 1, "P" + std::string(39, 'z'), "Pinging name 1: P... of total 1 names."},
  };
  for (const auto& c : cases) EXPECT_EQ(PingProgressText(c.number, c.name, c.total), c.text) << c.name;
}

class DbfinderDiscover : public WithStandinQor {
 protected:
  TempDir dir;
  testkit::UiRecorder ui;
  testkit::DialogDriver driver{ui};
  CWizardData data;
};

TEST_F(DbfinderDiscover, AConsoleStartOffersItsTypeAloneAManualStartAllThreeSorted) {
  CStartDlg start("/DBTYPE ORACLE /ACTTYPE insert /IP " + qor_->address());
  driver.Dialog(kIddStart).Press(kIdOk);
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    CWizardDlg& sheet = *start.Sheet();
    EXPECT_EQ(s.ActivePage(), &sheet.discover);
    ASSERT_TRUE(Posted(s, kWizNext));
    EXPECT_FALSE(s.Button(kCmdWizBack)->isEnabled());
    auto* list = sheet.discover.ItemAs<QComboBox>(kIdcTypeList);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText().toStdString(), "ORACLE");
    EXPECT_FALSE(start.isVisible());
    EXPECT_EQ(start.Data().connection, 0);  // nothing logged in before Next
  }).PressSheet(kIdCancel);
  EXPECT_EQ(start.DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());

  // No action from the command line: the library's types, and the action becomes insert.
  Prepare(data, "", kTypeNone, kActionNone);
  data.noAddress = 1;
  CWizardDlg sheet(data);
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    ASSERT_TRUE(s.SetActivePage(&sheet.discover));
    ASSERT_TRUE(Posted(s, kWizBack | kWizNext));
    auto* list = sheet.discover.ItemAs<QComboBox>(kIdcTypeList);
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i).toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"MSSQLSERVER", "ORACLE", "SYBASE"}));
    EXPECT_EQ(list->currentIndex(), -1);  // the user chooses
    EXPECT_EQ(data.action, kActionInsert);
    EXPECT_EQ(sheet.discover.commandLineType, 0);
  }).PressSheet(kCmdWizNext).Do([&](vzk::ui::PropertySheet& s) {
    EXPECT_EQ(s.ActivePage(), &sheet.discover);
  }).Choose(kIdcTypeList, "SYBASE").Do([&](vzk::ui::PropertySheet&) {
    EXPECT_EQ(data.type, kTypeSybase);
  }).End(kIdCancel);
  driver.Box("Please select a database type from the list!", kIdOk);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(ui.boxes.front().icon(), vzk::ui::kMbIconStop);
}

TEST_F(DbfinderDiscover, EachTypeKeepsTheNamesItAllowsAndTheIconsShowTheTasks) {
  struct Case {
    int32_t type;
    std::string agent, scenario;
    std::vector<std::string> entries;  // the names list afterwards
    std::string box;                   // a message, "" none
    bool goesOn;
    char task2;  // the colour of the second task's icon when the page went on
  };
  const std::string list = "DISCOVER ENTITIES|list|DBNameID:S:64|";
  const Case cases[] = {
      {kTypeOracle, "ORACLE", list + "orcl/EXTPROC_CONNECTION_DATA.world/inst1_http", {"ORCL B"}, "", true, 'G'},
      {kTypeSybase, "SYBASE", list + "Prod_MS", {"Prod_MS B"}, "", true, 'G'},
      // No names: the message, the list keeps what the last discovery left, and the task
      // ends as done once the message was answered.
      {kTypeMssql, "MSSQLSERVER", list, {"Prod_MS B"}, kNoNames, true, 'G'},
      {kTypeOracle, "ORACLE", "DISCOVER ENTITIES|status|-5|Agent is busy", {"Prod_MS B"}, "Agent is busy", false, 'R'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent + " " + c.scenario);
    qor_->Scenario(c.scenario + "\n", c.agent);
    const size_t pings = Pings(*qor_, c.agent).size();
    Prepare(data, qor_->address(), c.type, kActionInsert);
    ui.boxes.clear();
    CWizardDlg sheet(data);
    char task1 = 0, task2 = 0;
    driver.Sheet(kWizardTitle)
        .Do([&](vzk::ui::PropertySheet& s) { ASSERT_EQ(s.ActivePage(), &sheet.discover); })
        .Check(kIdcPingCheck, 0)
        .PressSheet(kCmdWizNext)
        .Do([&](vzk::ui::PropertySheet& s) {
          EXPECT_EQ(s.ActivePage() == &sheet.selectName, c.goesOn);
          EXPECT_NE(data.connection, 0);  // task 1 logged in
          if (c.goesOn) {
            task1 = IconColour(sheet.discover, kIdcTask1Icon);
            task2 = IconColour(sheet.discover, kIdcTask2Icon);
            EXPECT_EQ(sheet.discover.TaskIcon(kIdcTask2Icon), c.task2 == 'G' ? kIconDone : kIconFailed);
          } else {
            EXPECT_TRUE(sheet.discover.Item(kIdcTask1Icon)->isHidden());  // the task list hidden again
            EXPECT_FALSE(sheet.discover.Item(kIdcPingCheck)->isHidden());
            EXPECT_EQ(sheet.discover.TaskIcon(kIdcTask2Icon), kIconFailed);
            EXPECT_EQ(IconColour(sheet.discover, kIdcTask1Icon), 'G');
            EXPECT_EQ(IconColour(sheet.discover, kIdcTask2Icon), 'R');
          }
          // The box cleared: task 3 and its button never shown.
          for (int id : {kIdcTask3Icon, kIdcTask3Text, kIdcCancelPing}) EXPECT_TRUE(sheet.discover.Item(id)->isHidden());
        })
        .End(kIdCancel);
    if (!c.box.empty()) driver.Box("", kIdOk);
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    if (c.goesOn) {
      EXPECT_EQ(task1, 'G');
      EXPECT_EQ(task2, c.task2);
    }
    EXPECT_EQ(NamesEntries(data), c.entries);
    EXPECT_EQ(data.namesCount, static_cast<int32_t>(c.entries.size()));
    if (c.box.empty()) {
      EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    } else {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_NE(ui.boxes[0].text.find(c.box), std::string::npos) << ui.boxes[0].text;
      EXPECT_EQ(ui.boxes[0].icon(), c.box == kNoNames ? vzk::ui::kMbIconInformation : vzk::ui::kMbIconStop);
    }
    EXPECT_EQ(Pings(*qor_, c.agent).size(), pings);
  }
}

TEST_F(DbfinderDiscover, ThePingTaskPingsEveryNameAndItsAnswersColourTheList) {
  qor_->Scenario(
      "DISCOVER ENTITIES|list|DBNameID:S:64|orcl/test/prod\n"
      "PING DBNAMES;LIST=ORCL;|list|DBNameID:S:64|ORCL G\n"
      "PING DBNAMES;LIST=TEST;|status|-1|no such database\n"  // a failure: R
      "PING DBNAMES;LIST=PROD;|list|DBNameID:S:64|PROD R\n");
  const size_t pings = Pings(*qor_).size();
  Prepare(data, qor_->address());
  CWizardDlg sheet(data);
  driver.Sheet(kWizardTitle)
      .Do([&](vzk::ui::PropertySheet& s) { ASSERT_EQ(s.ActivePage(), &sheet.discover); })
      .PressSheet(kCmdWizNext)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &sheet.selectName);
        EXPECT_FALSE(sheet.discover.PingRunning());
        EXPECT_EQ(IconColour(sheet.discover, kIdcTask3Icon), 'G');
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return sheet.discover.ItemText(kIdcTask3Text) == "Pinging name 3: PROD of total 3 names."; }, 5000))
            << sheet.discover.ItemText(kIdcTask3Text);
        EXPECT_TRUE(sheet.discover.Item(kIdcTypeList)->isEnabled());
      })
      .End(kIdCancel);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(NamesEntries(data), (std::vector<std::string>{"ORCL G", "TEST R", "PROD R"}));
  EXPECT_EQ(data.namesCount, 3);
  const std::vector<std::string> sent = Pings(*qor_);
  EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(pings), sent.end()),
            (std::vector<std::string>{"PING DBNAMES;LIST=ORCL;", "PING DBNAMES;LIST=TEST;", "PING DBNAMES;LIST=PROD;"}));
}

TEST_F(DbfinderDiscover, CancelPingTaskGoesOnAtOnceAndTheLateAnswerIsDropped) {
  qor_->Scenario(
      "DISCOVER ENTITIES|list|DBNameID:S:64|orcl/test\n"
      "PING DBNAMES;LIST=ORCL;|held|list|DBNameID:S:64|ORCL G\n"
      "PING DBNAMES;LIST=TEST;|list|DBNameID:S:64|TEST G\n");
  const size_t pings = Pings(*qor_).size();
  Prepare(data, qor_->address());
  CWizardDlg sheet(data);
  bool seen = false;
  size_t logoffs = 0;
  driver.Sheet(kWizardTitle)
      .Do([&](vzk::ui::PropertySheet& s) {
        ASSERT_EQ(s.ActivePage(), &sheet.discover);
        CDiscoverDBList& page = sheet.discover;
        // While the first ping waits for its answer, the page works.
        When([&] {
          return page.ItemText(kIdcTask3Text) == "Pinging name 1: ORCL of total 2 names." &&
                 Pings(*qor_).size() > pings;
        }, [&] {
          seen = true;
          EXPECT_TRUE(page.PingRunning());
          EXPECT_EQ(IconColour(page, kIdcTask3Icon), 'B');
          EXPECT_GT(testkit::DarkPixels(page.Item(kIdcTask3Text)->grab().toImage(),
                                        page.Item(kIdcTask3Text)->rect()), 20);  // its text painted
          EXPECT_FALSE(page.Item(kIdcTypeList)->isEnabled());
          logoffs = qor_->Logoffs();
          s.PressButton(kIdCancel);  // the sheet's Cancel is refused
          s.PressButton(kCmdWizBack);
          EXPECT_TRUE(s.isVisible());
          EXPECT_EQ(s.ActivePage(), &page);
          EXPECT_NE(data.connection, 0);
          QTest::mouseClick(page.ItemAs<QPushButton>(kIdcCancelPing), Qt::LeftButton);
        });
      })
      .PressSheet(kCmdWizNext)
      .Do([&](vzk::ui::PropertySheet& s) {
        // On at once: the first ping still waits for its answer.
        EXPECT_TRUE(seen);
        EXPECT_EQ(s.ActivePage(), &sheet.selectName);
        EXPECT_TRUE(sheet.discover.PingRunning());
        EXPECT_EQ(NamesEntries(data), (std::vector<std::string>{"ORCL B", "TEST B"}));
        EXPECT_EQ(sheet.selectName.ItemAs<QComboBox>(kIdcNameList)->count(), 2);
        qor_->Release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.discover.PingRunning(); }, 30000));
      })
      .End(kIdCancel);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  // The late answer changed nothing, and the thread stopped before the next name.
  EXPECT_EQ(NamesEntries(data), (std::vector<std::string>{"ORCL B", "TEST B"}));
  EXPECT_EQ(Pings(*qor_).size(), pings + 1);
  EXPECT_GE(qor_->Logoffs(), logoffs);
}

TEST_F(DbfinderDiscover, TheNamesListStaysWithinItsBytesAndAPingAnswerOfManyNamesFits) {
  // 60 names of 20 characters: the library keeps those that fit its 1,024 bytes, the
  // wizard those that still fit with their letters.
  std::string rows;
  for (int i = 0; i < 60; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "DB%018d", i);
    rows += (i == 0 ? "" : "/") + std::string(name);
  }
  qor_->Scenario("DISCOVER ENTITIES|list|DBNameID:S:64|" + rows + "\n" +
                 "PING DBNAMES;LIST=ORCL;|list|DBNameID:S:64|ORCL G/" + rows + "\n");
  const int32_t h = qor_->Connect();
  char errorText[400] = {};
  NamesBlock block;
  const int32_t n = DiscoverNamesByType(&block, "ORACLE", h, kNamesListBytes, errorText);
  EXPECT_EQ(n, 1024 / 23) << errorText;  // 20 characters, " B" and the terminator
  EXPECT_EQ(block.count(), n);
  EXPECT_LE(block.bytes().size(), 1024u);
  SetNamesList(data, block);
  const std::vector<std::string> entries = NamesEntries(data);
  ASSERT_EQ(entries.size(), static_cast<size_t>(n));
  EXPECT_EQ(entries.back(), "DB" + std::string(16, '0') + std::to_string(n - 1) + " B");
  // The answer lists far more than one name's 64 bytes: it all comes back into the buffer.
  std::string entry;
  EXPECT_EQ(PingName("ORCL", "ORACLE", h, &entry, errorText), 0) << errorText;
  EXPECT_EQ(entry, "ORCL G");
  TQEL_Disconnect(h);
}

}  // namespace
