#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loopback.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tsl/status.h"
#include "wire_bytes.h"

namespace {

using tmsgtest::Bytes;

bool StackHas(const std::string& fragment) {
  for (const TSL_STATUS& s : tsl::StatusEntries()) {
    if (std::string(s.text).find(fragment) != std::string::npos) return true;
  }
  return false;
}

std::vector<unsigned char> MsgBytes(const TMSG* m, long n) {
  const auto* p = reinterpret_cast<const unsigned char*>(m);
  return {p, p + n};
}

std::vector<unsigned char> DataOf(TMSG* m) {
  TMSG_HEADER h{};
  TMSG_ReadHeader(m, &h);
  unsigned char* d = TMSG_GetDataPtr(m);
  return {d, d + h.dataLength};
}

// A message from a big-endian sender: header in host order, data as given, flag 1.
TMSG* Foreign(long type, const Bytes& data) {
  const TMSG_TRIPLE from{{1, 2, 3}};
  TMSG* m = TMSG_BuildMessage(type, nullptr, nullptr, &from, 0, nullptr, data.size(), data.v.data());
  const int32_t one = 1;
  std::memcpy(reinterpret_cast<unsigned char*>(m) + 24, &one, 4);
  return m;
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override { TSL_ResetStatus(1); }
};

TEST_F(Messages, BuildLaysOutTheHeader) {
  const TMSG_CMDID id{7, 9};
  const TMSG_TRIPLE from{{1, 2, 3}};
  const TMSG_TRIPLE to{{10, 11, 12}};
  const int32_t slot = 0x11223344;
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_COMMAND, &id, &slot, &from, 1, &to, 5, "hello");
  ASSERT_NE(m, nullptr);
  const auto expected = Bytes()
                            .le({0x4079D592, 0, 77, 501, 7, 9, 0, 68, 5, 72, 1, 2, 3, 1, 10, 11, 12})
                            .le({0x11223344})
                            .text("hello", 5);
  EXPECT_EQ(MsgBytes(m, 77), expected.v);
  TMSG_Free(m);

  // Two blocks of 3 rows of 16 bytes.
  Bytes blocks;
  for (int b = 0; b < 2; ++b) blocks.le({static_cast<uint32_t>(b), 3, 16, 100, 5}).zeros(48);
  TMSG* r = TMSG_BuildResultMessage(&id, nullptr, &from, 1, &to, 2, blocks.v.data(), blocks.size(), 77);
  ASSERT_NE(r, nullptr);
  TMSG_HEADER h{};
  TMSG_ReadHeader(r, &h);
  EXPECT_EQ(h.type, 320);
  EXPECT_EQ(h.dataLength, 144);
  EXPECT_EQ(h.totalLength, 72 + 144);
  Bytes expectedData;
  expectedData.le({2, 77});
  expectedData.v.insert(expectedData.v.end(), blocks.v.begin(), blocks.v.end());
  EXPECT_EQ(DataOf(r), expectedData.v);
  TMSG_Free(r);
  // Blocks that claim more rows than were handed over are refused.
  EXPECT_EQ(TMSG_BuildResultMessage(&id, nullptr, &from, 1, &to, 3, blocks.v.data(), blocks.size(), 0), nullptr);
}

class Wire : public Messages {
 protected:
  void SetUp() override {
    Messages::SetUp();
    listener_ = tmsgtest::Listener();
    ASSERT_NE(listener_, nullptr);
    raw_ = tmsgtest::RawClient(tmsgtest::PortOf(listener_));
    ASSERT_GE(raw_, 0);
    ASSERT_GT(TIPC_Accept(listener_, &conn_, 2000), 0);
    q_ = TMSGQ_Create(10);
    TMSGQ_AttachIPC(q_, conn_);
  }
  void TearDown() override {
    TMSGQ_Free(q_, 1);
    close(raw_);
    TIPC_Free(conn_);
    TIPC_Free(listener_);
  }
  std::vector<unsigned char> ReadRaw(size_t n) {
    std::vector<unsigned char> v(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = read(raw_, v.data() + got, n - got);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    v.resize(got);
    return v;
  }
  TIPC_MSG* Receive() {
    for (int i = 0; i < 200; ++i) {
      if (TMSGQ_Read(q_, 10) < 0) return nullptr;
      TIPC_MSG* m = TMSG_GetMessage(q_, TMSGQ_OLDEST, nullptr, 1, 0);
      if (m != nullptr) return m;
    }
    return nullptr;
  }
  HTIPC listener_ = nullptr;
  HTIPC conn_ = nullptr;
  HTMSGQ q_ = nullptr;
  int raw_ = -1;
};

TEST_F(Wire, SentHeaderIsInNetworkOrder) {
  const TMSG_CMDID id{7, 9};
  const TMSG_TRIPLE from{{1, 2, 3}};
  const TMSG_TRIPLE to{{10, 11, 12}};
  const int32_t slot = 0x11223344;
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_COMMAND, &id, &slot, &from, 1, &to, 5, "hello");
  ASSERT_EQ(TMSG_SendMessage(q_, m, 1000), 77);
  TMSG_Free(m);
  const auto expected = Bytes()
                            .raw({0x20, 0x71, 0xD9, 0xB3, 0, 0, 0, 77})
                            .be({0x4079D592, 0, 77, 501, 7, 9, 0, 68, 5, 72, 1, 2, 3, 1, 10, 11, 12})
                            .le({0x11223344})
                            .text("hello", 5);
  EXPECT_EQ(ReadRaw(expected.v.size()), expected.v);
}

TEST_F(Wire, NoTriplesSwapsOnlyWholeWordsInsideTheMessage) {
  // n = 0 and 5 data bytes: the three "triple" words overlap the slot and the data, and the
  // last of them would run past the 65-byte message.
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_COMMAND, nullptr, nullptr, nullptr, 0, nullptr, 5, "ABCDE");
  ASSERT_EQ(TMSG_SendMessage(q_, m, 1000), 65);
  TMSG_Free(m);
  const auto expected = Bytes()
                            .raw({0x20, 0x71, 0xD9, 0xB3, 0, 0, 0, 65})
                            .be({0x4079D592, 0, 65, 501, 0, 0, 0, 56, 5, 60, 0, 0, 0, 0})
                            .be({0})
                            .raw({'D', 'C', 'B', 'A', 'E'});
  const auto wire = ReadRaw(expected.v.size());
  EXPECT_EQ(wire, expected.v);
  // Sent back, the receiver restores the data.
  ASSERT_TRUE(tmsgtest::WriteAll(raw_, wire.data(), wire.size()));
  TIPC_MSG* got = Receive();
  ASSERT_NE(got, nullptr);
  TMSG* g = TMSG_GetHeader(got);
  EXPECT_EQ(DataOf(g), Bytes().text("ABCDE", 5).v);
  TMSG_FreeMessage(got);
}

TEST_F(Wire, ReceivedStatusFromABigEndianSender) {
  const auto data = Bytes().be({1001010, 0xFFFFFFFF, 5}).text("disk full", 128);
  const long total = 60 + 12 + data.size();
  const auto frame = Bytes()
                         .raw({0x20, 0x71, 0xD9, 0xB3})
                         .be({static_cast<uint32_t>(total)})
                         .be({0x4079D592, 0, static_cast<uint32_t>(total), 120, 33, 44, 1, 68,
                              static_cast<uint32_t>(data.size()), 72, 5, 6, 7, 1, 8, 9, 10})
                         .be({0});
  std::vector<unsigned char> all = frame.v;
  all.insert(all.end(), data.v.begin(), data.v.end());
  ASSERT_TRUE(tmsgtest::WriteAll(raw_, all.data(), all.size()));
  TIPC_MSG* got = Receive();
  ASSERT_NE(got, nullptr);
  TMSG* m = TMSG_GetHeader(got);
  TMSG_HEADER h{};
  TMSG_ReadHeader(m, &h);
  EXPECT_EQ(h.type, 120);
  EXPECT_EQ(h.cmdId.session, 33);
  EXPECT_EQ(h.cmdId.sequence, 44);
  EXPECT_EQ(h.sender.w[2], 7);
  TMSG_TRIPLE to{};
  ASSERT_EQ(TMSG_GetDestination(m, 0, &to), 0);
  EXPECT_EQ(to.w[0], 8);
  ASSERT_EQ(TMSG_ConvertData(m), 0);
  EXPECT_EQ(DataOf(m), Bytes().le({1001010, 0xFFFFFFFF, 5}).text("disk full", 128).v);
  TMSG_ReadHeader(m, &h);
  EXPECT_EQ(h.byteOrder, 0);
  TMSG_FreeMessage(got);
}

struct ConvCase {
  const char* what;
  long type;
  Bytes in;        // as the big-endian sender wrote it
  Bytes expected;  // in this host's (little-endian) order
};

TEST_F(Messages, DataConversionByType) {
  const std::string text = "object";
  std::vector<ConvCase> cases;
  cases.push_back({"status 91", 91, Bytes().be({1, 2, 3}).text("ok", 128), Bytes().le({1, 2, 3}).text("ok", 128)});
  cases.push_back({"status 111", 111, Bytes().be({4, 5, 6}).text("", 128), Bytes().le({4, 5, 6}).text("", 128)});
  cases.push_back({"status array of 2", 122,
                   Bytes().be({2, 7}).be({1, 2, 3}).text("a", 128).be({4, 5, 6}).text("b", 128).zeros(140),
                   Bytes().le({2, 7}).le({1, 2, 3}).text("a", 128).le({4, 5, 6}).text("b", 128).zeros(140)});
  cases.push_back({"status array of 0", 122, Bytes().be({0, 7}).be({1, 2, 3}).zeros(128),
                   Bytes().le({0, 7}).be({1, 2, 3}).zeros(128)});
  cases.push_back({"status report", 124, Bytes().be({1, 2, 3, 4, 5, 6}).zeros(128),
                   Bytes().le({1, 2}).be({3, 4, 5}).le({6}).zeros(128)});
  cases.push_back({"encrypt", 211, Bytes().be({1}), Bytes().le({1})});
  cases.push_back({"begin synch", 502, Bytes().be({0x01020304, 9}), Bytes().le({0x01020304}).be({9})});
  cases.push_back({"end synch", 503, Bytes().be({5}), Bytes().le({5})});
  cases.push_back({"dictionary", 300,
                   Bytes().be({1, 1, 2, 1, 0, 0, 0, 0, 0}).be({3, 5, 0, 4, 8, 0, 0, 0, 0}).text("CPU", 60).text("", 32),
                   Bytes().le({1, 1, 2, 1, 0, 0, 0, 0, 0}).le({3, 5, 0, 4, 8, 0, 0, 0, 0}).text("CPU", 60).text("", 32)});
  cases.push_back({"event", 340, Bytes().be({1, 2, 0, 0, 32, 0, 0, 0}).text(text, 7),
                   Bytes().le({1, 2, 0, 0, 32, 0, 0, 0}).text(text, 7)});
  cases.push_back({"alert", 350, Bytes().be({11, 2, 99, 24, 27, 30}).text("ab", 3).text("cd", 3).text("ef", 3),
                   Bytes().le({11, 2, 99, 24, 27, 30}).text("ab", 3).text("cd", 3).text("ef", 3)});
  cases.push_back({"version", 360, Bytes().be({2, 0, 8, 1, 77}), Bytes().le({2, 0, 8, 1}).be({77})});
  cases.push_back({"version 361", 361, Bytes().be({2, 0, 8, 1}), Bytes().le({2, 0, 8, 1})});
  cases.push_back({"dialog, word 0 not zero", 530, Bytes().be({7, 1, 2, 3}).text("T", 4),
                   Bytes().le({7}).be({1, 2, 3}).text("T", 4)});
  cases.push_back({"dialog", 530, Bytes().be({0, 1, 2, 3}).text("T", 4), Bytes().le({0, 1, 2, 3}).text("T", 4)});
  cases.push_back({"dialog answer", 540, Bytes().be({0, 12, 1, 3}).text("ok", 3), Bytes().le({0, 12, 1, 3}).text("ok", 3)});
  Bytes c550in, c550out, c560in, c560out;
  for (uint32_t i = 0; i < 32; ++i) {
    c550in.be({i + 100});
    c550out.le({i + 100});
  }
  for (uint32_t i = 0; i < 27; ++i) {
    c560in.be({i + 200});
    c560out.le({i + 200});
  }
  c560in.be({0xAABBCCDD});
  c560out.be({0xAABBCCDD});
  cases.push_back({"credentials", 550, c550in, c550out});
  cases.push_back({"credentials answer", 560, c560in, c560out});
  cases.push_back({"login carries text", 100, Bytes().text("user", 32).text("pw", 32).text("", 32),
                   Bytes().text("user", 32).text("pw", 32).text("", 32)});

  for (const ConvCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMSG* m = Foreign(c.type, c.in);
    ASSERT_EQ(TMSG_ConvertData(m), 0);
    EXPECT_EQ(DataOf(m), c.expected.v);
    TMSG_HEADER h{};
    TMSG_ReadHeader(m, &h);
    EXPECT_EQ(h.byteOrder, c.type == 100 ? 1 : 0);  // text types leave the flag alone
    if (c.type != 100) {
      ASSERT_EQ(TMSG_ConvertData(m), 0);  // a second call does nothing
      EXPECT_EQ(DataOf(m), c.expected.v);
    }
    TMSG_Free(m);

    // In host order already: nothing changes, for every type.
    TMSG* same = TMSG_BuildMessage(c.type, nullptr, nullptr, nullptr, 0, nullptr, c.in.size(), c.in.v.data());
    ASSERT_EQ(TMSG_ConvertData(same), 0);
    EXPECT_EQ(DataOf(same), c.in.v);
    TMSG_Free(same);
  }
}

TEST_F(Messages, ResultWithDictionaryConvertsEveryCell) {
  // Columns: LONG at 0 (4), SHORT x2 at 4 (4), DOUBLE at 8 (8), STRING at 16 (4); 2 rows.
  Bytes dictBe, dictLe;
  dictBe.be({4, 1, 2, 1, 0, 0, 0, 0, 0});
  dictLe.le({4, 1, 2, 1, 0, 0, 0, 0, 0});
  const uint32_t cols[4][3] = {{3, 4, 0}, {1, 4, 4}, {6, 8, 8}, {11, 4, 16}};
  for (const auto& c : cols) {
    dictBe.be({c[0], 5, 0, c[1], 8, 0, 0, c[2], 0}).text("col", 60).text("", 32);
    dictLe.le({c[0], 5, 0, c[1], 8, 0, 0, c[2], 0}).text("col", 60).text("", 32);
  }
  const uint32_t offset = 4 + static_cast<uint32_t>(dictBe.size());
  Bytes in, out;
  in.be({offset});
  out.le({offset});
  in.v.insert(in.v.end(), dictBe.v.begin(), dictBe.v.end());
  out.v.insert(out.v.end(), dictLe.v.begin(), dictLe.v.end());
  in.be({1, 0xABCD}).be({0, 2, 20, 1000, 500});
  out.le({1, 0xABCD}).le({0, 2, 20, 1000, 500});
  for (int r = 0; r < 2; ++r) {
    in.be({static_cast<uint32_t>(r + 1)}).raw({0x00, 0x01, 0x00, 0x02})
        .raw({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}).text("abc", 4);
    out.le({static_cast<uint32_t>(r + 1)}).raw({0x01, 0x00, 0x02, 0x00})
        .raw({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}).text("abc", 4);
  }
  TMSG* m = Foreign(TMSG_TYPE_RESULTDICT, in);
  ASSERT_EQ(TMSG_ConvertData(m), 0);
  EXPECT_EQ(DataOf(m), out.v);
  TMSG_Free(m);

  // The same rows as a 320 message, converted with the (host-order) dictionary.
  Bytes result, resultLe;
  result.v.assign(in.v.begin() + offset, in.v.end());
  resultLe.v.assign(out.v.begin() + offset, out.v.end());
  TMSG* r = Foreign(TMSG_TYPE_RESULT, result);
  EXPECT_EQ(TMSG_ConvertData(r), -2);
  EXPECT_TRUE(StackHas("Unknown Message Type (320)!"));
  ASSERT_EQ(TMSG_ConvertResult(r, dictLe.v.data(), dictLe.size()), 0);
  EXPECT_EQ(DataOf(r), resultLe.v);
  ASSERT_EQ(TMSG_ConvertResult(r, dictLe.v.data(), dictLe.size()), 0);  // already host order
  EXPECT_EQ(DataOf(r), resultLe.v);
  TMSG_Free(r);
}

TEST_F(Messages, ColumnSizeRulesAndTypes) {
  struct Case {
    uint32_t type, size;
    int rc;
    const char* text;
  };
  const Case cases[] = {
      {6, 12, -1, "Dictionary Invalid Size, Column 0, Type 6, Size 12"},
      {1, 3, -1, "Dictionary Invalid Size, Column 0, Type 1, Size 3"},
      {4, 6, -1, "Dictionary Invalid Size, Column 0, Type 4, Size 6"},
      {9, 16, -1, "Dictionary Invalid Size, Column 0, Type 9, Size 16"},
      {14, 4, -1, "Invalid Column Type 14"},
      {3, 40, -1, "Column 0 lies outside the row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TSL_ResetStatus(1);
    Bytes dict;
    dict.le({1, 1, 2, 1, 0, 0, 0, 0, 0}).le({c.type, 5, 0, c.size, 8, 0, 0, 0, 0}).text("c", 92);
    Bytes block;
    block.be({0, 1, 24, 0, 0}).zeros(24);
    EXPECT_EQ(TMSG_ConvertBlock(block.v.data(), block.size(), dict.v.data(), dict.size()), c.rc);
    EXPECT_TRUE(StackHas(c.text));
  }
}

struct BadCase {
  const char* what;
  long type;
  Bytes data;
  const char* text;
};

TEST_F(Messages, ValidationRejectsCountsAndOffsetsOutsideTheData) {
  std::vector<BadCase> cases;
  cases.push_back({"short status", 120, Bytes().le({1, 2, 3}), "layout needs 140"});
  cases.push_back({"status array count", 122, Bytes().le({3, 0}).zeros(140 * 2), "3 status entries do not fit"});
  cases.push_back({"negative status count", 122, Bytes().le({0xFFFFFFFF, 0}), "status entries do not fit"});
  cases.push_back({"dictionary columns", 300, Bytes().le({2, 1, 2, 1, 0, 0, 0, 0, 0}).zeros(128), "2 columns"});
  cases.push_back({"result dict offset", 310, Bytes().le({9999}).le({0, 1, 2, 1, 0, 0, 0, 0, 0}).le({0, 0}),
                   "result offset 9999"});
  cases.push_back({"result dict overlap", 310, Bytes().le({8}).le({0, 1, 2, 1, 0, 0, 0, 0, 0}).le({0, 0}),
                   "dictionary of 4 bytes"});
  cases.push_back({"result dict cell", 310,
                   Bytes().le({168}).le({1, 1, 2, 1, 0, 0, 0, 0, 0}).le({3, 5, 0, 4, 8, 0, 0, 6, 0}).zeros(92)
                       .le({1, 0}).le({0, 1, 8, 0, 0}).zeros(8),
                   "column 0 (offset 6, size 4) lies outside rows of 8 bytes"});
  cases.push_back({"result blocks", 320, Bytes().le({2, 0}).le({0, 1, 8, 0, 0}).zeros(8), "block 1 of 2"});
  cases.push_back({"result rows", 320, Bytes().le({1, 0}).le({0, 0x10000, 0x10000, 0, 0}), "rows of block 0"});
  cases.push_back({"event text offset", 340, Bytes().le({1, 0, 0, 0, 500, 0, 0, 0}), "word 4"});
  cases.push_back({"event text offset in fixed part", 340, Bytes().le({1, 0, 0, 0, 8, 0, 0, 0}).text("x", 2), "word 4"});
  cases.push_back({"event text without end", 340, Bytes().le({1, 0, 0, 0, 32, 0, 0, 0}).raw({'a', 'b'}), "word 4"});
  cases.push_back({"alert offset", 350, Bytes().le({1, 2, 3, 24, 0, 99}).text("x", 2), "word 5"});
  cases.push_back({"dialog answer text", 540, Bytes().le({0, 1, 1, 50}).text("x", 2), "answer text of 50"});
  cases.push_back({"login record", 90, Bytes().text("user", 32), "layout needs 96"});
  cases.push_back({"credentials", 550, Bytes().zeros(64), "layout needs 128"});
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSL_ResetStatus(1);
    TMSG* m = TMSG_BuildMessage(c.type, nullptr, nullptr, nullptr, 0, nullptr, c.data.size(), c.data.v.data());
    TMSG_HEADER h{};
    TMSG_ReadHeader(m, &h);
    EXPECT_EQ(TMSG_ValidateMessage(m, h.totalLength), -1);
    EXPECT_TRUE(StackHas(c.text)) << tsl::StatusEntries().front().text;
    // Converting from the other byte order refuses it as well, before touching the data.
    if (c.type != 90) {
      TSL_ResetStatus(1);
      Bytes swapped = c.data;
      for (size_t i = 0; i + 4 <= swapped.v.size(); i += 4) {
        std::swap(swapped.v[i], swapped.v[i + 3]);
        std::swap(swapped.v[i + 1], swapped.v[i + 2]);
      }
      TMSG* f = Foreign(c.type, swapped);
      const int rc = TMSG_ConvertData(f);
      EXPECT_EQ(rc, c.type == 320 ? -2 : -1);
      TMSG_Free(f);
    }
    TMSG_Free(m);
  }
}

TEST_F(Messages, HeaderChecks) {
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_PING, nullptr, nullptr, nullptr, 2,
                              std::vector<TMSG_TRIPLE>(2).data(), 4, "ping");
  const long total = 60 + 24 + 4;
  EXPECT_EQ(TMSG_ValidateMessage(m, total), 0);
  EXPECT_EQ(TMSG_ValidateMessage(m, total + 1), -1);
  EXPECT_TRUE(StackHas("differs from its frame of 89 bytes"));
  auto* b = reinterpret_cast<unsigned char*>(m);
  struct Poke {
    int word;
    int32_t value;
    const char* text;
  };
  const Poke pokes[] = {
      {0, 0x12345678, "not a valid TMSG"},
      {13, 3, "3 destination triples does not fit"},
      {13, -1, "-1 destination triples"},
      {9, 60, "Message offsets do not fit"},
      {8, 5, "Message offsets do not fit"},
      {6, 2, "byte-order flag 2"},
  };
  for (const Poke& p : pokes) {
    SCOPED_TRACE(p.text);
    TSL_ResetStatus(1);
    int32_t old;
    std::memcpy(&old, b + 4 * p.word, 4);
    std::memcpy(b + 4 * p.word, &p.value, 4);
    EXPECT_EQ(TMSG_ValidateMessage(m, total), -1);
    EXPECT_TRUE(StackHas(p.text));
    std::memcpy(b + 4 * p.word, &old, 4);
  }
  TMSG_Free(m);

  // A frame whose triple count runs past it is refused before its header is touched.
  auto frame = Bytes().be({0x4079D592, 0, 68, 192, 0, 0, 0, 56, 0, 60, 0, 0, 0, 1000}).zeros(12);
  const auto before = frame.v;
  TIPC_MSG rec{static_cast<int32_t>(frame.size()), frame.v.data()};
  EXPECT_EQ(TMSG_AcceptFrame(&rec), -1);
  EXPECT_EQ(frame.v, before);
  TIPC_MSG tiny{20, frame.v.data()};
  EXPECT_EQ(TMSG_AcceptFrame(&tiny), -1);
}

TEST_F(Messages, HandlesAndWrapping) {
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_SHUTDOWN, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
  TIPC_MSG* h = TMSG_WrapMessage(m);
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  EXPECT_EQ(TIPC_GetMsgSize(h), 60);
  EXPECT_EQ(TMSG_GetHeader(h), m);
  TMSG_FreeMessage(h);
  EXPECT_EQ(TMSG_WrapMessage(nullptr), reinterpret_cast<TIPC_MSG*>(-1));
  EXPECT_EQ(TMSG_GetHeader(nullptr), reinterpret_cast<TMSG*>(-1));
  EXPECT_TRUE(StackHas("Invalid HTMSG specified!"));
  unsigned char junk[64] = {1, 2, 3};
  TIPC_MSG bad{64, junk};
  EXPECT_EQ(TMSG_GetHeader(&bad), reinterpret_cast<TMSG*>(-1));
  EXPECT_TRUE(StackHas("IPC Message is not a valid TMSG!"));
  EXPECT_EQ(TMSG_SendMessage(nullptr, nullptr, 0), -1);
  EXPECT_TRUE(StackHas("Null HTMSGQ specified!"));
  HTMSGQ q = TMSGQ_Create(1);
  TIPC_MSG fake{64, junk};
  EXPECT_EQ(TMSG_SendMessage(q, reinterpret_cast<TMSG*>(fake.data), 0), -1);
  EXPECT_TRUE(StackHas("Invalid signiture in TMSG!"));
  TMSGQ_Free(q, 1);
}

}  // namespace
