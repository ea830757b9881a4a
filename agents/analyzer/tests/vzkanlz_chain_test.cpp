// The alert chain over a process rule: the real server starts the real vzknuv, vzkanlz and
// vzkalert; a rule over @PROCESSES whose event keys come from the row (DATA 'PID=@Pid@')
// opens an incident for each process the test starts, and the process's end, when its row
// is gone from the results, resets the event with the keys it was set with, so that the
// alerter closes that incident. The alerter's own incident list (its ACTIVE object, read as
// a console reads it) shows every incident closed by SYSTEM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testkit/analyzer_tree.h"
#include "testkit/host_tools.h"
#include "tmsg/data_object.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

// The incident rows of the newest interval of the alerter's ACTIVE object, by column name.
std::vector<std::map<std::string, std::string>> Incidents(HTDATA h) {
  std::vector<std::map<std::string, std::string>> out;
  const TDICT* dict = TDATA_GetDictionary(h);
  if (dict == reinterpret_cast<const TDICT*>(static_cast<intptr_t>(-1)) || TDATA_GetInstanceCount(h) < 1) return out;
  const long bytes = TDATA_GetRows(h, 0, 0, 0, nullptr, 0, 0);
  if (bytes <= 0) return out;
  std::vector<const unsigned char*> cells(static_cast<size_t>(bytes) / sizeof(const unsigned char*));
  const long got = TDATA_GetRows(h, 0, 0, 0, cells.data(), bytes, 0);
  const int32_t cols = tsl::DictColumnCount(dict);
  if (got <= 0 || cols <= 0) return out;
  const size_t rows = static_cast<size_t>(got) / sizeof(const unsigned char*) / static_cast<size_t>(cols);
  for (size_t r = 0; r < rows; ++r) {
    std::map<std::string, std::string> row;
    for (int32_t c = 0; c < cols; ++c) {
      const TDICTCOL* col = tsl::DictColumn(dict, c);
      const unsigned char* cell = cells[r * static_cast<size_t>(cols) + static_cast<size_t>(c)];
      if (tsl::ColType(col) != TSL_TYPE_STRING || cell == nullptr) continue;
      const char* text = reinterpret_cast<const char*>(cell);
      row[tsl::ColName(col)] = std::string(text, strnlen(text, static_cast<size_t>(tsl::ColSize(col))));
    }
    out.push_back(row);
  }
  return out;
}

void Ignore(HTDATA, long) {}

std::string StatusTexts() {
  std::string out;
  for (const TSL_STATUS& e : tsl::StatusEntries()) out += std::string(e.text, strnlen(e.text, sizeof e.text)) + "\n";
  return out;
}

TEST(AnalyzerChain, EveryProcessIncidentIsClosedBySystemWhenTheProcessEnds) {
  testkit::AnalyzerTree t{std::map<std::string, std::string>{{"SYNCHINTERVAL", "1 sec"}}};
  t.UseRealNuv();
  // The keys of the event are the row's Pid: at the reset the row is gone.
  t.Rule("SLEEPUP", {{"COLLECTION", "PROCESSES"},
                     {"WHERE", "Command = 'sleep 307.75'"},
                     {"CONDITION", "SET TRUE 1 OF 1 RESET FALSE 1 OF 1"},
                     {"MESSAGE", "@Command@ runs as @Pid@"},
                     {"DATA", "PID=@Pid@"}});
  t.Apply("LINUX", "SLEEPUP");
  t.tree.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), 1, "ALERTER");
  t.tree.Long("Agents/ALERTER", "SleepIntervalMS", 50);
  t.tree.Long("Agents/ALERTER", "DefaultSynchInterval", 2);
  // An incident that only its reset closes, listed for an hour after. The handler's mask
  // leaves out the event object's last part (the row key).
  const std::string handler = "ALERTER/EVENTACTIONS/QORT.*.SLEEPUP";
  t.tree.Long(handler, "PRIORITY", 3);
  t.tree.Long(handler, "CLOSEAFTERLASSTACTION", 0);
  t.tree.String(handler, "REMOVETIME", "1 hour");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR") << t.tree.Log("NUV") << t.tree.Log("ALERTER");

  // "Incident <id> opened for <object>, event SLEEPUP" and "Incident <id> closed by SYSTEM".
  const auto opened = [&] {
    std::map<std::string, std::string> out;  // object -> incident id
    const std::string log = t.tree.Log("ALERTER");
    static const std::regex line("Incident (\\d+) opened for (QORT\\.LINUX\\.\\d+), event SLEEPUP");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
      out[(*it)[2]] = (*it)[1];
    return out;
  };
  const auto closedBySystem = [&] {
    std::set<std::string> out;
    const std::string log = t.tree.Log("ALERTER");
    static const std::regex line("Incident (\\d+) closed by SYSTEM");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
      out.insert((*it)[1]);
    return out;
  };

  // Twenty processes, four at a time: each opens its incident, is killed, and its incident
  // is closed by the reset.
  std::set<std::string> objects;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<testkit::Child> sleepers(4);
    std::vector<std::string> mine;
    for (auto& s : sleepers) {
      ASSERT_TRUE(s.Start({"sleep", "307.75"}));
      mine.push_back("QORT.LINUX." + std::to_string(s.pid()));
      objects.insert(mine.back());
    }
    ASSERT_TRUE(testkit::Eventually([&] {
      const auto o = opened();
      for (const std::string& m : mine)
        if (o.count(m) == 0) return false;
      return true;
    }, 120000)) << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
    for (auto& s : sleepers) s.Stop();
    ASSERT_TRUE(testkit::Eventually([&] {
      const auto o = opened();
      const auto c = closedBySystem();
      for (const std::string& m : mine)
        if (c.count(o.at(m)) == 0) return false;
      return true;
    }, 120000)) << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
  }
  // One incident per process, no second one beside it.
  EXPECT_EQ(opened().size(), 20u);
  ASSERT_EQ(objects.size(), 20u);

  // The incident list a console reads: all twenty closed by SYSTEM, none open.
  testkit::Session watcher;
  ASSERT_TRUE(watcher.Login(t.server, "ADMIN", testkit::kAdminPassword));
  TDATA_TARGET target;
  target.callback = Ignore;
  HTDATA active = TDATA_Open(watcher.get(), "QORT.ALERTER.ACTIVE", 2, nullptr, target, TDATA_NOTIFY_CALLBACK);
  ASSERT_FALSE(TIPC_IsBadPointer(active)) << StatusTexts() << t.tree.Log("ALERTER");
  std::vector<std::map<std::string, std::string>> rows;
  const auto ours = [&] {
    std::vector<std::map<std::string, std::string>> out;
    for (const auto& r : Incidents(active))
      if (r.count("EventID") != 0 && r.at("EventID") == "SLEEPUP") out.push_back(r);
    return out;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    rows = ours();
    if (rows.size() >= 20) break;
    TIPC_MSG* m = TSESS_GetMessage(watcher.get(), TMSGQ_OLDEST, nullptr, 1, 1, 50);
    if (m == nullptr || TIPC_IsBadPointer(m)) continue;
    if (TDATA_ProcessMessage(watcher.get(), m) == 0) TSESS_FreeMessage(m);
  }
  ASSERT_EQ(rows.size(), 20u) << t.tree.Log("ALERTER");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.at("EventObjectName"));
    EXPECT_EQ(objects.count(r.at("EventObjectName")), 1u);
    EXPECT_EQ(r.at("Status"), "CLOSED");
    EXPECT_EQ(r.at("ClosedBy"), "SYSTEM");
    const std::string object = r.at("EventObjectName");
    EXPECT_EQ(r.at("Keys"), "PID=" + object.substr(object.rfind('.') + 1));
  }
  TDATA_Close(active);
}

}  // namespace
