// The real alerter under the real server while a mail server accepts connections and never
// answers: the mail's dialogue waits off the loop, so another event's mail (to a real SMTP
// server), trap (to snmptrapd) and system-log line (to rsyslogd) still arrive at once, and
// ten stalled mails with pings behind them never get the alerter restarted. An event the
// alerter took is in its event log before any action runs, so a kill -9 then loses nothing.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alert_servers.h"
#include "alerter/config_store.h"
#include "alerter/external_actions.h"
#include "testkit/rsyslogd.h"
#include "testkit/smtp_sink.h"
#include "testkit/snmptrapd.h"

namespace {

using Clock = std::chrono::steady_clock;

// A mail server that takes every connection and never says a word.
class SilentPeer {
 public:
  SilentPeer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 32) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::lock_guard<std::mutex> g(mu_);
        held_.push_back(c);
      }
    });
  }
  ~SilentPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int c : held_) close(c);
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }
  size_t connections() {
    std::lock_guard<std::mutex> g(mu_);
    return held_.size();
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<int> held_;
};

// A named pipe whose listener never accepts and whose queue is full: every connect to it
// is refused as busy, and a client waits for it.
class BusyPipe {
 public:
  BusyPipe() {
    char templ[] = "/tmp/vzkpipeXXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    folder_ = templ;
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = folder_ + "/busy";
    std::memcpy(a.sun_path, path.data(), path.size());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 0) != 0) return;
    for (int i = 0; i < 8; ++i) {
      const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        held_.push_back(c);
        continue;
      }
      full_ = errno == EAGAIN;
      close(c);
      break;
    }
  }
  ~BusyPipe() {
    for (int c : held_) close(c);
    if (fd_ >= 0) close(fd_);
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  bool full() const { return full_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  int fd_ = -1;
  bool full_ = false;
  std::vector<int> held_;
};

std::string MailData(int port, const std::string& subject) {
  return "{FROM={alerts@example.org};TO={ops@example.org};SUBJECT={" + subject +
         "};MESSAGE={@EVENT_TEXT@};SERVER={127.0.0.1};PORT=" + std::to_string(port) + "}";
}

class StalledPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(silent_.port(), 0);
    ASSERT_TRUE(sink_.Start()) << sink_.error();
    ASSERT_TRUE(trapd_.Start()) << trapd_.error();
    ASSERT_TRUE(syslog_.Start());
    unsetenv("VZK_EVENTLOG_FILE");
    setenv("VZK_EVENTLOG_SOCKET", syslog_.socket().c_str(), 1);
    // The server pings its agents and restarts a lost one every MaxWaitForLogin seconds.
    q_.tree.Long("QOR_INFO", "MaxWaitForLogin", 6);
    q_.tree.Long("Agents/ALERTER", "SnmpTrapPort", trapd_.port());
    q_.Handler("S1.*.SLOW", "EMAIL_USING_SMTP", MailData(silent_.port(), "stalled @EVENT_OBJECT@"));
    q_.tree.Long("ALERTER/EVENTACTIONS/S1.*.SLOW", "NEWINCONDUPS", 1);
    const std::string fast = "ALERTER/EVENTACTIONS/S2.*.FAST";
    q_.Handler("S2.*.FAST", "EMAIL_USING_SMTP", MailData(sink_.port(), "fast @EVENT_OBJECT@"));
    q_.tree.String(fast + "/ACTIONS/2", "TYPE", "SNMPTRAP");
    q_.tree.String(fast + "/ACTIONS/2", "DATA",
                   "{VARCOUNT=1;DEST_IPADDR={127.0.0.1};COMMUNITY={ops};OBJECTID={1.3.6.1.4.1.4242};TRAPTYPE=6;"
                   "TRAPSPECIFIC=2;VAROBJECTID={1.3.6.1.4.1.4242.1};VARTYPE=4;VARVALUE={@EVENT_TEXT@}}");
    q_.tree.String(fast + "/ACTIONS/3", "TYPE", "SYSTEMLOG");
    q_.tree.String(fast + "/ACTIONS/3", "DATA", "{TYPE=WARNING;MSG={fast says @EVENT_TEXT@}}");
    q_.tree.String("Agents/ALERTER", "NamedPipeFolder", busy_.folder());
    q_.tree.Long("ALERTER/ACTIONTYPES/BUSYPIPE", "INTERFACE", TALERTER_INTERFACE_NAMEDPIPE);
    q_.tree.Long("ALERTER/ACTIONTYPES/BUSYPIPE", "IPC", TALERTER_IPC_NAMED_PIPE);
    q_.tree.String("ALERTER/ACTIONTYPES/BUSYPIPE", "PIPENAME", "busy");
    q_.tree.Long("ALERTER/ACTIONTYPES/BUSYPIPE", "MULTIPLE", 1);
    q_.Handler("S3.*.PIPE", "BUSYPIPE", "");
    q_.tree.String("ALERTER/EVENTACTIONS/S3.*.PIPE/ACTIONS/1", "FORMAT", "{@EVENT_TEXT@}");
    // A program that never reads its input, handed more than a pipe holds.
    const std::string deaf = "ALERTER/ACTIONTYPES/DEAF";
    q_.tree.Long(deaf, "INTERFACE", TALERTER_INTERFACE_EXTERNAL_STANDARD);
    q_.tree.Long(deaf, "IPC", TALERTER_IPC_ANONYMOUS_PIPE);
    q_.tree.String(deaf, "CMDLINE", "sleep 300");
    q_.tree.String(deaf, "INTEMPL", "BIG");
    q_.tree.Long(deaf, "TIMEOUT", 5);
    q_.tree.Long(deaf, "MULTIPLE", 1);
    q_.tree.Long("Alerter/Templates/input/BIG", "SOURCETYPE", 2);
    q_.tree.String("Alerter/Templates/input/BIG", "SOURCEDATA", "{big.txt}");
    std::filesystem::create_directories(q_.tree.root() + "/template/input");
    std::ofstream(q_.tree.root() + "/template/input/big.txt") << std::string(512 * 1024, 'x');
    q_.Handler("S4.*.DEAF", "DEAF", "");
    ASSERT_TRUE(q_.Start()) << q_.tree.Log("QOR") << q_.Log();
    pid_ = q_.server.AgentPid("ALERTER");
    ASSERT_GT(pid_, 0);
  }
  void TearDown() override { unsetenv("VZK_EVENTLOG_SOCKET"); }
  // Whether the pings sent one after the other for the time all come back.
  bool Pings(std::chrono::milliseconds length) {
    const auto end = Clock::now() + length;
    while (Clock::now() < end) {
      const TMSG_CMDID id = q_.admin.Send(TMSG_TYPE_PING, q_.alerter());
      if (q_.admin.Wait(id, 5000).type != TMSG_TYPE_PING_RTN) return false;
    }
    return true;
  }

  // While an action waits on its peer, another event's trap arrives at once.
  void ExpectAnotherEventsTrapWithinASecond() {
    const auto sent = Clock::now();
    q_.SendEvent("S2.DB1", "FAST", "second");
    const bool arrived = testkit::Eventually([&] { return trapd_.Traps().size() == 1; }, 1000, 10);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    EXPECT_TRUE(arrived) << took << " ms\n" << q_.Log();
  }

  // Declared first, so that they outlive the alerter.
  SilentPeer silent_;
  BusyPipe busy_;
  testkit::SmtpSink sink_;
  testkit::Snmptrapd trapd_;
  testkit::Rsyslogd syslog_;
  alerttest::AlertServer q_{"QORT", 7, false};
  pid_t pid_ = 0;
};

TEST_F(StalledPeer, AnotherEventsMailTrapAndSystemLogLineArriveWithinASecond) {
  q_.SendEvent("S1.DB1", "SLOW", "first");
  ASSERT_TRUE(testkit::Eventually([&] { return silent_.connections() == 1; }, 60000)) << q_.Log();
  const auto sent = Clock::now();
  q_.SendEvent("S2.DB1", "FAST", "second");
  const bool arrived = testkit::Eventually(
      [&] {
        return sink_.Messages().size() == 1 && trapd_.Traps().size() == 1 &&
               syslog_.messages().find("fast says second") != std::string::npos;
      },
      1000, 10);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
  EXPECT_TRUE(arrived) << took << " ms\n" << q_.Log();
  // All three still come, at the latest behind the stalled dialogue.
  ASSERT_TRUE(sink_.WaitForMessages(1, 60000)) << q_.Log();
  ASSERT_TRUE(trapd_.WaitForTraps(1, 60000)) << q_.Log();
  EXPECT_NE(syslog_.WaitForLine("fast says second", 60000), "") << syslog_.messages();
  EXPECT_NE(alerttest::ReadAll(sink_.Messages()[0]).find("Subject: fast S2.DB1"), std::string::npos);
  // The trap's time stamp is the alerter's uptime in hundredths of a second: less than a
  // minute after the start, not the wall clock.
  const std::string trap = trapd_.Traps()[0];
  const size_t t = trap.find(" t=");
  ASSERT_NE(t, std::string::npos) << trap;
  EXPECT_LT(std::stoll(trap.substr(t + 3)), 6000) << trap;
}

TEST_F(StalledPeer, ABusyNamedPipeLeavesAnotherEventsTrapOnTime) {
  ASSERT_TRUE(busy_.full());
  q_.SendEvent("S3.DB1", "PIPE", "to the busy pipe");
  ASSERT_TRUE(q_.tree.WaitForLog("ALERTER", "Incident 1 opened", 60000)) << q_.Log();
  ExpectAnotherEventsTrapWithinASecond();
  // The connect waited its ten seconds meanwhile, and its action failed as before.
  ASSERT_TRUE(q_.tree.WaitForLog("ALERTER", "Unable to create a named pipe (busy)", 60000)) << q_.Log();
  EXPECT_NE(q_.Log().find("Waited, but still could not open client side of named pipe (" + busy_.folder() + "/busy)."),
            std::string::npos)
      << q_.Log();
  EXPECT_EQ(q_.server.AgentPid("ALERTER", 1000), pid_);
}

TEST_F(StalledPeer, AProgramThatNeverReadsItsInputLeavesAnotherEventsTrapOnTime) {
  q_.SendEvent("S4.DB1", "DEAF", "to a deaf program");
  ASSERT_TRUE(q_.tree.WaitForLog("ALERTER", "- sleep: process", 60000)) << q_.Log();
  ExpectAnotherEventsTrapWithinASecond();
  // Its time-out still ends the program, without a wait for the input it never took.
  EXPECT_TRUE(q_.tree.WaitForLog("ALERTER", "Process (sleep 300) was killed because it timed out (5 seconds.)", 60000))
      << q_.Log();
  EXPECT_EQ(q_.server.AgentPid("ALERTER", 1000), pid_);
}

TEST_F(StalledPeer, TenStalledMailsAndAPingFloodLeaveTheAlerterRunning) {
  for (int i = 1; i <= 10; ++i) q_.SendEvent("S1.DB" + std::to_string(i), "SLOW", "stalled " + std::to_string(i));
  ASSERT_TRUE(q_.tree.WaitForLog("ALERTER", "Incident 10 opened", 60000)) << q_.Log();
  // Pings for twice as long as the server waits for an agent's answer, while every worker
  // waits.
  EXPECT_TRUE(Pings(std::chrono::seconds(12))) << q_.Log();
  EXPECT_GE(silent_.connections(), 1u);
  // The alerter goes on serving events meanwhile.
  q_.SendEvent("S2.DB1", "FAST", "behind ten");
  EXPECT_TRUE(trapd_.WaitForTraps(1, 5000)) << q_.Log();
  EXPECT_EQ(q_.server.AgentPid("ALERTER", 1000), pid_);
}

TEST_F(StalledPeer, AnEventKilledBeforeItsActionsRanIsInTheEventLogAfterTheRestart) {
  // Actions a minute away: the alerter has taken the event and run none of them.
  const std::string h = "ALERTER/EVENTACTIONS/S2.*.FAST/ACTIONS/";
  for (const char* a : {"1", "2", "3"}) q_.tree.String(h + a, "TIMEDELAY", "1 minute");
  q_.SendEvent("S2.DB7", "FAST", "taken before the kill");
  ASSERT_TRUE(q_.tree.WaitForLog("ALERTER", "Incident 1 opened for S2.DB7", 60000)) << q_.Log();
  ASSERT_EQ(kill(pid_, SIGKILL), 0);
  const pid_t again = q_.server.AgentPid("ALERTER", 60000, pid_);
  ASSERT_GT(again, 0) << q_.tree.Log("QOR");
  EXPECT_EQ(trapd_.Traps().size(), 0u);
  const std::string row = q_.EventLogRow("taken before the kill");
  ASSERT_EQ(row.size(), 540u) << q_.Log();
  EXPECT_EQ(alerttest::Field(row, 124, 128), "S2.DB7");
  EXPECT_EQ(alerttest::Field(row, 252, 32), "FAST");
}

}  // namespace
