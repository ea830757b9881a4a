// vzkrepos keeping the history of the real vzknuv's host collections: the stored rows read
// back against ps, free and /proc, and a collector killed and started again by the server
// whose history goes on in the same stores.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "repos/trepos.h"
#include "repos_fixture.h"
#include "testkit/host_tools.h"
#include "tsl/entity.h"
#include "tsl/sysinfo.h"

namespace {

namespace fs = std::filesystem;
using namespace repostest;

// One stored record: its time and its rows, each column by name as text.
struct Record {
  int32_t time = 0;
  std::vector<std::map<std::string, std::string>> rows;
};

std::vector<Record> Records(const std::string& path) {
  std::vector<Record> out;
  TSTORE* s = TSTORE_Open(path.c_str(), 0, nullptr);
  if (s == nullptr) return out;
  const TDICT* d = TSTORE_GetStoreDictionary(s);
  TSTORE_ITERATOR* it = TSTORE_getBeginIterator(s, 0);
  TSTORE_ITERATOR* end = TSTORE_getEndIterator(s, 0);
  for (; d != nullptr && !it->equals(it, end); it->next(it)) {
    const TRESULT* r = it->current(it);
    Record rec;
    rec.time = static_cast<int32_t>(TRESULT_getTimeStamp(r));
    for (int32_t c = 0; c < tsl::DictColumnCount(d); ++c) {
      const TDICTCOL* col = tsl::DictColumn(d, c);
      const TDATABLOCK* b = CONST_TRESULT_getBlockById(r, tsl::ColBlock(col));
      if (b == nullptr) continue;
      const int32_t n = tsl::BlockRowCount(b);
      if (rec.rows.size() < static_cast<size_t>(n)) rec.rows.resize(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        const unsigned char* at =
            tsl::BlockRows(b) + static_cast<size_t>(i) * tsl::BlockRowLength(b) + tsl::ColOffset(col);
        std::string v;
        if (tsl::ColType(col) == TSL_TYPE_LONG) {
          v = std::to_string(tsl::Load32(at, 0));
        } else if (tsl::ColType(col) == TSL_TYPE_DOUBLE) {
          double x = 0;
          std::memcpy(&x, at, 8);
          std::ostringstream o;
          o.precision(17);
          o << x;
          v = o.str();
        } else {
          v.assign(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), tsl::ColSize(col)));
        }
        rec.rows[static_cast<size_t>(i)][tsl::ColName(col)] = v;
      }
    }
    out.push_back(std::move(rec));
  }
  it->free(it);
  end->free(end);
  TSTORE_Close(s);
  return out;
}

const std::map<std::string, std::string>* Row(const Record& r, const std::string& column, const std::string& value) {
  for (const auto& row : r.rows) {
    const auto f = row.find(column);
    if (f != row.end() && f->second == value) return &row;
  }
  return nullptr;
}

double Number(const std::map<std::string, std::string>* row, const std::string& column) {
  if (row == nullptr || row->count(column) == 0) return -1;
  return std::stod(row->at(column));
}

// Bytes of a /proc/meminfo line ("MemTotal:  16384 kB").
double MemInfo(const std::string& name) {
  std::istringstream in(testkit::ReadWholeFile("/proc/meminfo"));
  for (std::string line; std::getline(in, line);) {
    const auto w = testkit::SplitWords(line);
    if (w.size() >= 2 && w[0] == name + ":") return std::stod(w[1]) * 1024;
  }
  return -1;
}

// The real NUV agent as the collector, with its own database and a short synch interval
// so that its batches come every two seconds, and the host entity written as the agent
// registers it (the fixture's entity of the same type keeps the agent from registering one
// itself).
void UseTheHost(Repos& r) {
  r.t.tree.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), r.t.NuvDb(), fs::copy_options::overwrite_existing);
  r.t.tree.String("AGENTS/NUV", "CFGFILE", r.t.NuvDb());
  r.t.tree.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
  r.t.tree.Long("Agents/NUV", "DefaultSynchInterval", 2, r.t.NuvDb());
  HCFG h = TSL_CfgOpen(r.t.tree.cfgPath().c_str(), TSL_CFG_READWRITE);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  TSL_ENTITY e{};
  std::strcpy(e.name, "LINUX");
  e.type = TSL_ENT_NUV;
  ASSERT_EQ(TSL_GetSystemOSVer(e.version, sizeof e.version), 0);
  ASSERT_EQ(TSL_WriteEntityInfo(h, &e), 0);
  TSL_CfgClose(h);
}

TEST(ReposHost, TheHostsCollectionsAreKeptAsTheHostShowsThemAndGoOnAcrossARestartedCollector) {
  testkit::Child sleeper({"sleep", "309.5"});
  ASSERT_TRUE(testkit::Eventually([&] {
    return testkit::ReadWholeFile("/proc/" + std::to_string(sleeper.pid()) + "/cmdline") ==
           std::string("sleep\0" "309.5\0", 12);
  }));
  // The processes ps shows before the collection starts and again after its record: those
  // in both lived through it (the suite around this test starts and ends many others).
  const auto psPids = [] {
    std::set<std::string> pids;
    for (const std::string& line : testkit::SplitLines(testkit::RunTool({"ps", "-e", "-o", "pid="}).out)) {
      const auto w = testkit::SplitWords(line);
      if (!w.empty()) pids.insert(w[0]);
    }
    return pids;
  };
  const std::set<std::string> before = psPids();
  Repos r;
  ASSERT_NO_FATAL_FAILURE(UseTheHost(r));
  for (const auto& [name, collection] : {std::pair<std::string, std::string>{"PROCS", "PROCESSES"}, {"GLOBAL", "GLOBALSTATS"}}) {
    const std::string key = "HISTORY/COLLECTIONS/LINUX/" + name;
    r.t.tree.String(key, "COLLECTION", collection);
    r.t.tree.Long(key, "STORETYPE", 4);
    r.t.tree.String(key, "REFRESHINT", "2 seconds");
    r.t.tree.String(key, "OVERDUETIMEOUT", "60 seconds");
    r.t.tree.Long(key, "ENABLED", 1);
  }
  const auto path = [&](const std::string& name) { return r.t.tree.root() + "/data/LINUX/" + name; };
  r.t.tree.Long("QOR_INFO", "MaxWaitForLogin", 10);
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(testkit::Eventually(
      [&] { return Records(path("PROCS")).size() >= 2 && Records(path("GLOBAL")).size() >= 2; }, 120000))
      << r.t.tree.Log("REPOS") << r.t.tree.Log("NUV");

  // The processes: the test's sleeper with its command and parent, about as many as ps shows.
  const auto procs = Records(path("PROCS"));
  const Record& p = procs.back();
  const auto* mine = Row(p, "Pid", std::to_string(sleeper.pid()));
  ASSERT_NE(mine, nullptr) << p.rows.size() << " rows";
  EXPECT_EQ(mine->at("Command"), "sleep 309.5");
  EXPECT_EQ(mine->at("PPid"), std::to_string(getpid()));
  size_t throughout = 0;
  for (const std::string& pid : psPids()) {
    if (before.count(pid) == 0) continue;
    ++throughout;
    EXPECT_NE(Row(p, "Pid", pid), nullptr) << "process " << pid << " lived through the collection";
  }
  EXPECT_GT(throughout, 1u);
  EXPECT_GE(p.rows.size(), throughout);

  // The figures: memory and swap as free and /proc/meminfo give them.
  const auto global = Records(path("GLOBAL"));
  const Record& g = global.back();
  EXPECT_EQ(g.rows.size(), 20u);
  const auto free = testkit::RunTool({"free", "-b"});
  double memTotal = -2, swapTotal = -2;
  for (const std::string& line : testkit::SplitLines(free.out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() >= 2 && w[0] == "Mem:") memTotal = std::stod(w[1]);
    if (w.size() >= 2 && w[0] == "Swap:") swapTotal = std::stod(w[1]);
  }
  EXPECT_NEAR(Number(Row(g, "MetricID", "200"), "Value"), memTotal, 4096);
  EXPECT_NEAR(Number(Row(g, "MetricID", "200"), "Value"), MemInfo("MemTotal"), 4096);
  EXPECT_EQ(Number(Row(g, "MetricID", "220"), "Value"), swapTotal);
  EXPECT_EQ(Number(Row(g, "MetricID", "230"), "Value"), static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN)));
  for (const auto* records : {&procs, &global})
    for (size_t i = 1; i < records->size(); ++i) EXPECT_LT((*records)[i - 1].time, (*records)[i].time);

  // The collector killed and started again by the server: the overdue check attaches both
  // again and their history goes on in the same stores.
  const pid_t first = r.t.server.AgentPid("NUV");
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_GT(r.t.server.AgentPid("NUV", 60000, first), 0) << r.t.tree.Log("QOR");
  ASSERT_TRUE(testkit::Eventually([&] { return r.t.Resolved("QORT.NUV"); }, 60000));
  ASSERT_TRUE(r.Settle());
  const size_t mark = r.t.tree.Log("REPOS").size();
  const int32_t lastProcs = Records(path("PROCS")).back().time;
  const int32_t lastGlobal = Records(path("GLOBAL")).back().time;
  r.t.MoveClock(200);
  for (const char* name : {"PROCS", "GLOBAL"})
    ASSERT_TRUE(r.t.tree.WaitForLog(
        "REPOS", std::string("Restarting repository collection LINUX.") + name + ", because collection is overdue:", 60000,
        mark))
        << r.t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::Eventually([&] {
    const auto a = Records(path("PROCS")), b = Records(path("GLOBAL"));
    return !a.empty() && a.back().time > lastProcs + 100 && !b.empty() && b.back().time > lastGlobal + 100;
  }, 120000)) << r.t.tree.Log("REPOS") << r.t.tree.Log("NUV");
  const auto after = Records(path("PROCS"));
  EXPECT_GT(after.size(), procs.size());
  EXPECT_NE(Row(after.back(), "Pid", std::to_string(sleeper.pid())), nullptr);
  EXPECT_EQ(Row(after.back(), "Pid", std::to_string(first)), nullptr) << "the killed agent is gone";
  for (size_t i = 1; i < after.size(); ++i) EXPECT_LT(after[i - 1].time, after[i].time);
  const auto [dict, rows] = r.List("LIST STORES");
  ASSERT_EQ(Word(rows.data, 12), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const size_t row = 28 + static_cast<size_t>(i) * static_cast<size_t>(Word(rows.data, 16));
    EXPECT_EQ(Word(rows.data, row + 424), TREPOS_STORING) << Text(rows.data, row + 68, 32);
  }
}

// Stores made by commands, under either name of the host entity (LINUX, or QORT.LINUX as
// LIST ENTITIES shows it): kept in a folder of the entity's full name, started PERMANENT so
// that a restart of the server goes on with their history, while one left disabled is
// named in the log at the start; the query agent reads them with Server and Entity from
// that folder's name.
TEST(ReposHost, StoresMadeByCommandGoOnAfterAServerRestartUnderEitherNameOfTheEntity) {
  Repos r;
  ASSERT_NO_FATAL_FAILURE(UseTheHost(r));
  r.t.tree.Long("AGENTS/REPOS", "AutoStart", 1);
  r.t.tree.DefineAgent("QUERY", testkit::RootProgram("vzkqry"), 1, "QUERY");
  r.t.tree.String("AGENTS/QUERY", "CFGFILE", "\"" + r.t.tree.root() + "/cfg/vzkqry.cfg\"");
  r.t.tree.Long("QUERY", "Made", 1, r.t.tree.root() + "/cfg/vzkqry.cfg");
  const auto serving = [&](testkit::Session& s) {
    return testkit::Eventually([&] {
      return s.Resolve("QORT.REPOS", 2000).w[0] != 0 && s.Resolve("QORT.QUERY", 2000).w[0] != 0;
    }, 60000);
  };
  ASSERT_TRUE(r.t.Start(false)) << r.t.tree.Log("QOR");
  ASSERT_TRUE(serving(r.t.admin)) << r.t.tree.Log("QOR");
  r.agent = r.t.admin.Resolve("QORT.REPOS");
  const struct {
    const char* command;
  } commands[] = {
      {"CREATE STORE LINUX.PROCS;COLLECTION=PROCESSES;REFRESH=2 seconds"},
      {"CREATE STORE QORT.LINUX.GLOBAL;COLLECTION=GLOBALSTATS;REFRESH=2 seconds"},
      {"CREATE STORE LINUX.IDLE;COLLECTION=DEVIO"},
      // Each name form finds a store made under the other.
      {"START QORT.LINUX.PROCS PERMANENT"},
      {"START LINUX.GLOBAL PERMANENT"},
  };
  for (const auto& c : commands) {
    const testkit::Reply reply = r.t.admin.Command(c.command, &r.agent);
    EXPECT_EQ(reply.rc, 0) << c.command << ": " << testing::PrintToString(Texts(reply)) << r.t.tree.Log("REPOS");
  }
  // A collection the agent does not have: the refusal says the agent's reason.
  ASSERT_EQ(r.t.admin.Command("CREATE STORE LINUX.NONE;COLLECTION=NOSUCH", &r.agent).rc, 0);
  const std::vector<std::string> refused = Texts(r.t.admin.Command("START LINUX.NONE", &r.agent));
  std::string attach;
  for (const std::string& t : refused)
    if (t.find("Error attaching to collection") != std::string::npos) attach = t;
  EXPECT_NE(attach, "") << testing::PrintToString(refused);
  EXPECT_EQ(attach.find("Rc=0,Loc=0,Error#=0"), std::string::npos) << attach;
  ASSERT_EQ(r.t.admin.Command("STOP LINUX.NONE PERMANENT", &r.agent).rc, 0);
  ASSERT_EQ(r.t.admin.Command("DELETE STORE LINUX.NONE", &r.agent).rc, 0);

  const auto path = [&](const std::string& name) { return r.t.tree.root() + "/data/QORT.LINUX/" + name; };
  ASSERT_TRUE(testkit::Eventually(
      [&] { return !Records(path("PROCS")).empty() && !Records(path("GLOBAL")).empty(); }, 120000))
      << r.t.tree.Log("REPOS") << r.t.tree.Log("NUV");

  // The server and its agents stop and start again: both stores go on.
  const int32_t before = std::max(Records(path("PROCS")).back().time, Records(path("GLOBAL")).back().time);
  ASSERT_EQ(r.t.server.Stop(), 0);
  ASSERT_TRUE(r.t.server.Start(60000)) << r.t.tree.Log("QOR");
  testkit::Session admin;
  ASSERT_TRUE(admin.Login(r.t.server, "ADMIN", testkit::kAdminPassword));
  ASSERT_TRUE(serving(admin)) << r.t.tree.Log("QOR");
  ASSERT_TRUE(testkit::Eventually([&] {
    const auto a = Records(path("PROCS")), b = Records(path("GLOBAL"));
    return !a.empty() && a.back().time > before && !b.empty() && b.back().time > before;
  }, 120000)) << r.t.tree.Log("REPOS") << r.t.tree.Log("NUV");
  // IDLE was made after the first start: only this start can have named it.
  const std::string log = r.t.tree.Log("REPOS");
  EXPECT_NE(log.find("store QORT.LINUX.IDLE is disabled; START QORT.LINUX.IDLE PERMANENT to keep it running"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("store QORT.LINUX.PROCS is disabled"), std::string::npos) << log;

  // Server and Entity of a row are the two parts of the store's folder.
  const TMSG_TRIPLE query = admin.Resolve("QORT.QUERY");
  for (const auto& [column, value] : {std::pair<std::string, std::string>{"server", "QORT"}, {"entity", "LINUX"}}) {
    SCOPED_TRACE(column);
    const TMSG_CMDID id = admin.SendCommand("SELECT " + column + " FROM QORT.LINUX.GLOBAL", &query);
    std::string first, error;
    for (;;) {
      const testkit::Reply reply = admin.Wait(id, 30000);
      if (reply.type == -1) {
        error = "no reply";
        break;
      }
      if (reply.type == TMSG_TYPE_RESULT && first.empty() && Word(reply.data, 12) > 0) first = Text(reply.data, 28, 64);
      if (reply.type == TMSG_TYPE_STATUS && reply.rc < 0) {
        if (reply.rc != -7) error = reply.text;
        break;
      }
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(first, value);
  }
}

}  // namespace
