// vzkrepos under the real server, with the test agent as the collecting agent NUV (its
// "reply status" scripts answer as a collection agent answers a plain attach).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <thread>
#include <chrono>

#include "history/tstore_iter.h"
#include "store/tstore.h"
#include "testkit/analyzer_tree.h"
#include "tsl/result.h"

namespace {

using testkit::AnalyzerTree;

int32_t Word(const std::string& d, size_t at) {
  int32_t v = 0;
  if (at + 4 <= d.size()) std::memcpy(&v, d.data() + at, 4);
  return v;
}
std::string Text(const std::string& d, size_t at, size_t size) {
  if (at >= d.size()) return {};
  return std::string(d.data() + at, strnlen(d.data() + at, std::min(size, d.size() - at)));
}

struct Repos {
  AnalyzerTree t;
  TMSG_TRIPLE agent{};
  Repos() {
    t.tree.DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 0, "REPOSITORY");
    t.tree.Long("Agents/REPOS", "SleepIntervalMS", 50);
    t.tree.Long("Agents/REPOS", "ReplyTimeoutMS", 5000);
    t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
    t.tree.String("ENTITIES/QORT.E1", "ConnectString", "local");
  }
  void Collection(const std::string& name, const std::string& collection, int32_t enabled,
                  const std::string& refresh = "60 seconds", const std::string& overdue = "60 seconds") {
    const std::string key = "HISTORY/COLLECTIONS/E1/" + name;
    t.tree.String(key, "COLLECTION", collection);
    t.tree.Long(key, "STORETYPE", 4);
    t.tree.String(key, "REFRESHINT", refresh);
    t.tree.String(key, "OVERDUETIMEOUT", overdue);
    t.tree.Long(key, "ENABLED", enabled);
  }
  bool Start() {
    if (!t.Start(false)) return false;
    if (t.admin.Command("start agent REPOS").rc != 0) return false;
    if (!testkit::Eventually([&] { return t.Resolved("QORT.REPOS"); }, 60000)) return false;
    agent = t.admin.Resolve("QORT.REPOS");
    return true;
  }
  // What reached the agent before has been taken.
  bool Settle() {
    for (int i = 0; i < 2; ++i)
      if (t.admin.Wait(t.admin.Send(TMSG_TYPE_PING, agent)).type != TMSG_TYPE_PING_RTN) return false;
    return true;
  }
  std::string StorePath(const std::string& name) const { return t.tree.root() + "/data/E1/" + name; }
  // The values of column VALUE (at offset 16) of every stored record, in time order.
  std::vector<int32_t> Stored(const std::string& name) const {
    std::vector<int32_t> out;
    TSTORE* s = TSTORE_Open(StorePath(name).c_str(), 0, nullptr);
    if (s == nullptr) return out;
    TSTORE_ITERATOR* it = TSTORE_getBeginIterator(s, 0);
    TSTORE_ITERATOR* end = TSTORE_getEndIterator(s, 0);
    for (; !it->equals(it, end); it->next(it)) {
      TRESULT* r = it->current(it);
      const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(r, 0);
      for (int32_t i = 0; b != nullptr && i < tsl::BlockRowCount(b); ++i)
        out.push_back(tsl::Load32(tsl::BlockRows(b), static_cast<size_t>(i * tsl::BlockRowLength(b)) + 16));
    }
    it->free(it);
    end->free(end);
    TSTORE_Close(s);
    return out;
  }
};

std::string Rounds(int n, int paceMs, bool suspendable = true) {
  std::string s = "reply status\ncolumns NAME:STRING:16 VALUE:LONG\npace " + std::to_string(paceMs) + "\n";
  (void)suspendable;
  for (int i = 1; i <= n; ++i) s += "round\nA " + std::to_string(i) + "\n";
  return s;
}

TEST(ReposAgent, StartsSuspendedResumesStoresResultsAndReleasesAtShutdown) {
  Repos r;
  r.Collection("H1", "C1", 1);
  r.Collection("H2", "C2", 0);
  r.t.Script("C1", "dialog Please\x01 look\n" + Rounds(3, 200));
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(r.t.WaitRounds("C1", 3)) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(r.Settle());
  EXPECT_EQ(r.t.Lines("NUV.attach"), std::vector<std::string>{"attach E1.C1;refresh = 60 seconds;SUSPEND"});
  const std::string log = r.t.tree.Log("REPOS");
  EXPECT_NE(log.find("Collector wants user attention. msg=Please  look"), std::string::npos) << log;
  EXPECT_NE(log.find("E1.H1 started"), std::string::npos) << log;
  EXPECT_EQ(r.Stored("H1"), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(std::filesystem::exists(r.StorePath("H1") + ".cat"));
  EXPECT_FALSE(std::filesystem::exists(r.StorePath("H2") + ".cat"));

  // LIST STORES: the 428-byte rows.
  const TMSG_CMDID id = r.t.admin.SendCommand("LIST STORES", &r.agent);
  const testkit::Reply dict = r.t.admin.Wait(id);
  const testkit::Reply rows = r.t.admin.Wait(id);
  ASSERT_EQ(dict.type, TMSG_TYPE_DICT);
  ASSERT_EQ(rows.type, TMSG_TYPE_RESULT);
  EXPECT_EQ(Word(dict.data, 0), 14);
  EXPECT_EQ(Text(dict.data, 36 + 128 * 4 + 36, 60), "StoreType");
  EXPECT_EQ(Text(dict.data, 36 + 128 * 4 + 96, 32), "SType");
  EXPECT_EQ(Word(rows.data, 12), 2);
  EXPECT_EQ(Word(rows.data, 16), 428);
  const size_t row0 = 28;
  EXPECT_EQ(Word(rows.data, row0), 1);
  EXPECT_EQ(Text(rows.data, row0 + 4, 64), "E1");
  EXPECT_EQ(Text(rows.data, row0 + 68, 32), "H1");
  EXPECT_EQ(Text(rows.data, row0 + 100, 128), "C1");
  EXPECT_EQ(Text(rows.data, row0 + 232, 128), "..\\data\\E1\\H1");
  EXPECT_EQ(Word(rows.data, row0 + 424), 2);
  EXPECT_EQ(Word(rows.data, row0 + 428 + 424), 0);

  const testkit::Reply version = r.t.admin.Command("GETVERSION", &r.agent);
  ASSERT_EQ(version.type, TMSG_TYPE_VERSION);
  EXPECT_EQ(Word(version.data, 0), 2);
  EXPECT_EQ(Word(version.data, 12), 21);
  const testkit::Reply bad = r.t.admin.Command("FROBNICATE now", &r.agent);
  EXPECT_NE(bad.data.find("  Invalid Command: FROBNICATE now"), std::string::npos);

  ASSERT_EQ(r.t.admin.Command("stop agent REPOS").rc, 0);
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "Agent QORT.REPOS shut down")) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::Eventually([&] { return r.t.Lines("NUV.release").size() == 1; }));
  EXPECT_EQ(r.t.Lines("NUV.release"), std::vector<std::string>{"E1.C1"});
}

TEST(ReposAgent, OverdueAndFailedStartsAreRestartedOnTheClock) {
  Repos r;
  r.Collection("H1", "C1", 1);
  r.t.Script("C1", "reply status\nrefuse 2\ncolumns NAME:STRING:16 VALUE:LONG\npace 100000\nround\nA 1\nround\nA 2\n");
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(r.Settle());
  // Refused at start-up: tried again one refresh interval after each attempt.
  r.t.MoveClock(30);
  ASSERT_TRUE(r.Settle());
  EXPECT_EQ(r.t.Lines("NUV.attach").size(), 1u);
  r.t.MoveClock(61);
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "Attempting, again, to start Repository Collection E1.H1"))
      << r.t.tree.Log("REPOS");
  r.t.MoveClock(122);
  ASSERT_TRUE(r.t.WaitRounds("C1", 1)) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::Eventually([&] { return r.Stored("H1").size() == 1; })) << r.t.tree.Log("REPOS");
  EXPECT_EQ(r.t.Lines("NUV.attach").size(), 3u);
  // The store was opened at about 122 s: 120 s later nothing happens, 121 s later a restart.
  r.t.MoveClock(122 + 119);
  ASSERT_TRUE(r.Settle());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(r.Settle());
  EXPECT_EQ(r.t.tree.Log("REPOS").find("because collection is overdue"), std::string::npos);
  r.t.MoveClock(122 + 125);
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "Restarting repository collection E1.H1, because collection is overdue:"))
      << r.t.tree.Log("REPOS");
  ASSERT_TRUE(r.t.WaitRounds("C1", 2)) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::Eventually([&] { return r.Stored("H1").size() == 2; })) << r.t.tree.Log("REPOS");
  EXPECT_EQ(r.Stored("H1"), (std::vector<int32_t>{1, 2}));
}

}  // namespace
