// The driver against a query agent that sends malformed messages: the testkit's test agent
// runs as VZKQRY under the real server and answers PREPARE, EXECUTE, FETCH and CLOSE from a
// script of crafted messages. Whatever the lengths, counts and offsets say, the statement
// fails with 08001 and a text, reads nothing outside the message and hands out nothing.
#include <sql.h>
#include <sqlext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "tsl/bytes.h"
#include "tsl/result.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Grows the data to hold the word.
void Put32(Bytes& b, size_t at, int32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  tsl::Store32(b.data(), at, v);
}

std::string Hex(const Bytes& b) {
  if (b.empty()) return "-";
  std::string out;
  char two[3];
  for (unsigned char c : b) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// A STATUS (120): one status entry, its code at byte 4 and its text at byte 12.
Bytes Status(int32_t rc, const std::string& text = "") {
  Bytes b(TMSG_STATUS_BYTES, 0);
  Put32(b, 4, rc);
  std::memcpy(b.data() + 12, text.data(), std::min<size_t>(text.size(), 127));
  return b;
}

struct Column {
  std::string name;
  int32_t type, size, offset, block;
};

// A result dictionary: a 36-byte header, then a 128-byte record per column.
// count: the column count it claims, when not that of cols.
Bytes Dict(const std::vector<Column>& cols, std::optional<int32_t> count = {}) {
  Bytes b(36 + 128 * cols.size(), 0);
  Put32(b, 0, count.value_or(static_cast<int32_t>(cols.size())));
  Put32(b, 12, 1);
  for (size_t i = 0; i < cols.size(); ++i) {
    const size_t at = 36 + 128 * i;
    Put32(b, at + 0, cols[i].type);
    Put32(b, at + 12, cols[i].size);
    Put32(b, at + 16, 10);
    Put32(b, at + 28, cols[i].offset);
    Put32(b, at + 32, cols[i].block);
    std::memcpy(b.data() + at + 36, cols[i].name.data(), cols[i].name.size());
  }
  return b;
}

// L LONG, S STRING(8) and D DOUBLE in rows of 20 bytes of block 0.
const std::vector<Column> kColumns = {{"L", TSL_TYPE_LONG, 4, 0, 0}, {"S", TSL_TYPE_STRING, 8, 4, 0},
                                      {"D", TSL_TYPE_DOUBLE, 8, 12, 0}};
std::vector<Column> With(size_t i, Column c) {
  std::vector<Column> v = kColumns;
  v[i] = c;
  return v;
}

struct Block {
  int32_t id, rows, rowLength;
  Bytes data;
};

// A RESULT's data: block count and time stamp, then each block's 20-byte header and rows;
// count: the block count it claims, when not that of blocks.
Bytes Result(const std::vector<Block>& blocks, std::optional<int32_t> count = {}) {
  Bytes b;
  Put32(b, 0, count.value_or(static_cast<int32_t>(blocks.size())));
  Put32(b, 4, 1700000000);
  for (const Block& k : blocks) {
    const size_t at = b.size();
    Put32(b, at, k.id);
    Put32(b, at + 4, k.rows);
    Put32(b, at + 8, k.rowLength);
    Put32(b, at + 12, 1700000000);
    Put32(b, at + 16, 0);
    b.insert(b.end(), k.data.begin(), k.data.end());
  }
  return b;
}

Bytes Row(int32_t l, const std::string& s, double d) {
  Bytes r(20, 0);
  Put32(r, 0, l);
  std::memcpy(r.data() + 4, s.data(), std::min<size_t>(s.size(), 8));
  std::memcpy(r.data() + 12, &d, 8);
  return r;
}

Bytes TwoRows() {
  Bytes r = Row(7, "seven", 1.5);
  const Bytes second = Row(-8, "eight!!", 2.25);
  r.insert(r.end(), second.begin(), second.end());
  return r;
}

Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

constexpr int32_t kObject = 5;

std::string Line(long type, const Bytes& data) { return std::to_string(type) + " " + Hex(data); }

// The answers of a well-behaved agent, by key.
std::map<std::string, std::vector<std::string>> GoodScript() {
  return {
      {"ATTACH", {Line(TMSG_TYPE_STATUS, Status(0, "OK"))}},
      {"@150", {Line(TMSG_TYPE_STATUS, Status(0, "OK"))}},
      {"PREPARE", {Line(TMSG_TYPE_STATUS, Status(kObject, "OK")), Line(TMSG_TYPE_DICT, Dict(kColumns))}},
      {"SET", {Line(TMSG_TYPE_STATUS, Status(0, "OK"))}},
      {"EXECUTE", {Line(TMSG_TYPE_STATUS, Status(2, "OK"))}},
      {"FETCH#1", {Line(TMSG_TYPE_RESULT, Result({{0, 2, 20, TwoRows()}}))}},
      {"FETCH", {Line(TMSG_TYPE_STATUS, Status(-7, "End of data"))}},
      {"CLOSE", {Line(TMSG_TYPE_STATUS, Status(0, "OK"))}},
  };
}

const std::string kPrefix = "[TARN SYSTEMS][QV ODBC DRIVER]";
const char* const kSelect = "SELECT L, S, D FROM admin.QOR1.FAKE.T";

enum class Step { Prepare, Execute, Fetch };

struct Case {
  const char* name;
  std::map<std::string, std::vector<std::string>> answers;  // replace the good ones of their keys
  Step failsAt;
  std::string error;  // the beginning of the one message, after the driver's prefix
  bool delivered = true;  // false: the messaging layer refuses the message before the driver
};

// Bound columns and SQLGetData-only reading (what isql and pyodbc do) both go through the
// fetch that checks the message.
enum class Reading { Bound, GetData };

class AgentMessages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    q_ = std::make_unique<odbctest::QueryInstallation>();
    q_->agentProgram = testkit::TestProgram("test_agent");
    q_->Start([](testkit::InstallTree& t) {
      dir_ = t.root() + "/agent";
      std::filesystem::create_directories(dir_);
      setenv("VZK_TEST_AGENT_DIR", dir_.c_str(), 1);
      Script(GoodScript(), "start");
    }, "QORM");
  }
  static void TearDownTestSuite() {
    q_.reset();
    unsetenv("VZK_TEST_AGENT_DIR");
  }
  void SetUp() override {
    Script(GoodScript(), "connect");
    ASSERT_EQ(SQLAllocEnv(&env_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env_, &dbc_), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc_, Text("QV"), SQL_NTS, Text(odbctest::kUser), SQL_NTS,
                                         Text(odbctest::kPassword), SQL_NTS)))
        << Joined(odbctest::Errors(env_, dbc_));
  }
  void TearDown() override {
    SQLDisconnect(dbc_);
    SQLFreeConnect(dbc_);
    SQLFreeEnv(env_);
  }

  // Writes the agent's answers (a new file renamed over the old, so the agent never reads
  // half of one); `name` makes every script's content differ, which restarts the counts.
  static void Script(const std::map<std::string, std::vector<std::string>>& script, const std::string& name) {
    const std::string path = dir_ + "/VZKQRY.answers";
    {
      std::ofstream f(path + ".new");
      f << "# " << name << "\n";
      for (const auto& [key, lines] : script)
        for (const std::string& l : lines) f << key << " " << l << "\n";
    }
    std::filesystem::rename(path + ".new", path);
  }
  static std::string Commands() { return testkit::ReadFile(dir_ + "/VZKQRY.commands"); }
  static SQLCHAR* Text(const char* s) { return const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(s)); }
  static std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += s + "\n";
    return out;
  }
  std::vector<std::string> Errors(SQLHSTMT st) { return odbctest::Errors(env_, dbc_, st); }
  std::string RunCase(const Case& c, Reading reading);

  static std::unique_ptr<odbctest::QueryInstallation> q_;
  static std::string dir_;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};
std::unique_ptr<odbctest::QueryInstallation> AgentMessages::q_;
std::string AgentMessages::dir_;

// Messages that pass the messaging layer's own checks of every frame but say what no sound
// agent says: each fails the statement with 08001 and its text in the driver.
std::vector<Case> MalformedCases() {
  auto dict = [](const Bytes& d) {
    return std::map<std::string, std::vector<std::string>>{
        {"PREPARE", {Line(TMSG_TYPE_STATUS, Status(kObject, "OK")), Line(TMSG_TYPE_DICT, d)}}};
  };
  const Bytes good = Result({{0, 2, 20, TwoRows()}});
  return {
      // What the agent says in place of what the driver waits for.
      {"prepare refused", {{"PREPARE", {Line(TMSG_TYPE_STATUS, Status(-3, "No such store"))}}}, Step::Prepare,
       "08001|Prepare Error(-3): No such store"},
      {"dictionary before the status", {{"PREPARE", {Line(TMSG_TYPE_DICT, Dict(kColumns))}}}, Step::Prepare,
       "08001|Prepare received invalid Message type!(300). Expected Status"},
      {"a result in place of the dictionary",
       {{"PREPARE", {Line(TMSG_TYPE_STATUS, Status(kObject, "OK")), Line(TMSG_TYPE_RESULT, good)}}}, Step::Prepare,
       "08001|Prepare received invalid Message type!(320). Expected DICT"},
      {"execute refused", {{"EXECUTE", {Line(TMSG_TYPE_STATUS, Status(-5, "Store busy"))}}}, Step::Execute,
       "08001|Error: Execute Status -5 (Store busy)"},
      {"a result in place of the execute status", {{"EXECUTE", {Line(TMSG_TYPE_RESULT, good)}}}, Step::Execute,
       "08001|Received invalid Message type!(320). Expected Status"},
      {"fetch refused", {{"FETCH#1", {Line(TMSG_TYPE_STATUS, Status(-3, "Lost"))}}}, Step::Fetch,
       "08001|Error: Fetch Status -3"},
      {"a dictionary in place of the rows", {{"FETCH#1", {Line(TMSG_TYPE_DICT, Dict(kColumns))}}}, Step::Fetch,
       "08001|Received invalid Message type!(300). Expected Status"},
      // A dictionary and a result that each fit their message, but not each other.
      {"column offset past the row", dict(Dict(With(1, {"S", TSL_TYPE_STRING, 8, 16, 0}))), Step::Fetch,
       "08001|Column S lies outside its row"},
      {"column longer than the row", dict(Dict(With(1, {"S", TSL_TYPE_STRING, 64, 4, 0}))), Step::Fetch,
       "08001|Column S lies outside its row"},
      {"negative column offset", dict(Dict(With(0, {"L", TSL_TYPE_LONG, 4, -4, 0}))), Step::Fetch,
       "08001|Column L lies outside its row"},
      {"negative column length", dict(Dict(With(1, {"S", TSL_TYPE_STRING, -1, 4, 0}))), Step::Fetch,
       "08001|Column S lies outside its row"},
      {"offset and length that wrap around", dict(Dict(With(2, {"D", TSL_TYPE_DOUBLE, 0x7fffffff, 0x7fffffff, 0}))),
       Step::Fetch, "08001|Column D lies outside its row"},
      {"a LONG of 2 bytes", dict(Dict(With(0, {"L", TSL_TYPE_LONG, 2, 0, 0}))), Step::Fetch,
       "08001|Column L is shorter than its type"},
      {"a DOUBLE of 4 bytes", dict(Dict(With(2, {"D", TSL_TYPE_DOUBLE, 4, 12, 0}))), Step::Fetch,
       "08001|Column D is shorter than its type"},
      {"rows shorter than the dictionary's columns",
       {{"FETCH#1", {Line(TMSG_TYPE_RESULT, Result({{0, 1, 14, Cut(Row(7, "seven", 1.5), 14)}}))}}}, Step::Fetch,
       "08001|Column D lies outside its row"},
  };
}

// Runs one case on a new statement: the one message it fails with, or "" when a step that
// should have succeeded failed (that failure is reported).
std::string AgentMessages::RunCase(const Case& c, Reading reading) {
  std::map<std::string, std::vector<std::string>> script = GoodScript();
  for (const auto& [key, lines] : c.answers) script[key] = lines;
  Script(script, std::string(c.name) + (reading == Reading::Bound ? " bound" : " getdata"));
  SQLHSTMT st = SQL_NULL_HSTMT;
  EXPECT_EQ(SQLAllocStmt(dbc_, &st), SQL_SUCCESS);
  std::vector<std::string> errors;
  SQLRETURN r = SQLPrepare(st, Text(kSelect), SQL_NTS);
  if (c.failsAt != Step::Prepare) {
    if (r != SQL_SUCCESS) {
      ADD_FAILURE() << "prepare: " << Joined(Errors(st));
      return "";
    }
    r = SQLExecute(st);
  }
  if (c.failsAt == Step::Fetch) {
    if (r != SQL_SUCCESS) {
      ADD_FAILURE() << "execute: " << Joined(Errors(st));
      return "";
    }
    SQLINTEGER l = 12345;
    char s[16] = "untouched";
    double d = -1;
    SQLLEN li = -5, si = -5, di = -5;
    if (reading == Reading::Bound) {
      EXPECT_EQ(SQLBindCol(st, 1, SQL_C_LONG, &l, 0, &li), SQL_SUCCESS);
      EXPECT_EQ(SQLBindCol(st, 2, SQL_C_CHAR, s, sizeof s, &si), SQL_SUCCESS);
      EXPECT_EQ(SQLBindCol(st, 3, SQL_C_DOUBLE, &d, 0, &di), SQL_SUCCESS);
    }
    r = SQLFetch(st);
    errors = Errors(st);
    // Nothing was handed out, and there is no row to read.
    if (reading == Reading::GetData) {
      EXPECT_EQ(SQLGetData(st, 1, SQL_C_LONG, &l, 0, &li), SQL_ERROR);
      Errors(st);
    }
    EXPECT_EQ(l, 12345);
    EXPECT_STREQ(s, "untouched");
    EXPECT_EQ(d, -1);
    EXPECT_EQ(li, -5);
    EXPECT_EQ(si, -5);
    EXPECT_EQ(di, -5);
  } else {
    errors = Errors(st);
  }
  EXPECT_EQ(r, SQL_ERROR);
  // The statement is still the application's: it closes and goes.
  const SQLRETURN closed = SQLFreeStmt(st, SQL_CLOSE);
  const std::vector<std::string> closeErrors = Errors(st);
  EXPECT_EQ(SQLFreeStmt(st, SQL_DROP), SQL_SUCCESS);
  if (c.delivered) {
    EXPECT_EQ(closed, SQL_SUCCESS) << Joined(closeErrors);
  }
  EXPECT_EQ(errors.size(), 1u) << Joined(errors);
  return errors.empty() ? "" : errors[0];
}

// The message each case fails with, as "STATE|text" after the driver's prefix.
void ExpectMessage(const std::string& got, const std::string& want) {
  const std::string full = want.substr(0, 6) + kPrefix + want.substr(6);
  EXPECT_EQ(got.rfind(full, 0), 0u) << got;
}

TEST_F(AgentMessages, MalformedAnswersFailTheStatementWithTheirText) {
  for (const Reading reading : {Reading::Bound, Reading::GetData}) {
    for (const Case& c : MalformedCases()) {
      if (reading == Reading::GetData && c.failsAt != Step::Fetch) continue;
      SCOPED_TRACE(std::string(c.name) + (reading == Reading::Bound ? " (bound)" : " (SQLGetData)"));
      const size_t mark = Commands().size();
      ExpectMessage(RunCase(c, reading), c.error);
      // A refused prepare leaves no object to close and nothing to execute.
      const std::string sent = Commands().substr(mark);
      EXPECT_EQ(sent.find("CLOSE 5") != std::string::npos, c.failsAt != Step::Prepare) << sent;
      EXPECT_EQ(sent.find("EXECUTE") == std::string::npos, c.failsAt == Step::Prepare) << sent;
    }
  }
}

// Messages whose lengths, counts or offsets do not fit their own bytes never reach the
// driver: the messaging layer refuses such a frame as it reads it, and the server drops the
// agent that sent it. The statement fails when its wait runs out, with nothing handed out,
// and the next connection works once the agent is started again.
TEST_F(AgentMessages, MessagesThatDoNotFitTheirBytesNeverReachTheDriver) {
  auto dict = [](const Bytes& d) {
    return std::map<std::string, std::vector<std::string>>{
        {"PREPARE", {Line(TMSG_TYPE_STATUS, Status(kObject, "OK")), Line(TMSG_TYPE_DICT, d)}}};
  };
  const std::string timedOut = "S1T00|Timeout on GetMessage for ";
  const Case cases[] = {
      {"dictionary of more columns than bytes", dict(Dict(kColumns, 4)), Step::Prepare, timedOut + "Prepare: ", false},
      {"row count beyond the bytes", {{"FETCH#1", {Line(TMSG_TYPE_RESULT, Result({{0, 3, 20, TwoRows()}}))}}},
       Step::Fetch, timedOut + "Fetch: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = q_->tree->Log("QOR").size();
    ExpectMessage(RunCase(c, Reading::Bound), c.error);
    EXPECT_TRUE(q_->tree->WaitForLog("QOR", "sent data that is not a message; connection dropped", 30000, mark))
        << q_->tree->Log("QOR").substr(mark);
    SQLDisconnect(dbc_);
    Script(GoodScript(), std::string("reconnect after ") + c.name);
    ASSERT_TRUE(testkit::Eventually([&] { return q_->admin->Command("start agent VZKQRY").rc == 0; }, 60000, 200))
        << q_->tree->Log("QOR");
    EXPECT_TRUE(testkit::Eventually([&] {
      if (SQL_SUCCEEDED(SQLConnect(dbc_, Text("QV"), SQL_NTS, Text(odbctest::kUser), SQL_NTS,
                                   Text(odbctest::kPassword), SQL_NTS)))
        return true;
      Errors(SQL_NULL_HSTMT);
      return false;
    }, 60000, 200));
  }
}

// The well-formed script through both ways of reading: proof that the crafted messages are
// what the driver reads, so each malformed case fails by its one fault.
TEST_F(AgentMessages, WellFormedAnswersGiveTheirRows) {
  for (const Reading reading : {Reading::Bound, Reading::GetData}) {
    SCOPED_TRACE(reading == Reading::Bound ? "bound" : "SQLGetData");
    Script(GoodScript(), reading == Reading::Bound ? "good bound" : "good getdata");
    const size_t mark = Commands().size();
    SQLHSTMT st = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(dbc_, &st), SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(st, Text(kSelect), SQL_NTS), SQL_SUCCESS) << Joined(Errors(st));
    SQLSMALLINT cols = 0;
    ASSERT_EQ(SQLNumResultCols(st, &cols), SQL_SUCCESS);
    EXPECT_EQ(cols, 3);
    SQLLEN count = 0;
    ASSERT_EQ(SQLRowCount(st, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 2);
    SQLINTEGER l = 0;
    char s[16] = {};
    double d = 0;
    SQLLEN li = 0, si = 0, di = 0;
    if (reading == Reading::Bound) {
      ASSERT_EQ(SQLBindCol(st, 1, SQL_C_LONG, &l, 0, &li), SQL_SUCCESS);
      ASSERT_EQ(SQLBindCol(st, 2, SQL_C_CHAR, s, sizeof s, &si), SQL_SUCCESS);
      ASSERT_EQ(SQLBindCol(st, 3, SQL_C_DOUBLE, &d, 0, &di), SQL_SUCCESS);
    }
    const struct {
      SQLINTEGER l;
      const char* s;
      double d;
    } rows[] = {{7, "seven", 1.5}, {-8, "eight!!", 2.25}};
    for (const auto& row : rows) {
      ASSERT_EQ(SQLFetch(st), SQL_SUCCESS) << Joined(Errors(st));
      if (reading == Reading::GetData) {
        ASSERT_EQ(SQLGetData(st, 1, SQL_C_LONG, &l, 0, &li), SQL_SUCCESS);
        ASSERT_EQ(SQLGetData(st, 2, SQL_C_CHAR, s, sizeof s, &si), SQL_SUCCESS);
        ASSERT_EQ(SQLGetData(st, 3, SQL_C_DOUBLE, &d, 0, &di), SQL_SUCCESS);
      }
      EXPECT_EQ(l, row.l);
      EXPECT_STREQ(s, row.s);
      EXPECT_EQ(si, SQLLEN(std::strlen(row.s)));
      EXPECT_EQ(d, row.d);
    }
    EXPECT_EQ(SQLFetch(st), SQL_NO_DATA_FOUND);
    EXPECT_EQ(SQLFreeStmt(st, SQL_DROP), SQL_SUCCESS);
    // The commands as the agent received them, owner qualifier blanked.
    EXPECT_EQ(Commands().substr(mark),
              "PREPARE SELECT L, S, D FROM       QOR1.FAKE.T\nSET STATUSREPORT_INTERVAL=15\nEXECUTE 5\nFETCH 5\n"
              "FETCH 5\nCLOSE 5\n");
  }
}

// A CLOSE that the agent refuses still resets the statement, with a warning.
TEST_F(AgentMessages, RefusedCloseStillResetsTheStatement) {
  auto script = GoodScript();
  script["CLOSE#1"] = {Line(TMSG_TYPE_STATUS, Status(-1, "Refused"))};
  Script(script, "close refused");
  SQLHSTMT st = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocStmt(dbc_, &st), SQL_SUCCESS);
  ASSERT_EQ(SQLExecDirect(st, Text(kSelect), SQL_NTS), SQL_SUCCESS) << Joined(Errors(st));
  EXPECT_EQ(SQLFreeStmt(st, SQL_CLOSE), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Errors(st), std::vector<std::string>{"08001|" + kPrefix + "Error: Close Status -1 (Refused)"});
  // Reset: a new prepare is taken, not refused with 24000.
  ASSERT_EQ(SQLExecDirect(st, Text(kSelect), SQL_NTS), SQL_SUCCESS) << Joined(Errors(st));
  EXPECT_EQ(SQLFreeStmt(st, SQL_DROP), SQL_SUCCESS);
}

// The same from the plain C client of the state table (state_table.c).
TEST_F(AgentMessages, RefusedCloseFromACClient) {
  SQLDisconnect(dbc_);
  auto script = GoodScript();
  script["CLOSE#1"] = {Line(TMSG_TYPE_STATUS, Status(-1, "Refused"))};
  Script(script, "close refused, C client");
  const size_t mark = Commands().size();
  const testkit::ProgramResult run = testkit::RunProgram(
      {std::string(VZK_TEST_BIN_DIR) + "/odbc_state_table", "QV", odbctest::kUser, odbctest::kPassword, "refused-close"},
      120000);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("0 of 8 steps failed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("SQL_CLOSE that the agent refuses"), std::string::npos) << run.out;
  EXPECT_EQ(Commands().substr(mark),
            "ATTACH\nPREPARE SELECT L, STR FROM       QOR1.TEST.T WHERE L < 3\nSET STATUSREPORT_INTERVAL=15\nEXECUTE 5\nCLOSE 5\n"
            "PREPARE SELECT L FROM       QOR1.TEST.T WHERE L < 2\nSET STATUSREPORT_INTERVAL=15\nEXECUTE 5\nCLOSE 5\n");
}

}  // namespace
