// alertsend as a user runs it: its command line and messages as one table of processes, the
// exact datagram at a reliable-UDP receiver, and the event that the real server hands to the
// session of its ALERTER, by host and port and by QOR name over the tree's qordata.txt.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alert_receiver.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "tsl/bytes.h"

namespace {

namespace fs = std::filesystem;

testkit::ProgramResult Alertsend(std::vector<std::string> args, long timeoutMs = 60000) {
  args.insert(args.begin(), ALERTSEND_BIN);
  return testkit::RunProgram(args, timeoutMs);
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& a : v) s += (s.empty() ? "" : " ") + a;
  return s;
}

const char* const kUsage =
    "AlertSend 2.00.08 - Utility to notify Varnosk Alerter of events.\n"
    "\n"
    "SYNTAX:\n"
    "\n"
    "alertsend -host <IP address | DNS name> [-port <port>] -text <event text>\n"
    "         -obj <event object> [-id <event id>] [-type <EVENT | SET | RESET>]\n"
    "         [-keys <event keys>] [-forwardedby <forwarder name>] [-debug]\n"
    "\n"
    "alertsend -qorname <QOR name> -homedir <Varnosk home dir> -text <event text>\n"
    "         -obj <event object> [-id <event id>] [-type <EVENT | SET | RESET>]\n"
    "         [-keys <event keys>] [-forwardedby <forwarder name>] [-debug]\n"
    "\n"
    "RETURNS:\n"
    "\n"
    " 0 = Success\n"
    ">0 = Error\n"
    "\n"
    "NOTES:\n"
    "\n"
    "* <port> is the base port of the QOR on the specified machine.\n"
    "  This defaults to 12203.\n"
    "\n"
    "* An event object is specified as: <QOR>.<ENTITY>\n"
    "  Example:  MYQOR.MYINSTANCE\n"
    "\n"
    "* An example of an event ID is ORA_GLOB_CURRENT_SESSIONS.\n"
    "\n"
    "* Type EVENT is a normal, one-time event.  Types SET and RESET\n"
    "  can be used to signal that a database, for example, has gone\n"
    "  up and down, respectively.\n"
    "\n"
    "* The -debug flag causes debugging messages to be displayed.\n"
    "\n"
    "* Future versions of this utility may display different error messages\n";

TEST(AlertsendCommandLine, EveryMessageOfTheProgram) {
  // A home whose QOR data file lists another QOR only, and a home without one.
  char templ[] = "/tmp/alertsend_XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string home = templ, empty = home + "/empty";
  fs::create_directories(home + "/cfg");
  fs::create_directories(empty + "/cfg");
  ASSERT_TRUE(PutQor(home + "/cfg/qordata.txt", "OTHERQ", 3, "SOCKET,STREAM,CLIENT,127.0.0.1,12203"));

  const std::string version = "\nThe version of alertsend: 02.00.08:21\n";
  const std::vector<std::string> base = {"-text", "t", "-obj", "Q1.DB1"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> v = base;
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // err: exact, or its first line when prefix is set
    bool prefix = false;
  };
  const std::string text1024(1024, 'x'), obj256(256, 'o');
  const std::vector<Case> cases = {
      {{}, 1, "", kUsage},
      // Asked for, the usage is no failure.
      {{"-h"}, 0, "", kUsage},
      {{"--help"}, 0, "", kUsage},
      {{"-v"}, 0, version, ""},
      {{"-V", "-host", "-text", "stray"}, 0, version, ""},
      {{"Q1.DB1"}, 1, "", "Misplaced value: Q1.DB1 (argument #1)\n"},
      {{"-text", "t", "stray"}, 1, "", "Misplaced value: stray (argument #3)\n"},
      {{"-text"}, 1, "", "Missing value for option: text\n"},
      {{"-text", "-5"}, 1, "", "Missing value for option: text\n"},
      {{"-Obj", "-debug"}, 1, "", "Missing value for option: Obj\n"},
      {{"-colour", "red"}, 1, "", "Invalid option: colour\n"},
      {{"-type", "boom"}, 1, "", "Invalid event type: boom\n"},
      // The checks come in their order, each after the one before it holds.
      {{"-obj", "o", "-host", "h"}, 1, "", "-text not specified\n"},
      {{"-text", "t", "-host", "h"}, 1, "", "-obj not specified\n"},
      {with({"-host", "h", "-qorname", "Q"}), 1, "", "specify either -host or -qorname, but not both\n"},
      {with({"-qorname", "Q"}), 1, "", "-homedir not specified\n"},
      {with({}), 1, "", "-host or -qorname not specified\n"},
      {with({"-homedir", home}), 1, "", "-host or -qorname not specified\n"},
      // Ports: a whole number whose next port is a port too.
      {with({"-host", "127.0.0.1", "-port", "abc"}), 1, "", "Invalid port: abc\n"},
      {with({"-host", "127.0.0.1", "-port", "0"}), 1, "", "Invalid port: 0\n"},
      {with({"-host", "127.0.0.1", "-port", "12x"}), 1, "", "Invalid port: 12x\n"},
      {with({"-host", "127.0.0.1", "-port", "65535"}), 1, "", "Invalid port: 65535\n"},
      {with({"-host", "127.0.0.1", "-port", "99999"}), 1, "", "Invalid port: 99999\n"},
      {with({"-host", "127.0.0.1", "-port", ""}), 1, "", "Invalid port: \n"},
      {with({"-host", "127.0.0.1", "-port", "-5"}), 1, "", "Missing value for option: port\n"},
      // What the server would cut or drop is refused before anything is sent.
      {{"-text", text1024, "-obj", "o", "-host", "127.0.0.1"}, 1, "",
       "-text is 1024 characters long; the QOR relays at most 1023\n"},
      {{"-text", "t", "-obj", obj256, "-host", "127.0.0.1"}, 1, "",
       "-obj is 256 characters long; the QOR relays at most 255\n"},
      {{"-text", std::string(300, 't'), "-obj", "Q1.DB1", "-keys", std::string(255, 'k'), "-id", std::string(255, 'i'),
        "-forwardedby", std::string(255, 'f'), "-host", "127.0.0.1"},
       1, "",
       "the alert is too long for the QOR: its five texts take 1076 bytes with their ends, and the QOR's event record "
       "has room for 992\n"},
      // A QOR name missing from the file, and a home that has no file (which stays so).
      {with({"-qorname", "NOSUCHQ", "-homedir", home}), 1, "",
       "could not create alert proxy instance;\nmake sure specified QOR is in QOR Data file\n", true},
      {with({"-qorname", "OTHERQ", "-homedir", empty}), 1, "",
       "could not create alert proxy instance;\nmake sure specified QOR is in QOR Data file\n", true},
  };
  for (const Case& c : cases) {
    const testkit::ProgramResult r = Alertsend(c.args);
    SCOPED_TRACE(Join(c.args).substr(0, 200));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.prefix) {
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
      EXPECT_NE(r.err.find("StatusCnt = "), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
  }
  // The causes below the message.
  EXPECT_NE(Alertsend(with({"-qorname", "NOSUCHQ", "-homedir", home})).err.find("NOSUCHQ"), std::string::npos);
  EXPECT_NE(Alertsend(with({"-qorname", "OTHERQ", "-homedir", empty})).err.find("does not exist"), std::string::npos);
  EXPECT_FALSE(fs::exists(empty + "/cfg/qordata.txt"));
  fs::remove_all(home);
}

// The fields of one datagram, taken apart at its braces.
std::string Field(const std::string& datagram, const std::string& name) {
  const size_t at = datagram.find(name + "={");
  if (at == std::string::npos) return "<none>";
  const size_t from = at + name.size() + 2;
  return datagram.substr(from, datagram.find("};", from) - from);
}

TEST(AlertsendDatagram, OneTransferOfTheSevenFieldsToThePortAfterTheGivenOne) {
  AlertReceiver rx;
  ASSERT_GT(rx.port(), 0);
  const std::string port = std::to_string(rx.port() - 1);
  const long before = static_cast<long>(std::time(nullptr));
  auto r = Alertsend({"-host", "127.0.0.1", "-port", port, "-text", "Disk full", "-obj", "Q1.DB1"});
  const long after = static_cast<long>(std::time(nullptr));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(rx.WaitFor(1));
  const std::string got = rx.received()[0].bytes;
  const std::string time = Field(got, "NOTIFY_TIME");
  EXPECT_EQ(got, "TSESS_ALERTSEND_SEND,EVENT_OBJECT={Q1.DB1};EVENT_ID={};EVENT_TEXT={Disk full};NOTIFY_TYPE={1};"
                 "NOTIFY_TIME={" + time + "};EVENT_KEYS={};FORWARDED_BY={};" + std::string(1, '\0'));
  EXPECT_GE(std::stol(time), before);
  EXPECT_LE(std::stol(time), after);

  // Every option, in any case, a later one replacing an earlier one, -debug between them.
  r = Alertsend({"-TEXT", "first", "-Host", "127.0.0.1", "-text", "Disk C, 95% {used}", "-debug", "-OBJ", "q1.db1",
                 "-id", "DISK", "-TYPE", "reset", "-Keys", "VOL=C", "-forwardedBy", "QORB.ALERTER", "-PORT", port});
  ASSERT_EQ(r.status, 0) << r.err;
  // The host line, then the reliable-UDP trace, on standard output.
  EXPECT_EQ(r.out.rfind("host = 127.0.0.1, port = " + port + "\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("RELIABLEUDP, "), std::string::npos) << r.out;
  ASSERT_TRUE(rx.WaitFor(2));
  const std::string all = rx.received()[1].bytes;
  EXPECT_EQ(Field(all, "EVENT_OBJECT"), "q1.db1");
  EXPECT_EQ(Field(all, "EVENT_ID"), "DISK");
  EXPECT_EQ(Field(all, "EVENT_TEXT"), "Disk C, 95% {used}");
  EXPECT_EQ(Field(all, "NOTIFY_TYPE"), "3");
  EXPECT_EQ(Field(all, "EVENT_KEYS"), "VOL=C");
  EXPECT_EQ(Field(all, "FORWARDED_BY"), "QORB.ALERTER");
  EXPECT_EQ(rx.received()[1].from.rfind("SOCKET,DGRAM,PEER,127.0.0.1,", 0), 0u);

  // A field that would break its braces is refused by the proxy: nothing goes out.
  r = Alertsend({"-host", "127.0.0.1", "-port", port, "-text", "x};EVENT_ID={FORGED", "-obj", "Q1.DB1", "-type", "set"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("could not send alert\nStatusCnt = ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("Alert field EVENT_TEXT not sent"), std::string::npos) << r.err;
  r = Alertsend({"-host", "127.0.0.1", "-port", port, "-text", "last", "-obj", "Q1.DB1", "-type", "SET"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(rx.WaitFor(3));
  // One transfer a run: the third is the last run's.
  const auto got3 = rx.received();
  ASSERT_EQ(got3.size(), 3u);
  EXPECT_EQ(Field(got3[2].bytes, "EVENT_TEXT"), "last");
  EXPECT_EQ(Field(got3[2].bytes, "NOTIFY_TYPE"), "2");
}

TEST(AlertsendDatagram, TheDefaultPortIs12203SoTheAlertGoesTo12204) {
  AlertReceiver rx(12204);
  ASSERT_EQ(rx.port(), 12204) << "port 12204 is taken on this machine";
  const auto r = Alertsend({"-host", "127.0.0.1", "-text", "default port", "-obj", "Q1.DB1"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(rx.WaitFor(1));
  EXPECT_EQ(Field(rx.received()[0].bytes, "EVENT_TEXT"), "default port");
}

TEST(AlertsendDatagram, NoListenerFailsOnceTheReliableLayerGivesUp) {
  // A port that was free a moment ago and has nobody behind it.
  const int alertPort = testkit::UnusedPort(SOCK_DGRAM);
  ASSERT_GT(alertPort, 1);
  const auto r = Alertsend({"-host", "127.0.0.1", "-port", std::to_string(alertPort - 1), "-text", "nobody", "-obj", "Q.E"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("could not send alert\nStatusCnt = ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("Could not send UDP alert message to QOR"), std::string::npos) << r.err;
}

// One event (340) as the ALERTER session gets it.
struct Event {
  int32_t type = 0, time = 0;
  std::string forwardedBy, object, id, keys, text;
};

bool ParseEvent(const testkit::Reply& r, Event* e) {
  if (r.type != TMSG_TYPE_EVENT || r.data.size() < 32) return false;
  auto word = [&](int i) { return tsl::Load32(r.data.data(), 4 * size_t(i)); };
  auto text = [&](int i) {
    const int32_t at = word(3 + i);
    if (at <= 0 || static_cast<size_t>(at) >= r.data.size()) return std::string();
    return std::string(r.data.data() + at, strnlen(r.data.data() + at, r.data.size() - static_cast<size_t>(at)));
  };
  e->type = word(0);
  e->time = word(1);
  e->forwardedBy = text(0);
  e->object = text(1);
  e->id = text(2);
  e->keys = text(3);
  e->text = text(4);
  return true;
}

class AlertsendToServer : public ::testing::Test {
 protected:
  // The alert port is the client port + 1: both fixed before the start.
  AlertsendToServer() {
    const int port = testkit::FreePortTriple();
    tree_.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
    tree_.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
  }
  void Start() {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    testkit::Session admin;
    ASSERT_TRUE(admin.Login(server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(testkit::CreateUser(admin, "alerter", "Al3rt-pw", "user"));
    ASSERT_TRUE(alerter_.Login(server_, "ALERTER", "Al3rt-pw"));
  }
  // The next event on the ALERTER session, skipping anything else.
  bool NextEvent(Event* e, long timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (ParseEvent(alerter_.Next(200), e)) return true;
    }
    return false;
  }
  // A round trip on the session: whatever the server sent it before is queued by then.
  bool NoEventQueued() {
    const TMSG_CMDID id = alerter_.SendCommand("LIST AGENTS");
    for (;;) {
      const testkit::Reply r = alerter_.Next(20000);
      if (r.type == -1) return false;
      if (r.type == TMSG_TYPE_EVENT) return false;
      if (testkit::SameId(r.cmdId, id)) return true;
    }
  }
  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
  testkit::Session alerter_;
};

TEST_F(AlertsendToServer, ByHostAndByQorNameTheAlerterGetsTheEvent) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string port = std::to_string(server_.port());
  const long before = static_cast<long>(std::time(nullptr));
  auto r = Alertsend({"-host", "127.0.0.1", "-port", port, "-text", "Database down", "-obj", "Q1.DB1", "-id", "DISK",
                      "-type", "SET", "-keys", "k"});
  const long after = static_cast<long>(std::time(nullptr));
  ASSERT_EQ(r.status, 0) << r.err;
  Event e;
  ASSERT_TRUE(NextEvent(&e)) << tree_.Log("QOR");
  EXPECT_EQ(e.type, 2);
  EXPECT_GE(e.time, before);
  EXPECT_LE(e.time, after);
  EXPECT_EQ(e.object, "Q1.DB1");
  EXPECT_EQ(e.id, "DISK");
  EXPECT_EQ(e.keys, "k");
  EXPECT_EQ(e.text, "Database down");
  EXPECT_EQ(e.forwardedBy, "");

  // By QOR name: the server's own line of its qordata.txt gives the port, not -port; the
  // home may be written with backslashes.
  std::string home = tree_.root();
  std::replace(home.begin(), home.end(), '/', '\\');
  r = Alertsend({"-qorname", tree_.qorName(), "-homedir", home, "-port", "1", "-text", "Database up", "-obj", "Q1.DB1",
                 "-id", "DISK", "-type", "RESET", "-keys", "k", "-forwardedby", "qorb.alerter", "-debug"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(r.out.rfind("qorname = " + tree_.qorName() + ", homedir = " + home + ", qordata_path = " + tree_.root() +
                            "/cfg/qordata.txt\n",
                        0),
            0u)
      << r.out;
  ASSERT_TRUE(NextEvent(&e)) << tree_.Log("QOR");
  EXPECT_EQ(e.type, 3);
  EXPECT_EQ(e.text, "Database up");
  EXPECT_EQ(e.forwardedBy, "QORB.ALERTER");
}

TEST_F(AlertsendToServer, DisableUdpAlertsTakesTheTransferAndRelaysNothing) {
  tree_.Long("QOR_INFO", "DisableUDPAlerts", 1);
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto r = Alertsend({"-host", "127.0.0.1", "-port", std::to_string(server_.port()), "-text", "not relayed",
                            "-obj", "Q1.DB1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(NoEventQueued());
}

}  // namespace
