// Waiting, resolving, name listing and commands against the fake QOR process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../session_internal.h"  // the retry count, which no call sets
#include "testkit/session_fixture.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"

using testkit::DataOf;
using testkit::HasStatus;
using testkit::StatusDump;

namespace {

bool Is(const TIPC_MSG* m, intptr_t v) { return reinterpret_cast<intptr_t>(m) == v; }

class SessionMessaging : public testkit::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_TRUE(StartQor({"--object", "QOR1.NUV1=7.3.0"}));
    ASSERT_EQ(LoginClient(), 0) << StatusDump();
    TSL_ResetStatus(0);
  }
  int Command(const char* text, unsigned char** dict = nullptr, long* dl = nullptr, unsigned char** res = nullptr,
              long* rl = nullptr) {
    return TSESS_ExecuteCommand(s_, nullptr, text, 5000, dict, dl, res, rl);
  }
};

TEST_F(SessionMessaging, WaitsEndAtOnceOrAfterWholeSeconds) {
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, 0), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));

  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_TRUE(Is(TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, 1500), -2));
  const auto waited = std::chrono::steady_clock::now() - t1;
  EXPECT_GE(waited, std::chrono::milliseconds(2000));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
}

TEST_F(SessionMessaging, CommandIdsCountUpFromTheSessionNumber) {
  TMSG_CMDID a{}, b{};
  const TMSG_TRIPLE qor{{7, 0, 0}};
  ASSERT_GT(TSESS_SendMessage(s_, TMSG_TYPE_PING, &a, nullptr, 1, &qor, 0, nullptr, 1000), 0);
  ASSERT_GT(TSESS_SendMessage(s_, TMSG_TYPE_PING, &b, nullptr, 1, &qor, 0, nullptr, 1000), 0);
  EXPECT_EQ(a.session, b.session);
  EXPECT_EQ(b.sequence, a.sequence + 1);
  // A given id is used as it is.
  TMSG_CMDID mine{42, 4242};
  ASSERT_GT(TSESS_SendMessage(s_, TMSG_TYPE_PING, &mine, nullptr, 1, &qor, 0, nullptr, 1000), 0);
  TIPC_MSG* r = TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &mine, 1, 1, 5000);
  ASSERT_FALSE(TIPC_IsBadPointer(r));
  EXPECT_EQ(TSESS_GetMessageType(r), TMSG_TYPE_PING_RTN);
  EXPECT_EQ(TSESS_GetMessageData(r), nullptr);
  EXPECT_EQ(TSESS_GetMessageFrom(r)->w[0], 7);
  TSESS_FreeMessage(r);
  // The other two answers are still queued, oldest first.
  TIPC_MSG* first = TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, 5000);
  ASSERT_FALSE(TIPC_IsBadPointer(first));
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(first), &h);
  EXPECT_EQ(h.cmdId.sequence, a.sequence);
  TSESS_FreeMessage(first);
  TIPC_MSG* second = TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &b, 1, 1, 5000);
  ASSERT_FALSE(TIPC_IsBadPointer(second));
  TSESS_FreeMessage(second);
}

TEST_F(SessionMessaging, ResolveGivesTheRepliesSender) {
  TMSG_TRIPLE t{};
  ASSERT_EQ(TSESS_ResolveObject(s_, "QOR1.NUV1", &t, 5000), 0) << StatusDump();
  EXPECT_EQ(t.w[0], 7);
  EXPECT_EQ(t.w[1], 3);
  EXPECT_EQ(t.w[2], 0);
  const auto sent = qor_.Received(TMSG_TYPE_RESOLVE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0], ::testing::HasSubstr("from=7.1.0 to=7.0.0 len=10"));
}

TEST_F(SessionMessaging, ResolveOfAnUnknownObjectPushesTheQorsStatus) {
  TMSG_TRIPLE t{{-5, -5, -5}};
  EXPECT_EQ(TSESS_ResolveObject(s_, "QOR1.NOSUCH", &t, 5000), -1);
  EXPECT_EQ(t.w[0], -5);
  const auto entries = tsl::StatusEntries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_STREQ(entries[0].text, "Did not get resolve object return!");
  EXPECT_EQ(entries[0].location, 7070030);
  EXPECT_STREQ(entries[1].text, "Returned Status: Object QOR1.NOSUCH not found");
  EXPECT_EQ(entries[1].location, 15109010);
  EXPECT_EQ(entries[1].rc, -1);
}

TEST_F(SessionMessaging, ResolveWithoutWaitingGivesMinusTwo) {
  TMSG_TRIPLE t{};
  EXPECT_EQ(TSESS_ResolveObject(s_, "QOR1.NUV1", &t, 0), -2);
}

TEST_F(SessionMessaging, EnumObjNamesGivesTheReply) {
  TIPC_MSG* r = TSESS_EnumObjNames(s_, nullptr, "NUV*", 5000);
  ASSERT_FALSE(TIPC_IsBadPointer(r)) << StatusDump();
  EXPECT_EQ(TSESS_GetMessageType(r), TMSG_TYPE_ENUMOBJNAMES_RTN);
  EXPECT_STREQ(reinterpret_cast<const char*>(TSESS_GetMessageData(r)), "ALERTER,NUV1,NUV*");
  TSESS_FreeMessage(r);
}

TEST_F(SessionMessaging, StatusRepliesToCommands) {
  const struct {
    const char* command;
    int rc;
    const char* pushed;  // the QOR's entry, pushed literally
  } cases[] = {
      {"show agents;", 0, nullptr},
      {"fail now;", -1, "Command failed"},
      {"array-ok;", 0, nullptr},  // judged by the last entry only
      {"array-fail;", -1, "last failed"},
  };
  for (const auto& c : cases) {
    TSL_ResetStatus(0);
    unsigned char* dict = reinterpret_cast<unsigned char*>(1);
    unsigned char* res = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(Command(c.command, &dict, nullptr, &res, nullptr), c.rc) << c.command << StatusDump();
    EXPECT_EQ(dict, nullptr);  // nothing handed out
    EXPECT_EQ(res, nullptr);
    if (c.pushed != nullptr) {
      const auto entries = tsl::StatusEntries();
      ASSERT_GE(entries.size(), 2u);
      EXPECT_STREQ(entries[0].text, c.pushed);
      EXPECT_EQ(entries[1].text, std::string("Error executing cmd: ") + c.command);
    }
  }
}

TEST_F(SessionMessaging, ListRepliesHandOutDictionaryAndRows) {
  for (const char* command : {"list;", "resultdict;"}) {
    unsigned char* dict = nullptr;
    unsigned char* res = nullptr;
    long dl = 0, rl = 0;
    ASSERT_EQ(Command(command, &dict, &dl, &res, &rl), 0) << command << StatusDump();
    ASSERT_EQ(dl, 36 + 2 * 128) << command;
    EXPECT_EQ(tsl::Load32(dict, 0), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(dict + 36 + 128 + 36), "NAME");
    EXPECT_EQ(TSESS_GetDictRowLength(dict, dl), 12);
    ASSERT_EQ(rl, 8 + 20 + 24) << command;
    EXPECT_EQ(tsl::Load32(res, 0), 1);        // one block
    EXPECT_EQ(tsl::Load32(res, 8 + 4), 2);    // of two rows
    EXPECT_EQ(tsl::Load32(res, 8 + 20), 1);   // first row's ID
    EXPECT_STREQ(reinterpret_cast<const char*>(res + 8 + 20 + 16), "beta");
    std::free(dict);
    std::free(res);
  }
  // Not asking for the outputs is fine too.
  EXPECT_EQ(Command("list;"), 0);
}

TEST_F(SessionMessaging, DictionaryFollowedByStatusIsInvalid) {
  unsigned char* dict = nullptr;
  EXPECT_EQ(Command("dict-then-status;", &dict), -1);
  EXPECT_EQ(dict, nullptr);
  TSL_STATUS last{};
  TSL_GetLastStatus(&last);
  EXPECT_STREQ(last.text, "Error, invalid message received");
  EXPECT_EQ(last.location, 7120050);
}

TEST_F(SessionMessaging, UnansweredCommandTimesOut) {
  EXPECT_EQ(TSESS_ExecuteCommand(s_, nullptr, "silent;", 1000, nullptr, nullptr, nullptr, nullptr), -2);
  EXPECT_TRUE(HasStatus("Error receiving response to Command"));
}

TEST_F(SessionMessaging, FailedCommandTextHidesPasswords) {
  EXPECT_EQ(Command("fail create user bob password = hunter2;"), -1);
  const std::string dump = StatusDump();
  EXPECT_THAT(dump, ::testing::HasSubstr("Error executing cmd: fail create user bob password = ********;"));
  EXPECT_THAT(dump, ::testing::Not(::testing::HasSubstr("hunter2")));
  // The QOR still got the command as typed.
  EXPECT_THAT(qor_.Received(TMSG_TYPE_COMMAND).back(), ::testing::HasSubstr("68756E74657232"));
}

TEST_F(SessionMessaging, StatusCallbackSeesEveryStatusAndArray) {
  struct Seen {
    std::vector<long> kinds;
    std::vector<std::string> texts;
  } seen;
  auto cb = [](void* data, long kind, const void* status, long length) {
    auto* s = static_cast<Seen*>(data);
    s->kinds.push_back(kind);
    if (kind == 1) {
      EXPECT_EQ(length, 140);
      s->texts.push_back(static_cast<const TSL_STATUS*>(status)->text);
    } else {
      s->texts.push_back(std::to_string(tsl::Load32(static_cast<const unsigned char*>(status), 0)) + " entries");
    }
  };
  ASSERT_EQ(TSESS_RegisterCallback(s_, cb, &seen), 0);
  EXPECT_EQ(Command("notify;"), 0);
  EXPECT_EQ(Command("array-ok;"), 0);
  // The unsolicited notice waits in the queue until someone takes it.
  TIPC_MSG* notice = TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, 1000);
  ASSERT_FALSE(TIPC_IsBadPointer(notice));
  TSESS_FreeMessage(notice);
  EXPECT_EQ(seen.kinds, (std::vector<long>{1, 2, 1}));
  EXPECT_EQ(seen.texts, (std::vector<std::string>{"OK", "2 entries", "notice"}));

  // The Ex flag keeps arrays from the callback.
  seen = {};
  TMSG_CMDID id{};
  const TMSG_TRIPLE qor{{7, 0, 0}};
  ASSERT_GT(TSESS_SendMessage(s_, TMSG_TYPE_COMMAND, &id, nullptr, 1, &qor, 10, "array-ok;", 1000), 0);
  TIPC_MSG* r = TSESS_GetMessageEx(s_, TMSGQ_BY_CMDID, &id, 1, 1, 5000, TSESS_GETMSG_NO_STATUSARRAY_CALLBACK);
  ASSERT_FALSE(TIPC_IsBadPointer(r));
  TSESS_FreeMessage(r);
  EXPECT_TRUE(seen.kinds.empty());
}

TEST_F(SessionMessaging, QorDyingMidSessionFailsTheWait) {
  EXPECT_EQ(Command("die;"), -1);
  EXPECT_TRUE(HasStatus("Error receiving response to Command")) << StatusDump();
  EXPECT_NE(qor_.Wait(), 0);
  TSL_ResetStatus(0);
  EXPECT_EQ(TSESS_Logoff(s_, 1000), -1);
  EXPECT_TRUE(HasStatus("LogoffEx Failed!"));
}

TEST_F(SessionMessaging, WaitsEndOnceADisconnectHasStoppedTheReads) {
  // The QOR says DISCONNECT and answers nothing more: reads stand still at the 999, so no
  // answer can come, and the connection's end would never be seen either.
  ASSERT_EQ(Command("disconnect;"), 0) << StatusDump();
  const auto t0 = std::chrono::steady_clock::now();
  TMSG_TRIPLE t{};
  EXPECT_EQ(TSESS_ResolveObject(s_, "QOR1.NUV1", &t, 60000), -1);
  EXPECT_TRUE(HasStatus("Disconnect received: no more messages come on this session!")) << StatusDump();
  TSL_ResetStatus(0);
  EXPECT_TRUE(Is(TSESS_EnumObjNames(s_, nullptr, "*", 60000), -1));
  // Not the time-out: the waits ended as soon as nothing more could come.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
  // Nothing to wait for either: a poller's wait must not spin on the ended connection.
  EXPECT_EQ(TSESS_WaitForInput(s_, 0), -1);
  // Polling still hands out what is queued: the DISCONNECT itself.
  TIPC_MSG* m = TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, 0);
  ASSERT_FALSE(TIPC_IsBadPointer(m));
  EXPECT_EQ(TSESS_GetMessageType(m), TMSG_TYPE_DISCONNECT);
  TSESS_FreeMessage(m);
  TSL_ResetStatus(0);
}

TEST_F(SessionMessaging, SendResultBuildsAResultMessage) {
  std::vector<unsigned char> block(20 + 8, 0);
  const int32_t rows = 2, rowLen = 4, a = 11, b = 22;
  std::memcpy(block.data() + 4, &rows, 4);
  std::memcpy(block.data() + 8, &rowLen, 4);
  std::memcpy(block.data() + 20, &a, 4);
  std::memcpy(block.data() + 24, &b, 4);
  const TMSG_TRIPLE to{{7, 0, 0}};
  TMSG_CMDID id{};
  EXPECT_GT(TSESS_SendResult(s_, &id, nullptr, 1, &to, 1, block.data(), static_cast<long>(block.size()), 5, 1000), 0);
  // Blocks that claim more rows than they hold are refused before anything is sent.
  EXPECT_EQ(TSESS_SendResult(s_, &id, nullptr, 1, &to, 1, block.data(), 24, 5, 1000), -1);
  // A ping behind it shows the QOR read the result first.
  TMSG_CMDID ping{};
  ASSERT_GT(TSESS_SendMessage(s_, TMSG_TYPE_PING, &ping, nullptr, 1, &to, 0, nullptr, 1000), 0);
  TIPC_MSG* r = TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &ping, 1, 1, 5000);
  ASSERT_FALSE(TIPC_IsBadPointer(r));
  TSESS_FreeMessage(r);
  const auto results = qor_.Received(TMSG_TYPE_RESULT);
  ASSERT_EQ(results.size(), 1u);
  const auto data = DataOf(results[0]);
  ASSERT_EQ(data.size(), 8u + 28u);
  EXPECT_EQ(tsl::Load32(data.data(), 0), 1);
  EXPECT_EQ(tsl::Load32(data.data(), 4), 5);
  EXPECT_EQ(tsl::Load32(data.data(), 8 + 24), 22);
}

TEST_F(SessionMessaging, RetryWaitWaitsOnceThenDropsTheQueue) {
  TMSG_CMDID id{};
  const TMSG_TRIPLE qor{{7, 0, 0}};
  ASSERT_GT(TSESS_SendMessage(s_, TMSG_TYPE_PING, &id, nullptr, 1, &qor, 0, nullptr, 1000), 0);
  // Wait for the answer without taking it: it stays queued.
  ASSERT_FALSE(TIPC_IsBadPointer(TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &id, 0, 1, 5000)));

  s_->retryCount = 1;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(TSESS_RetryWait(s_), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(400));
  EXPECT_EQ(s_->retryCount, 2);
  // The second time the queued answer is dropped (and freed: the sanitizer sees leaks).
  EXPECT_EQ(TSESS_RetryWait(s_), 0);
  EXPECT_EQ(s_->retryCount, 0);
  EXPECT_EQ(TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 0, 0), nullptr);
}

}  // namespace
