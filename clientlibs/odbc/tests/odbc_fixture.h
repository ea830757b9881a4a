#pragma once
// A private unixODBC set-up for the driver's tests: ODBCSYSINI and ODBCINI name a folder of
// the installation tree, so the machine's /etc/odbcinst.ini and /etc/odbc.ini are never
// touched. The driver is registered there with odbcinst (Driver= and Setup= both the built
// library), pooling is off (the query agent serves one client) and the driver manager's
// own trace is on.
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "testkit/scoped_env.h"

namespace odbctest {

inline constexpr const char* kDriverName = "TARNODBC";
inline constexpr const char* kUser = "ANALYST";
inline constexpr const char* kPassword = "An4lyst-Pw";
inline constexpr const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

inline std::string DriverPath() {
  return std::filesystem::canonical(std::string(VZK_TEST_BIN_DIR) + "/../root/bin/libtarnodbc.so").string();
}

// The folder of a test program's unixODBC files: unixODBC reads ODBCSYSINI once per process
// and keeps the folder it named, so every installation of the program shares this one, made
// at the first and removed when the program ends.
inline const std::string& ProgramOdbcFolder() {
  static const testkit::TempDir dir("vzk_odbc");
  return dir.path();
}

// The folder, its files and the environment that points unixODBC at them; each OdbcFolder
// starts the files afresh (one at a time in a program).
struct OdbcFolder {
  std::string dir = ProgramOdbcFolder();
  std::string trace = dir + "/dm.trace";
  OdbcFolder() {
    std::filesystem::remove(trace);
    std::ofstream(dir + "/odbcinst.ini") << "[ODBC]\nTrace=Yes\nTraceFile=" << trace << "\n";
    std::ofstream(dir + "/odbc.ini") << "";
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    // unixODBC also keeps the values it read from these files for 20 seconds: an earlier
    // installation's data sources and drivers would still answer. Every write through the
    // installer forgets them.
    SQLWritePrivateProfileString("ODBC", "Pooling", "No", (dir + "/odbcinst.ini").c_str());
  }
  // Registers the driver through odbcinst; its output.
  testkit::ProgramResult Register() const {
    const std::string tmpl = dir + "/driver.tmpl";
    std::ofstream(tmpl) << "[" << kDriverName << "]\nDescription=Query agent history\nDriver=" << DriverPath()
                        << "\nSetup=" << DriverPath() << "\n";
    return testkit::RunProgram({"odbcinst", "-i", "-d", "-f", tmpl}, 60000);
  }
  // Registers Debian's SQLite driver as SQLITE3, beside ours, for comparisons.
  testkit::ProgramResult RegisterSqlite() const {
    const std::string tmpl = dir + "/sqlite.tmpl";
    std::ofstream(tmpl) << "[SQLITE3]\nDescription=SQLite 3\nDriver=" << kSqliteDriver << "\n";
    return testkit::RunProgram({"odbcinst", "-i", "-d", "-f", tmpl}, 60000);
  }
  // Through the installer, which also forgets what it read of the file before.
  void AddDataSource(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) const {
    const std::string ini = dir + "/odbc.ini";
    SQLWritePrivateProfileString(name.c_str(), "Driver", kDriverName, ini.c_str());
    for (const auto& [k, v] : entries) SQLWritePrivateProfileString(name.c_str(), k.c_str(), v.c_str(), ini.c_str());
  }
  std::string Trace() const { return testkit::ReadFile(trace); }
};

// The real server of an installation tree with the query agent VZKQRY, a user ANALYST, the
// private unixODBC folder with the driver registered, and the data source QV naming the
// server.
struct QueryInstallation {
  std::unique_ptr<testkit::InstallTree> tree;
  std::unique_ptr<testkit::QorServer> server;
  std::unique_ptr<testkit::Session> admin;
  std::unique_ptr<OdbcFolder> odbc;
  std::string address;  // host,port of the server
  // The program that the server starts as VZKQRY: the real query agent unless a test plays
  // the agent itself.
  std::string agentProgram = testkit::RootProgram("vzkqry");

  // before: what is written into the tree before the server starts. qorName: a name of
  // its own where servers of other tests may answer the same search.
  void Start(const std::function<void(testkit::InstallTree&)>& before = {}, const std::string& qorName = "QORT") {
    tree = std::make_unique<testkit::InstallTree>(qorName);
    testkit::InstallTree& t = *tree;
    t.DefineAgent("VZKQRY", agentProgram, 1, "QUERY");
    t.String("AGENTS/VZKQRY", "CFGFILE", "\"" + t.root() + "/cfg/vzkqry.cfg\"");
    t.Long("Agents/VZKQRY", "SleepIntervalMS", 20);
    t.Long("QUERY", "Made", 1, t.root() + "/cfg/vzkqry.cfg");
    t.String("/", "HostAddr", "127.0.0.1");
    // The agent's message trace shows what it was sent.
    t.Long("LOGFILE/VZKQRY", "MSGTRACE", 1);
    t.Long("LOGFILE/VZKQRY", "MSGTRACEBYTES", -1);
    if (before) before(t);
    server = std::make_unique<testkit::QorServer>(t);
    ASSERT_TRUE(server->Start()) << t.Log("QOR");
    if (agentProgram == testkit::RootProgram("vzkqry")) {
      ASSERT_TRUE(t.WaitForLog("VZKQRY", "started")) << t.Log("VZKQRY");
    }
    admin = std::make_unique<testkit::Session>();
    ASSERT_TRUE(admin->Login(*server, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(testkit::CreateUser(*admin, kUser, kPassword, "user"));
    ASSERT_TRUE(testkit::Eventually([&] { return admin->Resolve("VZKQRY").w[1] != 0; })) << t.Log("QOR");
    odbc = std::make_unique<OdbcFolder>();
    const testkit::ProgramResult reg = odbc->Register();
    ASSERT_EQ(reg.status, 0) << reg.out << reg.err;
    address = "127.0.0.1," + std::to_string(server->port());
    odbc->AddDataSource("QV", {{"Description", "history"}, {"Connect", address}});
  }
  ~QueryInstallation() {
    admin.reset();
    server.reset();
    odbc.reset();
    tree.reset();
  }
};

// A test with an environment and a connection handle of the driver manager, the
// connection disconnected and both freed after each case.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQLAllocEnv(&env_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env_, &dbc_), SQL_SUCCESS);
  }
  void TearDown() override {
    SQLDisconnect(dbc_);
    SQLFreeConnect(dbc_);
    SQLFreeEnv(env_);
  }
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// The environment for a program outside the sanitizer build that loads the driver.
inline std::vector<std::pair<std::string, std::string>> OutsideProgramEnv() {
  return {{"LD_PRELOAD", TARNODBC_TEST_PRELOAD}, {"ASAN_OPTIONS", "detect_leaks=0"}};
}

using ScopedEnv = testkit::ScopedEnv;

// Runs a program with the sanitizer runtimes preloaded.
inline testkit::ProgramResult RunOutside(const std::vector<std::string>& args, const std::string& input = "",
                                         long timeoutMs = 60000) {
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (const auto& [k, v] : OutsideProgramEnv())
    if (!v.empty() || k != "LD_PRELOAD") env.push_back(std::make_unique<ScopedEnv>(k, v));
  return testkit::RunProgram(args, timeoutMs, input);
}

// Every message SQLError hands out for a handle, as "STATE|text".
inline std::vector<std::string> Errors(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt = SQL_NULL_HSTMT) {
  std::vector<std::string> out;
  for (int i = 0; i < 10; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[512] = {};
    SQLSMALLINT len = 0;
    if (SQLError(env, dbc, stmt, state, &native, text, sizeof text, &len) != SQL_SUCCESS) break;
    std::string t = reinterpret_cast<char*>(text);
    // On some paths the driver manager puts its own tag before the driver's message.
    if (t.rfind("[unixODBC][TARN SYSTEMS]", 0) == 0) t.erase(0, 10);
    out.push_back(std::string(reinterpret_cast<char*>(state)) + "|" + t);
  }
  return out;
}

}  // namespace odbctest
