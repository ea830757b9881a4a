// The query agent serves one attached client at a time. A client that goes without a
// DETACH (a logoff, an isql killed with its connection, a pyodbc client killed with -9)
// must not keep it: the next ODBC connect is served within a second, while a client that is
// still there keeps every other one out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "vzk/os/process.h"

namespace {

using odbctest::Errors;
using odbctest::kPassword;
using odbctest::kUser;

const std::string kInUse = "08001|[TARN SYSTEMS][QV ODBC DRIVER]VZKQRY Attach failed! Attach Failed!  Agent Already In Use";

// A program outside the sanitizer build that loads the driver, its standard input a pipe
// this end holds open (so that it waits for more), its output in a file.
class Client {
 public:
  Client(const testkit::InstallTree& tree, const std::string& name, std::vector<std::string> argv)
      : out_(tree.root() + "/" + name + ".out") {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    vzk::os::SpawnSpec spec;
    spec.argv = std::move(argv);
    spec.stdinFd = fds[0];
    spec.stdoutPath = out_;
    for (const auto& [k, v] : odbctest::OutsideProgramEnv())
      if (!v.empty()) spec.env.push_back(k + "=" + v);
    vzk::os::Spawn(spec, process_);
    close(fds[0]);
    input_ = fds[1];
  }
  ~Client() {
    if (input_ >= 0) close(input_);
    if (process_.started() && !process_.reaped()) {
      process_.Signal(SIGKILL);
      process_.Wait(-1, nullptr);
    }
  }
  bool Shows(const std::string& text, long timeoutMs = 30000) const {
    return testkit::Eventually([&] { return Output().find(text) != std::string::npos; }, timeoutMs);
  }
  std::string Output() const { return testkit::ReadFile(out_); }
  // Killed with sig and reaped: its descriptors, its connection among them, are closed.
  bool Kill(int sig) {
    process_.Signal(sig);
    int st = 0;
    return process_.Wait(30000, &st) == 0 && WIFSIGNALED(st) && WTERMSIG(st) == sig;
  }

 private:
  std::string out_;
  vzk::os::Process process_;
  int input_ = -1;
};

class SessionEnd : public odbctest::ConnectionTest {
 protected:
  static void SetUpTestSuite() {
    q_ = std::make_unique<odbctest::QueryInstallation>();
    q_->Start();
  }
  static void TearDownTestSuite() { q_.reset(); }
  SQLRETURN Connect() {
    return SQLConnect(dbc_, (SQLCHAR*)"QV", SQL_NTS, (SQLCHAR*)kUser, SQL_NTS, (SQLCHAR*)kPassword, SQL_NTS);
  }
  // While another client holds the agent: a connect is refused, and so is the next.
  void ExpectRefused() {
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Connect(), SQL_ERROR);
      EXPECT_EQ(Errors(env_, dbc_), std::vector<std::string>{kInUse});
    }
  }
  // Connects again and again until one attaches: the milliseconds that took, or -1 when
  // none did within 30 seconds.
  long MillisecondsToConnect() {
    const auto start = std::chrono::steady_clock::now();
    const auto ms = [&] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    while (ms() < 30000) {
      if (Connect() == SQL_SUCCESS) {
        const long took = static_cast<long>(ms());
        SQLDisconnect(dbc_);
        return took;
      }
      Errors(env_, dbc_);  // clears what the refusal posted
    }
    return -1;
  }

  static std::unique_ptr<odbctest::QueryInstallation> q_;
};
std::unique_ptr<odbctest::QueryInstallation> SessionEnd::q_;

TEST_F(SessionEnd, EveryWayAClientEndsFreesTheAgentForTheNextConnectWithinASecond) {
  testkit::InstallTree& tree = *q_->tree;
  const std::string pyodbc =
      "import sys, pyodbc\n"
      "pyodbc.pooling = False\n"
      "c = pyodbc.connect('DSN=QV;UID=" + std::string(kUser) + ";PWD=" + kPassword + "')\n"
      "print('attached', flush=True)\n"
      "sys.stdin.read()\n";
  struct Way {
    const char* what;
    // Makes a client attach, checks that others are kept out, and ends it without a DETACH.
    std::function<void()> attachAndEnd;
  };
  const std::vector<Way> ways = {
      {"a session that logs off after its ATTACH",
       [&] {
         auto s = std::make_unique<testkit::Session>();
         ASSERT_TRUE(s->Login(*q_->server, kUser, kPassword));
         const TMSG_TRIPLE agent = s->Resolve("VZKQRY");
         ASSERT_NE(agent.w[1], 0);
         const testkit::Reply r = s->Command("ATTACH", &agent);
         ASSERT_EQ(r.rc, 0) << r.text;
         ExpectRefused();
         s.reset();
       }},
      {"an isql killed so that its connection breaks",
       [&] {
         Client isql(tree, "isql", {"isql", "-v", "QV", kUser, kPassword});
         ASSERT_TRUE(isql.Shows("| Connected!")) << isql.Output();
         ExpectRefused();
         ASSERT_TRUE(isql.Kill(SIGPIPE));
       }},
      {"a pyodbc client killed with -9",
       [&] {
         Client py(tree, "pyodbc", {"/usr/bin/python3", "-c", pyodbc});
         ASSERT_TRUE(py.Shows("attached")) << py.Output();
         ExpectRefused();
         ASSERT_TRUE(py.Kill(SIGKILL));
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    w.attachAndEnd();
    if (HasFatalFailure()) return;
    const long ms = MillisecondsToConnect();
    std::printf("%s: the next connect attached after %ld ms\n", w.what, ms);
    EXPECT_GE(ms, 0) << tree.Log("VZKQRY");
    EXPECT_LT(ms, 1000) << tree.Log("VZKQRY");
  }
  // The agent wrote what each end released.
  EXPECT_NE(tree.Log("VZKQRY").find("released: its attachment ended, 0 query objects closed"), std::string::npos)
      << tree.Log("VZKQRY");
}

TEST_F(SessionEnd, TwoLiveClientsStillKeepEachOtherOut) {
  // The first is a live ODBC connection; a second and a plain session are refused, also
  // after the refused ones have gone.
  ASSERT_EQ(Connect(), SQL_SUCCESS) << testing::PrintToString(Errors(env_, dbc_));
  SQLHDBC other = SQL_NULL_HDBC;
  ASSERT_EQ(SQLAllocConnect(env_, &other), SQL_SUCCESS);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(SQLConnect(other, (SQLCHAR*)"QV", SQL_NTS, (SQLCHAR*)kUser, SQL_NTS, (SQLCHAR*)kPassword, SQL_NTS),
              SQL_ERROR);
    EXPECT_EQ(Errors(env_, other), std::vector<std::string>{kInUse});
  }
  SQLFreeConnect(other);
  testkit::Session s;
  ASSERT_TRUE(s.Login(*q_->server, kUser, kPassword));
  const TMSG_TRIPLE agent = s.Resolve("VZKQRY");
  EXPECT_EQ(s.Command("ATTACH", &agent).text, "Attach Failed!  Agent Already In Use");
  EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  EXPECT_EQ(s.Command("ATTACH", &agent).text, "OK");
}

}  // namespace
