// vzkanlz under the real server with an expert module: its rules started at start-up, and the
// standard-rule reset asked for with cfgtool while it runs, its check driven by the agent's
// clock (the offset file of tsl/clock.h).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testkit/install_tree.h"
#include "tsl/cfgtext.h"

namespace {

namespace fs = std::filesystem;
using testkit::InstallTree;
using testkit::QorServer;

// The table the log shows after the last heading of that name, without the line heads.
std::string TableFromLog(const std::string& log, const std::string& heading) {
  const size_t at = log.rfind("Collection table " + heading + ":");
  if (at == std::string::npos) return "<no table>";
  std::istringstream in(log.substr(log.find('\n', at) + 1));
  std::string table;
  for (std::string line; std::getline(in, line);) {
    // "2024/01/02 03:04:05,ANALYZER,3,<text>"
    size_t p = 0;
    for (int commas = 0; commas < 3 && p != std::string::npos; ++commas) p = line.find(',', p + 1);
    if (p == std::string::npos) continue;
    const std::string text = line.substr(p + 1);
    if (text == "End of collection table") return table;
    table += text + "\n";
  }
  return "<unfinished table>";
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class AnalyzerRules : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.DefineAgent("ANALYZER", testkit::RootProgram("vzkanlz"));
    tree_.Install(testkit::RootProgram("cfgtool"));
    // The expert module of the type NUV, a collection agent that the server does not start.
    HCFG h = TSL_CfgOpen((tree_.root() + "/cfg/nuv.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_EQ(TSL_CfgLoadNoPrintfs(h, (std::string(VZK_SOURCE_DIR) + "/agents/analyzer/tests/fixtures/nuv.txt").c_str()), 0);
    TSL_CfgClose(h);
    // As the default configuration defines NUV (its type and subtype make it the module).
    ASSERT_TRUE(tree_.DefineShippedAgent("NUV", testkit::RootProgram("vzknuv"), "../cfg/nuv.cfg"));
    tree_.Long("AGENTS/NUV", "AutoStart", 0);
    tree_.Long("ENTITIES/QORT.HOST1", "TYPE", 6);
    tree_.Long("ENTITIES/QORT.HOST1", "STDRULE", 1);
    clock_ = tree_.root() + "/clock.txt";
    MoveClock(0);
    setenv("VZK_CLOCK_OFFSET_FILE", clock_.c_str(), 1);
  }
  void TearDown() override { unsetenv("VZK_CLOCK_OFFSET_FILE"); }

  // A new offset file renamed over the old one: the agent never reads half a file.
  void MoveClock(long seconds) {
    const std::string next = clock_ + ".new";
    std::ofstream(next) << seconds << "\n";
    fs::rename(next, clock_);
  }
  int CfgTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {tree_.bin() + "/cfgtool"};
    argv.insert(argv.end(), args.begin(), args.end());
    vzk::os::Process p = tree_.Start(argv, {}, "cfgtool.out");
    return InstallTree::Finish(p);
  }
  int32_t StdRuleReset() {
    HCFG h = TSL_CfgOpen(tree_.cfgPath().c_str(), 0);
    int32_t v = -1, def = -2;
    TSL_CfgRead(h, "Agents/ANALYZER", "StdRuleReset", T_LONG, 4, &def, &v, nullptr);
    TSL_CfgClose(h);
    return v;
  }
  std::string Log() const { return tree_.Log("ANALYZER"); }

  InstallTree tree_;
  QorServer server_{tree_};
  std::string clock_;
};

const char* const kStdIdle =
    "entry QORT.NUV.QORT.HOST1 collection MEM interval 5 perform 0 data none slots 1\n"
    "  slot 0 STDIDLE multi-row\n"
    "    where Free < 10\n"
    "    message none\n"
    "    eventid MEM_LOW\n"
    "    data none\n"
    "    condition event; match TRUE 1 OF 1; skip 0\n";

std::string StdMem(const std::string& condition) {
  return "entry QORT.NUV.QORT.HOST1 collection MEM interval 30 perform 0 data none slots 1\n"
         "  slot 0 STDMEM multi-row\n"
         "    where Used > 95\n"
         "    message none\n"
         "    eventid MEM_USED\n"
         "    data none\n"
         "    condition " + condition + "\n";
}

TEST_F(AnalyzerRules, StandardRuleResetAskedWhileRunning) {
  tree_.Long("Agents/ANALYZER", "StdRuleResetSecs", 10);
  tree_.Long("Agents/ANALYZER", "StdRuleReset", 1);
  ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
  ASSERT_TRUE(tree_.WaitForLog("ANALYZER", "End of collection table")) << Log();

  // Asked before the start: cleared, and the start's rules are the only ones.
  EXPECT_EQ(StdRuleReset(), 0);
  const std::string standard = kStdIdle + StdMem("set; match TRUE FOR 60 s unit MIN window 4; reset FALSE FOR 60 s "
                                                 "unit MIN window 4 (default); skip 0");
  EXPECT_EQ(TableFromLog(Log(), "after start-up"), standard) << Log();
  EXPECT_NE(Log().find("Loc=11000010,Rc=0,No=0,Using the floor value StdRuleResetSecs of 30 secs!"), std::string::npos);
  EXPECT_NE(Log().find("Loc=11010015,Rc=0,No=0,SYNCHINTERVAL set to 30 sec (30 secs)!"), std::string::npos);

  // The first check, 30 seconds on: nothing asked, so nothing restarts.
  MoveClock(31);
  ASSERT_TRUE(tree_.WaitForLog("ANALYZER", "Loc=11000100,Rc=0,No=0,Using the floor value StdRuleResetSecs of 30 secs!"))
      << Log();
  EXPECT_EQ(Log().find("Processing StdRuleReset!"), std::string::npos);

  // A changed definition and the request, both written with cfgtool while the agent runs.
  ASSERT_EQ(CfgTool({"../cfg/nuv.cfg", "-write=ANALYZER/RULES/STDMEM,CONDITION,string,SET TRUE FOR 2 MIN;"}), 0)
      << tree_.Output("cfgtool.out");
  ASSERT_EQ(CfgTool({"../cfg/vzkscom.cfg", "-write=Agents/ANALYZER,StdRuleReset,long,1;"}), 0)
      << tree_.Output("cfgtool.out");
  EXPECT_EQ(StdRuleReset(), 1);
  const size_t from = Log().size();
  MoveClock(62);
  ASSERT_TRUE(tree_.WaitForLog("ANALYZER", "Loc=11000050,Rc=0,No=0,Processing StdRuleReset!", 30000, from)) << Log();
  ASSERT_TRUE(tree_.WaitForLog("ANALYZER", "End of collection table", 30000, from)) << Log();
  // Every standard rule stopped and started again: the new definition is running.
  const std::string after = Log().substr(from);
  EXPECT_EQ(Count(after, "No active rules. Stopping collection for MEM"), 2u) << after;
  EXPECT_EQ(TableFromLog(after, "after StdRuleReset"),
            kStdIdle + StdMem("set; match TRUE FOR 120 s unit MIN window 6; reset FALSE FOR 120 s unit MIN window 6 "
                              "(default); skip 0"))
      << after;
  EXPECT_TRUE(testkit::Eventually([&] { return StdRuleReset() == 0; }));
  // Still the one process, answering its server.
  EXPECT_EQ(server_.Stop(), 0);
  EXPECT_TRUE(tree_.WaitForLog("ANALYZER", "ANALYZER shut down")) << Log();
}

}  // namespace
