// The agent command line of vzkanlz as real processes: the version request, missing and
// literal option values, the start-up failures and where each reports, and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/install_tree.h"

namespace {

namespace fs = std::filesystem;
using testkit::InstallTree;

const std::string kBanner = "\nThe version of Analyzer Agent: 02.00.08:21\n";

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  return out;
}

TEST(AnalyzerCommandLine, EachCaseAsARealProcess) {
  InstallTree tree;
  const std::string pgm = tree.Install(testkit::RootProgram("vzkanlz"));
  // The agent's database, and one that no case may create: the cases that fail before the
  // database is opened name it.
  const std::string db = tree.root() + "/cfg/agent.cfg";
  tree.Long("LOGFILE/DEFAULT", "LOGGING", 1, db);
  tree.String("LOGFILE/DEFAULT", "PATH", "../log", db);
  const std::string fresh = tree.root() + "/cfg/fresh.cfg";
  // A database whose log folder does not exist.
  const std::string noLog = tree.root() + "/cfg/nolog.cfg";
  tree.String("LOGFILE/DEFAULT", "PATH", "../no/such/folder", noLog);
  // A running server that does not know this password.
  tree.DefineAgent("A1", testkit::RootProgram("vzkanlz"), 0);
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  const std::string longName(32, 'N');
  const std::string longPassword(32, 'p');

  const struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit;
    std::string out;      // standard output holds this ("" : nothing at all)
    std::string log;      // the agent's log file ("" : none is written)
    std::string logText;  // which holds this
  } cases[] = {
      {"version", {"-v"}, 0, kBanner, "", ""},
      {"version in upper case, other options ignored", {"-V", "/CFG", fresh}, 0, kBanner, "", ""},
      {"-v elsewhere is no version request", {"/NAME", "A1", "-v"}, 1,
       "Loc=11000010,Rc=-1,No=0,No configuration file specified on the command line for " + pgm +
           " (Version 02.00.08:21)\n",
       "", ""},
      {"an option given last has no value", {"/NAME", "A1", "/CFG"}, 1,
       "No configuration file specified on the command line for " + pgm, "", ""},
      {"no name", {"/CFG", fresh}, 1, "Loc=11000012,Rc=-1,No=0,No agent name specified on the command line for " + pgm,
       "", ""},
      {"name too long", {"/CFG", fresh, "/NAME", longName}, 1,
       "Agent name " + longName + " is longer than 31 characters", "", ""},
      {"password too long", {"/CFG", fresh, "/NAME", "A1", "/PASSWORD", longPassword}, 1,
       "The password of agent A1 is longer than 31 characters", "", ""},
      {"database that cannot be opened", {"/CFG", tree.root() + "/log", "/NAME", "A1"}, 1,
       "Loc=11000020,Rc=-1,No=0,Error opening config database " + tree.root() + "/log for " + pgm +
           " (Version 02.00.08:21)",
       "", ""},
      {"log that cannot be opened", {"/CFG", noLog, "/NAME", "A1"}, 1,
       "Loc=11000025,Rc=-1,No=0,Could not open log file for agent A1 (Version 02.00.08:21)", "", ""},
      // The name is taken literally: "/IPC" names the log; the value of /IPC is then "/PASSWORD".
      {"value that looks like an option", {"/CFG", db, "/NAME", "/IPC", "/PASSWORD", "x"}, 1, "", "IPC",
       "Loc=11000040,Rc=-1,No=0,Could not log into the QOR"},
      {"refused login", {"/CFG", db, "/NAME", "A1", "/IPC", server.connect(), "/PASSWORD", "wrong"}, 1, "", "A1",
       "Could not log into the QOR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& f : Files(tree.root() + "/log"))
      if (f != "QOR.log") fs::remove(tree.root() + "/log/" + f);
    std::vector<std::string> argv = {pgm};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto p = tree.Start(argv, {}, "agent.out");
    EXPECT_EQ(InstallTree::Finish(p), c.exit);
    const std::string out = tree.Output("agent.out");
    if (c.out.empty()) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
    if (c.what == std::string("password too long")) {
      EXPECT_EQ(out.find(longPassword), std::string::npos);
    }
    std::vector<std::string> logs = Files(tree.root() + "/log");
    std::erase(logs, "QOR.log");
    if (c.log.empty()) {
      EXPECT_TRUE(logs.empty()) << ::testing::PrintToString(logs);
    } else {
      EXPECT_EQ(logs, std::vector<std::string>{c.log + ".log"});
      EXPECT_NE(tree.Log(c.log).find(c.logText), std::string::npos) << tree.Log(c.log);
    }
    EXPECT_FALSE(fs::exists(fresh));
  }
}

}  // namespace
