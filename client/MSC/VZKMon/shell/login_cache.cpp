/*
 * Keeps one sealed password per server and user in a configuration database, with the AES-256-GCM
 * key in a separate file in the same folder by default. Save loads or makes the key, seals the
 * password and writes it, then notes the user as the server's last one. Get goes the other way: it
 * picks the user, reads the sealed text, loads the key and opens it. The key file and the database
 * belong together, since a sealed text opens only with the key that made it. Each operation opens
 * the database anew, so no handle lives between calls.
 */
#include "vzkmon/login_cache.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "tsl/cfg.h"
#include "vzk/registry/registry.h"
#include "vzkmon/cfg_read.h"

namespace {

// A 256-bit key and the 12-byte iv that GCM takes by default; a sealed record is iv, ciphertext
// and tag in that order, so Seal and Open must agree on these sizes.
constexpr size_t kKeyBytes = 32;
constexpr size_t kIvBytes = 12;
constexpr size_t kTagBytes = 16;
// Sealed texts are read back under this limit: a 31-character password gives 12 + 31 + 16 = 59
// bytes, or 118 hex digits.
constexpr long kTextMax = 255;
constexpr const char* kCacheParent = "QORS";
constexpr const char* kCacheKey = "CACHEDLOGINS";
constexpr const char* kLastUser = "LASTUSER";

using Key = std::array<unsigned char, kKeyBytes>;

// Clears the key on every way out of the scope. It must be declared after the key it refers to, so
// that it is destroyed first.
struct KeyWipe {
  Key& k;
  ~KeyWipe() { explicit_bzero(k.data(), k.size()); }
};

// "/a/b.cfg" gives "/a", a bare name gives ".", and a file directly under the root gives an empty
// text.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The folders above path, made private to the user where they are created.
void MakeFolders(const std::string& path) {
  const std::string dir = Folder(path);
  // For "/a/b/c.key" this makes "/a" and the last call makes "/a/b". The search starts at 1 to
  // skip the leading slash. Results are ignored because a folder that exists also makes mkdir
  // fail; a real failure shows when the file is opened.
  for (size_t p = dir.find('/', 1); p != std::string::npos; p = dir.find('/', p + 1)) mkdir(dir.substr(0, p).c_str(), 0700);
  mkdir(dir.c_str(), 0700);
}

bool FillRandom(unsigned char* out, size_t n) {
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on until the buffer is full.
  size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

// True only when all 32 bytes were read; a shorter file counts as no key, though *key may then
// hold part of it. O_NOFOLLOW refuses a symbolic link as the last step of the path.
bool ReadKey(const std::string& path, Key* key) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  size_t got = 0;
  while (got < key->size()) {
    const ssize_t r = read(fd, key->data() + got, key->size() - got);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  return got == key->size();
}

// The user's key: read from its file, or made and written there (mode 0600) the first time.
bool LoadKey(const std::string& path, bool create, Key* key) {
  if (ReadKey(path, key)) return true;
  if (!create) return false;
  MakeFolders(path);
  // O_EXCL makes creation fail when the file exists, so a key in use is never overwritten;
  // replacing it would make every saved login unreadable.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno == EEXIST && ReadKey(path, key);  // another console made it first
  bool ok = FillRandom(key->data(), key->size());
  ok = ok && write(fd, key->data(), key->size()) == static_cast<ssize_t>(key->size()) && fsync(fd) == 0;
  close(fd);
  // A partly written key must not stay, or the next attempt would meet it at O_EXCL and could not
  // make a new one.
  if (!ok) unlink(path.c_str());
  return ok;
}

// The cache's database, created private to the user.
class CacheDb {
 public:
  // Reading never creates the database: without a file the handle stays null and ok() tells the
  // caller. Writing makes the folders first.
  CacheDb(const std::string& path, bool write) {
    if (write) MakeFolders(path);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 && !write) return;
    // The database and its redo image are made private to the user.
    const mode_t was = umask(077);
    // The umask belongs to the whole process, so it is narrowed just for the open and put back at
    // once. The chmod afterwards covers a database that already existed with wider rights.
    h_ = TSL_CfgOpen(path.c_str(), write ? TSL_CFG_READWRITE : 0);
    umask(was);
    if (!TSL_CfgBadHandle(h_)) chmod(path.c_str(), 0600);
  }
  ~CacheDb() {
    if (!TSL_CfgBadHandle(h_)) TSL_CfgClose(h_);
  }
  CacheDb(const CacheDb&) = delete;
  CacheDb& operator=(const CacheDb&) = delete;
  bool ok() const { return !TSL_CfgBadHandle(h_); }
  HCFG get() const { return h_; }

 private:
  HCFG h_ = nullptr;
};

// A name that stays one level of the key path.
bool UsableName(const std::string& s) { return !s.empty() && s.find('/') == std::string::npos && s.find('\\') == std::string::npos; }

// Server "ALPHA" gives "QORS/CACHEDLOGINS/ALPHA"; below it lies one entry per user, beside
// LASTUSER. A slash in a name would add a level, hence UsableName.
std::string ServerKey(const std::string& server) { return std::string(kCacheParent) + "/" + kCacheKey + "/" + server; }

// The zero byte keeps pairs apart: "AB" with "C" and "A" with "BC" would otherwise bind to the
// same text.
std::string Bound(const std::string& server, const std::string& user) { return server + '\0' + user; }

std::string Hex(const std::vector<unsigned char>& b) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(b.size() * 2);
  for (unsigned char c : b) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Takes both letter cases: "a7" becomes 10 * 16 + 7 = 167. On an odd length or a foreign character
// it returns false, and *out may be partly filled.
bool Unhex(const std::string& s, std::vector<unsigned char>* out) {
  if (s.size() % 2 != 0) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// iv, ciphertext and tag, in hex.
bool Seal(const Key& key, const std::string& bound, const std::string& password, std::string* out) {
  std::vector<unsigned char> buf(kIvBytes + password.size() + kTagBytes);
  // A fresh random iv for every call: GCM must not use the same iv twice under one key.
  if (!FillRandom(buf.data(), kIvBytes)) return false;
  Cipher c(EVP_CIPHER_CTX_new());
  int n = 0, fin = 0;
  // The update with a null output feeds the server and user in as associated data, which is
  // authenticated but not stored. The tag can be fetched only after the final step.
  bool ok = c != nullptr && EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key.data(), buf.data()) == 1 &&
            EVP_EncryptUpdate(c.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(bound.data()),
                              static_cast<int>(bound.size())) == 1 &&
            EVP_EncryptUpdate(c.get(), buf.data() + kIvBytes, &n, reinterpret_cast<const unsigned char*>(password.data()),
                              static_cast<int>(password.size())) == 1 &&
            EVP_EncryptFinal_ex(c.get(), buf.data() + kIvBytes + n, &fin) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                                buf.data() + kIvBytes + password.size()) == 1;
  if (ok) *out = Hex(buf);
  explicit_bzero(buf.data(), buf.size());
  return ok;
}

bool Open(const Key& key, const std::string& bound, const std::string& sealed, std::string* password) {
  std::vector<unsigned char> buf;
  // 28 bytes is the least a record can have, and stands for an empty password.
  if (!Unhex(sealed, &buf) || buf.size() < kIvBytes + kTagBytes) return false;
  const size_t textBytes = buf.size() - kIvBytes - kTagBytes;
  std::string plain(textBytes, '\0');
  Cipher c(EVP_CIPHER_CTX_new());
  int n = 0, fin = 0;
  unsigned char* text = reinterpret_cast<unsigned char*>(plain.data());
  // The final step checks the tag and fails if the key, server, user or record differs from what
  // was sealed, so a record moved to another user's entry does not open.
  const bool ok =
      c != nullptr && EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key.data(), buf.data()) == 1 &&
      EVP_DecryptUpdate(c.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(bound.data()),
                        static_cast<int>(bound.size())) == 1 &&
      EVP_DecryptUpdate(c.get(), text, &n, buf.data() + kIvBytes, static_cast<int>(textBytes)) == 1 &&
      EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes),
                          buf.data() + kIvBytes + textBytes) == 1 &&
      EVP_DecryptFinal_ex(c.get(), text + n, &fin) == 1;
  // The text is handed over only after the tag matched; the working copy is cleared either way.
  if (ok) *password = plain;
  explicit_bzero(plain.data(), plain.size());
  return ok;
}

long WriteText(HCFG h, const std::string& parent, const std::string& name, const std::string& value) {
  return TSL_CfgWrite(h, parent.c_str(), name.c_str(), T_STRING, static_cast<long>(value.size() + 1), value.c_str());
}

}  // namespace

CTarnLoginCache::CTarnLoginCache() : CTarnLoginCache(DefaultDbPath(), DefaultKeyPath()) {}

CTarnLoginCache::CTarnLoginCache(std::string dbPath, std::string keyPath) : db_(std::move(dbPath)), key_(std::move(keyPath)) {}

std::string CTarnLoginCache::DefaultDbPath() { return Folder(VZKREG_HivePath(VZKREG_HKEY_CURRENT_USER)) + "/vzkmon-logins.cfg"; }

std::string CTarnLoginCache::DefaultKeyPath() { return Folder(VZKREG_HivePath(VZKREG_HKEY_CURRENT_USER)) + "/vzkmon-logins.key"; }

int CTarnLoginCache::Save(const std::string& server, const std::string& user, const std::string& password) const {
  // LASTUSER is refused as a user name because its entry would collide with the one naming the
  // last user.
  if (!UsableName(server) || !UsableName(user) || user == kLastUser) return 0;
  Key key{};
  KeyWipe wipe{key};
  if (!LoadKey(key_, true, &key)) return 0;
  std::string sealed;
  if (!Seal(key, Bound(server, user), password, &sealed)) return 0;
  CacheDb db(db_, true);
  if (!db.ok()) return 0;
  const std::string parent = ServerKey(server);
  // The login goes in before LASTUSER, so a failed write here does not leave LASTUSER naming a
  // user without an entry.
  if (WriteText(db.get(), parent, user, sealed) < 0) return 0;
  return WriteText(db.get(), parent, kLastUser, user) >= 0 ? 1 : 0;
}

// *user is also an input: a name asks for that user's login, an empty text for the server's last
// user. Neither output changes unless 1 is returned.
int CTarnLoginCache::Get(const std::string& server, std::string* user, std::string* password) const {
  if (user == nullptr || password == nullptr || !UsableName(server)) return 0;
  CacheDb db(db_, false);
  if (!db.ok()) return 0;
  const std::string parent = ServerKey(server);
  std::string who = *user;
  if (who.empty() && vzkmon_cfg::ReadText(db.get(), parent, kLastUser, kTextMax, &who) < 0) return 0;
  // Checked again here because the name may have come from the caller or from the database.
  if (!UsableName(who) || who == kLastUser) return 0;
  std::string sealed;
  if (vzkmon_cfg::ReadText(db.get(), parent, who.c_str(), kTextMax, &sealed) < 0) return 0;
  Key key{};
  KeyWipe wipe{key};
  // No key is made when reading: a new one could not open what an earlier key sealed.
  if (!LoadKey(key_, false, &key)) return 0;
  std::string plain;
  if (!Open(key, Bound(server, who), sealed, &plain)) return 0;
  *user = who;
  *password = plain;
  explicit_bzero(plain.data(), plain.size());
  return 1;
}

// Deletes the logins of all servers; the key file stays. True also when there was nothing to
// delete (-3).
bool CTarnLoginCache::Empty() const {
  struct stat st {};
  if (stat(db_.c_str(), &st) != 0) return errno == ENOENT;  // nothing was ever cached
  CacheDb db(db_, true);
  if (!db.ok()) return false;
  const long rc = TSL_CfgDelete(db.get(), kCacheParent, kCacheKey, 1);
  return rc >= 0 || rc == -3;
}
