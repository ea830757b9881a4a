#include "tmsg/queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loopback.h"
#include "tmsg/message.h"
#include "tsl/status.h"

namespace {

bool StackHas(const std::string& fragment) {
  for (const TSL_STATUS& s : tsl::StatusEntries()) {
    if (std::string(s.text).find(fragment) != std::string::npos) return true;
  }
  return false;
}

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    ASSERT_TRUE(tmsgtest::Connect(p_));
    out_ = TMSGQ_Create(10);
    in_ = TMSGQ_Create(10);
    ASSERT_EQ(TMSGQ_AttachIPC(out_, p_.client), 0);
    ASSERT_EQ(TMSGQ_AttachIPC(in_, p_.server), 0);
  }
  void TearDown() override {
    TMSGQ_Free(out_, 1);
    TMSGQ_Free(in_, 1);
  }
  // Sends a message of the type with command id (7, seq).
  void Send(long type, int32_t seq) {
    const TMSG_CMDID id{7, seq};
    const std::string text = "m" + std::to_string(seq);
    TMSG* m = TMSG_BuildMessage(type, &id, nullptr, nullptr, 1, &to_, static_cast<long>(text.size()) + 1,
                                text.c_str());
    const long written = TMSG_SendMessage(out_, m, 1000);
    ASSERT_GT(written, 0);
    sent_ += static_cast<int>(TIPC_FRAME_PREFIX + written);
    TMSG_Free(m);
  }
  // Reads until n messages arrived or two seconds passed; gives the count.
  long ReadAll(long n) {
    long got = 0;
    for (int i = 0; i < 200 && got < n; ++i) {
      const long r = TMSGQ_Read(in_, 10);
      if (r < 0) return r;
      got += r;
    }
    return got;
  }
  static int32_t Seq(TIPC_MSG* m) {
    TMSG_HEADER h{};
    TMSG_ReadHeader(TMSG_GetHeader(m), &h);
    return h.cmdId.sequence;
  }
  // Takes by the method and gives the sequence, 0 for none; frees removed messages.
  int32_t Take(int method, int remove, int32_t seq = 0) {
    const TMSG_CMDID id{7, seq};
    TIPC_MSG* m = TMSG_GetMessage(in_, method, &id, remove, 0);
    if (m == nullptr) return 0;
    if (TIPC_IsBadPointer(m)) return -1;
    const int32_t s = Seq(m);
    if (remove) TMSG_FreeMessage(m);
    return s;
  }
  tmsgtest::Pair p_;
  int sent_ = 0;  // bytes on the wire since the connection was made
  HTMSGQ out_ = nullptr;
  HTMSGQ in_ = nullptr;
  TMSG_TRIPLE to_{{1, 0, 0}};
};

TEST_F(Queue, BurstArrivesInOneReadInOrder) {
  for (int i = 1; i <= 3; ++i) Send(TMSG_TYPE_COMMAND, i);
  ASSERT_TRUE(tmsgtest::WaitArrived(p_.server, sent_));
  EXPECT_EQ(TMSGQ_Read(in_, 0), 3);
  EXPECT_EQ(Take(TMSGQ_NEXT, 0), 0);  // the cursor is on the newest message
  EXPECT_EQ(Take(TMSGQ_OLDEST, 0), 1);
  EXPECT_EQ(Take(TMSGQ_NEXT, 0), 2);
  EXPECT_EQ(Take(TMSGQ_NEXT, 0), 3);
  EXPECT_EQ(Take(TMSGQ_NEXT, 0), 0);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 1);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 2);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 3);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 0);
  EXPECT_EQ(TMSGQ_Read(in_, 0), 0);
}

TEST_F(Queue, GrowsByTenAndKeepsArrivalOrder) {
  for (int i = 1; i <= 25; ++i) Send(TMSG_TYPE_COMMAND, i);
  EXPECT_EQ(ReadAll(25), 25);
  EXPECT_EQ(TMSGQ_GetCapacity(in_), 30);
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(Take(TMSGQ_OLDEST, 1), i);
  EXPECT_EQ(TMSGQ_Resize(in_, 5), 0);
  Send(TMSG_TYPE_COMMAND, 1);
  Send(TMSG_TYPE_COMMAND, 2);
  EXPECT_EQ(ReadAll(2), 2);
  EXPECT_EQ(TMSGQ_Resize(in_, 1), -1);
  EXPECT_TRUE(StackHas("Queue not truncated, entries in use > lSize"));
}

TEST_F(Queue, TakeByCommandId) {
  for (int i = 1; i <= 3; ++i) Send(TMSG_TYPE_COMMAND, i);
  EXPECT_EQ(ReadAll(3), 3);
  EXPECT_EQ(Take(TMSGQ_BY_CMDID, 0, 9), 0);
  EXPECT_EQ(Take(TMSGQ_BY_CMDID, 1, 2), 2);
  // The cursor is on the third message, which has no successor.
  EXPECT_EQ(Take(TMSGQ_NEXT, 0), 0);
  EXPECT_EQ(Take(TMSGQ_BY_CMDID, 0, 3), 3);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 1);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 3);
  EXPECT_EQ(Take(5, 0), -1);
  EXPECT_TRUE(StackHas("Invalid access method specified!"));
}

TEST_F(Queue, TakeByTypeLeavesTheOthersInTheirOrder) {
  Send(TMSG_TYPE_COMMAND, 1);
  Send(TMSG_TYPE_RESOLVE, 2);
  Send(TMSG_TYPE_COMMAND, 3);
  Send(TMSG_TYPE_RESOLVE, 4);
  ASSERT_TRUE(tmsgtest::WaitArrived(p_.server, sent_));
  // Refresh reads what arrived.
  TIPC_MSG* peek = TMSG_GetMessageOfType(in_, TMSG_TYPE_RESOLVE, 0, 1);
  ASSERT_FALSE(TIPC_IsBadPointer(peek));
  EXPECT_EQ(Seq(peek), 2);
  const auto take = [&](long type) {
    TIPC_MSG* m = TMSG_GetMessageOfType(in_, type, 1, 0);
    if (m == nullptr) return 0;
    const int32_t s = Seq(m);
    TMSG_FreeMessage(m);
    return s;
  };
  EXPECT_EQ(take(TMSG_TYPE_RESOLVE), 2);
  EXPECT_EQ(take(TMSG_TYPE_RESOLVE), 4);
  EXPECT_EQ(take(TMSG_TYPE_RESOLVE), 0);
  // The last message went: the tail moved back, and a new one links in after the others.
  Send(TMSG_TYPE_RESOLVE, 5);
  EXPECT_EQ(ReadAll(1), 1);
  for (int32_t seq : {1, 3, 5}) EXPECT_EQ(Take(TMSGQ_OLDEST, 1), seq);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 0);
  EXPECT_TRUE(TIPC_IsBadPointer(TMSG_GetMessageOfType(nullptr, TMSG_TYPE_COMMAND, 1, 0)));
}

TEST_F(Queue, NextWithRemoveKeepsTheCursorBehind) {
  for (int i = 1; i <= 4; ++i) Send(TMSG_TYPE_COMMAND, i);
  EXPECT_EQ(ReadAll(4), 4);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 0), 1);
  EXPECT_EQ(Take(TMSGQ_NEXT, 1), 2);
  EXPECT_EQ(Take(TMSGQ_NEXT, 1), 3);
  EXPECT_EQ(Take(TMSGQ_NEXT, 1), 4);
  EXPECT_EQ(Take(TMSGQ_NEXT, 1), 0);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 1);
  Send(TMSG_TYPE_COMMAND, 5);
  EXPECT_EQ(ReadAll(1), 1);  // the tail moved back correctly: the new one links in
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 5);
}

TEST_F(Queue, DisconnectEndsReading) {
  Send(TMSG_TYPE_COMMAND, 1);
  Send(TMSG_TYPE_DISCONNECT, 2);
  Send(TMSG_TYPE_COMMAND, 3);
  ASSERT_TRUE(tmsgtest::WaitArrived(p_.server, sent_));  // the third is there to be read, yet is not
  EXPECT_EQ(ReadAll(2), 2);
  EXPECT_EQ(TMSGQ_Read(in_, 0), 0);
  EXPECT_EQ(TMSGQ_Read(in_, 50), 0);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 1);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 2);
  TMSGQ_Reset(in_, 1);
  EXPECT_EQ(ReadAll(1), 1);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 3);
}

TEST_F(Queue, ReadingResumesAfterARefusedDisconnectKeepingTheQueue) {
  Send(TMSG_TYPE_COMMAND, 1);
  Send(TMSG_TYPE_DISCONNECT, 2);
  Send(TMSG_TYPE_COMMAND, 3);
  ASSERT_TRUE(tmsgtest::WaitArrived(p_.server, sent_));  // the third has arrived too
  EXPECT_EQ(ReadAll(2), 2);
  EXPECT_EQ(TMSGQ_Read(in_, 0), 0);
  EXPECT_EQ(TMSGQ_ResumeReading(in_), 0);
  EXPECT_EQ(ReadAll(1), 1);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 1);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 2);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 3);
  EXPECT_EQ(TMSGQ_ResumeReading(nullptr), -1);
}

TEST_F(Queue, BadMessagesAreDroppedAndReadingGoesOn) {
  // A frame that is no message, then one whose total length disagrees with its frame.
  ASSERT_EQ(TIPC_Writemsg(p_.client, "not a message at all, just some bytes; long enough for a header.", 64, 1000), 64);
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_COMMAND, nullptr, nullptr, nullptr, 0, nullptr, 4, "abc");
  std::vector<unsigned char> bytes(reinterpret_cast<unsigned char*>(m), reinterpret_cast<unsigned char*>(m) + 64);
  TMSG_Free(m);
  bytes.push_back(0);  // one byte more than the message says
  const unsigned char be[] = {0x40, 0x79, 0xD5, 0x92};
  std::copy(be, be + 4, bytes.begin());
  bytes[8] = 0; bytes[9] = 0; bytes[10] = 0; bytes[11] = 64;
  ASSERT_EQ(TIPC_Writemsg(p_.client, bytes.data(), 65, 1000), 65);
  Send(TMSG_TYPE_COMMAND, 4);
  EXPECT_EQ(ReadAll(1), 1);
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 4);
  EXPECT_TRUE(StackHas("dropped"));
}

TEST_F(Queue, BrokenConnectionKeepsWhatWasQueued) {
  Send(TMSG_TYPE_COMMAND, 1);
  EXPECT_EQ(ReadAll(1), 1);
  TIPC_Close(p_.client);
  ASSERT_EQ(TIPC_WaitReadable(p_.server, 30000), 1);  // the end of the stream has arrived
  EXPECT_EQ(TMSGQ_Read(in_, 0), -1);
  EXPECT_TRUE(StackHas("Error reading from HTIPC!"));
  TIPC_MSG* m = TMSG_GetMessage(in_, TMSGQ_BY_CMDID, nullptr, 1, 1);
  EXPECT_EQ(m, reinterpret_cast<TIPC_MSG*>(-1));
  EXPECT_TRUE(StackHas("Warning: attempt to refresh TMSG queue failed"));
  EXPECT_EQ(Take(TMSGQ_OLDEST, 1), 1);
}

TEST_F(Queue, NullArguments) {
  EXPECT_EQ(TMSGQ_Read(nullptr, 0), -1);
  EXPECT_TRUE(StackHas("Null HTMSGQ specified!"));
  EXPECT_EQ(TMSGQ_AttachIPC(in_, nullptr), -1);
  EXPECT_TRUE(StackHas("Null HTIPC specified!"));
  EXPECT_EQ(TMSG_GetMessage(nullptr, 1, nullptr, 0, 0), reinterpret_cast<TIPC_MSG*>(-1));
  EXPECT_EQ(TMSGQ_DetachIPC(in_, 1, 1), 0);
  EXPECT_EQ(TMSGQ_Read(in_, 0), -1);
}

}  // namespace
