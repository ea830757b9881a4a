// The processes and pipes of external actions: command-line words, the interpreter rule,
// the memory check, kills, reads, running as another account and named pipes whose
// listener is busy.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alerter/ext_process.h"
#include "testkit/install_tree.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

std::string StatusTexts() {
  std::string out;
  for (const TSL_STATUS& s : tsl::StatusEntries()) out += std::string(s.text) + "\n";
  TSL_ResetStatus(0);
  return out;
}

// Reads the pipe until its writer has gone or the deadline passes.
std::string ReadAll(TPIPE* pipe, int seconds = 30) {
  std::string out;
  std::vector<char> buf(1025);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  TPIPE_READ* r = TPIPE_startReader(pipe, buf.data(), static_cast<long>(buf.size()));
  while (r != nullptr) {
    const long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    long s = 1;
    if (left <= 0 || !testkit::Eventually([&] { return (s = TPIPE_readStatus(r)) != 1; }, left, 10)) break;
    if (s == 2) out.append(buf.data(), static_cast<size_t>(TPIPE_readCount(r)));
    TPIPE_stopReader(&r);
    if (s != 2) break;
    r = TPIPE_startReader(pipe, buf.data(), static_cast<long>(buf.size()));
  }
  TPIPE_stopReader(&r);
  return out;
}

int WaitEnd(TPROC* p, int seconds = 30) {
  testkit::Eventually([&] { return TPROC_checkExitCode(p) != 0; }, seconds * 1000L, 10);
  return TPROC_getExitCode(p);
}

// In a child that gave up root: 0 when a start as root is refused with its text.
int StartAsRootWithoutPrivilege(uid_t uid, gid_t gid) {
  if (setgid(gid) != 0 || setuid(uid) != 0) return 2;
  TPROC_STARTINFO b{};
  std::snprintf(b.userName, sizeof b.userName, "%s", "root");
  const char* a[] = {"true", nullptr};
  TPROC* q = TPROC_start("t", a, &b, nullptr);
  const bool refused =
      q == nullptr && StatusTexts().find("Insufficient privileges to log on as user root") != std::string::npos;
  return refused ? 0 : 1;
}

TPROC_STARTINFO PipedBlock() {
  TPROC_STARTINFO b{};
  b.inputPipe = 1;
  b.outputPipe = 1;
  return b;
}

class ExtProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/vzk_extproc_XXXXXX";
    dir_ = mkdtemp(templ);
    TSL_ResetStatus(0);
  }
  void TearDown() override {
    TSL_ResetStatus(0);
    unsetenv("COMSPEC");
    fs::remove_all(dir_);
  }
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << body;
    return path;
  }
  std::string dir_;
};

TEST_F(ExtProcess, CommandLinesSplitIntoWordsAsThePlatformReadsThem) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"prog a  b\tc", {"prog", "a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" \"two words\" tail", {"C:\\Program Files\\x.exe", "two words", "tail"}},
      {"a\"b c\"d", {"ab cd"}},
      {"say \\\"quoted\\\"", {"say", "\"quoted\""}},
      {"p \\\\\"x y\"", {"p", "\\x y"}},
      {"p a\\b\\\\c", {"p", "a\\b\\\\c"}},
      {"p \"\"", {"p", ""}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    ASSERT_EQ(TPROC_splitCommandLine(c.line, &words), 0);
    EXPECT_EQ(words, c.words) << c.line;
  }
}

TEST_F(ExtProcess, ScriptsRunUnderTheirInterpreterWithTheScriptAsItsFirstArgument) {
  tsl::TStringPtr interp(TString_create());
  struct Case {
    const char* word;
    const char* comspec;  // nullptr: unset
    int found;
    const char* interpreter;
  } cases[] = {
      {"run.SH", nullptr, 1, "/bin/sh"},      {"dir/x.bat", "/bin/bash", 1, "/bin/bash"},
      {"a.Cmd", "", 1, "/bin/sh"},            {"prog.exe", "/bin/bash", 0, ""},
      {"/usr/bin/env", nullptr, 0, ""},       {"my.sh.old", nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    if (c.comspec == nullptr)
      unsetenv("COMSPEC");
    else
      setenv("COMSPEC", c.comspec, 1);
    TSTRING_assign_cstr(interp.get(), "");
    EXPECT_EQ(TPROC_findInterpreter(c.word, interp.get()), c.found) << c.word;
    if (c.found == 1) {
      EXPECT_STREQ(interp->data, c.interpreter) << c.word;
    }
  }
  // The script gets its words as they are: no "-c", no command text.
  unsetenv("COMSPEC");
  const std::string script = Script("args.SH", "for a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done\n");
  const char* argv[] = {script.c_str(), "one two", "$(echo no)", nullptr};
  TPIPE* pipe = nullptr;
  const TPROC_STARTINFO block = PipedBlock();
  TPROC* p = TPROC_start("title", argv, &block, &pipe);
  ASSERT_NE(p, nullptr) << StatusTexts();
  EXPECT_EQ(ReadAll(pipe), "[" + script + "][one two][$(echo no)]");
  EXPECT_EQ(WaitEnd(p), 0);
  TPIPE_destroy(&pipe, 1);
  TPROC_destroy(&p);
}

TEST_F(ExtProcess, MemoryCheckFailsBeforeAnythingStarts) {
  const std::string marker = dir_ + "/started";
  const std::string script = Script("touch.sh", "touch '" + marker + "'\n");
  const char* argv[] = {script.c_str(), nullptr};
  TPROC_STARTINFO block = PipedBlock();
  block.minMemoryKb = 2147483647;  // about 2 TB
  TPIPE* pipe = nullptr;
  EXPECT_EQ(TPROC_start("t", argv, &block, &pipe), nullptr);
  EXPECT_EQ(pipe, nullptr);
  EXPECT_NE(StatusTexts().find("Failed minimum RAM requirement (2147483647k) to spawn an external process (/bin/sh " +
                               script + ")"),
            std::string::npos);
  // The same start with a modest minimum runs.
  block.minMemoryKb = 500;
  TPROC* p = TPROC_start("t", argv, &block, &pipe);
  ASSERT_NE(p, nullptr) << StatusTexts();
  EXPECT_EQ(WaitEnd(p), 0);
  EXPECT_TRUE(fs::exists(marker));
  TPIPE_destroy(&pipe, 1);
  TPROC_destroy(&p);
}

TEST_F(ExtProcess, ExitCodesKillsAndReads) {
  const char* fails[] = {"sh", "-c", "exit 3", nullptr};
  TPROC* p = TPROC_start("t", fails, nullptr, nullptr);
  ASSERT_NE(p, nullptr) << StatusTexts();
  EXPECT_EQ(WaitEnd(p), 3);
  EXPECT_NE(StatusTexts().find("returned 3, indicating an error occurred."), std::string::npos);
  // Killing what has ended reports it and succeeds.
  EXPECT_EQ(TPROC_kill(p), 0);
  EXPECT_NE(StatusTexts().find("Tried to kill process when it is already dead (sh)"), std::string::npos);
  TPROC_destroy(&p);
  EXPECT_EQ(TPROC_destroy(&p), -1);
  EXPECT_EQ(TPROC_checkExitCode(nullptr), 1);
  EXPECT_EQ(TPROC_kill(nullptr), -1);
  EXPECT_NE(StatusTexts().find("Process handle is null."), std::string::npos);

  // A read with room for one byte ends at once; stopping a read that has data gives 2.
  const std::string marker = dir_ + "/written";
  const std::string line = "printf hello; touch '" + marker + "'; sleep 30";
  const char* echo[] = {"sh", "-c", line.c_str(), nullptr};
  TPIPE* pipe = nullptr;
  const TPROC_STARTINFO block = PipedBlock();
  p = TPROC_start("t", echo, &block, &pipe);
  ASSERT_NE(p, nullptr) << StatusTexts();
  char one[1] = {'x'};
  TPIPE_READ* r = TPIPE_startReader(pipe, one, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TPIPE_readStatus(r), 2);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(TPIPE_stopReader(&r), 2);
  char buf[64] = {};
  r = TPIPE_startReader(pipe, buf, sizeof buf);
  ASSERT_NE(r, nullptr);
  // The data is in the pipe before the stop; the stop takes it.
  ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(marker); }, 30000, 10));
  const long stopped = TPIPE_stopReader(&r);
  EXPECT_EQ(stopped, 2);
  EXPECT_STREQ(buf, "hello");
  const auto killedAt = std::chrono::steady_clock::now();
  EXPECT_EQ(TPROC_kill(p), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - killedAt, std::chrono::seconds(10));
  EXPECT_EQ(TPROC_getExitCode(p), -1);
  // The child's end of the pipe has gone with it.
  EXPECT_EQ(ReadAll(pipe, 10), "");
  EXPECT_EQ(TPIPE_isAlive(pipe), 0);
  EXPECT_EQ(TPIPE_write(pipe, "x", 1, 0), -2);
  TPIPE_destroy(&pipe, 1);
  TPROC_destroy(&p);
}

TEST_F(ExtProcess, RunsAsAnotherAccountWithItsIdentityAndHome) {
  ASSERT_EQ(geteuid(), 0u) << "the alerter's tests run as root";
  struct passwd* pw = getpwnam("nobody");
  ASSERT_NE(pw, nullptr);
  const char* argv[] = {"sh", "-c", "id -u; id -g; printf '%s %s %s' \"$HOME\" \"$USER\" \"$LOGNAME\"", nullptr};
  TPROC_STARTINFO block = PipedBlock();
  std::snprintf(block.userName, sizeof block.userName, "%s", "WORKGROUP\\nobody");
  std::snprintf(block.password, sizeof block.password, "%s", "not-needed");
  TPIPE* pipe = nullptr;
  TPROC* p = TPROC_start("t", argv, &block, &pipe);
  ASSERT_NE(p, nullptr) << StatusTexts();
  EXPECT_EQ(ReadAll(pipe), std::to_string(pw->pw_uid) + "\n" + std::to_string(pw->pw_gid) + "\n" +
                               std::string(pw->pw_dir) + " nobody nobody");
  EXPECT_EQ(WaitEnd(p), 0);
  TPIPE_destroy(&pipe, 1);
  TPROC_destroy(&p);

  std::snprintf(block.userName, sizeof block.userName, "%s", "no_such_user_here");
  EXPECT_EQ(TPROC_start("t", argv, &block, &pipe), nullptr);
  EXPECT_NE(StatusTexts().find("logging on as user no_such_user_here"), std::string::npos);

  // Without the privilege to change the user the start is refused.
  EXPECT_EXIT(std::_Exit(StartAsRootWithoutPrivilege(pw->pw_uid, pw->pw_gid)), ::testing::ExitedWithCode(0), "");
}

TEST_F(ExtProcess, NamedPipeClientWaitsWhileTheListenersQueueIsFull) {
  const std::string path = dir_ + "/busy.sock";
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(server, 0), 0);
  // Fill the queue: connections nobody accepts.
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) {
    const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(c);
      break;
    }
    fillers.push_back(c);
  }
  ASSERT_FALSE(fillers.empty());

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TPIPE_openNamedClient(path.c_str(), 1), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  const std::string waited = StatusTexts();
  EXPECT_NE(waited.find("Waited, but still could not open client side of named pipe (" + path + ")."),
            std::string::npos) << waited;

  // Once the server takes the waiting connections in, the client gets through.
  const size_t queued = fillers.size();
  std::vector<int> accepted;
  // The server takes its connections in only once the client has been refused and waits
  // to try again (its thread is then in the kernel's sleep).
  const std::string clientSyscall = "/proc/self/task/" + std::to_string(gettid()) + "/syscall";
  bool sawClientWaiting = false;
  std::thread acceptor([&] {
    sawClientWaiting = testkit::Eventually([&] {
      long nr = -1;
      std::ifstream(clientSyscall) >> nr;
      return nr == SYS_clock_nanosleep || nr == SYS_nanosleep;
    }, 30000, 1);
    for (size_t i = 0; i <= queued; ++i) {
      const int c = accept(server, nullptr, nullptr);
      if (c < 0) break;
      accepted.push_back(c);
      if (i == queued) {
        char buf[16] = {};
        const ssize_t n = read(c, buf, sizeof buf);
        if (n > 0) (void)!write(c, buf, static_cast<size_t>(n));
      }
    }
  });
  start = std::chrono::steady_clock::now();
  TPIPE* pipe = TPIPE_openNamedClient(path.c_str(), 10);
  ASSERT_NE(pipe, nullptr) << StatusTexts();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));  // one wait at least
  EXPECT_EQ(TPIPE_write(pipe, "ping", 4, 0), 0);
  std::string got;
  std::vector<char> buf(64);
  TPIPE_READ* r = TPIPE_startReader(pipe, buf.data(), static_cast<long>(buf.size()));
  ASSERT_NE(r, nullptr) << StatusTexts();
  EXPECT_TRUE(testkit::Eventually([&] { return TPIPE_readStatus(r) != 1; }, 30000, 10));
  EXPECT_EQ(TPIPE_stopReader(&r), 2);
  EXPECT_STREQ(buf.data(), "ping");
  acceptor.join();
  EXPECT_TRUE(sawClientWaiting) << "the client got through without waiting to try again";
  TPIPE_destroy(&pipe, 1);
  for (int c : fillers) close(c);
  for (int c : accepted) close(c);
  close(server);

  EXPECT_EQ(TPIPE_openNamedClient((dir_ + "/none.sock").c_str(), 1), nullptr);
  EXPECT_NE(StatusTexts().find("Error opening client side of named pipe"), std::string::npos);
}

}  // namespace
