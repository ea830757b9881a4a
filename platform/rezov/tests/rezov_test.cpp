#include "vzk/rezov/rezov.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<unsigned char> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

TEST(RezovCrc, MatchesTheStandardCheckValue) {
  const auto v = Bytes("123456789");
  EXPECT_EQ(cxBufCRC32(v.data(), static_cast<int32_t>(v.size())), 0xCBF43926u);
}

TEST(RezovCompress, OutputIsAZlibStreamAndExpandsBack) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "row " + std::to_string(i % 7) + " value;";
  const auto src = Bytes(text);
  const int32_t n = static_cast<int32_t>(src.size());
  std::vector<unsigned char> dst(src.size());
  ASSERT_EQ(cxInit(), 0);
  ASSERT_EQ(cxBuf2BufInit() & CX_FAILED_BIT, 0);
  const int32_t stored = cxBuf2BufCompress(src.data(), dst.data(), n);
  ASSERT_GT(stored, 0);
  ASSERT_LT(stored, n);

  // zlib itself reads what we wrote.
  std::vector<unsigned char> plain(src.size());
  uLongf plainLen = plain.size();
  ASSERT_EQ(uncompress(plain.data(), &plainLen, dst.data(), static_cast<uLong>(stored)), Z_OK);
  EXPECT_EQ(plainLen, src.size());
  EXPECT_EQ(plain, src);

  std::vector<unsigned char> back(src.size());
  EXPECT_EQ(cxBuf2BufExpand(dst.data(), back.data(), n, stored), n);
  EXPECT_EQ(back, src);
  cxBuf2BufClose();
  cxCleanup();
}

TEST(RezovCompress, IncompressibleAndDamagedInput) {
  const auto src = RandomBytes(4096, 7);
  std::vector<unsigned char> dst(src.size());
  EXPECT_EQ(cxBuf2BufCompress(src.data(), dst.data(), 4096), CX_ERR_NOT_SMALLER);
  EXPECT_EQ(cxBuf2BufCompress(src.data(), dst.data(), 0), CX_ERR_FAILED);

  std::vector<unsigned char> zeros(1000, 0), packed(1000), out(1000);
  const int32_t stored = cxBuf2BufCompress(zeros.data(), packed.data(), 1000);
  ASSERT_GT(stored, 0);
  // Wrong expected size, truncated input and flipped bytes all fail.
  EXPECT_EQ(cxBuf2BufExpand(packed.data(), out.data(), 999, stored), CX_ERR_FAILED);
  EXPECT_EQ(cxBuf2BufExpand(packed.data(), out.data(), 1000, stored - 1), CX_ERR_FAILED);
  packed[stored / 2] ^= 0x5A;
  packed[stored - 1] ^= 0x5A;
  EXPECT_EQ(cxBuf2BufExpand(packed.data(), out.data(), 1000, stored), CX_ERR_FAILED);
}

TEST(RezovCipher, RoundTripWrongPasswordAndDamage) {
  const auto plain = Bytes("the quick brown fox jumps over the lazy dog, twice over");
  const int32_t n = static_cast<int32_t>(plain.size());
  const uint32_t crc = cxBufCRC32(plain.data(), n);

  auto buf = plain;
  ASSERT_EQ(cxSetPassword("%j; Qv ?=^z+-!"), 0);
  const uint32_t check = cxBufEncrypt(buf.data(), n, crc);
  ASSERT_EQ(cxLastStatus(), 0);
  EXPECT_NE(buf, plain);

  // The same bytes enciphered again look different: each block has its own nonce.
  auto again = plain;
  const uint32_t check2 = cxBufEncrypt(again.data(), n, crc);
  EXPECT_NE(check, check2);
  EXPECT_NE(again, buf);

  auto good = buf;
  EXPECT_EQ(cxBufDecrypt(good.data(), n, crc, check), 0);
  EXPECT_EQ(good, plain);

  auto damaged = buf;
  damaged[3] ^= 1;
  EXPECT_NE(cxBufDecrypt(damaged.data(), n, crc, check) & CX_FAILED_BIT, 0);

  auto wrongCheck = buf;
  EXPECT_NE(cxBufDecrypt(wrongCheck.data(), n, crc, check + 1) & CX_FAILED_BIT, 0);

  ASSERT_EQ(cxSetPassword("another secret"), 0);
  auto wrongPassword = buf;
  EXPECT_NE(cxBufDecrypt(wrongPassword.data(), n, crc, check) & CX_FAILED_BIT, 0);
}

}  // namespace
