#include "vzk/rezov/rezov.h"

#include <openssl/evp.h>
#include <sys/random.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kKeyBytes = 32;
constexpr int kKdfIterations = 10000;
constexpr const char kKdfSalt[] = "vzk-payload-cipher-v1";

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// One deflate and one inflate stream per thread, reset for each buffer: the same bytes as
// compress2 and uncompress2 give, without their state's allocation and set-up each time.
struct DeflateStream {
  z_stream z{};
  bool ready = false;
  ~DeflateStream() {
    if (ready) deflateEnd(&z);
  }
};
struct InflateStream {
  z_stream z{};
  bool ready = false;
  ~InflateStream() {
    if (ready) inflateEnd(&z);
  }
};

struct KitState {
  int initCount = 0;
  bool passwordSet = false;
  std::string password;
  std::string keyFor;  // the password the cached key was derived from
  bool keyValid = false;
  std::array<unsigned char, kKeyBytes> key{};
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx;
  bool ctxKeyed = false;  // ctx holds the key's schedule; each buffer sets only its counter
  uint32_t nonceCounter = 0;
  bool nonceSeeded = false;
  int lastStatus = 0;
};

thread_local KitState g_kit;
thread_local DeflateStream g_deflate;
thread_local InflateStream g_inflate;

bool DeriveKey() {
  if (!g_kit.passwordSet) return false;
  if (g_kit.keyValid && g_kit.keyFor == g_kit.password) return true;
  // Deriving is slow on purpose; a connection keeps one password, so it happens once.
  if (PKCS5_PBKDF2_HMAC(g_kit.password.data(), static_cast<int>(g_kit.password.size()),
                        reinterpret_cast<const unsigned char*>(kKdfSalt), sizeof(kKdfSalt) - 1,
                        kKdfIterations, EVP_sha256(), kKeyBytes, g_kit.key.data()) != 1) {
    g_kit.keyValid = false;
    return false;
  }
  g_kit.keyFor = g_kit.password;
  g_kit.keyValid = true;
  g_kit.ctxKeyed = false;
  return true;
}

// Nonces count up from a random start, so blocks of one thread never share a counter block.
uint32_t NextNonce() {
  if (!g_kit.nonceSeeded) {
    uint32_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) seed = 0x9E3779B9u;
    g_kit.nonceCounter = seed;
    g_kit.nonceSeeded = true;
  }
  return g_kit.nonceCounter++;
}

// Counter block: nonce and CRC big-endian, then a 64-bit block counter from zero. Both ends
// build it from the numbers, so the writer's byte order does not matter.
bool Crypt(unsigned char* buf, int32_t length, uint32_t crc, uint32_t nonce) {
  if (length < 0 || (length > 0 && buf == nullptr)) return false;
  if (!DeriveKey()) return false;
  if (!g_kit.ctx) {
    g_kit.ctx.reset(EVP_CIPHER_CTX_new());
    g_kit.ctxKeyed = false;
  }
  if (!g_kit.ctx) return false;
  unsigned char iv[16] = {};
  for (int i = 0; i < 4; ++i) {
    iv[i] = static_cast<unsigned char>(nonce >> (24 - 8 * i));
    iv[4 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  }
  EVP_CIPHER_CTX* c = g_kit.ctx.get();
  if (!g_kit.ctxKeyed) {
    if (EVP_EncryptInit_ex(c, EVP_aes_256_ctr(), nullptr, g_kit.key.data(), nullptr) != 1) return false;
    g_kit.ctxKeyed = true;
  }
  if (EVP_EncryptInit_ex(c, nullptr, nullptr, nullptr, iv) != 1) {
    g_kit.ctxKeyed = false;
    return false;
  }
  int32_t pos = 0;
  while (pos < length) {
    const int chunk = static_cast<int>(std::min<int32_t>(length - pos, 1 << 30));
    int outLen = 0;
    if (EVP_EncryptUpdate(c, buf + pos, &outLen, buf + pos, chunk) != 1 || outLen != chunk) {
      return false;
    }
    pos += chunk;
  }
  return true;
}

}  // namespace

int cxInit() {
  ++g_kit.initCount;
  return 0;
}

uint16_t cxBuf2BufInit() { return g_kit.initCount > 0 ? 0 : CX_FAILED_BIT; }

int32_t cxBuf2BufCompress(const unsigned char* src, unsigned char* dst, int32_t length) {
  if (src == nullptr || dst == nullptr || length <= 0) return CX_ERR_FAILED;
  z_stream& z = g_deflate.z;
  if (!g_deflate.ready) {
    z = z_stream{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return CX_ERR_FAILED;
    g_deflate.ready = true;
  } else if (deflateReset(&z) != Z_OK) {
    return CX_ERR_FAILED;
  }
  z.next_in = const_cast<unsigned char*>(src);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = dst;
  z.avail_out = static_cast<uInt>(length);
  const int rc = deflate(&z, Z_FINISH);
  if (rc == Z_OK || rc == Z_BUF_ERROR) return CX_ERR_NOT_SMALLER;  // the output room ran out
  if (rc != Z_STREAM_END) return CX_ERR_FAILED;
  const uLong outLen = z.total_out;
  if (outLen >= static_cast<uLong>(length)) return CX_ERR_NOT_SMALLER;
  return static_cast<int32_t>(outLen);
}

int32_t cxBuf2BufExpand(const unsigned char* src, unsigned char* dst, int32_t workLength,
                        int32_t storedLength) {
  if (src == nullptr || dst == nullptr || workLength <= 0 || storedLength <= 0) {
    return CX_ERR_FAILED;
  }
  z_stream& z = g_inflate.z;
  if (!g_inflate.ready) {
    z = z_stream{};
    if (inflateInit(&z) != Z_OK) return CX_ERR_FAILED;
    g_inflate.ready = true;
  } else if (inflateReset(&z) != Z_OK) {
    return CX_ERR_FAILED;
  }
  z.next_in = const_cast<unsigned char*>(src);
  z.avail_in = static_cast<uInt>(storedLength);
  z.next_out = dst;
  z.avail_out = static_cast<uInt>(workLength);
  // The whole stored block makes exactly the whole work length, and nothing is left over.
  const int rc = inflate(&z, Z_FINISH);
  if (rc != Z_STREAM_END || z.total_out != static_cast<uLong>(workLength) ||
      z.total_in != static_cast<uLong>(storedLength)) {
    return CX_ERR_FAILED;
  }
  return workLength;
}

uint32_t cxBufCRC32(const unsigned char* buf, int32_t length) {
  if (buf == nullptr || length <= 0) return static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  return static_cast<uint32_t>(crc32(0L, buf, static_cast<uInt>(length)));
}

int cxSetPassword(const char* password) {
  if (password == nullptr) return -1;
  g_kit.password = password;
  g_kit.passwordSet = true;
  return 0;
}

uint32_t cxBufEncrypt(unsigned char* buf, int32_t length, uint32_t crc) {
  const uint32_t nonce = NextNonce();
  g_kit.lastStatus = 0;
  if (!Crypt(buf, length, crc, nonce)) {
    // Never leave the bytes readable when enciphering failed.
    if (buf != nullptr && length > 0) std::memset(buf, 0, static_cast<size_t>(length));
    g_kit.lastStatus = CX_ERR_FAILED;
  }
  return nonce;
}

uint16_t cxBufDecrypt(unsigned char* buf, int32_t length, uint32_t crc, uint32_t check) {
  if (!Crypt(buf, length, crc, check)) return CX_FAILED_BIT;
  if (cxBufCRC32(buf, length) != crc) return CX_FAILED_BIT | 1;
  return 0;
}

int cxLastStatus() { return g_kit.lastStatus; }

void cxBuf2BufClose() {}

void cxCleanup() {
  if (g_kit.initCount > 0) --g_kit.initCount;
}
