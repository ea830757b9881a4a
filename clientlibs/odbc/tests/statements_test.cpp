// Statements, results and conversions through unixODBC's driver manager against the real
// server and query agent, over stores written through the store layer before the server
// starts; isql and pyodbc read the same rows.
#include <sql.h>
#include <sqlext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "odbc_fixture.h"
#include "select_fixture.h"

namespace {

using odbctest::kPassword;
using odbctest::kUser;
using selecttest::Col;
using selecttest::Row;

constexpr int kRows = 300;  // more than one FETCH block of the agent

std::string Label(int i) { return std::string(i % 2 ? "Row-" : "ROW-") + std::to_string(i); }

const char* const kMixStrings[] = {"alpha", "Alpha", "ALPHA", "beta-1", "Beta", "gamma", "zeta", "mid", "Mid9", "a-b"};

// The store QOR1.TEST.MIX and the same rows in the SQLite file mix.db (table MIX): several
// partitions, results of equal time stamps, mixed-case strings; ID numbers the rows in the
// store's order.
void WriteMixedStore(testkit::InstallTree& t) {
  selecttest::TestStore store(t.root() + "/data/QOR1.TEST/MIX", {{"ID", TSL_TYPE_LONG, 4},
                                                                {"N", TSL_TYPE_LONG, 4},
                                                                {"X", TSL_TYPE_DOUBLE, 8},
                                                                {"K", TSL_TYPE_SHORT, 2},
                                                                {"S", TSL_TYPE_STRING, 12}});
  ASSERT_TRUE(store.ok());
  std::string sql = "CREATE TABLE MIX (ID INTEGER, N INTEGER, X DOUBLE, K SMALLINT, S VARCHAR(12));\nBEGIN;\n";
  std::mt19937 rng(5407);
  int32_t time = 1700000000;
  int id = 0;
  for (int r = 0; r < 60; ++r) {
    if (r > 0 && r % 15 == 0) selecttest::TestStore::RollOver();
    // Every third result shares the time stamp of the one before.
    if (r % 3 != 1) time += 30 + int32_t(rng() % 300);
    std::vector<Row> rows;
    const int n = int(rng() % 6);
    for (int i = 0; i < n; ++i, ++id) {
      const int64_t num = int64_t(rng() % 21) - 10;
      const double x = double(int(rng() % 41) - 20) * 0.25;
      const int64_t k = int64_t(rng() % 9) - 4;
      const std::string str = kMixStrings[rng() % std::size(kMixStrings)];
      rows.push_back({int64_t(id), num, x, k, str});
      sql += "INSERT INTO MIX VALUES (" + std::to_string(id) + ", " + std::to_string(num) + ", " + std::to_string(x) +
             ", " + std::to_string(k) + ", '" + str + "');\n";
    }
    ASSERT_TRUE(store.Add(time, rows));
  }
  TSL_ClockSetOffset(0);
  // storedump finds the store through its collection entry, from a copy in the tree's bin
  // folder (a relative store path is taken from there).
  t.String("HISTORY/COLLECTIONS/QOR1.TEST/MIX", "COLLECTION", "MIX");
  std::filesystem::copy_file(testkit::RootProgram("storedump"), t.bin() + "/storedump");
  const testkit::ProgramResult lite = testkit::RunProgram({"sqlite3", t.root() + "/mix.db"}, 60000, sql + "COMMIT;\n");
  ASSERT_EQ(lite.status, 0) << lite.err;
}

void WriteStores(testkit::InstallTree& t) {
  const std::vector<Col> cols = {{"L", TSL_TYPE_LONG, 4}, {"D", TSL_TYPE_DOUBLE, 8}, {"S", TSL_TYPE_SHORT, 2},
                                 {"STR", TSL_TYPE_STRING, 16}};
  {
    selecttest::TestStore store(t.root() + "/data/QOR1.TEST/T", cols);
    ASSERT_TRUE(store.ok());
    // Three results of 100 rows, the last two at the same time stamp.
    for (int r = 0; r < 3; ++r) {
      std::vector<Row> rows;
      for (int i = r * 100; i < r * 100 + 100; ++i)
        rows.push_back({int64_t(i), double(i) * 1.5, int64_t(i % 7 - 3), Label(i)});
      ASSERT_TRUE(store.Add(1700000000 + (r == 0 ? 0 : 60), rows));
    }
  }
  WriteMixedStore(t);
  // UCHAR and TIME_T columns: 4 bytes of text (the second NUL-padded), a time beyond 2^31.
  selecttest::TestStore types(t.root() + "/data/QOR1.TEST/TYPES",
                              {{"U", TSL_TYPE_UCHAR, 4}, {"TM", TSL_TYPE_TIME_T, 4}, {"W", TSL_TYPE_STRING, 12}});
  ASSERT_TRUE(types.ok());
  ASSERT_TRUE(types.Add(1700000000, {{std::string("abcd"), int64_t(1700000000), std::string("Wide-1")},
                                     {std::string("7x"), int64_t(3000000000LL), std::string("w")}}));
  selecttest::TestStore edge(t.root() + "/data/QOR1.TEST/EDGE", cols);
  ASSERT_TRUE(edge.ok());
  ASSERT_TRUE(edge.Add(1700000000, {{int64_t(40000), 40000.0, int64_t(1), std::string("abcdefghij")},
                                    {int64_t(-70000), 12.5, int64_t(-2), std::string("x")},
                                    {int64_t(70000), 123456789.0, int64_t(3), std::string("12 apples")}}));
}

class Statements : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    q_ = std::make_unique<odbctest::QueryInstallation>();
    q_->Start(WriteStores, "QORS");
  }
  static void TearDownTestSuite() { q_.reset(); }

  void SetUp() override {
    ASSERT_EQ(SQLAllocEnv(&env_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env_, &dbc_), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc_, Text("QV"), SQL_NTS, Text(kUser), SQL_NTS, Text(kPassword), SQL_NTS)))
        << Joined(odbctest::Errors(env_, dbc_));
    ASSERT_EQ(SQLAllocStmt(dbc_, &st_), SQL_SUCCESS);
  }
  void TearDown() override {
    SQLDisconnect(dbc_);
    SQLFreeConnect(dbc_);
    SQLFreeEnv(env_);
  }

  static SQLCHAR* Text(const char* s) { return const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(s)); }
  static std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += s + "\n";
    return out;
  }
  std::vector<std::string> StmtErrors() { return odbctest::Errors(env_, dbc_, st_); }
  // The state alone, where the driver manager's own check may answer first.
  std::string StmtState() {
    const std::vector<std::string> e = StmtErrors();
    return e.size() == 1 ? e[0].substr(0, 5) : Joined(e);
  }
  SQLRETURN Exec(const std::string& sql) { return SQLExecDirect(st_, Text(sql.c_str()), SQL_NTS); }

  static std::unique_ptr<odbctest::QueryInstallation> q_;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT st_ = SQL_NULL_HSTMT;
};
std::unique_ptr<odbctest::QueryInstallation> Statements::q_;

const std::string kPrefix = "[TARN SYSTEMS][QV ODBC DRIVER]";

TEST_F(Statements, DescribesAndFetchesBoundColumnsAcrossBlocks) {
  ASSERT_EQ(Exec("SELECT L, D, S, STR FROM admin.QOR1.TEST.T"), SQL_SUCCESS) << Joined(StmtErrors());
  SQLSMALLINT cols = 0;
  ASSERT_EQ(SQLNumResultCols(st_, &cols), SQL_SUCCESS);
  ASSERT_EQ(cols, 4);
  const struct {
    const char* name;
    SQLSMALLINT type;
  } described[] = {{"L", SQL_INTEGER}, {"D", SQL_DOUBLE}, {"S", SQL_SMALLINT}, {"STR", SQL_VARCHAR}};
  for (SQLUSMALLINT c = 1; c <= 4; ++c) {
    SQLCHAR name[64] = {};
    SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeCol(st_, c, name, sizeof name, &nameLength, &type, &size, &scale, &nullable), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), described[c - 1].name);
    EXPECT_EQ(type, described[c - 1].type) << c;
    EXPECT_EQ(nullable, SQL_NULLABLE_UNKNOWN);
  }
  SQLLEN count = 0;
  ASSERT_EQ(SQLRowCount(st_, &count), SQL_SUCCESS);
  EXPECT_EQ(count, kRows);

  SQLINTEGER l = 0;
  double d = 0;
  SQLSMALLINT s = 0;
  char str[17] = {};
  SQLLEN li = 0, di = 0, si = 0, stri = 0;
  // Fixed-size types take any length, 0 included.
  ASSERT_EQ(SQLBindCol(st_, 1, SQL_C_LONG, &l, 0, &li), SQL_SUCCESS) << Joined(StmtErrors());
  ASSERT_EQ(SQLBindCol(st_, 2, SQL_C_DOUBLE, &d, 0, &di), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(st_, 3, SQL_C_SHORT, &s, 0, &si), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(st_, 4, SQL_C_CHAR, str, sizeof str, &stri), SQL_SUCCESS);
  for (int i = 0; i < kRows; ++i) {
    ASSERT_EQ(SQLFetch(st_), SQL_SUCCESS) << i << Joined(StmtErrors());
    ASSERT_EQ(l, i);
    ASSERT_EQ(d, i * 1.5);
    ASSERT_EQ(s, i % 7 - 3);
    ASSERT_EQ(std::string(str), Label(i));
    ASSERT_EQ(stri, SQLLEN(Label(i).size()));
  }
  EXPECT_EQ(SQLFetch(st_), SQL_NO_DATA_FOUND);
  EXPECT_EQ(SQLFetch(st_), SQL_NO_DATA_FOUND);
  // An unbind with a null buffer takes any length.
  EXPECT_EQ(SQLBindCol(st_, 4, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(SQLBindCol(st_, 0, SQL_C_CHAR, str, 4, nullptr), SQL_ERROR);
  EXPECT_EQ(StmtErrors(), std::vector<std::string>{"S1C00|" + kPrefix + "Bookmark not yet supported"});
  EXPECT_EQ(SQLBindCol(st_, 5, SQL_C_CHAR, str, 4, nullptr), SQL_ERROR);
  EXPECT_EQ(StmtErrors(), std::vector<std::string>{"S1002|" + kPrefix + "Column out of valid range"});
  EXPECT_EQ(SQLBindCol(st_, 4, SQL_C_CHAR, str, 0, nullptr), SQL_ERROR);
  EXPECT_EQ(StmtErrors(), std::vector<std::string>{"S1090|" + kPrefix + "cbValueMax <= 0"});

  // The owner qualifier reached the agent as blanks; in a quoted text or inside a name it
  // stays.
  EXPECT_TRUE(q_->tree->WaitForLog("VZKQRY", "PREPARE SELECT L, D, S, STR FROM       QOR1.TEST.T"))
      << q_->tree->Log("VZKQRY");
  ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  ASSERT_EQ(Exec("SELECT STR FROM Admin.QOR1.TEST.T WHERE STR = sysadmin.x"), SQL_ERROR);
  const std::vector<std::string> e = StmtErrors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_NE(e[0].find("sysadmin.x"), std::string::npos) << e[0];
  ASSERT_EQ(Exec("SELECT STR FROM ADMIN.QOR1.TEST.T WHERE STR = 'admin.x'"), SQL_SUCCESS) << Joined(StmtErrors());
  SQLLEN none = -1;
  EXPECT_EQ(SQLRowCount(st_, &none), SQL_SUCCESS);
  EXPECT_EQ(none, 0);
  EXPECT_TRUE(q_->tree->WaitForLog("VZKQRY", "PREPARE SELECT STR FROM       QOR1.TEST.T WHERE STR = 'admin.x'"))
      << q_->tree->Log("VZKQRY");
}

// Every descriptor of SQLColAttributes for the four column types, as a table.
TEST_F(Statements, ColumnAttributes) {
  ASSERT_EQ(Exec("SELECT L, D, S, STR FROM QOR1.TEST.EDGE"), SQL_SUCCESS) << Joined(StmtErrors());
  struct Case {
    SQLUSMALLINT desc;
    std::vector<std::string> want;  // per column: a number or a text
  } cases[] = {
      {SQL_COLUMN_COUNT, {"4", "4", "4", "4"}},
      {SQL_COLUMN_NAME, {"L", "D", "S", "STR"}},
      {SQL_COLUMN_TYPE, {"4", "8", "5", "12"}},
      {SQL_COLUMN_LENGTH, {"4", "8", "2", "16"}},
      {SQL_COLUMN_DISPLAY_SIZE, {"10", "10", "10", "10"}},
      {SQL_COLUMN_NULLABLE, {"0", "0", "0", "0"}},
      {SQL_COLUMN_UNSIGNED, {"0", "0", "0", "1"}},
      {SQL_COLUMN_SEARCHABLE, {"2", "2", "2", "3"}},
      {SQL_COLUMN_TYPE_NAME, {"INTEGER", "DOUBLE", "SMALLINT", "CHAR"}},
      {SQL_COLUMN_TABLE_NAME, {"", "", "", ""}},
      {SQL_COLUMN_LABEL, {"L", "D", "S", "STR"}},
  };
  for (const Case& c : cases) {
    for (SQLUSMALLINT col = 1; col <= 4; ++col) {
      char text[64] = {};
      SQLSMALLINT textLength = -1;
      SQLLEN number = -99;
      ASSERT_TRUE(SQL_SUCCEEDED(SQLColAttributes(st_, col, c.desc, text, sizeof text, &textLength, &number)))
          << c.desc << Joined(StmtErrors());
      const std::string got = textLength >= 0 ? std::string(text) : std::to_string(number);
      EXPECT_EQ(got, c.want[col - 1]) << "descriptor " << c.desc << " column " << col;
    }
  }
}

TEST_F(Statements, StatementStatesAndTheirErrors) {
  const std::string select = "SELECT L, STR FROM QOR1.TEST.T WHERE L < 3";
  // The driver manager keeps its own states too: an unprepared SQLExecute and a second
  // SQLExecute are refused before the driver sees them.
  EXPECT_EQ(SQLExecute(st_), SQL_ERROR);
  ASSERT_EQ(SQLPrepare(st_, Text(select.c_str()), SQL_NTS), SQL_SUCCESS) << Joined(StmtErrors());
  EXPECT_EQ(SQLPrepare(st_, Text(select.c_str()), SQL_NTS), SQL_ERROR);
  EXPECT_EQ(StmtErrors(), std::vector<std::string>{"24000|" + kPrefix + "HSTMT already in use"});
  ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  ASSERT_EQ(SQLPrepare(st_, Text(select.c_str()), SQL_NTS), SQL_SUCCESS) << Joined(StmtErrors());
  ASSERT_EQ(SQLExecute(st_), SQL_SUCCESS) << Joined(StmtErrors());
  char text[8] = {};
  SQLLEN ind = 0;
  EXPECT_EQ(SQLGetData(st_, 2, SQL_C_CHAR, text, sizeof text, &ind), SQL_ERROR);
  EXPECT_EQ(StmtState(), "24000");
  EXPECT_EQ(SQLGetData(st_, 3, SQL_C_CHAR, text, sizeof text, &ind), SQL_ERROR);
  EXPECT_EQ(StmtState(), "24000");
  EXPECT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(SQLRowCount(st_, &ind), SQL_ERROR);
  EXPECT_EQ(StmtState(), "S1010");

  // After the close the statement runs again; a statement the agent refuses says why.
  ASSERT_EQ(Exec(select), SQL_SUCCESS) << Joined(StmtErrors());
  ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(Exec("SELECT nope FROM QOR1.TEST.T"), SQL_ERROR);
  const std::vector<std::string> e = StmtErrors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].rfind("08001|" + kPrefix + "Prepare Error(", 0), 0u) << e[0];
  // Only queries are sent: the agent would run any other command for the attachment and
  // the prepare would wait out its time-out for a dictionary. Comments may lead a query.
  const size_t sent = q_->tree->Log("VZKQRY").size();
  for (const char* other : {"SET STATUSREPORT_INTERVAL=1", "  release", "/* a */ DETACH", "// SELECT\nCLOSE 1",
                            "SELECTED FROM QOR1.TEST.T", "/* SELECT"}) {
    EXPECT_EQ(Exec(other), SQL_ERROR) << other;
    EXPECT_EQ(StmtErrors(), std::vector<std::string>{"37000|" + kPrefix + "Only a SELECT or LIST statement can be prepared"})
        << other;
  }
  EXPECT_EQ(q_->tree->Log("VZKQRY").find("PREPARE", sent), std::string::npos) << q_->tree->Log("VZKQRY").substr(sent);
  ASSERT_EQ(Exec("/* first */ // rows\n select L FROM admin.QOR1.TEST.T WHERE L < 3"), SQL_SUCCESS) << Joined(StmtErrors());
  ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(SQLFreeStmt(st_, 99), SQL_ERROR);
  EXPECT_EQ(StmtState(), "S1092");

  // 32 statements per connection; the 33rd is refused on the connection.
  std::vector<SQLHSTMT> more;
  for (int i = 1; i < 32; ++i) {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(dbc_, &h), SQL_SUCCESS) << i;
    more.push_back(h);
  }
  SQLHSTMT extra = SQL_NULL_HSTMT;
  EXPECT_EQ(SQLAllocStmt(dbc_, &extra), SQL_ERROR);
  EXPECT_EQ(odbctest::Errors(env_, dbc_),
            std::vector<std::string>{"S1001|" + kPrefix + "Max HSTMTs already allocated for this DBC!"});
  // An executed statement is closed on the agent when its connection goes.
  ASSERT_EQ(SQLExecDirect(more[0], Text(select.c_str()), SQL_NTS), SQL_SUCCESS);
  const size_t before = q_->tree->Log("VZKQRY").size();
  ASSERT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  EXPECT_TRUE(testkit::Eventually([&] { return q_->tree->Log("VZKQRY").find("CLOSE ", before) != std::string::npos; }))
      << q_->tree->Log("VZKQRY").substr(before);
}

// The state table again, from a plain C client of the driver manager (state_table.c): each
// step's return code and SQLSTATE are checked by the program itself; the commands that
// reached the agent, in their order, by the agent's log.
TEST_F(Statements, StateTableFromACClient) {
  SQLDisconnect(dbc_);  // the program's connection takes the agent's one user
  const size_t mark = q_->tree->Log("VZKQRY").size();
  const testkit::ProgramResult run =
      testkit::RunProgram({std::string(VZK_TEST_BIN_DIR) + "/odbc_state_table", "QV", kUser, kPassword}, 120000);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("0 of 20 steps failed"), std::string::npos) << run.out;
  // The refused calls sent nothing; a prepare goes out with its owner qualifier blanked
  // (not inside a quoted text), an execute after the interval command, and a close for
  // SQL_CLOSE, SQL_DROP and each statement that SQLDisconnect drops.
  const std::string first = "PREPARE SELECT L, STR FROM       QOR1.TEST.T WHERE L < 3";
  const std::string second = "PREPARE SELECT L FROM       QOR1.TEST.T WHERE L < 2";
  const std::string interval = "SET STATUSREPORT_INTERVAL=15";
  const std::string sent[] = {
      first, "CLOSE ",                                  // SQL_CLOSE of the prepared statement
      first, interval, "EXECUTE ", "FETCH ", "CLOSE ",  // SQL_CLOSE of the executed one
      second, interval, "EXECUTE ", "CLOSE ",           // SQL_DROP
      "PREPARE SELECT STR FROM       QOR1.TEST.T WHERE STR <> 'admin.x'",
      second, interval, "EXECUTE ",
      "CLOSE ", "CLOSE ", "DETACH"};                    // SQLDisconnect
  std::string log;
  size_t at = mark;
  for (const std::string& s : sent) {
    ASSERT_TRUE(testkit::Eventually([&] {
      log = q_->tree->Log("VZKQRY");
      return log.find(s, at) != std::string::npos;
    })) << "no \"" << s << "\" after: " << log.substr(at);
    at = log.find(s, at) + s.size();
  }
  const std::string part = log.substr(mark);
  size_t prepares = 0;
  for (size_t p = part.find("PREPARE "); p != std::string::npos; p = part.find("PREPARE ", p + 1)) ++prepares;
  EXPECT_EQ(prepares, 5u) << part;
}

// The statements after the query agent has gone: a suite with an installation of its own,
// since its case stops the agent.
class StatementsAgentGone : public Statements {};

// A CLOSE that the agent cannot answer still resets the statement, with a warning.
TEST_F(StatementsAgentGone, FailedCloseStillResetsTheStatement) {
  ASSERT_EQ(Exec("SELECT L FROM QOR1.TEST.T WHERE L < 3"), SQL_SUCCESS) << Joined(StmtErrors());
  const size_t mark = q_->tree->Log("VZKQRY").size();
  ASSERT_EQ(q_->admin->Command("stop agent VZKQRY").rc, 0);
  ASSERT_TRUE(q_->tree->WaitForLog("VZKQRY", "VZKQRY shut down", 60000, mark)) << q_->tree->Log("VZKQRY");
  EXPECT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS_WITH_INFO);
  const std::vector<std::string> e = StmtErrors();
  ASSERT_EQ(e.size(), 1u) << Joined(e);
  // Nobody answers: the wait for the answer to the close runs out.
  EXPECT_EQ(e[0].rfind("S1T00|" + kPrefix + "Timeout on GetMessage for Close: ", 0), 0u) << e[0];
  // Closed: no result any more, and a new statement text is taken (and refused by the
  // missing agent on the way, not by the statement's state).
  SQLSMALLINT cols = -1;
  EXPECT_EQ(SQLNumResultCols(st_, &cols), SQL_ERROR);
  EXPECT_EQ(StmtState(), "S1010");
  EXPECT_EQ(SQLPrepare(st_, Text("SELECT L FROM QOR1.TEST.T"), SQL_NTS), SQL_ERROR);
  const std::vector<std::string> again = StmtErrors();
  ASSERT_EQ(again.size(), 1u) << Joined(again);
  EXPECT_EQ(again[0].find("HSTMT already in use"), std::string::npos) << again[0];
}

TEST_F(Statements, GetDataReadsEachFetchedRow) {
  // The driver manager turns SQLFetch into SQLExtendedFetch without bound columns.
  ASSERT_EQ(Exec("SELECT L, D, STR FROM QOR1.TEST.T"), SQL_SUCCESS) << Joined(StmtErrors());
  int rows = 0;
  for (SQLRETURN r; (r = SQLFetch(st_)) != SQL_NO_DATA_FOUND; ++rows) {
    ASSERT_EQ(r, SQL_SUCCESS) << rows << Joined(StmtErrors());
    SQLINTEGER l = -1;
    double d = -1;
    char str[32] = {};
    SQLLEN ind = 0;
    ASSERT_EQ(SQLGetData(st_, 1, SQL_C_LONG, &l, 0, &ind), SQL_SUCCESS);
    ASSERT_EQ(SQLGetData(st_, 2, SQL_C_DOUBLE, &d, sizeof d, &ind), SQL_SUCCESS);
    ASSERT_EQ(SQLGetData(st_, 3, SQL_C_CHAR, str, sizeof str, &ind), SQL_SUCCESS);
    ASSERT_EQ(l, rows);
    ASSERT_EQ(d, rows * 1.5);
    ASSERT_EQ(std::string(str), Label(rows));
    // A column can be read again.
    ASSERT_EQ(SQLGetData(st_, 1, SQL_C_LONG, &l, 0, &ind), SQL_SUCCESS);
    ASSERT_EQ(l, rows);
  }
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(SQLFetch(st_), SQL_NO_DATA_FOUND);
}

TEST_F(Statements, ExtendedFetchFillsRowsetsAndStatuses) {
  ASSERT_EQ(SQLSetStmtOption(st_, SQL_ROWSET_SIZE, 10), SQL_SUCCESS);
  ASSERT_EQ(Exec("SELECT L, STR FROM QOR1.TEST.T WHERE L < 14"), SQL_SUCCESS) << Joined(StmtErrors());
  SQLINTEGER l[10] = {};
  char str[10][8] = {};
  SQLLEN li[10] = {}, stri[10] = {};
  ASSERT_EQ(SQLBindCol(st_, 1, SQL_C_LONG, l, sizeof l[0], li), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(st_, 2, SQL_C_CHAR, str, sizeof str[0], stri), SQL_SUCCESS);
  SQLULEN got = 0;
  SQLUSMALLINT status[10] = {};
  ASSERT_EQ(SQLExtendedFetch(st_, SQL_FETCH_NEXT, 0, &got, status), SQL_SUCCESS) << Joined(StmtErrors());
  EXPECT_EQ(got, 10u);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(l[k], k);
    EXPECT_EQ(std::string(str[k]), Label(k));
    EXPECT_EQ(status[k], SQL_ROW_SUCCESS);
  }
  // SQLSetPos moves within the rowset (counting from 1); SQLGetData reads the row there.
  ASSERT_EQ(SQLSetPos(st_, 3, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_SUCCESS) << Joined(StmtErrors());
  SQLINTEGER at = -1;
  ASSERT_EQ(SQLGetData(st_, 1, SQL_C_LONG, &at, 0, nullptr), SQL_SUCCESS) << Joined(StmtErrors());
  EXPECT_EQ(at, 2);
  ASSERT_EQ(SQLSetPos(st_, 10, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_SUCCESS) << Joined(StmtErrors());
  ASSERT_EQ(SQLGetData(st_, 1, SQL_C_LONG, &at, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(at, 9);
  const struct {
    SQLSETPOSIROW row;
    SQLUSMALLINT option, lock;
    const char* error;
  } refused[] = {{1, SQL_REFRESH, SQL_LOCK_NO_CHANGE, "IM001|Unsupported option!"},
                 {1, SQL_POSITION, SQL_LOCK_EXCLUSIVE, "IM001|Unsupported lock request!"},
                 {200, SQL_POSITION, SQL_LOCK_NO_CHANGE, "S1107|No results for this hstmt!"}};
  for (const auto& r : refused) {
    EXPECT_EQ(SQLSetPos(st_, r.row, r.option, r.lock), SQL_ERROR) << r.error;
    const std::string e = r.error;
    EXPECT_EQ(StmtErrors(), std::vector<std::string>{e.substr(0, 6) + kPrefix + e.substr(6)});
  }
  ASSERT_EQ(SQLExtendedFetch(st_, SQL_FETCH_NEXT, 0, &got, status), SQL_SUCCESS) << Joined(StmtErrors());
  EXPECT_EQ(got, 4u);
  const std::vector<SQLUSMALLINT> statuses(status, status + 10);
  EXPECT_EQ(statuses, (std::vector<SQLUSMALLINT>{0, 0, 0, 0, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(l[3], 13);
  // Without bound columns SQLGetData reads the rowset's last row.
  ASSERT_EQ(SQLBindCol(st_, 1, SQL_C_LONG, nullptr, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(st_, 2, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
  SQLINTEGER last = 0;
  ASSERT_EQ(SQLGetData(st_, 1, SQL_C_LONG, &last, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(last, 13);
  EXPECT_EQ(SQLExtendedFetch(st_, SQL_FETCH_NEXT, 0, &got, status), SQL_NO_DATA_FOUND);
}

// Bound columns read through the driver manager's SQLFetch (a rowset of one of the driver's
// SQLExtendedFetch): a value that does not convert, or is cut, gives a warning with its
// message, never a plain success over a buffer left as it was.
TEST_F(Statements, BoundConversionFailuresAreNotPlainSuccess) {
  ASSERT_EQ(Exec("SELECT L, STR FROM QOR1.TEST.EDGE"), SQL_SUCCESS) << Joined(StmtErrors());
  SQLSMALLINT l = -1;
  char str[5] = {};
  SQLLEN li = 0, stri = 0;
  ASSERT_EQ(SQLBindCol(st_, 1, SQL_C_SHORT, &l, 0, &li), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(st_, 2, SQL_C_CHAR, str, sizeof str, &stri), SQL_SUCCESS);
  // Row 0: 40000 does not fit a short, "abcdefghij" is cut.
  EXPECT_EQ(SQLFetch(st_), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(StmtErrors(), std::vector<std::string>{"22003|" + kPrefix + "Result would be truncated"});
  EXPECT_EQ(l, -1);
  // Row 1: -70000 does not fit either; "x" does.
  EXPECT_EQ(SQLFetch(st_), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(StmtErrors(), std::vector<std::string>{"22003|" + kPrefix + "Result would be truncated"});
  EXPECT_STREQ(str, "x");
  // Only the cut text: 70000 still fails, "12 apples" is cut to "12 a".
  ASSERT_EQ(SQLBindCol(st_, 1, SQL_C_LONG, &li, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(SQLFetch(st_), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(StmtErrors(), std::vector<std::string>{"01004|" + kPrefix + "Result truncated"});
  EXPECT_EQ(li, 70000);
  EXPECT_STREQ(str, "12 a");
  EXPECT_EQ(SQLFetch(st_), SQL_NO_DATA_FOUND);
}

// A rowset of 240 takes one whole block of the agent; it never reaches into the next one.
TEST_F(Statements, RowsetsStopAtTheBlockEnd) {
  // Rowsets of 1 (called directly, not through SQLFetch) and of a whole block.
  for (const SQLULEN size : {SQLULEN(1), SQLULEN(240)}) {
    SCOPED_TRACE("rowset " + std::to_string(size));
    ASSERT_EQ(SQLSetStmtOption(st_, SQL_ROWSET_SIZE, size), SQL_SUCCESS);
    ASSERT_EQ(Exec("SELECT L FROM QOR1.TEST.T"), SQL_SUCCESS) << Joined(StmtErrors());
    std::vector<SQLINTEGER> l(size);
    std::vector<SQLLEN> li(size);
    std::vector<SQLUSMALLINT> status(size);
    ASSERT_EQ(SQLBindCol(st_, 1, SQL_C_LONG, l.data(), 0, li.data()), SQL_SUCCESS);
    std::vector<SQLULEN> sizes;
    std::vector<SQLINTEGER> all;
    for (SQLULEN got = 0; SQLExtendedFetch(st_, SQL_FETCH_NEXT, 0, &got, status.data()) == SQL_SUCCESS;) {
      sizes.push_back(got);
      all.insert(all.end(), l.begin(), l.begin() + long(got));
    }
    EXPECT_EQ(sizes, (size == 1 ? std::vector<SQLULEN>(kRows, 1) : std::vector<SQLULEN>{240, 60}));
    ASSERT_EQ(all.size(), size_t(kRows));
    for (int i = 0; i < kRows; ++i) ASSERT_EQ(all[size_t(i)], i);
    ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  }
}

// Every value of the EDGE store into the application types, as one table of cases.
TEST_F(Statements, ConversionsWithTheirTruncationAndRangeErrors) {
  struct Case {
    int row;       // 0: 40000 / 40000.0 / "abcdefghij"; 1: -70000 / 12.5 / "x"; 2: 70000 / 123456789.0 / "12 apples"
    int col;       // 1 L (LONG), 2 D (DOUBLE), 3 S (SHORT), 4 STR (STRING)
    SQLSMALLINT type;
    SQLLEN max;
    SQLRETURN rc;
    std::string value;  // the text, or the number written
    std::string error;  // "STATE|text" without the prefix
    SQLLEN length = -99;
  } cases[] = {
      {0, 1, SQL_C_SHORT, 2, SQL_ERROR, "", "22003|Result would be truncated"},
      {0, 2, SQL_C_SHORT, 2, SQL_ERROR, "", "22003|Result out of type range"},
      {0, 1, SQL_C_USHORT, 2, SQL_SUCCESS, "40000", ""},
      {0, 1, SQL_C_LONG, 4, SQL_SUCCESS, "40000", ""},
      {1, 1, SQL_C_ULONG, 4, SQL_SUCCESS, std::to_string(uint32_t(-70000)), ""},
      {1, 1, SQL_C_USHORT, 2, SQL_ERROR, "", "22003|Result would be truncated"},
      {0, 1, SQL_C_CHAR, 6, SQL_SUCCESS, "40000", "", 5},
      {0, 1, SQL_C_CHAR, 5, SQL_ERROR, "", "22003|Result would be truncated"},
      {0, 1, SQL_C_DOUBLE, 8, SQL_SUCCESS, "40000.000000", ""},
      {0, 1, SQL_C_FLOAT, 4, SQL_SUCCESS, "40000.000000", ""},
      {2, 1, SQL_C_FLOAT, 4, SQL_SUCCESS, "70000.000000", ""},
      {1, 2, SQL_C_CHAR, 8, SQL_SUCCESS_WITH_INFO, "12.5000", "01004|Result truncated", 9},
      {1, 2, SQL_C_CHAR, 10, SQL_SUCCESS, "12.500000", "", 9},
      {2, 2, SQL_C_CHAR, 8, SQL_ERROR, "", "22003|Result would be truncated"},
      {2, 2, SQL_C_LONG, 4, SQL_SUCCESS, "123456789", ""},
      {2, 2, SQL_C_SHORT, 2, SQL_ERROR, "", "22003|Result out of type range"},
      {2, 2, SQL_C_FLOAT, 4, SQL_ERROR, "", "22003|Result out of type range"},
      {1, 2, SQL_C_LONG, 4, SQL_SUCCESS, "12", ""},
      {1, 2, SQL_C_ULONG, 4, SQL_SUCCESS, "12", ""},
      {0, 3, SQL_C_LONG, 4, SQL_SUCCESS, "1", ""},
      {1, 3, SQL_C_CHAR, 3, SQL_SUCCESS, "-2", "", 2},
      {1, 3, SQL_C_DOUBLE, 8, SQL_SUCCESS, "-2.000000", ""},
      {0, 4, SQL_C_CHAR, 5, SQL_SUCCESS_WITH_INFO, "abcd", "01004|Result truncated", 10},
      {0, 4, SQL_C_CHAR, 11, SQL_SUCCESS, "abcdefghij", "", 10},
      {2, 4, SQL_C_LONG, 4, SQL_SUCCESS, "12", ""},
      {0, 4, SQL_C_LONG, 4, SQL_SUCCESS, "0", ""},
      {2, 4, SQL_C_SHORT, 2, SQL_SUCCESS, "12", ""},
      {0, 4, SQL_C_DOUBLE, 8, SQL_ERROR, "", "07006|Restricted data type attribute violation"},
      {0, 4, SQL_C_BINARY, 16, SQL_SUCCESS, "abcdefghij", "", 10},
      {0, 1, SQL_C_TINYINT, 1, SQL_ERROR, "", "07006|Restricted data type attribute violation"},
      {0, 1, SQL_C_DEFAULT, 4, SQL_SUCCESS, "40000", ""},
      {1, 2, SQL_C_DEFAULT, 8, SQL_SUCCESS, "12.500000", ""},
      // The rest of the table: every source type into every application type.
      {0, 3, SQL_C_SHORT, 2, SQL_SUCCESS, "1", ""},
      {1, 3, SQL_C_FLOAT, 4, SQL_SUCCESS, "-2.000000", ""},
      {1, 3, SQL_C_ULONG, 4, SQL_SUCCESS, std::to_string(uint32_t(-2)), ""},
      {1, 3, SQL_C_USHORT, 2, SQL_SUCCESS, "65534", ""},
      {1, 3, SQL_C_DEFAULT, 2, SQL_SUCCESS, "-2", ""},
      {2, 2, SQL_C_DOUBLE, 8, SQL_SUCCESS, "123456789.000000", ""},
      {0, 2, SQL_C_USHORT, 2, SQL_SUCCESS, "40000", ""},
      {2, 2, SQL_C_USHORT, 2, SQL_ERROR, "", "22003|Result out of type range"},
      {0, 4, SQL_C_FLOAT, 4, SQL_ERROR, "", "07006|Restricted data type attribute violation"},
      {2, 4, SQL_C_ULONG, 4, SQL_SUCCESS, "12", ""},
      {2, 4, SQL_C_USHORT, 2, SQL_SUCCESS, "12", ""},
      {0, 4, SQL_C_DEFAULT, 11, SQL_SUCCESS, "abcdefghij", "", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " col " + std::to_string(c.col) + " type " + std::to_string(c.type) +
                 " max " + std::to_string(c.max));
    ASSERT_EQ(Exec("SELECT L, D, S, STR FROM QOR1.TEST.EDGE"), SQL_SUCCESS) << Joined(StmtErrors());
    for (int r = 0; r <= c.row; ++r) ASSERT_EQ(SQLFetch(st_), SQL_SUCCESS) << Joined(StmtErrors());
    unsigned char buf[64];
    std::memset(buf, 0, sizeof buf);
    SQLLEN length = -99;
    EXPECT_EQ(SQLGetData(st_, SQLUSMALLINT(c.col), c.type, buf, c.max, &length), c.rc);
    const std::vector<std::string> errors = StmtErrors();
    EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error.substr(0, 6) + kPrefix + c.error.substr(6)});
    if (c.rc != SQL_ERROR) {
      std::string v;
      char num[64];
      SQLSMALLINT type = c.type;
      if (type == SQL_C_DEFAULT) type = c.col == 2 ? SQL_C_DOUBLE : c.col == 3 ? SQL_C_SSHORT : c.col == 4 ? SQL_C_CHAR : SQL_C_SLONG;
      switch (type) {
        case SQL_C_CHAR: case SQL_C_BINARY: v = reinterpret_cast<char*>(buf); break;
        case SQL_C_LONG: case SQL_C_SLONG: { int32_t x; std::memcpy(&x, buf, 4); v = std::to_string(x); break; }
        case SQL_C_ULONG: { uint32_t x; std::memcpy(&x, buf, 4); v = std::to_string(x); break; }
        case SQL_C_SHORT: case SQL_C_SSHORT: { int16_t x; std::memcpy(&x, buf, 2); v = std::to_string(x); break; }
        case SQL_C_USHORT: { uint16_t x; std::memcpy(&x, buf, 2); v = std::to_string(x); break; }
        case SQL_C_FLOAT: { float x; std::memcpy(&x, buf, 4); std::snprintf(num, sizeof num, "%f", double(x)); v = num; break; }
        case SQL_C_DOUBLE: { double x; std::memcpy(&x, buf, 8); std::snprintf(num, sizeof num, "%f", x); v = num; break; }
      }
      EXPECT_EQ(v, c.value);
      if (c.length != -99) {
        EXPECT_EQ(length, c.length);
      }
    }
    ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  }
}

// UCHAR and TIME_T columns, and text as unixODBC's wide characters, as one table of cases.
TEST_F(Statements, UcharTimeAndWideConversions) {
  ASSERT_EQ(Exec("SELECT U, TM, W FROM QOR1.TEST.TYPES"), SQL_SUCCESS) << Joined(StmtErrors());
  const struct {
    SQLUSMALLINT col;
    SQLSMALLINT sqlType;
    const char* typeName;
  } described[] = {{1, SQL_CHAR, ""}, {2, SQL_INTEGER, "INTEGER"}, {3, SQL_VARCHAR, "CHAR"}};
  for (const auto& d : described) {
    SQLSMALLINT type = 0;
    ASSERT_EQ(SQLDescribeCol(st_, d.col, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, d.sqlType) << d.col;
    char name[32] = "unset";
    SQLSMALLINT nameLength = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLColAttributes(st_, d.col, SQL_COLUMN_TYPE_NAME, name, sizeof name, &nameLength, nullptr)));
    EXPECT_EQ(std::string(name, size_t(std::max<SQLSMALLINT>(nameLength, 0))), d.typeName) << d.col;
  }
  ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);

  struct Case {
    int row;  // 0: "abcd" / 1700000000 / "Wide-1"; 1: "7x" / 3000000000 / "w"
    int col;  // 1 U (UCHAR), 2 TM (TIME_T), 3 W (STRING)
    SQLSMALLINT type;
    SQLLEN max;
    SQLRETURN rc;
    std::string value;  // text (wide text as its characters) or the number written
    std::string error;
    SQLLEN length = -99;
  } cases[] = {
      {0, 1, SQL_C_CHAR, 8, SQL_SUCCESS, "abcd", "", 4},
      {0, 1, SQL_C_CHAR, 3, SQL_SUCCESS_WITH_INFO, "ab", "01004|Result truncated", 4},
      {1, 1, SQL_C_CHAR, 8, SQL_SUCCESS, "7x", "", 2},
      {1, 1, SQL_C_LONG, 4, SQL_SUCCESS, "7", ""},
      {0, 1, SQL_C_DEFAULT, 8, SQL_SUCCESS, "abcd", "", 4},
      {0, 1, SQL_C_BINARY, 8, SQL_SUCCESS, "abcd", "", 4},
      {0, 1, SQL_C_DOUBLE, 8, SQL_ERROR, "", "07006|Restricted data type attribute violation"},
      {0, 2, SQL_C_ULONG, 4, SQL_SUCCESS, "1700000000", ""},
      {1, 2, SQL_C_ULONG, 4, SQL_SUCCESS, "3000000000", ""},
      {1, 2, SQL_C_DEFAULT, 4, SQL_SUCCESS, "3000000000", ""},
      {0, 2, SQL_C_LONG, 4, SQL_SUCCESS, "1700000000", ""},
      {1, 2, SQL_C_LONG, 4, SQL_ERROR, "", "22003|Result out of type range"},
      {0, 2, SQL_C_SHORT, 2, SQL_ERROR, "", "22003|Result would be truncated"},
      {1, 2, SQL_C_CHAR, 11, SQL_SUCCESS, "3000000000", "", 10},
      {1, 2, SQL_C_CHAR, 10, SQL_ERROR, "", "22003|Result would be truncated"},
      {0, 2, SQL_C_DOUBLE, 8, SQL_SUCCESS, "1700000000.000000", ""},
      {0, 3, SQL_C_WCHAR, 64, SQL_SUCCESS, "Wide-1", "", 12},
      {0, 3, SQL_C_WCHAR, 8, SQL_SUCCESS_WITH_INFO, "Wid", "01004|Result truncated", 12},
      {1, 3, SQL_C_WCHAR, 4, SQL_SUCCESS, "w", "", 2},
      {0, 2, SQL_C_WCHAR, 64, SQL_SUCCESS, "1700000000", "", 20},
      {0, 1, SQL_C_WCHAR, 64, SQL_SUCCESS, "abcd", "", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " col " + std::to_string(c.col) + " type " + std::to_string(c.type) +
                 " max " + std::to_string(c.max));
    ASSERT_EQ(Exec("SELECT U, TM, W FROM QOR1.TEST.TYPES"), SQL_SUCCESS) << Joined(StmtErrors());
    for (int r = 0; r <= c.row; ++r) ASSERT_EQ(SQLFetch(st_), SQL_SUCCESS) << Joined(StmtErrors());
    unsigned char buf[64];
    std::memset(buf, 0, sizeof buf);
    SQLLEN length = -99;
    EXPECT_EQ(SQLGetData(st_, SQLUSMALLINT(c.col), c.type, buf, c.max, &length), c.rc);
    const std::vector<std::string> errors = StmtErrors();
    EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{c.error.substr(0, 6) + kPrefix + c.error.substr(6)});
    if (c.rc != SQL_ERROR) {
      std::string v;
      SQLSMALLINT type = c.type;
      if (type == SQL_C_DEFAULT) type = c.col == 2 ? SQL_C_ULONG : SQL_C_CHAR;
      switch (type) {
        case SQL_C_CHAR: case SQL_C_BINARY: v = reinterpret_cast<char*>(buf); break;
        case SQL_C_WCHAR:
          for (size_t i = 0; i + 1 < sizeof buf; i += sizeof(SQLWCHAR)) {
            SQLWCHAR w;
            std::memcpy(&w, buf + i, sizeof w);
            if (w == 0) break;
            v += char(w);
          }
          break;
        case SQL_C_LONG: { int32_t x; std::memcpy(&x, buf, 4); v = std::to_string(x); break; }
        case SQL_C_ULONG: { uint32_t x; std::memcpy(&x, buf, 4); v = std::to_string(x); break; }
        case SQL_C_DOUBLE: { double x; std::memcpy(&x, buf, 8); char num[64]; std::snprintf(num, sizeof num, "%f", x); v = num; break; }
      }
      EXPECT_EQ(v, c.value);
      if (c.length != -99) {
        EXPECT_EQ(length, c.length);
      }
    }
    ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  }
}

TEST_F(Statements, CatalogAndTypeInformation) {
  ASSERT_EQ(SQLTables(st_, nullptr, 0, nullptr, 0, Text("QOR1.TEST.%"), SQL_NTS, nullptr, 0), SQL_SUCCESS)
      << Joined(StmtErrors());
  std::vector<std::string> tables;
  while (SQLFetch(st_) == SQL_SUCCESS) {
    char owner[32] = {}, name[130] = {}, type[32] = {};
    SQLGetData(st_, 2, SQL_C_CHAR, owner, sizeof owner, nullptr);
    SQLGetData(st_, 3, SQL_C_CHAR, name, sizeof name, nullptr);
    SQLGetData(st_, 4, SQL_C_CHAR, type, sizeof type, nullptr);
    tables.push_back(std::string(owner) + "|" + name + "|" + type);
  }
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"admin|QOR1.TEST.EDGE|Table", "admin|QOR1.TEST.MIX|Table",
                                              "admin|QOR1.TEST.TYPES|Table", "admin|QOR1.TEST.T|Table"}));
  ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);

  ASSERT_EQ(SQLColumns(st_, nullptr, 0, nullptr, 0, Text("QOR1.TEST.T"), SQL_NTS, nullptr, 0), SQL_SUCCESS)
      << Joined(StmtErrors());
  SQLSMALLINT cols = 0;
  ASSERT_EQ(SQLNumResultCols(st_, &cols), SQL_SUCCESS);
  EXPECT_EQ(cols, 12);
  std::vector<std::string> columns;
  while (SQLFetch(st_) == SQL_SUCCESS) {
    char name[130] = {}, typeName[130] = {};
    SQLSMALLINT dataType = 0, radix = 0, nullable = 0;
    SQLGetData(st_, 4, SQL_C_CHAR, name, sizeof name, nullptr);
    SQLGetData(st_, 5, SQL_C_SHORT, &dataType, 0, nullptr);
    SQLGetData(st_, 6, SQL_C_CHAR, typeName, sizeof typeName, nullptr);
    SQLGetData(st_, 10, SQL_C_SHORT, &radix, 0, nullptr);
    SQLGetData(st_, 11, SQL_C_SHORT, &nullable, 0, nullptr);
    columns.push_back(std::string(name) + "|" + std::to_string(dataType) + "|" + typeName + "|" + std::to_string(radix) +
                      "|" + std::to_string(nullable));
  }
  // The pseudo-columns the agent lists come with the store's own.
  for (const char* want : {"L|4|LONG|10|2", "D|8|DOUBLE|10|2", "STR|12|VARCHAR|10|2"})
    EXPECT_NE(std::find(columns.begin(), columns.end(), want), columns.end()) << want << "\n" << Joined(columns);
  ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);

  ASSERT_EQ(SQLGetTypeInfo(st_, SQL_ALL_TYPES), SQL_SUCCESS);
  std::vector<std::string> types;
  while (SQLFetch(st_) == SQL_SUCCESS) {
    char name[32] = {};
    SQLGetData(st_, 1, SQL_C_CHAR, name, sizeof name, nullptr);
    types.push_back(name);
  }
  EXPECT_EQ(types, (std::vector<std::string>{"VARCHAR", "DATE", "DOUBLE", "INTEGER", "SMALLINT"}));
  ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  ASSERT_EQ(SQLGetTypeInfo(st_, 12), SQL_SUCCESS);
  EXPECT_EQ(SQLFetch(st_), SQL_NO_DATA_FOUND);
  ASSERT_EQ(SQLFreeStmt(st_, SQL_CLOSE), SQL_SUCCESS);
  ASSERT_EQ(SQLStatistics(st_, nullptr, 0, nullptr, 0, Text("QOR1.TEST.T"), SQL_NTS, SQL_INDEX_ALL, 0), SQL_SUCCESS);
  ASSERT_EQ(SQLNumResultCols(st_, &cols), SQL_SUCCESS);
  EXPECT_EQ(cols, 13);
  EXPECT_EQ(SQLFetch(st_), SQL_NO_DATA_FOUND);
}

// The calls the driver does not offer, through the driver manager: a parameter is refused
// by the driver; the driver manager refuses the calls that the driver reports missing and
// the data-at-execution calls, which no statement of the driver reaches; a cursor name and
// scroll options are taken and change nothing.
TEST_F(Statements, CallsTheDriverDoesNotOffer) {
  const std::string notCapable = "S1C00|" + kPrefix + "Driver not capable";
  const std::string missing = "IM001|[unixODBC][Driver Manager]Driver does not support this function";
  const std::string sequence = "S1010|[unixODBC][Driver Manager]Function sequence error";
  SQLHSTMT prepared = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocStmt(dbc_, &prepared), SQL_SUCCESS);
  ASSERT_EQ(SQLPrepare(prepared, Text("SELECT L FROM QOR1.TEST.T WHERE L < 2"), SQL_NTS), SQL_SUCCESS)
      << Joined(odbctest::Errors(env_, dbc_, prepared));
  SQLINTEGER value = 1;
  SQLLEN ind = 0;
  SQLULEN row = 0, size = 0;
  SQLSMALLINT type = 0, scale = 0, nullable = 0, nameLength = -1;
  SQLPOINTER token = nullptr;
  SQLCHAR name[16] = "xxxxxxxxxxxxxxx";
  SQLCHAR* t = Text("QOR1.TEST.T");
  const struct {
    const char* call;
    SQLHSTMT on;
    std::function<SQLRETURN(SQLHSTMT)> run;
    std::string error;
  } cases[] = {
      {"SQLBindParameter", st_,
       [&](SQLHSTMT h) { return SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &value, 0, &ind); },
       notCapable},
      {"SQLDescribeParam", prepared,
       [&](SQLHSTMT h) { return SQLDescribeParam(h, 1, &type, &size, &scale, &nullable); }, missing},
      {"SQLParamOptions", st_, [&](SQLHSTMT h) { return SQLParamOptions(h, 1, &row); }, missing},
      {"SQLParamData", prepared, [&](SQLHSTMT h) { return SQLParamData(h, &token); }, sequence},
      {"SQLPutData", prepared, [&](SQLHSTMT h) { return SQLPutData(h, &value, sizeof value); }, sequence},
      {"SQLColumnPrivileges", st_,
       [&](SQLHSTMT h) { return SQLColumnPrivileges(h, nullptr, 0, nullptr, 0, t, SQL_NTS, nullptr, 0); }, missing},
      {"SQLForeignKeys", st_,
       [&](SQLHSTMT h) {
         return SQLForeignKeys(h, nullptr, 0, nullptr, 0, t, SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
       },
       missing},
      {"SQLPrimaryKeys", st_, [&](SQLHSTMT h) { return SQLPrimaryKeys(h, nullptr, 0, nullptr, 0, t, SQL_NTS); },
       missing},
      {"SQLProcedureColumns", st_,
       [&](SQLHSTMT h) { return SQLProcedureColumns(h, nullptr, 0, nullptr, 0, t, SQL_NTS, nullptr, 0); }, missing},
      {"SQLProcedures", st_, [&](SQLHSTMT h) { return SQLProcedures(h, nullptr, 0, nullptr, 0, t, SQL_NTS); },
       missing},
      {"SQLTablePrivileges", st_,
       [&](SQLHSTMT h) { return SQLTablePrivileges(h, nullptr, 0, nullptr, 0, t, SQL_NTS); }, missing},
      {"SQLGetCursorName", st_, [&](SQLHSTMT h) { return SQLGetCursorName(h, name, sizeof name, &nameLength); },
       missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.run(c.on), SQL_ERROR);
    EXPECT_EQ(odbctest::Errors(env_, dbc_, c.on), std::vector<std::string>{c.error});
  }

  // A browsing connect, on a connection of its own.
  SQLHDBC other = SQL_NULL_HDBC;
  ASSERT_EQ(SQLAllocConnect(env_, &other), SQL_SUCCESS);
  SQLCHAR out[256] = {};
  SQLSMALLINT outLength = 0;
  EXPECT_EQ(SQLBrowseConnect(other, Text("DSN=QV;"), SQL_NTS, out, sizeof out, &outLength), SQL_ERROR);
  EXPECT_EQ(odbctest::Errors(env_, other), std::vector<std::string>{notCapable});
  SQLFreeConnect(other);

  EXPECT_EQ(SQLFreeStmt(prepared, SQL_DROP), SQL_SUCCESS);

  // A cursor name and scroll options (asked for before the statement is prepared) are taken;
  // the statement reads its rows as before, one at a time.
  EXPECT_EQ(SQLSetCursorName(st_, Text("C1"), SQL_NTS), SQL_SUCCESS) << Joined(StmtErrors());
  EXPECT_EQ(SQLSetScrollOptions(st_, SQL_CONCUR_READ_ONLY, SQL_SCROLL_KEYSET_DRIVEN, 5), SQL_SUCCESS)
      << Joined(StmtErrors());
  ASSERT_EQ(Exec("SELECT L FROM QOR1.TEST.T WHERE L < 2"), SQL_SUCCESS) << Joined(StmtErrors());
  SQLINTEGER l = -1;
  SQLUSMALLINT status[5] = {};
  ASSERT_EQ(SQLBindCol(st_, 1, SQL_C_LONG, &l, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(SQLExtendedFetch(st_, SQL_FETCH_NEXT, 0, &row, status), SQL_SUCCESS) << Joined(StmtErrors());
  EXPECT_EQ(row, 1u);
  EXPECT_EQ(l, 0);
}

TEST_F(Statements, IsqlAndPyodbcReadTheRows) {
  // The agent serves one client at a time.
  ASSERT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  const testkit::ProgramResult isql = odbctest::RunOutside({"isql", "-b", "-d,", "-c", "QV", kUser, kPassword},
                                                           "SELECT L, STR FROM QOR1.TEST.T WHERE L < 3\n");
  EXPECT_EQ(isql.status, 0) << isql.err;
  EXPECT_NE(isql.out.find("L,STR\n0,ROW-0\n1,Row-1\n2,ROW-2\n"), std::string::npos) << isql.out << isql.err;
  // isql's help lists the tables (SQLTables) and a table's columns (SQLColumns).
  const testkit::ProgramResult help =
      odbctest::RunOutside({"isql", "-b", "-d,", "-c", "QV", kUser, kPassword}, "help\nhelp QOR1.TEST.EDGE\n");
  EXPECT_EQ(help.status, 0) << help.err;
  for (const char* line : {"TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,TABLE_TYPE,REMARKS\n,admin,QOR1.TEST.EDGE,Table,\n",
                           "\n,admin,QOR1.TEST.T,Table,\n",
                           "\n,admin,QOR1.TEST.EDGE,D,8,DOUBLE,5,8,0,10,2,\n,admin,QOR1.TEST.EDGE,S,5,SHORT,5,2,0,10,2,\n"})
    EXPECT_NE(help.out.find(line), std::string::npos) << line << help.out;

  const std::string script =
      "import sys, pyodbc\n"
      "pyodbc.pooling = False\n"
      "c = pyodbc.connect('DSN=QV;UID=%s;PWD=%s' % (sys.argv[1], sys.argv[2]), autocommit=True)\n"
      "cur = c.cursor()\n"
      "cur.execute('SELECT L, D, S, STR FROM QOR1.TEST.T')\n"
      "print([(d[0], d[1].__name__) for d in cur.description])\n"
      "rows = cur.fetchall()\n"
      "print(len(rows), tuple(rows[0]), tuple(rows[-1]))\n"
      "print(sorted(t.table_name for t in cur.tables(table='QOR1.TEST.%')))\n"
      "print([(r.column_name, r.type_name) for r in cur.columns(table='QOR1.TEST.EDGE') if r.column_name in ('L','D','S','STR')])\n"
      "c.close()\n";
  const testkit::ProgramResult py = odbctest::RunOutside({"/usr/bin/python3", "-c", script, kUser, kPassword});
  EXPECT_EQ(py.status, 0) << py.out << py.err;
  EXPECT_EQ(py.out,
            "[('L', 'int'), ('D', 'float'), ('S', 'int'), ('STR', 'str')]\n"
            "300 (0, 0.0, -3, 'ROW-0') (299, 448.5, 2, 'Row-299')\n"
            "['QOR1.TEST.EDGE', 'QOR1.TEST.MIX', 'QOR1.TEST.T', 'QOR1.TEST.TYPES']\n"
            "[('L', 'LONG'), ('D', 'DOUBLE'), ('S', 'SHORT'), ('STR', 'VARCHAR')]\n")
      << py.err;
}

// Two hundred generated SELECTs through pyodbc, and a sample of them through isql, on our
// data source and on the same rows in SQLite through its own driver.
TEST_F(Statements, GeneratedSelectsMatchSqliteThroughItsDriver) {
  ASSERT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  const testkit::ProgramResult reg = q_->odbc->RegisterSqlite();
  ASSERT_EQ(reg.status, 0) << reg.out << reg.err;
  q_->odbc->AddDataSource("LITE", {});
  // The data source's driver is ours; LITE names SQLite's instead.
  {
    std::string ini = testkit::ReadFile(q_->odbc->dir + "/odbc.ini");
    const size_t at = ini.find("[LITE]\nDriver=TARNODBC");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, std::string("[LITE]\nDriver=TARNODBC").size(),
                "[LITE]\nDriver=SQLITE3\nDatabase=" + q_->tree->root() + "/mix.db");
    std::ofstream(q_->odbc->dir + "/odbc.ini") << ini;
  }
  // The driver manager's trace of every call would take most of the time here.
  {
    std::string inst = testkit::ReadFile(q_->odbc->dir + "/odbcinst.ini");
    const size_t at = inst.find("Trace=Yes");
    ASSERT_NE(at, std::string::npos);
    inst.replace(at, 9, "Trace=No");
    std::ofstream(q_->odbc->dir + "/odbcinst.ini") << inst;
  }
  const std::string prefix = q_->tree->root() + "/sample-";
  const testkit::ProgramResult py = odbctest::RunOutside(
      {"/usr/bin/python3", std::string(VZK_SOURCE_DIR) + "/clientlibs/odbc/tests/sqlite_differential.py",
       std::string("DSN=QV;UID=") + kUser + ";PWD=" + kPassword, "DSN=LITE", "200", "54", prefix},
      "", 240000);
  ASSERT_EQ(py.status, 0) << py.out << py.err;
  ASSERT_EQ(py.out.rfind("compared 200 with-rows ", 0), 0u) << py.out;
  // Most queries find rows: the comparison is not one of empty results.
  EXPECT_GT(std::stoi(py.out.substr(std::string("compared 200 with-rows ").size())), 150) << py.out;

  const auto isql = [](const std::vector<std::string>& login, const std::string& input) {
    std::vector<std::string> args = {"isql", "-b", "-d,", "-c"};
    args.insert(args.end(), login.begin(), login.end());
    return odbctest::RunOutside(args, input);
  };
  const std::string oursIn = testkit::ReadFile(prefix + "ours.sql");
  const std::string liteIn = testkit::ReadFile(prefix + "sqlite.sql");
  ASSERT_EQ(std::count(oursIn.begin(), oursIn.end(), '\n'), 20) << oursIn;
  const testkit::ProgramResult ours = isql({"QV", kUser, kPassword}, oursIn);
  const testkit::ProgramResult lite = isql({"LITE"}, liteIn);
  ASSERT_EQ(ours.status, 0) << ours.err;
  ASSERT_EQ(lite.status, 0) << lite.err;
  EXPECT_EQ(ours.err, "");
  EXPECT_GT(std::count(ours.out.begin(), ours.out.end(), '\n'), 40) << ours.out;
  EXPECT_EQ(ours.out, lite.out) << oursIn;
}

// What the driver fetches equals storedump's export of the same store and range.
TEST_F(Statements, RowsEqualTheExportOfTheSameStore) {
  ASSERT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  const testkit::ProgramResult py = odbctest::RunOutside(
      {"/usr/bin/python3", std::string(VZK_SOURCE_DIR) + "/clientlibs/odbc/tests/storedump_crosscheck.py",
       std::string("DSN=QV;UID=") + kUser + ";PWD=" + kPassword, q_->tree->root(), "QOR1.TEST", "MIX",
       "QOR1.TEST.MIX", "ID", "N", "X:d", "K", "S"},
      "", 240000);
  ASSERT_EQ(py.status, 0) << py.out << py.err;
  int all = 0, range = 0;
  ASSERT_EQ(std::sscanf(py.out.c_str(), "all %d range %d", &all, &range), 2) << py.out;
  EXPECT_GT(all, 100);
  EXPECT_GT(range, 20);
  EXPECT_LT(range, all);
}

std::string AllErrors(SQLHENV env, SQLHDBC dbc, SQLHSTMT st) {
  std::string out;
  for (const std::string& e : odbctest::Errors(env, dbc, st)) out += e + "\n";
  return out;
}

// Asynchronous execution over the agent's progress reports: the agent's clock (and so its
// report interval of 15 s) moves through the offset file, never by waiting.
class AsyncStatements : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    q_ = std::make_unique<odbctest::QueryInstallation>();
    q_->Start(
        [](testkit::InstallTree& t) {
          WriteStores(t);
          clock_ = t.root() + "/clock.offset";
          MoveClock(0);
          setenv("VZK_CLOCK_OFFSET_FILE", clock_.c_str(), 1);
        },
        "QORA");
  }
  static void TearDownTestSuite() {
    q_.reset();
    unsetenv("VZK_CLOCK_OFFSET_FILE");
  }
  static void MoveClock(long seconds) {
    const std::string next = clock_ + ".new";
    std::ofstream(next) << seconds << "\n";
    std::filesystem::rename(next, clock_);
  }
  static SQLCHAR* Text(const char* s) { return const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(s)); }

  static std::unique_ptr<odbctest::QueryInstallation> q_;
  static std::string clock_;
};
std::unique_ptr<odbctest::QueryInstallation> AsyncStatements::q_;
std::string AsyncStatements::clock_;

TEST_F(AsyncStatements, ExecuteReportsStillExecutingThenTheRowCount) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT st = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
  ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc, Text("QV"), SQL_NTS, Text(kUser), SQL_NTS, Text(kPassword), SQL_NTS)))
      << AllErrors(env, dbc, st);
  ASSERT_EQ(SQLAllocStmt(dbc, &st), SQL_SUCCESS);
  ASSERT_EQ(SQLSetStmtOption(st, SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON), SQL_SUCCESS);
  // Long enough for the clock to move while the agent runs it (3 x 3 x 3 x 300 x 300
  // combinations, the small tables outermost: a second or two), short enough for a quick test.
  const char* select =
      "SELECT t1.L FROM QOR1.TEST.EDGE e1, QOR1.TEST.EDGE e2, QOR1.TEST.EDGE e3, QOR1.TEST.T t1, QOR1.TEST.T t2 "
      "WHERE t1.L < 2 AND t2.L < 2";
  ASSERT_EQ(SQLPrepare(st, Text(select), SQL_NTS), SQL_SUCCESS) << AllErrors(env, dbc, st);
  const size_t before = q_->tree->Log("VZKQRY").size();
  std::atomic<bool> moved{false};
  std::thread mover([&] {
    // Once the agent has taken the EXECUTE, its clock passes the interval.
    moved = testkit::Eventually([&] { return q_->tree->Log("VZKQRY").find("EXECUTE ", before) != std::string::npos; },
                                60000, 5);
    MoveClock(20);
  });
  const SQLRETURN first = SQLExecute(st);
  mover.join();
  EXPECT_TRUE(moved);
  EXPECT_EQ(first, SQL_STILL_EXECUTING) << AllErrors(env, dbc, st);
  SQLRETURN r = first;
  for (int i = 0; i < 100 && r == SQL_STILL_EXECUTING; ++i) r = SQLExecute(st);
  ASSERT_EQ(r, SQL_SUCCESS) << AllErrors(env, dbc, st);
  SQLLEN count = 0;
  ASSERT_EQ(SQLRowCount(st, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 108);
  // One EXECUTE, after the interval command: the calls after the first sent nothing.
  const std::string log = q_->tree->Log("VZKQRY").substr(before);
  const size_t set = log.find("SET STATUSREPORT_INTERVAL=15");
  const size_t exec = log.find("EXECUTE ");
  ASSERT_NE(set, std::string::npos) << log;
  EXPECT_LT(set, exec);
  EXPECT_EQ(log.find("EXECUTE ", exec + 1), std::string::npos) << log;
  SQLINTEGER l = -1;
  ASSERT_EQ(SQLFetch(st), SQL_SUCCESS);
  ASSERT_EQ(SQLGetData(st, 1, SQL_C_LONG, &l, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(l, 0);
  SQLDisconnect(dbc);
  SQLFreeConnect(dbc);
  SQLFreeEnv(env);
}

}  // namespace
