// FORWARD by session between two real servers, QORA logged in to QORB, each with its
// alerter. QORA's server reaches QORB's alerter for its alerter through an automatic virtual
// login as the alerter's user, which QORB checks against its own user of that name: the
// alerter is started by hand as user "alerter", whose password both servers know.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "alert_servers.h"
#include "alert_test_files.h"
#include "testkit/snmptrapd.h"

namespace {

using alerttest::AlertServer;
using alerttest::Field;

constexpr const char* kUser = "alerter";
constexpr const char* kPassword = "Fwd-Pw42";

class ForwardBySession : public ::testing::Test {
 protected:
  void SetUp() override {
    b_ = std::make_unique<AlertServer>("QORB", 2, false);
    ASSERT_TRUE(b_->Start()) << b_->tree.Log("QOR") << b_->Log();
    ASSERT_TRUE(testkit::CreateUser(b_->admin, kUser, kPassword, ""));
    a_ = std::make_unique<AlertServer>("QORA", 1, false, kUser, kPassword);
    a_->tree.Long("QORS/QORB", "AutoLogin", 1);
    a_->tree.Long("QORS/QORB", "QorID", 2);
    a_->tree.String("QORS/QORB", "ConnectString", b_->server.connect());
    a_->Handler("Q1.*.FWD", "FORWARD", "OBJECTNAME=QORB.ALERTER;USEUDP=0", 1);
    ConfigureA(*a_);
    ASSERT_TRUE(a_->Start()) << a_->tree.Log("QOR") << a_->Log();
    ASSERT_TRUE(testkit::Eventually([&] { return a_->admin.Resolve("QORB.ALERTER", 2000).w[0] != 0; }, 60000))
        << a_->tree.Log("QOR");
  }
  virtual void ConfigureA(AlertServer&) {}
  void TearDown() override {
    a_.reset();
    b_.reset();
    unsetenv("VZK_TEST_AGENT_DIR");
    unsetenv("VZK_CLOCK_OFFSET_FILE");
  }
  std::unique_ptr<AlertServer> b_, a_;
};

TEST_F(ForwardBySession, TheRemoteAlerterGetsEveryFieldAndTheChainOfForwarders) {
  struct Case {
    std::string object, text;
  } cases[] = {
      {"Q1.DB1", "by session"},
      // A text that would end its field in the alert format arrives as it was sent.
      {"Q1.DB2", "y};EVENT_ID={X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    a_->SendEvent(c.object, "FWD", c.text);
    std::string row;
    ASSERT_TRUE(testkit::Eventually([&] {
      row = b_->EventLogRow(c.text);
      return row.size() == 540;
    }, 60000)) << a_->Log() << b_->Log() << a_->tree.Log("QOR") << b_->tree.Log("QOR");
    EXPECT_EQ(Field(row, 52, 64), "QORA.ALERTER");
    EXPECT_EQ(alerttest::Word(row, 116), 2);
    EXPECT_EQ(Field(row, 124, 128), c.object);
    EXPECT_EQ(Field(row, 252, 32), "FWD");
    EXPECT_EQ(Field(row, 412, 128), c.text);
  }
  EXPECT_EQ(a_->Count("Could not forward event"), 0u) << a_->Log();
}

// The other server's alerter stopped (SIGSTOP) while an event is forwarded to it: the
// forward waits for its answer beside the loop, so another event's trap goes out while it
// waits, and once the other alerter goes on its answer completes the forward.
class ForwardToAStoppedAlerter : public ForwardBySession {
 protected:
  void ConfigureA(AlertServer& a) override {
    ASSERT_TRUE(trapd_.Start()) << trapd_.error();
    a.tree.Long("Agents/ALERTER", "SnmpTrapPort", trapd_.port());
    // Far longer than the trap may take, so that a loop held by the wait would show.
    a.tree.Long("Agents/ALERTER", "ReplyTimeoutMS", 120000);
    a.Handler("Q1.*.TRAP", "SNMPTRAP",
              "{VARCOUNT=1;DEST_IPADDR={127.0.0.1};COMMUNITY={ops};OBJECTID={1.3.6.1.4.1.4242};TRAPTYPE=6;"
              "TRAPSPECIFIC=2;VAROBJECTID={1.3.6.1.4.1.4242.1};VARTYPE=4;VARVALUE={@EVENT_TEXT@}}");
  }
  testkit::Snmptrapd trapd_;
};

TEST_F(ForwardToAStoppedAlerter, WaitsBesideTheLoopAndCompletesWithTheLateAnswer) {
  const pid_t stopped = b_->server.AgentPid("ALERTER", 10000);
  ASSERT_GT(stopped, 0);
  ASSERT_EQ(kill(stopped, SIGSTOP), 0);
  a_->SendEvent("Q1.DB1", "FWD", "to a stopped alerter");
  ASSERT_TRUE(a_->tree.WaitForLog("ALERTER", "Incident 1 opened for Q1.DB1, event FWD", 60000)) << a_->Log();
  a_->SendEvent("Q1.DB2", "TRAP", "meanwhile");
  const bool trapped = trapd_.WaitForTraps(1, 60000);
  // The trap's incident has ended while the forward's still waits.
  const bool ended = a_->tree.WaitForLog("ALERTER", "Incident 2 closed by", 60000);
  const std::string log = a_->Log();
  const std::string early = b_->EventLogRow("to a stopped alerter");
  kill(stopped, SIGCONT);
  ASSERT_TRUE(trapped) << log;
  EXPECT_TRUE(ended) << log;
  EXPECT_EQ(log.find("Incident 1 closed by"), std::string::npos) << log;
  // snmptrapd shows the octet string "meanwhile" in hex.
  EXPECT_NE(trapd_.Traps()[0].find("6D 65 61 6E 77 68 69 6C 65"), std::string::npos) << trapd_.Traps()[0];
  EXPECT_EQ(log.find("No answer from"), std::string::npos) << log;
  EXPECT_EQ(early, "");

  std::string row;
  ASSERT_TRUE(testkit::Eventually([&] {
    row = b_->EventLogRow("to a stopped alerter");
    return row.size() == 540;
  }, 60000)) << a_->Log() << b_->Log();
  EXPECT_EQ(Field(row, 52, 64), "QORA.ALERTER");
  // The late answer completes the action, its incident's last: it is neither retried nor
  // reported lost.
  EXPECT_TRUE(a_->tree.WaitForLog("ALERTER", "Incident 1 closed by", 60000)) << a_->Log();
  EXPECT_EQ(a_->Count("Could not forward event"), 0u) << a_->Log();
  EXPECT_EQ(a_->Count("Invalid message type 120"), 0u) << a_->Log();
}

// Started by its server, the alerter logs in with a password of the moment, which no user of
// the other server has: its automatic virtual login is refused there, and the refusal that
// comes back as the answer to the forwarded event fails the action into its retries.
TEST(ForwardBySessionStartedByTheServer, CannotReachTheOtherAlerter) {
  AlertServer b("QORB", 2, false);
  ASSERT_TRUE(b.Start()) << b.tree.Log("QOR") << b.Log();
  ASSERT_TRUE(testkit::CreateUser(b.admin, kUser, kPassword, ""));
  AlertServer a("QORA", 1, false);
  a.tree.Long("QORS/QORB", "AutoLogin", 1);
  a.tree.Long("QORS/QORB", "QorID", 2);
  a.tree.String("QORS/QORB", "ConnectString", b.server.connect());
  a.Handler("Q1.*.FWD", "FORWARD", "OBJECTNAME=QORB.ALERTER;USEUDP=0");
  ASSERT_TRUE(a.Start()) << a.tree.Log("QOR") << a.Log();
  ASSERT_TRUE(testkit::CreateUser(a.admin, kUser, kPassword, ""));
  ASSERT_TRUE(testkit::Eventually([&] { return a.admin.Resolve("QORB.ALERTER", 2000).w[0] != 0; }, 60000))
      << a.tree.Log("QOR");
  a.SendEvent("Q1.DB1", "FWD", "not by session");
  EXPECT_TRUE(a.tree.WaitForLog(
      "ALERTER", "Forwarded event refused on its way to QORB.ALERTER: Automatic virtual login refused", 60000))
      << a.Log() << a.tree.Log("QOR") << b.tree.Log("QOR");
  EXPECT_TRUE(a.tree.WaitForLog("ALERTER", "Could not forward event", 60000)) << a.Log();
  EXPECT_EQ(a.Count("Invalid message type 120"), 0u) << a.Log();
  EXPECT_EQ(b.EventLogRow("not by session"), "");
  unsetenv("VZK_TEST_AGENT_DIR");
  unsetenv("VZK_CLOCK_OFFSET_FILE");
}

// The own server's alerter is no target of a forward by session: it would drop the event and
// the forwarder would wait for its own answer. An event that comes back along its chain is
// dropped, and its sender, when it asked for an answer, is told so.
TEST(ForwardBySessionToTheOwnServer, IsRefusedAndAReturningEventIsAnsweredAsDropped) {
  AlertServer q("QORT", 7, false);
  q.Handler("Q1.*.SELF", "FORWARD", "OBJECTNAME=QORT.ALERTER;USEUDP=0");
  ASSERT_TRUE(q.Start()) << q.tree.Log("QOR") << q.Log();
  q.SendEvent("Q1.DB1", "SELF", "to myself");
  EXPECT_TRUE(q.tree.WaitForLog("ALERTER", "Cannot forward event to the Alerter which created it; msg=to myself", 60000))
      << q.Log();
  EXPECT_TRUE(q.tree.WaitForLog("ALERTER", "Could not forward event", 60000)) << q.Log();
  EXPECT_EQ(q.Count("No answer from"), 0u) << q.Log();

  std::string data(32, '\0');
  tsl::Store32(data.data(), 0, 2);
  tsl::Store32(data.data(), 4, static_cast<int32_t>(std::time(nullptr)));
  tsl::Store32(data.data(), 8, 1);
  const std::pair<size_t, std::string> texts[] = {{12, "QORB.ALERTER,QORT.ALERTER"}, {16, "Q1.DB1"}, {20, "BACK"},
                                                  {28, "came back"}};
  for (const auto& [word, text] : texts) {
    tsl::Store32(data.data(), word, static_cast<int32_t>(data.size()));
    data += text;
    data.push_back('\0');
  }
  const TMSG_CMDID id = q.admin.Send(TMSG_TYPE_EVENT, q.alerter(), data);
  // The answer is the status array of the failure: count, flag, then the entries.
  const testkit::Reply r = q.admin.Wait(id, 60000);
  ASSERT_EQ(r.type, TMSG_TYPE_STATUSARRAY);
  ASSERT_GE(r.data.size(), 8u + TMSG_STATUS_BYTES);
  EXPECT_EQ(alerttest::Word(r.data, 0), 1);
  EXPECT_EQ(alerttest::Word(r.data, 12), -1);
  EXPECT_EQ(Field(r.data, 20, 128), "Received forwarded event created by this Alerter; msg=came back");
  EXPECT_EQ(q.EventLogRow("came back"), "");
  unsetenv("VZK_TEST_AGENT_DIR");
  unsetenv("VZK_CLOCK_OFFSET_FILE");
}

}  // namespace
