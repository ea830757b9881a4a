// EXECSCRIPT over real scripts (exit status, output lines, time-outs with whole process
// groups) and PROCMON groups over processes started here.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tdbc_fixture.h"

namespace {

using nuvtest::TdbcFixture;

class ExecScript : public TdbcFixture {
 public:
  // The temporary stream is closed at the end of its statement, so the script is complete on disk
  // before it is made executable and run. An existing script of that name is overwritten.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string p = dir.path() + "/" + name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    ::chmod(p.c_str(), 0755);
    return p;
  }
};

TEST_F(ExecScript, ExitStatusAndOutputLines) {
  const std::string s = Script("a.sh", "echo 'disk 91'\necho 'disk 40'\nprintf 'cpu 7\\r\\n'\nexit 3\n");
  // Each line of output meets one of the two WHERE clauses. For "disk 91" GETTOKEN takes the
  // second word, "91", and NUMERIC makes it 91. The clauses may test EXITSTATUS, so they can't be
  // settled before the script has ended.
  HCMD cmd = Prepare(14, "EXEC " + s + "; APPNAME app; SCRIPTNAME chk; WHERE LINE LIKE 'disk%' AND EXITSTATUS = 3"
                         " { SET RESULTSTR1 = LINE; SET RESULTNUM1 = NUMERIC(GETTOKEN(LINE, ' ', 2)); }"
                         " WHERE LINENO = 3 { SET RESULTSTR2 = LINE; }");
  const Result r = Execute(cmd);
  ASSERT_EQ(r.rowCount, 3);
  // Fields a row's clause doesn't set stay empty or 0. The third line was written with "\r\n" and
  // arrives without the carriage return.
  const struct {
    const char* str1;
    double num1;
    const char* str2;
  } want[] = {{"disk 91", 91, ""}, {"disk 40", 40, ""}, {"", 0, "cpu 7"}};
  for (long i = 0; i < 3; ++i) {
    EXPECT_EQ(Str(r, i, 0), "app");
    EXPECT_EQ(Str(r, i, 64), "chk");
    EXPECT_EQ(Long(r, i, 128), 3);
    EXPECT_EQ(Str(r, i, 132), want[i].str1);
    EXPECT_EQ(Double(r, i, 260), want[i].num1);
    EXPECT_EQ(Str(r, i, 268), want[i].str2);
  }
}

TEST_F(ExecScript, ArgumentsReachTheShellAsPositionalValuesOnly) {
  TNUV_RUNRESULT run;
  // The value is handed over as $1 and never becomes part of the command text. Pasted into it, the
  // part after the semicolon would run and create the file checked below. The time limit is an
  // absolute point on the monotonic clock, not a duration.
  ASSERT_EQ(TNUV_RunCommand("echo \"[$1]\"", {"a; touch " + dir.path() + "/hacked"}, TNUV_MonotonicMs() + 10000, 1 << 20, run), 0);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"[a; touch " + dir.path() + "/hacked]"}));
  EXPECT_FALSE(std::ifstream(dir.path() + "/hacked").good());
  // A first word with .EXE runs directly, its words as arguments.
  const std::string exe = Script("tool.exe", "echo \"$#:$1:$2\"\n");
  // No shell splits these words: the two blanks count as one separator and the lone quote is an
  // ordinary character, where a shell would complain of an unclosed string.
  ASSERT_EQ(TNUV_RunCommand(exe + " x  'y", {}, TNUV_MonotonicMs() + 10000, 1 << 20, run), 0);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"2:x:'y"}));
}

// The errno of the failed start, ENOENT (2), takes the place of the exit status. There is still
// one row, with an empty LINE, so 'x' || LINE gives "x".
TEST_F(ExecScript, ACommandThatCannotStart) {
  HCMD cmd = Prepare(14, "EXEC " + dir.path() + "/missing.exe; APPNAME app; WHERE LINENO = 1 { SET RESULTSTR1 = 'x' || LINE; }");
  const Result r = Execute(cmd);
  ASSERT_EQ(r.rowCount, 1);
  EXPECT_EQ(Long(r, 0, 128), ENOENT);
  EXPECT_EQ(Str(r, 0, 132), "x");
  EXPECT_NE(LogText().find("Create process failed (2) for"), std::string::npos);
}

// Each is ended at the time-out with its whole group, and the execution is back in time.
TEST_F(ExecScript, TimeOutsEndTheWholeProcessGroup) {
  TDBCNUV_SETTINGS s = TDBCNUV_Settings();
  // The settings apply to the whole process, so the old ones are put back at the end of the test.
  const TDBCNUV_SETTINGS saved = s;
  s.scriptTimeoutMs = 1500;
  // Far above what the endless writer produces in 1.5 seconds, so that it meets the time-out and
  // not the cap.
  s.scriptOutputMax = 1 << 30;
  TDBCNUV_Configure(s);
  const std::string pidFile = dir.path() + "/child.pid";
  // The third script exits at once, but its background sleep has inherited the output, so the end
  // of the output doesn't come before that child is gone too. Ending the shell alone would not be
  // enough.
  const struct {
    const char* what;
    std::string body;
  } scripts[] = {
      {"sleeps for ever", "echo start\nexec sleep 1000\n"},
      {"writes without end", "echo start\nwhile :; do echo more; done\n"},
      {"leaves a child holding the output", "echo start\nsleep 1000 &\necho $! > " + pidFile + "\nexit 0\n"},
  };
  for (const auto& sc : scripts) {
    SCOPED_TRACE(sc.what);
    // Just the third script writes this file. For the others it must be absent, so that the check
    // on the child is skipped.
    std::remove(pidFile.c_str());
    HCMD cmd = Prepare(14, "EXEC " + Script("t.sh", sc.body) + "; APPNAME app; WHERE LINENO = 1 { SET RESULTSTR1 = LINE; }");
    const auto t0 = std::chrono::steady_clock::now();
    const Result r = Execute(cmd);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Ended by the time-out (the scripts alone would run for ever), with room for a busy
    // machine's scheduling: this is no measure of speed.
    EXPECT_LT(took, 1.5 + 10.0);
    EXPECT_GE(took, 1.4);
    ASSERT_EQ(r.rowCount, 1);
    EXPECT_EQ(Str(r, 0, 132), "start");
    EXPECT_NE(LogText().find("the process group was ended"), std::string::npos);
    const std::string child = testkit::ReadWholeFile(pidFile);
    if (!child.empty()) {
      const pid_t pid = std::stoi(child);
      // Signal 0 sends nothing and just asks whether the process exists. A killed child stays
      // visible until it is reaped, hence the wait.
      EXPECT_TRUE(testkit::WaitFor([&] { return ::kill(pid, 0) != 0; }, 10000)) << "the background child lives on";
    }
    TDBC_FreeCmdHandle(cmd);
  }
  // Writing without end with a small cap ends at the cap, not the time-out.
  s.scriptTimeoutMs = 20000;
  s.scriptOutputMax = 100000;
  TDBCNUV_Configure(s);
  TNUV_RUNRESULT run;
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(TNUV_RunCommand("yes line", {}, TNUV_MonotonicMs() + 20000, 100000, run), 0);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 15.0);
  EXPECT_TRUE(run.capped);
  EXPECT_EQ(run.lines.size(), 100000u / 5);  // "line\n" each
  TDBCNUV_Configure(saved);
}

TEST_F(ExecScript, ProcessGroupsOverProcessesStartedHere) {
  const std::string bin = dir.path() + "/vzkgrpsleep";
  // The link gives the sleeping processes a name of their own, so that ps -C finds these three and
  // no other sleep on the machine.
  ASSERT_EQ(::symlink("/bin/sleep", bin.c_str()), 0);
  std::vector<testkit::Child> kids;
  for (const char* t : {"307.1", "307.2", "307.3"}) kids.emplace_back(std::vector<std::string>{bin, t});
  // A child shows under the new name once it has executed the program, so all three are waited for
  // before anything is counted.
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        const auto r = testkit::RunTool({"ps", "-o", "rss=", "-C", "vzkgrpsleep"});
        return testkit::SplitLines(r.out).size() == 3;
      },
      30000));
  HCMD cmd = Prepare(12, "APPNAME grp; WHERE Command LIKE '%vzkgrpsleep 307%' { SET PROCGROUP = 'sleepers'; }"
                         " WHERE Command LIKE '%vzkgrpsleep 307.2' { SET OTHER = 'x'; }"
                         " WHERE Command LIKE 'nothing at all%';"
                         " WHERE Pid >> 3;");
  const Result r = Execute(cmd);
  // Each WHERE gives one row, in the order written, whether or not a process matches it.
  ASSERT_EQ(r.rowCount, 4);
  const auto ps = testkit::RunTool({"ps", "-o", "rss=", "-C", "vzkgrpsleep"});
  long rss = 0;
  for (const auto& l : testkit::SplitLines(ps.out)) rss += std::stol(l);
  EXPECT_EQ(Str(r, 0, 0), "grp");
  EXPECT_EQ(Str(r, 0, 64), "sleepers");
  EXPECT_EQ(Long(r, 0, 128), 3);
  // The two readings are taken at different moments, so each of the three processes may differ by
  // 64 units.
  EXPECT_NEAR(Long(r, 0, 132), rss, 3 * 64);
  EXPECT_GE(Double(r, 0, 136), 0);
  // A group whose first assignment names no group carries its condition.
  EXPECT_EQ(Str(r, 1, 64), "Command LIKE '%vzkgrpsleep 307.2'");
  EXPECT_EQ(Long(r, 1, 128), 1);
  EXPECT_EQ(Str(r, 2, 64), "Command LIKE 'nothing at all%'");
  EXPECT_EQ(Long(r, 2, 128), 0);
  EXPECT_EQ(Long(r, 2, 132), 0);
  // A condition that does not parse.
  EXPECT_EQ(Long(r, 3, 128), -1);
  EXPECT_EQ(Long(r, 3, 132), 0);
  EXPECT_EQ(Double(r, 3, 136), 0);
}

}  // namespace
