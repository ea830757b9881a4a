#include "tmsg/payload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tmsg/ipc.h"
#include "tsl/bytes.h"

namespace {

struct Block {
  unsigned char* p = nullptr;
  long len = 0;
  ~Block() { std::free(p); }
};

std::vector<unsigned char> Unpack(const unsigned char* b, long len, int* rc) {
  unsigned char* out = nullptr;
  long n = -1;
  *rc = TIPC_UnpackPayload(1, b, len, &out, &n);
  std::vector<unsigned char> v;
  if (*rc == 0) v.assign(out, out + n);
  std::free(out);
  return v;
}

class Payload : public ::testing::Test {
 protected:
  void TearDown() override { TIPC_SetPayloadPassword(nullptr); }
};

TEST_F(Payload, FiveBytesUseAWorkAreaOf32) {
  Block b;
  ASSERT_EQ(TIPC_PackPayload(1, "hello", 5, &b.p, &b.len), 0);
  EXPECT_EQ(tsl::Load32(b.p, 0), 0);   // little-endian writer
  EXPECT_EQ(tsl::Load32(b.p, 12), 5);   // unpacked length
  EXPECT_EQ(tsl::Load32(b.p, 16), 32);  // work length
  const int32_t stored = tsl::Load32(b.p, 20);
  EXPECT_EQ(b.len, 24 + std::abs(stored));
  unsigned char* out = nullptr;
  long n = 0;
  ASSERT_EQ(TIPC_UnpackPayload(1, b.p, b.len, &out, &n), 0);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::memcmp(out, "hello", 5), 0);
  for (int i = 5; i < 32; ++i) EXPECT_EQ(out[i], 0) << i;  // the buffer is the work area
  std::free(out);
}

TEST_F(Payload, CompressibleAndIncompressiblePayloads) {
  std::vector<unsigned char> text(20000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<unsigned char>("abcdefgh"[i % 8]);
  std::mt19937 gen(42);
  std::vector<unsigned char> noise(5000);
  for (auto& c : noise) c = static_cast<unsigned char>(gen());

  Block t;
  ASSERT_EQ(TIPC_PackPayload(1, text.data(), static_cast<long>(text.size()), &t.p, &t.len), 0);
  EXPECT_GT(tsl::Load32(t.p, 20), 0);
  EXPECT_LT(t.len, 2000);
  int rc;
  EXPECT_EQ(Unpack(t.p, t.len, &rc), text);
  EXPECT_EQ(rc, 0);

  Block r;
  ASSERT_EQ(TIPC_PackPayload(1, noise.data(), 5000, &r.p, &r.len), 0);
  EXPECT_EQ(tsl::Load32(r.p, 20), -5000);  // stored uncompressed: minus the work length
  EXPECT_EQ(r.len, 24 + 5000);
  EXPECT_NE(std::memcmp(r.p + 24, noise.data(), 5000), 0);  // but enciphered
  EXPECT_EQ(Unpack(r.p, r.len, &rc), noise);
  EXPECT_EQ(rc, 0);

  Block z;
  ASSERT_EQ(TIPC_PackPayload(1, nullptr, 0, &z.p, &z.len), 0);
  EXPECT_EQ(Unpack(z.p, z.len, &rc).size(), 0u);
  EXPECT_EQ(rc, 0);
}

TEST_F(Payload, BlockFromABigEndianWriter) {
  // What a big-endian writer produces: the same block with its six words in its order.
  std::string text(3000, 'q');
  Block b;
  ASSERT_EQ(TIPC_PackPayload(1, text.data(), 3000, &b.p, &b.len), 0);
  for (int i = 0; i < 6; ++i) tsl::Store32(b.p, 4 * i, TIPC_SwapLong(tsl::Load32(b.p, 4 * i)));
  tsl::Store32(b.p, 0, TIPC_SwapLong(1));
  EXPECT_EQ(b.p[3], 1);
  int rc;
  const auto out = Unpack(b.p, b.len, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), text);
}

TEST_F(Payload, WrongPasswordFails) {
  Block b;
  ASSERT_EQ(TIPC_PackPayload(1, "secret data for you", 19, &b.p, &b.len), 0);
  ASSERT_EQ(TIPC_SetPayloadPassword("0123456789abcd"), 0);
  int rc;
  Unpack(b.p, b.len, &rc);
  EXPECT_EQ(rc, -1);
  TIPC_SetPayloadPassword(nullptr);
  Unpack(b.p, b.len, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(TIPC_SetPayloadPassword(""), -1);
}

TEST_F(Payload, DamagedHeadersAreRefusedBeforeUse) {
  std::string text(4000, 'x');
  Block good;
  ASSERT_EQ(TIPC_PackPayload(1, text.data(), 4000, &good.p, &good.len), 0);
  const int32_t stored = tsl::Load32(good.p, 20);
  ASSERT_GT(stored, 0);
  struct Case {
    const char* what;
    int word;
    int32_t value;
    long lenDelta;
  };
  const Case cases[] = {
      {"stored length beyond the block", 5, stored + 100, 0},
      {"stored length zero", 5, 0, 0},
      {"stored length most negative", 5, INT32_MIN, 0},
      {"work length not the unpacked length", 4, 5000, 0},
      {"huge claimed payload", 3, 0x7FFFFFF0, 0},
      {"huge work from a tiny block", 3, 60000000, 0},
      {"negative unpacked length", 3, -1, 0},
      {"unknown byte-order flag", 0, 7, 0},
      {"block shorter than its stored bytes", 5, stored, -1},
      {"trailing bytes after the block", 5, stored, 0},
      {"crc changed", 2, 12345, 0},
      {"check value changed", 1, 12345, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> b(good.p, good.p + good.len);
    tsl::Store32(b.data(), 4 * c.word, c.value);
    if (c.word == 3 && c.value > 0) tsl::Store32(b.data(), 4 * 4, c.value);
    long len = good.len + c.lenDelta;
    if (std::string(c.what) == "trailing bytes after the block") {
      b.push_back(0);
      len = static_cast<long>(b.size());
    }
    int rc;
    Unpack(b.data(), len, &rc);
    EXPECT_EQ(rc, -1);
  }
  int rc;
  Unpack(good.p, 10, &rc);
  EXPECT_EQ(rc, -1);
  unsigned char* out = nullptr;
  long n = 0;
  EXPECT_EQ(TIPC_PackPayload(0, "x", 1, &out, &n), -1);
  EXPECT_EQ(TIPC_UnpackPayload(2, good.p, good.len, &out, &n), -1);
}

TEST_F(Payload, SwapLong) {
  EXPECT_EQ(TIPC_SwapLong(0x01020304), 0x04030201);
  EXPECT_EQ(TIPC_SwapLong(static_cast<int32_t>(0xFF000000u)), 0xFF);
}

}  // namespace
