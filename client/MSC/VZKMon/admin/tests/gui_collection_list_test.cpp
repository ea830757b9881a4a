// The collection list against the real server with a test agent named ORACLE under it, which
// records the commands it gets and answers from its scripted answers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <fstream>
#include <memory>
#include <string>

#include "listing_bytes.h"
#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/collection_list.h"

namespace {

using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;

constexpr int32_t kWaitMs = 20000;

class Collections : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.DefineAgent("ORACLE", testkit::TestProgram("test_agent"), 1, "TEST");
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    ASSERT_TRUE(console_.Login(*server_, "ADMIN", testkit::kAdminPassword));
    // The agent must be running before a test starts, because the tests read its command file and
    // script its answers.
    ASSERT_NE(server_->AgentPid("ORACLE"), 0);
  }
  std::string Commands() const { return testkit::ReadFile(tree_.root() + "/ORACLE.commands"); }
  // Each call overwrites the file, so all the answers that a test needs at one time must be passed
  // together, as the first test does with its two lines.
  void Answers(const std::string& lines) const { std::ofstream(tree_.root() + "/ORACLE.answers") << lines; }
  static std::string Ids(const std::vector<std::string>& ids) {
    std::string s;
    for (const auto& i : ids) s += i + ",";
    return s;
  }

  testkit::InstallTree tree_{"QORT", 7};
  // tree_ is declared first because its root is read here. Both members exist before SetUp starts
  // the server, so the variable is already set by then.
  testkit::ScopedEnv dir_{"VZK_TEST_AGENT_DIR", tree_.root()};
  std::unique_ptr<testkit::QorServer> server_;
  testkit::Session console_;
  testkit::UiRecorder ui_;
};

TEST_F(Collections, LoadForTypeAsksTheAgentNamedByTheTypeAndKeepsTheReplyOrder) {
  // The wanted column comes second and is spelled in lower case, so it has to be found by its name
  // regardless of case and not by its position.
  const std::vector<Col> cols = {{"Other", 3, 4, 0}, {"collectionid", 11, 32, 4}};
  Answers("LIST COLLECTIONS;TYPE=ORACLE 310 " +
          Hex(Listing(cols, {Block{1, cols, {{1, "SESSIONS"}, {2, "LOCKS"}}}})) + "\n" +
          "LIST COLLECTIONS;TYPE=ORACLE;ATTR=VER=8 310 " + Hex(Listing(cols, {Block{1, cols, {{1, "V8ONLY"}}}})) + "\n");
  CTarnCCollectionList list;
  // A leftover value is planted so that the check after the load can show that loading sets the
  // user data back to 0.
  list.SetUserData(5);
  ASSERT_EQ(list.LoadForType(console_.get(), 1000, kWaitMs, "oracle", "qort", ""), 1);
  // SESSIONS stays ahead of LOCKS as in the reply; sorting by name would swap them.
  EXPECT_EQ(Ids(list.Ids()), "SESSIONS,LOCKS,");
  EXPECT_EQ(list.GetUserData(), 0);
  ASSERT_EQ(list.LoadForType(console_.get(), 1000, kWaitMs, "ORACLE", "QORT", "VER=8"), 1);
  // The second load replaces the ids of the first and does not add to them.
  EXPECT_EQ(Ids(list.Ids()), "V8ONLY,");
  // An empty filter leaves out the whole ";Attr=" part. The type is sent in upper case even though
  // the first call gave "oracle".
  EXPECT_EQ(Commands(), "list collections;type=ORACLE\nlist collections;type=ORACLE;Attr=VER=8\n");
  QComboBox box;
  box.addItem("OLD");
  EXPECT_EQ(list.FillComboBox(&box), 1);
  EXPECT_EQ(box.itemText(0).toStdString(), "V8ONLY");
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(Collections, ATypeWithoutACollectionAgentSendsNothingAndRepliesWithoutRowsShowNothing) {
  CTarnCCollectionList list;
  // Having no agent for this type counts as an empty list, not as a failure: the result is 0, and
  // the check at the end confirms that no message was shown.
  EXPECT_EQ(list.LoadForType(console_.get(), 0, kWaitMs, "MPEIX", "QORT", ""), 0);
  EXPECT_EQ(Commands(), "");
  const std::vector<Col> cols = {{"CollectionID", 11, 32, 0}};
  // In the last case the two headings differ only in case, so they count as the same column given
  // twice and neither is used.
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {{"no rows", Hex(Listing(cols, {Block{1, cols, {}}}))},
               {"CollectionID a number", Hex(Listing({{"CollectionID", 3, 4, 0}}, {Block{1, {{"X", 3, 4, 0}}, {{7}}}}))},
               {"CollectionID twice", Hex(Listing({cols[0], {"COLLECTIONID", 11, 8, 32}},
                                                  {Block{1, {cols[0], {"C", 11, 8, 32}}, {{"A", "B"}}}}))}};
  for (const auto& c : cases) {
    Answers("LIST COLLECTIONS;TYPE=ORACLE 310 " + c.reply + "\n");
    EXPECT_EQ(list.LoadForType(console_.get(), 0, kWaitMs, "ORACLE", "QORT", ""), 0) << c.what;
    EXPECT_TRUE(list.Ids().empty()) << c.what;
  }
  QComboBox box;
  box.addItem("OLD");
  EXPECT_EQ(list.FillComboBox(&box), 0);
  // An empty collection list still clears the box. The QOR, entity and event id lists behave
  // differently and leave the old entries in place.
  EXPECT_EQ(box.count(), 0);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(Collections, EachFailureNamesTheTypeAndTheAgent) {
  std::vector<unsigned char> refused(TMSG_STATUS_BYTES, 0);
  tsl::Store32(refused.data(), 4, -1);
  // The 23 bytes are the text without its closing zero; the zeros the buffer was filled with end
  // it. The text comes back as the last line of the message for the refused list.
  std::memcpy(refused.data() + 12, "No such collection type", 23);
  Answers("LIST COLLECTIONS;TYPE=ORACLE 120 " + Hex(refused) + "\n");
  // This session is never logged in, so the resolve request cannot be sent at all, which has a
  // message of its own.
  testkit::Session loggedOut;
  const struct {
    const char* what;
    HTSESS session;
    const char* type;
    std::string text;
  } cases[] = {
      {"an agent that is not on the QOR", console_.get(), "SYBASE",
       "Collections for SYBASE are unavailable, due to error resolving agent SYBASE.\nVerify that agent QORT.SYBASE "
       "is installed and running."},
      {"the list refused", console_.get(), "ORACLE",
       "Collections for ORACLE are unavailable, due to error listing collections.\nVerify that agent QORT.ORACLE is "
       "installed and running.\nIf the agent is running, the software should be upgraded to version 2.3 or "
       "later.\nNo such collection type"},
      {"the resolve not sent", loggedOut.get(), "VUV",
       "Collections for VUV are unavailable, due to error sending 'Resolve Agent' message from server for VUV.\n"
       "Verify that agent QORT.VUV is installed and running."},
  };
  for (const auto& c : cases) {
    ui_.boxes.clear();
    CTarnCCollectionList list;
    EXPECT_EQ(list.LoadForType(c.session, 0, kWaitMs, c.type, "QORT", ""), 0) << c.what;
    ASSERT_EQ(ui_.boxes.size(), 1u) << c.what;
    EXPECT_EQ(ui_.boxes[0].text, c.text) << c.what;
  }
  // The server stopped: the resolve times out.
  ui_.boxes.clear();
  // SIGSTOP freezes the process but leaves its connections open, so the request goes unanswered
  // until the wait of 1000 ms runs out. A stopped server therefore gives the timeout text and not
  // the one for a failed send.
  kill(server_->pid(), SIGSTOP);
  CTarnCCollectionList list;
  EXPECT_EQ(list.LoadForType(console_.get(), 0, 1000, "ORACLE", "QORT", ""), 0);
  // The server is resumed before any assertion, because a failed ASSERT_EQ would leave the test
  // with the process still frozen.
  kill(server_->pid(), SIGCONT);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, std::string("Collections for ORACLE are unavailable. ") + kTarnConsoleString96);
  // A filter that would end the agent's word, or a QOR name that would change the target.
  ui_.boxes.clear();
  const std::string before = Commands();
  EXPECT_EQ(list.LoadForType(console_.get(), 0, kWaitMs, "ORACLE", "QORT", "A=1 B=2"), 0);
  // With the dot let through, the target would read QORT.X.ORACLE in place of QORT.ORACLE. Both
  // this and the filter are refused before the agent receives a command.
  EXPECT_EQ(list.LoadForType(console_.get(), 0, kWaitMs, "ORACLE", "QORT.X", ""), 0);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "The attribute filter is not valid: it may not hold a blank or a control character.");
  EXPECT_EQ(ui_.boxes[1].text, "The server name is not valid: it may hold only letters, digits, '-' and '_'.");
  EXPECT_EQ(Commands(), before);
}

}  // namespace
