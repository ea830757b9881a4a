#pragma once
// The real server with the real alerter, and console sessions of three users: the
// administrator, one with only the config capability and one with none. What the alerter
// holds is read back from a second session with the "list" commands, and from the database
// with cfgtool's unload. The items are hosted in a tree of a dialog as a list page hosts
// them (its list answers message 1927).
#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alert_servers.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/run_program.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/alerter_menus.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/tc_tree.h"

namespace alertadmin {

using Row = std::map<std::string, std::string>;

// The wait of an exchange with a stopped alerter: long enough for the server's answer to the
// resolve on a loaded machine, and the time the test then waits for the alerter in vain.
inline constexpr int32_t kStoppedWaitMs = 4000;

// The rows of a list command as texts by column name (numbers in decimal); false when the
// list failed.
inline bool List(HTSESS session, const std::string& target, const std::string& command,
                 const std::vector<CTarnColumnSpec>& columns, std::vector<Row>* rows) {
  CTarnListRequest q;
  q.session = session;
  q.timeoutMs = 20000;
  q.target = target;
  q.command = command;
  const CTarnListRun run = TarnRunListQuiet(q);
  if (run.end != CTarnListEnd::kListed) return false;
  rows->clear();
  const CTarnReadOutcome read = TarnReadRows(run.result, columns, [&](const CTarnRowView& v) {
    Row r;
    for (size_t i = 0; i < columns.size(); ++i)
      r[columns[i].name] = v.Type(i) == kTarnColumnLong ? std::to_string(v.Long(i)) : v.Text(i);
    rows->push_back(std::move(r));
    return true;
  });
  return read.end == CTarnReadEnd::kRead || read.end == CTarnReadEnd::kEmptyBlock;
}

class AlerterAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(srv_.Start()) << srv_.tree.Log("QOR") << srv_.Log();
    ASSERT_TRUE(testkit::CreateUser(srv_.admin, "cfgonly", "Cfg-Pw1", "config"));
    ASSERT_TRUE(testkit::CreateUser(srv_.admin, "nocaps", "None-Pw1", ""));
    ASSERT_TRUE(console_.Login(srv_.server, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(config_.Login(srv_.server, "cfgonly", "Cfg-Pw1"));
    ASSERT_TRUE(none_.Login(srv_.server, "nocaps", "None-Pw1"));
    ASSERT_TRUE(reader_.Login(srv_.server, "ADMIN", testkit::kAdminPassword));
    alerter_ = srv_.alerter();
    TarnRegisterAlerterMenus();
    ASSERT_TRUE(host_.Create());
    ASSERT_EQ(wrapper_.Init(host_.tree, Kind()), 1);
  }
  void TearDown() override {
    if (stopped_ != 0) kill(stopped_, SIGCONT);
  }
  virtual int Kind() const { return 6; }

  std::string Target() const { return srv_.tree.qorName() + ".ALERTER"; }
  std::vector<Row> Rows(const std::string& command, const std::vector<CTarnColumnSpec>& columns) {
    std::vector<Row> rows;
    EXPECT_TRUE(List(reader_.get(), Target(), command, columns, &rows)) << command;
    return rows;
  }
  // cfgtool's unload of the entries under key (upper-cased as it writes them), then what it
  // printed: it names the entries it leaves out, such as the alerter's NUL-padded texts.
  std::string Unload(const std::string& key) {
    const std::string file = srv_.tree.root() + "/unload.txt";
    const testkit::ProgramResult r = testkit::RunProgram(
        {testkit::RootProgram("cfgtool"), srv_.tree.cfgPath(), "-unload=" + file + ",overwrite,hex," + key});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return testkit::ReadFile(file) + r.out;
  }
  testkit::Reply Command(const std::string& text) { return srv_.admin.Command(text, &alerter_); }
  void CommandOk(const std::string& text) {
    const testkit::Reply r = Command(text);
    ASSERT_EQ(r.type, TMSG_TYPE_STATUS) << text;
    ASSERT_EQ(r.rc, 0) << text << ": " << r.text;
  }
  // The alerter stops answering until the test ends (or Resume).
  void StopAlerter() {
    stopped_ = srv_.server.AgentPid("ALERTER");
    ASSERT_NE(stopped_, 0);
    ASSERT_EQ(kill(stopped_, SIGSTOP), 0);
  }
  void ResumeAlerter() {
    if (stopped_ != 0) kill(stopped_, SIGCONT);
    stopped_ = 0;
  }
  // Runs the pump until the items posted to the host were freed.
  bool ItemsFreed() {
    return QTest::qWaitFor([this] { return CTarnItemsToFree::PendingCount(&host_) == 0; }, 10000);
  }

  alerttest::AlertServer srv_{"QORT", 7, false};
  testkit::Session console_, config_, none_, reader_;
  TMSG_TRIPLE alerter_{};
  admin_test::TreeHost host_;
  CTarnTCTree wrapper_;
  pid_t stopped_ = 0;
};

}  // namespace alertadmin
