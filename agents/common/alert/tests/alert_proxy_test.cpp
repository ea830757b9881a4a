// Alert messages and the proxy against a reliable-UDP receiver on loopback: the exact text
// on the wire, the connect strings of the QOR data file, notify values, local ports and the
// texts that would break their braces.
#include "talert/alert_proxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "alert_receiver.h"
#include "testkit/session_fixture.h"
#include "tsl/locks.h"
#include "tsl/parms.h"
#include "tsl/status.h"

namespace {

using testkit::HasStatus;

class AlertProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    char templ[] = "/tmp/talert_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    data_ = dir_ + "/qordata.txt";
    // The proxy sends to the connect-string port + 1: the receiver's port.
    ASSERT_TRUE(PutQor(data_, "QORT", 7, "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(rx_.port() - 1)));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  struct MessageDeleter {
    void operator()(TALERTMESSAGE* m) const { TALERTMESSAGE_destroy(m); }
  };
  struct ProxyDeleter {
    void operator()(TALERTPROXY* p) const { TALERTPROXY_destroy(p); }
  };
  using Message = std::unique_ptr<TALERTMESSAGE, MessageDeleter>;
  using Proxy = std::unique_ptr<TALERTPROXY, ProxyDeleter>;

  static Message Make(const char* text, const char* object = "Q.NUV1.DISK", const char* id = "DISK_FULL",
                      long type = 2, long when = 1700000000, const char* keys = "VOL=C", const char* by = "ALERTER") {
    return Message(TALERTMESSAGE_create(text, object, id, type, when, keys, by));
  }

  AlertReceiver rx_;
  std::string dir_, data_;
};

TEST_F(AlertProxy, MessagesKeepCopiesOfTheirTextsAndRefuseNulls) {
  std::string text = "Disk C is full";
  Message m = Make(text.c_str());
  ASSERT_TRUE(m);
  text[0] = 'X';
  EXPECT_STREQ(TALERTMESSAGE_getEventText(m.get()), "Disk C is full");
  EXPECT_STREQ(TALERTMESSAGE_getEventObject(m.get()), "Q.NUV1.DISK");
  EXPECT_STREQ(TALERTMESSAGE_getEventId(m.get()), "DISK_FULL");
  EXPECT_STREQ(TALERTMESSAGE_getEventKeys(m.get()), "VOL=C");
  EXPECT_STREQ(TALERTMESSAGE_getForwardedBy(m.get()), "ALERTER");
  EXPECT_EQ(TALERTMESSAGE_getNotifyType(m.get()), 2);
  EXPECT_EQ(TALERTMESSAGE_getNotifyTime(m.get()), 1700000000);

  EXPECT_EQ(TALERTMESSAGE_create("t", "o", nullptr, 1, 0, "k", "f"), nullptr);
  EXPECT_TRUE(HasStatus("Invalid method arguments. ["));
  EXPECT_EQ(TALERTMESSAGE_getEventText(nullptr), nullptr);
  EXPECT_EQ(TALERTMESSAGE_getNotifyType(nullptr), -1);
  EXPECT_EQ(TALERTMESSAGE_getNotifyTime(nullptr), -1);
  EXPECT_EQ(TALERTMESSAGE_destroy(nullptr), -1);
  EXPECT_EQ(TALERTPROXY_create(nullptr, data_.c_str()), nullptr);
  EXPECT_EQ(TALERTPROXY_create("QORT", ""), nullptr);
  EXPECT_EQ(TALERTPROXY_setLocalPort(nullptr, 1), -1);
  EXPECT_TRUE(HasStatus("Invalid method arguments. "));
  EXPECT_EQ(TALERTPROXY_send(nullptr, m.get()), -1);
  EXPECT_EQ(TALERTPROXY_destroy(nullptr), -1);
}

TEST_F(AlertProxy, TheAlertTextArrivesWholeWithItsNul) {
  Proxy p(TALERTPROXY_create("qort", data_.c_str()));
  ASSERT_TRUE(p) << testkit::StatusDump();
  Message m = Make("Disk C: 99%, {still} growing; act now", "Q.NUV1.DISK", "DISK_FULL", 2, 1700000000,
                   "VOL=C,HOST=h1", "QOR2.ALERTER");
  ASSERT_EQ(TALERTPROXY_send(p.get(), m.get()), 0) << testkit::StatusDump();
  ASSERT_TRUE(rx_.WaitFor(1));
  const std::string fields =
      "EVENT_OBJECT={Q.NUV1.DISK};EVENT_ID={DISK_FULL};EVENT_TEXT={Disk C: 99%, {still} growing; act now};"
      "NOTIFY_TYPE={2};NOTIFY_TIME={1700000000};EVENT_KEYS={VOL=C,HOST=h1};FORWARDED_BY={QOR2.ALERTER};";
  const std::string expected = "TSESS_ALERTSEND_SEND," + fields + std::string(1, '\0');
  const ReceivedAlert got = rx_.received().at(0);
  EXPECT_EQ(got.bytes, expected);
  EXPECT_EQ(got.bytes.size(), std::strlen(got.bytes.c_str()) + 1);
  // The receiver reads the fields back key by key.
  TPARMLIST* list = TSL_ParmAlloc(fields.c_str());
  ASSERT_NE(list, nullptr);
  char v[128] = {};
  TSL_ParmGetVal(list, "EVENT_TEXT", 0, v, sizeof v);
  EXPECT_STREQ(v, "Disk C: 99%, {still} growing; act now");
  TSL_ParmGetVal(list, "EVENT_KEYS", 0, v, sizeof v);
  EXPECT_STREQ(v, "VOL=C,HOST=h1");
  EXPECT_EQ(TSL_ParmGetParmCount(list), 7);
  TSL_ParmFree(list);
}

TEST_F(AlertProxy, ByAddressTheAlertGoesToThePortAfterTheGivenOne) {
  Proxy p(TALERTPROXY_createByAddress("127.0.0.1", rx_.port() - 1));
  ASSERT_TRUE(p) << testkit::StatusDump();
  Message m = Make("by address");
  ASSERT_EQ(TALERTPROXY_send(p.get(), m.get()), 0) << testkit::StatusDump();
  ASSERT_TRUE(rx_.WaitFor(1));
  EXPECT_NE(rx_.received().at(0).bytes.find("EVENT_TEXT={by address};"), std::string::npos);
  // No host, and ports whose alert port would be no port.
  for (long port : {0L, -1L, 65535L, 70000L}) {
    TSL_ResetStatus(0);
    EXPECT_EQ(TALERTPROXY_createByAddress("127.0.0.1", port), nullptr) << port;
    TSL_STATUS last{};
    TSL_GetLastStatus(&last);
    EXPECT_EQ(last.location, 35101050) << port;
    EXPECT_EQ(last.rc, 0);
    EXPECT_NE(std::string(last.text).find("Invalid method arguments."), std::string::npos);
  }
  EXPECT_EQ(TALERTPROXY_createByAddress(nullptr, 12203), nullptr);
  Proxy top(TALERTPROXY_createByAddress("localhost", 65534));
  EXPECT_TRUE(top);
}

TEST_F(AlertProxy, ConnectStringsOfTheQorDataFile) {
  const std::string p = std::to_string(rx_.port() - 1);
  struct Case {
    const char* name;
    std::string cs;
    bool proxy;
    const char* status;
  } cases[] = {
      {"the usual form", "SOCKET,STREAM,CLIENT,127.0.0.1," + p, true, ""},
      // An empty field is skipped: the fields after it move up by one.
      {"a doubled comma shifts the fields", "SOCKET,STREAM,,10.255.255.1,127.0.0.1," + p, true, ""},
      {"a doubled comma leaves no port", "SOCKET,STREAM,,127.0.0.1," + p, false, "Error parsing connect string for QOR QORX."},
      {"no port", "SOCKET,STREAM,CLIENT,127.0.0.1", false, "Error parsing connect string for QOR QORX."},
  };
  size_t arrived = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSL_ResetStatus(1);
    ASSERT_TRUE(PutQor(data_, "QORX", 9, c.cs));
    Proxy proxy(TALERTPROXY_create("QORX", data_.c_str()));
    ASSERT_EQ(proxy != nullptr, c.proxy);
    if (!c.proxy) {
      EXPECT_TRUE(HasStatus(c.status)) << testkit::StatusDump();
      continue;
    }
    Message m = Make(c.name);
    ASSERT_EQ(TALERTPROXY_send(proxy.get(), m.get()), 0) << testkit::StatusDump();
    ASSERT_TRUE(rx_.WaitFor(++arrived));
    EXPECT_NE(rx_.received().back().bytes.find(c.name), std::string::npos);
  }
  TSL_ResetStatus(1);
  EXPECT_EQ(TALERTPROXY_create("NOSUCHQOR", data_.c_str()), nullptr);
  EXPECT_TRUE(HasStatus("Could not get QOR Info object with name NOSUCHQOR.")) << testkit::StatusDump();
}

TEST_F(AlertProxy, NotifyValuesAndLocalPorts) {
  Proxy p(TALERTPROXY_create("QORT", data_.c_str()));
  ASSERT_TRUE(p);
  // Type 0 and time 0 are sent; a negative type or the time -1 are refused before sending.
  Message zero = Make("zero", "O", "I", 0, 0);
  ASSERT_EQ(TALERTPROXY_send(p.get(), zero.get()), 0);
  Message bad[] = {Make("bad type", "O", "I", -1, 0), Make("bad time", "O", "I", 1, -1)};
  for (const auto& b : bad) {
    TSL_ResetStatus(1);
    EXPECT_EQ(TALERTPROXY_send(p.get(), b.get()), -1);
    EXPECT_TRUE(HasStatus("Could not get one or more items from an alert message.")) << testkit::StatusDump();
  }
  // A free port to bind: taken from the system, then let go.
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const int local = ntohs(a.sin_port);
  close(s);
  ASSERT_EQ(TALERTPROXY_setLocalPort(p.get(), local), 0);
  Message bound = Make("bound");
  ASSERT_EQ(TALERTPROXY_send(p.get(), bound.get()), 0) << testkit::StatusDump();
  ASSERT_EQ(TALERTPROXY_setLocalPort(p.get(), 0), 0);
  Message any = Make("any");
  ASSERT_EQ(TALERTPROXY_send(p.get(), any.get()), 0);
  ASSERT_TRUE(rx_.WaitFor(3));
  const auto got = rx_.received();
  EXPECT_NE(got[0].bytes.find("NOTIFY_TYPE={0};NOTIFY_TIME={0};"), std::string::npos);
  auto portOf = [](const std::string& from) { return std::stoi(from.substr(from.rfind(',') + 1)); };
  EXPECT_EQ(portOf(got[1].from), local) << got[1].from;
  EXPECT_GT(portOf(got[2].from), 0);
  EXPECT_NE(portOf(got[2].from), local);
}

TEST_F(AlertProxy, NoFieldTextCanAddOrChangeAnotherField) {
  Proxy p(TALERTPROXY_create("QORT", data_.c_str()));
  ASSERT_TRUE(p);
  // Texts that would close their braces early are refused, and nothing is sent.
  const char* forging[] = {"x};EVENT_ID={FORGED", "}", "a}{b", "{", "\"", "q\"};NOTIFY_TYPE={9"};
  for (const char* text : forging) {
    for (int field = 0; field < 5; ++field) {
      const char* t[5] = {"text", "O.B.J", "ID", "K=1", "BY"};
      t[field] = text;
      Message m(TALERTMESSAGE_create(t[0], t[1], t[2], 1, 5, t[3], t[4]));
      TSL_ResetStatus(1);
      EXPECT_EQ(TALERTPROXY_send(p.get(), m.get()), -1) << text << " in field " << field;
      EXPECT_TRUE(HasStatus("could change other fields")) << testkit::StatusDump();
    }
  }
  // Texts whose braces and quotes pair up arrive, and each field reads back as itself.
  const char* fitting[] = {"a;b", "{x};{y}", "\"}\" and \"{\"", "k=v,w=z", "EVENT_ID={X}"};
  for (const char* text : fitting) {
    Message m(TALERTMESSAGE_create(text, text, "ID", 1, 5, text, "BY"));
    ASSERT_EQ(TALERTPROXY_send(p.get(), m.get()), 0) << text;
  }
  ASSERT_TRUE(rx_.WaitFor(sizeof fitting / sizeof fitting[0]));
  const auto got = rx_.received();
  ASSERT_EQ(got.size(), sizeof fitting / sizeof fitting[0]);  // none of the refused ones
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string prefix = "TSESS_ALERTSEND_SEND,";
    ASSERT_EQ(got[i].bytes.rfind(prefix, 0), 0u);
    TPARMLIST* list = TSL_ParmAlloc(got[i].bytes.c_str() + prefix.size());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TSL_ParmGetParmCount(list), 7) << got[i].bytes;
    const struct {
      const char* name;
      std::string value;
    } want[] = {{"EVENT_OBJECT", fitting[i]}, {"EVENT_ID", "ID"}, {"EVENT_TEXT", fitting[i]}, {"NOTIFY_TYPE", "1"},
                {"NOTIFY_TIME", "5"},        {"EVENT_KEYS", fitting[i]}, {"FORWARDED_BY", "BY"}};
    for (const auto& w : want) {
      char v[128] = {};
      EXPECT_GT(TSL_ParmGetVal(list, w.name, 0, v, sizeof v), 0) << w.name;
      EXPECT_EQ(v, w.value) << w.name << " of " << got[i].bytes;
    }
    TSL_ParmFree(list);
  }
}

}  // namespace
