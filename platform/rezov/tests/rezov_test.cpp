#include "vzk/rezov/rezov.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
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

// The packed bytes are zlib's own at its fastest level, call after call (the stream is
// kept between calls): what another build of the layer writes or reads stays the same.
TEST(RezovCompress, EveryCallGivesTheBytesOfCompress2AndExpandsThem) {
  std::mt19937 gen(11);
  for (int call = 0; call < 40; ++call) {
    std::string text;
    const int rows = 1 + static_cast<int>(gen() % 400);
    for (int i = 0; i < rows; ++i) text += "row " + std::to_string(gen() % 9) + " value " + std::to_string(i % 5) + ";";
    const auto src = Bytes(text);
    const int32_t n = static_cast<int32_t>(src.size());
    std::vector<unsigned char> ours(src.size()), theirs(src.size() + 64);
    const int32_t stored = cxBuf2BufCompress(src.data(), ours.data(), n);
    uLongf theirLen = theirs.size();
    ASSERT_EQ(compress2(theirs.data(), &theirLen, src.data(), src.size(), Z_BEST_SPEED), Z_OK);
    if (theirLen >= src.size()) {
      EXPECT_EQ(stored, CX_ERR_NOT_SMALLER) << call;
      continue;
    }
    ASSERT_EQ(stored, static_cast<int32_t>(theirLen)) << call;
    EXPECT_EQ(std::vector<unsigned char>(ours.begin(), ours.begin() + stored),
              std::vector<unsigned char>(theirs.begin(), theirs.begin() + stored)) << call;
    std::vector<unsigned char> back(src.size());
    EXPECT_EQ(cxBuf2BufExpand(ours.data(), back.data(), n, stored), n) << call;
    EXPECT_EQ(back, src) << call;
    // A damaged block between good ones leaves the next call sound.
    ours[0] ^= 0xFF;
    EXPECT_EQ(cxBuf2BufExpand(ours.data(), back.data(), n, stored), CX_ERR_FAILED) << call;
  }
}

// AES-256 in counter mode with the key from PBKDF2 (SHA-256) of the password and the counter
// block nonce, CRC (both big-endian) and a zero block count, computed here on its own.
std::vector<unsigned char> Reference(const std::string& password, std::vector<unsigned char> plain, uint32_t crc,
                                     uint32_t nonce) {
  static const char kSalt[] = "vzk-payload-cipher-v1";
  unsigned char key[32];
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                              reinterpret_cast<const unsigned char*>(kSalt), sizeof kSalt - 1, 10000, EVP_sha256(),
                              32, key), 1);
  unsigned char iv[16] = {};
  for (int i = 0; i < 4; ++i) {
    iv[i] = static_cast<unsigned char>(nonce >> (24 - 8 * i));
    iv[4 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  }
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  int len = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(c, EVP_aes_256_ctr(), nullptr, key, iv), 1);
  EXPECT_EQ(EVP_EncryptUpdate(c, plain.data(), &len, plain.data(), static_cast<int>(plain.size())), 1);
  EVP_CIPHER_CTX_free(c);
  return plain;
}

// Each block's bytes, whatever came before it (the same password, another one and back).
TEST(RezovCipher, EveryBlockIsAes256CtrUnderItsOwnCounterBlock) {
  const std::string passwords[] = {"first secret", "first secret", "second one", "first secret"};
  uint32_t previous = 0;
  bool first = true;
  for (const std::string& password : passwords) {
    ASSERT_EQ(cxSetPassword(password.c_str()), 0);
    for (size_t size : {1u, 15u, 16u, 17u, 100u, 4099u}) {
      const auto plain = RandomBytes(size, static_cast<uint32_t>(size));
      const int32_t n = static_cast<int32_t>(size);
      const uint32_t crc = cxBufCRC32(plain.data(), n);
      auto buf = plain;
      const uint32_t nonce = cxBufEncrypt(buf.data(), n, crc);
      ASSERT_EQ(cxLastStatus(), 0);
      EXPECT_EQ(buf, Reference(password, plain, crc, nonce)) << password << " " << size;
      if (!first) EXPECT_EQ(nonce, previous + 1);
      first = false;
      previous = nonce;
      EXPECT_EQ(cxBufDecrypt(buf.data(), n, crc, nonce), 0);
      EXPECT_EQ(buf, plain);
    }
  }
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
