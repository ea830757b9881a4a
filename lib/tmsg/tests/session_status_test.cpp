// Status replies and alert events, as the fake QOR receives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "testkit/session_fixture.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"

using testkit::DataOf;
using testkit::HasStatus;
using testkit::StatusDump;

namespace {

// Drives a session against a fake QOR process and checks status replies and alert events byte by
// byte as that process recorded them. Most tests log in, fetch a ping's reply to serve as the
// request being answered, send through the session, and then call Sync before reading what was
// received. Sync matters because a successful send alone does not show that the other process has
// handled the message. Record fields are read as 32-bit words in host order, and TextAt reads a
// NUL-terminated text at a byte offset.
std::string TextAt(const std::vector<unsigned char>& d, size_t at) {
  return std::string(reinterpret_cast<const char*>(d.data() + at));
}

class SessionStatus : public testkit::SessionTest {
 protected:
  void StartAndLogin(std::vector<std::string> args = {}) {
    ASSERT_TRUE(StartQor(std::move(args)));
    ASSERT_EQ(LoginClient(), 0) << StatusDump();
    // Entries left over from the login would otherwise be counted in the status stack, which a
    // later test expects to start empty.
    TSL_ResetStatus(0);
  }
  // A message from the QOR to answer: the reply to a ping (sender 7.0.0).
  TIPC_MSG* Request(TMSG_CMDID* id) {
    const TMSG_TRIPLE qor{{7, 0, 0}};
    *id = {};
    // A result of zero or less counts as a failed send, and the caller's pointer check is meant to
    // catch the null. On success id holds the command id the session assigned, which the reply is
    // then fetched by.
    if (TSESS_SendMessage(s_, TMSG_TYPE_PING, id, nullptr, 1, &qor, 0, nullptr, 1000) <= 0) return nullptr;
    return TSESS_GetMessage(s_, TMSGQ_BY_CMDID, id, 1, 1, 5000);
  }
  // Everything sent so far has been handled once a ping comes back.
  void Sync() {
    TMSG_CMDID id{};
    TIPC_MSG* r = Request(&id);
    ASSERT_FALSE(TIPC_IsBadPointer(r));
    TSESS_FreeMessage(r);
  }
  // Builds the part of a received line that names the command id, so {5, 6} gives "cmd=5,6 " with
  // the trailing blank that lets "from=" follow directly.
  std::string Cmd(const TMSG_CMDID& id) {
    return "cmd=" + std::to_string(id.session) + "," + std::to_string(id.sequence) + " ";
  }
};

TEST_F(SessionStatus, SendStatusAnswersTheRequestsSender) {
  StartAndLogin();
  TMSG_CMDID id{};
  TIPC_MSG* req = Request(&id);
  ASSERT_FALSE(TIPC_IsBadPointer(req));
  TSL_STATUS e{};
  e.location = 9001001;
  e.rc = -4;
  std::strcpy(e.text, "disk full");
  ASSERT_EQ(TSESS_SendStatus(s_, req, &e, nullptr), 0) << StatusDump();
  // A null status is refused. The count of exactly one received message below also proves that
  // this call sent nothing.
  EXPECT_EQ(TSESS_SendStatus(s_, req, nullptr, nullptr), -1);
  TSESS_FreeMessage(req);
  Sync();
  const auto got = qor_.Received(TMSG_TYPE_STATUS);
  ASSERT_EQ(got.size(), 1u);
  // The reply takes its command id and its destination from the request. The 140 bytes are one
  // status entry, with location at 0, rc at 4 and the text from 12.
  EXPECT_THAT(got[0], ::testing::HasSubstr(Cmd(id) + "from=7.1.0 to=7.0.0 len=140"));
  const auto d = DataOf(got[0]);
  EXPECT_EQ(tsl::Load32(d.data(), 0), 9001001);
  EXPECT_EQ(tsl::Load32(d.data(), 4), -4);
  EXPECT_EQ(TextAt(d, 12), "disk full");
}

TEST_F(SessionStatus, StatusStackGoesOldestFirstWithATrailingEntry) {
  StartAndLogin();
  TMSG_CMDID id{};
  TIPC_MSG* req = Request(&id);
  ASSERT_FALSE(TIPC_IsBadPointer(req));
  // An empty stack sends nothing.
  ASSERT_EQ(TSL_GetStatusCount(), 0);
  EXPECT_EQ(TSESS_SendStatusStack(s_, req, nullptr, 0), 0);
  Sync();
  EXPECT_TRUE(qor_.Received(TMSG_TYPE_STATUSARRAY).empty());

  TSL_PushStatus(9000001, -1, 0, "inner failure");
  TSL_PushStatus(9000002, -2, 0, "outer failure");
  ASSERT_EQ(TSESS_SendStatusStack(s_, req, nullptr, 77), 0) << StatusDump();
  TSESS_FreeMessage(req);
  // The second send names its destination and command id itself instead of taking them from a
  // request. The stack is not refilled in between, so a second full message also shows that
  // sending leaves the stack in place.
  const TMSG_TRIPLE to{{7, 0, 0}};
  TMSG_CMDID given{5, 6};
  ASSERT_EQ(TSESS_SendStatusStackTo(s_, 1, &to, nullptr, &given, 78), 0);
  Sync();
  const auto got = qor_.Received(TMSG_TYPE_STATUSARRAY);
  ASSERT_EQ(got.size(), 2u);
  // 428 = 8 + 3 * 140: two leading words, the two pushed entries and one zeroed entry after them.
  EXPECT_THAT(got[0], ::testing::HasSubstr(Cmd(id) + "from=7.1.0 to=7.0.0 len=428"));
  EXPECT_THAT(got[1], ::testing::HasSubstr("cmd=5,6 from=7.1.0 to=7.0.0 len=428"));
  const auto d = DataOf(got[0]);
  // The count covers the pushed entries only, not the zeroed one at the end. The second word is
  // the number passed by the caller, 77 here and 78 in the other message.
  EXPECT_EQ(tsl::Load32(d.data(), 0), 2);
  EXPECT_EQ(tsl::Load32(d.data(), 4), 77);
  EXPECT_EQ(TextAt(d, 8 + 12), "inner failure");
  EXPECT_EQ(tsl::Load32(d.data(), 8 + 140), 9000002);
  EXPECT_EQ(TextAt(d, 8 + 140 + 12), "outer failure");
  // The trailing entry starts at 8 + 2 * 140 = 288 and fills the message to its end.
  EXPECT_EQ(std::vector<unsigned char>(d.begin() + 288, d.end()), std::vector<unsigned char>(140, 0));
  EXPECT_EQ(tsl::Load32((DataOf(got[1])).data(), 4), 78);
}

TEST_F(SessionStatus, StatusReportNeedsAllItsArguments) {
  StartAndLogin();
  TMSG_CMDID id{};
  TIPC_MSG* req = Request(&id);
  ASSERT_FALSE(TIPC_IsBadPointer(req));
  std::vector<unsigned char> report(152, 0x41);
  // Differs from the session's own 7.1.0, so the header check below can tell that the given sender
  // is used.
  const TMSG_TRIPLE from{{7, 1, 3}};
  EXPECT_EQ(TSESS_SendStatusReport(s_, req, nullptr, &from), -1);
  EXPECT_EQ(TSESS_SendStatusReport(s_, req, report.data(), nullptr), -1);
  // Each of the three pointers is left out once. Only the complete call may reach the QOR, hence
  // the single message expected.
  EXPECT_EQ(TSESS_SendStatusReport(s_, nullptr, report.data(), &from), -1);
  ASSERT_EQ(TSESS_SendStatusReport(s_, req, report.data(), &from), 0);
  TSESS_FreeMessage(req);
  Sync();
  const auto got = qor_.Received(TMSG_TYPE_STATUSREPORT);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_THAT(got[0], ::testing::HasSubstr(Cmd(id) + "from=7.1.3 to=7.0.0 len=152"));
  EXPECT_EQ(DataOf(got[0]), report);
}

TEST_F(SessionStatus, EventRecordLayout) {
  StartAndLogin();
  // An event time of 0 is replaced by the current time, so the record must lie between this moment
  // and a few seconds later. The second event passes 12345 and must keep it.
  const long before = static_cast<long>(std::time(nullptr));
  ASSERT_EQ(TSESS_SendAlertEvent(s_, "qor1.nuv1", 0, 0, "cpu_busy", "host=a", "CPU at 99%", 0, nullptr), 0)
      << StatusDump();
  ASSERT_EQ(TSESS_SendAlertEvent(s_, nullptr, 3, 12345, nullptr, nullptr, nullptr, 0, nullptr), 0);
  Sync();
  const auto got = qor_.Received(TMSG_TYPE_EVENT);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_THAT(got[0], ::testing::HasSubstr("to=7.50.0"));  // the resolved ALERTER
  const auto d = DataOf(got[0]);
  EXPECT_EQ(tsl::Load32(d.data(), 0), 1);  // notify type 0 becomes 1
  EXPECT_GE(tsl::Load32(d.data(), 4), before);
  EXPECT_LE(tsl::Load32(d.data(), 4), before + 5);
  EXPECT_EQ(tsl::Load32(d.data(), 8), 0);   // no answer wanted
  EXPECT_EQ(tsl::Load32(d.data(), 12), 0);  // forwarded-by
  // Words 16 to 28 hold the offsets of the four texts from the start of the record. The first two
  // texts arrive in upper case, the other two as given.
  EXPECT_EQ(TextAt(d, static_cast<size_t>(tsl::Load32(d.data(), 16))), "QOR1.NUV1");
  EXPECT_EQ(TextAt(d, static_cast<size_t>(tsl::Load32(d.data(), 20))), "CPU_BUSY");
  EXPECT_EQ(TextAt(d, static_cast<size_t>(tsl::Load32(d.data(), 24))), "host=a");
  EXPECT_EQ(TextAt(d, static_cast<size_t>(tsl::Load32(d.data(), 28))), "CPU at 99%");
  // 32 bytes of fixed words, then each text with its NUL: 9+1, 8+1, 6+1 and 10+1, which makes 69.
  EXPECT_EQ(d.size(), 32u + 10 + 9 + 7 + 11);

  // Null texts take no room: their offsets are 0 and the record is just its 32 fixed bytes.
  const auto empty = DataOf(got[1]);
  ASSERT_EQ(empty.size(), 32u);
  EXPECT_EQ(tsl::Load32(empty.data(), 0), 3);
  EXPECT_EQ(tsl::Load32(empty.data(), 4), 12345);
  for (size_t w = 16; w < 32; w += 4) EXPECT_EQ(tsl::Load32(empty.data(), w), 0);
}

TEST_F(SessionStatus, EventTextsThatDoNotFitAreRefused) {
  StartAndLogin();
  // An oversized text fails the whole call instead of being cut, and nothing goes out.
  const std::string big(1000, 'x');
  EXPECT_EQ(TSESS_SendAlertEvent(s_, "obj", 1, 0, "id", nullptr, big.c_str(), 0, nullptr), -1);
  EXPECT_TRUE(HasStatus("do not fit the event record"));
  Sync();
  EXPECT_TRUE(qor_.Received(TMSG_TYPE_EVENT).empty());
}

TEST_F(SessionStatus, WaitingForTheAlertersAnswer) {
  // One case for each outcome of waiting: accepted gives 0, refused gives -1 with the alerter's
  // own status, and no answer in time gives -2.
  const struct {
    std::vector<std::string> args;
    int rc;
    const char* text;
  } cases[] = {
      {{}, 0, nullptr},
      {{"--event-rc", "-3"}, -1, "Loc 15340001, event refused"},
      {{"--silent-events"}, -2, "Did not receive response from alerter in the timeout period"},
  };
  for (const auto& c : cases) {
    // The arguments act at process start, so each case needs its own fake QOR and a freshly
    // allocated session logged in to it.
    testkit::FakeQorProcess qor;
    ASSERT_TRUE(qor.Start(std::string(VZK_TEST_BIN_DIR) + "/fake_qor", c.args));
    TSESS_Free(s_);
    s_ = TSESS_Allocate();
    const TSESS_LOGIN l = testkit::MakeLogin("ops1", "secret");
    ASSERT_EQ(TSESS_Login(s_, qor.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 5000), 0);
    TSL_ResetStatus(0);
    TMSG_CMDID id{};
    EXPECT_EQ(TSESS_SendAlertEvent(s_, "obj", 1, 0, "id", "k", "t", 1000, &id), c.rc) << StatusDump();
    // Checked in every case: the id is filled in even when the event is refused or the wait runs
    // out.
    EXPECT_NE(id.sequence, 0);  // the new id is handed back
    if (c.text != nullptr) {
      EXPECT_TRUE(HasStatus(c.text)) << StatusDump();
    }
    const auto got = qor.Received(TMSG_TYPE_EVENT);
    ASSERT_EQ(got.size(), 1u);
    // The nonzero timeout is what sets this word. EventRecordLayout passes 0 and finds 0 here.
    EXPECT_EQ(tsl::Load32((DataOf(got[0])).data(), 8), 1);  // an answer is wanted
  }
}

}  // namespace
