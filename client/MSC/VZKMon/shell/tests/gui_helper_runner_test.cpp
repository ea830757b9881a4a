// The console's helper programs and their notices: a started helper runs on while the console
// goes on and is reaped when it ends; a program that cannot be started is reported and the
// console goes on; the databases-found socket turns the notices of the console's own user into
// WM_TARN_DBFOUND for its window and drops everything else with a log line.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <filesystem>

#include "helper_process.h"
#include "shell_fixture.h"
#include "testkit/argv_record.h"
#include "testkit/scoped_env.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/message.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/db_found_listener.h"
#include "vzkmon/run_redirected.h"

namespace {

using vzkmon_test::FdTarget;
using vzkmon_test::ProcState;
namespace fs = std::filesystem;

const std::string kStandin = std::string(VZK_TEST_BIN_DIR) + "/dbfinder_standin";
constexpr int kWaitMs = 30000;

class HelperRunner : public vzkmon_test::TempFolder {
 protected:
  testkit::UiRecorder ui_;
};

TEST_F(HelperRunner, AHelperRunsOnAfterTheStartAndIsReapedWhenItEnds) {
  const std::string record = Path("record"), fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testkit::ScopedEnv file("VZK_RECORD_FILE", record), wait("VZK_RECORD_WAIT", fifo);
  struct stat in0 {}, out0 {}, in1 {}, out1 {};
  ASSERT_EQ(fstat(0, &in0), 0);
  ASSERT_EQ(fstat(1, &out0), 0);

  ASSERT_EQ(RunRedirected({kStandin, "oracle", "0"}, nullptr), 0);
  // The start returned while the helper waits for the test.
  EXPECT_EQ(RunningHelpers(), 1u);
  testkit::ArgvRecord r;
  ASSERT_TRUE(QTest::qWaitFor([&] { return testkit::ReadArgvRecord(record, &r); }, kWaitMs));
  EXPECT_EQ(r.argv, (std::vector<std::string>{kStandin, "oracle", "0"}));
  EXPECT_EQ(r.parent, getpid());
  EXPECT_TRUE(r.sessionLeader);
  EXPECT_TRUE(r.stdinNull);
  EXPECT_EQ(FdTarget(r.pid, 1), "/dev/null");
  EXPECT_EQ(FdTarget(r.pid, 2), FdTarget(getpid(), 2));  // its errors go where the console's go
  const char state = ProcState(r.pid);
  EXPECT_TRUE(state != 0 && state != 'Z') << state;
  // The console's own standard descriptors are the ones it had.
  ASSERT_EQ(fstat(0, &in1), 0);
  ASSERT_EQ(fstat(1, &out1), 0);
  EXPECT_TRUE(in0.st_ino == in1.st_ino && in0.st_dev == in1.st_dev);
  EXPECT_TRUE(out0.st_ino == out1.st_ino && out0.st_dev == out1.st_dev);
  EXPECT_TRUE(ui_.boxes.empty());

  // Let it end: the event loop reaps it, and no zombie is left.
  const int w = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(w, 0);
  close(w);
  EXPECT_TRUE(QTest::qWaitFor([&] { return RunningHelpers() == 0; }, kWaitMs));
  EXPECT_EQ(ProcState(r.pid), 0) << "the helper is still in /proc";
}

TEST_F(HelperRunner, AProgramThatCannotBeStartedIsReportedAndTheConsoleGoesOn) {
  const std::string missing = Path("bin/dbfinderGUI_ora");
  EXPECT_EQ(RunRedirected({missing, "oracle", "1"}, nullptr), ENOENT);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Create process failed\n\n" + missing + ": " + std::strerror(ENOENT));
  EXPECT_EQ(ui_.boxes[0].icon(), vzk::ui::kMbIconStop);
  EXPECT_EQ(RunningHelpers(), 0u);

  // A file that is no program, then one that is: the console still starts helpers.
  WriteFile("text", "no program\n");
  chmod(Path("text").c_str(), 0755);
  EXPECT_NE(RunRedirected({Path("text")}, nullptr), 0);
  EXPECT_EQ(ui_.boxes.size(), 2u);
  const std::string record = Path("record");
  testkit::ScopedEnv file("VZK_RECORD_FILE", record);
  ASSERT_EQ(RunRedirected({kStandin}, nullptr), 0);
  testkit::ArgvRecord r;
  EXPECT_TRUE(QTest::qWaitFor([&] { return testkit::ReadArgvRecord(record, &r); }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return RunningHelpers() == 0; }, kWaitMs));
  EXPECT_EQ(ui_.boxes.size(), 2u);
}

// The databases-found socket in a runtime folder of the test's own.
class DbFoundSocket : public vzkmon_test::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    runtime_ = Path("run");
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    vzk::ui::SetMessageHandler(&window_, vzkmon::WM_TARN_DBFOUND, [this](intptr_t w, intptr_t l) -> intptr_t {
      kinds_.push_back(w);
      EXPECT_EQ(l, 0);
      return 0;
    });
  }
  std::unique_ptr<CTarnDbFoundListener> Listener() {
    return std::make_unique<CTarnDbFoundListener>(&window_, [this](const std::string& l) { log_.push_back(l); });
  }
  // Sends one datagram to the socket at path; false when it could not be sent.
  static bool Send(const std::string& path, const std::string& data) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const ssize_t n = sendto(fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    close(fd);
    return n == static_cast<ssize_t>(data.size());
  }

  QObject window_;
  std::string runtime_;
  std::vector<intptr_t> kinds_;
  std::vector<std::string> log_;
};

TEST_F(DbFoundSocket, KindsOneToThreeReachTheWindowAndAnythingElseIsDroppedWithALogLine) {
  auto listener = Listener();
  ASSERT_TRUE(listener->Listen(4242, runtime_)) << (log_.empty() ? "" : log_[0]);
  const std::string path = runtime_ + "/vzkmon-4242.sock";
  EXPECT_EQ(listener->Path(), path);
  EXPECT_EQ(CTarnDbFoundListener::SocketPath(runtime_, 4242), path);
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::vector<std::string> sent = {"1", "0", "2\n", "4", "12", "x", "", "3\n\n", std::string(100, '3'),
                                         std::string("3\0", 2), "3"};
  for (const std::string& d : sent) ASSERT_TRUE(Send(path, d)) << d;
  // One sender's datagrams arrive in order: the last one comes last.
  ASSERT_TRUE(QTest::qWaitFor([&] { return kinds_.size() == 3; }, kWaitMs));
  EXPECT_EQ(kinds_, (std::vector<intptr_t>{1, 2, 3}));
  ASSERT_EQ(log_.size(), 8u);
  EXPECT_EQ(log_[0].rfind("Databases-found notice dropped: \"0\" from process " + std::to_string(getpid()), 0), 0u)
      << log_[0];
  EXPECT_NE(log_[5].find("\"3\\x0a\\x0a\""), std::string::npos) << log_[5];
  EXPECT_NE(log_[6].find("\"3333333333333333...\""), std::string::npos) << log_[6];
  EXPECT_NE(log_[7].find("\"3\\x00\""), std::string::npos) << log_[7];
  for (const std::string& l : log_) EXPECT_NE(l.find("is no kind 1 to 3"), std::string::npos) << l;

  listener.reset();
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(DbFoundSocket, ANoticeFromAnotherUserIsDropped) {
  if (geteuid() != 0) GTEST_FAIL() << "the test needs to run as root to send as another user";
  auto listener = Listener();
  ASSERT_TRUE(listener->Listen(4343, runtime_));
  const std::string path = listener->Path();
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  // The child reaches the socket as this user, then sends as nobody.
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(send(fd, "3", 1, 0) == 1 ? 0 : 1);
  }
  close(fd);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(Send(path, "2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kinds_.empty(); }, kWaitMs));
  EXPECT_EQ(kinds_, (std::vector<intptr_t>{2}));
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "Databases-found notice dropped: sent by user 65534, not by this console's user 0");
}

TEST_F(DbFoundSocket, ARuntimeFolderThatOthersMayEnterOrThatIsMissingGetsNoSocket) {
  const std::string open = Path("open");
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  const struct {
    std::string dir;
    std::string why;
  } cases[] = {
      {open, "the runtime folder " + open + " is not this user's own with mode 0700"},
      {Path("none"), "the runtime folder " + Path("none") + " is missing"},
      {runtime_ + "/" + std::string(120, 'd'), ""},
  };
  ASSERT_EQ(mkdir(cases[2].dir.c_str(), 0700), 0);
  for (const auto& c : cases) {
    log_.clear();
    auto listener = Listener();
    EXPECT_FALSE(listener->Listen(17, c.dir)) << c.dir;
    EXPECT_FALSE(listener->IsListening());
    ASSERT_EQ(log_.size(), 1u) << c.dir;
    const std::string why = c.why.empty() ? "the socket path " + CTarnDbFoundListener::SocketPath(c.dir, 17) +
                                                " is too long"
                                          : c.why;
    EXPECT_EQ(log_[0], "Databases-found notices are not received: " + why);
  }
  EXPECT_FALSE(fs::exists(open + "/vzkmon-17.sock"));
  // Without a folder given, XDG_RUNTIME_DIR.
  testkit::ScopedEnv env("XDG_RUNTIME_DIR", runtime_);
  auto listener = Listener();
  EXPECT_TRUE(listener->Listen(18));
  EXPECT_EQ(listener->Path(), runtime_ + "/vzkmon-18.sock");
}

}  // namespace
