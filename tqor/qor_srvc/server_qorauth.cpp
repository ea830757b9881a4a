// The proofs of the QOR-to-QOR login: HMAC-SHA256 over fresh nonces, keyed by the secret.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <strings.h>
#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "tqor/server_guard.h"

bool TQOR_NewNonce(unsigned char out[TQOR_NONCE_BYTES]) {
  size_t got = 0;
  while (got < TQOR_NONCE_BYTES) {
    const ssize_t n = getrandom(out + got, TQOR_NONCE_BYTES - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

void TQOR_LoginProof(const std::string& secret, const char* role, const unsigned char* loginNonce,
                     const unsigned char* answerNonce, const std::string& name, unsigned char out[TQOR_PROOF_BYTES]) {
  // The secret compares without case, so it keys the proof in one case.
  std::string key = secret;
  for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string upper = name;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string data = "vzk qor login ";
  data += role != nullptr ? role : "";
  data.push_back('\0');
  data.append(reinterpret_cast<const char*>(loginNonce), TQOR_NONCE_BYTES);
  data.append(reinterpret_cast<const char*>(answerNonce), TQOR_NONCE_BYTES);
  data += upper;
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
           data.size(), out, &length) == nullptr ||
      length != TQOR_PROOF_BYTES)
    std::memset(out, 0, TQOR_PROOF_BYTES);
  OPENSSL_cleanse(key.data(), key.size());
}

bool TQOR_SameProof(const unsigned char* a, const unsigned char* b) {
  static const unsigned char kZero[TQOR_PROOF_BYTES] = {};
  // A proof that could not be made is all zeros and proves nothing.
  if (CRYPTO_memcmp(a, kZero, TQOR_PROOF_BYTES) == 0) return false;
  return CRYPTO_memcmp(a, b, TQOR_PROOF_BYTES) == 0;
}

std::string TQOR_Hex(const unsigned char* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

bool TQOR_Unhex(const std::string& text, unsigned char* out, size_t n) {
  if (text.size() != 2 * n) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < n; ++i) {
    const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return true;
}
