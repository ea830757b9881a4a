// The migration from an installation of the earlier product, over installations made in a
// private folder and registered in a system registry of the test's own, with the recording
// stand-in in place of every program: which installations count, the page and its lists,
// choosing, and the run of Next with each program waited for, its end shown and logged.
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "migration_fixture.h"

namespace {

using namespace tsetup_test;
using vzk::ui::Dialog;

std::vector<std::vector<std::string>> ListRows(const Dialog& d, int id) {
  std::vector<std::vector<std::string>> rows;
  auto* view = d.ItemAs<QTreeWidget>(id);
  if (view == nullptr) return rows;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    rows.push_back({view->topLevelItem(i)->text(0).toStdString(), view->topLevelItem(i)->text(1).toStdString()});
  return rows;
}

TEST(TsetupMigration, WithoutAValidInstallationOfEachProductNoPageIsShown) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);  // no step: any window fails the test
  {
    MigrationHost host;
    EXPECT_EQ(T_DoMigration(nullptr, nullptr), 0);  // nothing registered
  }
  {
    MigrationHost host;
    host.Varn("new", "2.00.08");
    host.Qel("old", "4.1", /*withCfg=*/false);
    EXPECT_EQ(T_DoMigration(nullptr, nullptr), 0);
  }
  {
    MigrationHost host;
    host.Qel("old", "4.1");
    host.Varn("new", "2.00.08", "vral");
    EXPECT_EQ(T_DoMigration(nullptr, nullptr), 0);
  }
  {
    // A folder where a program should be.
    MigrationHost host;
    host.Qel("old", "4.1");
    const std::string base = host.Varn("new", "2.00.08", "vral");
    fs::create_directory(base + "/bin/vral");
    EXPECT_EQ(T_DoMigration(nullptr, nullptr), 0);
  }
  {
    // Registered folders without their product's marker, or that are no folder.
    MigrationHost host;
    host.Varn("new", "2.00.08");
    const std::string bin = host.Qel("old", "4.1");
    MigrationHost::Register(tsetup::kQelKey, "4.1", tsetup::kQelValue, host.dir / "old/bin");
    MigrationHost::Register(tsetup::kQelKey, "4.2", tsetup::kQelValue, host.dir / "gone/QV/bin");
    EXPECT_EQ(T_DoMigration(nullptr, nullptr), 0);
    EXPECT_EQ(host.RunCount(), 0);
  }
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupMigration, ThePageListsLastRegisteredFirstAndAClickChoosesAndShowsThePath) {
  MigrationHost host;
  std::map<std::string, std::string> qel = {{"3.1", host.Qel("q31", "3.1")}, {"3.2", host.Qel("q32", "3.2")}};
  host.Qel("q33", "3.3", /*withCfg=*/false);  // not valid: not listed
  std::map<std::string, std::string> varn = {{"2.00.08", host.Varn("v8", "2.00.08")},
                                             {"2.00.09", host.Varn("v9", "2.00.09")}};
  // The rows the page must show: the registry's order reversed, the invalid one left out.
  std::vector<std::vector<std::string>> qelRows, varnRows;
  const auto qelOrder = MigrationHost::Registered(tsetup::kQelKey);
  for (auto it = qelOrder.rbegin(); it != qelOrder.rend(); ++it)
    if (qel.count(*it) != 0) qelRows.push_back({*it, qel[*it]});
  const auto varnOrder = MigrationHost::Registered(tsetup::kVarnKey);
  for (auto it = varnOrder.rbegin(); it != varnOrder.rend(); ++it) varnRows.push_back({*it, varn[*it]});
  ASSERT_EQ(qelRows.size(), 2u);

  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kMigrationPage)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "QEL to Varnosk Data/Configuration Migration");
        EXPECT_EQ(d.ItemText(tsetup::kMigStatus), "Valid QEL Installation detected...");
        EXPECT_EQ(ListRows(d, tsetup::kMigQelList), qelRows);
        EXPECT_EQ(ListRows(d, tsetup::kMigVarnList), varnRows);
        for (int id : {tsetup::kMigQelList, tsetup::kMigVarnList}) {
          auto* view = d.ItemAs<QTreeWidget>(id);
          ASSERT_NE(view, nullptr);
          EXPECT_EQ(view->headerItem()->text(0).toStdString(), "Installation Version");
          EXPECT_EQ(view->headerItem()->text(1).toStdString(), "Installation Directory");
          const int width = view->contentsRect().width();
          EXPECT_EQ(view->columnWidth(0), width / 4);
          // The directory takes the rest of what the list shows.
          EXPECT_GE(view->columnWidth(0) + view->columnWidth(1), view->viewport()->width() - 1);
        }
        EXPECT_EQ(d.ItemText(tsetup::kMigFromPath), "");
        EXPECT_EQ(d.ItemText(tsetup::kMigToPath), "");
        // A click below the rows chooses nothing.
        auto* view = d.ItemAs<QTreeWidget>(tsetup::kMigVarnList);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, view->viewport()->height() - 3));
        EXPECT_EQ(d.ItemText(tsetup::kMigToPath), "");
      })
      .Choose(tsetup::kMigVarnList, varnRows[1][0])
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.ItemText(tsetup::kMigToPath), varnRows[1][1]);
        EXPECT_EQ(d.ItemText(tsetup::kMigFromPath), "");
      })
      .Choose(tsetup::kMigVarnList, varnRows[0][0])
      .Do([&](Dialog& d) { EXPECT_EQ(d.ItemText(tsetup::kMigToPath), varnRows[0][1]); })
      // Only the target chosen: Next closes the page and runs nothing.
      .Press(tsetup::kCmdNext);
  EXPECT_EQ(T_DoMigration(nullptr, nullptr), 1);
  EXPECT_EQ(host.RunCount(), 0);

  // Back and Cancel close the page with both chosen, and nothing runs either.
  for (int button : {tsetup::kCmdBack, tsetup::kCmdCancel}) {
    driver.Dialog(kMigrationPage)
        .Choose(tsetup::kMigQelList, qelRows[0][0])
        .Choose(tsetup::kMigVarnList, varnRows[0][0])
        .Do([&](Dialog& d) { EXPECT_EQ(d.ItemText(tsetup::kMigFromPath), qelRows[0][1]); })
        .Press(button);
    EXPECT_EQ(T_DoMigration(nullptr, nullptr), 1);
  }
  EXPECT_EQ(host.RunCount(), 0);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
}

// Watches the stand-in's runs while the page runs them: for each new run, what the status
// line said when it started and how many runs were still going, then lets it end with its
// status (a run without one is left to hang).
class RunWatcher {
 public:
  RunWatcher(const MigrationHost& host, Dialog& page, std::map<int, int> statuses)
      : host_(host), page_(page), statuses_(std::move(statuses)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  struct Seen {
    std::vector<std::string> argv;
    std::string status;
    int going = 0;
  };
  std::vector<Seen> seen;

 private:
  void Poll() {
    for (int n = static_cast<int>(seen.size()) + 1; fs::exists(host_.runs() + "/run." + std::to_string(n)); ++n) {
      int going = 0;
      for (int k = 1; k < n; ++k) going += fs::exists(host_.runs() + "/run." + std::to_string(k) + ".end") ? 0 : 1;
      seen.push_back({host_.Run(n), page_.ItemText(tsetup::kMigStatus), going});
      const auto s = statuses_.find(n);
      if (s != statuses_.end())
        std::ofstream(host_.runs() + "/run." + std::to_string(n) + ".release") << s->second << "\n";
    }
  }
  const MigrationHost& host_;
  Dialog& page_;
  std::map<int, int> statuses_;
  QTimer timer_;
};

const char* kSteps[] = {"(1) Trying to shutdown down QEL server agents... ",
                        "(2) Trying to shutdown down Varnosk server agents... ",
                        "(3) Starting VRAL Migration Utility... ", "(4) Trying to RESTART Varnosk server agents... "};

TEST(TsetupMigration, NextWithBothChosenRunsTheFourStepsInOrderEachWaitedFor) {
  MigrationHost host;
  setenv("VZK_STANDIN_PACED", "1", 1);
  const std::string first = host.Qel("first", "3.1");
  const std::string second = host.Qel("second", "3.2");
  const std::string target = host.Varn("new", "2.00.08");
  // The second of the two as the page lists them.
  const auto order = MigrationHost::Registered(tsetup::kQelKey);
  const std::string chosenVersion = order.front();
  const std::string chosen = chosenVersion == "3.1" ? first : second;
  const std::string chosenRoot = chosen.substr(0, chosen.size() - std::string("/QV/bin").size());

  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  std::unique_ptr<RunWatcher> watcher;
  std::string finalStatus;
  driver.Dialog(kMigrationPage)
      .Choose(tsetup::kMigQelList, chosenVersion)
      .Choose(tsetup::kMigVarnList, "2.00.08")
      .Do([&](Dialog& d) {
        ASSERT_EQ(ListRows(d, tsetup::kMigQelList)[1][0], chosenVersion);
        watcher = std::make_unique<RunWatcher>(host, d, std::map<int, int>{{1, 0}, {2, 3}, {3, 0}, {4, 0}});
        QObject::connect(&d, &QDialog::finished, [&] { finalStatus = d.ItemText(tsetup::kMigStatus); });
      })
      .Press(tsetup::kCmdNext);
  EXPECT_EQ(T_DoMigration(nullptr, nullptr), 1);
  ASSERT_TRUE(driver.Finished());
  ASSERT_NE(watcher, nullptr);
  const std::vector<std::vector<std::string>> argv = {
      {chosen + "/vzkqornt", "-stop"},
      {target + "/bin/vzkqornt", "-stop"},
      {target + "/bin/vral", chosenRoot, host.dir.path() + "/new"},
      {target + "/bin/vzkqornt", "-start"},
  };
  ASSERT_EQ(watcher->seen.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(watcher->seen[i].argv, argv[i]);
    EXPECT_EQ(watcher->seen[i].status, kSteps[i]);
    // Each started only once the one before had ended.
    EXPECT_EQ(watcher->seen[i].going, 0);
  }
  EXPECT_EQ(finalStatus, std::string(kSteps[3]) + "exit status 0");
  // Each end is in the system log, the failed one as a warning.
  const std::string log = ReadText(host.events());
  const std::string outcomes[] = {"exit status 0", "exit status 3", "exit status 0", "exit status 0"};
  for (size_t i = 0; i < 4; ++i) {
    std::string line = "migration:";
    for (const std::string& a : argv[i]) line += " " + a;
    EXPECT_TRUE(Has(log, line + ": " + outcomes[i])) << log;
  }
  EXPECT_TRUE(Has(log, "tsetup|2|0|0|migration: " + argv[1][0] + " -stop: exit status 3")) << log;
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupMigration, AProgramThatHangsIsKilledOneThatCannotStartIsReportedAndTheRunGoesOn) {
  MigrationHost host;
  setenv("VZK_STANDIN_PACED", "1", 1);
  setenv("VZK_MIGRATION_TIMEOUT_SEC", "1", 1);
  const std::string qel = host.Qel("old", "3.1");
  const std::string target = host.Varn("new", "2.00.08", "vral");
  // The utility is there and readable, but cannot be run.
  std::ofstream(target + "/bin/vral") << "not a program\n";
  fs::permissions(target + "/bin/vral", fs::perms::owner_read | fs::perms::group_read);

  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  std::unique_ptr<RunWatcher> watcher;
  std::string finalStatus;
  driver.Dialog(kMigrationPage)
      .Choose(tsetup::kMigQelList, "3.1")
      .Choose(tsetup::kMigVarnList, "2.00.08")
      .Do([&](Dialog& d) {
        // The second run is never let go.
        watcher = std::make_unique<RunWatcher>(host, d, std::map<int, int>{{1, 0}, {3, 0}});
        QObject::connect(&d, &QDialog::finished, [&] { finalStatus = d.ItemText(tsetup::kMigStatus); });
      })
      .Press(tsetup::kCmdNext);
  EXPECT_EQ(T_DoMigration(nullptr, nullptr), 1);
  ASSERT_TRUE(driver.Finished());
  ASSERT_EQ(watcher->seen.size(), 3u);
  EXPECT_EQ(watcher->seen[1].argv, (std::vector<std::string>{target + "/bin/vzkqornt", "-stop"}));
  EXPECT_EQ(watcher->seen[2].argv, (std::vector<std::string>{target + "/bin/vzkqornt", "-start"}));
  EXPECT_EQ(watcher->seen[2].status, kSteps[3]);
  EXPECT_EQ(finalStatus, std::string(kSteps[3]) + "exit status 0");
  const std::string log = ReadText(host.events());
  EXPECT_TRUE(Has(log, "tsetup|1|0|0|migration: " + target + "/bin/vzkqornt -stop: killed after 1 s")) << log;
  EXPECT_TRUE(Has(log, "tsetup|1|0|0|migration: " + target + "/bin/vral " + host.dir.path() + "/old " +
                           host.dir.path() + "/new: could not be started: Permission denied"))
      << log;
  // The hung stand-in was ended: it never wrote its end.
  EXPECT_FALSE(fs::exists(host.runs() + "/run.2.end"));
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
