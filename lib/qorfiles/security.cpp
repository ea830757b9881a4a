// The security store over the multi-field record layer of the keyed file.
#include "qorfiles/security.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "tsl/keyfile/records.h"
#include "tsl/scrambler.h"

namespace {

constexpr int kRecordBufferSize = 642;
constexpr int kBitTextSize = 4;

// Index numbers of the store.
constexpr int kUserIndex = 1;
constexpr int kGroupIndex = 2;
constexpr int kCapNameIndex = 3;
constexpr int kCapBitIndex = 4;
constexpr int kPairIndex = 5;
constexpr int kTripleIndex = 6;

// Copies a bounded text into a field buffer of size bytes, cut to leave room for the NUL.
void PutText(char* field, size_t size, const char* text, size_t textWidth) {
  std::memset(field, 0, size);
  if (text == nullptr) return;
  const size_t n = std::min(strnlen(text, textWidth), size - 1);
  std::memcpy(field, text, n);
}

// Copies a field buffer into a caller's field of width bytes (NUL-terminated when it fits).
void GetText(char* out, size_t width, const char* field, size_t size) {
  std::memset(out, 0, width);
  std::memcpy(out, field, std::min(strnlen(field, size), width - 1));
}

void Lower(char* s, size_t width) {
  for (size_t i = 0; i < width && s[i] != '\0'; ++i)
    s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
}

std::string Bounded(const char* s, size_t width) { return std::string(s, strnlen(s, width)); }

}  // namespace

struct TSEC_CONTEXT {
  KFCB fcb;
  unsigned char record[kRecordBufferSize] = {};

  char userName[TSEC_NAME_SIZE] = {};
  char userPassword[TSEC_NAME_SIZE] = {};
  char userGroup[TSEC_NAME_SIZE] = {};
  int32_t userMask = 0;

  char groupName[TSEC_NAME_SIZE] = {};
  int32_t groupMask = 0;

  char capBit[kBitTextSize] = {};
  char capName[TSEC_NAME_SIZE] = {};

  char pairKey[TSEC_KEY_SIZE] = {};
  int32_t pairValue = 0;

  char tripleKey[TSEC_KEY_SIZE] = {};
  int32_t tripleValue1 = 0;
  int32_t tripleValue2 = 0;

  fielddesc users[5] = {
      {'S', 0, 'U', TSEC_NAME_SIZE, kUserIndex, userName},
      {'S', 'N', 'N', TSEC_NAME_SIZE, 0, userPassword},
      {'S', 'N', 'N', TSEC_NAME_SIZE, 0, userGroup},
      {'L', 'N', 'N', 4, 0, &userMask},
      {'E', 0, 0, 0, 0, nullptr},
  };
  fielddesc groups[3] = {
      {'S', 0, 'U', TSEC_NAME_SIZE, kGroupIndex, groupName},
      {'L', 'N', 'N', 4, 0, &groupMask},
      {'E', 0, 0, 0, 0, nullptr},
  };
  fielddesc caps[3] = {
      {'S', 0, 'D', kBitTextSize, kCapBitIndex, capBit},
      {'S', 0, 'U', TSEC_NAME_SIZE, kCapNameIndex, capName},
      {'E', 0, 0, 0, 0, nullptr},
  };
  fielddesc pairs[3] = {
      {'S', 0, 'U', TSEC_KEY_SIZE, kPairIndex, pairKey},
      {'L', 'N', 'N', 4, 0, &pairValue},
      {'E', 0, 0, 0, 0, nullptr},
  };
  fielddesc triples[4] = {
      {'S', 0, 'U', TSEC_KEY_SIZE, kTripleIndex, tripleKey},
      {'L', 'N', 'N', 4, 0, &tripleValue1},
      {'L', 'N', 'N', 4, 0, &tripleValue2},
      {'E', 0, 0, 0, 0, nullptr},
  };

  TSEC_CONTEXT() = default;
  TSEC_CONTEXT(const TSEC_CONTEXT&) = delete;
  TSEC_CONTEXT& operator=(const TSEC_CONTEXT&) = delete;
};

namespace {

fielddesc* ListOf(TSEC_CONTEXT* c, long kind) {
  switch (kind) {
    case TSEC_KIND_USER: return c->users;
    case TSEC_KIND_GROUP: return c->groups;
    case TSEC_KIND_CAP:
    case TSEC_KIND_CAPBIT: return c->caps;
    case TSEC_KIND_PAIR: return c->pairs;
    case TSEC_KIND_TRIPLE: return c->triples;
    default: return nullptr;
  }
}

int IndexOf(long kind) {
  switch (kind) {
    case TSEC_KIND_USER: return kUserIndex;
    case TSEC_KIND_GROUP: return kGroupIndex;
    case TSEC_KIND_CAP: return kCapNameIndex;
    case TSEC_KIND_CAPBIT: return kCapBitIndex;
    case TSEC_KIND_PAIR: return kPairIndex;
    case TSEC_KIND_TRIPLE: return kTripleIndex;
    default: return 0;
  }
}

// The key text of a pair or triple; false when it is too long for its field (such a key
// can be neither stored nor found).
bool PairKey(const TSEC_PAIR* p, char* key) {
  const std::string k = Bounded(p->first, TSEC_NAME_SIZE) + "~" + Bounded(p->second, TSEC_NAME_SIZE);
  if (k.size() >= static_cast<size_t>(TSEC_KEY_SIZE)) return false;
  PutText(key, TSEC_KEY_SIZE, k.c_str(), k.size());
  return true;
}

bool TripleKey(const TSEC_TRIPLE* t, char* key) {
  const std::string k = std::to_string(t->number) + "~" + Bounded(t->name, TSEC_TRIPLE_NAME_SIZE) + "~" +
                        Bounded(t->text, TSEC_KEY_SIZE);
  if (k.size() >= static_cast<size_t>(TSEC_KEY_SIZE)) return false;
  PutText(key, TSEC_KEY_SIZE, k.c_str(), k.size());
  return true;
}

bool BitText(int32_t bit, char* out) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(bit));
  if (n <= 0 || n >= kBitTextSize) return false;
  PutText(out, kBitTextSize, buf, static_cast<size_t>(n));
  return true;
}

// Puts the key of a caller's record into the context's key field. lowerInPlace lowers
// a user's name in the caller's own record first, as the user lookup does.
bool StageKey(TSEC_CONTEXT* c, long kind, void* record, bool lowerInPlace) {
  switch (kind) {
    case TSEC_KIND_USER: {
      auto* u = static_cast<TSEC_USER*>(record);
      if (lowerInPlace) Lower(u->name, TSEC_NAME_SIZE);
      PutText(c->userName, TSEC_NAME_SIZE, u->name, TSEC_NAME_SIZE);
      Lower(c->userName, TSEC_NAME_SIZE);
      return true;
    }
    case TSEC_KIND_GROUP:
      PutText(c->groupName, TSEC_NAME_SIZE, static_cast<TSEC_GROUP*>(record)->name, TSEC_NAME_SIZE);
      return true;
    case TSEC_KIND_CAP:
      PutText(c->capName, TSEC_NAME_SIZE, static_cast<TSEC_CAP*>(record)->name, TSEC_NAME_SIZE);
      return true;
    case TSEC_KIND_CAPBIT: return BitText(static_cast<TSEC_CAP*>(record)->bit, c->capBit);
    case TSEC_KIND_PAIR: return PairKey(static_cast<TSEC_PAIR*>(record), c->pairKey);
    case TSEC_KIND_TRIPLE: return TripleKey(static_cast<TSEC_TRIPLE*>(record), c->tripleKey);
    default: return false;
  }
}

const char* KeyOf(TSEC_CONTEXT* c, long kind) {
  switch (kind) {
    case TSEC_KIND_USER: return c->userName;
    case TSEC_KIND_GROUP: return c->groupName;
    case TSEC_KIND_CAP: return c->capName;
    case TSEC_KIND_CAPBIT: return c->capBit;
    case TSEC_KIND_PAIR: return c->pairKey;
    case TSEC_KIND_TRIPLE: return c->tripleKey;
    default: return nullptr;
  }
}

// The fields other than the key from a caller's record.
bool StageValues(TSEC_CONTEXT* c, long kind, const void* record) {
  switch (kind) {
    case TSEC_KIND_USER: {
      const auto* u = static_cast<const TSEC_USER*>(record);
      PutText(c->userPassword, TSEC_NAME_SIZE, u->password, TSEC_NAME_SIZE);
      PutText(c->userGroup, TSEC_NAME_SIZE, u->group, TSEC_NAME_SIZE);
      c->userMask = static_cast<int32_t>(u->mask);
      return true;
    }
    case TSEC_KIND_GROUP:
      c->groupMask = static_cast<int32_t>(static_cast<const TSEC_GROUP*>(record)->mask);
      return true;
    case TSEC_KIND_CAP: return BitText(static_cast<const TSEC_CAP*>(record)->bit, c->capBit);
    case TSEC_KIND_PAIR:
      c->pairValue = static_cast<const TSEC_PAIR*>(record)->value;
      return true;
    case TSEC_KIND_TRIPLE: {
      const auto* t = static_cast<const TSEC_TRIPLE*>(record);
      c->tripleValue1 = t->value1;
      c->tripleValue2 = t->value2;
      return true;
    }
    default: return false;
  }
}

void FillRecord(TSEC_CONTEXT* c, long kind, void* record) {
  switch (kind) {
    case TSEC_KIND_USER: {
      auto* u = static_cast<TSEC_USER*>(record);
      GetText(u->password, TSEC_NAME_SIZE, c->userPassword, TSEC_NAME_SIZE);
      GetText(u->group, TSEC_NAME_SIZE, c->userGroup, TSEC_NAME_SIZE);
      u->mask = static_cast<uint32_t>(c->userMask);
      break;
    }
    case TSEC_KIND_GROUP: static_cast<TSEC_GROUP*>(record)->mask = static_cast<uint32_t>(c->groupMask); break;
    case TSEC_KIND_CAP:
      static_cast<TSEC_CAP*>(record)->bit = static_cast<int32_t>(std::strtol(Bounded(c->capBit, kBitTextSize).c_str(), nullptr, 10));
      break;
    case TSEC_KIND_CAPBIT:
      GetText(static_cast<TSEC_CAP*>(record)->name, TSEC_NAME_SIZE, c->capName, TSEC_NAME_SIZE);
      break;
    case TSEC_KIND_PAIR: static_cast<TSEC_PAIR*>(record)->value = c->pairValue; break;
    case TSEC_KIND_TRIPLE: {
      auto* t = static_cast<TSEC_TRIPLE*>(record);
      t->value1 = c->tripleValue1;
      t->value2 = c->tripleValue2;
      break;
    }
    default: break;
  }
}

// Positions on the record with the staged key: 0 found, 1 not found, -1 failure.
int Find(TSEC_CONTEXT* c, long kind) {
  const int rc = cidfind(&c->fcb, IndexOf(kind), KeyOf(c, kind), 0, KF_FIND_EQ);
  if (rc == 0) return 0;
  return rc == KF_NOTFOUND ? 1 : -1;
}

bool Changeable(long kind) {
  return kind == TSEC_KIND_USER || kind == TSEC_KIND_GROUP || kind == TSEC_KIND_CAP || kind == TSEC_KIND_PAIR ||
         kind == TSEC_KIND_TRIPLE;
}

void AddReserved(TSEC_CONTEXT* c) {
  static const struct {
    const char* name;
    int32_t bit;
  } kReserved[] = {{"admin", TSEC_CAP_ADMIN}, {"config", TSEC_CAP_CONFIG}, {"user", TSEC_CAP_USER}};
  for (const auto& r : kReserved) {
    TSEC_CAP cap{};
    PutText(cap.name, sizeof cap.name, r.name, std::strlen(r.name));
    cap.bit = r.bit;
    TSEC_Add(c, TSEC_KIND_CAP, &cap);  // one that exists stays as it is
  }
}

}  // namespace

void TSEC_ScramblePassword(const char* plain, char out[TSEC_NAME_SIZE]) {
  PutText(out, TSEC_NAME_SIZE, plain, TSEC_NAME_SIZE);
  const long n = static_cast<long>(strnlen(out, TSEC_NAME_SIZE));
  TSL_CryptString(out, n, 0);
  TSL_CryptString(out, n, 1);
}

void TSEC_UnscramblePassword(const char scrambled[TSEC_NAME_SIZE], char plain[TSEC_NAME_SIZE]) {
  PutText(plain, TSEC_NAME_SIZE, scrambled, TSEC_NAME_SIZE);
  const long n = static_cast<long>(strnlen(plain, TSEC_NAME_SIZE));
  TSL_CryptString(plain, n, 1);
  TSL_CryptString(plain, n, 0);
}

namespace {

constexpr char kHashMark = '$';
constexpr size_t kIterDigits = 2;
constexpr size_t kSaltChars = 10;
constexpr size_t kHashChars = 18;
constexpr size_t kHashedLength = 1 + kIterDigits + kSaltChars + kHashChars;  // 31
constexpr const char kAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
std::atomic<long> gIterationThousands{20};

int AlphabetIndex(char c) {
  const char* p = std::strchr(kAlphabet, c);
  return c != '\0' && p != nullptr ? static_cast<int>(p - kAlphabet) : -1;
}

// The hash part for a password, salt and iteration count: kHashChars characters of the
// alphabet, six bits each, from the derived key.
bool Derive(const char* plain, const char* salt, long iterations, char* out) {
  unsigned char key[16];
  const size_t n = strnlen(plain, TSEC_NAME_SIZE - 1);
  if (PKCS5_PBKDF2_HMAC(plain, static_cast<int>(n), reinterpret_cast<const unsigned char*>(salt),
                        static_cast<int>(kSaltChars), static_cast<int>(iterations), EVP_sha256(), sizeof key,
                        key) != 1)
    return false;
  uint32_t bits = 0;
  int have = 0;
  size_t k = 0;
  for (size_t i = 0; i < kHashChars; ++i) {
    if (have < 6) {
      bits = (bits << 8) | key[k++];
      have += 8;
    }
    out[i] = kAlphabet[(bits >> (have - 6)) & 63];
    have -= 6;
  }
  OPENSSL_cleanse(key, sizeof key);
  return true;
}

}  // namespace

void TSEC_SetHashIterations(long iterations) {
  const long thousands = std::clamp((iterations + 999) / 1000, 1L, 4095L);
  gIterationThousands.store(thousands);
}

long TSEC_GetHashIterations() { return gIterationThousands.load() * 1000; }

bool TSEC_IsHashedPassword(const char stored[TSEC_NAME_SIZE]) {
  if (strnlen(stored, TSEC_NAME_SIZE) != kHashedLength || stored[0] != kHashMark) return false;
  for (size_t i = 1; i < kHashedLength; ++i)
    if (AlphabetIndex(stored[i]) < 0) return false;
  return true;
}

bool TSEC_HashPassword(const char* plain, char out[TSEC_NAME_SIZE]) {
  std::memset(out, 0, TSEC_NAME_SIZE);
  unsigned char random[kSaltChars];
  size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    got += static_cast<size_t>(n);
  }
  const long thousands = gIterationThousands.load();
  char form[kHashedLength + 1] = {};
  form[0] = kHashMark;
  form[1] = kAlphabet[(thousands >> 6) & 63];
  form[2] = kAlphabet[thousands & 63];
  for (size_t i = 0; i < kSaltChars; ++i) form[1 + kIterDigits + i] = kAlphabet[random[i] & 63];
  if (!Derive(plain != nullptr ? plain : "", form + 1 + kIterDigits, thousands * 1000,
              form + 1 + kIterDigits + kSaltChars))
    return false;
  std::memcpy(out, form, kHashedLength);
  return true;
}

int TSEC_CheckPassword(const char* plain, const char stored[TSEC_NAME_SIZE], int* rehash) {
  if (rehash != nullptr) *rehash = 0;
  if (plain == nullptr || stored == nullptr) return 0;
  if (TSEC_IsHashedPassword(stored)) {
    const long thousands = AlphabetIndex(stored[1]) * 64 + AlphabetIndex(stored[2]);
    if (thousands < 1) return 0;
    char hash[kHashChars];
    if (!Derive(plain, stored + 1 + kIterDigits, thousands * 1000, hash)) return 0;
    const bool same = CRYPTO_memcmp(hash, stored + 1 + kIterDigits + kSaltChars, kHashChars) == 0;
    OPENSSL_cleanse(hash, sizeof hash);
    return same ? 1 : 0;
  }
  // The scrambled form of an old store: compared as the text it was stored as.
  char given[TSEC_NAME_SIZE];
  TSEC_ScramblePassword(plain, given);
  const size_t n = strnlen(given, TSEC_NAME_SIZE);
  const bool same = n == strnlen(stored, TSEC_NAME_SIZE) && CRYPTO_memcmp(given, stored, n) == 0 && n > 0;
  OPENSSL_cleanse(given, sizeof given);
  if (same && rehash != nullptr) *rehash = 1;
  return same ? 1 : 0;
}

TSEC_CONTEXT* TSEC_Begin(const char* storeName) {
  if (storeName == nullptr || *storeName == '\0') return nullptr;
  auto* c = new (std::nothrow) TSEC_CONTEXT;
  if (c == nullptr) return nullptr;
  int rc = mdbopen(&c->fcb, storeName, c->record, kRecordBufferSize, 'S', 2, nullptr);
  if (rc != 0) {
    rc = dbcreate(&c->fcb, storeName, c->record, kRecordBufferSize, 'S', 1, nullptr);
    if (rc == 0) {
      if (chmod(storeName, S_IRUSR | S_IWUSR) != 0) rc = -1;
    } else if (rc == KF_EXISTS) {
      // Another process created it in the meantime.
      rc = mdbopen(&c->fcb, storeName, c->record, kRecordBufferSize, 'S', 2, nullptr);
    }
  }
  if (rc == 0) rc = csetfile(&c->fcb, 3);
  if (rc != 0) {
    cidclose(&c->fcb);
    delete c;
    return nullptr;
  }
  AddReserved(c);
  return c;
}

int TSEC_End(TSEC_CONTEXT* context) {
  if (context == nullptr) return -1;
  if (cidclose(&context->fcb) != 0) return -1;
  delete context;
  return 0;
}

int TSEC_Add(TSEC_CONTEXT* context, long kind, const void* record) {
  if (context == nullptr || record == nullptr || !Changeable(kind)) return -1;
  // The key is staged from a copy: the caller's record stays as it was given.
  union {
    TSEC_USER u;
    TSEC_GROUP g;
    TSEC_CAP c;
    TSEC_PAIR p;
    TSEC_TRIPLE t;
  } copy{};
  const size_t size = kind == TSEC_KIND_USER    ? sizeof(TSEC_USER)
                      : kind == TSEC_KIND_GROUP ? sizeof(TSEC_GROUP)
                      : kind == TSEC_KIND_CAP   ? sizeof(TSEC_CAP)
                      : kind == TSEC_KIND_PAIR  ? sizeof(TSEC_PAIR)
                                                : sizeof(TSEC_TRIPLE);
  std::memcpy(&copy, record, size);
  if (!StageKey(context, kind, &copy, false) || !StageValues(context, kind, &copy)) return 1;
  return dadd(&context->fcb, ListOf(context, kind)) == 0 ? 0 : 1;
}

int TSEC_Get(TSEC_CONTEXT* context, long kind, void* record) {
  if (context == nullptr || record == nullptr || ListOf(context, kind) == nullptr) return -1;
  if (!StageKey(context, kind, record, true)) return 1;
  const int found = Find(context, kind);
  if (found != 0) return found;
  if (cidread(&context->fcb, ListOf(context, kind)) != 0) return -1;
  FillRecord(context, kind, record);
  return 0;
}

int TSEC_Update(TSEC_CONTEXT* context, long kind, void* record) {
  if (context == nullptr || record == nullptr || !Changeable(kind)) return -1;
  if (!StageKey(context, kind, record, true)) return 1;
  const int found = Find(context, kind);
  if (found != 0) return found;
  if (msetrec(&context->fcb) != 0) return -1;
  // The key fields that are not looked up (a capability's bit) keep their staged values
  // only after the stored record was read.
  if (cidread(&context->fcb, ListOf(context, kind)) != 0 || !StageValues(context, kind, record)) {
    mclrrec(&context->fcb);
    return -1;
  }
  const int changed = dupdate(&context->fcb, ListOf(context, kind));
  const int unlocked = mclrrec(&context->fcb);
  return changed == 0 && unlocked == 0 ? 0 : -1;
}

int TSEC_Delete(TSEC_CONTEXT* context, long kind, const void* key) {
  if (context == nullptr || key == nullptr || !Changeable(kind)) return -1;
  switch (kind) {
    case TSEC_KIND_USER: {
      TSEC_USER u{};
      PutText(u.name, sizeof u.name, static_cast<const char*>(key), TSEC_NAME_SIZE);
      StageKey(context, kind, &u, false);
      break;
    }
    case TSEC_KIND_GROUP:
      PutText(context->groupName, TSEC_NAME_SIZE, static_cast<const char*>(key), TSEC_NAME_SIZE);
      break;
    case TSEC_KIND_CAP:
      PutText(context->capName, TSEC_NAME_SIZE, static_cast<const char*>(key), TSEC_NAME_SIZE);
      break;
    case TSEC_KIND_PAIR:
      if (!PairKey(static_cast<const TSEC_PAIR*>(key), context->pairKey)) return 1;
      break;
    default:
      if (!TripleKey(static_cast<const TSEC_TRIPLE*>(key), context->tripleKey)) return 1;
      break;
  }
  const int found = Find(context, kind);
  if (found != 0) return found;
  if (msetrec(&context->fcb) != 0) return -1;
  if (ddelete(&context->fcb, ListOf(context, kind)) != 0) {
    mclrrec(&context->fcb);
    return -1;
  }
  return 0;
}

int TSEC_List(TSEC_CONTEXT* context, long index, long* count, char** text) {
  if (count != nullptr) *count = 0;
  if (text == nullptr) return -1;
  *text = nullptr;
  auto give = [&](const std::string& s, int rc) {
    *text = static_cast<char*>(std::malloc(s.size() + 1));
    if (*text == nullptr) return -1;
    std::memcpy(*text, s.c_str(), s.size() + 1);
    return rc;
  };
  long kind = -1;
  switch (index) {
    case kUserIndex: kind = TSEC_KIND_USER; break;
    case kGroupIndex: kind = TSEC_KIND_GROUP; break;
    case kCapNameIndex:
    case kCapBitIndex: kind = TSEC_KIND_CAP; break;
    case kPairIndex: kind = TSEC_KIND_PAIR; break;
    case kTripleIndex: kind = TSEC_KIND_TRIPLE; break;
    default: break;
  }
  if (context == nullptr || kind < 0) return give("Unrecognized index\n", -1);
  std::string out;
  out.reserve(256);
  long lines = 0;
  for (int rc = dseq(&context->fcb, static_cast<int>(index), KF_SEQ_FIRST); rc != KF_NOTFOUND;
       rc = dseq(&context->fcb, static_cast<int>(index), KF_SEQ_NEXT)) {
    if (rc != 0 || cidread(&context->fcb, ListOf(context, kind)) != 0) return give("dread (Tarvex) error\n", -1);
    char line[640];
    const TSEC_CONTEXT& c = *context;
    switch (index) {
      case kUserIndex:
        std::snprintf(line, sizeof line, "<%s>    <%s>    <0x%lx>\n", c.userName, c.userGroup,
                      static_cast<unsigned long>(static_cast<uint32_t>(c.userMask)));
        break;
      case kGroupIndex:
        std::snprintf(line, sizeof line, "<%s>    <0x%lx>\n", c.groupName,
                      static_cast<unsigned long>(static_cast<uint32_t>(c.groupMask)));
        break;
      case kCapNameIndex:
      case kCapBitIndex: std::snprintf(line, sizeof line, "<%s>    <%s>\n", c.capName, c.capBit); break;
      case kPairIndex:
        std::snprintf(line, sizeof line, "<%s>    <0x%lx>\n", c.pairKey,
                      static_cast<unsigned long>(static_cast<uint32_t>(c.pairValue)));
        break;
      default:
        std::snprintf(line, sizeof line, "<%s>    <0x%lx>    <0x%lx>\n", c.tripleKey,
                      static_cast<unsigned long>(static_cast<uint32_t>(c.tripleValue1)),
                      static_cast<unsigned long>(static_cast<uint32_t>(c.tripleValue2)));
        break;
    }
    out += line;
    ++lines;
  }
  if (lines == 0) return give("None found\n", 1);
  if (count != nullptr) *count = lines;
  return give(out, 0);
}
