// The tables of the data folder and the rows of LIST TABLES and LIST COLUMNS.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "query_internal.h"
#include "store/tstore.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace fs = std::filesystem;

namespace tquery {

namespace {

// TSL_CreateDict hands back memory that is released with free, so a unique_ptr holding it needs
// this in place of its default delete.
struct DictFree {
  void operator()(TDICT* d) const { std::free(d); }
};

// The offset is the column's byte position within a row. It has to agree with where
// AppendColumnRow writes the value, because nothing checks one against the other.
struct Column {
  const char* name;
  long type, format, size, width, offset;
};

// Builds the dictionary in library memory, then returns a copy of its DictSize(n) bytes; the
// library's block is freed on return. An empty vector means that the dictionary could not be
// created.
std::vector<unsigned char> MakeDictionary(const Column* columns, long n) {
  TDICT* raw = nullptr;
  unsigned size = 0;
  if (TSL_CreateDict(&raw, &size, n, 1, 2) != 0 || raw == nullptr) return {};
  std::unique_ptr<TDICT, DictFree> d(raw);
  tsl::Store32(d.get(), 12, 1);  // one data block
  for (long i = 0; i < n; ++i) {
    const Column& c = columns[i];
    TSL_SetDictCol(tsl::DictColumn(d.get(), i), c.type, c.format, 0, c.size, c.width, 0, 0, c.offset, c.name, nullptr, 0);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(d.get());
  return std::vector<unsigned char>(bytes, bytes + tsl::DictSize(n));
}

// The columns every table offers besides its store's: the parts of each record's time, its
// time text, and the server and entity of the table name.
struct Pseudo {
  const char* name;
  long type, size, format;
};
constexpr Pseudo kPseudoColumns[12] = {
    {"time_sec", TSL_TYPE_LONG, 4, 4},   {"time_min", TSL_TYPE_LONG, 4, 4},   {"time_hour", TSL_TYPE_LONG, 4, 4},
    {"time_mday", TSL_TYPE_LONG, 4, 4},  {"time_mon", TSL_TYPE_LONG, 4, 4},   {"time_year", TSL_TYPE_LONG, 4, 4},
    {"time_wday", TSL_TYPE_LONG, 4, 4},  {"time_yday", TSL_TYPE_LONG, 4, 4},  {"time_isdst", TSL_TYPE_LONG, 4, 4},
    {"time", TSL_TYPE_STRING, 16, 16},   {"server", TSL_TYPE_STRING, 32, 32}, {"entity", TSL_TYPE_STRING, 64, 64},
};

// Writes no terminator: it copies at most size - 1 bytes and counts on the row being zero-filled
// already. A text of 130 characters in a field of 128 keeps its first 127, and the last byte stays
// zero.
void PutText(unsigned char* row, size_t offset, const std::string& text, size_t size) {
  std::memcpy(row + offset, text.data(), std::min(text.size(), size - 1));
}

// The offsets 0, 128, 256, 260, 264 and 268 are those of ListColumnsDictionary; change both
// together. The row pointer is taken after the resize, which may move the buffer.
void AppendColumnRow(std::vector<unsigned char>& rows, const std::string& table, const std::string& column, long type,
                     long precision, long length, long scale) {
  const size_t at = rows.size();
  rows.resize(at + kColumnRowLength, 0);
  unsigned char* row = rows.data() + at;
  PutText(row, 0, table, 128);
  PutText(row, 128, column, 128);
  tsl::Store32(row, 256, static_cast<int32_t>(type));
  tsl::Store32(row, 260, static_cast<int32_t>(precision));
  tsl::Store32(row, 264, static_cast<int32_t>(length));
  tsl::Store32(row, 268, static_cast<int32_t>(scale));
}

bool Matches(const std::string& text, const std::string& pattern) {
  return pattern.empty() || TSL_StringMatchesPattern(text.c_str(), pattern.c_str(), 0) == 1;
}

}  // namespace

std::vector<StoreEntry> ListStoreFiles(const std::string& dataFolder, const std::string& pattern) {
  // Every SELECT lists the stores: read with the directories' own entry types, so that
  // only entries of unknown type (and links to a catalog) cost a look-up of their own.
  std::vector<StoreEntry> out;
  std::unique_ptr<DIR, int (*)(DIR*)> top(::opendir(dataFolder.c_str()), ::closedir);
  if (!top) return out;
  // This descriptor still belongs to the directory stream, which closes it; it must not be closed
  // on its own.
  const int topFd = ::dirfd(top.get());
  while (const dirent* d = ::readdir(top.get())) {
    const std::string folder = d->d_name;
    if (folder.empty() || folder[0] == '.') continue;
    // Only real folders of the data folder: a link could lead a name outside it.
    bool isFolder = d->d_type == DT_DIR;
    if (d->d_type == DT_UNKNOWN) {
      struct stat st {};
      isFolder = ::fstatat(topFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!isFolder) continue;
    // Opening relative to the parent's descriptor with O_NOFOLLOW makes the open itself fail if a
    // link has taken the folder's place since its type was read.
    const int fd = ::openat(topFd, d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Once fdopendir succeeds, the stream owns fd and closes it. When it fails, fd is still ours,
    // hence the explicit close below.
    std::unique_ptr<DIR, int (*)(DIR*)> sub(::fdopendir(fd), ::closedir);
    if (!sub) {
      ::close(fd);
      continue;
    }
    while (const dirent* f = ::readdir(sub.get())) {
      const size_t len = std::strlen(f->d_name);
      // The length test also drops a file named just ".cat", which would give an empty collection
      // name.
      if (len <= 4 || std::strcmp(f->d_name + len - 4, ".cat") != 0) continue;
      bool regular = f->d_type == DT_REG;
      if (f->d_type == DT_UNKNOWN || f->d_type == DT_LNK) {
        struct stat st {};
        // Flag 0 follows links here, unlike the look-up of folders: a link to a regular catalog
        // file counts as a catalog.
        regular = ::fstatat(fd, f->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
      }
      if (!regular) continue;
      const std::string collection(f->d_name, len - 4);
      const std::string table = folder + "." + collection;
      // A name of up to 127 characters fits the 128-byte TABLE_NAME field with its closing zero;
      // longer ones are left out rather than cut.
      if (table.size() >= 128 || !Matches(table, pattern)) continue;
      out.push_back(StoreEntry{table, (fs::path(dataFolder) / folder / collection).string()});
    }
  }
  // readdir promises no order, so sorting is what makes the listing repeatable.
  std::sort(out.begin(), out.end(), [](const StoreEntry& a, const StoreEntry& b) { return a.table < b.table; });
  return out;
}

std::vector<unsigned char> ListTablesDictionary() {
  static const Column kColumns[] = {{"TABLE_NAME", TSL_TYPE_STRING, 0, 128, 64, 0}};
  return MakeDictionary(kColumns, 1);
}

std::vector<unsigned char> ListColumnsDictionary() {
  static const Column kColumns[] = {
      {"TABLE_NAME", TSL_TYPE_STRING, 0, 128, 64, 0}, {"COLUMN_NAME", TSL_TYPE_STRING, 0, 128, 64, 128},
      {"DATA_TYPE", TSL_TYPE_LONG, 5, 4, 9, 256},     {"PRECISION", TSL_TYPE_LONG, 5, 4, 9, 260},
      {"LENGTH", TSL_TYPE_LONG, 5, 4, 6, 264},        {"SCALE", TSL_TYPE_LONG, 5, 4, 5, 268},
  };
  return MakeDictionary(kColumns, 6);
}

// Appends to rows without clearing them, so the caller can collect several stores in one buffer.
// If the store cannot be opened, rows stay as they were and a status is pushed.
bool ListColumnRows(const StoreEntry& store, const std::string& pattern, std::vector<unsigned char>& rows) {
  TSTORE* s = TSTORE_Open(store.storePath.c_str(), 1, nullptr);
  if (s == nullptr) {
    TSL_PushStatus(22010010, -1, 0, "Error opening data store \"%s\" for List Columns", store.table);
    return false;
  }
  for (const Pseudo& p : kPseudoColumns) {
    if (Matches(p.name, pattern)) AppendColumnRow(rows, store.table, p.name, p.type, p.format, p.size, 0);
  }
  const TDICT* d = TSTORE_GetStoreDictionary(s);
  // A store without a dictionary still lists its pseudo-columns and succeeds.
  const long n = d != nullptr ? tsl::DictColumnCount(d) : 0;
  for (long i = 0; i < n; ++i) {
    const TDICTCOL* c = tsl::DictColumn(d, i);
    const std::string name = tsl::ColName(c);
    if (Matches(name, pattern)) {
      AppendColumnRow(rows, store.table, name, tsl::ColType(c), tsl::ColFormat(c), tsl::ColSize(c), tsl::ColScale(c));
    }
  }
  TSTORE_Close(s);
  return true;
}

}  // namespace tquery
