// storedump over the stores that the real repository agent keeps under the real server, the
// test agent collecting: exported by owner and collection name through the tree's own
// configuration database, while the agent still has the stores open.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/analyzer_tree.h"
#include "testkit/run_program.h"

namespace {

namespace fs = std::filesystem;
using testkit::ProgramResult;
using testkit::RunProgram;

const std::string kTool = std::string(VZK_TEST_BIN_DIR) + "/../root/bin/storedump";

// 2021/01/05 12:00:00 UTC, the first round's stamp; the others follow a minute apart.
constexpr long kFirst = 1609848000;

TEST(StoreExportRepository, TheRowsTheCollectorSentComeOutOfTheAgentsStore) {
  testkit::AnalyzerTree t;
  t.tree.DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 0, "REPOSITORY");
  t.tree.Long("Agents/REPOS", "SleepIntervalMS", 50);
  t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
  t.tree.String("ENTITIES/QORT.E1", "ConnectString", "local");
  // H1 leaves PATH to the agent's default; H2 holds it as CREATE STORE writes it.
  for (const char* name : {"H1", "H2"}) {
    const std::string key = std::string("HISTORY/COLLECTIONS/E1/") + name;
    t.tree.String(key, "COLLECTION", name[1] == '1' ? "C1" : "C2");
    t.tree.Long(key, "STORETYPE", 4);
    t.tree.String(key, "REFRESHINT", "60 seconds");
    t.tree.String(key, "OVERDUETIMEOUT", "60 seconds");
    t.tree.Long(key, "ENABLED", 1);
  }
  t.tree.String("HISTORY/COLLECTIONS/E1/H2", "PATH", "..\\data\\E1\\H2");
  const std::string columns = "reply status\ncolumns NAME:STRING:16 VALUE:LONG LOAD:DOUBLE\npace 100\n";
  t.Script("C1", columns + "round " + std::to_string(kFirst) + "\ndisk,0 1 0.5\nsay\"hi\" -2 1.25\n" +
                     "round +60\ndisk,0 3 2.2\nround +60\n- 4 -7.5\n");
  t.Script("C2", columns + "round " + std::to_string(kFirst + 3600) + "\nC2 20 1\n");
  // storedump takes a relative PATH from its own folder, the agent's bin/: a copy, not a link.
  fs::copy_file(kTool, t.tree.bin() + "/storedump");

  ASSERT_TRUE(t.Start(false)) << t.tree.Log("QOR");
  ASSERT_EQ(t.admin.Command("start agent REPOS").rc, 0);
  ASSERT_TRUE(testkit::Eventually([&] { return t.Resolved("QORT.REPOS"); }, 60000)) << t.tree.Log("REPOS");
  ASSERT_TRUE(t.WaitRounds("C1", 3)) << t.tree.Log("REPOS");
  ASSERT_TRUE(t.WaitRounds("C2", 1)) << t.tree.Log("REPOS");
  const TMSG_TRIPLE agent = t.admin.Resolve("QORT.REPOS");

  const std::string header = "\"H\",\"Year\",\"Month\",\"Day\",\"Hour\",\"Min\",\"Sec\",\"NAME\",\"VALUE\",\"LOAD\"\n";
  const std::string r1 = "\"D\",2021,01,05,12,00,00,\"disk,0\",1,0.50\n\"D\",2021,01,05,12,00,00,\"say\"\"hi\"\"\",-2,1.25\n";
  const std::string r2 = "\"D\",2021,01,05,12,01,00,\"disk,0\",3,2.20\n";
  const std::string r3 = "\"D\",2021,01,05,12,02,00,\"\",4,-7.50\n";
  struct Case {
    const char* store;
    const char* start;
    const char* end;
    std::string file;
    int records;
    const char* owner = "E1";  // the agent keys by the entity; its server's name may go before it
  } const cases[] = {
      {"H1", "00:00:00", "23:59:59", header + r1 + r2 + r3, 3},
      {"H1", "12:00:01", "12:02:00", header + r2 + r3, 2},
      {"H1", "12:01:00", "12:01:00", header + r2, 1, "QORT.E1"},
      {"H2", "00:00:00", "23:59:59", header + "\"D\",2021,01,05,13,00,00,\"C2\",20,1.00\n", 1},
      {"H2", "00:00:00", "23:59:59", header + "\"D\",2021,01,05,13,00,00,\"C2\",20,1.00\n", 1, "QORT.E1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.owner) + " " + c.store + " " + c.start + " " + c.end);
    // What the collector sent has reached the store: the agent answered two pings since.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(t.admin.Wait(t.admin.Send(TMSG_TYPE_PING, agent)).type, TMSG_TYPE_PING_RTN);
    const std::string out = t.tree.root() + "/out.csv";
    fs::remove(out);
    const ProgramResult r = RunProgram({"env", "-C", t.tree.root(), "TZ=UTC", t.tree.bin() + "/storedump", c.owner,
                                        c.store, "2021/01/05", c.start, "2021/01/05", c.end, "cfg/vzkscom.cfg",
                                        "log/storedump", "out.csv", "LF"},
                                       120000);
    const std::string log = testkit::ReadFile(t.tree.root() + "/log/storedump.log");
    ASSERT_EQ(r.status, 0) << r.out << r.err << log;
    EXPECT_EQ(testkit::ReadFile(out), c.file);
    EXPECT_NE(log.find(",0," + std::to_string(c.records) + " records processed.\n"), std::string::npos) << log;
  }
  // The agent kept its collections going throughout.
  const std::string repos = t.tree.Log("REPOS");
  EXPECT_NE(repos.find("E1.H1 started"), std::string::npos) << repos;
  EXPECT_NE(repos.find("E1.H2 started"), std::string::npos) << repos;
}

}  // namespace
