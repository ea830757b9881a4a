// The driver as unixODBC's driver manager loads it, against the real server and query agent
// of an installation tree: registration, SQLConnect and SQLDriverConnect, SQLError, the
// driver's information and options, the data-source set-up, isql and pyodbc.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sys/socket.h>
#include <netinet/in.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "odbc_fixture.h"
#include "select_fixture.h"
#include "qorfiles/security.h"
#include "testkit/doc_page.h"

namespace {

using odbctest::Errors;
using odbctest::kPassword;
using odbctest::kUser;

// Runs the driver under unixODBC against one installation, with a server and a query agent, that
// the whole suite shares. The suite set-up fills a store, adds users and registers data sources;
// the tests then connect through the base fixture's handles and compare results, messages and
// logs. The agent serves one client at a time, so a test that goes on to connect again disconnects
// first. Logs and the trace grow across tests, so a test notes their size and searches only what
// follows. Messages come either from the driver manager or straight from the driver, depending on
// the return code.
const std::string kPrefix = "[TARN SYSTEMS][QV ODBC DRIVER]";
// What odbcinst -q -s -n prints for a data source that is not there.
const std::string kNoSuchDsn = "odbcinst: SQLGetPrivateProfileString failed with .";

// Holds the shared installation and the helpers that turn the C calls into strings and structs.
// The tests may run in any order, so one that changes shared state, such as odbcinst.ini, has to
// put it back.
class Odbc : public odbctest::ConnectionTest {
 protected:
  static void SetUpTestSuite() {
    q_ = std::make_unique<odbctest::QueryInstallation>();
    // The callback prepares the tree before the server starts, so the store and the users are
    // there from its first login on. An ASSERT inside it leaves only the callback, not the suite
    // set-up.
    q_->Start([](testkit::InstallTree& t) {
      // The store the page reads: three results of QOR1.HOST1.CPU a day apart, at noon UTC
      // (so that a day's range in the page's time texts holds one of them in any zone).
      {
        // The inner block ends the store object's life while the clock is still shifted, before
        // the offset is set back to 0.
        selecttest::TestStore cpu(t.root() + "/data/QOR1.HOST1/CPU",
                                  {{"CPU", TSL_TYPE_STRING, 8}, {"CpuBusy", TSL_TYPE_DOUBLE, 8}});
        ASSERT_TRUE(cpu.ok());
        for (int day = 0; day < 3; ++day) {
          // Each written when it happened, so that its partition's times hold it.
          const int32_t when = 1772366400 + day * 86400;
          // The offset is the wanted time less the present one, so the library's clock reads about
          // the row's own time while the row is added.
          TSL_ClockSetOffset(when - static_cast<int64_t>(std::time(nullptr)));
          // cpu0 reads 10.5, 11.5 and 12.5 on the three days while cpu1 stays at 20.25, so a row
          // of cpu0 tells which day it came from.
          ASSERT_TRUE(cpu.Add(when, {{std::string("cpu0"), 10.5 + day}, {std::string("cpu1"), 20.25}}));
        }
      }
      // The offset holds for the process, so without this later times taken from this clock would
      // stay in the past.
      TSL_ClockSetOffset(0);
      // Users whose passwords the command language cannot write: a comma, a ";", blanks.
      for (const auto& [name, pw] :
           {std::pair{"comma", "p,w1"}, std::pair{"semi", "p,w;1"}, std::pair{"blank", "p w1 "}}) {
        // The security file is opened and ended once for each user, so each one is complete before
        // the next begins.
        TSEC_CONTEXT* sec = TSEC_Begin((t.root() + "/bin/QorSec").c_str());
        ASSERT_NE(sec, nullptr);
        TSEC_USER u{};
        std::snprintf(u.name, sizeof u.name, "%s", name);
        // The store gets the hash; the tests log on with the plain text.
        ASSERT_TRUE(TSEC_HashPassword(pw, u.password));
        u.mask = 1u << TSEC_CAP_USER;
        EXPECT_EQ(TSEC_Add(sec, 0, &u), 0);
        TSEC_End(sec);
      }
    });
    const std::string& a = q_->address;
    // Has every value, so a connection string of just "DSN=QVT" is enough to connect.
    q_->odbc->AddDataSource("QVT", {{"Connect", a}, {"LoginTimeout", "7"}, {"UID", kUser}, {"PWD", kPassword}});
    q_->odbc->AddDataSource("QVNOPWD", {{"Connect", a}, {"UID", kUser}});
    // A PWD entry that is present but empty, unlike QVNOPWD where the entry is missing; both must
    // count as no password.
    q_->odbc->AddDataSource("QVEMPTYPWD", {{"Connect", a}, {"UID", kUser}, {"PWD", ""}});
    // No Connect entry, for the failures where the address cannot be found.
    q_->odbc->AddDataSource("QVNOCONN", {{"Description", "no address"}});
  }
  // Ends the installation while the test program is still running normally; a static pointer would
  // otherwise hold it until the program's exit.
  static void TearDownTestSuite() { q_.reset(); }


  // SQLDriverConnect through the driver manager: the result, the completed string and its
  // full length.
  struct DriverConnectResult {
    SQLRETURN rc;
    std::string out;
    SQLSMALLINT length;
  };
  // Passes a null window, so a prompt can never open. The length starts at -1 to show whether it
  // was written.
  DriverConnectResult DriverConnect(const std::string& in, SQLUSMALLINT completion, SQLSMALLINT outMax = 512) {
    // The buffer is zeroed and 8 bytes longer than the driver is told, so it reads as a terminated
    // string even when outMax is filled completely or is 0.
    std::vector<SQLCHAR> out(static_cast<size_t>(outMax > 0 ? outMax : 1) + 8, 0);
    SQLSMALLINT length = -1;
    const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(in.c_str())),
                                          SQL_NTS, out.data(), outMax, &length, completion);
    return {rc, reinterpret_cast<char*>(out.data()), length};
  }
  SQLRETURN Connect(const std::string& dsn, const std::string& uid, const std::string& pwd) {
    return SQLConnect(dbc_, const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(dsn.c_str())), SQL_NTS,
                      const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(uid.c_str())), SQL_NTS,
                      const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(pwd.c_str())), SQL_NTS);
  }
  // Messages as an application sees them, through the driver manager; use it after an error or
  // SQL_SUCCESS_WITH_INFO.
  std::vector<std::string> DbcErrors() { return Errors(env_, dbc_); }
  // What the driver holds pending on its own connection handle. The driver manager hands
  // the driver's messages out only after SQL_SUCCESS_WITH_INFO or SQL_ERROR, so messages
  // posted with SQL_SUCCESS are read through the driver's own SQLError.
  std::vector<std::string> DriverErrors() {
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so this reads the very
    // instance that the driver manager uses. A fresh copy would have no pending messages.
    void* lib = dlopen(odbctest::DriverPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    // Returned as a message, so that a comparison with an expected list fails visibly instead of
    // passing as "nothing pending".
    if (lib == nullptr) return {"driver not loaded"};
    auto error = reinterpret_cast<SQLRETURN (*)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                                                 SQLSMALLINT*)>(dlsym(lib, "SQLError"));
    SQLLEN hdbc = 0;
    std::vector<std::string> out;
    // The driver does not know the driver manager's handle. SQL_DRIVER_HDBC translates it into the
    // driver's own, which its SQLError needs.
    if (SQLGetInfo(dbc_, SQL_DRIVER_HDBC, &hdbc, sizeof hdbc, nullptr) == SQL_SUCCESS && hdbc != 0) {
      for (int i = 0; i < 5; ++i) {
        SQLCHAR state[6] = {}, text[300] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (error(nullptr, reinterpret_cast<SQLHDBC>(hdbc), nullptr, state, &native, text, sizeof text, &len) != SQL_SUCCESS)
          break;
        out.push_back(std::string(reinterpret_cast<char*>(state)) + "|" + reinterpret_cast<char*>(text));
      }
    }
    // Gives back only the reference taken above; the driver manager keeps its own.
    dlclose(lib);
    return out;
  }

  // Lives from SetUpTestSuite to TearDownTestSuite; starting a server and an agent for each test
  // would be slow.
  static std::unique_ptr<odbctest::QueryInstallation> q_;
};
std::unique_ptr<odbctest::QueryInstallation> Odbc::q_;

TEST_F(Odbc, TheDriverIsRegisteredAndExportsExactlyItsEntryPoints) {
  const testkit::ProgramResult q = testkit::RunProgram({"odbcinst", "-q", "-d"});
  EXPECT_EQ(q.status, 0);
  EXPECT_NE(q.out.find("[TARNODBC]"), std::string::npos) << q.out;
  const testkit::ProgramResult nm = testkit::RunProgram({"nm", "-D", "--defined-only", odbctest::DriverPath()});
  ASSERT_EQ(nm.status, 0) << nm.err;
  std::set<std::string> names;
  std::istringstream lines(nm.out);
  // An nm line ends with the symbol's name, so the text after the last blank is the name.
  for (std::string line; std::getline(lines, line);) names.insert(line.substr(line.rfind(' ') + 1));
  const std::set<std::string> want = {
      "ConfigDSN", "ConfigDlgProc", "FDriverConnectProc", "LibMain", "LoadByOrdinal", "SQLAllocConnect",
      "SQLAllocEnv", "SQLAllocStmt", "SQLBindCol", "SQLBindParameter", "SQLBrowseConnect", "SQLCancel",
      "SQLColAttributes", "SQLColumnPrivileges", "SQLColumns", "SQLConnect", "SQLDescribeCol", "SQLDescribeParam",
      "SQLDisconnect", "SQLDriverConnect", "SQLError", "SQLExecDirect", "SQLExecute", "SQLExtendedFetch",
      "SQLFetch", "SQLForeignKeys", "SQLFreeConnect", "SQLFreeEnv", "SQLFreeStmt", "SQLGetConnectOption",
      "SQLGetCursorName", "SQLGetData", "SQLGetFunctions", "SQLGetInfo", "SQLGetStmtOption", "SQLGetTypeInfo",
      "SQLMoreResults", "SQLNativeSql", "SQLNumParams", "SQLNumResultCols", "SQLParamData", "SQLParamOptions",
      "SQLPrepare", "SQLPrimaryKeys", "SQLProcedureColumns", "SQLProcedures", "SQLPutData", "SQLRowCount",
      "SQLSetConnectOption", "SQLSetCursorName", "SQLSetPos", "SQLSetScrollOptions", "SQLSetStmtOption",
      "SQLSpecialColumns", "SQLStatistics", "SQLTablePrivileges", "SQLTables", "SQLTransact"};
  // Checks the list itself: a name entered twice would vanish in the set and leave fewer than 58.
  EXPECT_EQ(want.size(), 58u);
  // Equality catches a helper that became visible by accident as well as an entry point that was
  // lost.
  EXPECT_EQ(names, want) << nm.out;
}


TEST_F(Odbc, SQLConnectAttachesAndDisconnectReleases) {
  // Remembered so that an ATTACH left by an earlier test does not satisfy the wait below.
  const size_t from = q_->tree->Log("VZKQRY").size();
  ASSERT_EQ(Connect("QV", kUser, kPassword), SQL_SUCCESS) << testing::PrintToString(DbcErrors());
  EXPECT_TRUE(q_->tree->WaitForLog("VZKQRY", "ATTACH", 30000, from)) << q_->tree->Log("VZKQRY");
  // The driver manager itself refuses a second connect and a free while connected; the
  // connection stays as it is.
  EXPECT_EQ(Connect("QV", kUser, kPassword), SQL_ERROR);
  EXPECT_EQ(SQLFreeConnect(dbc_), SQL_ERROR);
  SQLCHAR name[32] = {};
  SQLSMALLINT n = 0;
  EXPECT_EQ(SQLGetInfo(dbc_, SQL_DATA_SOURCE_NAME, name, sizeof name, &n), SQL_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), "QV");

  // A second connection while the first holds the agent.
  SQLHDBC other = SQL_NULL_HDBC;
  // A second handle is needed because the driver manager would stop a second connect on dbc_
  // before it reached the driver.
  ASSERT_EQ(SQLAllocConnect(env_, &other), SQL_SUCCESS);
  EXPECT_EQ(SQLConnect(other, (SQLCHAR*)"QV", SQL_NTS, (SQLCHAR*)kUser, SQL_NTS, (SQLCHAR*)kPassword, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(Errors(env_, other),
            std::vector<std::string>{"08001|" + kPrefix + "VZKQRY Attach failed! Attach Failed!  Agent Already In Use"});
  SQLFreeConnect(other);

  // Taken before the disconnect; taken after it, the RELEASE could already be in the log and the
  // wait would miss it.
  const size_t before = q_->tree->Log("VZKQRY").size();
  EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  EXPECT_TRUE(q_->tree->WaitForLog("VZKQRY", "RELEASE", 30000, before)) << q_->tree->Log("VZKQRY");
  // Released, the agent takes the next client.
  ASSERT_EQ(Connect("QV", kUser, kPassword), SQL_SUCCESS) << testing::PrintToString(DbcErrors());
  EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  // Searches the whole agent log, so the password must not have been written by any earlier test
  // either.
  EXPECT_EQ(q_->tree->Log("VZKQRY").find(kPassword), std::string::npos);
}

TEST_F(Odbc, SQLConnectFailures) {
  const size_t from = q_->tree->Log("QOR").size();
  EXPECT_EQ(Connect("QVNOCONN", kUser, kPassword), SQL_ERROR);
  EXPECT_EQ(DbcErrors(), std::vector<std::string>{"S1000|" + kPrefix + "Connect parameter for 'QVNOCONN' not found in ODBC.INI!"});
  // The new part of the server log does not name the user: the missing address is found before a
  // login is tried.
  EXPECT_EQ(q_->tree->Log("QOR").substr(from).find(kUser), std::string::npos) << q_->tree->Log("QOR").substr(from);

  EXPECT_EQ(Connect("QV", kUser, "wrong-password"), SQL_ERROR);
  const std::vector<std::string> wrong = DbcErrors();
  ASSERT_EQ(wrong.size(), 1u);
  // Only the start is compared, as the reason after the colon is not what this test fixes.
  EXPECT_EQ(wrong[0].rfind("08001|" + kPrefix + "Connection for ANALYST failed: ", 0), 0u) << wrong[0];
  EXPECT_EQ(wrong[0].find("wrong-password"), std::string::npos);
}

// Tells two failures apart by state: a refused connection gives 08001, a server that stays silent
// gives S1T00.
TEST_F(Odbc, NoServerRefusedOrSilent) {
  // A port where nothing listens refuses at once.
  q_->odbc->AddDataSource("QVDOWN", {{"Connect", "127.0.0.1,1"}, {"LoginTimeout", "2"}});
  EXPECT_EQ(Connect("QVDOWN", kUser, kPassword), SQL_ERROR);
  const std::vector<std::string> down = DbcErrors();
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].rfind("08001|" + kPrefix + "Connection for ANALYST failed: ", 0), 0u) << down[0];
  // A listener that never answers runs out the login time-out.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at 0, so the system picks a free one; getsockname below reads which.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Nothing ever accepts. The system still completes the TCP connection from the backlog, so the
  // driver connects and then waits for an answer that never comes.
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  // LOGINTIMEOUT=1 keeps the wait at about a second.
  const std::string silent = "DRIVER={TARNODBC};CONNECT=127.0.0.1," + std::to_string(ntohs(a.sin_port)) +
                             ";UID=ANALYST;PWD=x;LOGINTIMEOUT=1";
  EXPECT_EQ(DriverConnect(silent, SQL_DRIVER_NOPROMPT).rc, SQL_ERROR);
  const std::vector<std::string> timedOut = DbcErrors();
  // Closed only after the attempt has ended; closing earlier would turn the silence into a broken
  // connection.
  close(fd);
  ASSERT_EQ(timedOut.size(), 1u);
  EXPECT_EQ(timedOut[0].rfind("S1T00|" + kPrefix + "Connection for ANALYST failed: ", 0), 0u) << timedOut[0];
}

TEST_F(Odbc, DriverConnectCompletesTheString) {
  // The completed string has a fixed order, whatever order came in: the last case gives CONNECT
  // first and gets it back after UID and PWD. LOGINTIMEOUT follows only when the string or the
  // data source sets one.
  const std::string up = "UID=ANALYST;PWD=An4lyst-Pw;CONNECT=" + q_->address + ";";
  const struct {
    std::string in;
    SQLUSMALLINT completion;
    std::string out;
  } cases[] = {
      {"DSN=QV;UID=ANALYST;PWD=An4lyst-Pw;CONNECT=" + q_->address, SQL_DRIVER_COMPLETE, "DSN=QV;" + up},
      {"DSN=QV;UID=ANALYST;PWD=An4lyst-Pw", SQL_DRIVER_COMPLETE_REQUIRED, "DSN=QV;" + up},  // address from the DSN
      {"DSN=QVT", SQL_DRIVER_COMPLETE, "DSN=QVT;" + up + "LOGINTIMEOUT=7;"},               // all from the DSN
      {"DRIVER={TARNODBC};CONNECT=" + q_->address + ";UID=ANALYST;PWD=An4lyst-Pw;LOGINTIMEOUT=9", SQL_DRIVER_NOPROMPT,
       "DRIVER={TARNODBC};" + up + "LOGINTIMEOUT=9;"},
  };
  for (const auto& c : cases) {
    const DriverConnectResult r = DriverConnect(c.in, c.completion);
    EXPECT_EQ(r.rc, SQL_SUCCESS) << c.in << testing::PrintToString(DbcErrors());
    EXPECT_EQ(r.out, c.out) << c.in;
    // The reported length leaves out the terminator.
    EXPECT_EQ(r.length, static_cast<SQLSMALLINT>(c.out.size()));
    // The pending "Success" is handed out once.
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{"10000|" + kPrefix + "Success"}) << c.in;
    // A second read finds nothing, because the first one used the message up.
    EXPECT_TRUE(DriverErrors().empty());
    // Frees both the handle and the agent for the next case.
    EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  }
  // Cut to the buffer less one character, the full length reported.
  const DriverConnectResult cut = DriverConnect("DSN=QV;UID=ANALYST;PWD=An4lyst-Pw", SQL_DRIVER_NOPROMPT, 12);
  EXPECT_EQ(cut.rc, SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(cut.out, "DSN=QV;UID=");
  EXPECT_EQ(cut.length, static_cast<SQLSMALLINT>(("DSN=QV;" + up).size()));
  EXPECT_EQ(DbcErrors(), std::vector<std::string>{"01004|" + kPrefix + "Result truncated"});
  // SQL_SUCCESS_WITH_INFO is still a connection, so it has to be ended like the others.
  EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
}

TEST_F(Odbc, DriverConnectWithoutAWindowNeverPrompts) {
  // An empty password counts as missing when the driver decides whether to prompt, and the message
  // names just the values that are missing: QVNOCONN with a UID lacks CONNECT and PWD.
  const struct {
    std::string in;
    SQLUSMALLINT completion;
    std::string state;
    std::string text;
  } cases[] = {
      // The driver manager refuses a prompt without a window before the driver sees it.
      {"DSN=QV;UID=ANALYST;PWD=An4lyst-Pw", SQL_DRIVER_PROMPT, "S1092", "[unixODBC][Driver Manager]"},
      {"DSN=QVNOPWD", SQL_DRIVER_COMPLETE, "IM008", "No window to prompt for PWD"},
      {"DSN=QVEMPTYPWD", SQL_DRIVER_COMPLETE_REQUIRED, "IM008", "No window to prompt for PWD"},
      {"DSN=QVNOCONN;UID=ANALYST", SQL_DRIVER_COMPLETE, "IM008", "No window to prompt for CONNECT, PWD"},
      // Without a prompt the missing password goes to the server as it is.
      {"DSN=QVNOPWD", SQL_DRIVER_NOPROMPT, "08001", "Connection for ANALYST failed: "},
      {"DSN=QVEMPTYPWD", SQL_DRIVER_NOPROMPT, "08001", "Connection for ANALYST failed: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DriverConnect(c.in, c.completion).rc, SQL_ERROR) << c.in;
    const std::vector<std::string> e = DbcErrors();
    // Stops before e[0] is read from an empty list.
    ASSERT_EQ(e.size(), 1u) << c.in;
    // The S1092 row is the driver manager's own refusal, so its text does not carry the driver's
    // prefix.
    const std::string want = c.state + "|" + (c.state == "S1092" ? "" : kPrefix) + c.text;
    EXPECT_EQ(e[0].rfind(want, 0), 0u) << c.in << ": " << e[0];
  }
}

TEST_F(Odbc, PasswordsTakeTheirWholeValue) {
  // COMMA's password (put into the security store before the server started) holds a
  // comma, SEMI's also a ";", BLANK's a blank inside and one at its end. The completed
  // string connects again as it stands.
  const struct {
    std::string user, pwd;
    std::string written;
  } cases[] = {{"COMMA", "p,w1", "PWD=p,w1;"}, {"SEMI", "{p,w;1}", "PWD={p,w;1};"}, {"BLANK", "{p w1 }", "PWD={p w1 };"}};
  for (const auto& c : cases) {
    const DriverConnectResult r = DriverConnect(
        "DRIVER={TARNODBC};CONNECT=" + q_->address + ";UID=" + c.user + ";PWD=" + c.pwd, SQL_DRIVER_NOPROMPT);
    EXPECT_EQ(r.rc, SQL_SUCCESS) << c.pwd << testing::PrintToString(DbcErrors());
    EXPECT_NE(r.out.find(c.written), std::string::npos) << r.out;
    EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
    // Connects with the driver's own output. If the braces had been dropped, SEMI's password would
    // end at "p,w" and this login would fail.
    const DriverConnectResult again = DriverConnect(r.out, SQL_DRIVER_NOPROMPT);
    EXPECT_EQ(again.rc, SQL_SUCCESS) << r.out << testing::PrintToString(DbcErrors());
    // Completing a completed string changes nothing.
    EXPECT_EQ(again.out, r.out);
    EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  }
}

// Every row of the driver's information table, asked on a connected handle (76, which the
// driver manager answers itself, is asked directly in driver_direct_test).
TEST_F(Odbc, GetInfoAnswersEveryRow) {
  ASSERT_EQ(Connect("QV", kUser, kPassword), SQL_SUCCESS) << testing::PrintToString(DbcErrors());
  enum Kind { kText, kShort, kLong };
  // kOk succeeds with nothing pending, kPosted succeeds but leaves an "Unsupported" message in the
  // driver, and kError fails with the same message.
  enum Outcome { kOk, kPosted, kError };
  // One expected answer shared by several info types. Text rows use text and number rows use
  // number; the field that does not apply stays "" or 0.
  struct Row {
    std::vector<int> types;
    Kind kind;
    std::string text;
    long number;
    Outcome outcome;
  };
  // Types 48 to 71 and 95, 25 in all, answer with a long 0.
  std::vector<int> range48;
  for (int i = 48; i <= 71; ++i) range48.push_back(i);
  range48.push_back(95);
  const std::vector<Row> rows = {
      {{2}, kText, "QV", 0, kOk},
      {{6}, kText, "libtarnodbc.so", 0, kOk},
      {{7, 18}, kText, "02.02.0008", 0, kOk},
      {{13, 16, 89}, kText, "", 0, kOk},
      {{14}, kText, "\\", 0, kOk},
      {{17}, kText, "TARN", 0, kOk},
      {{29}, kText, " ", 0, kOk},
      {{47}, kText, "ANALYST", 0, kOk},
      {{77}, kText, "02.10", 0, kOk},
      {{11, 21, 27, 36, 37, 38, 73, 103}, kText, "N", 0, kOk},
      {{19, 20, 25, 87, 90, 111, 113}, kText, "Y", 0, kOk},
      {{0, 1, 12, 15, 23, 24}, kShort, "", 0, kOk},
      {{9, 74}, kShort, "", 2, kOk},
      {{46}, kShort, "", 1, kOk},
      {{107}, kShort, "", 31, kOk},
      {{43, 44, 78, 79}, kLong, "", 1, kOk},
      {range48, kLong, "", 0, kOk},
      {{22, 28, 30, 31, 32, 33, 34, 35, 84, 85, 88, 93, 97, 98, 99, 100, 101, 106, 114}, kShort, "", 0, kPosted},
      {{8, 26, 72, 80, 81, 82, 83, 86, 91, 92, 96, 102, 104, 105, 108, 109, 110, 112}, kLong, "", 0, kError},
      {{39, 40, 41, 42, 45, 75, 94}, kText, "", 0, kError},
  };
  for (const Row& row : rows) {
    for (int type : row.types) {
      SCOPED_TRACE("info type " + std::to_string(type));
      unsigned char value[64];
      // A non-zero fill shows bytes that the driver did not write; a zeroed buffer would pass for
      // the many answers that are 0 or empty.
      std::memset(value, 0x5a, sizeof value);
      SQLSMALLINT length = -1;
      const SQLRETURN rc = SQLGetInfo(dbc_, static_cast<SQLUSMALLINT>(type), value, sizeof value, &length);
      // After SQL_SUCCESS the driver manager would not pass a message on, so a kPosted row can be
      // told from a kOk one only by asking the driver directly.
      const std::vector<std::string> e = rc == SQL_SUCCESS ? DriverErrors() : DbcErrors();
      const std::string unsupported = "S1C00|" + kPrefix + "Unsupported info Type " + std::to_string(type);
      EXPECT_EQ(rc, row.outcome == kError ? SQL_ERROR : SQL_SUCCESS);
      EXPECT_EQ(e, row.outcome == kOk ? std::vector<std::string>{} : std::vector<std::string>{unsupported});
      // On an error the buffer's contents are not part of what is checked.
      if (row.outcome == kError) continue;
      if (row.kind == kText) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(value)), row.text);
        EXPECT_EQ(length, static_cast<SQLSMALLINT>(row.text.size()));
      } else if (row.kind == kShort) {
        SQLUSMALLINT v;
        // Copies just the two bytes of a short; the buffer has no alignment for a direct read.
        std::memcpy(&v, value, 2);
        EXPECT_EQ(v, row.number);
        EXPECT_EQ(length, 2);
      } else {
        SQLUINTEGER v;
        std::memcpy(&v, value, 4);
        EXPECT_EQ(v, static_cast<SQLUINTEGER>(row.number));
        EXPECT_EQ(length, 4);
      }
    }
  }
  // Above the table, and a text cut to the buffer.
  char small[5];
  SQLSMALLINT length = 0;
  // Type 120 is beyond the rows and gets S1096, where the unsupported types inside the table get
  // S1C00.
  EXPECT_EQ(SQLGetInfo(dbc_, 120, small, sizeof small, &length), SQL_ERROR);
  EXPECT_EQ(DbcErrors(), std::vector<std::string>{"S1096|" + kPrefix + "Unsupported info Type 120"});
  // Five bytes take "libt" and the terminator. The length is that of "libtarnodbc.so", 14, and
  // unlike SQLDriverConnect the cut is reported as plain SQL_SUCCESS, so a caller has to compare
  // the length.
  EXPECT_EQ(SQLGetInfo(dbc_, SQL_DRIVER_NAME, small, sizeof small, &length), SQL_SUCCESS);
  EXPECT_EQ(std::string(small), "libt");
  EXPECT_EQ(length, 14);
}

TEST_F(Odbc, IsqlConnectsAndQuits) {
  const size_t from = q_->tree->Log("VZKQRY").size();
  // The trace file is shared with the other tests, whose failing calls on purpose would otherwise
  // be found below.
  const size_t traced = q_->odbc->Trace().size();
  const testkit::ProgramResult r = odbctest::RunOutside({"isql", "-v", "QV", kUser, kPassword}, "quit\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("| Connected!                            |"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("| quit                                  |"), std::string::npos) << r.out;
  // Both waits start from the same mark, since isql has already ended and the two lines may both
  // be in the log.
  EXPECT_TRUE(q_->tree->WaitForLog("VZKQRY", "ATTACH", 30000, from));
  EXPECT_TRUE(q_->tree->WaitForLog("VZKQRY", "RELEASE", 30000, from));
  // The driver manager's trace of the run shows no failed call.
  const std::string trace = q_->odbc->Trace().substr(traced);
  // Proves that the trace was on; without it the two searches that must find nothing would pass on
  // an empty trace.
  EXPECT_NE(trace.find("SQLConnect.c"), std::string::npos);
  EXPECT_EQ(trace.find("SQL_ERROR"), std::string::npos) << trace;
  EXPECT_EQ(trace.find(kPassword), std::string::npos);

  // A wrong password: isql's error line carries the driver's state and message.
  const testkit::ProgramResult wrong = odbctest::RunOutside({"isql", "-v", "QV", kUser, "wrong-password"}, "quit\n");
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.out.find("[08001][unixODBC]" + kPrefix + "Connection for ANALYST failed: Login was rejected!"),
            std::string::npos)
      << wrong.out << wrong.err;
}

TEST_F(Odbc, PythonClients) {
  // The script's arguments are the data source, the server address, the user and the password; it
  // runs as a separate program with its own driver manager.
  const testkit::ProgramResult r = odbctest::RunOutside(
      {"/usr/bin/python3", std::string(VZK_SOURCE_DIR) + "/clientlibs/odbc/tests/pyodbc_client.py", "QV", q_->address, kUser,
       kPassword});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string infoQv = "libtarnodbc.so|02.02.0008|02.10|TARN|02.02.0008|QV|ANALYST|\\";
  // The data source name between the version and the user is empty here, because this connection
  // names the driver and not a data source.
  const std::string infoString = "libtarnodbc.so|02.02.0008|02.10|TARN|02.02.0008||ANALYST|\\";
  // The whole output is compared, so the script's steps and their order are fixed too. The changed
  // entry keeps Description and Connect and gains LoginTimeout=4.
  EXPECT_EQ(r.out,
            "dsn: " + infoQv + "\n" +
            "string: " + infoString + "\n" +
            "second: 08001 [08001] " + kPrefix + "VZKQRY Attach failed! Attach Failed!  Agent Already In Use (0)\n" +
            "wrong: 08001 [08001] " + kPrefix + "Connection for ANALYST failed: Login was rejected! (0)\n" +
            "add: 1\n" +
            "entries: [PYDSN];Driver=TARNODBC;Description=from python;Connect=" + q_->address + "\n" +
            "added: PYDSN\n" +
            "change: 1\n" +
            "entries: [PYDSN];Driver=TARNODBC;Description=from python;Connect=" + q_->address + ";LoginTimeout=4\n" +
            "remove without name: 0\n" +
            "remove: 1\n" +
            "entries: " + kNoSuchDsn + "\n")
      << r.err;
}

TEST_F(Odbc, ConfigDataSourceWithoutAWindow) {
  // The attribute list is a run of strings with a zero after each and one more at the end. A "|"
  // stands for a separator, so "DSN=A|DESC=b" becomes DSN=A, zero, DESC=b, zero, zero.
  const auto config = [](WORD request, const std::string& attributes) {
    std::string list = attributes;
    for (char& c : list)
      if (c == '|') c = '\0';
    list.push_back('\0');
    list.push_back('\0');
    return SQLConfigDataSource(nullptr, request, odbctest::kDriverName, list.data());
  };
  // Reads the stored entries back through odbcinst, a separate program, and joins the non-empty
  // lines with ";" so that one comparison covers values, order and extra entries.
  const auto entries = [](const std::string& name) {
    const testkit::ProgramResult r = testkit::RunProgram({"odbcinst", "-q", "-s", "-n", name});
    std::string out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) out += (out.empty() ? "" : ";") + line;
    return out;
  };
  // A silent add writes only what was given; a translator library without its name is not
  // written; a change keeps the entries it does not name.
  EXPECT_EQ(config(ODBC_ADD_DSN, "DSN=SILENT|Connect=127.0.0.1,9|TranslateDLL=/x.so"), 1);
  EXPECT_EQ(entries("SILENT"), "[SILENT];Driver=TARNODBC;Connect=127.0.0.1,9");
  // The given keywords are not the stored names: DESC is written as Description and TranslateName
  // as TranslationName. Connect is not named and stays.
  EXPECT_EQ(config(ODBC_CONFIG_DSN, "DSN=SILENT|DESC=d1|TranslateName=T1|TranslateDLL=/t.so|TranslateOption=3"), 1);
  EXPECT_EQ(entries("SILENT"),
            "[SILENT];Driver=TARNODBC;Connect=127.0.0.1,9;Description=d1;TranslationName=T1;TranslationDLL=/t.so;"
            "TranslationOption=3");
  // An empty translator name removes the translator entries; unknown and overlong keywords
  // are skipped, a pair without "=" ends the list.
  EXPECT_EQ(config(ODBC_CONFIG_DSN, "DSN=SILENT|TranslateName=|Nonsense=1|AVeryLongKeywordX=2|LoginTimeout=6|junk|Connect=x"),
            1);
  // LoginTimeout stands before "junk" and is taken; Connect=x stands after it and is not, so the
  // old address remains.
  EXPECT_EQ(entries("SILENT"), "[SILENT];Driver=TARNODBC;Connect=127.0.0.1,9;Description=d1;LoginTimeout=6");
  // Without a name nothing is added or removed.
  EXPECT_EQ(config(ODBC_ADD_DSN, "Connect=127.0.0.1,9"), 0);
  EXPECT_EQ(config(ODBC_REMOVE_DSN, "Connect=127.0.0.1,9"), 0);
  // The failed remove and the failed add left the existing entry as it was.
  EXPECT_EQ(entries("SILENT"), "[SILENT];Driver=TARNODBC;Connect=127.0.0.1,9;Description=d1;LoginTimeout=6");
  // The name in lower case still finds SILENT.
  EXPECT_EQ(config(ODBC_REMOVE_DSN, "DSN=silent"), 1);
  EXPECT_EQ(entries("SILENT"), kNoSuchDsn);
}

TEST_F(Odbc, TheDocumentationPageRuns) {
  // The page's commands run where build/root names the built installation.
  const std::string dir = q_->tree->root() + "/page";
  std::filesystem::create_directories(dir + "/build");
  // A link, so that the page's relative paths reach the real installation from a scratch folder.
  // canonical throws if the built root does not exist.
  std::filesystem::create_directory_symlink(std::filesystem::canonical(std::string(VZK_TEST_BIN_DIR) + "/../root"),
                                            dir + "/build/root");
  // The variables stay set for as long as this vector lives, which covers the run of the page.
  std::vector<std::unique_ptr<odbctest::ScopedEnv>> env;
  for (const auto& [k, v] : odbctest::OutsideProgramEnv())
    if (!v.empty()) env.push_back(std::make_unique<odbctest::ScopedEnv>(k, v));
  const std::string port = std::to_string(q_->server->port());
  // The page's sample port and password are replaced by those of this installation, so both must
  // keep standing in the page exactly as written here.
  const auto steps = testkit::RunDocPage("docs/odbc-driver.md", dir, {{"12203", port}, {"Docs-password-1", kPassword}});
  // A step added to or removed from the page has to be matched here; otherwise a step that is no
  // longer recognised would go unnoticed.
  ASSERT_EQ(steps.size(), 4u);
  for (const auto& step : steps) EXPECT_TRUE(step.ok()) << step.report();
}

// Each SQLDriverConnect keeps its own values: threads connecting at once never see each
// other's user or password. The driver manager's trace writer is not safe for threads, so
// this one runs without it.
TEST_F(Odbc, ConcurrentDriverConnectsKeepTheirOwnValues) {
  const std::string ini = q_->odbc->dir + "/odbcinst.ini";
  const std::string saved = testkit::ReadFile(ini);
  std::string untraced = saved;
  // "Trace=Yes" is 9 characters long. If the file did not contain it, replace would throw and end
  // the test.
  untraced.replace(untraced.find("Trace=Yes"), 9, "Trace=No");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // environment below is allocated.
  std::ofstream(ini) << untraced;
  SQLHENV env;
  ASSERT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
  const std::vector<std::string> users = {"ANALYST", "COMMA", "SEMI", "NOBODY"};
  // Two threads for each of the four users, eight in all, so that the same user also connects
  // twice at once.
  std::vector<std::string> got(users.size() * 2);
  std::vector<SQLHDBC> dbcs(got.size());
  // The handles are allocated before the threads start, so the threads share only the connect
  // itself.
  for (SQLHDBC& d : dbcs) ASSERT_EQ(SQLAllocConnect(env, &d), SQL_SUCCESS);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) {
    // i is captured by value because the loop goes on changing it; each thread writes just its own
    // element of got, which needs no lock.
    threads.emplace_back([&, i] {
      const std::string& user = users[i % users.size()];
      // The passwords are wrong on purpose: the refusal names the user, so a mix-up shows in the
      // text, and no connection takes up the agent. The 60 seconds leave room for eight logins at
      // once.
      const std::string in =
          "DRIVER={TARNODBC};CONNECT=" + q_->address + ";UID=" + user + ";PWD=wrong-" + user + ";LOGINTIMEOUT=60";
      if (SQLDriverConnect(dbcs[i], nullptr, (SQLCHAR*)in.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT) ==
          SQL_ERROR) {
        const std::vector<std::string> e = Errors(env, dbcs[i]);
        got[i] = e.empty() ? "none" : e[0];
      }
    });
  }
  // After the joins got can be read and the handles freed; no thread uses them any more.
  for (std::thread& t : threads) t.join();
  for (SQLHDBC d : dbcs) SQLFreeConnect(d);
  SQLFreeEnv(env);
  // Put back before the checks, since the other tests read the trace and share this file.
  std::ofstream(ini) << saved;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], "08001|" + kPrefix + "Connection for " + users[i % users.size()] + " failed: Login was rejected!");
}

}  // namespace
