// Collection definitions read from agent databases loaded from configuration text, from
// user-defined collection files, and the definitions the generated agent database ships.
#include <gtest/gtest.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nuv/collector.h"
#include "nuv/colldefs.h"
#include "nuv/os_tables.h"
#include "nuv/tdbc.h"
#include "tdbc_fixture.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "tsl/cfgtext.h"
#include "tsl/status.h"
#include "tsl/sysinfo.h"

namespace {

namespace fs = std::filesystem;

// The outcome of one definition read: the return code, the definition as the reader left it, and a
// copy of the status entries it wrote. The copy is needed because Def and User reset the status
// before they return.
struct Read {
  int rc = 0;
  TNUV_COLLDEF def;
  std::vector<TSL_STATUS> status;
  // The location and the whole text must agree in the same entry. The entry's position and its rc
  // are not looked at, so tests check those separately through status.back().
  bool Has(long location, const std::string& text) const {
    for (const TSL_STATUS& s : status)
      if (s.location == location && std::string(s.text) == text) return true;
    return false;
  }
  std::string Texts() const {
    std::string t;
    for (const TSL_STATUS& s : status) t += std::to_string(s.location) + " " + s.text + "\n";
    return t;
  }
};

// The status entries, oldest first.
std::vector<TSL_STATUS> Oldest() {
  // tsl::StatusEntries() lists the newest entry first. After the reversal back() is the last entry
  // written, which the tests take as the reader's final word, and size() - 2 is the one before it.
  std::vector<TSL_STATUS> s = tsl::StatusEntries();
  std::reverse(s.begin(), s.end());
  return s;
}

// The name is the same for each entity, so what steers the choice of a definition in these tests
// is the version, the attributes and the type. snprintf cuts a string that is too long for its
// field and still terminates it.
TSL_ENTITY Entity(const char* version, const char* attributes = "", long type = TSL_ENT_NUV) {
  TSL_ENTITY e{};
  std::snprintf(e.name, sizeof e.name, "QORT.HOST");
  std::snprintf(e.version, sizeof e.version, "%s", version);
  std::snprintf(e.attributes, sizeof e.attributes, "%s", attributes);
  e.type = type;
  return e;
}

// An agent database loaded from configuration text, opened as a NUV (or VUV) agent's.
class CollectionDefs : public ::testing::Test {
 protected:
  void SetUp() override { TSL_ResetStatus(1); }
  void TearDown() override {
    TNUV_CloseAgentConfig();
    // An ASSERT in Open can end a test before the system database exists, so system_ may still be
    // null or a bad handle.
    if (!TSL_CfgBadHandle(system_)) TSL_CfgClose(system_);
    // The cap on bind buffers outlives a fixture. Without this line the 4096 set by one test would
    // refuse larger variables in the tests that run after it.
    TNUV_SetMaxBindBufferBytes(TNUV_DEFAULT_MAXBINDBUFFER);
    TSL_ResetStatus(1);
  }
  // Loads the text into a fresh agent database and closes it before OpenAgent registers the path.
  // A failed ASSERT leaves only this method, not the test body that called it.
  void Open(const std::string& text, const char* agent = "NUV") {
    const std::string agentFile = dir_.path() + "/agent.cfg", textFile = dir_.path() + "/agent.txt";
    std::ofstream(textFile) << text;
    HCFG a = TSL_CfgOpen(agentFile.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(a));
    ASSERT_EQ(TSL_CfgLoadNoPrintfs(a, textFile.c_str()), 0);
    TSL_CfgClose(a);
    OpenAgent(agentFile, agent);
  }
  // The agent's own key gets the CFGFILE entry: "VUV" writes below AGENTS/VUV. This has to come
  // before TNUV_OpenAgentConfig, which is given the system database and the agent's name but not
  // the path.
  void OpenAgent(const std::string& agentFile, const char* agent) {
    system_ = TSL_CfgOpen((dir_.path() + "/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(system_));
    const std::string key = std::string("AGENTS/") + agent;
    ASSERT_GE(TSL_CfgWrite(system_, key.c_str(), "CFGFILE", T_STRING, static_cast<long>(agentFile.size() + 1),
                           agentFile.c_str()),
              0);
    HCFG h = nullptr;
    long timeout = 0;
    ASSERT_EQ(TNUV_OpenAgentConfig(system_, agent, &h, &timeout), 0);
  }
  // The first reset makes the entries in Read those of this one call, which is what lets tests
  // expect an empty status after a success. The second keeps them from running into whatever is
  // called next.
  static Read Def(const char* name, const TSL_ENTITY& e) {
    TSL_ResetStatus(0);
    Read r;
    r.rc = TNUV_ReadCollectionDef(name, &e, &r.def);
    r.status = Oldest();
    TSL_ResetStatus(0);
    return r;
  }
  // The same frame as Def around the reader of collection files, so both kinds of definition can
  // be checked with the same Read.
  static Read User(const char* name, const TSL_ENTITY& e) {
    TSL_ResetStatus(0);
    Read r;
    r.rc = TNUV_ReadUserCollection(name, &e, &r.def);
    r.status = Oldest();
    TSL_ResetStatus(0);
    return r;
  }

  testkit::TempDir dir_;
  HCFG system_ = nullptr;
};

const char* const kVersions =
    "Collections/NUV/CPU/Versions/1.0,Command,STRING,v1\n"
    "Collections/NUV/CPU/Versions/2.0,Command,STRING,v2\n"
    "Collections/NUV/CPU/Versions/3.0,Command,STRING,v3\n";

// Entity 2.5 passes 1.0 and 2.0 and stops at 3.0, so it gets 2.0. Entity 9 is above them all and
// gets the last, 3.0. Entity 0.9 and an empty version are already below the first, so the run is
// empty and the read gives -3 with an empty version field.
TEST_F(CollectionDefs, TheVersionIsTheLastOfTheLeadingRunNotAboveTheEntitys) {
  Open(kVersions);
  struct Case {
    const char* entity;
    int rc;
    const char* version;
  };
  const Case cases[] = {{"2.5", 0, "2.0"}, {"2.0", 0, "2.0"}, {"1.0", 0, "1.0"}, {"3.0", 0, "3.0"},
                        {"9", 0, "3.0"},   {"0.9", -3, ""},   {"", -3, ""}};
  for (const Case& c : cases) {
    const Read r = Def("CPU", Entity(c.entity));
    EXPECT_EQ(r.rc, c.rc) << c.entity << "\n" << r.Texts();
    EXPECT_STREQ(r.def.version, c.version) << c.entity;
    if (c.rc == 0) {
      // Ties the command to the chosen key: version "2.0" must bring "v2". c.version is empty in
      // the failing cases, so this stays inside the branch for rc 0.
      EXPECT_EQ(r.def.command, std::string("v") + c.version[0]);
      // The terminating zero is counted, so the two characters of "v2" make 3.
      EXPECT_EQ(r.def.commandLength, 3);
      EXPECT_STREQ(r.def.name, "CPU");
      EXPECT_EQ(r.def.entityType, TSL_ENT_NUV);
      EXPECT_TRUE(r.status.empty()) << r.Texts();
    } else {
      EXPECT_TRUE(r.Has(10040020, "Starting version of collection greater than entity version")) << r.Texts();
      EXPECT_EQ(r.status.back().rc, -3);
    }
  }
  const Read none = Def("MEMORY", Entity("2.5"));
  EXPECT_EQ(none.rc, -3);
  EXPECT_TRUE(none.Has(10040011, "Collection MEMORY not found")) << none.Texts();
  EXPECT_EQ(none.status.back().rc, -3);
  // A VUV entity looks under its own type word.
  EXPECT_EQ(Def("CPU", Entity("2.5", "", TSL_ENT_VUV)).rc, -3);
}

// A child's name is a list of conditions the entity's attributes must meet, in whatever order they
// stand and without regard to case. "OS=NT;CPU" accepts "CPU=4;OS=NT", since a bare name is met by
// any value, but not "OS=NT" alone, which lacks CPU. When no child fits, DEFAULT is used if there
// is one.
TEST_F(CollectionDefs, SpecificDefinitionsAreChosenByTheEntitysAttributes) {
  Open("Collections/NUV/CPU/Versions/1.0,Command,STRING,whole\n"
       "Collections/NUV/CPU/Versions/1.0/OS=NT,Command,STRING,child\n"
       "Collections/NUV/DISK/Versions/1.0/OS=NT,Command,STRING,nt\n"
       "Collections/NUV/DISK/Versions/1.0/OS=W2K,Command,STRING,w2k\n"
       "Collections/NUV/DISK/Versions/1.0/DEFAULT,Command,STRING,fallback\n"
       "Collections/NUV/NET/Versions/1.0/OS=NT;CPU,Command,STRING,nt-cpu\n"
       "Collections/NUV/NET/Versions/1.0/OS=W2K,Command,STRING,w2k\n"
       "Collections/NUV/NODEF/Versions/1.0/OS=NT,Command,STRING,nt\n"
       "Collections/NUV/EMPTY/Versions/1.0,Description,STRING,no children\n"
       "Collections/NUV/NOCMD/Versions/1.0/Default,Description,STRING,no command\n");
  struct Case {
    const char* collection;
    const char* attributes;
    int rc;
    const char* command;
    long location;
    const char* text;
  };
  // The location tells where the search ended: 10040021 when an entity without attributes finds no
  // usable Default, 10040030 when attributes match no child and there is no Default, and 10040040
  // when the version key has neither a Command nor children. A Default without a Command, as in
  // NOCMD, counts as not found.
  const Case cases[] = {
      // A version key with a Command is the definition: its children are not looked at.
      {"CPU", "OS=NT", 0, "whole", 0, ""},
      {"DISK", "OS=NT", 0, "nt", 0, ""},
      {"DISK", "os=w2k;CPU=2", 0, "w2k", 0, ""},
      {"DISK", "OS=XP", 0, "fallback", 0, ""},
      // Without attributes it is Default, never an attribute child.
      {"DISK", "", 0, "fallback", 0, ""},
      {"NODEF", "", -1, "", 10040021, "Collection definition not found"},
      {"NET", "CPU=4;OS=NT", 0, "nt-cpu", 0, ""},
      {"NET", "OS=NT", -1, "", 10040030, "Specific collection definition not found"},
      {"NODEF", "OS=XP", -1, "", 10040030, "Specific collection definition not found"},
      {"EMPTY", "OS=NT", -1, "", 10040040, "Collection definition not found"},
      {"NOCMD", "", -1, "", 10040021, "Collection definition not found"},
  };
  for (const Case& c : cases) {
    const Read r = Def(c.collection, Entity("2.0", c.attributes));
    EXPECT_EQ(r.rc, c.rc) << c.collection << " " << c.attributes << "\n" << r.Texts();
    EXPECT_EQ(r.def.command, c.command) << c.collection << " " << c.attributes;
    if (c.rc != 0) {
      EXPECT_TRUE(r.Has(c.location, c.text)) << c.collection << " " << c.attributes << "\n" << r.Texts();
    }
  }
}

// BARE carries nothing but its Command and so shows the defaults. FULL sets values that differ
// from them, so a key that was not read cannot pass as one that was.
TEST_F(CollectionDefs, KeysMergeOverridesAndJoinsWithTheirDefaults) {
  Open("Collections/NUV/BARE/Versions/1.0,Command,STRING,@PROCESSES\n"
       "Collections/NUV/FULL/Versions/1.0,Command,STRING,@DEVIO\n"
       "Collections/NUV/FULL/Versions/1.0,ConnectionType,LONG,2\n"
       "Collections/NUV/FULL/Versions/1.0,Exclusivity,LONG,2\n"
       "Collections/NUV/FULL/Versions/1.0,Orientation,LONG,3\n"
       "Collections/NUV/FULL/Versions/1.0,InvertScalarsToRows,LONG,1\n"
       "Collections/NUV/FULL/Versions/1.0,Variability,LONG,3\n"
       "Collections/NUV/FULL/Versions/1.0,CommandType,LONG,12\n"
       "Collections/NUV/FULL/Versions/1.0,ROWID,STRING,DeviceID\n"
       "Collections/NUV/FULL/Versions/1.0/MERGE,KEYS,STRING,DeviceID\n"
       "Collections/NUV/FULL/Versions/1.0/MERGE,Presorted,LONG,0\n"
       "Collections/NUV/FULL/Versions/1.0/MERGE/DERIVE,A,STRING,READS=DiskReads,RATE\n"
       "Collections/NUV/FULL/Versions/1.0/MERGE/DERIVE,B,STRING,WRITES=DiskWrites,RATE\n"
       "Collections/NUV/FULL/Versions/1.0/COLUMNOVERRIDES/DiskReads,COLUMNTYPE,LONG,3\n"
       "Collections/NUV/FULL/Versions/1.0/COLUMNOVERRIDES/DiskReads,LENGTH,LONG,4\n"
       "Collections/NUV/FULL/Versions/1.0/COLUMNOVERRIDES/DiskWrites,PRECISION,LONG,9\n"
       "Collections/NUV/FULL/Versions/1.0/COLUMNOVERRIDES/DiskWrites,DECIMALDIGITS,LONG,2\n"
       "Collections/NUV/FULL/Versions/1.0/JOINS/FS,REFRESHOPTION,STRING,onEachInterval\n"
       "Collections/NUV/FULL/Versions/1.0/JOINS/FS,JOINBY,STRING,DeviceID=DeviceID\n"
       "Collections/NUV/FULL/Versions/1.0/JOINS/FS,OUTPUT,STRING,Mount=MountPoint;FileSystem\n"
       "Collections/NUV/FULL/Versions/1.0/JOINS/CPU,REFRESHOPTION,STRING,ONFIRSTINTERVAL\n"
       "Collections/NUV/FULL/Versions/1.0/JOINS/PROC,JOINBY,STRING,ROWNUMBER\n"
       "Collections/NUV/BADJOIN/Versions/1.0,Command,STRING,@DEVIO\n"
       "Collections/NUV/BADJOIN/Versions/1.0/JOINS/FS,REFRESHOPTION,STRING,ONMERGE\n"
       "Collections/NUV/BADTYPE/Versions/1.0,Command,STRING,@DEVIO\n"
       "Collections/NUV/BADTYPE/Versions/1.0,Exclusivity,STRING,2\n");
  // These are the values a definition gets for keys it leaves out. A missing MERGE key gives no
  // merge at all, not a merge with empty keys.
  const Read bare = Def("BARE", Entity("1.0"));
  ASSERT_EQ(bare.rc, 0) << bare.Texts();
  EXPECT_EQ(bare.def.connectionType, 1);
  EXPECT_EQ(bare.def.exclusivity, 1);
  EXPECT_EQ(bare.def.orientation, 1);
  EXPECT_EQ(bare.def.invertScalarsToRows, 0);
  EXPECT_EQ(bare.def.variability, 2);
  EXPECT_EQ(bare.def.commandType, 1);
  EXPECT_EQ(bare.def.rowId, "");
  EXPECT_FALSE(bare.def.merge);
  EXPECT_TRUE(bare.def.bindVars.empty() && bare.def.overrides.empty() && bare.def.joins.empty());

  Read full = Def("FULL", Entity("1.0"));
  ASSERT_EQ(full.rc, 0) << full.Texts();
  const TNUV_COLLDEF& d = full.def;
  EXPECT_EQ(d.command, "@DEVIO");
  EXPECT_EQ(d.connectionType, 2);
  EXPECT_EQ(d.exclusivity, 2);
  EXPECT_EQ(d.orientation, 3);
  EXPECT_EQ(d.invertScalarsToRows, 1);
  EXPECT_EQ(d.variability, 3);
  EXPECT_EQ(d.commandType, 12);
  EXPECT_EQ(d.rowId, "DeviceID");
  ASSERT_TRUE(d.merge);
  EXPECT_EQ(d.merge->keys, "DeviceID");
  EXPECT_EQ(d.merge->presorted, 0);
  // KeepDeleted is not in the text, so 1 is its default. Presorted is written as 0 and has to stay
  // 0.
  EXPECT_EQ(d.merge->keepDeleted, 1);
  // The values below DERIVE are joined with ';' in the order written. Their names, A and B, do not
  // appear in the result.
  EXPECT_EQ(d.merge->derive, "READS=DiskReads,RATE;WRITES=DiskWrites,RATE");
  ASSERT_EQ(d.overrides.size(), 2u);
  EXPECT_STRCASEEQ(d.overrides[0].name, "DiskReads");
  EXPECT_EQ(d.overrides[0].columnType, 3);
  EXPECT_EQ(d.overrides[0].length, 4);
  // DiskReads sets a type and a length but no precision, and a missing part of an override reads
  // as 0.
  EXPECT_EQ(d.overrides[0].precision, 0);
  EXPECT_STRCASEEQ(d.overrides[1].name, "DiskWrites");
  EXPECT_EQ(d.overrides[1].precision, 9);
  EXPECT_EQ(d.overrides[1].decimalDigits, 2);
  // Joins come in the order the database lists them: as they were written.
  ASSERT_EQ(d.joins.size(), 3u);
  EXPECT_STRCASEEQ(d.joins[0].collection, "FS");
  // The option's word is compared without regard to case: the text has "onEachInterval" here and
  // "ONFIRSTINTERVAL" for the CPU join.
  EXPECT_EQ(d.joins[0].refreshOption, TNUV_JOIN_ONEACHINTERVAL);
  EXPECT_STREQ(d.joins[0].joinBy, "DeviceID=DeviceID");
  EXPECT_STREQ(d.joins[0].output, "Mount=MountPoint;FileSystem");
  EXPECT_STRCASEEQ(d.joins[1].collection, "CPU");
  EXPECT_EQ(d.joins[1].refreshOption, TNUV_JOIN_ONFIRSTINTERVAL);
  // The CPU join leaves out JOINBY and OUTPUT, so rows are paired by ROWNUMBER and ALL columns are
  // put out.
  EXPECT_STREQ(d.joins[1].joinBy, "ROWNUMBER");
  EXPECT_STREQ(d.joins[1].output, "ALL");
  // PROC names no REFRESHOPTION and gets this default. A word that is present but unknown is
  // refused instead, as ONMERGE in BADJOIN below.
  EXPECT_EQ(d.joins[2].refreshOption, TNUV_JOIN_ONMERGECHANGE);

  // The freed definition is emptied in place, which is why full is not const. The reference d
  // names the same object, so the values checked above are gone after this call.
  EXPECT_EQ(TNUV_FreeCollectionDef(&full.def), 0);
  EXPECT_TRUE(full.def.command.empty() && full.def.joins.empty() && full.def.overrides.empty() && !full.def.merge);

  const Read badJoin = Def("BADJOIN", Entity("1.0"));
  EXPECT_EQ(badJoin.rc, -1);
  EXPECT_TRUE(badJoin.Has(10040151, "Invalid REFRESHOPTION ONMERGE of join FS in Collections/NUV/BADJOIN/Versions/1.0"))
      << badJoin.Texts();
  // The Command itself was valid. A refusal further on must still leave nothing of the definition
  // behind, so a caller cannot run half of it.
  EXPECT_TRUE(badJoin.def.command.empty());
  // Exclusivity is stored as a STRING here. Its text "2" would be a valid number, but a value of
  // the wrong type fails the read and is not converted.
  const Read badType = Def("BADTYPE", Entity("1.0"));
  EXPECT_EQ(badType.rc, -1);
  EXPECT_TRUE(badType.Has(10040160, "Error retrieving collection info")) << badType.Texts();
}

// The Description stands on the PARMS key itself, while variables are its subkeys, so four
// variables are expected and not five.
TEST_F(CollectionDefs, BindVariablesAreCheckedAndTheirBuffersSized) {
  const std::string p = "Collections/NUV/Q/Versions/1.0";
  Open(p + ",Command,STRING,@PROCESSES\n" + p + "/PARMS,Description,STRING,processes by name\n" + p +
       "/PARMS/NAME,DATATYPE,LONG,11\n" + p + "/PARMS/NAME,SIZE,LONG,0\n" + p + "/PARMS/NAME,VARTYPE,LONG,2\n" + p +
       "/PARMS/PID,DATATYPE,LONG,3\n" + p + "/PARMS/PID,SIZE,LONG,0\n" + p + "/PARMS/PID,VARTYPE,LONG,2\n" + p +
       "/PARMS/PID,MAXARRAY,LONG,5\n" + p + "/PARMS/LIMIT,DATATYPE,LONG,6\n" + p + "/PARMS/LIMIT,SIZE,LONG,0\n" + p +
       "/PARMS/LIMIT,BINDMETHOD,LONG,2\n" + p + "/PARMS/PLAIN,VARTYPE,LONG,1\n" + p + "/PARMS/PLAIN,MAXARRAY,LONG,0\n");
  const Read r = Def("Q", Entity("1.0"));
  ASSERT_EQ(r.rc, 0) << r.Texts();
  ASSERT_EQ(r.def.bindVars.size(), 4u);
  struct Want {
    const char* name;
    int32_t bindMethod, varType, dataType, size, maxArray;
  };
  // NAME writes SIZE 0 and gets 128 bytes for type 11, while PLAIN has no SIZE and gets 32. For
  // PID and LIMIT a SIZE of 0 becomes the width of the number, 4 and 8. An array without MAXARRAY
  // holds 32 values, as NAME does, and a scalar holds 1 even where MAXARRAY says 0, as in PLAIN.
  const Want want[] = {{"NAME", 1, 2, 11, 128, 32},
                       {"PID", 1, 2, 3, 4, 5},
                       {"LIMIT", 2, 1, 6, 8, 1},
                       {"PLAIN", 1, 1, 11, 32, 1}};
  for (size_t i = 0; i < 4; ++i) {
    const TNUV_BINDVAR& v = r.def.bindVars[i];
    EXPECT_STRCASEEQ(v.name, want[i].name);
    EXPECT_EQ(v.bindMethod, want[i].bindMethod) << want[i].name;
    EXPECT_EQ(v.varType, want[i].varType) << want[i].name;
    EXPECT_EQ(v.dataType, want[i].dataType) << want[i].name;
    EXPECT_EQ(v.size, want[i].size) << want[i].name;
    EXPECT_EQ(v.maxArray, want[i].maxArray) << want[i].name;
    EXPECT_EQ(v.valueCount, 0);
    // The buffer has room for the full array from the start: NAME takes 128 * 32 = 4096 bytes and
    // PID 4 * 5 = 20. The next check wants it zeroed, as no value is bound yet.
    EXPECT_EQ(v.values.size(), static_cast<size_t>(want[i].size * want[i].maxArray)) << want[i].name;
    EXPECT_EQ(std::count(v.values.begin(), v.values.end(), 0), static_cast<long>(v.values.size()));
  }
}

// Each collection breaks one rule, so the message can be tied to it. MAXARRAY 0 is refused in A
// because V is an array there; a scalar accepts it. BIG multiplies 2000000000 by 2000000000: the
// product does not fit 32 bits but does fit a signed 64-bit number, so the message must show it
// unwrapped.
TEST_F(CollectionDefs, BadBindVariablesRefuseTheDefinitionWithTheirMessage) {
  const std::string p = "Collections/NUV/";
  Open(p + "M/Versions/1.0,Command,STRING,x\n" + p + "M/Versions/1.0/PARMS/V,BINDMETHOD,LONG,3\n" +  //
       p + "T/Versions/1.0,Command,STRING,x\n" + p + "T/Versions/1.0/PARMS/V,VARTYPE,LONG,0\n" +       //
       p + "D/Versions/1.0,Command,STRING,x\n" + p + "D/Versions/1.0/PARMS/V,DATATYPE,LONG,4\n" +      //
       p + "A/Versions/1.0,Command,STRING,x\n" + p + "A/Versions/1.0/PARMS/V,VARTYPE,LONG,2\n" + p +
       "A/Versions/1.0/PARMS/V,MAXARRAY,LONG,0\n" +  //
       p + "BIG/Versions/1.0,Command,STRING,x\n" + p + "BIG/Versions/1.0/PARMS/V,VARTYPE,LONG,2\n" + p +
       "BIG/Versions/1.0/PARMS/V,MAXARRAY,LONG,2000000000\n" + p + "BIG/Versions/1.0/PARMS/V,SIZE,LONG,2000000000\n" +
       p + "CAP/Versions/1.0,Command,STRING,x\n" + p + "CAP/Versions/1.0/PARMS/V,VARTYPE,LONG,2\n" + p +
       "CAP/Versions/1.0/PARMS/V,MAXARRAY,LONG,100\n" + p + "CAP/Versions/1.0/PARMS/V,SIZE,LONG,100\n");
  struct Case {
    const char* collection;
    long location;
    const char* text;
  };
  const Case cases[] = {
      {"M", 10040140, "Invalid binding method defined for V in Collections/NUV/M/Versions/1.0"},
      {"T", 10040141, "Invalid variable type defined for V in Collections/NUV/T/Versions/1.0"},
      {"D", 10040142, "Invalid data type defined for V in Collections/NUV/D/Versions/1.0"},
      {"A", 10040143, "MAXARRAY must be specified for array variable V in Collections/NUV/A/Versions/1.0"},
      {"BIG", 10040146,
       "Values of bind variable V in Collections/NUV/BIG/Versions/1.0 need 4000000000000000000 bytes, more than the "
       "1048576 allowed"},
  };
  // x is a valid Command in these definitions, yet it must be gone after the failure, together
  // with variables that had been read.
  for (const Case& c : cases) {
    const Read r = Def(c.collection, Entity("1.0"));
    EXPECT_EQ(r.rc, -1) << c.collection;
    EXPECT_TRUE(r.Has(c.location, c.text)) << c.collection << "\n" << r.Texts();
    EXPECT_TRUE(r.def.command.empty() && r.def.bindVars.empty()) << c.collection;
  }
  // 10,000 bytes fit the default cap and not one of 4,096.
  EXPECT_EQ(Def("CAP", Entity("1.0")).rc, 0);
  // The cap is looked at when a definition is read, so the same CAP that just passed is refused by
  // the next read. TearDown puts the default back.
  TNUV_SetMaxBindBufferBytes(4096);
  const Read capped = Def("CAP", Entity("1.0"));
  EXPECT_EQ(capped.rc, -1);
  EXPECT_TRUE(capped.Has(10040146,
                         "Values of bind variable V in Collections/NUV/CAP/Versions/1.0 need 10000 bytes, more than the "
                         "4096 allowed"))
      << capped.Texts();
}

// A version label is 32 characters, so 40 of them take 1280 bytes before separators are counted,
// and the 40 names of 21 characters take 840. A reader with a 256-byte list would lose the later
// names, and with them version 1.49, the one entity 9 must get.
TEST_F(CollectionDefs, NameListsBeyond256BytesAreReadWhole) {
  std::string text;
  const std::string p = "Collections/NUV/WIDE/Versions/";
  // Versions, variables, overrides, joins and derived columns of 40 long names each.
  for (int i = 10; i < 50; ++i) text += p + "1." + std::to_string(i) + "_a_rather_long_version_label,Command,STRING,v" + std::to_string(i) + "\n";
  const std::string v = p + "1.49_a_rather_long_version_label";
  // The subkeys hang on the last version alone. Finding them shows that the reader goes on with
  // the full 32-character key, although the version field of the definition keeps one character
  // less.
  for (int i = 10; i < 50; ++i) {
    const std::string n = "A_LONG_NAME_NUMBER_" + std::to_string(i);
    text += v + "/PARMS/" + n + ",SIZE,LONG,4\n";
    text += v + "/COLUMNOVERRIDES/" + n + ",LENGTH,LONG," + std::to_string(i) + "\n";
    text += v + "/JOINS/" + n + ",OUTPUT,STRING,ALL\n";
    text += v + "/MERGE/DERIVE," + n + ",STRING,D" + std::to_string(i) + "=X,RATE\n";
  }
  Open(text);
  const Read r = Def("WIDE", Entity("9"));
  ASSERT_EQ(r.rc, 0) << r.Texts();
  EXPECT_STRCASEEQ(r.def.version, "1.49_a_rather_long_version_labe");  // the version field holds 31
  EXPECT_EQ(r.def.command, "v49");
  EXPECT_EQ(r.def.bindVars.size(), 40u);
  EXPECT_EQ(r.def.overrides.size(), 40u);
  EXPECT_EQ(r.def.joins.size(), 40u);
  ASSERT_TRUE(r.def.merge);
  // Forty derivations have 39 separators between them and none at the end.
  EXPECT_EQ(std::count(r.def.merge->derive.begin(), r.def.merge->derive.end(), ';'), 39);
  EXPECT_NE(r.def.merge->derive.find("D49=X,RATE"), std::string::npos);
}

// User-defined collection files below ../cfg/Collections/<type word> of the working folder.
class UserCollections : public CollectionDefs {
 protected:
  // The reader looks below ../cfg relative to the working folder, so the test moves into bin and
  // the files are written to its sibling cfg. The old folder is noted first, since the move holds
  // for the whole process.
  void SetUp() override {
    CollectionDefs::SetUp();
    fs::create_directories(dir_.path() + "/bin");
    for (const char* w : {"NUV", "VUV"}) fs::create_directories(dir_.path() + "/cfg/Collections/" + w);
    old_ = fs::current_path();
    fs::current_path(dir_.path() + "/bin");
  }
  void TearDown() override {
    // Goes back before the base class cleans up; otherwise later tests in this process would
    // resolve their relative paths from this fixture's folder.
    fs::current_path(old_);
    CollectionDefs::TearDown();
  }
  void File(const std::string& type, const std::string& name, const std::string& text) {
    std::ofstream(dir_.path() + "/cfg/Collections/" + type + "/" + name) << text;
  }
  fs::path old_;
};

TEST_F(UserCollections, FilesNamedAfterTheCollectionDefineIt) {
  // The agent database has a Collections key with nothing in it, so whatever User finds comes from
  // the files.
  Open(",Collections,KEY,\n");
  // The file's name decides, not the name in its text: this one says "anything" and is read as
  // CPU. Case does not matter in the name or, as broken.COL shows, in the extension.
  File("NUV", "cpu.col", "COLLECTION anything TYPE = QUERY ROWID = ProcNum VERSION 1.0 AS @PROCESSORS");
  File("NUV", "cpu.old.col", "COLLECTION cpu AS @DEVIO");
  File("NUV", "disk.old.col", "COLLECTION disk AS @DEVIO");
  File("NUV", "broken.COL", "COLLECTION broken TYPE = QUERY ROWID ProcNum AS @PROCESSORS");
  File("NUV", "mem.colx", "COLLECTION mem AS @GLOBALSTATS");
  // A folder with a fitting name must not be taken for a definition, so fs is expected among the
  // names not found.
  fs::create_directories(dir_.path() + "/cfg/Collections/NUV/fs.col");

  const Read cpu = User("CPU", Entity("6.1.0"));
  ASSERT_EQ(cpu.rc, 0) << cpu.Texts();
  EXPECT_STREQ(cpu.def.name, "CPU");
  EXPECT_STREQ(cpu.def.version, "1.0");  // the file's VERSION section
  EXPECT_EQ(cpu.def.command, "@PROCESSORS");
  EXPECT_EQ(cpu.def.commandType, 1);
  EXPECT_EQ(cpu.def.rowId, "ProcNum");
  EXPECT_EQ(cpu.def.entityType, TSL_ENT_NUV);

  // Without a TYPE section the command type stays 0.
  File("NUV", "plain.col", "COLLECTION plain AS @DEVIO");
  const Read plain = User("plain", Entity("6.1.0"));
  EXPECT_EQ(plain.def.commandType, 0);
  // Without a VERSION section the definition takes the entity's version.
  EXPECT_STREQ(plain.def.version, "6.1.0");

  // The extension begins at the first point: these define nothing.
  for (const char* name : {"cpu.old", "disk", "disk.old", "mem", "fs", "nothing"}) {
    const Read r = User(name, Entity("6.1.0"));
    EXPECT_EQ(r.rc, -3) << name;
    EXPECT_TRUE(r.Has(10039015, std::string("Collection ") + name +
                                    " not found or is inaccessible as a user defined collection"))
        << name << "\n" << r.Texts();
  }
  const Read broken = User("broken", Entity("6.1.0"));
  // A file that is found but cannot be parsed gives -1, while -3 is kept for a collection that is
  // not there.
  EXPECT_EQ(broken.rc, -1);
  ASSERT_GE(broken.status.size(), 2u) << broken.Texts();
  // The parser's entry comes first and the reader's own follows it, so the syntax error is the
  // last but one. ROWID lacks its '=', and the text quoted in the message starts at the word found
  // in its place.
  EXPECT_EQ(broken.status[broken.status.size() - 2].location, 22330010);
  EXPECT_STREQ(broken.status[broken.status.size() - 2].text, "Syntax Error(Missing '='): Near 'ProcNum AS @PROCESSORS'.");
  EXPECT_TRUE(broken.Has(10039030, "Error parsing user defined collection broken")) << broken.Texts();

  // A version the entity is below refuses the file.
  EXPECT_EQ(User("cpu", Entity("0.5")).rc, -1);
}

// When the files are not allowed the answer is -3 with no status entry, unlike a NUV agent's
// missing file, which is reported. The file is there for both reads, so the setting alone makes
// the difference.
TEST_F(UserCollections, AVuvAgentReadsThemOnlyWhenAllowed) {
  Open(",Collections,KEY,\n", "VUV");
  File("VUV", "cpu.col", "COLLECTION cpu AS @PROCESSORS");
  const Read off = User("cpu", Entity("1.0", "", TSL_ENT_VUV));
  EXPECT_EQ(off.rc, -3);
  EXPECT_TRUE(off.status.empty()) << off.Texts();
  const int32_t one = 1;
  // Written after the agent was opened and still obeyed by the next read, so the setting is not
  // fixed when the configuration is opened. The 4 is the size of the int32_t.
  ASSERT_GE(TSL_CfgWrite(system_, "AGENTS/VUV", "AllowUDCs", T_LONG, 4, &one), 0);
  const Read on = User("cpu", Entity("1.0", "", TSL_ENT_VUV));
  EXPECT_EQ(on.rc, 0) << on.Texts();
  EXPECT_EQ(on.def.command, "@PROCESSORS");
  EXPECT_EQ(on.def.entityType, TSL_ENT_VUV);
}

// The definitions the generated agent database ships: one per host pseudo table, each of
// which runs on the host.
class DefaultDefinitions : public nuvtest::TdbcFixture {};

TEST_F(DefaultDefinitions, EveryHostTableHasACollectionThatRuns) {
  HCFG sys = TSL_CfgOpen((dir.path() + "/sys.cfg").c_str(), TSL_CFG_READWRITE);
  ASSERT_FALSE(TSL_CfgBadHandle(sys));
  const std::string agentFile = testkit::RootProgram("../cfg/vzknuv.cfg");
  const std::string copy = dir.path() + "/vzknuv.cfg";
  // Works on a copy, so the generated database is not the one registered and opened by the test.
  fs::copy_file(agentFile, copy);
  // One database serves both agents and must hold the collections under either type word. The
  // agent configuration is closed at the end of each pass, before the next agent is opened.
  for (const char* agent : {"NUV", "VUV"}) {
    ASSERT_GE(TSL_CfgWrite(sys, (std::string("AGENTS/") + agent).c_str(), "CFGFILE", T_STRING,
                           static_cast<long>(copy.size() + 1), copy.c_str()),
              0);
    HCFG h = nullptr;
    long timeout = 0;
    ASSERT_EQ(TNUV_OpenAgentConfig(sys, agent, &h, &timeout), 0);
    char version[32] = {};
    // The entity gets the version of the running system, so the definitions checked are those that
    // would be chosen on this host.
    TSL_GetSystemOSVer(version, sizeof version);
    struct Want {
      const char* collection;
      const char* command;
      const char* keys;
      std::vector<std::string> derived;
    };
    const Want wants[] = {
        {"PROCESSES", "@PROCESSES", "Pid", {"CPURATE"}},
        {"GLOBALSTATS", "@GLOBALSTATS", "MetricID", {"CURRENTVALUE"}},
        {"DEVIO", "@DEVIO", "DeviceID", {"READSPERSEC", "WRITESPERSEC"}},
        {"PROCESSORS", "@PROCESSORS", "ProcNum", {"USAGEPERCENT"}},
        {"FILESYSTEM", "@FILESYSTEM", "MountPoint", {}},
    };
    for (const Want& w : wants) {
      TSL_ENTITY e = Entity(version, "", std::string(agent) == "VUV" ? TSL_ENT_VUV : TSL_ENT_NUV);
      TSL_ResetStatus(0);
      TNUV_COLLDEF def;
      ASSERT_EQ(TNUV_ReadCollectionDef(w.collection, &e, &def), 0) << agent << " " << w.collection << " "
                                                                   << LastStatus().text;
      EXPECT_EQ(def.command, w.command);
      EXPECT_EQ(def.rowId, w.keys);
      // A merge is expected just where there are derived columns. FILESYSTEM has none, so it must
      // come without one.
      ASSERT_EQ(def.merge.has_value(), !w.derived.empty()) << w.collection;
      EXPECT_EQ(def.variability, std::string(w.collection) == "GLOBALSTATS" ? 1 : 2);
      // Puts in an empty merge after its absence was checked, so the lines below can read keys and
      // derive without asking again. For FILESYSTEM both are then empty and the loop over derive
      // does not run.
      if (!def.merge) def.merge = TNUV_MERGEDEF{};
      EXPECT_EQ(def.merge->keys, w.derived.empty() ? "" : w.keys);
      for (const std::string& d : w.derived)
        EXPECT_NE(def.merge->derive.find(d + "="), std::string::npos) << w.collection << ": " << def.merge->derive;
      // The key and every column a derivation names are columns of the table.
      HCMD cmd = Prepare(def.commandType, def.command);
      ASSERT_NE(cmd, nullptr);
      const Result res = Execute(cmd);
      std::vector<std::string> columns;
      // Each column is described by a block of 128 bytes with the name at a fixed offset, so two
      // columns give blocks at 0 and 128. The condition leaves out a last block that is not
      // complete.
      for (size_t c = 0; c + 128 <= res.columns.size(); c += 128)
        columns.emplace_back(reinterpret_cast<const char*>(res.columns.data() + c + tsl::kColNameOffset));
      // Column names are compared without regard to case, so a definition may spell them
      // differently from the table.
      auto has = [&](const std::string& name) {
        for (const std::string& c : columns)
          if (strcasecmp(c.c_str(), name.c_str()) == 0) return true;
        return false;
      };
      EXPECT_TRUE(has(w.keys)) << w.collection;
      std::string derive = def.merge->derive;
      // Takes the operand out of each NAME=operand,FUNCTION part. In
      // "READS=DiskReads,RATE;WRITES=DiskWrites,RATE" the first ';' is at 20, the part gives
      // "DiskReads", and the next search starts at 21. The last part has no ';', so end becomes
      // the size, 43, and at moves to 44, which ends the loop.
      for (size_t at = 0; at < derive.size();) {
        size_t end = derive.find(';', at);
        if (end == std::string::npos) end = derive.size();
        const std::string part = derive.substr(at, end - at);
        const std::string list = part.substr(part.find('=') + 1);
        const std::string operand = list.substr(0, list.find(','));
        EXPECT_TRUE(has(operand)) << w.collection << ": " << part;
        at = end + 1;
      }
      EXPECT_EQ(TDBC_FreeCmdHandle(cmd), 0);
    }
    TNUV_CloseAgentConfig();
  }
  TSL_CfgClose(sys);
}

}  // namespace
