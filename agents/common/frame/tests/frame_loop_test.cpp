// The frame's loop with an agent on it, started by the real server: the handler and common
// answer split with their codes, what the end of a pass writes to the log, and idle work that
// runs only in passes without a message (unless its deadline has passed) and is not followed
// by a sleep, and an idle wait that a message ends.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "testkit/install_tree.h"

namespace {

using testkit::Reply;
using testkit::Session;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class FrameLoop : public ::testing::Test {
 protected:
  void Start(int32_t sleepMs) {
    tree_.DefineAgent("FTA", testkit::TestProgram("frame_test_agent"), 1, "TEST");
    tree_.Long("Agents/FTA", "SleepIntervalMS", sleepMs);
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(tree_.WaitForLog("FTA", "FTA (Version 02.00.08:99) started")) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] {
      agent_ = admin_.Resolve("QORT.FTA", 2000);
      return agent_.w[1] != 0;
    })) << tree_.Log("QOR");
  }
  // Sends what the case needs, then a ping whose answer comes after anything the case
  // answered and after its pass wrote its log lines. The log written meanwhile.
  std::string Around(const std::function<void()>& send) {
    const size_t from = tree_.Log("FTA").size();
    send();
    const TMSG_CMDID ping = admin_.Send(TMSG_TYPE_PING, agent_);
    EXPECT_EQ(admin_.Wait(ping).type, TMSG_TYPE_PING_RTN);
    return tree_.Log("FTA").substr(from);
  }

  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
  Session admin_;
  TMSG_TRIPLE agent_{};
};

TEST_F(FrameLoop, HandlerAndCommonAnswerWithTheEndOfPassRule) {
  Start(250);
  const struct {
    const char* command;  // a command text, or "" for a message of type 360
    bool answered;        // an "OK" status comes back
    size_t dumps;         // status stacks written at the end of the pass
    std::vector<std::string> logged;
  } cases[] = {
      // A lone "OK" entry is dropped without a word.
      {"ok", true, 0, {}},
      {"two", true, 1,
       {"Loc=77000999,Rc=0,No=0,Agent_Main dumping Status Array prior to continuing", "Loc=77001004,Rc=0,No=0,second note",
        "Loc=77001003,Rc=0,No=0,first note"}},
      // A failed handler: the error at once, at level 1.
      {"fail", false, 1, {"FTA,1,Loc=77000030,Rc=-1,No=0,Error processing message", "Loc=77001001,Rc=-1,No=0,test failure"}},
      // Left to the common answer, a command is dropped.
      {"pass", false, 0, {}},
      {"", false, 1, {"Loc=77004116,Rc=-1,No=0,Invalid message type 360"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TMSG_CMDID id{};
    const std::string log = Around([&] {
      id = *c.command != '\0' ? admin_.SendCommand(c.command, &agent_)
                              : admin_.Send(TMSG_TYPE_VERSION, agent_, std::string(16, '\0'));
    });
    const Reply r = testkit::Decode(TSESS_GetMessage(admin_.get(), TMSGQ_BY_CMDID, &id, 1, 1, 0));
    if (c.answered) {
      EXPECT_EQ(r.type, TMSG_TYPE_STATUS);
      EXPECT_EQ(r.rc, 0);
      EXPECT_EQ(r.text, "OK");
    } else {
      EXPECT_EQ(r.type, -1) << r.text;
    }
    EXPECT_EQ(Count(log, "StatusCnt ="), c.dumps) << log;
    for (const auto& l : c.logged) EXPECT_NE(log.find(l), std::string::npos) << l << "\n" << log;
  }
}

TEST_F(FrameLoop, IdleWorkRunsOnlyWithoutAMessageAndNeedsNoSleep) {
  // A long idle sleep: a sleep where none belongs shows.
  Start(5000);
  // The ping arrives while the agent holds its loop after "work": it is waiting when the
  // work becomes due, and is answered first.
  const TMSG_CMDID work = admin_.SendCommand("work 3", &agent_);
  const TMSG_CMDID ping = admin_.Send(TMSG_TYPE_PING, agent_);
  const Reply ok = admin_.Next();
  EXPECT_TRUE(testkit::SameId(ok.cmdId, work));
  EXPECT_EQ(ok.text, "OK");
  const Reply pong = admin_.Next();
  EXPECT_EQ(pong.type, TMSG_TYPE_PING_RTN);
  EXPECT_TRUE(testkit::SameId(pong.cmdId, ping));
  std::chrono::steady_clock::time_point first;
  for (int k = 1; k <= 3; ++k) {
    const Reply r = admin_.Next();
    if (k == 1) first = std::chrono::steady_clock::now();
    EXPECT_TRUE(testkit::SameId(r.cmdId, work));
    EXPECT_EQ(r.text, "idle work " + std::to_string(k));
  }
  // A pass that did work is followed at once by the next: no idle sleep of 5 s between.
  EXPECT_LT(std::chrono::steady_clock::now() - first, std::chrono::seconds(4));
}

TEST_F(FrameLoop, IdleWorkPastItsDeadlineRunsAlsoInPassesWithAMessage) {
  Start(250);
  // "work" holds the loop for a second, so that the three pings wait behind it: every later
  // pass has a message. Idle work then runs there only when its deadline has passed.
  const struct {
    long deadline;
    std::vector<std::string> order;
  } cases[] = {
      {-1, {"OK", "pong", "pong", "pong", "idle work 1", "idle work 2"}},
      {3600, {"OK", "pong", "pong", "pong", "idle work 1", "idle work 2"}},
      {0, {"OK", "idle work 1", "pong", "idle work 2", "pong", "pong"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deadline);
    EXPECT_EQ(admin_.Command("deadline " + std::to_string(c.deadline), &agent_).text, "OK");
    admin_.SendCommand("work 2", &agent_);
    for (int i = 0; i < 3; ++i) admin_.Send(TMSG_TYPE_PING, agent_);
    std::vector<std::string> seen;
    for (size_t i = 0; i < c.order.size(); ++i) {
      const Reply r = admin_.Next();
      seen.push_back(r.type == TMSG_TYPE_PING_RTN ? "pong" : r.text);
    }
    EXPECT_EQ(seen, c.order);
  }
}

TEST_F(FrameLoop, AMessageEndsTheIdleWait) {
  // A minute between passes without a message: a message that comes meanwhile is taken at
  // once, not when the minute is up.
  Start(60000);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TMSG_CMDID ping = admin_.Send(TMSG_TYPE_PING, agent_);
    EXPECT_EQ(admin_.Wait(ping, 20000).type, TMSG_TYPE_PING_RTN);
  }
}

}  // namespace
