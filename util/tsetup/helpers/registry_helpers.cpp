// Subkey lists, deletion and copies of registry keys.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "setup_helpers.h"
#include "twin_internal.h"
#include "vzk/registry/registry.h"

using twin::Loc;

namespace {

// A copied key as its file holds it: for every key (its path relative to the copied key,
// empty for the key itself) a line "K <path length>" and the path, and for every value a
// line "V <name length> <type> <data length>" followed by the name and the data.
bool Save(long hive, const std::string& key, const std::string& relative, std::FILE* out, int depth) {
  if (depth > 64) return false;
  if (std::fprintf(out, "K %zu\n", relative.size()) < 0 || std::fwrite(relative.data(), 1, relative.size(), out) != relative.size())
    return false;
  std::vector<std::string> values, keys;
  if (VZKREG_EnumValues(hive, key.c_str(), &values) != VZKREG_OK) return false;
  std::vector<char> data(VZKREG_MAX_VALUE);
  for (const std::string& v : values) {
    long type = 0, length = 0;
    if (VZKREG_QueryValue(hive, key.c_str(), v.c_str(), &type, data.data(), static_cast<long>(data.size()), &length) !=
        VZKREG_OK)
      return false;
    if (std::fprintf(out, "V %zu %ld %ld\n", v.size(), type, length) < 0 ||
        std::fwrite(v.data(), 1, v.size(), out) != v.size() ||
        std::fwrite(data.data(), 1, static_cast<size_t>(length), out) != static_cast<size_t>(length))
      return false;
  }
  if (VZKREG_EnumKeys(hive, key.c_str(), &keys) != VZKREG_OK) return false;
  for (const std::string& k : keys)
    if (!Save(hive, key + "\\" + k, relative.empty() ? k : relative + "\\" + k, out, depth + 1)) return false;
  return true;
}

bool ReadBytes(std::FILE* in, size_t n, std::string* out) {
  out->assign(n, '\0');
  return n == 0 || std::fread(out->data(), 1, n, in) == n;
}

bool Restore(std::FILE* in, long hive, const std::string& target) {
  std::string key = target;
  for (;;) {
    char kind = 0;
    if (std::fscanf(in, "%c", &kind) != 1) return true;
    if (kind == 'K') {
      size_t n = 0;
      std::string path;
      if (std::fscanf(in, " %zu", &n) != 1 || std::fgetc(in) != '\n' || n > 4096 || !ReadBytes(in, n, &path)) return false;
      key = path.empty() ? target : target + "\\" + path;
      if (VZKREG_CreateKey(hive, key.c_str()) != VZKREG_OK) return false;
    } else if (kind == 'V') {
      size_t n = 0;
      long type = 0, length = 0;
      std::string name, data;
      if (std::fscanf(in, " %zu %ld %ld", &n, &type, &length) != 3 || std::fgetc(in) != '\n' || n > 4096 ||
          length < 0 || length > VZKREG_MAX_VALUE || !ReadBytes(in, n, &name) ||
          !ReadBytes(in, static_cast<size_t>(length), &data))
        return false;
      if (VZKREG_SetValue(hive, key.c_str(), name.c_str(), type, data.data(), length) != VZKREG_OK) return false;
    } else {
      return false;
    }
  }
}

}  // namespace

char* TWIN_getRegKeyListAsArray(long root, const char* path) {
  if (path == nullptr) {
    TSL_PushStatus(Loc(48, 50), -1, 0, "Registry path is null.");
    return nullptr;
  }
  const long hive = TWIN__getHkeyFromDefine(root);
  std::vector<std::string> names;
  if (hive == 0 || VZKREG_EnumKeys(hive, path, &names) != VZKREG_OK) {
    TSL_PushStatus(Loc(48, 100), -1, 0, "Could not open registry path %s.", path);
    return nullptr;
  }
  std::string list;
  for (const std::string& n : names) list.append(n.c_str(), std::strlen(n.c_str()) + 1);
  list.push_back('\0');
  char* out = static_cast<char*>(std::malloc(list.size()));
  if (out == nullptr) {
    TSL_PushStatus(Loc(48, 300), -1, 0, "Could not reallocate key list buffer from %u bytes to %u bytes.", 0u,
                   static_cast<unsigned>(list.size()));
    return nullptr;
  }
  std::memcpy(out, list.data(), list.size());
  return out;
}

int TWIN_deleteRegKey(long root, const char* path) {
  const long hive = TWIN__getHkeyFromDefine(root);
  if (hive == 0 || path == nullptr) return -1;
  std::vector<std::string> names;
  if (VZKREG_EnumKeys(hive, path, &names) != VZKREG_OK) return -1;
  for (const std::string& n : names) {
    if (n.size() > 255) return -1;
    if (TWIN_deleteRegKey(root, (std::string(path) + "\\" + n).c_str()) != 0) return -1;
  }
  return VZKREG_DeleteKey(hive, path) == VZKREG_OK ? 0 : -1;
}

int TWIN_copyRegKey(long sourceRoot, const char* sourcePath, long targetRoot, const char* targetPath) {
  const long from = TWIN__getHkeyFromDefine(sourceRoot), to = TWIN__getHkeyFromDefine(targetRoot);
  if (from == 0 || to == 0 || sourcePath == nullptr || targetPath == nullptr) return -1;
  if (VZKREG_KeyExists(from, sourcePath) != 1) return -1;
  // A folder of this process alone holds the file, which may hold secrets of the key.
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vzkregXXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return -1;
  std::string file = folder + "/VZKXXXXXX";
  const int fd = mkstemp(file.data());
  int rc = -1;
  if (fd >= 0) {
    fchmod(fd, 0600);
    std::FILE* out = fdopen(fd, "w+b");
    if (out == nullptr) {
      close(fd);
    } else {
      if (Save(from, sourcePath, "", out, 0) && std::fflush(out) == 0 && std::fseek(out, 0, SEEK_SET) == 0 &&
          VZKREG_CreateKey(to, targetPath) == VZKREG_OK && Restore(out, to, targetPath))
        rc = 0;
      std::fclose(out);
    }
    ::unlink(file.c_str());
  }
  ::rmdir(folder.c_str());
  return rc;
}
