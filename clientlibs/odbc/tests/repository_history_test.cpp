// History that the real repository agent wrote for scripted collections of the test agent,
// read through the driver: by pyodbc it equals storedump's export of the same store and
// range, the catalog lists the store and its columns, and generated SELECTs give what the
// same rows give in SQLite.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "testkit/analyzer_tree.h"

namespace {

// The real repository agent keeping the history collection E1.<history> of the test
// agent's scripted collection, and the real query agent, in one tree.
void DefineHistory(testkit::AnalyzerTree& t, const std::string& history, const std::string& collection) {
  t.tree.DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 0, "REPOSITORY");
  t.tree.Long("Agents/REPOS", "SleepIntervalMS", 50);
  t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
  t.tree.String("ENTITIES/QORT.E1", "ConnectString", "local");
  const std::string key = "HISTORY/COLLECTIONS/E1/" + history;
  t.tree.String(key, "COLLECTION", collection);
  t.tree.Long(key, "STORETYPE", 4);
  t.tree.String(key, "REFRESHINT", "60 seconds");
  t.tree.String(key, "OVERDUETIMEOUT", "60 seconds");
  t.tree.Long(key, "ENABLED", 1);
  t.tree.DefineAgent("VZKQRY", testkit::RootProgram("vzkqry"), 1, "QUERY");
  t.tree.String("AGENTS/VZKQRY", "CFGFILE", "\"" + t.tree.root() + "/cfg/vzkqry.cfg\"");
  t.tree.Long("Agents/VZKQRY", "SleepIntervalMS", 20);
  t.tree.Long("QUERY", "Made", 1, t.tree.root() + "/cfg/vzkqry.cfg");
  t.tree.String("/", "HostAddr", "127.0.0.1");
}

// Starts the tree, waits until the repository has stored `rounds` rounds of the collection,
// makes the user and registers the driver with the data source QV.
void StartHistory(testkit::AnalyzerTree& t, const std::string& collection, int rounds,
                  std::unique_ptr<odbctest::OdbcFolder>* odbc) {
  ASSERT_TRUE(t.Start(false)) << t.tree.Log("QOR");
  ASSERT_EQ(t.admin.Command("start agent REPOS").rc, 0);
  ASSERT_TRUE(testkit::Eventually([&] { return t.Resolved("QORT.REPOS") && t.Resolved("QORT.VZKQRY"); }, 60000))
      << t.tree.Log("QOR");
  ASSERT_TRUE(t.WaitRounds(collection, rounds, 120000)) << t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::CreateUser(t.admin, odbctest::kUser, odbctest::kPassword, "user"));
  // What the collector sent has reached the store: the agent answered two pings since.
  const TMSG_TRIPLE repos = t.admin.Resolve("QORT.REPOS");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(t.admin.Wait(t.admin.Send(TMSG_TYPE_PING, repos)).type, TMSG_TYPE_PING_RTN);
  *odbc = std::make_unique<odbctest::OdbcFolder>();
  const testkit::ProgramResult reg = (*odbc)->Register();
  ASSERT_EQ(reg.status, 0) << reg.out << reg.err;
  (*odbc)->AddDataSource("QV", {{"Connect", "127.0.0.1," + std::to_string(t.server.port())}});
}

TEST(RepositoryHistory, RowsEqualTheExportOfTheStoreTheRepositoryWrote) {
  testkit::AnalyzerTree t;
  DefineHistory(t, "H1", "C1");
  // storedump takes the store's relative path from its own folder.
  std::filesystem::copy_file(testkit::RootProgram("storedump"), t.tree.bin() + "/storedump");
  // Rounds a minute apart, two at the same time stamp, strings of mixed case.
  std::string script = "reply status\ncolumns NAME:STRING:16 VALUE:LONG LOAD:DOUBLE\npace 100\n";
  const char* names[] = {"disk,0", "Disk-A", "DISK-b", "say\"hi\""};
  for (int r = 0; r < 8; ++r) {
    script += r == 0 ? "round 1609848000\n" : r == 4 ? "round +0\n" : "round +60\n";
    for (int i = 0; i <= r % 3; ++i) {
      char row[96];
      std::snprintf(row, sizeof row, "%s %d %.2f\n", names[(r + i) % 4], r * 10 - i, r * 0.75 - i);
      script += row;
    }
  }
  t.Script("C1", script);
  std::unique_ptr<odbctest::OdbcFolder> odbc;
  StartHistory(t, "C1", 8, &odbc);
  if (HasFatalFailure()) return;
  const testkit::ProgramResult py = odbctest::RunOutside(
      {"/usr/bin/python3", std::string(VZK_SOURCE_DIR) + "/clientlibs/odbc/tests/storedump_crosscheck.py",
       std::string("DSN=QV;UID=") + odbctest::kUser + ";PWD=" + odbctest::kPassword, t.tree.root(), "E1", "H1",
       "E1.H1", "NAME", "VALUE", "LOAD:d"},
      "", 240000);
  ASSERT_EQ(py.status, 0) << py.out << py.err << t.tree.Log("VZKQRY");
  // 8 rounds of 1, 2 or 3 rows at 7 time stamps (the fifth round shares the fourth's); the
  // range holds the rounds from the second time stamp to the sixth.
  EXPECT_EQ(py.out, "all 15 range 12\n");

  // The catalog lists the store the repository wrote and its columns, through isql's help
  // and pyodbc's tables() and columns().
  const std::vector<std::string> isql = {"isql", "-b", "-d,", "-c", "QV", odbctest::kUser, odbctest::kPassword};
  const testkit::ProgramResult help = odbctest::RunOutside(isql, "help\nhelp E1.H1\n");
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out.rfind("TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,TABLE_TYPE,REMARKS\n,admin,E1.H1,Table,\n", 0), 0u)
      << help.out;
  EXPECT_NE(help.out.find(",admin,E1.H1,NAME,12,VARCHAR,0,16,0,10,2,\n,admin,E1.H1,VALUE,4,LONG,0,4,0,10,2,\n"
                          ",admin,E1.H1,LOAD,8,DOUBLE,0,8,2,10,2,\n"),
            std::string::npos)
      << help.out;
  const std::string catalog =
      "import sys, pyodbc\n"
      "pyodbc.pooling = False\n"
      "c = pyodbc.connect(sys.argv[1], autocommit=True)\n"
      "cur = c.cursor()\n"
      "print([(t.table_owner, t.table_name, t.table_type) for t in cur.tables()])\n"
      "print([(r.column_name, r.data_type, r.type_name, r.radix, r.nullable) for r in cur.columns(table='E1.H1')])\n"
      "c.close()\n";
  const testkit::ProgramResult cat = odbctest::RunOutside(
      {"/usr/bin/python3", "-c", catalog, std::string("DSN=QV;UID=") + odbctest::kUser + ";PWD=" + odbctest::kPassword});
  EXPECT_EQ(cat.status, 0) << cat.out << cat.err;
  EXPECT_EQ(cat.out.rfind("[('admin', 'E1.H1', 'Table')]\n[", 0), 0u) << cat.out;
  EXPECT_NE(cat.out.find("('NAME', 12, 'VARCHAR', 10, 2), ('VALUE', 4, 'LONG', 10, 2), ('LOAD', 8, 'DOUBLE', 10, 2)]\n"),
            std::string::npos)
      << cat.out;
}

// The generated SELECTs of the comparison with SQLite (sqlite_differential.py) on history that
// the repository wrote: longs, doubles, short integers and mixed-case strings in rounds of 1
// to 5 rows, every third round at the time stamp of the one before; the same rows in an
// SQLite file through its own ODBC driver. (The repository writes one partition; the
// comparison over several is the statement tests' on a store written through the store
// layer.)
TEST(RepositoryHistory, GeneratedSelectsMatchSqliteOnTheStoreTheRepositoryWrote) {
  testkit::AnalyzerTree t;
  DefineHistory(t, "H2", "C2");
  const char* strings[] = {"alpha", "Alpha", "ALPHA", "beta-1", "Beta", "gamma", "zeta", "mid", "Mid9", "a-b"};
  std::string script = "reply status\ncolumns ID:LONG N:LONG X:DOUBLE K:SHORT S:STRING:12\npace 0\n";
  std::string sql = "CREATE TABLE MIX (ID INTEGER, N INTEGER, X DOUBLE, K SMALLINT, S VARCHAR(12));\nBEGIN;\n";
  std::mt19937 rng(5408);
  int id = 0;
  constexpr int kRounds = 60;
  for (int r = 0; r < kRounds; ++r) {
    script += r == 0 ? "round 1609848000\n" : r % 3 == 1 ? "round +0\n" : "round +" + std::to_string(600 + rng() % 1200) + "\n";
    const int n = 1 + int(rng() % 5);
    for (int i = 0; i < n; ++i, ++id) {
      const long num = long(rng() % 21) - 10;
      const double x = double(int(rng() % 41) - 20) * 0.25;
      const long k = long(rng() % 9) - 4;
      const std::string str = strings[rng() % std::size(strings)];
      char row[96];
      std::snprintf(row, sizeof row, "%d %ld %.2f %ld %s\n", id, num, x, k, str.c_str());
      script += row;
      sql += "INSERT INTO MIX VALUES (" + std::to_string(id) + ", " + std::to_string(num) + ", " + std::to_string(x) +
             ", " + std::to_string(k) + ", '" + str + "');\n";
    }
  }
  t.Script("C2", script);
  const testkit::ProgramResult lite = testkit::RunProgram({"sqlite3", t.tree.root() + "/mix.db"}, 60000, sql + "COMMIT;\n");
  ASSERT_EQ(lite.status, 0) << lite.err;
  std::unique_ptr<odbctest::OdbcFolder> odbc;
  StartHistory(t, "C2", kRounds, &odbc);
  if (HasFatalFailure()) return;
  const testkit::ProgramResult reg = odbc->RegisterSqlite();
  ASSERT_EQ(reg.status, 0) << reg.out << reg.err;
  {
    std::ofstream ini(odbc->dir + "/odbc.ini", std::ios::app);
    ini << "[LITE]\nDriver=SQLITE3\nDatabase=" << t.tree.root() << "/mix.db\n\n";
  }
  const testkit::ProgramResult py = odbctest::RunOutside(
      {"/usr/bin/python3", std::string(VZK_SOURCE_DIR) + "/clientlibs/odbc/tests/sqlite_differential.py",
       std::string("DSN=QV;UID=") + odbctest::kUser + ";PWD=" + odbctest::kPassword, "DSN=LITE", "100", "55",
       t.tree.root() + "/sample-", "E1.H2"},
      "", 240000);
  ASSERT_EQ(py.status, 0) << py.out << py.err << t.tree.Log("VZKQRY");
  ASSERT_EQ(py.out.rfind("compared 100 with-rows ", 0), 0u) << py.out;
  EXPECT_GT(std::stoi(py.out.substr(std::string("compared 100 with-rows ").size())), 70) << py.out;
}

}  // namespace
