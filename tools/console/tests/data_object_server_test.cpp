// Data objects through the real server and the test agent: shared and private objects, two
// owners of one collection, intervals, suspend, resume and collect-now reaching the agent,
// the owner events, the instances kept, and a collection released by the agent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "data_object_internal.h"  // the released flag
#include "server_fixture.h"
#include "tmsg/data_object.h"
#include "tsl/cfg.h"

namespace {

std::map<HTDATA, std::vector<long>> g_events;
void Record(HTDATA h, long event) { g_events[h].push_back(event); }

long Count(HTDATA h, long event) {
  long n = 0;
  for (long e : g_events[h]) n += e == event;
  return n;
}

class DataObjectServer : public consoletest::ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (HasFatalFailure()) return;
    g_events.clear();
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", consoletest::kUser);
    std::snprintf(l.password, sizeof l.password, "%s", consoletest::kPassword);
    ASSERT_EQ(TSESS_Login(s_, ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 5000), 0) << tree_.log();
    TSL_ResetStatus(0);
  }
  void TearDown() override {
    if (s_ != nullptr) {
      TDATA_CloseAll(s_);
      TSESS_Logoff(s_, 2000);
      TSESS_Free(s_);
    }
    if (cfg_ != nullptr) TSL_CfgClose(cfg_);
    ServerFixture::TearDown();
  }
  HTDATA Open(const char* path, const char* parms = nullptr) {
    TDATA_TARGET t;
    t.callback = Record;
    return TDATA_Open(s_, path, 2, parms, t, TDATA_NOTIFY_CALLBACK);
  }
  // Pumps the session until pred holds or ms pass; false when it never held.
  bool PumpUntil(const std::function<bool()>& pred, int ms = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      TIPC_MSG* m = TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, 0);
      if (m == nullptr || TIPC_IsBadPointer(m)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (TDATA_ProcessMessage(s_, m) == 0) {
        others_.push_back(TSESS_GetMessageType(m));
        TSESS_FreeMessage(m);
      }
    }
    return pred();
  }
  // What the agent sends for h once it has taken the commands sent so far, and whether h then
  // stays without results for three rounds of the 1-second interval. A fresh private
  // collection of the same agent keeps the time: the agent takes commands in order, so the
  // results of h that were under way come ahead of the marker's first; h, at 1 second or on
  // the way to a longer interval, would have had one within the marker's next three.
  bool QuietForThreeRounds(HTDATA h) {
    HTDATA marker = Open("QORT.TA1.TICK", "REFRESH=1");
    if (TIPC_IsBadPointer(marker)) return false;
    const bool first = PumpUntil([&] { return Count(marker, TDATA_EVENT_DATA) >= 1; });
    const long before = Count(h, TDATA_EVENT_DATA);
    const bool rounds = first && PumpUntil([&] { return Count(marker, TDATA_EVENT_DATA) >= 4; });
    const long after = Count(h, TDATA_EVENT_DATA);
    TDATA_Close(marker);
    EXPECT_TRUE(rounds) << tree_.log();
    return rounds && after == before;
  }
  int32_t Value(HTDATA h, const char* row, long view = 0) {
    int32_t v = -1;
    TDATA_GetValue(h, view, "VALUE", row, &v, TSL_TYPE_LONG, 4);
    return v;
  }

  HTSESS s_ = nullptr;
  HCFG cfg_ = nullptr;
  std::vector<long> others_;
};

TEST_F(DataObjectServer, SharedObjectsGetTheSynchronisedRounds) {
  HTDATA a = Open("QORT.TA1.CPU");
  ASSERT_FALSE(TIPC_IsBadPointer(a)) << tree_.log();
  HTDATA b = Open("QORT.TA1.CPU");
  ASSERT_EQ(TDATA_GetObject(a), TDATA_GetObject(b));
  EXPECT_EQ(TDATA_IsAgentAttached(s_, "QORT.TA1"), 1);
  ASSERT_TRUE(PumpUntil([&] { return Count(a, TDATA_EVENT_DATA) >= 1 && Count(b, TDATA_EVENT_DATA) >= 1; }))
      << tree_.log();
  EXPECT_EQ(Count(a, TDATA_EVENT_DICTIONARY), 1);
  EXPECT_EQ(TDATA_GetRowCount(a, 0), 3);
  EXPECT_EQ(Value(a, "row2"), 12);  // round 1: 10 + row
  char name[16];
  EXPECT_GT(TDATA_GetValue(b, 0, "NAME", "row1", name, TSL_TYPE_STRING, sizeof name), 0);
  EXPECT_STREQ(name, "row1");
  int32_t agent[3];
  TDATA_GetAgentAddress(a, agent);
  EXPECT_EQ(agent[0], 7);
  EXPECT_NE(agent[2], 0);

  // Collect now: the next round comes at once, not after the synch interval of 30 s.
  ASSERT_EQ(TDATA_Now(s_, a), 0);
  ASSERT_TRUE(PumpUntil([&] { return Count(a, TDATA_EVENT_DATA) >= 2; }, 8000)) << tree_.log();
  EXPECT_EQ(TDATA_GetInstanceCount(a), 2);
  EXPECT_EQ(Value(a, "row2", 0), 22);
  EXPECT_EQ(Value(a, "row2", 1), 12);

  // The second owner leaves: the collection stays for the first.
  EXPECT_EQ(TDATA_Close(b), 1);
  ASSERT_EQ(TDATA_Now(s_, a), 0);
  ASSERT_TRUE(PumpUntil([&] { return Count(a, TDATA_EVENT_DATA) >= 3; }, 8000));
  EXPECT_EQ(TDATA_GetInstanceCount(a), 2);  // two kept, the oldest freed
  EXPECT_EQ(Value(a, "row0", 1), 20);
}

TEST_F(DataObjectServer, PrivateIntervalsSuspendResumeAndSplit) {
  HTDATA p = Open("QORT.TA1.MEM", "REFRESH=1");
  ASSERT_FALSE(TIPC_IsBadPointer(p)) << tree_.log();
  ASSERT_TRUE(PumpUntil([&] { return Count(p, TDATA_EVENT_DATA) >= 3; }, 10000)) << tree_.log();
  ASSERT_EQ(TDATA_Suspend(s_, p), 0);
  EXPECT_TRUE(QuietForThreeRounds(p));
  const long suspended = Count(p, TDATA_EVENT_DATA);
  ASSERT_EQ(TDATA_Resume(s_, p), 0);
  ASSERT_TRUE(PumpUntil([&] { return Count(p, TDATA_EVENT_DATA) >= suspended + 2; }, 8000));

  // A shared collection with two owners: one of them moves to an interval of its own.
  HTDATA a = Open("QORT.TA1.DISK");
  HTDATA b = Open("QORT.TA1.DISK");
  ASSERT_TRUE(PumpUntil([&] { return Count(a, TDATA_EVENT_DATA) >= 1; }));
  ASSERT_EQ(TDATA_SetInterval(a, 1), 0);
  EXPECT_NE(TDATA_GetObject(a), TDATA_GetObject(b));
  const long before = Count(b, TDATA_EVENT_DATA);
  ASSERT_TRUE(PumpUntil([&] { return Count(a, TDATA_EVENT_DATA) >= 4; }, 10000)) << tree_.log();
  EXPECT_EQ(Count(b, TDATA_EVENT_DATA), before);  // the other keeps the agent's synch
  // The sole owner's interval change goes to the agent as "set refresh".
  ASSERT_EQ(TDATA_SetInterval(p, 30), 0);
  EXPECT_TRUE(QuietForThreeRounds(p));
}

TEST_F(DataObjectServer, TheAgentReleasesACollection) {
  cfg_ = TSL_CfgOpen((tree_.root() + "/client.cfg").c_str(), TSL_CFG_READWRITE);
  const std::string parm = "RELEASEAFTER = 2";
  TSL_CfgWrite(cfg_, "DATAOBJECTS/REL/COLLPARMS/P1", "PARM", T_STRING, static_cast<long>(parm.size() + 1), parm.c_str());
  TSESS_SetConfig(s_, cfg_);
  HTDATA h = Open("QORT.TA1.REL", "REFRESH=1");
  ASSERT_FALSE(TIPC_IsBadPointer(h)) << tree_.log();
  ASSERT_TRUE(PumpUntil([&] { return Count(h, TDATA_EVENT_RELEASED) >= 1; }, 10000)) << tree_.log();
  EXPECT_EQ(Count(h, TDATA_EVENT_DATA), 2);
  EXPECT_TRUE(TDATA_GetObject(h)->released);
}

}  // namespace
