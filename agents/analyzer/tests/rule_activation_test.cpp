// The analyzer's start over real configuration databases loaded from the texts in
// fixtures/: its settings, expert modules and the collection table of every applied rule;
// requests for single rules, deactivation, and the standard-rule reset on the moved clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tanalyze/analyzer.h"
#include "tsl/cfgtext.h"
#include "tsl/clock.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string and raises no failure here; the caller's
// comparison then fails and shows it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// SetUp moves the working directory before it loads any fixture, so the path is built on
// VZK_SOURCE_DIR, which has to be absolute for this to work.
std::string Fixture(const std::string& name) {
  return std::string(VZK_SOURCE_DIR) + "/agents/analyzer/tests/fixtures/" + name;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// The record starts zeroed, so if the call fills nothing in, location 0 and an empty text come
// back instead of stack garbage.
TSL_STATUS Top() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s;
}

// A folder of its own with the databases of the fixtures, the analyzer's open with its log.
class Analyzer : public ::testing::Test {
 protected:
  // The status stack and the clock offset outlive a single test, so both are reset here and again
  // in TearDown. The move into the new folder comes before any database is opened, because all
  // database names are relative and the log is read from this folder too.
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(0);
    TSL_ClockSetOffset(0);
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/vzk_analyzer_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    home_ = fs::current_path();
    fs::current_path(dir_);
    // Load closes each database again; only analyzer.cfg is then opened for the length of the
    // test.
    for (const char* db : {"analyzer", "nuv", "hosta", "vuv"}) Load(std::string(db) + ".cfg", std::string(db) + ".txt");
    cfg_ = TSL_CfgOpen("analyzer.cfg", TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(cfg_));
    log_ = TSL_LogOpen(cfg_, "ANALYZER");
    ASSERT_NE(log_, nullptr);
  }
  // The order matters: the analyzer was given the log and the database handle, and the log was
  // opened over that handle, so they go in reverse order of their making. A test that starts no
  // analyzer in a_ passes null to TANALYZE_Free here.
  void TearDown() override {
    TANALYZE_Free(a_);
    TSL_LogClose(log_);
    TSL_CfgClose(cfg_);
    TSL_ResetStatus(0);
    TSL_ClockSetOffset(0);
    // Leave the folder before it is deleted. The error_code form of remove_all keeps a failed
    // clean-up from throwing out of the test.
    fs::current_path(home_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A fatal assertion here ends only Load and not its caller, since it returns from the function
  // it stands in.
  static void Load(const std::string& db, const std::string& text) {
    HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    // EXPECT and not ASSERT, so that the handle is still closed when a fixture fails to load.
    EXPECT_EQ(TSL_CfgLoadNoPrintfs(h, Fixture(text).c_str()), 0) << text;
    TSL_CfgClose(h);
  }
  // Goes through a handle of its own, which also works on analyzer.cfg while cfg_ has it open. The
  // length passed includes the terminating zero of the string.
  static void Write(const std::string& db, const std::string& parent, const char* name, const std::string& value) {
    HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
    TSL_CfgWrite(h, parent.c_str(), name, T_STRING, static_cast<long>(value.size() + 1), value.c_str());
    TSL_CfgClose(h);
  }
  // The value is an int32_t because the length given for T_LONG is 4 bytes; a long would be 8 on
  // 64-bit Linux.
  void SetLong(const std::string& parent, const char* name, int32_t v) {
    TSL_CfgWrite(cfg_, parent.c_str(), name, T_LONG, 4, &v);
  }
  int32_t GetLong(const std::string& parent, const char* name) {
    // Two different marks keep a missing value apart from a stored 0: -98 is handed in as the
    // default, and -99 remains if the read writes nothing at all.
    int32_t v = -99, def = -98;
    TSL_CfgRead(cfg_, parent.c_str(), name, T_LONG, 4, &def, &v, nullptr);
    return v;
  }

  // As in Load, a failed assertion leaves only Start. The status text is printed because the
  // reason for a failed start is on the status stack.
  void Start() { ASSERT_EQ(TANALYZE_Init("ANALYZER", cfg_, log_, nullptr, 250, &a_), 0) << Top().text; }
  std::string Dump() const { return TANALYZE_DumpCollectionTable(a_); }
  // Read afresh from disk on every call, so a text taken earlier does not grow with the log.
  std::string Log() const { return ReadFile(dir_ + "/ANALYZER.log"); }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
  // Joins location and text so that one comparison checks both. An empty string means that the
  // analyzer holds no failure.
  std::string LastFailure() const {
    TSL_STATUS s{};
    if (TANALYZE_LastFailure(a_, &s) == 0) return "";
    return std::to_string(s.location) + " " + s.text;
  }
  // The interval is part of the key, so one collection can have several entries on the same
  // entity. The collection name matches without regard to case: the tests ask for "load" where the
  // dump shows LOAD. Null means no such entry.
  const TANALYZE_COLLENTRY* Entry(const char* path, const char* collection, int32_t interval) const {
    return TANALYZE_FindCollEntry(a_, path, collection, interval);
  }

  std::string dir_;
  fs::path home_;
  HCFG cfg_ = nullptr;
  TSL_LOG* log_ = nullptr;
  TANALYZE* a_ = nullptr;
  // End of the log text already checked, for a test that starts several analyzers on the same log.
  size_t from_ = 0;
};

constexpr const char* kHost1 = "QORT.NUV.QORT.HOST1";
constexpr const char* kHost2 = "QORT.NUV.QORT.HOST2";

TEST_F(Analyzer, StartBuildsTheCollectionTableOfEveryAppliedRule) {
  Start();
  EXPECT_EQ(Dump(), ReadFile(Fixture("table_after_start.txt"))) << Log();
  EXPECT_EQ(a_->serverName, "QORT");
  EXPECT_EQ(a_->collections.inUse, 8);
  // The vector has the size of one whole growth step while only 8 of its entries are in use, so
  // inUse and not size() tells how many there are.
  EXPECT_EQ(a_->collections.entries.size(), TANALYZE_TABLE_STEP);

  // Agents of the types PRIMARY and OS only, in the database's order; CFGFILE trimmed.
  std::vector<std::string> modules;
  for (const TANALYZE_EXPERTMODULE& m : a_->experts)
    modules.push_back(m.agentName + ":" + m.subtype + ":" + m.cfgFile + (m.handle != nullptr ? ":open" : ":closed"));
  EXPECT_EQ(modules, (std::vector<std::string>{"HOSTA:NUV:hosta.cfg:open", "NUV:nuv:nuv.cfg:open",
                                               "ORACLE:ORACLE:nosuchdir/oracle.cfg:closed", "VUV:VUV:vuv.cfg:open"}));

  // Each text is looked for anywhere in the log, so their order is not checked. The 20 seconds in
  // the last one are the SYNCHINTERVAL reported further up, which serves as the default interval.
  const char* lines[] = {
      "No Type found in Common cfg file for Agent ZNOTYPE!",
      "Loc=11080040,Rc=-1,No=0,Error opening config database nosuchdir/oracle.cfg",
      "Loc=11010015,Rc=0,No=0,SYNCHINTERVAL set to 20 sec (20 secs)!",
      "Loc=11010015,Rc=0,No=0,RETRYINTERVAL set to 30 sec (30 secs)!",
      "Loc=11010016,Rc=-1,No=0,Error retrieving rules for VUV !  Rules will not be processed for VUV",
      "Loc=11010017,Rc=-1,No=0,Unknown entity type 5 for entity QORT.ODD!",
      "Loc=11090060,Rc=-1,No=0,Rule Def DEFOFF status set as inactive in expert module!",
      "Loc=11090070,Rc=-1,No=0,No Collection found for Rule Def NOCOLL!",
      // A rule that does not compile leaves its slot free; its entry stays.
      "Loc=8100020,Rc=-1,No=0,Syntax Error(1,8):Missing OF",
      "Loc=11040020,Rc=-1,No=0,Error parsing Condition clause for rule name BADCOND!",
      "Loc=11090065,Rc=-1,No=0,TANALYZE_AddRule failed for entity QORT.NUV.QORT.HOST2, rule BADCOND!",
      "Loc=8100020,Rc=-1,No=0,Multi-row and Uni-row specifications cannot coexist in the same where clause!",
      "Where clause has mixture of single-row and multi-row clauses for rule MIXED!",
      "ANALYZER,2,Loc=11090068,Rc=0,No=0,PERFORM text 'hourly' of rule ODDPERFORM does not begin with every: "
      "the default interval of 20 secs is used",
  };
  for (const char* l : lines) EXPECT_TRUE(Logged(l)) << l << "\n" << Log();
  // The AddRule reasons go to the log at level 1, the activation's own line at level 2.
  EXPECT_TRUE(Logged("ANALYZER,1,Loc=11040020")) << Log();
  EXPECT_TRUE(Logged("ANALYZER,2,Loc=11090065")) << Log();
  // The failures above were logged and taken off the status stack again; a start that skips bad
  // rules leaves nothing there for its caller.
  EXPECT_EQ(TSL_GetStatusCount(), 0) << Log();
}

// A rule that is skipped still gives return code 0, with the reason in LastFailure; -1 is kept for
// a path that cannot be completed. The steps build on each other: slot numbers and counts further
// down depend on the activations before them.
TEST_F(Analyzer, RequestsForOneRuleAndDeactivation) {
  Start();
  const std::string start = Dump();

  // A request refuses what the start takes as a standard rule, and says why.
  EXPECT_EQ(TANALYZE_ActivateRule(a_, "QORT.HOST1", "STDIDLE", 1), 0);
  EXPECT_EQ(LastFailure(), "11090050 Applied rule STDIDLE status set as inactive for QORT.NUV.QORT.HOST1!");
  EXPECT_TRUE(Logged("Loc=11090010,Rc=0,No=0,Activating applied rule STDIDLE for entity QORT.NUV.QORT.HOST1!"));
  EXPECT_EQ(TANALYZE_ActivateRule(a_, "QORT.HOST1", "STDMEM", 1), 0);
  EXPECT_EQ(LastFailure(), "11090040 Applied rule STDMEM entry not found for QORT.NUV.QORT.HOST1!");
  // The only module of the type cannot be opened: the rule is skipped.
  EXPECT_EQ(TANALYZE_ActivateRule(a_, "QORT.ORA1", "ORARULE", 1), 0);
  EXPECT_EQ(LastFailure(), "11090030 Rule ORARULE not found in Expert modules!");
  EXPECT_TRUE(Logged("Loc=11090030,Rc=-1,No=0,Rule ORARULE not found in Expert modules!"));
  // None of the refused requests may have touched the table.
  EXPECT_EQ(Dump(), start);
  // A path that cannot be completed is the caller's to report.
  EXPECT_EQ(TANALYZE_ActivateRule(a_, "QORT.NOPE", "R1", 0), -1);
  EXPECT_EQ(Top().location, 11090005);
  EXPECT_STREQ(Top().text, "Error on CheckEntityFormat for entity QORT.NOPE!");
  TSL_ResetStatus(0);

  // Every activation takes a slot of its own; the block grows past its first 31.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(TANALYZE_ActivateRule(a_, kHost2, "r2", 0), 0);
  // This pointer is kept only while the slots of the entry change. Further down each check looks
  // its entry up again, because an entry can vanish with its last slot.
  const TANALYZE_COLLENTRY* load = Entry(kHost2, "load", 60);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->slotCount, 42);
  EXPECT_EQ(load->slots.size(), 62u);
  EXPECT_NE(Dump().find("entry QORT.NUV.QORT.HOST2 collection LOAD interval 60 perform 0 data none slots 42\n"),
            std::string::npos);
  // Deactivation frees the rule's first slot, which the next activation takes again.
  EXPECT_EQ(TANALYZE_DeactivateRule(a_, kHost2, "R2", 0), 0);
  EXPECT_EQ(load->slotCount, 41);
  // Freed slots are not closed up: slot 1 is empty while slot 2 stays where it was. The request
  // for R2 also matches rules started as r2, and a slot keeps the spelling it was started with.
  EXPECT_EQ(load->slots[1].inUse, 0);
  EXPECT_EQ(load->slots[2].name, "r2");
  EXPECT_EQ(TANALYZE_ActivateRule(a_, kHost2, "R2", 0), 0);
  EXPECT_EQ(load->slots[1].name, "R2");

  // The entry goes with its last slot.
  EXPECT_EQ(TANALYZE_DeactivateRule(a_, kHost2, "DISKMIN", 0), 0);
  ASSERT_NE(Entry(kHost2, "DISK", 300), nullptr);
  EXPECT_EQ(Entry(kHost2, "DISK", 300)->slotCount, 1);
  EXPECT_EQ(TANALYZE_DeactivateRule(a_, kHost2, "DISKSEC", 1), 0);
  EXPECT_EQ(Entry(kHost2, "DISK", 300), nullptr);
  EXPECT_EQ(a_->collections.inUse, 7);
  EXPECT_TRUE(Logged("Loc=11095030,Rc=0,No=0,Deactivating applied rule DISKSEC for entity QORT.NUV.QORT.HOST2!"));
  EXPECT_TRUE(Logged("Loc=11095080,Rc=0,No=0,No active rules. Stopping collection for DISK - 300"));
  EXPECT_EQ(Dump().find("DISK"), std::string::npos);
  // Once more: the rule runs nowhere.
  EXPECT_EQ(TANALYZE_DeactivateRule(a_, kHost2, "DISKSEC", 0), 0);
  EXPECT_EQ(LastFailure(), "11095070 Applied rule DISKSEC not found in collection table for QORT.NUV.QORT.HOST2!");

  // A definition changed since its start still finds its running slot.
  Write("nuv.cfg", "ANALYZER/RULES/HOLD", "PERFORM", "every 1 hour");
  // The changed PERFORM would now give an interval of 3600 seconds, while the slot runs under 600.
  // Looking only under the interval of the present definition would miss it.
  EXPECT_EQ(TANALYZE_DeactivateRule(a_, kHost2, "HOLD", 0), 0);
  ASSERT_NE(Entry(kHost2, "CPU", 600), nullptr);
  EXPECT_EQ(Entry(kHost2, "CPU", 600)->slotCount, 1);
  EXPECT_EQ(Entry(kHost2, "CPU", 600)->slots[1].inUse, 0);

  // The expert module of an entity: the first of its type.
  HCFG module = TANALYZE_FindExpertModule(a_, "QORT.HOST2");
  ASSERT_NE(module, nullptr);
  char eventId[32] = {};
  EXPECT_GT(TSL_CfgRead(module, "ANALYZER/RULES/R1", "EVENTID", T_STRING, sizeof eventId, nullptr, eventId, nullptr), 0);
  EXPECT_STREQ(eventId, "LOAD_HOSTA");
  TSL_CfgClose(module);
  // This message goes to standard output and not to the log, so it has to be captured.
  testing::internal::CaptureStdout();
  EXPECT_EQ(TANALYZE_FindExpertModule(a_, "QORT.ODD"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown type 5 for QORT.ODD/TYPE\n");
}

TEST_F(Analyzer, IntervalSettingsAndTheirFloors) {
  // The two settings treat low values differently. SYNCHINTERVAL keeps 5 and -1 but turns 0 and -5
  // into 15; RETRYINTERVAL lifts 10 and even -1 to 15. Unset, they are 30 and 120 seconds.
  const struct {
    const char* synch;  // NULL: not set
    const char* retry;
    int32_t synchSecs, retrySecs;
    const char* synchLine;
    const char* retryLine;
  } cases[] = {
      {"5 sec", "10 sec", 5, 15, "SYNCHINTERVAL set to 5 sec (5 secs)!", "Using the floor value RETRYINTERVAL of 15 secs!"},
      {"0 sec", "15 sec", 15, 15, "Using the floor value SYNCHINTERVAL of 15 secs!", "RETRYINTERVAL set to 15 sec (15 secs)!"},
      {"-1", "1 hour", -1, 3600, "SYNCHINTERVAL set to -1 (-1 secs)!", "RETRYINTERVAL set to 1 hour (3600 secs)!"},
      {"-5 sec", "2\tMinutes", 15, 120, "Using the floor value SYNCHINTERVAL of 15 secs!",
       "RETRYINTERVAL set to 2\tMinutes (120 secs)!"},
      // A unit nobody knows is not the -1 of "no refresh".
      {"30 secx", "-1", 15, 15, "Invalid time interval secx", "Using the floor value RETRYINTERVAL of 15 secs!"},
      {nullptr, nullptr, 30, 120, "SYNCHINTERVAL set to 30 sec (30 secs)!", "RETRYINTERVAL set to 120 sec (120 secs)!"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Every case gets a new database, so a setting given as null is really absent and not left
    // over from the case before.
    const std::string db = "settings" + std::to_string(++n) + ".cfg";
    HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
    for (const auto& [name, value] : {std::pair{"SYNCHINTERVAL", c.synch}, std::pair{"RETRYINTERVAL", c.retry}}) {
      if (value != nullptr) TSL_CfgWrite(h, "ANALYZER", name, T_STRING, static_cast<long>(std::strlen(value) + 1), value);
    }
    // A local analyzer, freed before its handle is closed; a_ stays null throughout this test.
    TANALYZE* a = nullptr;
    ASSERT_EQ(TANALYZE_Init("ANALYZER", h, log_, nullptr, 250, &a), 0);
    EXPECT_EQ(a->collections.defaultInterval, c.synchSecs) << db;
    EXPECT_EQ(a->retryInterval, c.retrySecs) << db;
    TANALYZE_Free(a);
    TSL_CfgClose(h);
    const std::string log = Log();
    // These databases hold no agents, so this line appears in each start and marks where the
    // case's own output begins. Without from_, the floor line for SYNCHINTERVAL from the second
    // case would also satisfy the fourth.
    const size_t at = log.find("Loc=11080010,Rc=-1,No=0,No Agents found in Common cfg file!", from_);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(c.synchLine, at), std::string::npos) << db << "\n" << log.substr(at);
    EXPECT_NE(log.find(c.retryLine, at), std::string::npos) << db << "\n" << log.substr(at);
    from_ = log.size();
  }
}

TEST_F(Analyzer, NoRefreshIntervalSizesTimeWindowsBySeconds) {
  // Has to be written before Start, which reads the interval while it builds the table.
  Write("analyzer.cfg", "ANALYZER", "SYNCHINTERVAL", "-1");
  // A duration whose samples no window may hold at one a second.
  Write("nuv.cfg", "ANALYZER/RULES/LONGHOLD", "COLLECTION", "MEM");
  Write("nuv.cfg", "ANALYZER/RULES/LONGHOLD", "WHERE", "Used > 1");
  // 1000 hours are 3,600,000 seconds, and so as many samples at one a second, far above the limit
  // of 100000.
  Write("nuv.cfg", "ANALYZER/RULES/LONGHOLD", "CONDITION", "SET TRUE FOR 1000 HOURS");
  Write("nuv.cfg", "ANALYZER/RULES/LONGHOLD", "EVENTID", "LONG");
  Write("nuv.cfg", "ANALYZER/RULES/LONGHOLD", "ENTTYPE", "NUV");
  SetLong("ENTITIES/QORT.HOST1/RULES/LONGHOLD", "ACTIVE", 1);
  Start();
  // The setting itself is the key: entries on the default interval are stored under -1.
  const TANALYZE_COLLENTRY* mem = Entry(kHost1, "MEM", -1);
  ASSERT_NE(mem, nullptr) << Dump();
  // LONGHOLD uses the same collection, so a single slot shows that it was left out while STDMEM
  // was kept.
  EXPECT_EQ(mem->slotCount, 1);
  const TRULECOND& c = mem->slots[0].condition;
  EXPECT_EQ(mem->slots[0].name, "STDMEM");
  EXPECT_EQ(c.matchThreshold, 60);
  // The window is two samples wider than the threshold of 60.
  EXPECT_EQ(c.matchWindow, 62);
  EXPECT_EQ(c.resetThreshold, 60);
  EXPECT_EQ(c.resetWindow, 62);
  EXPECT_TRUE(Logged("Loc=11040030,Rc=-1,No=0,The durations of rule LONGHOLD need more than 100000 samples at -1 secs"))
      << Log();
  EXPECT_NE(Entry(kHost2, "MIXCOLL", -1), nullptr);
}

TEST_F(Analyzer, StandardRuleResetOnTheMovedClock) {
  const std::string agent = "Agents/ANALYZER";
  // Both settings must be in place before PrepareMainLoop, which raises the 10 to the floor of 30
  // seconds and clears the request.
  SetLong(agent, "StdRuleResetSecs", 10);
  SetLong(agent, "StdRuleReset", 1);
  ASSERT_EQ(TANALYZE_PrepareMainLoop("ANALYZER", cfg_, log_, nullptr, 250, &a_), 0) << Top().text;
  // Asked before the start: cleared, the start's own rules are all there is.
  EXPECT_EQ(GetLong(agent, "StdRuleReset"), 0);
  EXPECT_EQ(a_->stdRuleResetSecs, 30);
  EXPECT_TRUE(Logged("Loc=11000010,Rc=0,No=0,Using the floor value StdRuleResetSecs of 30 secs!"));
  const std::string start = ReadFile(Fixture("table_after_start.txt"));
  EXPECT_EQ(Dump(), start);

  // Not due yet; then a check that finds nothing asked.
  EXPECT_EQ(TANALYZE_CheckStdRuleReset(a_), 0);
  EXPECT_FALSE(Logged("Loc=11000100"));
  // Offsets count from the real clock and do not add up: 31 is past the 30 seconds since the
  // start, and the next wait is measured from this check.
  TSL_ClockSetOffset(31);
  EXPECT_EQ(TANALYZE_CheckStdRuleReset(a_), 0);
  EXPECT_TRUE(Logged("Loc=11000100,Rc=0,No=0,Using the floor value StdRuleResetSecs of 30 secs!"));
  EXPECT_FALSE(Logged("Processing StdRuleReset!"));
  EXPECT_EQ(Dump(), start);

  // Asked while running: every rule stops and starts again, on its definition as it is now.
  Write("nuv.cfg", "ANALYZER/RULES/FREQRULE", "DECLARE", "FREQ = every 10 min ; LIMIT = 85 ;");
  // Any value other than 0 may serve as a request; 7 is taken just as 1 is elsewhere.
  SetLong(agent, "StdRuleReset", 7);
  TSL_ClockSetOffset(50);
  EXPECT_EQ(TANALYZE_CheckStdRuleReset(a_), 0);  // 19 seconds after the last check
  // 62 is 31 seconds after the check at 31. The early check at 50 did not restart the wait, or
  // this one would not be due either.
  TSL_ClockSetOffset(62);
  EXPECT_EQ(TANALYZE_CheckStdRuleReset(a_), 1);
  EXPECT_EQ(GetLong(agent, "StdRuleReset"), 0);
  EXPECT_TRUE(Logged("Loc=11000050,Rc=0,No=0,Processing StdRuleReset!"));
  EXPECT_TRUE(Logged("No active rules. Stopping collection for LOAD - 60"));
  // The table must equal the one at the start except for the new limit, which it shows in three
  // spellings; Replace heeds case, so each needs its own call. Entries and slots therefore return
  // in their old order.
  EXPECT_EQ(Dump(), Replace(Replace(Replace(start, "Busy > 80", "Busy > 85"), "limit 80", "limit 85"), "LIMIT=80",
                            "LIMIT=85"));
  const std::string log = Log();
  // Searching from the heading on makes sure that the rows belong to this dump. Each row of the
  // table is a log line of its own at level 3.
  const size_t heading = log.find("ANALYZER,3,Collection table after StdRuleReset:");
  ASSERT_NE(heading, std::string::npos) << log;
  EXPECT_NE(log.find("ANALYZER,3,entry QORT.NUV.QORT.HOST2 collection CPU interval 600", heading), std::string::npos);
  EXPECT_NE(log.find("ANALYZER,3,End of collection table", heading), std::string::npos);
}

TEST_F(Analyzer, ResetCheckIntervalFromItsSetting) {
  const std::string agent = "Agents/ANALYZER";
  SetLong(agent, "StdRuleResetSecs", 45);
  ASSERT_EQ(TANALYZE_PrepareMainLoop("ANALYZER", cfg_, log_, nullptr, 250, &a_), 0) << Top().text;
  EXPECT_TRUE(Logged("Loc=11000010,Rc=0,No=0,StdRuleResetSecs set to 45 secs!"));
  // Set after the start, which would have cleared it. The early check at 43 leaves the request
  // pending for the one at 46.
  SetLong(agent, "StdRuleReset", 1);
  // The real clock runs on beside the offset: the waits keep a margin.
  TSL_ClockSetOffset(43);
  EXPECT_EQ(TANALYZE_CheckStdRuleReset(a_), 0);
  TSL_ClockSetOffset(46);
  EXPECT_EQ(TANALYZE_CheckStdRuleReset(a_), 1);
  // A changed value counts from this check on.
  SetLong(agent, "StdRuleResetSecs", 300);
  SetLong(agent, "StdRuleReset", 1);
  // 46 seconds after the check at 46, so due under the old 45 seconds; with 300 already in force
  // it would have been refused. This check then takes over the 300, and the next is due only from
  // 392 on.
  TSL_ClockSetOffset(92);
  EXPECT_EQ(TANALYZE_CheckStdRuleReset(a_), 1);
  TSL_ClockSetOffset(92 + 298);
  // The reset at 92 cleared the request, so it is made again; the check at 390 comes too early and
  // leaves it for the one at 393.
  SetLong(agent, "StdRuleReset", 1);
  EXPECT_EQ(TANALYZE_CheckStdRuleReset(a_), 0);
  TSL_ClockSetOffset(92 + 301);
  EXPECT_EQ(TANALYZE_CheckStdRuleReset(a_), 1);
}

}  // namespace
