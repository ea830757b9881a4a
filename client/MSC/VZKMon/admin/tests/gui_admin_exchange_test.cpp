// The administration exchange against the real server with test agents under it: the
// command's success and each of its failure steps as the user sees them, the messages that
// stay queued for the pump while it waits, and list replies that no real peer gives, from the
// test agent's scripted answers.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/tree_item.h"

namespace {

using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;

constexpr int32_t kShortMs = 1000;
constexpr int32_t kWaitMs = 20000;

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.DefineAgent("TA1", testkit::TestProgram("test_agent"), 1, "TEST");
    tree_.DefineAgent("TA2", testkit::TestProgram("test_agent"), 1, "TEST");
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    ASSERT_TRUE(console_.Login(*server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_NE(server_->AgentPid("TA1"), 0);
    ASSERT_NE(server_->AgentPid("TA2"), 0);
    ASSERT_EQ(console_.Resolve("QORT.TA1").w[0], 7) << tree_.Log("QOR");
  }
  void TearDown() override {
    // A hung test agent never ends by itself.
    if (hung_ != 0) kill(hung_, SIGKILL);
  }
  CTarnCommandRequest Request(const std::string& target, const std::string& command) const {
    CTarnCommandRequest q;
    q.session = console_.get();
    q.timeoutMs = kWaitMs;
    q.target = target;
    q.command = command;
    q.limit = 512;
    q.texts = {"Error sending 'Alter Thing' message to server", "Error retrieving 'Alter Thing' status from server",
               "Error altering Thing on server"};
    return q;
  }
  std::string Commands(const std::string& agent) const { return testkit::ReadFile(tree_.root() + "/" + agent + ".commands"); }
  void Answers(const std::string& agent, const std::string& lines) const {
    std::ofstream(tree_.root() + "/" + agent + ".answers") << lines;
  }

  testkit::InstallTree tree_{"QORT", 7};
  testkit::ScopedEnv dir_{"VZK_TEST_AGENT_DIR", tree_.root()};
  std::unique_ptr<testkit::QorServer> server_;
  testkit::Session console_;
  testkit::UiRecorder ui_;
  pid_t hung_ = 0;
};

TEST_F(Exchange, ACommandThatSucceedsGivesOneAndRunsTheAfterStep) {
  int after = 0;
  EXPECT_EQ(TarnRunCommand(Request("QORT.TA1", "alter thing T1 value=2"), [&] { ++after; }), 1);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_NE(Commands("TA1").find("alter thing T1 value=2\n"), std::string::npos);
}

TEST_F(Exchange, EachFailureStepShowsItsTextAndLeavesTheItemAlone) {
  struct Case {
    const char* what;
    std::function<int(const std::function<void()>&)> run;
    std::string text;
  };
  testkit::Session loggedOut;  // never logged in: nothing can be sent
  ASSERT_FALSE(loggedOut.Login(*server_, "NOBODY", "wrong"));
  const std::vector<Case> cases = {
      {"resolve not sent",
       [&](const std::function<void()>& after) {
         CTarnCommandRequest q = Request("QORT.TA1", "alter thing T1");
         q.session = loggedOut.get();
         return TarnRunCommand(q, after);
       },
       "Error sending 'Resolve Agent' message to server"},
      {"resolve answered by a status (agent)", [&](const std::function<void()>& after) { return TarnRunCommand(Request("QORT.NOSUCH", "alter thing T1"), after); },
       "Error resolving agent"},
      {"resolve answered by a status (server)",
       [&](const std::function<void()>& after) {
         CTarnCommandRequest q = Request("QORX", "create agent A1");
         q.kind = CTarnTargetKind::kQorAgents;
         return TarnRunCommand(q, after);
       },
       "Error resolving server"},
      {"a refusing status", [&](const std::function<void()>& after) { return TarnRunCommand(Request("QORT.TA1", "refuse"), after); },
       "Error altering Thing on server\nRefused as asked"},
      {"a name that would change the command",
       [&](const std::function<void()>& after) {
         CTarnCommandRequest q = Request("QORT.TA1", "alter thing T1;x");
         q.values = {{"The thing name", "T1;x", CTarnValueKind::kName}};
         return TarnRunCommand(q, after);
       },
       "The thing name is not valid: it may hold only letters, digits, '-' and '_'."},
      {"a text longer than the buffer",
       [&](const std::function<void()>& after) {
         CTarnCommandRequest q = Request("QORT.TA1", "alter thing " + std::string(600, 'x'));
         return TarnRunCommand(q, after);
       },
       "The command is too long: at most 511 characters can be sent."},
  };
  for (const Case& c : cases) {
    ui_.boxes.clear();
    int after = 0;
    const std::string before = Commands("TA1");
    EXPECT_EQ(c.run([&] { ++after; }), 0) << c.what;
    EXPECT_EQ(after, 0) << c.what;
    ASSERT_EQ(ui_.boxes.size(), 1u) << c.what;
    EXPECT_EQ(ui_.boxes[0].text, c.text) << c.what;
    EXPECT_EQ(ui_.boxes[0].icon(), vzk::ui::kMbIconExclamation) << c.what;
    EXPECT_EQ(ui_.boxes[0].buttons(), vzk::ui::kMbOk) << c.what;
    if (std::string(c.what) != "a refusing status") {
      EXPECT_EQ(Commands("TA1"), before) << c.what << ": sent nothing";
    }
  }
}

TEST_F(Exchange, ASilentServerOrAgentEndsTheWaitWithTheRetrievingText) {
  // The server stopped: the resolve is never answered.
  kill(server_->pid(), SIGSTOP);
  CTarnCommandRequest q = Request("QORT.TA1", "alter thing T1");
  q.timeoutMs = kShortMs;
  EXPECT_EQ(TarnRunCommand(q), 0);
  kill(server_->pid(), SIGCONT);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Error retrieving 'Resolve Agent' message from server");
  // The agent told to hang: its address resolves, its status never comes.
  hung_ = server_->AgentPid("TA2");
  const TMSG_TRIPLE ta2 = console_.Resolve("QORT.TA2");
  console_.SendCommand("hang", &ta2);
  ui_.boxes.clear();
  q.target = "QORT.TA2";
  q.timeoutMs = 1500;
  EXPECT_EQ(TarnRunCommand(q), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Error retrieving 'Alter Thing' status from server");
}

TEST_F(Exchange, WhatArrivesDuringTheWaitsStaysQueuedInOrderForThePump) {
  // The agent's "messages" answer (an event, two alerts, two versions, two reports, then its
  // status) arrives while the exchange waits for its own resolve and status.
  const TMSG_TRIPLE agent = console_.Resolve("QORT.TA1");
  const TMSG_CMDID burst = console_.SendCommand("messages", &agent);
  ASSERT_EQ(TarnRunCommand(Request("QORT.TA1", "alter thing T1")), 1);
  std::vector<long> types;
  for (testkit::Reply r = console_.Next(kShortMs); r.type != -1; r = console_.Next(kShortMs)) {
    EXPECT_TRUE(testkit::SameId(r.cmdId, burst));
    types.push_back(r.type);
  }
  EXPECT_EQ(types, (std::vector<long>{TMSG_TYPE_EVENT, TMSG_TYPE_ALERT, TMSG_TYPE_ALERT, TMSG_TYPE_VERSION,
                                      TMSG_TYPE_VERSION361, TMSG_TYPE_STATUSREPORT, TMSG_TYPE_STATUSREPORT,
                                      TMSG_TYPE_STATUS}));
}

// A list of a test's own class: a number and a text column.
struct Thing {
  int32_t id;
  std::string name;
};

std::vector<Thing> ReadThings(const CTarnListRun& run, CTarnReadEnd* end) {
  std::vector<Thing> out;
  *end = TarnReadRows(run.result, {{"ID", kTarnColumnLong}, {"NAME", kTarnColumnText}}, [&](const CTarnRowView& row) {
           out.push_back({row.Long(0), row.Text(1)});
           return true;
         }).end;
  return out;
}

TEST_F(Exchange, ListRepliesAreReadByColumnNameBlockByBlock) {
  const std::vector<Col> cols = {{"name", 11, 16, 4}, {"Id", 3, 4, 0}};
  const std::vector<Col> second = {{"ID", 3, 4, 0, 2}, {"NAME", 3, 4, 4, 2}};
  struct Case {
    const char* what;
    std::vector<unsigned char> reply;
    std::vector<std::pair<int32_t, std::string>> rows;
    CTarnReadEnd end;
  };
  const std::vector<Case> cases = {
      {"two blocks that both carry the columns",
       Listing(cols, {Block{1, cols, {{"ALPHA", 1}, {"BETA", 2}}}, Block{1, cols, {{"GAMMA", 3}}}}),
       {{1, "ALPHA"}, {2, "BETA"}, {3, "GAMMA"}},
       CTarnReadEnd::kRead},
      {"a needed column missing", Listing({cols[0]}, {Block{1, {cols[0]}, {{"ALPHA"}}}}), {}, CTarnReadEnd::kColumns},
      {"a wrong type in row 2",
       [&] {
         std::vector<Col> all = cols;
         all.insert(all.end(), second.begin(), second.end());
         return Listing(all, {Block{1, cols, {{"ALPHA", 1}}}, Block{2, second, {{7, 8}}}});
       }(),
       {{1, "ALPHA"}},
       CTarnReadEnd::kWrongType},
      {"an empty first block", Listing(cols, {Block{1, cols, {}}, Block{1, cols, {{"ALPHA", 1}}}}), {},
       CTarnReadEnd::kEmptyBlock},
      // The server drops a cell that ends past its row; a number cell of two bytes it passes.
      {"a number column shorter than a number", Listing({cols[0], {"ID", 3, 2, 0}}, {Block{1, cols, {{"ALPHA", 1}}}}),
       {}, CTarnReadEnd::kBadLayout},
  };
  for (const Case& c : cases) {
    Answers("TA1", "LIST THINGS 310 " + Hex(c.reply) + "\n");
    CTarnListRequest q{console_.get(), kWaitMs, "QORT.TA1", "list things", 256, {}};
    CTarnListRun run;
    ui_.boxes.clear();
    ASSERT_TRUE(TarnRunList(q, CTarnTargetKind::kAgent, "Error listing things!", &run)) << c.what;
    CTarnReadEnd end{};
    const std::vector<Thing> got = ReadThings(run, &end);
    EXPECT_EQ(end, c.end) << c.what;
    std::vector<std::pair<int32_t, std::string>> rows;
    for (const Thing& t : got) rows.emplace_back(t.id, t.name);
    EXPECT_EQ(rows, c.rows) << c.what;
    EXPECT_TRUE(ui_.boxes.empty()) << c.what;
  }
}

TEST_F(Exchange, AListThatTimesOutShowsItsTextWithTheTimeOutHint) {
  hung_ = server_->AgentPid("TA2");
  const TMSG_TRIPLE ta2 = console_.Resolve("QORT.TA2");
  console_.SendCommand("hang", &ta2);
  CTarnListRequest q{console_.get(), 1500, "QORT.TA2", "list things", 256, {}};
  CTarnListRun run;
  EXPECT_FALSE(TarnRunList(q, CTarnTargetKind::kAgent, "Error listing things!", &run));
  EXPECT_EQ(run.value, -2);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  const std::string want =
      "Error listing things!\nTimeout encountered ... Ensure agent is running.  If the problem\npersists try "
      "increasing 'Msg Timeout' value within menu item\n'Options / Configuration / Communications'.";
  ASSERT_EQ(ui_.boxes[0].text.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(ui_.boxes[0].text[i], want[i]) << "character " << i;
}

TEST_F(Exchange, AListRefusedByAStatusSaysWhy) {
  Answers("TA1", "LIST THINGS 120 " + Hex([] {
                   std::vector<unsigned char> s(TMSG_STATUS_BYTES, 0);
                   tsl::Store32(s.data(), 4, -1);
                   std::memcpy(s.data() + 12, "Capability refused", 18);
                   return s;
                 }()) + "\n");
  CTarnListRequest q{console_.get(), kWaitMs, "QORT.TA1", "list things", 256, {}};
  EXPECT_FALSE(TarnRunList(q, CTarnTargetKind::kAgent, "Error listing things!", nullptr));
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Error listing things!\nCapability refused");
}

class GateItem : public CTarnCTreeItem {
 public:
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 0; }
  int OnCommand(uint32_t) override { return 0; }
};

TEST(VersionGate, TwoPointZeroPassesForItsOwnAndLaterVersionsOnly) {
  const struct {
    int32_t v[4];
    bool passes;
  } cases[] = {{{2, 0, 0, 0}, true},  {{2, 1, 0, 0}, true},  {{2, 1, 7, 3}, true},
               {{1, 9, 0, 0}, false}, {{1, 9, 9, 9}, false}, {{0, 0, 0, 0}, false}};
  for (const auto& c : cases) {
    GateItem item;
    item.SetVersion(c.v[0], c.v[1], c.v[2], c.v[3]);
    EXPECT_EQ(TarnVersionAtLeast(item, 2, 0, 0), c.passes) << c.v[0] << "." << c.v[1] << "." << c.v[2];
  }
}

TEST(CommandValues, EachKindRefusesWhatWouldChangeTheCommand) {
  const struct {
    CTarnValueKind kind;
    const char* value;
    bool passes;
  } cases[] = {
      {CTarnValueKind::kName, "ORA_1-x", true},       {CTarnValueKind::kName, "A.B", false},
      {CTarnValueKind::kName, "", false},             {CTarnValueKind::kJoinedName, "QORT.NUV1", true},
      {CTarnValueKind::kJoinedName, "QORT.", false},  {CTarnValueKind::kJoinedName, "QORT..X", false},
      {CTarnValueKind::kDoubleQuoted, "it's", true},  {CTarnValueKind::kDoubleQuoted, "say \"hi\"", false},
      {CTarnValueKind::kSingleQuoted, "it's", false}, {CTarnValueKind::kDoubleQuoted, "two\nlines", false},
      {CTarnValueKind::kBraced, "{a;b}", true},       {CTarnValueKind::kBraced, "a}b{", false},
      {CTarnValueKind::kBraced, "{{a}", false},       {CTarnValueKind::kWord, "Minutes", true},
      {CTarnValueKind::kWord, "5;x=1", false},        {CTarnValueKind::kWord, "a b", false},
      {CTarnValueKind::kToken, "SOCKET,STREAM,CLIENT,10.1.2.3,12203", true},
      {CTarnValueKind::kToken, "host{1}", false},     {CTarnValueKind::kToken, "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TarnCheckValue({"F", c.value, c.kind}).empty(), c.passes) << c.value;
  EXPECT_EQ(TarnParmsAre("type=ORACLE;Attr={a;b}", {{"type", "ORACLE"}, {"Attr", "a;b"}}), 1);
  EXPECT_EQ(TarnParmsAre("type=ORACLE;Attr=a;b=1", {{"type", "ORACLE"}, {"Attr", "a"}}), 0);
}

}  // namespace
