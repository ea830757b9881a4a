// vzkrepos keeping the history of the real vzknuv's host collections: the stored rows read
// back against ps, free and /proc, and a collector killed and started again by the server
// whose history goes on in the same stores.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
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

TEST(ReposHost, TheHostsCollectionsAreKeptAsTheHostShowsThemAndGoOnAcrossARestartedCollector) {
  testkit::Child sleeper({"sleep", "309.5"});
  ASSERT_TRUE(testkit::Eventually([&] {
    return testkit::ReadWholeFile("/proc/" + std::to_string(sleeper.pid()) + "/cmdline") ==
           std::string("sleep\0" "309.5\0", 12);
  }));
  Repos r;
  // The real NUV agent as the collector, with its own database and a short synch interval
  // so that its batches come every two seconds.
  r.t.tree.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), r.t.NuvDb(), fs::copy_options::overwrite_existing);
  r.t.tree.String("AGENTS/NUV", "CFGFILE", r.t.NuvDb());
  r.t.tree.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
  r.t.tree.Long("Agents/NUV", "DefaultSynchInterval", 2, r.t.NuvDb());
  // Of the host entity, written as the agent registers it (the fixture's entity of the same
  // type keeps the agent from registering one itself).
  {
    HCFG h = TSL_CfgOpen(r.t.tree.cfgPath().c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    TSL_ENTITY e{};
    std::strcpy(e.name, "LINUX");
    e.type = TSL_ENT_NUV;
    ASSERT_EQ(TSL_GetSystemOSVer(e.version, sizeof e.version), 0);
    ASSERT_EQ(TSL_WriteEntityInfo(h, &e), 0);
    TSL_CfgClose(h);
  }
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
  const auto ps = testkit::RunTool({"ps", "-e", "-o", "pid="});
  const long psRows = static_cast<long>(testkit::SplitLines(ps.out).size());
  EXPECT_NEAR(static_cast<long>(p.rows.size()), psRows, 10 + psRows / 10);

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

}  // namespace
