// LIST of the real alerter under the real server: every object word and abbreviation, with
// the dictionaries and rows compared byte for byte against layouts written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "alert_servers.h"
#include "tsl/cfg.h"

namespace {

using testkit::Reply;
using testkit::Session;

// Runs a live server and alerter, sends LIST commands as an ordinary user and checks each reply
// against bytes assembled by hand. The column tables drive both halves of the check: Dict turns
// one into the expected dictionary, and RowSize turns it into the expected row length. RowBytes
// places the expected values at literal offsets, so moving or resizing a column means reworking
// the offsets in the test too. The fixture fills the entity tree and the rule databases before the
// server starts, then creates the alerter's own objects through admin commands. List splits a
// reply into rows for the comparison.
constexpr int32_t L = 3, T = 10, S = 11;

struct Col {
  const char* name;
  const char* label;  // "" : the name
  // The size is the number of bytes the column takes in a row and so moves the offsets of later
  // columns; the width goes into the dictionary alone.
  int32_t type, size, width;
};

// Copies the bytes instead of storing through an int pointer, because offsets need not be aligned:
// the 1025-byte CmdLine in kActionTypes puts IPC at 2085. The value goes in using the host's byte
// order, and the buffer must already reach at + 4.
void Put32(std::string& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
// Writes no terminator and does not check the bounds. The zero-filled buffer supplies the
// terminator, so the text has to be shorter than its column or it runs into the next one.
void PutStr(std::string& b, size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); }

// The dictionary as the wire carries it: a 36-byte head (column count, two zero creator
// values, one block) and a 128-byte record per column.
std::string Dict(const std::vector<Col>& cols) {
  // Starting from zeros matters, since the words not set below are expected to be zero in the
  // reply as well.
  std::string b(36 + 128 * cols.size(), '\0');
  Put32(b, 0, static_cast<int32_t>(cols.size()));
  Put32(b, 12, 1);
  int32_t offset = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    const size_t at = 36 + 128 * i;
    Put32(b, at + 0, cols[i].type);
    Put32(b, at + 4, cols[i].type == L ? 5 : 0);
    Put32(b, at + 12, cols[i].size);
    Put32(b, at + 16, cols[i].width);
    // The offset is the sum of the sizes of the columns before this one. For kUsers the six
    // offsets are 0, 20, 84, 88, 92 and 96.
    Put32(b, at + 28, offset);
    PutStr(b, at + 36, cols[i].name);
    // A label has the last 32 bytes of the record, 96 to 127, and a name the 60 bytes from 36 to
    // 95. A longer text would spill over, so keep labels to 31 characters.
    PutStr(b, at + 96, *cols[i].label != '\0' ? cols[i].label : cols[i].name);
    offset += cols[i].size;
  }
  return b;
}
// Columns are packed with no padding, so the plain sum is the row length: 20 + 64 + 4 + 4 + 4 + 4
// = 100 for kUsers.
int32_t RowSize(const std::vector<Col>& cols) {
  int32_t n = 0;
  for (const Col& c : cols) n += c.size;
  return n;
}

// A row built field by field.
struct RowBytes {
  explicit RowBytes(int32_t size) : b(static_cast<size_t>(size), '\0') {}
  // Returns the object itself so that calls can be chained. Fields that are not set stay zero,
  // which stands for an empty text or the number 0 in the expected row.
  RowBytes& Str(size_t at, const std::string& s) {
    PutStr(b, at, s);
    return *this;
  }
  RowBytes& Long(size_t at, int32_t v) {
    Put32(b, at, v);
    return *this;
  }
  std::string b;
};

// The cases are told apart by the address of their table, so this object itself must be used in
// them and not a copy.
const std::vector<Col> kUsers = {{"ObjectID", "", S, 20, 20},       {"Name", "", S, 64, 32},
                                 {"SynchInterval", "Synch", L, 4, 5}, {"LastRefresh", "Last Refresh", T, 4, 24},
                                 {"Stopped", "", S, 4, 8},           {"AttachCount", "Attach", L, 4, 6}};
const std::vector<Col> kAttachments = {
    {"hObj", "", L, 4, 4},          {"UserObject", "", S, 32, 20}, {"CmdNo", "Cmd #", L, 4, 5},
    {"ObjectName", "", S, 32, 16},  {"Filter", "", S, 128, 16},    {"LastRefresh", "Last Refresh", T, 4, 24},
    {"SynchInterval", "Interval", L, 4, 8}, {"Attached", "", S, 4, 8}, {"Now", "", S, 4, 3},
    {"Stopped", "", S, 4, 7}};
// Shared by action definitions and event actions. It has to be defined above both, because these
// vectors are built at start-up in the order they appear here.
const std::vector<Col> kActionTail = {
    {"Type", "", S, 32, 16},        {"Data", "", S, 1024, 64},          {"Format", "", S, 1024, 64},
    {"TimeDelay", "Time Delay", S, 16, 16}, {"RepeatInt", "Repeat Interval", S, 16, 16},
    {"RepeatCount", "Rep Count", L, 4, 6},  {"RetryInt", "Retry Interval", S, 16, 16},
    {"RetryCount", "Retry Count", L, 4, 6}, {"RepeatFlag", "Repeat", L, 4, 6}, {"RunWhen", "Run When", L, 4, 6},
    {"Include", "", S, 1024, 64},   {"Exclude", "", S, 1024, 64}};
// Takes the head by value and extends that copy, leaving the shared tail untouched.
std::vector<Col> With(std::vector<Col> head, const std::vector<Col>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}
const std::vector<Col> kActionDefs = With({{"Action", "", S, 32, 32}}, kActionTail);
// The head columns take 128 + 32 + 4 + 4 + 32 = 200 bytes, so the shared tail begins at 200 here,
// against 32 in kActionDefs. Type is therefore at 200 and Data at 232.
const std::vector<Col> kEventActions = With({{"ObjMask", "Object Mask", S, 128, 32},
                                             {"EventID", "", S, 32, 16},
                                             {"Seq", "", S, 4, 4},
                                             {"UseTemplate", "Tmp Flg", L, 4, 7},
                                             {"Action", "", S, 32, 16}},
                                            kActionTail);
const std::vector<Col> kActionTypes = {
    {"ActionType", "", S, 32, 16}, {"Interface", "", L, 4, 9}, {"CmdLine", "", S, 1025, 32},
    {"InPath", "", S, 256, 32},    {"OutPath", "", S, 256, 32}, {"InTempl", "", S, 256, 16},
    {"OutTempl", "", S, 256, 16},  {"IPC", "", L, 4, 3},        {"PipeName", "", S, 256, 16},
    {"Timeout", "", L, 4, 7},      {"Multiple", "", L, 4, 8},   {"Minimized", "", L, 4, 9}};
const std::vector<Col> kParameters = {{"Parameter", "", S, 32, 32}, {"Value", "", S, 128, 128}};
const std::vector<Col> kHandlers = {
    {"ObjectMask", "", S, 128, 32},          {"EventID", "", S, 32, 16},
    {"Priority", "Pri", L, 4, 3},            {"CreateEventLog", "LogFlg", L, 4, 6},
    {"CreateIncident", "IncFlg", L, 4, 6},   {"CreateNewIncOnDups", "NewDupsFlg", L, 4, 10},
    {"CloseAfterLastAction", "ClsFlg", L, 4, 6}, {"RemoveTime", "", S, 16, 16},
    {"ActionCount", "ACount", L, 4, 6}};
const std::vector<Col> kTemplates = {
    {"Name", "", S, 32, 32}, {"SourceType", "", L, 4, 10}, {"Delimiter", "", S, 256, 10}, {"SourceData", "", S, 16385, 64}};
const std::vector<Col> kEntities = {
    {"Type", "", L, 4, 4},          {"QOR", "", S, 32, 24},          {"EntityID", "Entity ID", S, 64, 24},
    {"Remote", "", L, 4, 6},        {"Version", "", S, 32, 16},      {"ConnectString", "Connect String", S, 32, 24},
    {"PublicUser", "Pub User", S, 32, 16}, {"Attributes", "", S, 32, 16}, {"StdRule", "", L, 4, 7},
    {"StdStore", "", L, 4, 8}};
const std::vector<Col> kEventIds = {{"EventID", "Event ID", S, 32, 32}, {"RuleName", "Rule Name", S, 32, 32},
                                    {"RuleType", "Rule Type", S, 32, 10}, {"Editable", "", L, 4, 8},
                                    {"StdRule", "", L, 4, 7}};

// Gives 0 when the four bytes are not there, so a short reply reads as zero rows and fails a later
// check without reading past the end.
int32_t Word(const std::string& d, size_t at) {
  int32_t v = 0;
  if (at + 4 <= d.size()) std::memcpy(&v, d.data() + at, 4);
  return v;
}

// The result and rows stay empty when the command was refused; the refusal itself is then in dict.
struct Listed {
  Reply dict, result;
  std::vector<std::string> rows;
};

// Each test gets its own server with the same small configuration. A fatal failure in SetUp keeps
// the test body from running.
class AlerterList : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entities of the alerter's database, one of this QOR without a point.
    srv_.tree.Long("ENTITIES/QORX.DB9", "TYPE", 2);
    // The name is cut at its point into the columns QOR and EntityID: QORX.DB9 is listed as QORX
    // and DB9, while LOCALDB is listed under QORT, the QOR of this server.
    srv_.tree.String("ENTITIES/QORX.DB9", "VERSION", "7.3");
    srv_.tree.Long("ENTITIES/QORX.DB9", "STDRULE", 1);
    srv_.tree.Long("ENTITIES/LOCALDB", "REMOTE", 1);
    // Analyzer rules in the databases of two entity types' agents (never started).
    const struct {
      const char* agent;
      std::vector<std::vector<std::string>> rules;  // name, event id, entity type
    } agents[] = {{"NUV", {{"R2", "CPU_HIGH", "NUV"}, {"R1", "cpu_high", "NUV"}, {"R3", "DISK_FULL", "NUV"}}},
                  {"ORACLE", {{"O1", "CPU_HIGH", "ORACLE"}}}};
    for (const auto& a : agents) {
      const std::string file = srv_.tree.root() + "/cfg/" + a.agent + ".cfg";
      HCFG h = TSL_CfgOpen(file.c_str(), TSL_CFG_READWRITE);
      ASSERT_FALSE(TSL_CfgBadHandle(h));
      for (const auto& r : a.rules) {
        const std::string key = "ANALYZER/RULES/" + r[0];
        // The length passed for a string includes its terminating zero, hence the + 1.
        TSL_CfgWrite(h, key.c_str(), "EVENTID", T_STRING, static_cast<long>(r[1].size() + 1), r[1].c_str());
        TSL_CfgWrite(h, key.c_str(), "ENTTYPE", T_STRING, static_cast<long>(r[2].size() + 1), r[2].c_str());
        const int32_t editable = 1;
        TSL_CfgWrite(h, key.c_str(), "EDITABLE", T_LONG, 4, &editable);
      }
      TSL_CfgClose(h);
      // The agent's entry leads to the rule database through CFGFILE; AutoStart 0 keeps the agent
      // itself from being started.
      srv_.tree.Long(std::string("AGENTS/") + a.agent, "AutoStart", 0);
      srv_.tree.String(std::string("AGENTS/") + a.agent, "CFGFILE", file);
    }
    ASSERT_TRUE(srv_.Start()) << srv_.tree.Log("QOR") << srv_.Log();
    alerter_ = srv_.alerter();
    for (const char* c :
         {"create actiondef A1;type=STANDARD;data={OBJECTNAME=QORT.NUV.PAGER};format=hi", "create eventhandler S1.DB1.CPU;pri=3",
          "create eventaction S1.DB1.CPU.1 type=FORWARD;data={OBJECTNAME=QORB.ALERTER}", "create parm P1;value=hello",
          "create actiontype T1;interface=2;cmdline=prog;timeout=9", "create actiontype EMAIL;interface=2",
          "create inputtemplate IT1;sourcetype=3;sourcedata=X=@INC_ID@;delimiter=|", "create outputtemplate OT1"})
      ASSERT_EQ(srv_.admin.Command(c, &alerter_).rc, 0) << c;
    // The lists are requested by a plain user, while the objects above were created through the
    // admin session.
    ASSERT_TRUE(testkit::CreateUser(srv_.admin, "ops1", "Ops-Pw1", "user"));
    ASSERT_TRUE(ops_.Login(srv_.server, "ops1", "Ops-Pw1"));
  }
  // One command brings two replies under the same id, the dictionary first and then the result.
  // After a refusal there is no second reply to wait for, hence the early return.
  Listed List(const std::string& text) {
    Listed l;
    const TMSG_CMDID id = ops_.SendCommand(text, &alerter_);
    l.dict = ops_.Wait(id);
    if (l.dict.type != TMSG_TYPE_DICT) return l;
    l.result = ops_.Wait(id);
    // The result has the row count at 12, the row length at 16 and the first row at 28. Row 2 of a
    // 100-byte layout thus starts at 28 + 200 = 228.
    const int32_t rows = Word(l.result.data, 12), length = Word(l.result.data, 16);
    for (int32_t i = 0; i < rows; ++i)
      l.rows.push_back(l.result.data.substr(28 + static_cast<size_t>(i * length), static_cast<size_t>(length)));
    return l;
  }

  alerttest::AlertServer srv_{"QORT", 7, false};
  // Filled in by SetUp once the server runs, and passed by address as the target of the commands.
  TMSG_TRIPLE alerter_{};
  Session ops_;
};

TEST_F(AlerterList, EveryObjectWordGivesItsDictionaryAndRows) {
  // This has to come before the cases: the object resolved here is the one row LIST ATTACHMENTS is
  // expected to give, with w[2] as its hObj.
  const TMSG_TRIPLE active = ops_.Resolve("QORT.ALERTER.ACTIVE");
  ASSERT_NE(active.w[2], 0) << srv_.Log();
  // The 7 repeats the number given to srv_. Together with the session's own number and a final .0
  // it forms the user's object id, such as 7.12.0.
  const std::string me = "7." + std::to_string(ops_.own().w[1]);

  // Retry Interval at 2148 and Retry Count at 2164 show the defaults, because the create command
  // set neither. The braces around the data in that command are not part of the stored text.
  const std::string a1 = RowBytes(RowSize(kActionDefs))
                             .Str(0, "A1").Str(32, "STANDARD").Str(64, "OBJECTNAME=QORT.NUV.PAGER").Str(1088, "hi")
                             .Str(2148, "1 minute").Long(2164, 9).b;
  // Unlike the action definition above, this row has no retry defaults: its bytes at 2316 and 2332
  // are expected to be zero.
  const std::string ea1 = RowBytes(RowSize(kEventActions))
                              .Str(0, "S1.DB1").Str(128, "CPU").Str(160, "1").Str(200, "FORWARD")
                              .Str(232, "OBJECTNAME=QORB.ALERTER").b;
  auto builtIn = [](const char* name) { return RowBytes(2357).Str(0, name).Long(32, 1).b; };
  const std::string t1 = RowBytes(2357).Str(0, "T1").Long(32, 2).Str(36, "prog").Long(2345, 9).b;
  const std::string p1 = RowBytes(160).Str(0, "P1").Str(32, "hello").b;
  // The command set nothing but the priority, so the flags and the 5 minutes are defaults. The
  // last field is 1 because SetUp gave the handler one event action.
  const std::string h1 = RowBytes(200).Str(0, "S1.DB1").Str(128, "CPU").Long(160, 3).Long(164, 1).Long(168, 1)
                             .Long(176, 1).Str(180, "5 minutes").Long(196, 1).b;
  const std::string it1 = RowBytes(16677).Str(0, "IT1").Long(32, 3).Str(36, "|").Str(292, "X=@INC_ID@").b;
  const std::string ot1 = RowBytes(16677).Str(0, "OT1").Long(32, 1).b;
  auto entity = [](const char* qor, const char* id, int32_t type, int32_t remote, const char* version, int32_t stdRule) {
    return RowBytes(240).Long(0, type).Str(4, qor).Str(36, id).Long(100, remote).Str(104, version)
        .Str(136, "None Specified").Str(168, "None Specified").Str(200, "None Specified").Long(232, stdRule).b;
  };
  const std::vector<std::string> entities = {entity("QORX", "DB9", 2, 0, "7.3", 1),
                                             entity("QORT", "LOCALDB", 0, 1, "None Specified", 0)};
  auto eventId = [](const char* id) { return RowBytes(104).Str(0, id).Str(32, id).Str(64, "NUV").Long(100, 1).b; };
  auto rule = [](const char* id, const char* name, const char* type) {
    return RowBytes(104).Str(0, id).Str(32, name).Str(64, type).Long(96, 1).b;
  };
  const std::string user = RowBytes(100).Str(0, me + ".0").Str(20, "QORT.ops1").Long(84, 15).Str(92, "No").b;
  const std::string attachment = RowBytes(220).Long(0, active.w[2]).Str(4, me + ".0").Str(40, "ACTIVE")
                                     .Long(204, -1).Str(208, "No").Str(212, "Yes").Str(216, "No").b;

  const struct {
    std::string command;
    // The pointer also tells the loop which columns hold times and must be blanked. A refused word
    // is one too short to be accepted, as USE beside USER.
    const std::vector<Col>* cols;  // NULL: refused
    std::vector<std::string> rows;
    bool sameOrder = true;         // false: the rows in any order (the database's)
  } cases[] = {
      {"LIST USER", &kUsers, {user}},
      {"LIST USE", nullptr, {}},
      {"list attachments", &kAttachments, {attachment}},
      {"LIST ACTIOND", &kActionDefs, {a1}},
      {"LIST ACTIONDEFS A1", &kActionDefs, {a1}},
      {"LIST ACTIONDEFS NOPE", &kActionDefs, {}},
      {"LIST EVE", &kEventActions, {}},
      {"LIST EVENTACTIONS FOR S1.DB1.CPU", &kEventActions, {ea1}},
      {"LIST EVENTACTIONS S1.DB1.CPU.1", &kEventActions, {ea1}},
      // Built-in types first (this platform counts as the NT family); EMAIL only with mail.
      {"LIST ACTIONTYPES", &kActionTypes,
       {builtIn("STANDARD"), builtIn("FORWARD"), builtIn("SNMPTRAP"), builtIn("EMAIL_USING_SMTP"), builtIn("SYSTEMLOG"), t1}},
      {"LIST PAR", &kParameters, {p1}},
      {"LIST PARMS P1", &kParameters, {p1}},
      {"LIST EVENTH", &kHandlers, {h1}},
      {"LIST INPUTTEMPLATE", &kTemplates, {it1}},
      {"LIST INPUTTEMPLAT", nullptr, {}},
      {"LIST OUTPUTTEMPLATES", &kTemplates, {ot1}},
      {"LIST E", &kEntities, entities, false},
      {"LIST EN", &kEntities, entities, false},
      {"LIST", &kEntities, entities, false},
      // By event id, then rule type, then rule name, each ignoring case.
      {"LIST EVENTI", &kEventIds,
       {rule("cpu_high", "R1", "NUV"), rule("CPU_HIGH", "R2", "NUV"), rule("CPU_HIGH", "O1", "ORACLE"),
        rule("DISK_FULL", "R3", "NUV"), eventId("SERVER_DOWN"), eventId("ZELKO_DOWN")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Listed l = List(c.command);
    if (c.cols == nullptr) {
      EXPECT_EQ(l.dict.type, TMSG_TYPE_STATUSARRAY);
      // Searches for part of the message, so the text around it may change freely.
      EXPECT_NE(l.dict.data.find("Invalid list object"), std::string::npos);
      continue;
    }
    ASSERT_EQ(l.dict.type, TMSG_TYPE_DICT) << l.dict.text << srv_.Log();
    EXPECT_EQ(l.dict.data, Dict(*c.cols));
    EXPECT_EQ(l.result.type, TMSG_TYPE_RESULT);
    EXPECT_EQ(Word(l.result.data, 16), RowSize(*c.cols));
    // Besides the rows there are 32 bytes: the 28 in front of the first row and 4 after the last.
    EXPECT_EQ(l.result.data.size(), 32 + l.rows.size() * static_cast<size_t>(RowSize(*c.cols)));
    std::vector<std::string> got = l.rows, want = c.rows;
    // Sorting both sides keeps the check exact, including duplicates, while ignoring the order.
    if (!c.sameOrder) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    // Must be fatal, since the loop below indexes want by the size of got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // Times are not known ahead: the users' last synch and the attachments' last refresh.
      if (c.cols == &kUsers) got[i].replace(88, 4, 4, '\0');
      // Offset 200 is 4 + 32 + 4 + 32 + 128, the columns before LastRefresh. In kUsers it is 20 +
      // 64 + 4 = 88. If a column in front changes size, these numbers must follow.
      if (c.cols == &kAttachments) got[i].replace(200, 4, 4, '\0');
      EXPECT_EQ(got[i], want[i]) << "row " << i;
    }
  }
  // With mail enabled the stored EMAIL type is listed too.
  HCFG cfg = TSL_CfgOpen(srv_.tree.cfgPath().c_str(), TSL_CFG_READWRITE);
  const int32_t one = 1;
  // Written while the alerter is running, so the next LIST passes only if the new settings are
  // noticed without a restart.
  TSL_CfgWrite(cfg, "Alerter/ActionInfo/Email", "PLATFORM", T_LONG, 4, &one);
  TSL_CfgWrite(cfg, "Alerter/ActionInfo/Email", "ENABLED", T_LONG, 4, &one);
  TSL_CfgClose(cfg);
  const Listed withMail = List("LIST ACTIONTYPES EMAIL");
  // The name given filters the stored types but not the built-in ones: five built-in types come
  // first, T1 is left out, and EMAIL is the sixth row.
  ASSERT_EQ(withMail.rows.size(), 6u);
  EXPECT_EQ(withMail.rows[5], RowBytes(2357).Str(0, "EMAIL").Long(32, 2).b);

  // The row sizes the layouts give.
  const std::vector<int32_t> sizes = {RowSize(kUsers),      RowSize(kAttachments), RowSize(kActionDefs),
                                      RowSize(kEventActions), RowSize(kActionTypes), RowSize(kParameters),
                                      RowSize(kHandlers),   RowSize(kTemplates),   RowSize(kEntities),
                                      RowSize(kEventIds)};
  // Written as plain numbers on purpose: the checks above take both the dictionary and the row
  // length from the tables, so a wrong size in a table could otherwise go unnoticed where no row
  // is listed.
  EXPECT_EQ(sizes, (std::vector<int32_t>{100, 220, 4224, 4392, 2357, 160, 200, 16677, 240, 104}));
}

}  // namespace
