// The RULE statements over real configuration databases: the analyzer's own and two expert
// modules of the type NUV. Replies are compared with the statements' texts, what they wrote
// is read back with cfgtool, and the LIST replies byte for byte with layouts written out here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tanalyze/analyzer.h"
#include "tanalyze/rule_command.h"
#include "testkit/install_tree.h"
#include "tsl/bytes.h"
#include "tsl/cfgtext.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;

// Runs rule and entity statements in this process against three small configuration databases and
// checks replies, stored entries and running rules. The fixture loads the databases into a new
// temporary directory and starts the analyzer state on them without a session. Say reduces a
// status reply to its code and text, Unload reads entries back, and Running lists the slots in
// use. Table replies are compared with bytes built by Layout. Statements within a test build on
// the state left by earlier ones, so their order matters.
constexpr const char* kAnalyzerDb = R"(QOR_INFO,QorName,STRING,QORT
LOGFILE/DEFAULT,LOGGING,LONG,1
LOGFILE/DEFAULT,PATH,STRING,.
AGENTS/HOSTA,TYPE,STRING,OS
AGENTS/HOSTA,SUBTYPE,STRING,NUV
AGENTS/HOSTA,CFGFILE,STRING,hosta.cfg
AGENTS/NUV,TYPE,STRING,OS
AGENTS/NUV,SUBTYPE,STRING,NUV
AGENTS/NUV,CFGFILE,STRING,nuv.cfg
ENTITIES/QORT.HOST1,TYPE,LONG,6
ENTITIES/QORT.HOST1,STDRULE,LONG,0
ENTITIES/QORT.HOST1,CONNECTSTRING,STRING,host1:7
ENTITIES/QORT.HOST1/RULES/R1,ACTIVE,LONG,1
ENTITIES/QORT.HOST1/RULES/R1,DECLARE,STRING,LIMIT = 50 ;
ENTITIES/QORT.HOST2,TYPE,LONG,6
ENTITIES/QORT.HOST2,STDRULE,LONG,1
)";

// R1 in both modules (HOSTA's is found first, and only HOSTA's rules can be applied: it is
// the type's first module); NUV's database gives the type's rule list. FIXED and OLD have
// no EDITABLE, OLD no ENTTYPE.
constexpr const char* kHostaDb = R"(ANALYZER/RULES/R1,ENTTYPE,STRING,NUV
ANALYZER/RULES/R1,DESCRIPTION,STRING,busy cpu
ANALYZER/RULES/R1,COLLECTION,STRING,CPU
ANALYZER/RULES/R1,DECLARE,STRING,LIMIT = 80 ; MODE = fast ;
ANALYZER/RULES/R1,WHERE,STRING,Busy > @LIMIT@
ANALYZER/RULES/R1,PERFORM,STRING,every 1 min
ANALYZER/RULES/R1,CONDITION,STRING,TRUE 1 OF 1
ANALYZER/RULES/R1,EVENTID,STRING,E1
ANALYZER/RULES/R1,EDITABLE,LONG,1
ANALYZER/RULES/OLD,COLLECTION,STRING,CPU
ANALYZER/RULES/OLD,WHERE,STRING,Busy > 99
ANALYZER/RULES/OLD,PERFORM,STRING,every 1 min
ANALYZER/RULES/OLD,CONDITION,STRING,TRUE 1 OF 1
ANALYZER/RULES/OLD,EVENTID,STRING,E0
)";
// FIXED has STDRULE 1, so HOST2, whose own STDRULE is 1, runs it from the start and HOST1 with 0
// does not. The name a1 is lower case here and comes back as A1 in the list replies.
constexpr const char* kNuvDb = R"(ANALYZER/RULES/R1,ENTTYPE,STRING,NUV
ANALYZER/RULES/R1,COLLECTION,STRING,CPU
ANALYZER/RULES/R1,WHERE,STRING,Busy > 1
ANALYZER/RULES/R1,PERFORM,STRING,every 1 min
ANALYZER/RULES/R1,CONDITION,STRING,TRUE 1 OF 1
ANALYZER/RULES/R1,EVENTID,STRING,E1
ANALYZER/RULES/FIXED,ENTTYPE,STRING,NUV
ANALYZER/RULES/FIXED,COLLECTION,STRING,DISK
ANALYZER/RULES/FIXED,WHERE,STRING,Free < 5
ANALYZER/RULES/FIXED,PERFORM,STRING,every 5 min
ANALYZER/RULES/FIXED,CONDITION,STRING,TRUE 1 OF 1
ANALYZER/RULES/FIXED,EVENTID,STRING,E2
ANALYZER/RULES/FIXED,STDRULE,LONG,1
ANALYZER/RULES/a1,ENTTYPE,STRING,NUV
ANALYZER/RULES/a1,COLLECTION,STRING,MEM
ANALYZER/RULES/a1,WHERE,STRING,Free < 1
ANALYZER/RULES/a1,PERFORM,STRING,every 1 min
ANALYZER/RULES/a1,CONDITION,STRING,TRUE 1 OF 1
ANALYZER/RULES/a1,EVENTID,STRING,E3
ANALYZER/RULES/a1,EDITABLE,LONG,1
)";

// A file that cannot be opened reads as an empty string, which Unload relies on for keys without
// entries.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The code is at offset 4 and the text fills the 128 bytes from 12 to the end at 140; strnlen
// stops there when no zero ends it. A reply of another type or size becomes "<type n>", so a
// comparison fails with a readable value instead of reading past the data.
std::string Text(const TANALYZE_REPLY& r) {
  if (r.type != TMSG_TYPE_STATUS || r.data.size() != 140) return "<type " + std::to_string(r.type) + ">";
  const char* t = reinterpret_cast<const char*>(r.data.data() + 12);
  int32_t rc = 0;
  std::memcpy(&rc, r.data.data() + 4, 4);
  return std::to_string(rc) + " " + std::string(t, strnlen(t, 128));
}

class RuleActions : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(0);
    // mkdtemp writes the generated name into this array, so it has to be writable and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vzk_ruleact_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    home_ = fs::current_path();
    // The databases are named by relative paths, also in the CFGFILE entries, so the directory has
    // to change before anything is loaded or opened. The old one is kept for TearDown.
    fs::current_path(dir_);
    Load("analyzer.cfg", kAnalyzerDb);
    Load("hosta.cfg", kHostaDb);
    Load("nuv.cfg", kNuvDb);
    cfg_ = TSL_CfgOpen("analyzer.cfg", TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(cfg_));
    log_ = TSL_LogOpen(cfg_, "ANALYZER");
    // Init already starts rules, and their definitions are in the two module databases, so all
    // three files have to be loaded by now. The null session is enough here because the tests look
    // at entries and slots, not at collected results.
    ASSERT_EQ(TANALYZE_Init("ANALYZER", cfg_, log_, nullptr, 250, &a_), 0);
  }
  // The order is the reverse of SetUp: the state uses the log and the configuration, and the log
  // was opened from the configuration. The process leaves the directory before it is removed, and
  // the error_code form keeps a failed removal from throwing.
  void TearDown() override {
    TANALYZE_Free(a_);
    TSL_LogClose(log_);
    TSL_CfgClose(cfg_);
    TSL_ResetStatus(0);
    fs::current_path(home_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static void Load(const std::string& db, const char* text) {
    {
      // The temporary stream is destroyed at the end of this statement, which flushes and closes
      // the file before the load below reads it.
      std::ofstream("load.txt") << text;
    }
    HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    ASSERT_EQ(TSL_CfgLoadNoPrintfs(h, "load.txt"), 0) << db;
    TSL_CfgClose(h);
  }
  // A refused statement still returns 0 here; its -1 is inside the reply. TANALYZE_EntityCommand
  // differs, as it returns -1 itself for a refused command.
  TANALYZE_REPLY Run(const std::string& text) {
    TANALYZE_REPLY r;
    EXPECT_EQ(TANALYZE_RunRuleCommand(a_, text.c_str(), &r), 0) << text;
    return r;
  }
  std::string Say(const std::string& text) { return Text(Run(text)); }
  // The entries under key as cfgtool unloads them ("" when there are none).
  std::string Unload(const std::string& db, const std::string& key) {
    // Without this, a key that has no entries could show the text of the previous unload instead
    // of an empty string.
    fs::remove("unload.txt");
    // The single quotes hand the option to cfgtool as one shell word. Its output goes to a file so
    // that a failing run can be shown in the test message.
    const std::string cmd = testkit::RootProgram("cfgtool") + " " + db + " '-unload=unload.txt,overwrite,separate," +
                            key + "' > cfgtool.out 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile("cfgtool.out");
    return ReadFile("unload.txt");
  }
  // Gives one line for each slot in use: entity path, collection, interval in seconds, rule name
  // and WHERE with its parameters filled in. "every 1 min" with LIMIT 50 thus reads "CPU 60 R1
  // Busy > 50". Sorting makes the comparison independent of the places entries and slots have in
  // their tables.
  std::vector<std::string> Running() const {
    std::vector<std::string> out;
    for (const TANALYZE_COLLENTRY& e : a_->collections.entries) {
      if (e.inUse == 0) continue;
      for (const TANALYZE_RULESLOT& s : e.slots)
        if (s.inUse != 0) out.push_back(e.entityPath + " " + e.collection + " " + std::to_string(e.interval) + " " + s.name + " " + s.where);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string dir_;
  fs::path home_;
  HCFG cfg_ = nullptr;
  TSL_LOG* log_ = nullptr;
  TANALYZE* a_ = nullptr;
};

// The completed path under which the entity stored as QORT.HOST1 appears in replies and running
// entries.
constexpr const char* kHost1 = "QORT.NUV.QORT.HOST1";

TEST_F(RuleActions, CreateAnswersEachCaseAndWritesTheDefinition) {
  // Holds the five required clauses but no enttype, so used alone it leads to "Entity Type
  // Required!". The missing blank in whereALL is accepted, and ALL is what gets stored.
  const std::string full = "collection C;whereALL;perform every 5 min;condition X > 1;eventid E9;";
  // The missing clauses are collected into one reply, in a fixed order, instead of stopping at the
  // first. An unknown type is reported before them: the ORACLE case lacks all five clauses and
  // names the type alone. The type matches whatever its case, since enttype=nuv gets as far as
  // finding R1.
  const struct {
    std::string text;
    const char* reply;
  } cases[] = {
      {"create rule R1;enttype=ORACLE;", "-1 Entity type 'ORACLE' unknown to this analyzer!"},
      {"create rule N;enttype=NUV;",
       "-1 Invalid Create Request: No Collection. No Where. No Perform. No Condition. No EventID."},
      {"create rule N;enttype=NUV;collection C;perform every 1 min;", "-1 Invalid Create Request: No Where. No Condition. No EventID."},
      {"create rule N;enttype=NUV;collection C;where x;perform p;condition c;", "-1 Invalid Create Request: No EventID."},
      {"create rule N;" + full, "-1 Entity Type Required!"},
      // HOSTA is not the last module of the type: the rule goes to NUV, which holds R1 too.
      {"create rule R1;enttype=nuv;" + full, "-1 Rule R1 already exists!"},
      {"create rule N1;enttype=NUV;" + full, "0 Rule N1 Created!"},
      {"create rule N2;enttype=NUV;" + full + "inactive;stdrule=1;declare a=1;declare b={x;y};nodeclare;message='m';data={d};description='dd';",
       "0 Rule N2 Created!"},
      {"create rule " + std::string(120, 'L') + ";enttype=NUV;" + full, "-1 Key path for LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL is too long!"},
  };
  for (const auto& c : cases) EXPECT_EQ(Say(c.text), c.reply) << c.text;

  // Without the optional clauses a new rule gets ACTIVE 1, STDRULE 0 and EDITABLE 1, while
  // DESCRIPTION, MESSAGE and DATA are not written at all.
  EXPECT_EQ(Unload("nuv.cfg", "ANALYZER/RULES/N1"),
            "ANALYZER/RULES/N1,COLLECTION,STRING,C\n"
            "ANALYZER/RULES/N1,ENTTYPE,STRING,NUV\n"
            "ANALYZER/RULES/N1,WHERE,STRING,ALL\n"
            "ANALYZER/RULES/N1,PERFORM,STRING,every 5 min\n"
            "ANALYZER/RULES/N1,CONDITION,STRING,X > 1\n"
            "ANALYZER/RULES/N1,EVENTID,STRING,E9\n"
            "ANALYZER/RULES/N1,ACTIVE,LONG,1\n"
            "ANALYZER/RULES/N1,STDRULE,LONG,0\n"
            "ANALYZER/RULES/N1,EDITABLE,LONG,1\n");
  // The nodeclare after the two declares discards them, so no DECLARE entry appears. The quotes
  // around 'm' and the braces around {d} delimit the values and are not stored.
  EXPECT_EQ(Unload("nuv.cfg", "ANALYZER/RULES/N2"),
            "ANALYZER/RULES/N2,COLLECTION,STRING,C\n"
            "ANALYZER/RULES/N2,ENTTYPE,STRING,NUV\n"
            "ANALYZER/RULES/N2,DESCRIPTION,STRING,dd\n"
            "ANALYZER/RULES/N2,WHERE,STRING,ALL\n"
            "ANALYZER/RULES/N2,PERFORM,STRING,every 5 min\n"
            "ANALYZER/RULES/N2,CONDITION,STRING,X > 1\n"
            "ANALYZER/RULES/N2,EVENTID,STRING,E9\n"
            "ANALYZER/RULES/N2,MESSAGE,STRING,m\n"
            "ANALYZER/RULES/N2,DATA,STRING,d\n"
            "ANALYZER/RULES/N2,ACTIVE,LONG,0\n"
            "ANALYZER/RULES/N2,STDRULE,LONG,1\n"
            "ANALYZER/RULES/N2,EDITABLE,LONG,1\n");
  // Nothing of the refused ones was written anywhere.
  EXPECT_EQ(Unload("nuv.cfg", "ANALYZER/RULES/N"), "");
  EXPECT_EQ(Unload("hosta.cfg", "ANALYZER/RULES/N1"), "");
}

TEST_F(RuleActions, EditableGuardsDeleteAndRenameButNotCopy) {
  // The steps run in this order on one database. FIXED refuses delete and rename, but its copy
  // FIXED2 is editable, so it can be renamed to F3 and then deleted; the second delete finds
  // nothing.
  const struct {
    const char* text;
    const char* reply;
  } cases[] = {
      {"delete rule FIXED;", "-1 Rule FIXED is not Editable!"},
      {"rename rule FIXED to F2;", "-1 Rule FIXED is not Editable!"},
      {"copy rule FIXED to R1;", "-1 Rule R1 already exists!"},
      {"copy rule FIXED to FIXED2;", "0 Rule FIXED Copied to FIXED2!"},
      {"copy rule NOSUCH to X;", "-1 Rule NOSUCH not found!"},
      {"rename rule FIXED2 to F3;", "0 Rule FIXED2 Renamed to F3!"},
      {"delete rule F3;", "0 Rule F3 Deleted!"},
      {"delete rule F3;", "-1 Rule F3 not found!"},
      {"alter rule NOSUCH;where x;", "-1 Rule NOSUCH not found!"},
  };
  // Stays null unless the copy step was reached, so the check after the loop fails if a changed
  // statement text makes the comparison inside it drop out.
  const char* copied = nullptr;
  for (const auto& c : cases) {
    EXPECT_EQ(Say(c.text), c.reply) << c.text;
    if (std::strstr(c.text, "copy rule FIXED to FIXED2") != nullptr) {
      copied = Unload("nuv.cfg", "ANALYZER/RULES/FIXED2").empty() ? "" : "yes";
      // The copy carries STDRULE 1 over from FIXED and gains ACTIVE 1 and EDITABLE 1, which FIXED
      // has no entries for.
      EXPECT_EQ(Unload("nuv.cfg", "ANALYZER/RULES/FIXED2"),
                "ANALYZER/RULES/FIXED2,COLLECTION,STRING,DISK\n"
                "ANALYZER/RULES/FIXED2,ENTTYPE,STRING,NUV\n"
                "ANALYZER/RULES/FIXED2,WHERE,STRING,Free < 5\n"
                "ANALYZER/RULES/FIXED2,PERFORM,STRING,every 5 min\n"
                "ANALYZER/RULES/FIXED2,CONDITION,STRING,TRUE 1 OF 1\n"
                "ANALYZER/RULES/FIXED2,EVENTID,STRING,E2\n"
                "ANALYZER/RULES/FIXED2,ACTIVE,LONG,1\n"
                "ANALYZER/RULES/FIXED2,STDRULE,LONG,1\n"
                "ANALYZER/RULES/FIXED2,EDITABLE,LONG,1\n");
    }
  }
  EXPECT_NE(copied, nullptr);
  // Renaming and deleting the copy must leave the source where it was.
  EXPECT_NE(Unload("nuv.cfg", "ANALYZER/RULES/FIXED"), "");
  EXPECT_EQ(Unload("nuv.cfg", "ANALYZER/RULES/F3"), "");
}

TEST_F(RuleActions, ChangesReachTheRunningRules) {
  const std::string fixed = "QORT.NUV.QORT.HOST2 DISK 300 FIXED Free < 5";
  // From the start: R1 applied on HOST1 with its LIMIT, FIXED as a standard rule of HOST2.
  EXPECT_EQ(Running(), (std::vector<std::string>{std::string(kHost1) + " CPU 60 R1 Busy > 50", fixed}));

  // ALTER without ENTTYPE restarts it where it runs, under its new collection and interval.
  EXPECT_EQ(Say("alter rule R1;collection CPU2;perform every 2 min;declare LIMIT=70;nodeclare;"), "0 Rule R1 Altered!");
  EXPECT_EQ(Running(), (std::vector<std::string>{std::string(kHost1) + " CPU2 120 R1 Busy > 50", fixed}));
  const std::string altered = Unload("hosta.cfg", "ANALYZER/RULES/R1");
  EXPECT_EQ(altered.find("DECLARE"), std::string::npos) << altered;
  EXPECT_NE(altered.find("ANALYZER/RULES/R1,COLLECTION,STRING,CPU2\n"), std::string::npos) << altered;

  // APPLY with a bare entity name answers with the completed path.
  EXPECT_EQ(Say("apply rule R1 to HOST2;declare LIMIT=7;"), "0 Rule R1 Applied to QORT.NUV.QORT.HOST2!");
  // The declaration is stored in a normal form: LIMIT=7 becomes "LIMIT = 7 ; ", with the trailing
  // blank.
  EXPECT_EQ(Unload("analyzer.cfg", "ENTITIES/QORT.HOST2/RULES/R1"),
            "ENTITIES/QORT.HOST2/RULES/R1,ACTIVE,LONG,1\n"
            "ENTITIES/QORT.HOST2/RULES/R1,DECLARE,STRING,LIMIT = 7 ; \n");
  EXPECT_EQ(Running(), (std::vector<std::string>{std::string(kHost1) + " CPU2 120 R1 Busy > 50",
                                                 "QORT.NUV.QORT.HOST2 CPU2 120 R1 Busy > 7", fixed}));
  // INACTIVE stops it (R1 is no standard rule) and keeps the entry's DECLARE.
  EXPECT_EQ(Say("apply rule R1 to QORT.HOST1;inactive;"), "0 Stdrule R1 activated for QORT.NUV.QORT.HOST1!");
  EXPECT_EQ(Say("apply rule R1 to QORT.NUV.QORT.HOST2;inactive;"), "0 Stdrule R1 activated for QORT.NUV.QORT.HOST2!");
  // Both copies of R1 are stopped, and the standard rule on HOST2 is not touched by it.
  EXPECT_EQ(Running(), std::vector<std::string>{fixed});
  EXPECT_EQ(Unload("analyzer.cfg", "ENTITIES/QORT.HOST2/RULES/R1"),
            "ENTITIES/QORT.HOST2/RULES/R1,ACTIVE,LONG,0\n"
            "ENTITIES/QORT.HOST2/RULES/R1,DECLARE,STRING,LIMIT = 7 ; \n");
  // No declare is given, and the altered definition has none left, so the 50 can come only from
  // the DECLARE that the entity kept while R1 was inactive.
  EXPECT_EQ(Say("apply rule R1 to HOST1;"), "0 Rule R1 Applied to QORT.NUV.QORT.HOST1!");
  EXPECT_EQ(Running(), (std::vector<std::string>{std::string(kHost1) + " CPU2 120 R1 Busy > 50", fixed}));

  // FIXED is refused although HOST2 runs it, because it is not among the rules of the type's first
  // module. A bare NOHOST fails while its path is being completed, whereas a full path gets
  // further and fails at opening the entity's configuration. The two blanks in "Entity
  // QORT.NOHOST" belong to the expected text.
  const struct {
    const char* text;
    const char* reply;
  } failures[] = {
      {"apply rule NOSUCH to HOST1;", "-1 Rule NOSUCH does not exist!"},
      {"apply rule FIXED to HOST1;", "-1 Rule FIXED does not exist!"},
      {"apply rule R1 to NOHOST;", "-1 Entity path NOHOST verification Error occurred!"},
      {"apply rule R1 to QORT.NUV.QORT.NOHOST;", "-1 Unable to open config file for Entity QORT.NUV.QORT.NOHOST!"},
      {"remove rule OLD from HOST2;", "-1 Rule OLD not found for Entity QORT.NUV.QORT.HOST2."},
      {"remove rule R1 from QORT.NUV.QORT.NOHOST;", "-1 Entity  QORT.NOHOST does not exist!"},
      {"list parms rule = NOSUCH;", "-1 Rule NOSUCH not found!"},
      {"list parms rule = NOSUCH entity = HOST1;", "-1 Rule NOSUCH does not exist!"},
      {"list rules entity = NOHOST;", "-1 Entity path NOHOST verification Error occurred!"},
  };
  for (const auto& c : failures) EXPECT_EQ(Say(c.text), c.reply) << c.text;
  // None of the refused statements may start or stop a rule: R1 on HOST1 and FIXED on HOST2
  // remain.
  EXPECT_EQ(Running().size(), 2u);

  // REMOVE stops it on that entity.
  EXPECT_EQ(Say("remove rule R1 from HOST1;"), "0 Rule R1 removed from Entity QORT.NUV.QORT.HOST1.");
  EXPECT_EQ(Running(), std::vector<std::string>{fixed});
  EXPECT_EQ(Unload("analyzer.cfg", "ENTITIES/QORT.HOST1/RULES/R1"), "");

  // DELETE stops it on every entity that runs it.
  EXPECT_EQ(Say("copy rule R1 to MINE;"), "0 Rule R1 Copied to MINE!");
  EXPECT_EQ(Say("apply rule MINE to HOST1;declare LIMIT=3;"), "0 Rule MINE Applied to QORT.NUV.QORT.HOST1!");
  EXPECT_EQ(Say("apply rule MINE to HOST2;declare LIMIT=4;"), "0 Rule MINE Applied to QORT.NUV.QORT.HOST2!");
  // FIXED and MINE on each of the two hosts make three.
  EXPECT_EQ(Running().size(), 3u);
  EXPECT_EQ(Say("delete rule MINE;"), "0 Rule MINE Deleted!");
  EXPECT_EQ(Running(), std::vector<std::string>{fixed});
}

// The layout of a result reply (310) written out field by field: the column records (name,
// label, type, size, width at their offsets), one block, and the rows' cells.
struct Column {
  // Copied to offset 36 of a 128-byte record whose label starts at 96, so a name has at most 60
  // bytes.
  const char* name;
  const char* label;
  // Layout writes a cell of type 3 as a four-byte integer and copies any other cell as text.
  int32_t type;
  // The bytes a cell takes in a row. The sizes add up to the row length and give the cells their
  // offsets; width has no part in either.
  int32_t size;
  int32_t width;
};

// Copies the four bytes in the machine's own order, at any alignment. Nothing is checked, so v
// must already reach to at + 4.
void Put(std::vector<unsigned char>& v, size_t at, int32_t n) { std::memcpy(v.data() + at, &n, 4); }

// Builds the bytes from the front: a four-byte offset, the dictionary, eight bytes of result
// header, twenty of block header and then the rows. For the four parms columns and two rows the
// dictionary has 36 + 4 * 128 = 548 bytes and a row 320, so the whole is 4 + 548 + 8 + 20 + 640 =
// 1220.
std::vector<unsigned char> Layout(const std::vector<Column>& cols, const std::vector<std::vector<std::string>>& rows,
                                  int32_t stamp) {
  const size_t dict = 36 + 128 * cols.size();
  int32_t rowLength = 0;
  for (const Column& c : cols) rowLength += c.size;
  // The zero fill matters, as bytes not written below, such as the rest of a short text cell, are
  // compared as zeros.
  std::vector<unsigned char> v(4 + dict + 8 + 20 + static_cast<size_t>(rowLength) * rows.size(), 0);
  // Tells where the result starts, counted from the front of the reply: 552 for four columns.
  Put(v, 0, static_cast<int32_t>(4 + dict));
  Put(v, 4, static_cast<int32_t>(cols.size()));
  Put(v, 16, 1);
  int32_t offset = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    const size_t at = 4 + 36 + 128 * i;
    Put(v, at + 0, cols[i].type);
    Put(v, at + 12, cols[i].size);
    Put(v, at + 16, cols[i].width);
    // Each column starts where the one before it ended: sizes 32, 128 and 4 give the offsets 0, 32
    // and 160.
    Put(v, at + 28, offset);
    std::memcpy(v.data() + at + 36, cols[i].name, std::strlen(cols[i].name));
    std::memcpy(v.data() + at + 96, cols[i].label, std::strlen(cols[i].label));
    offset += cols[i].size;
  }
  const size_t result = 4 + dict;
  Put(v, result + 0, 1);
  // The stamp stands in the result header and again in the block header, so a reply matches only
  // when its two stamps are equal.
  Put(v, result + 4, stamp);
  Put(v, result + 8 + 4, static_cast<int32_t>(rows.size()));
  Put(v, result + 8 + 8, rowLength);
  Put(v, result + 8 + 12, stamp);
  size_t at = result + 28;
  for (const auto& row : rows) {
    for (size_t i = 0; i < cols.size(); ++i) {
      // The cell has to fit its column: a longer text would run into the next cell, and in the
      // last cell of the last row past the end of the vector.
      if (cols[i].type == 3) Put(v, at, std::atoi(row[i].c_str()));
      else std::memcpy(v.data() + at, row[i].data(), row[i].size());
      at += static_cast<size_t>(cols[i].size);
    }
  }
  return v;
}

// Reads the stamp from the reply itself, as the test cannot know it beforehand: four bytes after
// the result's start, whose offset is in the first four bytes. A reply too short for it gives 0.
// The first offset is read without a check, so the data must have at least four bytes.
int32_t Stamp(const TANALYZE_REPLY& r) {
  const int32_t off = tsl::Load32(r.data.data());
  return static_cast<size_t>(off) + 8 <= r.data.size() ? tsl::Load32(r.data.data(), size_t(off) + 4) : 0;
}

// Shared by the four list layouts, so changing a size here alters each list that uses the column.
// The entity list, for example, has 32 + 128 + 4 + 4 + 4 + 4 = 176 bytes in a row.
const Column kRuleName{"RuleName", "Rule Name", 11, 32, 20}, kDescription{"Description", "Description", 11, 128, 32},
    kEntType{"EntType", "Entity Type", 11, 16, 16}, kParms{"Parms?", "Parms?", 11, 4, 8},
    kCollection{"Collection", "Collection", 11, 32, 20}, kWhere{"Where", "Where", 11, 256, 64},
    kPerform{"Perform", "Perform", 11, 128, 32}, kCondition{"Condition", "Condition", 11, 128, 32},
    kEventId{"EventID", "EventID", 11, 32, 20}, kMessage{"Message", "Message", 11, 256, 64},
    kApplied{"Applied", "Applied", 3, 4, 8}, kStatus{"Status", "Status", 3, 4, 8}, kEditable{"Editable", "Editable", 3, 4, 8},
    kData{"Data", "Data", 11, 256, 64}, kStdRule{"StdRule", "StdRule", 3, 4, 8}, kParmName{"ParmName", "Parm Name", 11, 32, 20},
    kCurrVal{"CurrVal", "Current Value", 11, 128, 32}, kDefVal{"DefVal", "Default Value", 11, 128, 32};

TEST_F(RuleActions, ListRepliesHaveTheirLayouts) {
  const std::vector<Column> describe = {kRuleName, kDescription, kEntType, kParms,   kCollection,
                                        kWhere,    kPerform,     kCondition, kEventId, kMessage,
                                        kApplied,  kStatus,      kEditable, kData,    kStdRule};
  const std::vector<Column> list = {kRuleName, kDescription, kEntType, kParms, kApplied, kStatus, kEditable, kStdRule};
  const std::vector<Column> entity = {kRuleName, kDescription, kParms, kApplied, kStatus, kStdRule};
  const std::vector<Column> parms = {kParmName, kRuleName, kCurrVal, kDefVal};
  // An unknown rule in list rule gives a table without rows, not a status reply. The entity list
  // shows the rules of HOSTA alone, and only R1 is applied on HOST1. In the parms lists the
  // current value 50 comes from the entity and the default 80 from the rule; MODE is not set on
  // the entity, so its current value is empty.
  const struct {
    const char* text;
    std::vector<Column> cols;
    std::vector<std::vector<std::string>> rows;
    size_t rowLength;
  } cases[] = {
      {"list rule R1;", describe,
       {{"R1", "busy cpu", "NUV", "Y", "CPU", "Busy > @LIMIT@", "every 1 min", "TRUE 1 OF 1", "E1", "", "0", "1", "1", "",
         "0"}},
       1284},
      {"list rule rule = NOSUCH;", describe, {}, 1284},
      // R1 of both modules (the database keeps key names in upper case); a missing ENTTYPE
      // shows ALL.
      {"list rules;", list,
       {{"A1", "", "NUV", "N", "0", "1", "1", "0"},
        {"FIXED", "", "NUV", "N", "0", "1", "0", "1"},
        {"OLD", "", "ALL", "N", "0", "1", "0", "0"},
        {"R1", "busy cpu", "NUV", "Y", "0", "1", "1", "0"},
        {"R1", "", "NUV", "N", "0", "1", "0", "0"}},
       196},
      {"list rules entity = HOST1;", entity,
       {{"OLD", "", "N", "0", "0", "0"}, {"R1", "busy cpu", "Y", "1", "1", "0"}}, 176},
      {"list parms rule = R1;", parms, {{"LIMIT", "R1", "", "80"}, {"MODE", "R1", "", "fast"}}, 320},
      {"list parms rule = R1 entity = QORT.HOST1;", parms, {{"LIMIT", "R1", "50", "80"}, {"MODE", "R1", "", "fast"}}, 320},
      {"list parms entity = HOST1;", parms, {{"LIMIT", "R1", "50", "80"}, {"MODE", "R1", "", "fast"}}, 320},
  };
  for (const auto& c : cases) {
    const TANALYZE_REPLY r = Run(c.text);
    // This has to stop the test, because the code below reads offsets out of the data that a
    // status reply does not have.
    ASSERT_EQ(r.type, TMSG_TYPE_RESULTDICT) << c.text << " " << Text(r);
    size_t length = 0;
    for (const Column& col : c.cols) length += static_cast<size_t>(col.size);
    // Checks the test's own column table against the row length written out in the case, before
    // the reply is compared with it.
    EXPECT_EQ(length, c.rowLength);
    const std::vector<unsigned char> expected = Layout(c.cols, c.rows, Stamp(r));
    // Ends as the offset of the first differing byte, or as the shorter length when there is none.
    // Both checks below are needed: reaching the end of the expected bytes does not rule out extra
    // ones after them.
    size_t first = 0;
    while (first < r.data.size() && first < expected.size() && r.data[first] == expected[first]) ++first;
    EXPECT_EQ(r.data.size(), expected.size()) << c.text;
    std::string names;
    int32_t at = 0, rows = 0, rowLength = 0;
    // These values come from the reply and serve the failure message alone. The row count is at 12
    // from the result's start, which is 8 bytes of result header plus 4 into the block.
    std::memcpy(&at, r.data.data(), 4);
    std::memcpy(&rows, r.data.data() + at + 12, 4);
    std::memcpy(&rowLength, r.data.data() + at + 16, 4);
    // Works because RuleName is the first column of these tables, or ParmName for parms, and a
    // zero ends each name within its cell.
    for (int32_t i = 0; i < rows; ++i) names += std::string(reinterpret_cast<const char*>(r.data.data() + at + 28 + i * rowLength)) + " ";
    EXPECT_EQ(first, expected.size()) << c.text << ": the first difference; rows " << names;
  }
}

TEST_F(RuleActions, ListEntitiesAndEntityCommands) {
  std::vector<TANALYZE_REPLY> replies;
  // Unlike the rule lists, this answer comes as two replies, first the dictionary and then the
  // result, so neither has the leading four-byte offset.
  ASSERT_EQ(TANALYZE_EntityCommand(a_, "LIST ENTITIES", &replies), 0);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].type, TMSG_TYPE_DICT);
  EXPECT_EQ(replies[1].type, TMSG_TYPE_RESULT);
  // The 36-byte header and one 128-byte record for each of the ten columns make 1316 bytes.
  ASSERT_EQ(replies[0].data.size(), 36u + 10 * 128);
  // The offsets are the running sum of the sizes: 4 + 32 + 64 puts Remote at 100. The last column
  // starts at 236 and has 4 bytes, which gives the row length of 240 used below.
  const struct {
    const char* name;
    const char* label;
    int32_t type, size, offset;
  } cols[] = {{"Type", "Type", 3, 4, 0},
              {"QOR", "QOR", 11, 32, 4},
              {"EntityID", "Entity ID", 11, 64, 36},
              {"Remote", "Remote", 3, 4, 100},
              {"Version", "Version", 11, 32, 104},
              {"ConnectString", "Connect String", 11, 32, 136},
              {"PublicUser", "Pub User", 11, 32, 168},
              {"Attributes", "Attributes", 11, 32, 200},
              {"StdRule", "StdRule", 3, 4, 232},
              {"StdStore", "StdStore", 3, 4, 236}};
  const unsigned char* d = replies[0].data.data();
  for (size_t i = 0; i < 10; ++i) {
    int32_t type, size, offset;
    std::memcpy(&type, d + 36 + 128 * i, 4);
    std::memcpy(&size, d + 36 + 128 * i + 12, 4);
    std::memcpy(&offset, d + 36 + 128 * i + 28, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 36 + 128 * i + 36)), cols[i].name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 36 + 128 * i + 96)), cols[i].label);
    EXPECT_EQ(type, cols[i].type);
    EXPECT_EQ(size, cols[i].size);
    EXPECT_EQ(offset, cols[i].offset);
  }
  const std::vector<unsigned char>& res = replies[1].data;
  // The rows start at 28, after 8 bytes of result header and 20 of block header.
  ASSERT_EQ(res.size(), 28u + 2 * 240);
  int32_t rows, rowLength, type, std1;
  std::memcpy(&rows, res.data() + 12, 4);
  std::memcpy(&rowLength, res.data() + 16, 4);
  std::memcpy(&type, res.data() + 28, 4);
  // The StdRule cell of the second row: 28 + 240 + 232 = 500. It belongs to HOST2, which has 1 in
  // the database.
  std::memcpy(&std1, res.data() + 28 + 240 + 232, 4);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(rowLength, 240);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(res.data() + 28 + 4)), "QORT");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(res.data() + 28 + 36)), "HOST1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(res.data() + 28 + 136)), "host1:7");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(res.data() + 28 + 240 + 36)), "HOST2");
  EXPECT_EQ(std1, 1);

  // A verb of a wrong second word changes nothing.
  ASSERT_EQ(TANALYZE_EntityCommand(a_, "DELETE ENTITIES QORT.HOST1", &replies), -1);
  // The vector is reused for each command, and its first element is the new reply, so earlier
  // replies do not stay in front of it.
  EXPECT_EQ(Text(replies[0]), "-1 Error: Expected ENTITY but got ENTITIES");
  // ALTER restarts the entity's rules; DELETE stops them before the entity goes.
  ASSERT_EQ(TANALYZE_EntityCommand(a_, "ALTER ENTITY QORT.HOST1 STDRULE 1", &replies), 0);
  EXPECT_EQ(Text(replies[0]), "0 ALTER QORT.HOST1 successfull!");
  // With STDRULE now 1, HOST1 runs FIXED besides R1, which keeps the LIMIT of 50 stored for the
  // entity.
  EXPECT_EQ(Running(), (std::vector<std::string>{std::string(kHost1) + " CPU 60 R1 Busy > 50",
                                                 std::string(kHost1) + " DISK 300 FIXED Free < 5",
                                                 "QORT.NUV.QORT.HOST2 DISK 300 FIXED Free < 5"}));
  ASSERT_EQ(TANALYZE_EntityCommand(a_, "DELETE ENTITY QORT.HOST1", &replies), 0);
  EXPECT_EQ(Text(replies[0]), "0 DELETE QORT.HOST1 successfull!");
  EXPECT_EQ(Running(), std::vector<std::string>{"QORT.NUV.QORT.HOST2 DISK 300 FIXED Free < 5"});
  // The entries below the entity go with it, its RULES among them.
  EXPECT_EQ(Unload("analyzer.cfg", "ENTITIES/QORT.HOST1"), "");
  ASSERT_EQ(TANALYZE_EntityCommand(a_, "CREATE ENTITY QORT.HOST3 TYPE NUV", &replies), 0);
  EXPECT_EQ(Text(replies[0]), "0 CREATE QORT.HOST3 successfull!");
  // The same statement again must fail on the entity that the first one wrote.
  ASSERT_EQ(TANALYZE_EntityCommand(a_, "CREATE ENTITY QORT.HOST3 TYPE NUV", &replies), -1);
  EXPECT_EQ(Text(replies[0]), "-1 Entity QORT.HOST3 already exists");

  // No entities: the dictionary and an empty block.
  for (const char* e : {"QORT.HOST2", "QORT.HOST3"}) TSL_CfgDelete(cfg_, "ENTITIES", e, 1);
  // The two entities were deleted directly in the database, so this holds only if the list is read
  // from there again. The verb is accepted in lower case as well.
  ASSERT_EQ(TANALYZE_EntityCommand(a_, "list entities", &replies), 0);
  ASSERT_EQ(replies.size(), 2u);
  // Just the 8 and 20 bytes of the two headers, with no row behind them.
  EXPECT_EQ(replies[1].data.size(), 28u);
}

}  // namespace
