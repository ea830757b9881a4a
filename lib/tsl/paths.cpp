#include "tsl/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "tsl/status.h"
#include "tsl/tstring.h"

namespace {

constexpr size_t kMaxPath = 255;

// Copies text into a buffer of size bytes, cut to fit.
void CopyCut(char* out, size_t size, std::string_view text) {
  size_t n = std::min(text.size(), size - 1);
  if (n > 0) memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string_view FolderPart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

long KindOf(DIR* d, const struct dirent* e) {
  if (e->d_type == DT_DIR) return TSL_DIR_KIND_FOLDER;
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return TSL_DIR_KIND_FILE;
  // Follow links: a link to a folder lists as a folder.
  struct stat st {};
  if (fstatat(dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
    return TSL_DIR_KIND_FOLDER;
  }
  return TSL_DIR_KIND_FILE;
}

}  // namespace

int TSL_SplitPath(const char* path, char* drive, char* folder, char* name, char* extension) {
  if (path == nullptr || *path == '\0') return -1;
  if (drive == nullptr) return -2;
  if (folder == nullptr) return -3;
  if (name == nullptr) return -4;
  if (extension == nullptr) return -5;
  std::string_view p(path);
  std::string_view dir = FolderPart(p);
  std::string_view base = p.substr(dir.size());
  size_t dot = base.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : base.substr(dot);
  base = base.substr(0, base.size() - ext.size());
  CopyCut(drive, TSL_MAX_DRIVE, {});
  CopyCut(folder, TSL_MAX_DIR, dir);
  CopyCut(name, TSL_MAX_FNAME, base);
  CopyCut(extension, TSL_MAX_EXT, ext);
  return 0;
}

int TSL_GetDirectoryFromPath(const char* path, char* out, long size) {
  if (path == nullptr || out == nullptr || size < 256) return -1;
  CopyCut(out, static_cast<size_t>(size), FolderPart(path));
  return 0;
}

int TSL_MakePathUsingExistingPath(const char* path, const char* name, TString* out) {
  if (path == nullptr || name == nullptr || out == nullptr) return -1;
  try {
    std::string full(FolderPart(path));
    full += name;
    return TSTRING_assign_cstr(out, full.c_str()) == 0 ? 0 : -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

char* TSL_ChopTrailingPathDelimiter(char* path) {
  if (path == nullptr) return path;
  size_t n = strlen(path);
  if (n > 1 && path[n - 1] == '/') path[n - 1] = '\0';
  return path;
}

int TSL_MakeDirectory(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  std::string p(path);
  int e = 0;
  if (p.size() > kMaxPath) {
    e = ENAMETOOLONG;
  } else {
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    if (mkdir(p.c_str(), 0777) == 0) return 0;
    e = errno;
    struct stat st {};
    if (e == EEXIST && stat(p.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return 0;
      e = ENOTDIR;  // a file of that name is in the way
    }
  }
  TSL_PushStatus(1240100, 0, 0, "Unable to create directory %s; msg=%s", p, strerror(e));
  return -1;
}

int TSL_EnumDirectoryFiles(const char* folder, const char* pattern, long mode,
                           TSL_DIRSTRUCT** out) {
  if (out != nullptr) *out = nullptr;
  if (folder == nullptr || pattern == nullptr || out == nullptr) return -1;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder));
  if (!dir) return -1;
  const bool all = strcmp(pattern, "*.*") == 0;
  try {
    auto table = std::make_unique<TSL_DIRSTRUCT>();
    table->count = 0;
    for (;;) {
      errno = 0;  // readdir tells the end from a failure only by errno
      const struct dirent* e = readdir(dir.get());
      if (e == nullptr) break;
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      if (!all && fnmatch(pattern, e->d_name, 0) != 0) continue;
      long kind = KindOf(dir.get(), e);
      if (mode == TSL_DIR_FILES_ONLY && kind == TSL_DIR_KIND_FOLDER) continue;
      if (table->entries.size() == table->entries.capacity()) {
        table->entries.reserve(table->entries.capacity() + 100);
      }
      table->entries.push_back({e->d_name, kind});
    }
    if (errno != 0) return -1;
    std::sort(table->entries.begin(), table->entries.end(),
              [](const TSL_DIRENTRY& a, const TSL_DIRENTRY& b) { return a.name < b.name; });
    table->count = static_cast<long>(table->entries.size());
    *out = table.release();
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

void TSL_FreeDirStruct(TSL_DIRSTRUCT* table) { std::unique_ptr<TSL_DIRSTRUCT> owned(table); }
