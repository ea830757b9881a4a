// History that the real repository agent wrote for a scripted collection of the test agent,
// read through the driver by pyodbc, equals storedump's export of the same store and range;
// the catalog lists that store and its columns.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "testkit/analyzer_tree.h"

namespace {

TEST(RepositoryHistory, RowsEqualTheExportOfTheStoreTheRepositoryWrote) {
  testkit::AnalyzerTree t;
  t.tree.DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 0, "REPOSITORY");
  t.tree.Long("Agents/REPOS", "SleepIntervalMS", 50);
  t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
  t.tree.String("ENTITIES/QORT.E1", "ConnectString", "local");
  const std::string key = "HISTORY/COLLECTIONS/E1/H1";
  t.tree.String(key, "COLLECTION", "C1");
  t.tree.Long(key, "STORETYPE", 4);
  t.tree.String(key, "REFRESHINT", "60 seconds");
  t.tree.String(key, "OVERDUETIMEOUT", "60 seconds");
  t.tree.Long(key, "ENABLED", 1);
  t.tree.DefineAgent("VZKQRY", testkit::RootProgram("vzkqry"), 1, "QUERY");
  t.tree.String("AGENTS/VZKQRY", "CFGFILE", "\"" + t.tree.root() + "/cfg/vzkqry.cfg\"");
  t.tree.Long("Agents/VZKQRY", "SleepIntervalMS", 20);
  t.tree.Long("QUERY", "Made", 1, t.tree.root() + "/cfg/vzkqry.cfg");
  t.tree.String("/", "HostAddr", "127.0.0.1");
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

  ASSERT_TRUE(t.Start(false)) << t.tree.Log("QOR");
  ASSERT_EQ(t.admin.Command("start agent REPOS").rc, 0);
  ASSERT_TRUE(testkit::Eventually([&] { return t.Resolved("QORT.REPOS") && t.Resolved("QORT.VZKQRY"); }, 60000))
      << t.tree.Log("QOR");
  ASSERT_TRUE(t.WaitRounds("C1", 8)) << t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::CreateUser(t.admin, odbctest::kUser, odbctest::kPassword, "user"));
  // What the collector sent has reached the store: the agent answered two pings since.
  const TMSG_TRIPLE repos = t.admin.Resolve("QORT.REPOS");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(t.admin.Wait(t.admin.Send(TMSG_TYPE_PING, repos)).type, TMSG_TYPE_PING_RTN);

  odbctest::OdbcFolder odbc(t.tree.root());
  const testkit::ProgramResult reg = odbc.Register();
  ASSERT_EQ(reg.status, 0) << reg.out << reg.err;
  odbc.AddDataSource("QV", {{"Connect", "127.0.0.1," + std::to_string(t.server.port())}});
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

}  // namespace
