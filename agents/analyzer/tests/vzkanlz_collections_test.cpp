// vzkanlz's collections under the real server: an agent that refuses a collection, a
// negative interval, an agent that releases its users, and one killed and started again by
// the server. Retries are driven by the analyzer's clock (RETRYINTERVAL 10 min).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "testkit/analyzer_tree.h"

namespace {

using testkit::AnalyzerTree;

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A plain rule that raises "<value of row A>" on every result of the collection.
void EveryResult(AnalyzerTree& t, const std::string& entity, const std::string& collection,
                 const std::string& perform = "every 1 sec") {
  t.Rule(entity + "R", {{"COLLECTION", collection},
                        {"PERFORM", perform},
                        {"WHERE", "'A'.VALUE > 0"},
                        {"CONDITION", "TRUE 1 OF 1"},
                        {"MESSAGE", "@A.VALUE@"}});
  t.Apply(entity, entity + "R");
}

// A script of n rounds, row A taking the values 1 to n.
std::string Counting(int n, int paceMs) {
  std::string s = "columns NAME:STRING:16 VALUE:LONG\npace " + std::to_string(paceMs) + "\n";
  for (int i = 1; i <= n; ++i) s += "round\nA " + std::to_string(i) + "\n";
  return s;
}

std::string EventText(AnalyzerTree& t, const std::string& entity, size_t i) {
  const auto events = t.Events("QORT." + entity);
  return i < events.size() ? events[i].text : "<none>";
}

// The analyzer has taken what was sent and gone through passes after it: each answered ping
// is one pass, and what a moved clock makes due would have run in them.
void Quiet(AnalyzerTree& t) {
  ASSERT_TRUE(t.Settle());
  ASSERT_TRUE(t.Settle());
}

TEST(AnalyzerCollections, RefusedCollectionIsRetriedAndReportedOncePerSeries) {
  AnalyzerTree t(std::map<std::string, std::string>{{"SYNCHINTERVAL", "-1"}});
  EveryResult(t, "EF", "CF");
  t.Script("CF", "pace 150\ncolumns NAME:STRING:16 VALUE:LONG\nfail Collection CF refused\nfail Collection CF refused\n"
                 "round\nA 1\nround\nA 2\nfail Collection CF failed later\n");
  // No PERFORM: the default interval, here -1: no refresh option.
  EveryResult(t, "EN", "CN", "");
  t.Script("CN", Counting(1, 150));
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");

  const std::string retry = "Will retry QORT.NUV.QORT.EF.CF every 600 secs";
  ASSERT_TRUE(t.WaitRounds("CF", 1));
  ASSERT_TRUE(t.tree.WaitForLog("ANALYZER", retry)) << t.tree.Log("ANALYZER");
  EXPECT_NE(t.tree.Log("ANALYZER").find("Collection CF refused"), std::string::npos);
  ASSERT_TRUE(testkit::Eventually([&] { return t.Events("QORT.EN").size() == 1; })) << t.tree.Log("ANALYZER");
  EXPECT_EQ(t.EventLines("QORT.EN"), std::vector<std::string>{"1|QORT.EN|ENR||1"});
  EXPECT_EQ(t.Count("NUV.attach", "attach QORT.EN.CN"), 1u);
  EXPECT_EQ(t.Count("NUV.attach", "attach QORT.EF.CF ; REFRESH = 1"), 1u);

  // The retry after RETRYINTERVAL is refused again: quietly.
  t.MoveClock(700);
  ASSERT_TRUE(t.WaitRounds("CF", 2)) << t.tree.Log("ANALYZER");
  // The next retry opens it: results and events; the second refusal had no line.
  t.MoveClock(1400);
  ASSERT_TRUE(testkit::Eventually([&] { return EventText(t, "EF", 0) == "1"; })) << t.tree.Log("ANALYZER");
  EXPECT_EQ(Occurrences(t.tree.Log("ANALYZER"), retry), 1u) << t.tree.Log("ANALYZER");
  // A failure after an open that worked begins a new series.
  ASSERT_TRUE(t.WaitRounds("CF", 5));
  ASSERT_TRUE(testkit::Eventually([&] { return Occurrences(t.tree.Log("ANALYZER"), retry) == 2; }))
      << t.tree.Log("ANALYZER");
  EXPECT_EQ(t.EventLines("QORT.EF"), (std::vector<std::string>{"1|QORT.EF|EFR||1", "1|QORT.EF|EFR||2"}));
  EXPECT_EQ(t.Count("NUV.attach", "attach QORT.EF.CF ; REFRESH = 1"), 3u);
}

TEST(AnalyzerCollections, ReleasedAndRestartedAgentsAreAttachedAgainAtTheRetry) {
  AnalyzerTree t;
  EveryResult(t, "EK", "CK");
  EveryResult(t, "EL", "CL");
  t.Script("CK", Counting(2000, 200));
  t.Script("CL", Counting(2000, 200));
  // The server restarts an agent that went away once it has been silent this long.
  t.tree.Long("QOR_INFO", "MaxWaitForLogin", 10);
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  const std::string attachK = "attach QORT.EK.CK ; REFRESH = 1", attachL = "attach QORT.EL.CL ; REFRESH = 1";
  ASSERT_TRUE(testkit::Eventually([&] { return t.Events("QORT.EK").size() >= 2 && t.Events("QORT.EL").size() >= 2; }))
      << t.tree.Log("ANALYZER");

  // The agent lets its users go: both entries close and wait for the retry.
  const TMSG_TRIPLE nuv = t.admin.Resolve("QORT.NUV");
  const testkit::Reply r = t.admin.Command("sendrelease", &nuv);
  ASSERT_EQ(r.rc, 0) << r.text;
  t.MoveClock(300);
  Quiet(t);
  EXPECT_EQ(t.Count("NUV.attach", attachK), 1u);
  EXPECT_EQ(t.Count("NUV.attach", attachL), 1u);
  const size_t before = t.Events("QORT.EK").size();
  t.MoveClock(700);
  ASSERT_TRUE(testkit::Eventually([&] { return t.Count("NUV.attach", attachK) == 2 && t.Count("NUV.attach", attachL) == 2; }))
      << t.tree.Log("ANALYZER");
  // The script goes on where it was: the next result is evaluated.
  ASSERT_TRUE(testkit::Eventually([&] { return t.Events("QORT.EK").size() > before; }));
  EXPECT_EQ(EventText(t, "EK", before), std::to_string(before + 1));

  // Killed: the server starts it again and tells its sessions; the analyzer attaches the new
  // agent at its next retry, and not before.
  const pid_t first = t.server.AgentPid("NUV");
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_GT(t.server.AgentPid("NUV", 60000, first), 0) << t.tree.Log("QOR");
  ASSERT_TRUE(testkit::Eventually([&] { return t.Resolved("QORT.NUV"); }, 60000));
  t.MoveClock(1000);
  Quiet(t);
  EXPECT_EQ(t.Count("NUV.attach", attachK), 2u) << t.tree.Log("ANALYZER");
  const size_t killedAt = t.Events("QORT.EK").size();
  t.MoveClock(1400);
  ASSERT_TRUE(testkit::Eventually([&] { return t.Count("NUV.attach", attachK) == 3 && t.Count("NUV.attach", attachL) == 3; }))
      << t.tree.Log("ANALYZER");
  // The new agent's script starts from its first round.
  ASSERT_TRUE(testkit::Eventually([&] { return t.Events("QORT.EK").size() > killedAt; }));
  EXPECT_EQ(EventText(t, "EK", killedAt), "1");
}

}  // namespace
