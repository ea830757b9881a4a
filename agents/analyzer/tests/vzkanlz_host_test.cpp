// vzkanlz over host figures: the real vzknuv, started by the same server, serves its pseudo
// tables to the analyzer, and the test agent as ALERTER records the events. stress-ng's CPU
// workers drive a uni-row rule over one worker's derived CPU rate and a multi-row rule over
// every stress-ng worker of @PROCESSES; a process the test starts raises a rule over its
// command, and its end resets it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testkit/analyzer_tree.h"
#include "testkit/host_tools.h"

namespace {

namespace fs = std::filesystem;
using testkit::AnalyzerTree;

// The analyzer's tree with the real NUV agent as the collecting agent: its own database
// (the collection definitions) is the module's database, so the rules go in beside them.
struct HostTree {
  AnalyzerTree t{std::map<std::string, std::string>{{"SYNCHINTERVAL", "2 sec"}}};
  HostTree() { t.UseRealNuv(); }
};

std::string Cmdline(pid_t pid) {
  std::string s = testkit::ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : s)
    if (c == '\0') c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The children of pid whose command line begins with prefix.
std::set<pid_t> Children(pid_t parent, const std::string& prefix) {
  std::set<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = testkit::ReadWholeFile(e.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent) continue;
    if (Cmdline(std::stoi(name)).rfind(prefix, 0) == 0) out.insert(std::stoi(name));
  }
  return out;
}

TEST(AnalyzerHost, StressWorkersRaiseCpuRulesWhileTheyRunAndResetWhenTheyEnd) {
  // The workers first: the uni-row rule names one of them by its row key, the pid.
  testkit::Child stress({"stress-ng", "--cpu", "2", "--timeout", "300", "--quiet"});
  ASSERT_GT(stress.pid(), 0);
  std::set<pid_t> workers;
  ASSERT_TRUE(testkit::Eventually([&] {
    workers = Children(stress.pid(), "stress-ng");
    return workers.size() == 2;
  })) << "stress-ng workers: " << workers.size();
  const pid_t one = *workers.begin();

  HostTree h;
  AnalyzerTree& t = h.t;
  // A worker gets well over a twentieth of a processor even on a host loaded twice over
  // (a dip below the bound would reset the rule midway), and an ended worker's rate is 0.
  // Only this test's workers count: other programs on the host may run stress-ng too.
  t.Rule("CPU1", {{"COLLECTION", "PROCESSES"},
                  {"WHERE", "'" + std::to_string(one) + "'.CPURATE > 0.05"},
                  {"CONDITION", "SET TRUE 2 OF 3 RESET FALSE 2 OF 3"},
                  {"MESSAGE", "worker @" + std::to_string(one) + ".Pid@ at @" + std::to_string(one) + ".CPURATE@"}});
  t.Rule("CPUN", {{"COLLECTION", "PROCESSES"},
                  {"WHERE", "Command LIKE 'stress-ng%' AND PPid = " + std::to_string(stress.pid()) + " AND CPURATE > 0.05"},
                  {"CONDITION", "SET TRUE 2 OF 3 RESET FALSE 2 OF 3"},
                  {"MESSAGE", "@Pid@ @Command@"},
                  {"DATA", "PID=@Pid@"}});
  t.Apply("LINUX", "CPU1");
  t.Apply("LINUX", "CPUN");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR") << t.tree.Log("NUV");

  auto sets = [&](const std::string& id) {
    std::map<std::string, int> out;
    for (const auto& e : t.Events("QORT.LINUX"))
      if (e.eventId == id) out[e.object] += e.type == 2 ? 1 : e.type == 3 ? 100 : 10000;
    return out;
  };
  // One set event per worker, named by its row key, and one for the single worker.
  const std::string single = "QORT.LINUX";
  std::map<std::string, int> raised;
  for (pid_t w : workers) raised["QORT.LINUX." + std::to_string(w)] = 1;
  ASSERT_TRUE(testkit::Eventually([&] { return sets("CPUN") == raised && sets("CPU1").size() == 1; }, 120000))
      << t.tree.Log("ANALYZER") << t.tree.Log("NUV");
  EXPECT_EQ(sets("CPU1"), (std::map<std::string, int>{{single, 1}}));
  for (const auto& e : t.Events("QORT.LINUX")) {
    if (e.eventId == "CPUN") {
      const std::string pid = e.object.substr(e.object.rfind('.') + 1);
      EXPECT_EQ(e.keys, "PID=" + pid);
      EXPECT_EQ(e.text.rfind(pid + " stress-ng", 0), 0u) << e.text;
    } else {
      EXPECT_EQ(e.text.rfind("worker " + std::to_string(one) + " at ", 0), 0u) << e.text;
    }
  }

  // The load ends: every set event is reset once, with its own command id.
  const auto setEvents = t.Events("QORT.LINUX");
  ASSERT_EQ(kill(stress.pid(), SIGINT), 0);
  EXPECT_NE(stress.Wait(60000), -1);
  ASSERT_TRUE(testkit::Eventually([&] { return Children(stress.pid(), "stress-ng").empty(); }));
  for (auto& [object, n] : raised) n = 101;
  ASSERT_TRUE(testkit::Eventually([&] { return sets("CPUN") == raised && sets("CPU1")[single] == 101; }, 120000))
      << t.tree.Log("ANALYZER");
  for (const auto& reset : t.Events("QORT.LINUX")) {
    if (reset.type != 3) continue;
    EXPECT_EQ(reset.text, reset.eventId + ":  Condition Reset");
    bool matched = false;
    for (const auto& set : setEvents)
      if (set.object == reset.object && set.eventId == reset.eventId)
        matched = testkit::SameId(set.cmdId, reset.cmdId);
    EXPECT_TRUE(matched) << reset.Line();
  }
  EXPECT_EQ(sets("CPU1").size(), 1u);
}

// A process the test starts appears in @PROCESSES and raises a rule over its command; its
// end resets the set event with the keys the set event had, although the row is gone.
TEST(AnalyzerHost, AProcessOfTheTestRaisesARuleAndItsEndResetsIt) {
  HostTree h;
  AnalyzerTree& t = h.t;
  t.Rule("SLEEPER", {{"COLLECTION", "PROCESSES"},
                     {"WHERE", "Command = 'sleep 308.25'"},
                     {"CONDITION", "SET TRUE 1 OF 1 RESET FALSE 2 OF 2"},
                     {"MESSAGE", "@Command@ of @User@"},
                     {"DATA", "PARENT=@PPid@"}});
  t.Apply("LINUX", "SLEEPER");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR") << t.tree.Log("NUV");
  testkit::Child sleeper({"sleep", "308.25"});
  ASSERT_GT(sleeper.pid(), 0);
  const std::string object = "QORT.LINUX." + std::to_string(sleeper.pid());
  ASSERT_TRUE(testkit::Eventually([&] { return !t.Events("QORT.LINUX").empty(); }, 120000))
      << t.tree.Log("ANALYZER") << t.tree.Log("NUV");
  const auto user = testkit::RunTool({"ps", "-o", "user=", "-p", std::to_string(sleeper.pid())});
  const auto words = testkit::SplitWords(user.out);
  ASSERT_FALSE(words.empty());
  const auto raised = t.Events("QORT.LINUX");
  ASSERT_EQ(raised.size(), 1u);
  // The agent names a process's user as <computer>\\<user>.
  const std::string head = "2|" + object + "|SLEEPER|PARENT=" + std::to_string(getpid()) + "|sleep 308.25 of ";
  const std::string& line = raised[0].Line();
  EXPECT_EQ(line.rfind(head, 0), 0u) << line;
  const std::string tail = "\\\\" + words[0];
  EXPECT_TRUE(line.size() > head.size() + tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      << line;

  sleeper.Stop();
  ASSERT_TRUE(testkit::Eventually([&] { return t.Events("QORT.LINUX").size() == 2; }, 120000))
      << t.tree.Log("ANALYZER");
  const auto events = t.Events("QORT.LINUX");
  EXPECT_EQ(events[1].Line(),
            "3|" + object + "|SLEEPER|PARENT=" + std::to_string(getpid()) + "|SLEEPER:  Condition Reset");
  EXPECT_TRUE(testkit::SameId(events[1].cmdId, events[0].cmdId));
  // Nothing more: the reset stands while the process stays gone.
  ASSERT_TRUE(t.Settle());
  ASSERT_TRUE(t.Settle());
  EXPECT_EQ(t.Events("QORT.LINUX").size(), 2u);
}

// The figures and the processors reach rules too: the memory figure of @GLOBALSTATS as free
// shows it, and one event per processor of @PROCESSORS, named by its number.
TEST(AnalyzerHost, GlobalFiguresAndProcessorsReachTheirRules) {
  HostTree h;
  AnalyzerTree& t = h.t;
  t.Rule("MEM", {{"COLLECTION", "GLOBALSTATS"},
                 {"WHERE", "'200'.Value > 0"},
                 {"CONDITION", "SET TRUE 1 OF 1"},
                 {"MESSAGE", "@200.Value@"}});
  t.Rule("CPUS", {{"COLLECTION", "PROCESSORS"},
                  {"WHERE", "ProcNum >= 0 AND USAGEPERCENT >= 0"},
                  // A rate over a jittery interval may pass 100 for a moment: no upper bound.
                  {"CONDITION", "SET TRUE 2 OF 2"},
                  {"MESSAGE", "processor @ProcNum@"}});
  t.Apply("LINUX", "MEM");
  t.Apply("LINUX", "CPUS");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR") << t.tree.Log("NUV");
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  auto of = [&](const std::string& id) {
    std::vector<testkit::ReceivedEvent> out;
    for (const auto& e : t.Events("QORT.LINUX"))
      if (e.eventId == id) out.push_back(e);
    return out;
  };
  ASSERT_TRUE(testkit::Eventually([&] { return of("MEM").size() == 1 && static_cast<long>(of("CPUS").size()) == cpus; },
                                  120000))
      << t.tree.Log("ANALYZER") << t.tree.Log("NUV");
  const auto free = testkit::RunTool({"free", "-b"});
  double memTotal = -2;
  for (const std::string& line : testkit::SplitLines(free.out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() >= 2 && w[0] == "Mem:") memTotal = std::stod(w[1]);
  }
  const auto mem = of("MEM");
  EXPECT_EQ(mem[0].type, 2);
  EXPECT_EQ(mem[0].object, "QORT.LINUX");
  EXPECT_NEAR(std::stod(mem[0].text), memTotal, 4096) << mem[0].text;
  std::set<std::string> lines, expected;
  for (const auto& e : of("CPUS")) lines.insert(e.Line());
  for (long i = 0; i < cpus; ++i)
    expected.insert("2|QORT.LINUX." + std::to_string(i) + "|CPUS||processor " + std::to_string(i));
  EXPECT_EQ(lines, expected);
  // Set events stand: nothing more while the figures hold.
  ASSERT_TRUE(t.Settle());
  ASSERT_TRUE(t.Settle());
  EXPECT_EQ(of("MEM").size(), 1u);
  EXPECT_EQ(static_cast<long>(of("CPUS").size()), cpus);
}

}  // namespace
