#include "vzk/registry/registry.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

// Creates the missing folders above path; the ones it made go to *made.
void MakeParentDirs(const std::string& path, std::vector<std::string>* made) {
  for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1)) {
    std::string dir = path.substr(0, p);
    if (::mkdir(dir.c_str(), 0700) == 0) {
      made->push_back(dir);
    } else if (errno != EEXIST) {
      return;
    }
  }
}

struct LoadedHive {
  std::string name;
  std::string file;
  long uid = -1;
  long gid = -1;
};

std::mutex& LoadedMutex() {
  static std::mutex m;
  return m;
}

std::vector<LoadedHive>& Loaded() {
  static std::vector<LoadedHive> hives;
  return hives;
}

// Where a key of a hive lives: the file, the key inside it, and who owns what the layer
// creates for it. root: the key is the root of a loaded hive.
struct Place {
  std::string file;
  std::string key;
  long uid = -1;
  long gid = -1;
  bool root = false;
};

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
  // A hive only read is opened for reading: looking leaves the file as it was.
  enum Use { kRead, kWrite, kCreate };
  Hive(const Place& place, Use use) : mark_(TSL_GetStatusCount()) {
    const bool create = use == kCreate;
    path_ = place.file;
    if (path_.empty()) return;
    struct stat st {};
    const bool existed = ::stat(path_.c_str(), &st) == 0;
    if (!create && !existed) return;
    std::vector<std::string> made;
    if (create) MakeParentDirs(path_, &made);
    h_ = TSL_CfgOpen(path_.c_str(), use == kRead ? 0 : TSL_CFG_READWRITE);
    if (TSL_CfgBadHandle(h_)) {
      h_ = nullptr;
      return;
    }
    // A hive of another user stays that user's, also where this process made it.
    if (!existed && (place.uid >= 0 || place.gid >= 0)) {
      made.push_back(path_);
      for (const auto& p : made)
        if (::chown(p.c_str(), static_cast<uid_t>(place.uid), static_cast<gid_t>(place.gid)) != 0) break;
    }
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

// False for an unknown hive and for a name below HKEY_USERS that is not loaded.
bool Locate(long hive, const std::string& key, Place* out) {
  *out = Place();
  if (hive == VZKREG_HKEY_USERS) {
    const size_t slash = key.find('/');
    const std::string name = key.substr(0, slash);
    std::lock_guard<std::mutex> g(LoadedMutex());
    for (const auto& h : Loaded()) {
      if (h.name.size() != name.size() || strcasecmp(h.name.c_str(), name.c_str()) != 0) continue;
      out->file = h.file;
      out->uid = h.uid;
      out->gid = h.gid;
      out->root = slash == std::string::npos;
      out->key = out->root ? "" : key.substr(slash + 1);
      return true;
    }
    return false;
  }
  out->file = VZKREG_HivePath(hive);
  if (out->file.empty()) return false;
  out->key = hive == VZKREG_HKEY_CLASSES_ROOT ? "SOFTWARE/Classes/" + key : key;
  return out->key.size() <= static_cast<size_t>(TSL_CFG_MAXNAME);
}

}  // namespace

std::string VZKREG_HivePath(long hive) {
  const char* var = nullptr;
  const char* file = nullptr;
  if (hive == VZKREG_HKEY_LOCAL_MACHINE || hive == VZKREG_HKEY_CLASSES_ROOT) {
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
#ifdef VZK_REGISTRY_SYSTEM_DEFAULT
  if (hive != VZKREG_HKEY_CURRENT_USER) return VZK_REGISTRY_SYSTEM_DEFAULT;
#endif
  return DefaultHive(file);
}

std::string VZKREG_UserHivePath(const std::string& homeDir) {
  std::string home = homeDir;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/.vzk/registry-user.cfg";
}

int VZKREG_LoadHive(const char* name, const char* file, long ownerUid, long ownerGid) {
  if (!ValidName(name) || file == nullptr || *file == '\0') return VZKREG_ERROR;
  std::lock_guard<std::mutex> g(LoadedMutex());
  for (const auto& h : Loaded()) {
    if (strcasecmp(h.name.c_str(), name) == 0) return h.file == file ? VZKREG_OK : VZKREG_ERROR;
  }
  try {
    Loaded().push_back(LoadedHive{name, file, ownerUid, ownerGid});
  } catch (const std::bad_alloc&) {
    return VZKREG_ERROR;
  }
  return VZKREG_OK;
}

int VZKREG_UnloadHive(const char* name) {
  if (name == nullptr) return VZKREG_ERROR;
  std::lock_guard<std::mutex> g(LoadedMutex());
  auto& hives = Loaded();
  for (auto it = hives.begin(); it != hives.end(); ++it) {
    if (strcasecmp(it->name.c_str(), name) == 0) {
      hives.erase(it);
      return VZKREG_OK;
    }
  }
  return VZKREG_NO_KEY;
}

int VZKREG_CreateKey(long hive, const char* key) {
  std::string k, parent, name;
  Place pl;
  if (!NormalKey(key, &k) || !Locate(hive, k, &pl)) return VZKREG_ERROR;
  if (pl.root) return VZKREG_OK;
  Hive h(pl, Hive::kCreate);
  if (h.missing()) return VZKREG_ERROR;
  SplitKey(pl.key, &parent, &name);
  return TSL_CfgWrite(h.get(), parent.c_str(), name.c_str(), T_KEY, 0, nullptr) < 0 ? VZKREG_ERROR : VZKREG_OK;
}

int VZKREG_KeyExists(long hive, const char* key) {
  std::string k;
  Place pl;
  if (!NormalKey(key, &k)) return VZKREG_ERROR;
  if (!Locate(hive, k, &pl)) return hive == VZKREG_HKEY_USERS ? 0 : VZKREG_ERROR;
  if (pl.root) return 1;
  Hive h(pl, Hive::kRead);
  if (h.missing()) return 0;
  return KeyIs(h.get(), pl.key);
}

int VZKREG_DeleteKey(long hive, const char* key) {
  std::string k, parent, name;
  Place pl;
  if (!NormalKey(key, &k)) return VZKREG_ERROR;
  if (!Locate(hive, k, &pl)) return hive == VZKREG_HKEY_USERS ? VZKREG_NO_KEY : VZKREG_ERROR;
  // A loaded hive goes away by unloading it, never by deleting its root.
  if (pl.root) return VZKREG_ERROR;
  Hive h(pl, Hive::kWrite);
  if (h.missing()) return VZKREG_NO_KEY;
  const int is = KeyIs(h.get(), pl.key);
  if (is < 0) return VZKREG_ERROR;
  if (is == 0) return VZKREG_NO_KEY;
  SplitKey(pl.key, &parent, &name);
  return TSL_CfgDelete(h.get(), parent.c_str(), name.c_str(), 1) > 0 ? VZKREG_OK : VZKREG_ERROR;
}

namespace {

// The names of the entries of one type below a key.
int EnumEntries(long hive, const char* key, long type, std::vector<std::string>* names) {
  std::string k;
  Place pl;
  if (names == nullptr || !NormalKey(key, &k)) return VZKREG_ERROR;
  names->clear();
  if (!Locate(hive, k, &pl)) return hive == VZKREG_HKEY_USERS ? VZKREG_NO_KEY : VZKREG_ERROR;
  Hive h(pl, Hive::kRead);
  if (h.missing()) return VZKREG_NO_KEY;
  if (!pl.root) {
    const int is = KeyIs(h.get(), pl.key);
    if (is < 0) return VZKREG_ERROR;
    if (is == 0) return VZKREG_NO_KEY;
  }
  try {
    // The list grows until it is not cut.
    for (long size = 4096;; size *= 4) {
      std::vector<char> buf(static_cast<size_t>(size) + 1, '\0');
      const long n = TSL_CfgBldNameList(h.get(), pl.key.c_str(), type, size, buf.data());
      if (n < 0) return VZKREG_ERROR;
      if (n > size) continue;
      for (long at = 0; at < n && buf[static_cast<size_t>(at)] != '\0';) {
        const std::string name(buf.data() + at);
        names->push_back(name);
        at += static_cast<long>(name.size()) + 1;
      }
      return VZKREG_OK;
    }
  } catch (const std::bad_alloc&) {
    names->clear();
    return VZKREG_ERROR;
  }
}

}  // namespace

int VZKREG_EnumKeys(long hive, const char* key, std::vector<std::string>* names) {
  return EnumEntries(hive, key, T_KEY, names);
}

int VZKREG_EnumValues(long hive, const char* key, std::vector<std::string>* names) {
  return EnumEntries(hive, key, T_BLOB, names);
}

int VZKREG_SetValue(long hive, const char* key, const char* name, long type, const void* data, long size) {
  std::string k;
  Place pl;
  if (!NormalKey(key, &k) || !ValidName(name) || size < 0 || size > VZKREG_MAX_VALUE ||
      (size > 0 && data == nullptr) || type < 0 || !Locate(hive, k, &pl) || pl.root)
    return VZKREG_ERROR;
  Hive h(pl, Hive::kCreate);
  if (h.missing()) return VZKREG_ERROR;
  std::vector<unsigned char> blob(static_cast<size_t>(kTypeBytes + size));
  const auto t = static_cast<uint32_t>(type);
  for (int i = 0; i < 4; ++i) blob[static_cast<size_t>(i)] = static_cast<unsigned char>(t >> (8 * i));
  if (size > 0) std::memcpy(blob.data() + kTypeBytes, data, static_cast<size_t>(size));
  if (TSL_CfgWrite(h.get(), pl.key.c_str(), name, T_BLOB, static_cast<long>(blob.size()), blob.data()) < 0)
    return VZKREG_ERROR;
  return VZKREG_OK;
}

int VZKREG_QueryValue(long hive, const char* key, const char* name, long* type, void* buf, long size,
                      long* length) {
  std::string k;
  Place pl;
  if (length != nullptr) *length = 0;
  if (!NormalKey(key, &k) || !ValidName(name) || size < 0 || (size > 0 && buf == nullptr)) return VZKREG_ERROR;
  if (!Locate(hive, k, &pl)) return hive == VZKREG_HKEY_USERS ? VZKREG_NO_KEY : VZKREG_ERROR;
  if (pl.root) return VZKREG_NO_VALUE;
  Hive h(pl, Hive::kRead);
  if (h.missing()) return VZKREG_NO_KEY;
  const int is = KeyIs(h.get(), pl.key);
  if (is < 0) return VZKREG_ERROR;
  if (is == 0) return VZKREG_NO_KEY;
  std::vector<unsigned char> blob(static_cast<size_t>(kTypeBytes + VZKREG_MAX_VALUE));
  long got = TSL_CfgRead(h.get(), pl.key.c_str(), name, T_BLOB, static_cast<long>(blob.size()), nullptr,
                         blob.data(), nullptr);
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
  Place pl;
  if (!NormalKey(key, &k) || !ValidName(name)) return VZKREG_ERROR;
  if (!Locate(hive, k, &pl)) return hive == VZKREG_HKEY_USERS ? VZKREG_NO_KEY : VZKREG_ERROR;
  if (pl.root) return VZKREG_NO_VALUE;
  Hive h(pl, Hive::kWrite);
  if (h.missing()) return VZKREG_NO_KEY;
  const int is = KeyIs(h.get(), pl.key);
  if (is < 0) return VZKREG_ERROR;
  if (is == 0) return VZKREG_NO_KEY;
  const long rc = TSL_CfgDeleteEntry(h.get(), pl.key.c_str(), name);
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
