#include "vzk/registry/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/status.h"

namespace {

// Values are stored as BLOB entries: four bytes of type (little-endian), then the data.
// Keys are KEY entries; a value and a subkey cannot share a name.
constexpr long kTypeBytes = 4;

std::string DefaultHive(const char* file) {
  const char* home = std::getenv("HOME");
  std::string dir = (home != nullptr && *home != '\0') ? std::string(home) + "/.vzk" : std::string("/tmp/.vzk");
  return dir + "/" + file;
}

void MakeParentDirs(const std::string& path) {
  for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1)) {
    std::string dir = path.substr(0, p);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

// "A\B/C" -> "A/C/B" form used by the database: separators unified, runs and ends trimmed.
bool NormalKey(const char* key, std::string* out) {
  if (key == nullptr) return false;
  std::string k;
  for (const char* p = key; *p; ++p) {
    char c = (*p == '\\') ? '/' : *p;
    if (c == '/' && (k.empty() || k.back() == '/')) continue;
    k += c;
  }
  while (!k.empty() && k.back() == '/') k.pop_back();
  if (k.empty() || k.size() > static_cast<size_t>(TSL_CFG_MAXNAME)) return false;
  *out = k;
  return true;
}

void SplitKey(const std::string& key, std::string* parent, std::string* name) {
  const size_t p = key.rfind('/');
  if (p == std::string::npos) {
    *parent = "";
    *name = key;
  } else {
    *parent = key.substr(0, p);
    *name = key.substr(p + 1);
  }
}

bool ValidName(const char* name) {
  return name != nullptr && *name != '\0' && std::strlen(name) <= static_cast<size_t>(TSL_CFG_MAXNAME) &&
         std::strpbrk(name, "/\\") == nullptr;
}

// One open hive for the length of one call; the status stack is left as the caller had it.
class Hive {
 public:
  Hive(long hive, bool create) : mark_(TSL_GetStatusCount()) {
    path_ = VZKREG_HivePath(hive);
    if (path_.empty()) return;
    struct stat st {};
    if (!create && ::stat(path_.c_str(), &st) != 0) return;
    if (create) MakeParentDirs(path_);
    h_ = TSL_CfgOpen(path_.c_str(), TSL_CFG_READWRITE);
    if (TSL_CfgBadHandle(h_)) h_ = nullptr;
  }
  ~Hive() {
    if (h_ != nullptr) TSL_CfgClose(h_);
    Restore();
  }
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;
  HCFG get() const { return h_; }
  bool missing() const { return h_ == nullptr; }

 private:
  // Our own calls' reports are not the caller's business: results say what happened.
  void Restore() {
    if (TSL_GetStatusCount() <= mark_) return;
    auto entries = tsl::StatusEntries();
    TSL_ResetStatus(0);
    // The caller's entries are the oldest ones (the end of the newest-first list); they go
    // back oldest first, as they were pushed.
    const size_t keep = std::min(entries.size(), static_cast<size_t>(mark_));
    for (size_t i = entries.size(); i > entries.size() - keep; --i) tsl::PushStatusEntry(entries[i - 1]);
  }
  long mark_ = 0;
  std::string path_;
  HCFG h_ = nullptr;
};

// 1 when the key path names a KEY entry, 0 when not, -1 on error.
int KeyIs(HCFG h, const std::string& key) {
  std::string parent, name;
  SplitKey(key, &parent, &name);
  long type = 0;
  const long rc = TSL_CfgRead(h, parent.c_str(), name.c_str(), T_ANY, 0, nullptr, nullptr, &type);
  if (rc == -3) return 0;
  if (rc < 0) return -1;
  return type == T_KEY ? 1 : 0;
}

}  // namespace

std::string VZKREG_HivePath(long hive) {
  const char* var = nullptr;
  const char* file = nullptr;
  if (hive == VZKREG_HKEY_LOCAL_MACHINE) {
    var = "VZK_REGISTRY_SYSTEM";
    file = "registry-system.cfg";
  } else if (hive == VZKREG_HKEY_CURRENT_USER) {
    var = "VZK_REGISTRY_USER";
    file = "registry-user.cfg";
  } else {
    return "";
  }
  const char* v = std::getenv(var);
  if (v != nullptr && *v != '\0') return v;
  return DefaultHive(file);
}

int VZKREG_CreateKey(long hive, const char* key) {
  std::string k, parent, name;
  if (!NormalKey(key, &k)) return VZKREG_ERROR;
  Hive h(hive, true);
  if (h.missing()) return VZKREG_ERROR;
  SplitKey(k, &parent, &name);
  return TSL_CfgWrite(h.get(), parent.c_str(), name.c_str(), T_KEY, 0, nullptr) < 0 ? VZKREG_ERROR : VZKREG_OK;
}

int VZKREG_KeyExists(long hive, const char* key) {
  std::string k;
  if (!NormalKey(key, &k)) return VZKREG_ERROR;
  Hive h(hive, false);
  if (h.missing()) return 0;
  return KeyIs(h.get(), k);
}

int VZKREG_DeleteKey(long hive, const char* key) {
  std::string k, parent, name;
  if (!NormalKey(key, &k)) return VZKREG_ERROR;
  Hive h(hive, false);
  if (h.missing()) return VZKREG_NO_KEY;
  const int is = KeyIs(h.get(), k);
  if (is < 0) return VZKREG_ERROR;
  if (is == 0) return VZKREG_NO_KEY;
  SplitKey(k, &parent, &name);
  return TSL_CfgDelete(h.get(), parent.c_str(), name.c_str(), 1) > 0 ? VZKREG_OK : VZKREG_ERROR;
}

int VZKREG_SetValue(long hive, const char* key, const char* name, long type, const void* data, long size) {
  std::string k;
  if (!NormalKey(key, &k) || !ValidName(name) || size < 0 || size > VZKREG_MAX_VALUE ||
      (size > 0 && data == nullptr) || type < 0)
    return VZKREG_ERROR;
  Hive h(hive, true);
  if (h.missing()) return VZKREG_ERROR;
  std::vector<unsigned char> blob(static_cast<size_t>(kTypeBytes + size));
  const auto t = static_cast<uint32_t>(type);
  for (int i = 0; i < 4; ++i) blob[static_cast<size_t>(i)] = static_cast<unsigned char>(t >> (8 * i));
  if (size > 0) std::memcpy(blob.data() + kTypeBytes, data, static_cast<size_t>(size));
  if (TSL_CfgWrite(h.get(), k.c_str(), name, T_BLOB, static_cast<long>(blob.size()), blob.data()) < 0)
    return VZKREG_ERROR;
  return VZKREG_OK;
}

int VZKREG_QueryValue(long hive, const char* key, const char* name, long* type, void* buf, long size,
                      long* length) {
  std::string k;
  if (length != nullptr) *length = 0;
  if (!NormalKey(key, &k) || !ValidName(name) || size < 0 || (size > 0 && buf == nullptr)) return VZKREG_ERROR;
  Hive h(hive, false);
  if (h.missing()) return VZKREG_NO_KEY;
  const int is = KeyIs(h.get(), k);
  if (is < 0) return VZKREG_ERROR;
  if (is == 0) return VZKREG_NO_KEY;
  std::vector<unsigned char> blob(static_cast<size_t>(kTypeBytes + VZKREG_MAX_VALUE));
  long got = TSL_CfgRead(h.get(), k.c_str(), name, T_BLOB, static_cast<long>(blob.size()), nullptr, blob.data(),
                         nullptr);
  if (got == -3 || got == -8) return VZKREG_NO_VALUE;
  if (got < kTypeBytes) return VZKREG_ERROR;
  uint32_t t = 0;
  for (int i = 0; i < 4; ++i) t |= static_cast<uint32_t>(blob[static_cast<size_t>(i)]) << (8 * i);
  const long n = got - kTypeBytes;
  if (type != nullptr) *type = static_cast<long>(t);
  if (length != nullptr) *length = n;
  if (n > size) return VZKREG_MORE_DATA;
  if (n > 0) std::memcpy(buf, blob.data() + kTypeBytes, static_cast<size_t>(n));
  return VZKREG_OK;
}

int VZKREG_DeleteValue(long hive, const char* key, const char* name) {
  std::string k;
  if (!NormalKey(key, &k) || !ValidName(name)) return VZKREG_ERROR;
  Hive h(hive, false);
  if (h.missing()) return VZKREG_NO_KEY;
  const int is = KeyIs(h.get(), k);
  if (is < 0) return VZKREG_ERROR;
  if (is == 0) return VZKREG_NO_KEY;
  const long rc = TSL_CfgDeleteEntry(h.get(), k.c_str(), name);
  return rc == 1 ? VZKREG_OK : rc == 0 ? VZKREG_NO_VALUE : VZKREG_ERROR;
}

int VZKREG_SetString(long hive, const char* key, const char* name, const std::string& value) {
  return VZKREG_SetValue(hive, key, name, VZKREG_SZ, value.c_str(), static_cast<long>(value.size() + 1));
}

int VZKREG_GetString(long hive, const char* key, const char* name, std::string* value) {
  std::vector<char> buf(VZKREG_MAX_VALUE);
  long type = 0, len = 0;
  const int rc = VZKREG_QueryValue(hive, key, name, &type, buf.data(), static_cast<long>(buf.size()), &len);
  if (rc != VZKREG_OK) return rc;
  if (type != VZKREG_SZ && type != VZKREG_EXPAND_SZ) return VZKREG_ERROR;
  if (value != nullptr) value->assign(buf.data(), strnlen(buf.data(), static_cast<size_t>(len)));
  return VZKREG_OK;
}

int VZKREG_SetDword(long hive, const char* key, const char* name, long value) {
  unsigned char b[4];
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  return VZKREG_SetValue(hive, key, name, VZKREG_DWORD, b, 4);
}

int VZKREG_GetDword(long hive, const char* key, const char* name, long* value) {
  unsigned char b[4] = {};
  long type = 0, len = 0;
  const int rc = VZKREG_QueryValue(hive, key, name, &type, b, 4, &len);
  if (rc != VZKREG_OK) return rc;
  if (type != VZKREG_DWORD || len != 4) return VZKREG_ERROR;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[i]) << (8 * i);
  if (value != nullptr) *value = static_cast<long>(static_cast<int32_t>(v));
  return VZKREG_OK;
}
