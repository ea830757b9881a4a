// A result handed over in pieces makes the message one buffer of the same blocks makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmsg/message.h"
#include "tsl/status.h"
#include "wire_bytes.h"

namespace {

using tmsgtest::Bytes;

std::vector<unsigned char> Whole(const TMSG* m) {
  TMSG_HEADER h{};
  TMSG_ReadHeader(m, &h);
  const auto* p = reinterpret_cast<const unsigned char*>(m);
  return {p, p + h.totalLength};
}

bool StackHas(const std::string& fragment) {
  for (const TSL_STATUS& s : tsl::StatusEntries()) {
    if (std::string(s.text).find(fragment) != std::string::npos) return true;
  }
  return false;
}

const TMSG_CMDID kId{7, 9};
const TMSG_TRIPLE kFrom{{1, 2, 3}};
const TMSG_TRIPLE kTo{{10, 11, 12}};

// Three blocks of unlike sizes (one without rows) and rows whose bytes all differ, then a
// few bytes past the last block that no message carries.
Bytes Blocks() {
  Bytes b;
  const uint32_t shapes[3][2] = {{3, 16}, {0, 40}, {2, 7}};
  for (uint32_t k = 0; k < 3; ++k) {
    b.le({k, shapes[k][0], shapes[k][1], 100 + k, 5 + k});
    for (uint32_t i = 0; i < shapes[k][0] * shapes[k][1]; ++i) b.v.push_back(static_cast<unsigned char>(i * 7 + k));
  }
  b.raw({0xAA, 0xBB, 0xCC});
  return b;
}

std::vector<TMSG_PIECE> Cut(const Bytes& b, const std::vector<size_t>& cuts) {
  std::vector<TMSG_PIECE> pieces;
  size_t from = 0;
  for (size_t to : cuts) {
    pieces.push_back({b.v.data() + from, static_cast<long>(to - from)});
    from = to;
  }
  pieces.push_back({b.v.data() + from, static_cast<long>(b.size() - from)});
  return pieces;
}

TEST(ResultPieces, AnyCutGivesTheBytesOfTheWholeBuffer) {
  TSL_ResetStatus(1);
  const Bytes b = Blocks();
  TMSG* whole = TMSG_BuildResultMessage(&kId, nullptr, &kFrom, 1, &kTo, 3, b.v.data(), b.size(), 77);
  ASSERT_NE(whole, nullptr);
  const std::vector<unsigned char> want = Whole(whole);
  TMSG_Free(whole);
  std::vector<size_t> everyByte;
  for (size_t i = 1; i < static_cast<size_t>(b.size()); ++i) everyByte.push_back(i);
  const struct {
    const char* what;
    std::vector<size_t> cuts;
  } cases[] = {
      {"one piece", {}},
      {"a piece per block", {20 + 48, 20 + 48 + 20}},
      {"cuts inside block headers", {5, 13, 68 + 9, 88 + 19}},
      {"empty pieces", {0, 0, 68, 68, 88, 88}},
      {"a byte a piece", everyByte},
      {"the tail apart", {static_cast<size_t>(b.size()) - 3}},
  };
  for (const auto& c : cases) {
    const std::vector<TMSG_PIECE> pieces = Cut(b, c.cuts);
    TMSG* m = TMSG_BuildResultMessagePieces(&kId, nullptr, &kFrom, 1, &kTo, 3, pieces.data(),
                                            static_cast<long>(pieces.size()), 77);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(Whole(m), want) << c.what;
    TMSG_Free(m);
  }
}

TEST(ResultPieces, BlocksLongerThanThePiecesOrBadPiecesAreRefused) {
  const Bytes b = Blocks();
  // The last block's rows cut short: its header claims more than the pieces hold.
  const std::vector<TMSG_PIECE> short_ = {{b.v.data(), 68}, {b.v.data() + 68, 20 + 10}};
  TSL_ResetStatus(1);
  EXPECT_EQ(TMSG_BuildResultMessagePieces(&kId, nullptr, &kFrom, 1, &kTo, 3, short_.data(), 2, 0), nullptr);
  EXPECT_TRUE(StackHas("do not fit"));
  const struct {
    const char* what;
    std::vector<TMSG_PIECE> pieces;
    long count;
  } bad[] = {
      {"no bytes behind a length", {{b.v.data(), 68}, {nullptr, 10}}, 2},
      {"a negative length", {{b.v.data(), 68}, {b.v.data() + 68, -1}}, 2},
      {"no pieces behind a count", {}, 1},
      {"a negative count", {{b.v.data(), 68}}, -1},
  };
  for (const auto& c : bad) {
    TSL_ResetStatus(1);
    EXPECT_EQ(TMSG_BuildResultMessagePieces(&kId, nullptr, &kFrom, 1, &kTo, 1, c.pieces.empty() ? nullptr : c.pieces.data(),
                                            c.count, 0),
              nullptr)
        << c.what;
    EXPECT_TRUE(StackHas("Invalid result blocks")) << c.what;
  }
}

}  // namespace
