// Two programs on this machine talking through IPC handles.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "loopback.h"
#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tsl/status.h"

// Runs a helper program as a second process and talks to it over TCP, UDP and a message queue, so
// that framing and settings are tested across a real process boundary. A test opens its own
// endpoint first and passes the port to the helper on the command line, so the helper has
// something to connect to. Start launches it with a controlled environment and a pipe on its
// standard output, and Child owns the process and that pipe. The helper's exit code and output
// then tell how its side went.
extern char** environ;

namespace {

// Owns one started process and the read end of its output. It has no copy protection, so it is
// passed by reference: a copy would kill and close the same process and descriptor again.
struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output
  // Gives the exit code, or -1 when the process ended by a signal. Clearing pid keeps the
  // destructor from killing a process that has already been reaped.
  int Wait() {
    int st = 0;
    if (pid > 0) waitpid(pid, &st, 0);
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // Reads until end of file, which comes only when all write ends of the pipe are closed. That is
  // why Start closes the parent's copy.
  std::string Output() {
    std::string s;
    char buf[512];
    ssize_t n;
    while ((n = read(out, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
  }
  // Covers a test that stops early on a failed assertion: the helper is killed and then waited
  // for, so that no zombie remains.
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      Wait();
    }
    if (out >= 0) close(out);
  }
};

// Starts the helper with the arguments; extraEnv entries ("NAME=value") replace the
// parent's VZK_ settings.
void Start(Child& c, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  const std::string prog = std::string(VZK_TEST_BIN_DIR) + "/tmsg_peer";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(prog.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) {
    // Settings from the developer's or build machine's environment would change the results, so
    // the helper sees only the VZK_ entries a test gives it.
    if (std::strncmp(*e, "VZK_", 4) != 0) envStore.emplace_back(*e);
  }
  for (const auto& e : extraEnv) envStore.push_back(e);
  // Pointers are taken only after envStore is complete, since a growing vector moves its strings
  // and would leave earlier pointers dangling.
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  ASSERT_EQ(posix_spawn(&c.pid, prog.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  c.out = fds[0];
}

class TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override { TSL_ResetStatus(1); }
};

TEST_F(TwoProcesses, TcpFramesBothMethods) {
  // The fixed seed gives the same payloads on each run.
  std::mt19937 gen(99);
  for (long method : {0L, 1L}) {
    SCOPED_TRACE(method);
    HTIPC l = tmsgtest::Listener();
    ASSERT_NE(l, nullptr);
    Child c;
    Start(c, {"echo-tcp", std::to_string(tmsgtest::PortOf(l)), std::to_string(method)});
    HTIPC conn = nullptr;
    ASSERT_GT(TIPC_Accept(l, &conn, 5000), 0);
    ASSERT_EQ(TIPC_SetMethod(conn, method), 0);
    // From a few bytes up to 3 MiB, so that one message may take many reads and writes on the
    // socket.
    for (size_t n : {size_t{5}, size_t{4096}, size_t{70000}, size_t{3u << 20}}) {
      std::string payload(n, '\0');
      for (auto& ch : payload) ch = static_cast<char>(gen() % 3 == 0 ? gen() : 'a');
      ASSERT_EQ(TIPC_Writemsg(conn, payload.data(), static_cast<long>(n), 10000), static_cast<long>(n));
      TIPC_MSG* m = nullptr;
      // Null means that no whole message has arrived yet, so it tries again. A bad pointer is not
      // null, ends the loop and fails the next check.
      for (int i = 0; i < 100 && m == nullptr; ++i) m = TIPC_Readmsg(conn, nullptr, 100);
      ASSERT_FALSE(TIPC_IsBadPointer(m)) << n;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(m->data), static_cast<size_t>(m->size)), payload);
      TIPC_FreeMsg(m);
    }
    ASSERT_EQ(TIPC_Writemsg(conn, "quit", 4, 1000), 4);
    EXPECT_EQ(c.Wait(), 0);
    TIPC_Free(conn);
    TIPC_Free(l);
  }
}

TEST_F(TwoProcesses, UdpDatagramsBothMethods) {
  for (long method : {0L, 1L}) {
    SCOPED_TRACE(method);
    // Port 0 lets the system choose a free port, which PortOf then reports for the helper.
    HTIPC me = TIPC_Allocate("SOCKET,DGRAM,PEER,127.0.0.1,0");
    ASSERT_EQ(TIPC_Open(me), 0);
    ASSERT_EQ(TIPC_SetMethod(me, method), 0);
    Child c;
    Start(c, {"echo-udp", std::to_string(tmsgtest::PortOf(me)), std::to_string(method)});
    TIPC_MSG* hello = TIPC_Readmsg(me, nullptr, 5000);
    ASSERT_FALSE(TIPC_IsBadPointer(hello));
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(hello->data), 5), "hello");
    TIPC_FreeMsg(hello);
    // The handle's peer text is now the helper: replies go there.
    for (const std::string& s : {std::string("one"), std::string(60000, 'z'), std::string("quit")}) {
      ASSERT_EQ(TIPC_Writemsg(me, s.data(), static_cast<long>(s.size()), 1000), static_cast<long>(s.size()));
      TIPC_MSG* m = TIPC_Readmsg(me, nullptr, 5000);
      ASSERT_FALSE(TIPC_IsBadPointer(m));
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(m->data), static_cast<size_t>(m->size)), s);
      TIPC_FreeMsg(m);
    }
    EXPECT_EQ(c.Wait(), 0);
    TIPC_Free(me);
  }
}

TEST_F(TwoProcesses, MessagesThroughAQueue) {
  HTIPC l = tmsgtest::Listener();
  Child c;
  Start(c, {"queue", std::to_string(tmsgtest::PortOf(l))});
  HTIPC conn = nullptr;
  ASSERT_GT(TIPC_Accept(l, &conn, 5000), 0);
  HTMSGQ q = TMSGQ_Create(2);
  TMSGQ_AttachIPC(q, conn);
  long got = 0;
  // One read may take in several messages or none, so it counts up to the four expected and gives
  // up after 500 rounds.
  for (int i = 0; i < 500 && got < 4; ++i) got += TMSGQ_Read(q, 10);
  EXPECT_EQ(got, 4);
  // Asks for one message by its command id while the others stay queued, so arrival order does not
  // matter.
  const TMSG_CMDID second{99, 2};
  TIPC_MSG* m = TMSG_GetMessage(q, TMSGQ_BY_CMDID, &second, 1, 0);
  ASSERT_FALSE(TIPC_IsBadPointer(m));
  ASSERT_NE(m, nullptr);
  TMSG_HEADER h{};
  TMSG_ReadHeader(TMSG_GetHeader(m), &h);
  EXPECT_EQ(h.type, TMSG_TYPE_COMMAND);
  // "hello" and its NUL make 6 bytes.
  EXPECT_EQ(h.dataLength, 6);
  EXPECT_STREQ(reinterpret_cast<char*>(TMSG_GetDataPtr(TMSG_GetHeader(m))), "hello");
  TMSG_FreeMessage(m);
  TMSGQ_Free(q, 1);
  TIPC_Free(conn);
  EXPECT_EQ(c.Wait(), 0);
  TIPC_Free(l);
}

TEST_F(TwoProcesses, RetrySettingsFromTheEnvironment) {
  struct Case {
    std::vector<std::string> env;
    int zeros;  // zero results before the writer gives up: retries + 2
  };
  // With retries set to 0 and 3 the writer sees 2 and 5 zero results. Unset and empty both give
  // 12, which means a default of 10 retries.
  const Case cases[] = {
      {{"VZK_TCPRETRIES=0"}, 2},
      {{"VZK_TCPRETRIES=3", "VZK_TCPDELAYMS=5"}, 5},
      {{}, 12},
      {{"VZK_TCPRETRIES="}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zeros);
    HTIPC l = tmsgtest::Listener();
    Child child;
    Start(child, {"stall", std::to_string(tmsgtest::PortOf(l)), "20"}, c.env);
    HTIPC conn = nullptr;
    ASSERT_GT(TIPC_Accept(l, &conn, 5000), 0);  // and never read from it
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(child.Output(), "result=-1 zeros=" + std::to_string(c.zeros) + " failed=1\n");
    TIPC_Free(conn);
    TIPC_Free(l);
  }
  Child s;
  // Only the two numeric settings are reported. The value "abc" brings no line, and the lines come
  // in a fixed order, not in that of the environment given here.
  Start(s, {"settings", "0"}, {"VZK_TCPRETRIES=7", "VZK_TCPDELAYMS=9", "VZK_MAXFRAMEBYTES=abc"});
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_EQ(s.Output(), "3105065 0 VZK_TCPDELAYMS set to 9\n3105065 0 VZK_TCPRETRIES set to 7\n");
}

}  // namespace
