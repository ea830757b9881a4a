// Login and logoff against the fake QOR process, the address book and the login checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "loopback.h"
#include "testkit/session_fixture.h"
#include "tmsg/session.h"

using testkit::DataOf;
using testkit::HasStatus;
using testkit::MakeLogin;
using testkit::StatusDump;

namespace {

class SessionLogin : public testkit::SessionTest {};

TEST_F(SessionLogin, ClientLoginKeepsIdentityTripleAndReply) {
  ASSERT_TRUE(StartQor({"--user", "ops1:secret", "--id", "9"}));
  ASSERT_EQ(LoginClient(), 0) << StatusDump();
  EXPECT_EQ(TSESS_IsLoggedIn(s_), 1);
  TMSG_TRIPLE own{};
  ASSERT_EQ(TSESS_CopyOwnAddress(s_, &own), 0);
  EXPECT_EQ(own.w[0], 9);
  EXPECT_EQ(own.w[1], 1);  // the fake QOR's first session
  EXPECT_EQ(own.w[2], 0);
  EXPECT_EQ(TSESS_GetOwnAddress(s_)->w[0], 9);

  char buf[64];
  EXPECT_EQ(TSESS_GetLoginID(s_, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "ops1");
  TSESS_GetPassword(s_, buf, sizeof buf);
  EXPECT_STREQ(buf, "secret");
  TSESS_GetLoginExtra(s_, buf, sizeof buf);
  EXPECT_STREQ(buf, "console");
  EXPECT_EQ(TSESS_GetConnectString(s_, nullptr, 0), static_cast<long>(qor_.ConnectString().size() + 1));
  // Cut to the buffer: size - 1 characters and the zero.
  EXPECT_EQ(TSESS_GetConnectString(s_, buf, 7), 7);
  EXPECT_STREQ(buf, "SOCKET");
  EXPECT_EQ(TSESS_GetLoginReply(s_, buf, sizeof buf), 8);
  EXPECT_STREQ(buf, "FAKEQOR");

  // On the wire: a LOGIN of the three 32-byte fields, from and to 0.0.0; no CONNECT, since
  // the QOR's address is the connection's own local address.
  const auto logins = qor_.Received(TMSG_TYPE_LOGIN);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_THAT(logins[0], ::testing::HasSubstr("from=0.0.0 to=0.0.0 len=96"));
  const auto rec = DataOf(logins[0]);
  ASSERT_EQ(rec.size(), 96u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data())), "ops1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 32)), "secret");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 64)), "console");
  EXPECT_TRUE(qor_.Received(TMSG_TYPE_CONNECT).empty());
}

TEST_F(SessionLogin, AgentLoginSendsAgentLogin) {
  ASSERT_TRUE(StartQor());
  const TSESS_LOGIN l = MakeLogin("nuv1", "generated");
  ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_AGENT, 5000), 0) << StatusDump();
  EXPECT_EQ(qor_.Received(TMSG_TYPE_AGENTLOGIN).size(), 1u);
  EXPECT_TRUE(qor_.Received(TMSG_TYPE_LOGIN).empty());
}

TEST_F(SessionLogin, LoginTypeThreeSendsAgentLoginAndFails) {
  ASSERT_TRUE(StartQor());
  const TSESS_LOGIN l = MakeLogin("nuv1", "pw");
  EXPECT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, 3, 5000), -1);
  EXPECT_TRUE(HasStatus("Received invalid Message type!(91)")) << StatusDump();
  EXPECT_EQ(qor_.Received(TMSG_TYPE_AGENTLOGIN).size(), 1u);
  EXPECT_EQ(TSESS_IsLoggedIn(s_), 0);
}

TEST_F(SessionLogin, LongLoginFieldsAreCutToTheirWidth) {
  ASSERT_TRUE(StartQor());
  TSESS_LOGIN l{};
  std::memset(l.loginId, 'a', sizeof l.loginId);  // no terminating zero at all
  std::memset(l.password, 'p', sizeof l.password);
  ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 5000), 0) << StatusDump();
  const auto rec = DataOf(qor_.Received(TMSG_TYPE_LOGIN).at(0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data())), std::string(31, 'a'));
  EXPECT_EQ(rec[31], 0);
  EXPECT_EQ(rec[63], 0);
  EXPECT_EQ(TSESS_GetLoginID(s_, nullptr, 0), 32);
}

TEST_F(SessionLogin, ArgumentChecksComeFirst) {
  const TSESS_LOGIN good = MakeLogin("ops1", "secret");
  const TSESS_LOGIN noId = MakeLogin("", "secret");
  const TSESS_LOGIN noPw = MakeLogin("ops1", "");
  struct Case {
    HTSESS s;
    const char* name;
    const TSESS_LOGIN* login;
    const char* text;
    long location;
  } cases[] = {
      {nullptr, "q", &good, "Invalid HTSESS handle passed!", 7020010},
      {reinterpret_cast<HTSESS>(-1), "q", &good, "Invalid HTSESS handle passed!", 7020010},
      {s_, nullptr, &good, "No Connect name!", 7020030},
      {s_, "", &good, "No Connect name!", 7020030},
      {s_, "q", nullptr, "No Security structure passed!", 7020040},
      {s_, "q", &noId, "No LoginID!", 7020050},
      {s_, "q", &noPw, "No Password!", 7020060},
  };
  for (const Case& c : cases) {
    TSL_ResetStatus(0);
    EXPECT_EQ(TSESS_Login(c.s, c.name, c.login, TSESS_LOGIN_CLIENT, 1000), -1) << c.text;
    TSL_STATUS last{};
    TSL_GetLastStatus(&last);
    EXPECT_STREQ(last.text, c.text);
    EXPECT_EQ(last.location, c.location);
  }
}

TEST_F(SessionLogin, SecondLoginIsRefusedAndKeepsTheFirst) {
  ASSERT_TRUE(StartQor());
  ASSERT_EQ(LoginClient(), 0);
  TMSG_TRIPLE before{};
  TSESS_CopyOwnAddress(s_, &before);
  const std::string name = qor_.ConnectString();
  EXPECT_EQ(LoginClient("other", "pw"), -1);
  EXPECT_TRUE(HasStatus("Still Logged in to " + name)) << StatusDump();
  EXPECT_EQ(TSESS_IsLoggedIn(s_), 1);
  char id[32];
  TSESS_GetLoginID(s_, id, sizeof id);
  EXPECT_STREQ(id, "ops1");
  // The first connection still works.
  EXPECT_EQ(TSESS_ExecuteCommand(s_, nullptr, "show agents;", 5000, nullptr, nullptr, nullptr, nullptr), 0)
      << StatusDump();
}

TEST_F(SessionLogin, RejectedLoginLeavesNoConnectionAndCanBeRetried) {
  ASSERT_TRUE(StartQor({"--user", "ops1:secret"}));
  EXPECT_EQ(LoginClient("ops1", "wrong"), -1);
  EXPECT_TRUE(HasStatus("Login was rejected!"));
  TSL_STATUS last{};
  TSL_GetLastStatus(&last);
  EXPECT_STREQ(last.text, "LoginEx Failed");
  EXPECT_EQ(last.rc, -1);
  EXPECT_EQ(TSESS_IsLoggedIn(s_), 0);
  char id[32] = "unchanged";
  TSESS_GetLoginID(s_, id, sizeof id);
  EXPECT_STREQ(id, "");

  TSL_ResetStatus(0);
  EXPECT_EQ(LoginClient("ops1", "secret"), 0) << StatusDump();
  EXPECT_EQ(qor_.Received(TMSG_TYPE_LOGIN).size(), 2u);
}

TEST_F(SessionLogin, LongReplyTextIsKeptAsItsFirst63Characters) {
  const std::string text(100, 'r');
  ASSERT_TRUE(StartQor({"--reply-text", text}));
  ASSERT_EQ(LoginClient(), 0);
  char buf[128];
  EXPECT_EQ(TSESS_GetLoginReply(s_, buf, sizeof buf), 64);
  EXPECT_EQ(std::string(buf), text.substr(0, 63));
}

TEST_F(SessionLogin, WrongReplyTypeFails) {
  ASSERT_TRUE(StartQor({"--login-reply-type", "120"}));
  EXPECT_EQ(LoginClient(), -1);
  EXPECT_TRUE(HasStatus("Received invalid Message type!(120)")) << StatusDump();
  EXPECT_EQ(TSESS_IsLoggedIn(s_), 0);
}

TEST_F(SessionLogin, NamedHostAgreesThePayloadMethodFirst) {
  ASSERT_TRUE(StartQor({"--method", "1"}));
  const TSESS_LOGIN l = MakeLogin("ops1", "secret");
  ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString("localhost").c_str(), &l, TSESS_LOGIN_CLIENT, 5000), 0)
      << StatusDump();
  const auto connects = qor_.Received(TMSG_TYPE_CONNECT);
  ASSERT_EQ(connects.size(), 1u);
  const auto text = DataOf(connects[0]);
  ASSERT_EQ(text.size(), 128u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())), "1 0 ");
  // The fake QOR switched to method 1 after its answer: the LOGIN reached it packed, and
  // later traffic still flows.
  EXPECT_EQ(qor_.Received(TMSG_TYPE_LOGIN).size(), 1u);
  EXPECT_EQ(TSESS_ExecuteCommand(s_, nullptr, "show qors;", 5000, nullptr, nullptr, nullptr, nullptr), 0)
      << StatusDump();
}

TEST_F(SessionLogin, MethodAnswersOutsideZeroAndOneAreRefused) {
  const struct {
    const char* method;
    const char* text;
  } cases[] = {{"2", "EncryptMethodID from qor is too big for me!"},
               {"-1", "Qor cannot accomodate encryption pars requested."}};
  for (const auto& c : cases) {
    testkit::FakeQorProcess qor;
    ASSERT_TRUE(qor.Start(std::string(VZK_TEST_BIN_DIR) + "/fake_qor", {"--method", c.method}));
    TSL_ResetStatus(0);
    const TSESS_LOGIN l = MakeLogin("ops1", "secret");
    EXPECT_EQ(TSESS_Login(s_, qor.ConnectString("localhost").c_str(), &l, TSESS_LOGIN_CLIENT, 5000), -1);
    EXPECT_TRUE(HasStatus(c.text)) << StatusDump();
    EXPECT_TRUE(qor.Received(TMSG_TYPE_LOGIN).empty());
    EXPECT_EQ(TSESS_IsLoggedIn(s_), 0);
  }
}

TEST_F(SessionLogin, AddressBookMapsConnectNames) {
  ASSERT_TRUE(StartQor());
  WriteAddressBook("[OTHER]\nPRODQOR=SOCKET,STREAM,CLIENT,127.0.0.1,1\n[VZK_ADDRESSES]\nprodqor=" +
                   qor_.ConnectString() + "\n");
  char* cs = nullptr;
  ASSERT_EQ(TSESS_GetHostAddress("PRODQOR", &cs), 0);
  EXPECT_EQ(std::string(cs), qor_.ConnectString());
  std::free(cs);
  // A name without an entry is the connect string itself.
  ASSERT_EQ(TSESS_GetHostAddress("SOCKET,STREAM,CLIENT,10.0.0.1,5", &cs), 0);
  EXPECT_STREQ(cs, "SOCKET,STREAM,CLIENT,10.0.0.1,5");
  std::free(cs);

  const TSESS_LOGIN l = MakeLogin("ops1", "secret");
  ASSERT_EQ(TSESS_Login(s_, "PRODQOR", &l, TSESS_LOGIN_CLIENT, 5000), 0) << StatusDump();
  char buf[128];
  TSESS_GetConnectString(s_, buf, sizeof buf);
  EXPECT_EQ(std::string(buf), qor_.ConnectString());
}

TEST_F(SessionLogin, NoQorListening) {
  // A port that was free a moment ago: nothing accepts on it.
  HTIPC l = tmsgtest::Listener();
  ASSERT_NE(l, nullptr);
  const int port = tmsgtest::PortOf(l);
  TIPC_Free(l);
  const TSESS_LOGIN login = MakeLogin("ops1", "secret");
  const std::string cs = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port);
  const int rc = TSESS_Login(s_, cs.c_str(), &login, TSESS_LOGIN_CLIENT, 2000);
  EXPECT_LT(rc, 0);
  EXPECT_TRUE(HasStatus("Error connecting to QOR!")) << StatusDump();
  EXPECT_EQ(TSESS_IsLoggedIn(s_), 0);
}

TEST_F(SessionLogin, SilentQorTimesTheLoginOut) {
  tmsgtest::Pair p;
  p.listener = tmsgtest::Listener();
  ASSERT_NE(p.listener, nullptr);
  const std::string cs = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(tmsgtest::PortOf(p.listener));
  const TSESS_LOGIN login = MakeLogin("ops1", "secret");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TSESS_Login(s_, cs.c_str(), &login, TSESS_LOGIN_CLIENT, 1000), -1);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1000));
  EXPECT_TRUE(HasStatus("Timeout occurred on response GetMessage for Login!")) << StatusDump();
}

TEST_F(SessionLogin, LogoffClearsTheLoginAndAllowsAnother) {
  ASSERT_TRUE(StartQor());
  ASSERT_EQ(LoginClient(), 0);
  TMSG_TRIPLE own{};
  TSESS_CopyOwnAddress(s_, &own);
  ASSERT_EQ(TSESS_Logoff(s_, 5000), 0) << StatusDump();
  EXPECT_EQ(TSESS_IsLoggedIn(s_), 0);
  TMSG_TRIPLE after{};
  TSESS_CopyOwnAddress(s_, &after);
  EXPECT_EQ(after.w[0], 0);
  EXPECT_EQ(after.w[1], 0);
  const auto logoffs = qor_.Received(TMSG_TYPE_LOGOFF);
  ASSERT_EQ(logoffs.size(), 1u);
  const std::string expect = "from=" + std::to_string(own.w[0]) + "." + std::to_string(own.w[1]) + ".0 to=" +
                             std::to_string(own.w[0]) + ".0.0 len=0";
  EXPECT_THAT(logoffs[0], ::testing::HasSubstr(expect));

  // Logging off twice: reported, and it fails without a connection.
  TSL_ResetStatus(0);
  EXPECT_EQ(TSESS_Logoff(s_, 1000), -1);
  EXPECT_TRUE(HasStatus("Not Logged In!"));
  EXPECT_TRUE(HasStatus("LogoffEx Failed!"));

  TSL_ResetStatus(0);
  EXPECT_EQ(LoginClient(), 0) << StatusDump();
}

TEST_F(SessionLogin, RejectedLogoffKeepsTheSession) {
  ASSERT_TRUE(StartQor({"--reject-logoff"}));
  ASSERT_EQ(LoginClient(), 0);
  EXPECT_EQ(TSESS_Logoff(s_, 5000), -1);
  EXPECT_TRUE(HasStatus("Logoff was rejected!"));
  EXPECT_EQ(TSESS_IsLoggedIn(s_), 1);
  EXPECT_EQ(TSESS_ExecuteCommand(s_, nullptr, "show agents;", 5000, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(SessionHandle, BadHandlesAndSettings) {
  TSL_ResetStatus(1);
  auto* bad = reinterpret_cast<HTSESS>(-1);
  EXPECT_EQ(TSESS_Free(nullptr), -1);
  EXPECT_EQ(TSESS_IsLoggedIn(bad), -1);
  EXPECT_EQ(TSESS_GetTimeout(nullptr), -1);
  EXPECT_EQ(TSESS_GetLoginID(bad, nullptr, 0), -1);
  EXPECT_EQ(reinterpret_cast<intptr_t>(TSESS_GetOwnAddress(nullptr)), -1);

  HTSESS s = TSESS_Allocate();
  ASSERT_FALSE(TIPC_IsBadPointer(s));
  EXPECT_EQ(TSESS_GetTimeout(s), 5000);
  EXPECT_EQ(TSESS_SetTimeout(s, 250), 0);
  EXPECT_EQ(TSESS_GetTimeout(s), 250);
  EXPECT_EQ(TSESS_IsLoggedIn(s), 0);
  EXPECT_EQ(TSESS_CopyOwnAddress(s, nullptr), -1);
  EXPECT_EQ(TSESS_SetConfig(s, nullptr), -1);
  EXPECT_EQ(TSESS_SetTraceLog(s, nullptr), -1);
  EXPECT_EQ(TSESS_GetLoginReply(s, nullptr, 0), 1);
  // The retry count starts at 0: no wait, nothing to do.
  EXPECT_EQ(TSESS_RetryWait(s), 0);
  EXPECT_EQ(TSESS_Free(s), 0);
}

}  // namespace
