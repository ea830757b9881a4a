// History that the real repository agent writes, read back through the real query agent:
// a scripted collection of the test agent (as the collector NUV) served to vzkrepos, the
// repository stopped and started again in the middle, the query agent too; every round the
// collector sent is there once, in order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testkit/analyzer_tree.h"
#include "testkit/data_words.h"

namespace {

using testkit::AnalyzerTree;
using testkit::Reply;

using testkit::Word;

struct History {
  AnalyzerTree t;
  History() {
    t.tree.DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 0, "REPOSITORY");
    t.tree.Long("Agents/REPOS", "SleepIntervalMS", 50);
    t.tree.Long("Agents/REPOS", "ReplyTimeoutMS", 5000);
    t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
    t.tree.String("ENTITIES/QORT.E1", "ConnectString", "local");
    const std::string key = "HISTORY/COLLECTIONS/E1/H1";
    t.tree.String(key, "COLLECTION", "C1");
    t.tree.Long(key, "STORETYPE", 4);
    t.tree.String(key, "REFRESHINT", "60 seconds");
    t.tree.String(key, "OVERDUETIMEOUT", "60 seconds");
    t.tree.Long(key, "ENABLED", 1);
    t.tree.DefineAgent("QUERY", testkit::RootProgram("vzkqry"), 0, "QUERY");
    t.tree.String("AGENTS/QUERY", "CFGFILE", "\"" + t.tree.root() + "/cfg/vzkqry.cfg\"");
    t.tree.Long("Agents/QUERY", "SleepIntervalMS", 20);
    t.tree.Long("QUERY", "Made", 1, t.tree.root() + "/cfg/vzkqry.cfg");
  }
  // The server may still be reaping the agent's last run: the start is tried again then.
  bool StartAgent(const std::string& name) {
    if (!testkit::Eventually([&] {
          last = t.admin.Command("start agent " + name);
          return last.rc == 0;
        }, 60000, 200))
      return false;
    return testkit::Eventually([&] { return t.Resolved("QORT." + name); }, 60000);
  }
  Reply last;
  bool StopAgent(const std::string& name, const std::string& line) {
    const size_t mark = t.tree.Log(name).size();
    return t.admin.Command("stop agent " + name).rc == 0 && t.tree.WaitForLog(name, line, 60000, mark);
  }
  // VALUE of every row of the table E1.H1, through a SELECT of the query agent.
  std::vector<int32_t> Values(std::string* error) {
    const TMSG_TRIPLE query = t.admin.Resolve("QORT.QUERY");
    const TMSG_CMDID id = t.admin.SendCommand("SELECT VALUE, name FROM e1.h1", &query);
    std::vector<int32_t> out;
    int statuses = 0;
    for (;;) {
      const Reply r = t.admin.Wait(id, 30000);
      if (r.type == -1) {
        *error = "no reply";
        break;
      }
      if (r.type == TMSG_TYPE_RESULT) {
        const int32_t rows = Word(r.data, 12), len = Word(r.data, 16);
        for (int32_t i = 0; i < rows; ++i) {
          out.push_back(Word(r.data, 28 + size_t(i) * size_t(len)));
          if (std::string(r.data.data() + 28 + size_t(i) * size_t(len) + 4) != "A") *error = "NAME is not A";
        }
      } else if (r.type == TMSG_TYPE_STATUS) {
        ++statuses;
        if (r.rc < 0 && r.rc != -7) *error = r.text;
        if (r.rc < 0) break;
      }
    }
    if (statuses != 3 && error->empty()) *error = "replies: " + std::to_string(statuses) + " statuses";
    return out;
  }
};

TEST(HistoryReadBack, EveryRoundOnceInOrderAcrossRestarts) {
  History h;
  std::string script = "reply status\ncolumns NAME:STRING:16 VALUE:LONG\npace 300\n";
  for (int i = 1; i <= 8; ++i) script += "round\nA " + std::to_string(i) + "\n";
  h.t.Script("C1", script);
  ASSERT_TRUE(h.t.Start(false)) << h.t.tree.Log("QOR");
  ASSERT_TRUE(h.StartAgent("REPOS")) << h.t.tree.Log("QOR");
  ASSERT_TRUE(h.StartAgent("QUERY")) << h.t.tree.Log("QOR");
  ASSERT_TRUE(h.t.WaitRounds("C1", 3)) << h.t.tree.Log("REPOS");

  // The repository stops and starts again; the collection goes on with its next round.
  ASSERT_TRUE(h.StopAgent("REPOS", "Agent QORT.REPOS shut down")) << h.t.tree.Log("REPOS");
  std::string error;
  const std::vector<int32_t> early = h.Values(&error);
  EXPECT_EQ(error, "");
  ASSERT_GE(early.size(), 3u);
  for (size_t i = 0; i < early.size(); ++i) EXPECT_EQ(early[i], int32_t(i + 1));
  ASSERT_TRUE(h.StartAgent("REPOS")) << h.last.text << h.t.tree.Log("REPOS");
  ASSERT_TRUE(h.t.WaitRounds("C1", 8)) << h.t.tree.Log("REPOS");

  // The last round is in the store once the query agent sees it; then the query agent
  // restarts and reads the same.
  const std::vector<int32_t> all = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<int32_t> got;
  ASSERT_TRUE(testkit::Eventually([&] {
    error.clear();
    got = h.Values(&error);
    return got.size() >= all.size() || !error.empty();
  }, 60000));
  EXPECT_EQ(error, "");
  EXPECT_EQ(got, all);
  ASSERT_TRUE(h.StopAgent("QUERY", "QUERY shut down")) << h.t.tree.Log("QUERY");
  ASSERT_TRUE(h.StartAgent("QUERY")) << h.t.tree.Log("QUERY");
  error.clear();
  EXPECT_EQ(h.Values(&error), all);
  EXPECT_EQ(error, "");
}

}  // namespace
