// The console program itself, run as a person runs it from its installation tree: the log
// header its start-up writes, one console per server and port, the password gone from its
// command line, the crash report a SIGSEGV leaves, and the page docs/vzkmon.md, whose
// command lines this test runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "console_tree.h"
#include "shell_fixture.h"
#include "testkit/doc_page.h"
#include "vzkmon/crash_report.h"

namespace {

namespace fs = std::filesystem;
using vzkmon_test::ConsoleTree;

class ConsoleProgram : public vzkmon_test::TempFolder {};

TEST_F(ConsoleProgram, StartsWritesItsLogHeaderAndKeepsOneConsolePerServerAndPort) {
  ConsoleTree tree(dir_ + "/tree");
  ASSERT_TRUE(tree.Configure(vzkmon_test::QuietLoggingConsole()));
  const pid_t first = tree.Start({"-A", "localhost,4711", "-U", "operator", "-P", "pw-on-the-command-line"});
  ASSERT_GT(first, 0);
  // The header's last line: the console database's version.
  ASSERT_TRUE(tree.WaitForLog("Test Console Settings(1.5)")) << tree.Output(0) << ConsoleTree::Read(tree.log());
  const std::string log = ConsoleTree::Read(tree.log());
  for (const char* line : {",1,Varnosk started...\n", ",1,Varnosk logging enabled...\n",
                           ",1,Zelko Varnosk Console(2.00.08), Kestravon [Zelko Varnosk]\n",
                           ",1,Test Console Settings(1.5), Tests [For the tests]\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  // The password went from the program's command line as soon as it was read.
  const std::string cmdline = ConsoleTree::Read("/proc/" + std::to_string(first) + "/cmdline");
  EXPECT_NE(cmdline.find("operator"), std::string::npos);
  EXPECT_EQ(cmdline.find("pw-on-the-command-line"), std::string::npos);

  // The same server and port: the running console's window comes forward, the new one ends
  // before its frame.
  const pid_t second = tree.Start({"-Alocalhost,4711"});
  ASSERT_GT(second, 0);
  const int status = tree.WaitEnd(second, 60000);
  ASSERT_TRUE(WIFEXITED(status)) << status << tree.Output(1);
  EXPECT_EQ(WEXITSTATUS(status), 0) << tree.Output(1);
  EXPECT_EQ(ConsoleTree::Count(ConsoleTree::Read(tree.log()), "Varnosk started..."), 1u);

  // Another port: a console of its own.
  const pid_t third = tree.Start({"-Alocalhost,4712"});
  ASSERT_GT(third, 0);
  EXPECT_TRUE(tree.WaitForLog("Test Console Settings(1.5)", 2)) << tree.Output(2);
  EXPECT_EQ(tree.WaitEnd(third, 0), -1);  // still running
  for (pid_t p : {first, third}) EXPECT_TRUE(tree.EndsOnSigterm(p));
}

// A running console that gets SIGSEGV leaves its report in its current folder; the reporter
// shows its window until it is ended (here as if Exit were chosen), and the console ends by
// the signal.
TEST_F(ConsoleProgram, ASegvSentWithKillLeavesTheCrashReport) {
  ConsoleTree tree(dir_ + "/tree");
  ASSERT_TRUE(tree.Configure(vzkmon_test::QuietLoggingConsole()));
  const std::time_t before = std::time(nullptr);
  const pid_t console = tree.Start({});
  ASSERT_GT(console, 0);
  ASSERT_TRUE(tree.WaitForLog("Varnosk started...")) << tree.Output(0);
  ASSERT_EQ(kill(console, SIGSEGV), 0);
  std::string report;
  ASSERT_TRUE(testkit::Eventually(
      [&] {
        for (const auto& e : fs::directory_iterator(tree.work()))
          if (e.path().filename().string().rfind("zelko_", 0) == 0) report = e.path();
        return !report.empty();
      },
      60000, 20))
      << tree.Output(0);
  const std::string name = fs::path(report).filename();
  EXPECT_TRUE(name == CrashReportName(before) || name == CrashReportName(std::time(nullptr))) << name;
  pid_t reporter = 0;
  ASSERT_TRUE(testkit::Eventually([&] { return (reporter = ConsoleTree::ChildOf(console)) > 0; }, 60000, 20))
      << tree.Output(0);
  // The reporter is this same program, started with the report option.
  EXPECT_NE(ConsoleTree::Read("/proc/" + std::to_string(reporter) + "/cmdline").find("--crash-report"),
            std::string::npos);
  kill(reporter, SIGTERM);
  const int status = tree.WaitEnd(console, 60000);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  const std::string text = ConsoleTree::Read(report);
  EXPECT_EQ(text.rfind("Function                   \t\tBinaryModule   \t\tSource    \tLine  \r\n", 0), 0u);
  EXPECT_GE(ConsoleTree::Count(text, "Parameter[ 0 ]"), 1u);
  EXPECT_LE(ConsoleTree::Count(text, "Parameter[ 0 ]"), 100u);
  // The stack of the thread that took the signal: the console's own threads all start in
  // the C library.
  EXPECT_NE(text.find("/libc.so"), std::string::npos) << text.substr(0, 3000);
}

// Every command line of the page runs, in a tree laid out as the docs test lays out its own.
TEST_F(ConsoleProgram, ThePagesCommandLinesRun) {
  ConsoleTree tree(dir_ + "/build/root", {"vzkmon", "cfgtool"});
  fs::copy_file(std::string(VZK_TEST_BIN_DIR) + "/../root/cfg/vzkccom.cfg", tree.cfg());
  // A port of its own: the single-instance files of the tests share one runtime folder.
  const auto steps = testkit::RunDocPage("docs/vzkmon.md", dir_, {{"12203", "24713"}});
  ASSERT_FALSE(steps.empty());
  for (const auto& s : steps) EXPECT_TRUE(s.ok()) << s.report();
}

}  // namespace
