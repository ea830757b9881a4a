#include "tsl/exec.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tsl/locks.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// True once the process is gone or only a zombie waiting for its new parent.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' ||
         line[close + 2] == 'X';
}

bool GoneWithin(pid_t pid, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!Gone(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TSL_STATUS Last() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s;
}

class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    char tmpl[] = "/tmp/tsl_exec_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string P(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(ExecTest, RedirectionForms) {
  std::ofstream(dir_ / "in") << "from the input file\n";
  struct Case {
    std::string command;
    std::string expected;
  } cases[] = {
      {"echo hello >" + P("out"), "hello\n"},
      {"echo hello > " + P("out"), "hello\n"},
      {"echo hello >>" + P("out"), "hello\n"},  // created anew, not appended
      {"echo a b   c >" + P("out") + " dropped", "a b c\n"},
      {"cat <" + P("in") + " >" + P("out"), "from the input file\n"},
      {"cat < " + P("in") + " > " + P("out"), "from the input file\n"},
      {"cat >" + P("out") + " <>" + P("in"), "from the input file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::ofstream(dir_ / "out") << "stale contents that are longer\n";
    EXPECT_EQ(TSL_ExecAndWaitMS(c.command.c_str(), 10000), 0);
    EXPECT_EQ(ReadAll(dir_ / "out"), c.expected);
  }
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

TEST_F(ExecTest, WordsReachTheProgramUntouchedByAnyShell) {
  const std::string marker = P("marker");
  const std::string cmd = "echo a;touch " + marker + " $HOME * `id` >" + P("out");
  EXPECT_EQ(TSL_ExecAndWaitMS(cmd.c_str(), 10000), 0);
  EXPECT_EQ(ReadAll(dir_ / "out"), "a;touch " + marker + " $HOME * `id`\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ExecTest, EndingInTimeIsSuccessWhateverTheExitCode) {
  EXPECT_EQ(TSL_ExecAndWaitMS("true", 10000), 0);
  EXPECT_EQ(TSL_ExecAndWaitMS("false", 10000), 0);
  EXPECT_EQ(TSL_ExecAndWaitMS("true", -1), 0);  // no limit
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

TEST_F(ExecTest, TimeOutEndsTheChildAndWhatItStarted) {
  const fs::path script = dir_ / "script.sh";
  std::ofstream(script) << "echo $$ > " << P("child.pid") << "\n"
                        << "sleep 60 &\n"
                        << "echo $! > " << P("grandchild.pid") << "\n"
                        << "wait\n";
  const std::string cmd = "sh " + script.string();
  EXPECT_EQ(TSL_ExecAndWaitMS(cmd.c_str(), 1000), -2);
  TSL_STATUS s = Last();
  EXPECT_EQ(s.location, 1300030);
  EXPECT_EQ(std::string(s.text), "Process (" + cmd + " ) terminated after 1000 msecs");

  const pid_t child = std::stoi(ReadAll(dir_ / "child.pid"));
  const pid_t grandchild = std::stoi(ReadAll(dir_ / "grandchild.pid"));
  EXPECT_TRUE(GoneWithin(child, std::chrono::seconds(10)));
  EXPECT_TRUE(GoneWithin(grandchild, std::chrono::seconds(10)));
  if (!Gone(grandchild)) kill(grandchild, SIGKILL);
}

TEST_F(ExecTest, ZeroTimeOutEndsAnyCommandStillRunning) {
  EXPECT_EQ(TSL_ExecAndWaitMS("sleep 30", 0), -2);
  EXPECT_EQ(Last().location, 1300030);
}

TEST_F(ExecTest, Failures) {
  EXPECT_EQ(TSL_ExecAndWaitMS("no_such_program_vzk a", 1000), -1);
  TSL_STATUS s = Last();
  EXPECT_EQ(s.location, 1300010);
  EXPECT_EQ(std::string(s.text), "Command 'no_such_program_vzk a ' did not create (2)!");

  const std::string missingIn = "cat <" + P("missing");
  EXPECT_EQ(TSL_ExecAndWaitMS(missingIn.c_str(), 1000), -1);
  EXPECT_EQ(Last().location, 1300015);

  const std::string badOut = "echo x >" + P("no/such/out");
  EXPECT_EQ(TSL_ExecAndWaitMS(badOut.c_str(), 1000), -1);
  EXPECT_EQ(Last().location, 1300015);

  std::string seventeen = "echo";
  for (int i = 0; i < 16; ++i) seventeen += " w";
  std::string tooLong = "echo " + std::string(260, 'x');
  const char* refused[] = {"", "   ", ">" "/tmp/x", "echo hi >", "cat <", seventeen.c_str(),
                           tooLong.c_str(), nullptr};
  for (const char* cmd : refused) {
    SCOPED_TRACE(cmd ? cmd : "(null)");
    TSL_ResetStatus(0);
    EXPECT_EQ(TSL_ExecAndWaitMS(cmd, 1000), -1);
    EXPECT_EQ(Last().location, 1300005);
  }
  std::string sixteen = "echo";
  for (int i = 0; i < 15; ++i) sixteen += " w";
  EXPECT_EQ(TSL_ExecAndWaitMS(sixteen.c_str(), 10000), 0);
}

}  // namespace
