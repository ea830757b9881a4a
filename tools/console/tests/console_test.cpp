// The console program driven through pipes: its command line and command file, and, against
// the real server and the test agent, the login, the prompt, the commands of its table and
// the printing of what arrives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console_driver.h"
#include "testkit/fake_qor_process.h"
#include "testkit/free_ports.h"
#include "server_fixture.h"

namespace {

using consoletest::Console;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/console_test_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& body) const {
    std::ofstream(path_ + "/" + name) << body;
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

TEST(ConsoleCommandLine, VersionHelpUsageAndCommandFiles) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> texts;
  } cases[] = {
      {{"-v"}, 0, {"\nThe version of console is 02.00.08:18\n"}},
      {{"-V", "-c"}, 0, {"\nThe version of console is 02.00.08:18\n"}},
      {{"-h"},
       1,
       {"\n\tCommand line console for Zelko Varnosk Module", "\n\tUsage: console [-c] [-e] [-f filename] [server user password]\n",
        "\n\t -h  This help info.", "\n\t -e  Enable command echo. Only affects File Processing mode."}},
      {{"-?"}, 1, {"\n\t -f  File processing mode. Commands in a file are executed. When"}},
      {{"-x"}, 1, {"\n\tUsage: console [-c] [-e] [-f filename] [server user password]\n\n\t -h  Help info.\n"}},
      {{"--help"}, 1, {"\n\tUsage: console [-c] [-e] [-f filename] [server user password]\n\n\t -h  Help info.\n"}},
      {{"-f"}, 1, {"File not found for -f parameter! Use -h for help.\n"}},
      {{"-f", "missing.txt"}, 1, {"File input specified: Filename = missing.txt\n", "Unable to open missing.txt\nNo such file or directory\n"}},
  };
  for (const auto& c : cases) {
    Console con;
    ASSERT_TRUE(con.Start(dir.path(), c.args));
    con.CloseInput();
    EXPECT_EQ(con.Exit(), c.code) << c.args[0];
    for (const auto& t : c.texts) EXPECT_NE(con.output().find(t), std::string::npos) << c.args[0] << ": " << t << "\n" << con.output();
    // Help, usage and a missing file leave the folder as it was.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/console.cfg")) << c.args[0];
  }
  // -v as the first argument ends before anything else.
  {
    Console con;
    ASSERT_TRUE(con.Start(dir.path(), {"-v"}));
    con.Exit();
    EXPECT_EQ(con.output().find("Starting QOR Command Interpreter"), std::string::npos);
  }
  // A command file: "#" lines are never run; without EXIT its end ends the console; echo
  // repeats each line; the name may follow -f directly.
  const std::string file = dir.Write("cmds.txt", "# help\nset enumtimeout = 0\n#exit\nwait 0\nbogus line\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-e", "-f", file}, std::vector<std::string>{"-e", "-f" + file}}) {
    Console con;
    ASSERT_TRUE(con.Start(dir.path(), args));
    EXPECT_EQ(con.Exit(), 0);
    const std::string& o = con.output();
    EXPECT_NE(o.find("File input specified: Filename = " + file + "\n"), std::string::npos) << o;
    EXPECT_NE(o.find("\n:set enumtimeout = 0\n\nENUMTIMEOUT set to 10 milliseconds!\n"), std::string::npos) << o;
    EXPECT_NE(o.find("\n:wait 0\n\nUsage:\tWAIT n (where n = number of seconds)"), std::string::npos) << o;
    EXPECT_NE(o.find("\nUnknown Command 'bogus line'!\n\nCommands:\n\tEXIT SET CONNECT DISCONNECT LIST ATTACH DETACH RELEASE\n"
                     "\tTARGET TARGETOFF STOP GO NOW WAIT\n"),
              std::string::npos);
    EXPECT_EQ(o.find("help\n"), std::string::npos);  // the "#" line was skipped
    EXPECT_NE(o.find("\n:exit\n"), std::string::npos);  // the end of the file is an exit
  }
  // Local commands without a connection.
  Console con;
  ASSERT_TRUE(con.Start(dir.path(), {}));
  for (const char* l : {"SET", "SET MSGTIMEOUT = 0", "set msgtimeout 250", "disc", "close x", "att .TA1", "TARGET",
                        "LIST 192.0.2.1", "Quit"}) {
    con.Line(l);
  }
  EXPECT_EQ(con.Exit(), 0);
  const std::string& o = con.output();
  EXPECT_NE(o.find("\nUsage:\tSET [MSGTIMEOUT | ENUMTIMEOUT] = n\n\tSET SORT\n\tSET SYNCH n [SECONDS]"), std::string::npos) << o;
  EXPECT_NE(o.find("\nMSGTIMEOUT set to T_BLOCKED!\n"), std::string::npos);
  EXPECT_NE(o.find("\nMSGTIMEOUT set to 250 milliseconds!\n"), std::string::npos);
  EXPECT_NE(o.find("\nNot Connected!\n"), std::string::npos);
  EXPECT_NE(o.find("Can't resolve object .TA1 until connected!\n"), std::string::npos);
  EXPECT_NE(o.find("Enumerating QORs...\nNo qors found!\n"), std::string::npos) << o;
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/console.cfg"));
}

// A text fitted to a width, padded on the left (right-justified) or on the right.
std::string Fit(const std::string& t, size_t width, bool right) {
  const std::string pad(width - t.size(), ' ');
  return right ? pad + t : t + pad;
}

// A row of the test collection as printed: NAME, VALUE, LOAD (the STAMP follows).
std::string PrintedRow(const std::string& name, const std::string& value, const std::string& load) {
  return Fit(name, 16, false) + " " + Fit(value, 8, true) + " " + Fit(load, 10, true) + " ";
}

// What arrives is printed by type: status arrays, dictionaries (kept per sender, printed
// in full when PrintDictionary begins with "Y"), results by block, statuses.
TEST(ConsoleMessages, EachMessageTypeIsPrintedInItsForm) {
  testkit::FakeQorProcess qor;
  ASSERT_TRUE(qor.Start(std::string(VZK_TEST_BIN_DIR) + "/fake_qor"));
  TempDir dir;
  for (const char* pd : {"PrintDictionary=Yes", "PrintDictionary=yes"}) {
    Console con;
    ASSERT_TRUE(con.Start(dir.path(), {"127.0.0.1," + std::to_string(qor.Port()), "ops/pw"}, {pd}));
    ASSERT_TRUE(con.WaitFor("\nFAKEQOR>:")) << con.output();
    con.Line("TARGET");
    ASSERT_TRUE(con.WaitFor("\nFAKEQOR>[FAKEQOR]:"));
    size_t mark = con.size();
    con.Line("array-ok");
    EXPECT_TRUE(con.WaitFor("\nResult-0 (-1): first failed\n\nResult-1 (0): last fine\n", 5000, mark)) << con.output();
    mark = con.size();
    con.Line("list");
    EXPECT_TRUE(con.WaitFor("\nResult with 1 blocks, tsynch 0\nBlock 0, ID 0\n\nID NAME \n-- ---- \n1 alpha \n2 beta \n", 5000, mark))
        << con.output().substr(mark);
    EXPECT_NE(con.output().find("Added a dictionary entry!\n", mark), std::string::npos);
    const bool full = pd[16] == 'Y';
    EXPECT_EQ(con.output().find("\n\nCols=2, Orientation=0, Variability=0, #DataBlocks=0\n#RowIDCols=0, RowID=0,0,0,0\n", mark) !=
                  std::string::npos,
              full)
        << con.output().substr(mark);
    if (full) {
      EXPECT_NE(con.output().find("\n  1\tNAME                                    \t  11\t  8\t   0\t  0\t    0\t   0\t     4"), std::string::npos)
          << con.output().substr(mark);
    }
    mark = con.size();
    con.Line("resultdict");
    EXPECT_TRUE(con.WaitFor("Changed a dictionary entry!\n\n\nResult with 1 blocks, tsynch 0\nBlock 0, ID 0\n", 5000, mark))
        << con.output().substr(mark);
    mark = con.size();
    con.Line("fail now");
    EXPECT_TRUE(con.WaitFor("\nResult(-1):Command failed\n", 5000, mark));
    con.Line("TARGETOFF");
    con.Line("EXIT");
    EXPECT_EQ(con.Exit(), 0);
  }
}

class ConsoleServer : public consoletest::ServerFixture {
 protected:
  std::string Server() const { return "127.0.0.1," + std::to_string(port_); }
  TempDir work_;
};

TEST_F(ConsoleServer, LoginAsksForWhatIsMissingAndNeverEchoesThePassword) {
  {
    Console con;
    ASSERT_TRUE(con.Start(work_.path(), {Server(), consoletest::kUser}));
    ASSERT_TRUE(con.WaitFor("\nEnter Password:")) << con.output();
    con.Line(consoletest::kPassword);
    ASSERT_TRUE(con.WaitFor("Connected to QORT!\n")) << con.output() << tree_.log();
    // Which of the two it says depends on whether another QOR of this host answered the
    // enumeration (a server of another test may).
    EXPECT_TRUE(con.output().find("No QOR List Available, assuming connect string entered!\n") != std::string::npos ||
                con.output().find("No matching QOR Name in list, assuming connect string entered!\n") != std::string::npos)
        << con.output();
    EXPECT_NE(con.output().find("Will try to connect using 'socket,stream,client," + Server() + "'\n"), std::string::npos);
    ASSERT_TRUE(con.WaitFor("\nQORT>:"));
    con.Line("exit");
    EXPECT_EQ(con.Exit(), 0);
    EXPECT_NE(con.output().find("Disconnected!\n"), std::string::npos);
    EXPECT_EQ(con.output().find(consoletest::kPassword), std::string::npos);
  }
  {
    Console con;
    ASSERT_TRUE(con.Start(work_.path(), {Server(), std::string(consoletest::kUser) + "/" + consoletest::kPassword}));
    ASSERT_TRUE(con.WaitFor("Connected to QORT!\n")) << con.output();
    EXPECT_EQ(con.output().find("Enter"), std::string::npos);
    con.CloseInput();
    EXPECT_EQ(con.Exit(), 0);
  }
  {
    Console con;
    ASSERT_TRUE(con.Start(work_.path(), {Server(), consoletest::kUser, "wrong"}));
    // The login asked for on the command line failed: so does the console.
    EXPECT_EQ(con.Exit(), 2);
    EXPECT_NE(con.output().find("Login Failed!\n"), std::string::npos) << con.output();
    EXPECT_NE(con.output().find("\nConnect Failed!\n"), std::string::npos);
  }
  {
    // On a terminal the password is typed without echo; the echo is back afterwards.
    Console con;
    ASSERT_TRUE(con.Start(work_.path(), {Server(), consoletest::kUser}, {}, true));
    ASSERT_TRUE(con.WaitFor("Enter Password:")) << con.output();
    con.Line(consoletest::kPassword);
    ASSERT_TRUE(con.WaitFor("Connected to QORT!")) << con.output();
    ASSERT_TRUE(con.WaitFor("QORT>:"));
    con.Line("wait 0");
    EXPECT_TRUE(con.WaitFor("wait 0")) << con.output();  // the terminal's own echo
    con.Line("exit");
    EXPECT_EQ(con.Exit(), 0);
    EXPECT_EQ(con.output().find(consoletest::kPassword), std::string::npos) << con.output();
  }
  {
    // A server text without a comma gets the default port.
    Console con;
    ASSERT_TRUE(con.Start(work_.path(), {"127.0.0.3", "a/b"}, {"msgtimeout=1000"}));
    EXPECT_EQ(con.Exit(), 2);
    EXPECT_NE(con.output().find("Will try to connect using 'socket,stream,client,127.0.0.3,12203'\n"), std::string::npos)
        << con.output();
  }
  {
    // The login from a command file.
    const std::string file = work_.Write("login.txt", "# who\nops\nopspw\nexit\n");
    Console con;
    ASSERT_TRUE(con.Start(work_.path(), {"-f", file, Server()}));
    EXPECT_EQ(con.Exit(), 0);
    EXPECT_NE(con.output().find("\nEnter LoginID:"), std::string::npos) << con.output();
    EXPECT_NE(con.output().find("Connected to QORT!\n"), std::string::npos) << con.output();
    EXPECT_EQ(con.output().find("opspw"), std::string::npos);
  }
  {
    const std::string file = work_.Write("short.txt", "ops\n");
    Console con;
    ASSERT_TRUE(con.Start(work_.path(), {"-f", file, Server()}));
    EXPECT_EQ(con.Exit(), 1);
    EXPECT_NE(con.output().find("Password not found in file\n"), std::string::npos) << con.output();
  }
}

TEST_F(ConsoleServer, DataObjectsCommandsAndTargets) {
  // The console's own database defines REL, which the agent releases after one result.
  {
    HCFG cfg = TSL_CfgOpen((work_.path() + "/console.cfg").c_str(), TSL_CFG_READWRITE);
    const std::string parm = "RELEASEAFTER = 1";
    TSL_CfgWrite(cfg, "DATAOBJECTS/REL/COLLPARMS/P1", "PARM", T_STRING, static_cast<long>(parm.size() + 1), parm.c_str());
    TSL_CfgClose(cfg);
  }
  Console con;
  ASSERT_TRUE(con.Start(work_.path(), {Server(), "ops/opspw"}));
  ASSERT_TRUE(con.WaitFor("\nQORT>:")) << con.output() << tree_.log();

  // OPEN with a sort key on VALUE, descending.
  const std::string path = "QORT.TA1.T1.E1.CPU";
  size_t mark = con.size();
  con.Line("OPEN " + path);
  ASSERT_TRUE(con.WaitFor("\nEnter Sort Key Info (example 1,A;2,D):", 10000, mark));
  con.Line("2,D");
  ASSERT_TRUE(con.WaitFor("\nTCI_Callback for new Dictionary!\n", 10000, mark)) << con.output() << tree_.log();
  ASSERT_TRUE(con.WaitFor("\nTCI_Callback for new data!\n", 10000, mark)) << con.output();
  ASSERT_TRUE(con.WaitForPassEnd("row0", "\nQORT>:", mark)) << con.output().substr(mark);
  {
    const std::string o = con.output().substr(mark);
    EXPECT_TRUE(std::regex_search(o, std::regex("\nInterval Count: 1, at:\\w{3} \\w{3} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"))) << o;
    // The heading: each label fitted to its display width, then the underline.
    const std::string heading = Fit("NAME", 16, false) + " " + Fit("VALUE", 8, true) + " " + Fit("LOAD", 10, true) + " " +
                                Fit("STAMP", 24, false) + " \n" + std::string(16, '-') + " " + std::string(8, '-') + " " +
                                std::string(10, '-') + " " + std::string(24, '-') + " \n";
    EXPECT_NE(o.find("\n" + heading), std::string::npos) << o;
    // Rows sorted by VALUE, descending; DOUBLE with its decimals.
    const size_t r2 = o.find(PrintedRow("row2", "12", "1.50")), r0 = o.find(PrintedRow("row0", "10", "1.00"));
    EXPECT_NE(r2, std::string::npos) << o;
    EXPECT_NE(r0, std::string::npos) << o;
    EXPECT_LT(r2, r0);
  }
  mark = con.size();
  con.Line("open " + path);
  EXPECT_TRUE(con.WaitFor("\nThe requested DataObject already exists. Close before opening again!\n", 5000, mark));

  // Collect now, then a filter on the open object.
  mark = con.size();
  con.Line("NOW");
  ASSERT_TRUE(con.WaitFor("Now sent to all 'opened' agents\n", 5000, mark));
  ASSERT_TRUE(con.WaitFor("Interval Count: 2", 8000, mark)) << con.output().substr(mark);
  EXPECT_TRUE(con.WaitForPassEnd("\nOLD INTERVAL(2): ", "\nQORT>:", mark)) << con.output().substr(mark);
  mark = con.size();
  con.Line("SET FILTER " + path + " VALUE > 20");
  ASSERT_TRUE(con.WaitForPassEnd("\nTCI_Callback for new view!\n", "\nQORT>:", mark)) << con.output().substr(mark);
  {
    const std::string o = con.output().substr(mark);
    const size_t old = o.find("OLD INTERVAL");
    const std::string newest = o.substr(0, old);
    EXPECT_NE(newest.find(PrintedRow("row2", "22", "2.50")), std::string::npos) << o;
    EXPECT_EQ(newest.find("row0"), std::string::npos) << o;
  }
  mark = con.size();
  // STOP and GO resolve their object first: the agent answers for it, and GO finds the
  // address that STOP's resolve added.
  con.Line("STOP " + path);
  EXPECT_TRUE(con.WaitFor("Suspend sent to " + path + "\n", 15000, mark));
  con.Line("GO " + path);
  EXPECT_TRUE(con.WaitFor("Resume sent to " + path + "\n", 15000, mark));
  {
    const std::string o = con.output().substr(mark);
    const size_t added = o.find("Added the object " + path + "!\n"), suspend = o.find("Suspend sent to "),
                 found = o.find("Found the object!\n"), resume = o.find("Resume sent to ");
    EXPECT_TRUE(added < suspend && suspend < found && found < resume) << o;
    for (const char* bad : {"Error on GetMessage", "Error on SendResolve", "Can't resolve", "Result(-1)"})
      EXPECT_EQ(o.find(bad), std::string::npos) << bad << "\n" << o;
  }
  con.Line("SETINT " + path);
  EXPECT_TRUE(con.WaitFor("No interval specified, using 0 secs\n", 5000, mark));
  con.Line("SETINT " + path + " 1");
  mark = con.size();
  EXPECT_TRUE(con.WaitFor("\nTCI_Callback for new data!\n", 8000, mark)) << con.output().substr(mark);
  // The console takes its lines in turn: the answer to OPEN comes after all the close printed.
  mark = con.size();
  con.Line("close " + path);
  con.Line("OPEN");
  ASSERT_TRUE(con.WaitFor("\nAgent.Entity.Object REQUIRED!\n", 5000, mark));
  const std::string closing =
      con.output().substr(mark, con.output().find("\nAgent.Entity.Object REQUIRED!\n", mark) - mark);
  EXPECT_EQ(closing.find("not found!"), std::string::npos) << closing;
  mark = con.size();
  con.Line("close " + path);
  EXPECT_TRUE(con.WaitFor("Requested object '" + path + "' not found!\n", 5000, mark));
  con.Line("OPEN");
  EXPECT_TRUE(con.WaitFor("\nAgent.Entity.Object REQUIRED!\n", 5000, mark));

  // Commands sent to resolved objects, target mode and the prompt that shows it.
  mark = con.size();
  con.Line("ATTACH .TA1 hello");
  EXPECT_TRUE(con.WaitFor("Added the object QORT.TA1!\n", 5000, mark)) << con.output().substr(mark);
  // The agent takes the attach and sends its round straight to the console: the synch
  // brackets, the dictionary kept for the sender and the result printed by block.
  EXPECT_TRUE(con.WaitFor("End Synch\n", 8000, mark)) << con.output().substr(mark);
  {
    const std::string o = con.output().substr(mark);
    const size_t begin = o.find("Begin Synch\n"), added = o.find("Added a dictionary entry!\n"),
                 result = o.find("\nResult with 1 blocks, tsynch "), block = o.find("\nBlock 0, ID 0\n\n"),
                 row = o.find("\n" + PrintedRow("row1", "11", "1.25")), end = o.find("End Synch\n");
    EXPECT_TRUE(begin < added && added < result && result < block && block < row && row < end) << o;
  }
  mark = con.size();
  con.Line("RELEASE .TA1");
  EXPECT_TRUE(con.WaitFor("Found the object!\n", 5000, mark));
  EXPECT_TRUE(con.WaitFor("\nResult(0):OK\n", 5000, mark)) << con.output().substr(mark);
  con.Line("TARGET .TA1");
  EXPECT_TRUE(con.WaitFor("\nQORT>[QORT.TA1]:", 5000, mark)) << con.output().substr(mark);
  mark = con.size();
  con.Line("ping me");
  EXPECT_TRUE(con.WaitFor("\nSending 'ping me' on to QORT.TA1!\n", 5000, mark));
  EXPECT_TRUE(con.WaitFor("\nResult(0):OK\n", 5000, mark)) << con.output().substr(mark);
  // What is shown of a line sent on has its password masked; the line itself goes whole.
  mark = con.size();
  con.Line("alter user ops password = Hidden7");
  EXPECT_TRUE(con.WaitFor("\nSending 'alter user ops password = ********' on to QORT.TA1!\n", 5000, mark))
      << con.output().substr(mark);
  EXPECT_TRUE(con.WaitFor("\nResult(0):OK\n", 5000, mark));
  EXPECT_EQ(con.output().find("Hidden7"), std::string::npos);
  // WAIT reads its own number in target mode too, and is not sent on.
  mark = con.size();
  con.Line("WAIT 1");
  con.Line("ping again");
  EXPECT_TRUE(con.WaitFor("\nSending 'ping again' on to QORT.TA1!\n", 8000, mark)) << con.output().substr(mark);
  EXPECT_EQ(con.output().find("Usage:\tWAIT", mark), std::string::npos) << con.output().substr(mark);
  EXPECT_EQ(con.output().find("Sending 'WAIT", mark), std::string::npos) << con.output().substr(mark);
  con.Line("TARGETOFF");
  EXPECT_TRUE(con.WaitFor("Target Off!\n", 5000, mark));
  EXPECT_TRUE(con.WaitFor("\nQORT>:", 5000, con.size() - 10));
  mark = con.size();
  con.Line("att .NOSUCH");
  EXPECT_TRUE(con.WaitFor("Can't resolve object QORT.NOSUCH!\n", 5000, mark)) << con.output().substr(mark);
  con.Line("SENDEVENT ob=x");
  EXPECT_TRUE(con.WaitFor("Invalid parm ob, must be one of OBJECT,EVENTID,KEYS,TEXT,TYPE or WAITFORREPLY", 5000, mark));
  con.Line("LIST x AGENTS");
  EXPECT_TRUE(con.WaitFor("\nResult with 1 blocks, tsynch ", 8000, mark)) << con.output().substr(mark);
  EXPECT_TRUE(con.WaitFor("TA1", 5000, mark));

  // A collection that the agent releases after its first result: the data object tells
  // the callback with the release event; SET SORT, SET SYNCH, CLOSEALL and "?".
  mark = con.size();
  con.Line("OPEN QORT.TA1.T1.E1.REL");
  con.Line("");
  EXPECT_TRUE(con.WaitFor("\nTCI_Callback with unknown callbacktype 5!\n", 10000, mark)) << con.output().substr(mark);
  EXPECT_TRUE(con.WaitFor("\nTCI_Callback for new data!\n", 10000, mark));
  mark = con.size();
  con.Line("SET SORT QORT.TA1.T1.E1.REL");
  con.Line("1,A");
  EXPECT_TRUE(con.WaitFor("\nTCI_Callback for new view!\n", 5000, mark)) << con.output().substr(mark);
  con.Line("SET SYNCH = 5 SECONDS");
  EXPECT_TRUE(con.WaitFor("\nSetting TDATA Synch Interval to 5 seconds!\n", 5000, mark));
  con.Line("CLOSEALL");
  con.Line("?");
  EXPECT_TRUE(con.WaitFor("\nCommands:\n", 5000, mark));
  mark = con.size();
  con.Line("close QORT.TA1.T1.E1.REL");
  EXPECT_TRUE(con.WaitFor("Requested object 'QORT.TA1.T1.E1.REL' not found!\n", 5000, mark));

  // After DISCONNECT the tables are empty; a new CONNECT opens the path again.
  con.Line("OPEN " + path);
  con.Line("");
  ASSERT_TRUE(con.WaitFor("TCI_Callback for new data", 10000, mark));
  mark = con.size();
  con.Line("DISCONNECT");
  ASSERT_TRUE(con.WaitFor("Disconnected!\n", 8000, mark));
  con.Line("close " + path);
  EXPECT_TRUE(con.WaitFor("\nNot Connected!\n", 5000, mark));
  con.Line("CONNECT " + Server() + " ops opspw");
  ASSERT_TRUE(con.WaitFor("Connected to QORT!\n", 8000, mark)) << con.output().substr(mark);
  con.Line("CONNECT " + Server() + " ops opspw");
  EXPECT_TRUE(con.WaitFor("\nAlready Connected!\n", 5000, mark));
  mark = con.size();
  con.Line("OPEN " + path);
  con.Line("");
  EXPECT_TRUE(con.WaitFor("TCI_Callback for new data", 10000, mark)) << con.output().substr(mark);

  // SHUTDOWN ends the server.
  mark = con.size();
  con.Line("SHUTDOWN");
  EXPECT_TRUE(con.WaitFor("QOR Shutdown!\n", 10000, mark)) << con.output().substr(mark);
  EXPECT_TRUE(con.WaitFor("Status=", 1000, mark)) << con.output().substr(mark);
  con.Line("exit");
  EXPECT_EQ(con.Exit(), 0) << con.output();
  EXPECT_EQ(ServerTree::Finish(server_, 20000), 0) << tree_.log();
}

// Messages that an agent sends to the console's session through the server: events (the
// reply it asks for goes back to the agent), alerts with and without an event object, both
// version records and status reports with and without a percentage.
TEST_F(ConsoleServer, EventsAlertsVersionsAndStatusReportsArePrintedInTheirForms) {
  Console con;
  ASSERT_TRUE(con.Start(work_.path(), {Server(), "ops/opspw"}));
  ASSERT_TRUE(con.WaitFor("\nQORT>:")) << con.output() << tree_.log();
  con.Line("TARGET .TA1");
  ASSERT_TRUE(con.WaitFor("\nQORT>[QORT.TA1]:")) << con.output();
  const size_t mark = con.size();
  con.Line("messages");
  ASSERT_TRUE(con.WaitForPassEnd("\nResult(0):OK\n", "\nQORT>[QORT.TA1]:", mark)) << con.output().substr(mark);
  const std::string o = con.output().substr(mark);

  // The records carry this time; the console shows it as local time without its line end.
  const time_t when = 1700000000;
  std::string local = std::ctime(&when);
  local.pop_back();
  const std::string stars(95, '*');
  const std::string alertHead = "\n*****************************************  ALERT  *********************************************";
  ASSERT_EQ(alertHead.size(), 1 + stars.size());
  const std::vector<std::string> expected = {
      "\nType: 3\nForwarded By: ALERTER\nObject Name: TA1.DISK\nEvent ID: DISKFULL\nKeys: VOL=C\nText: Disk C is full\n",
      alertHead + "\n* Inc# 42, Object: TA1.DISK, Priority: 2, Time: " + local + "\nText: Disk C is full\n" + stars + "\n",
      // Without an event object the alert's own object is shown.
      alertHead + "\n* Inc# 43, Object: DISKWATCH, Priority: 5, Time: " + local + "\nText: No event object\n" + stars + "\n",
      "\nAgent version: 01.02.03\n",
      "\nQOR version: 02.00.08, (Build: 29)\n",
      "\nStatus report(7): Query running\n",
      "\nStatus report(50% done, 0): Half way\n",
      "\nResult(0):OK\n",
  };
  size_t at = 0;
  for (const auto& e : expected) {
    const size_t f = o.find(e, at);
    EXPECT_NE(f, std::string::npos) << "missing or out of order:\n" << e << "\nin:\n" << o;
    if (f != std::string::npos) at = f + e.size();
  }
  EXPECT_EQ(o.find("Don't know how to handle"), std::string::npos) << o;

  // The event asked for a reply: the agent got the status 0 "OK" from the console.
  const std::string replies = tree_.root() + "/TA1.status";
  bool replied = false;
  for (int i = 0; i < 100 && !replied; ++i) {
    replied = std::filesystem::exists(replies) && ReadAll(replies).find("0|OK\n") != std::string::npos;
    if (!replied) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(replied) << (std::filesystem::exists(replies) ? ReadAll(replies) : "no replies");
  con.Line("TARGETOFF");
  con.Line("exit");
  EXPECT_EQ(con.Exit(), 0);
}

// VLOGINTO in target mode between two real servers of one site: what is shown of the line
// has its password masked, and the answer the first server relays from the second (with
// command id 0, not the request's) is printed as the command's result.
TEST(ConsoleVirtualLogin, ThePasswordIsMaskedAndTheRelayedAnswerIsPrinted) {
  const int base = testkit::FreePortRun(6);
  ASSERT_GT(base, 0);
  ServerTree a, b;
  const struct {
    ServerTree& tree;
    const char* name;
    int id;
  } servers[] = {{b, "QORB", 2}, {a, "QORA", 1}};
  for (const auto& s : servers) {
    const int port = base + 3 * (s.id - 1);
    s.tree.String("QOR_INFO", "QorName", s.name);
    s.tree.Long("QOR_INFO", "QorID", s.id);
    s.tree.String("QOR_INFO", "Qor2QorSecret", "SiteSecret7");
    s.tree.Long("QOR_INFO", "BCastFreq", 0);
    s.tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
    s.tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
    ASSERT_TRUE(AddUser(s.tree, "ops", "Secret-Pw1", 1u << TSEC_CAP_USER));
  }
  a.Long("QORS/QORB", "AutoLogin", 1);
  a.Long("QORS/QORB", "QorID", 2);
  a.String("QORS/QORB", "ConnectString", "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(base + 3));
  vzk::os::Process pb = b.Start({"-debug"});
  ASSERT_TRUE(b.WaitForLog("started successfully!")) << b.log();
  vzk::os::Process pa = a.Start({"-debug"});
  ASSERT_TRUE(a.WaitForLog("started successfully!")) << a.log();
  TempDir work;
  {
    Console con;
    ASSERT_TRUE(con.Start(work.path(), {"127.0.0.1," + std::to_string(base), "ops/Secret-Pw1"}));
    ASSERT_TRUE(con.WaitFor("\nQORA>:")) << con.output() << a.log();
    con.Line("TARGET");
    ASSERT_TRUE(con.WaitFor("\nQORA>[QORA]:"));
    size_t mark = con.size();
    con.Line("VLOGINTO QORB ops Secret-Pw1");
    EXPECT_TRUE(con.WaitFor("\nSending 'VLOGINTO QORB ops ********' on to QORA!\n", 5000, mark)) << con.output();
    EXPECT_TRUE(con.WaitFor("\nResult(0):VLogin <ops(ops), 1, ", 20000, mark)) << con.output().substr(mark) << a.log();
    EXPECT_TRUE(con.WaitFor("> ==> QORB  OK!\n", 5000, mark)) << con.output().substr(mark);
    // A wrong password: the other QOR's refusal, relayed the same way.
    mark = con.size();
    con.Line("VLOGINTO QORB ops Wrong-Pw2");
    EXPECT_TRUE(con.WaitFor("> ==> QORB  NOT OK!\n", 20000, mark)) << con.output().substr(mark);
    con.Line("TARGETOFF");
    con.Line("EXIT");
    EXPECT_EQ(con.Exit(), 0);
    EXPECT_EQ(con.output().find("Secret-Pw1"), std::string::npos) << con.output();
    EXPECT_EQ(con.output().find("Wrong-Pw2"), std::string::npos) << con.output();
  }
  for (vzk::os::Process* p : {&pa, &pb}) {
    p->Signal(SIGTERM);
    ServerTree::Finish(*p, 20000);
  }
}

}  // namespace
