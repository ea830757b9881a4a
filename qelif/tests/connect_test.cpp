// Connections against the real server in a private installation tree: the local connect
// string, logins by connect string, the login analysis, time-outs and the handle numbers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "qelif_fixture.h"

namespace {

using namespace qelif_test;

// Runs the library's connect exports against a server that the fixture creates afresh for each
// test. A test calls an export, then checks its return code, the last status and the lines written
// to the trace file under the server's root. The server must be running and the home set to its
// root before the first call, because TQEL_Connect takes the address from a file there. After the
// test the trace is searched for the passwords, so kWrongPassword is shared between the tests that
// send it and that search.
constexpr const char* kWrongPassword = "Wr0ng-Secret";

// A loopback listener that accepts connections (the kernel completes them) and never answers.
class SilentListener {
 public:
  // The address is zeroed, so bind asks for port 0 and the kernel picks a free one; getsockname
  // then tells which. EXPECT is used because gtest's ASSERT macros return and cannot stand in a
  // constructor.
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd_, 16), 0);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentListener() { close(fd_); }
  int port() const { return port_; }
  // Has the same form as the string TQEL_Connect builds from the address file, so one test can use
  // it as the argument and again to match the trace.
  std::string connect() const { return "socket,stream,client,127.0.0.1," + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class QelifConnect : public ::testing::Test {
 protected:
  // The domain name is written before the start, and the home is set last, to the root whose
  // cfg/ipaddr.txt and log directory the library then uses.
  void SetUp() override {
    server_.tree().String("QOR_INFO", "DomainName", "DOMT");
    server_.Start();
    SetHome(server_.root());
  }
  // gtest also runs this after a failed ASSERT, so the password search covers tests that stopped
  // early. The server member still exists here, which tracePath needs.
  void TearDown() override {
    // No password of any test reaches the trace.
    const std::string text = Slurp(tracePath());
    for (const char* pw : {kUserPassword, kAdminPassword, kWrongPassword}) {
      EXPECT_EQ(text.find(pw), std::string::npos) << pw;
    }
  }
  std::string tracePath() { return server_.root() + "/log/qelif_test.log"; }
  std::string ipaddr() { return server_.root() + "/cfg/ipaddr.txt"; }
  // Writes by length and in binary, so NUL bytes inside the string reach the file; truncation
  // removes what a longer address would leave behind.
  void WriteIpAddr(const std::string& bytes) {
    std::ofstream out(ipaddr(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  TestServer server_;
};

TEST_F(QelifConnect, LocalQorByTheInstallationsSettings) {
  TraceFile trace(tracePath());
  int32_t h = 0;
  ASSERT_EQ(TQEL_Connect(kUser, kUserPassword, 5, nullptr, &h), 0) << TQEL_GetLastStatusMsg();
  // Other tests in the same process may have taken numbers already, so the test can check just the
  // lower bound. The exact first number needs a freshly loaded library, as in
  // HandleNumbersAreNeverReused.
  EXPECT_GE(h, 100001);
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{0}, std::string()));
  EXPECT_TRUE(trace.Has("TQEL_Connect In - User=ops1, TimeoutSec=5")) << trace.text();
  // The 5 seconds passed in become a login wait of 5 * 1000 = 5000 ms.
  EXPECT_TRUE(trace.Has("TQEL_Connect - Login to socket,stream,client,127.0.0.1," + std::to_string(server_.port()) +
                        ", wait 5000 ms"))
      << trace.text();
  // The request time-out has a floor of 20 seconds, so the 5 passed in does not lower it.
  EXPECT_TRUE(trace.Has("TQEL_Connect - Request time-out 20 sec"));
  EXPECT_TRUE(trace.Has("TQEL_Connect - Connected!"));
  EXPECT_TRUE(trace.Has("TQEL_Connect Out (0)"));
  EXPECT_EQ(TQEL_Disconnect(h), 0);
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{0}, std::string()));
  EXPECT_TRUE(server_.WaitForLog("Logoff Succeeded for Session ops1")) << server_.log();
}

TEST_F(QelifConnect, LocalConnectStringFailuresName) {
  TraceFile trace(tracePath());
  // Kept so that the loop can put the address back after a case has removed or emptied the file.
  const std::string address = Slurp(ipaddr());
  const std::string root = server_.root();
  struct Case {
    const char* what;
    std::function<void()> prepare;
    // Fixed text is compared from its first character. Where the middle varies, as in the CfgRead
    // error number, head stops before it and part checks what follows; an empty part matches any
    // text.
    std::string head;  // the start of the last status text
    std::string part;  // and a part of the rest
  };
  const Case cases[] = {
      {"no address file", [&] { fs::remove(ipaddr()); }, "Error(2) on fopen of " + root + "/cfg/ipaddr.txt", ""},
      {"empty address file", [&] { WriteIpAddr(""); }, "Error(0) reading " + root + "/cfg/ipaddr.txt", ""},
      {"no domain name",
       [&] {
         // Deletes the key itself, so the read fails instead of returning a value. The String call
         // at the top of the next round creates it again.
         HCFG cfg = TSL_CfgOpen(server_.tree().cfgPath().c_str(), TSL_CFG_READWRITE);
         TSL_CfgDelete(cfg, "QOR_INFO", "DomainName", 0);
         TSL_CfgClose(cfg);
       },
       "CfgRead Error(", "on 'QOR_INFO/DomainName'"},
      {"QOR name of 32", [&] { server_.tree().String("QOR_INFO", "QorName", std::string(32, 'Q')); },
       "QOR name '" + std::string(32, 'Q') + "' in QOR_INFO/QorName is longer than 31 characters", ""},
  };
  for (const Case& c : cases) {
    // Puts back the three settings the cases spoil. Without this a later case could fail for an
    // earlier one's reason, such as the missing file.
    WriteIpAddr(address);
    server_.tree().String("QOR_INFO", "DomainName", "DOMT");
    server_.tree().String("QOR_INFO", "QorName", "QORT");
    c.prepare();
    int32_t h = 0;
    EXPECT_EQ(TQEL_Connect(kUser, kUserPassword, 5, nullptr, &h), -1) << c.what;
    const std::string text = TQEL_GetLastStatusMsg();
    // rfind with position 0 can match at the very start or not at all, which makes it a prefix
    // test.
    EXPECT_EQ(text.rfind(c.head, 0), 0u) << c.what << ": " << text;
    EXPECT_NE(text.find(c.part), std::string::npos) << c.what << ": " << text;
    EXPECT_TRUE(trace.Has("TQEL_Connect - Connect failed (" + text + ")!")) << c.what;
  }
  // The last case leaves the QOR name of 32 characters in place, yet the text is about the
  // pointer: the handle pointer is checked before the settings are.
  EXPECT_EQ(TQEL_Connect(kUser, kUserPassword, 5, nullptr, nullptr), -1);
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{-1}, std::string("Invalid connect handle pointer")));
}

TEST_F(QelifConnect, TheAddressFileIsReadToItsNulOrTo127Bytes) {
  TraceFile trace(tracePath());
  // The domain and QOR names do not enter the connect string; the NUL ends the address.
  server_.tree().String("QOR_INFO", "QorName", "ANY.NAME");
  const std::string address = "127.0.0.1," + std::to_string(server_.port());
  // The NUL is appended as a one-character string; a "\0" literal would append nothing, as it ends
  // at once when read as a C string.
  WriteIpAddr(address + std::string(1, '\0') + "ignored");
  int32_t h = 0;
  ASSERT_EQ(TQEL_Connect(kUser, kUserPassword, 5, nullptr, &h), 0) << TQEL_GetLastStatusMsg();
  EXPECT_TRUE(trace.Has("Login to socket,stream,client," + address + ", wait")) << trace.text();
  EXPECT_EQ(TQEL_Disconnect(h), 0);
  // Without a NUL the text ends at the 127th byte.
  const std::string longer = address + "," + std::string(200, 'x');
  // With a five-digit port the address takes 15 characters and the comma one, so 127 - 16 = 111 of
  // the 200 x's are expected in the connect string.
  WriteIpAddr(longer);
  // Whether this login succeeds does not matter, as the check is on the traced string; the handle
  // is given back if there is one.
  if (TQEL_Connect(kUser, kUserPassword, 2, nullptr, &h) == 0) TQEL_Disconnect(h);
  EXPECT_TRUE(trace.Has("Login to socket,stream,client," + longer.substr(0, 127) + ", wait")) << trace.text();
}

TEST_F(QelifConnect, ByConnectStringWithRejectionAndOverlongFields) {
  TraceFile trace(tracePath());
  // The marker shows that a successful connect leaves the caller's error buffer alone.
  char errorText[303] = "untouched";
  int32_t h = 0;
  ASSERT_EQ(TQEL_ConnectByIP(server_.connect().c_str(), "ADMIN", kAdminPassword, 10, nullptr, &h, errorText), 0)
      << errorText;
  EXPECT_STREQ(errorText, "untouched");
  EXPECT_TRUE(trace.Has("TQEL_ConnectByIP - Connected!"));
  EXPECT_EQ(TQEL_Disconnect(h), 0);

  // The server answers a wrong password after its delay; the wait covers it.
  struct Case {
    // The lengths sit on both sides of the limit: 31 characters pass the check and get the
    // server's rejection, -10, while 32 are refused with -1 and a text of their own.
    std::string user, password;
    int32_t result;
    std::pair<int32_t, std::string> status;
  };
  const Case cases[] = {
      {"ops1", kWrongPassword, -10, {-10, "Login was rejected!"}},
      {std::string(31, 'u'), kWrongPassword, -10, {-10, "Login was rejected!"}},
      {std::string(32, 'u'), kWrongPassword, -1, {-1, "User id longer than 31 characters refused"}},
      {"ops1", std::string(32, 'p'), -1, {-1, "Password longer than 31 characters refused"}},
      {"", kWrongPassword, -1, {-1, "Login attempt failed(-1): No LoginID!"}},
  };
  for (const Case& c : cases) {
    // Reset for each case, since the first two expect the same text and a leftover from one would
    // pass for the other.
    std::strcpy(errorText, "untouched");
    EXPECT_EQ(
        TQEL_ConnectByIP(server_.connect().c_str(), c.user.c_str(), c.password.c_str(), 60, nullptr, &h, errorText),
        c.result)
        << c.user;
    EXPECT_EQ(LastStatus(), c.status) << c.user;
    EXPECT_EQ(std::string(errorText), c.status.second);
  }
  // The text goes along through the export that reads it, inside the call's lock.
  const std::vector<std::string> lines = trace.lines();
  bool nested = false;
  // Looks for two neighbouring lines, the status read and then the failure line. The bound is
  // written as i + 1 < size because size() - 1 would wrap round for an empty trace.
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    nested = nested || (lines[i].find("TQEL_GetLastStatusMsg In/Out") != std::string::npos &&
                        lines[i + 1].find("TQEL_ConnectByIP - Connect failed (") != std::string::npos);
  }
  EXPECT_TRUE(nested) << trace.text();
  EXPECT_EQ(TQEL_ConnectByIP(server_.connect().c_str(), "ops1", "x", 5, nullptr, nullptr, errorText), -1);
  EXPECT_STREQ(errorText, "Invalid connect handle pointer");
}

TEST_F(QelifConnect, TimeOutsOfLoginAndRequests) {
  TraceFile trace(tracePath());
  // The real server: 0 logs in with a 1-second wait and 20-second requests, 30 with 30.
  for (int32_t t : {0, 30}) {
    int32_t h = 0;
    ASSERT_EQ(TQEL_ConnectByIP(server_.connect().c_str(), "ops1", kUserPassword, t, nullptr, &h, nullptr), 0);
    // Zero is raised to one second, so 0 gives 1000 ms and 30 gives 30000 ms. The request time-out
    // is the larger of 20 and t: 20 and 30 seconds.
    const long login = t < 1 ? 1000 : t * 1000L;
    EXPECT_TRUE(trace.Has(", wait " + std::to_string(login) + " ms")) << trace.text();
    EXPECT_TRUE(trace.Has("TQEL_ConnectByIP - Request time-out " + std::to_string(t < 20 ? 20 : t) + " sec"));
    EXPECT_EQ(TQEL_Disconnect(h), 0);
  }
  // A listener that never answers: -2 after the login wait, from either export.
  SilentListener silent;
  char errorText[303] = {};
  int32_t h = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TQEL_ConnectByIP(silent.connect().c_str(), "ops1", kUserPassword, 1, nullptr, &h, errorText), -2);
  // The lower bound shows that -2 came after the full wait and not from a connection refused at
  // once. steady_clock does not move when the system time is set.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{-2}, std::string("Login attempt timed out!")));
  EXPECT_STREQ(errorText, "Login attempt timed out!");
  // Points the local export at the silent listener too; its time-out of 0 must then show up as a
  // wait of 1000 ms.
  WriteIpAddr("127.0.0.1," + std::to_string(silent.port()) + std::string(1, '\0'));
  EXPECT_EQ(TQEL_Connect("ops1", kUserPassword, 0, nullptr, &h), -2);
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{-2}, std::string("Login attempt timed out!")));
  EXPECT_TRUE(trace.Has("Login to " + silent.connect() + ", wait 1000 ms")) << trace.text();
}

TEST_F(QelifConnect, HandleNumbersAreNeverReused) {
  // A library loaded afresh hands out 100001 first.
  FreshLibrary lib(server_.root());
  // These functions come from the loaded copy, whose handle table and status do not depend on what
  // earlier tests did. They can be called only while lib is alive.
  auto connect = lib.Get<decltype(TQEL_ConnectByIP)>("TQEL_ConnectByIP");
  auto disconnect = lib.Get<decltype(TQEL_Disconnect)>("TQEL_Disconnect");
  auto statusMsg = lib.Get<decltype(TQEL_GetLastStatusMsg)>("TQEL_GetLastStatusMsg");
  const std::string cs = server_.connect();
  int32_t a = 0, b = 0;
  // Before the first connect the table does not exist, which has its own text; once a connection
  // has been made, an unknown number is "not found" instead.
  EXPECT_EQ(disconnect(100001), -1);
  EXPECT_STREQ(statusMsg(), "Connect handle: Invalid handle 100001. Handle table currently unallocated!");
  ASSERT_EQ(connect(cs.c_str(), "ops1", kUserPassword, 5, nullptr, &a, nullptr), 0);
  EXPECT_EQ(a, 100001);
  EXPECT_EQ(disconnect(a), 0);
  ASSERT_EQ(connect(cs.c_str(), "ops1", kUserPassword, 5, nullptr, &b, nullptr), 0);
  // The first handle is already closed, yet its number is not given out again, so a caller's stale
  // handle cannot hit a newer connection.
  EXPECT_EQ(b, 100002);
  // One number that was closed, one that was never handed out, and zero get the same answer.
  for (int32_t gone : {a, int32_t{100005}, int32_t{0}}) {
    EXPECT_EQ(disconnect(gone), -1);
    EXPECT_EQ(std::string(statusMsg()),
              "Connect handle: Handle " + std::to_string(gone) + " not found in the Handle Table!");
  }
  EXPECT_EQ(disconnect(b), 0);
}

// The number of descriptors this process holds.
long OpenDescriptors() {
  // The directory being listed is itself open and is counted too. That adds the same amount to
  // each call, so the difference between two calls is right.
  long n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

TEST_F(QelifConnect, The257thHeldConnectionIsRefusedAndLeavesNoSession) {
  // In a child, which ends holding its 256 connections (disconnecting each would take half
  // a second of draining apiece).
  int pipeFd[2];
  // The child's checks cannot reach the parent's gtest results, so it sends one line of text
  // through this pipe.
  ASSERT_EQ(pipe(pipeFd), 0);
  const std::string cs = server_.connect();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipeFd[0]);
    std::string report;
    int32_t h = 0;
    for (int i = 0; i < 256; ++i) {
      // h is overwritten each round on purpose: the connections stay open without their numbers,
      // and holding them is what fills the table.
      if (TQEL_ConnectByIP(cs.c_str(), "ops1", kUserPassword, 10, nullptr, &h, nullptr) != 0) {
        report = "connect " + std::to_string(i) + " failed: " + TQEL_GetLastStatusMsg();
        break;
      }
    }
    if (report.empty()) {
      // Counted with the 256 connections already open, so a socket left behind by the refused one
      // shows as a difference other than 0.
      const long before = OpenDescriptors();
      char errorText[303] = {};
      const int32_t rc = TQEL_ConnectByIP(cs.c_str(), "ops1", kUserPassword, 10, nullptr, &h, errorText);
      report = std::to_string(rc) + "|" + std::to_string(TQEL_GetLastStatusNo()) + "|" + TQEL_GetLastStatusMsg() + "|" +
               errorText + "|" + std::to_string(OpenDescriptors() - before);
    }
    (void)!write(pipeFd[1], report.data(), report.size());
    // Leaves without running destructors or TearDown, which belong to the parent; the fixture's
    // server must go on running for it.
    _exit(0);
  }
  // The parent has to close its own write end, or the read loop would never see the end of the
  // pipe.
  close(pipeFd[1]);
  std::string report;
  char buf[512];
  // Reads to the end before waiting for the child, so the child cannot block on a full pipe while
  // the parent waits for it.
  for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string text = "Error finding a slot for a new handle in the Handle Table!";
  EXPECT_EQ(report, "-1|-1|" + text + "|" + text + "|0");
  // The refused connection's session was logged off again.
  EXPECT_TRUE(server_.WaitForLog("Logoff Succeeded for Session ops1")) << server_.log();
}

}  // namespace
