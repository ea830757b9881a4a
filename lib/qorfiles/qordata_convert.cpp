// Conversion of the older binary QOR data file: fixed 144-byte records of an id (32 bits,
// host byte order), name (32 bytes), domain (32), connect string (64) and three unused
// 32-bit values.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "qorfiles/qordata.h"
#include "qorfiles/qordata_internal.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/tfile.h"

namespace {

constexpr long Loc(long site) { return 33011000L + site; }

constexpr size_t kRecordSize = 144;
constexpr size_t kNameAt = 4, kNameWidth = 32;
constexpr size_t kDomainAt = 36, kDomainWidth = 32;
constexpr size_t kConnectAt = 68, kConnectWidth = 64;

std::string Field(const unsigned char* record, size_t at, size_t width) {
  const char* p = reinterpret_cast<const char*>(record + at);
  return std::string(p, strnlen(p, width));
}

int32_t HostInt32(const unsigned char* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

struct DataDeleter {
  void operator()(TQORDATA* d) const { TQORDATA_destroy(d); }
};
struct FileCloser {
  void operator()(TFILE* f) const { TFILE_close(f); }
};

}  // namespace

int TQORDATA_convertOldFile(const char* oldPath, const char* newPath) {
  if (oldPath == nullptr || newPath == nullptr) {
    TSL_PushStatus(Loc(50), -1, 0, "Invalid method arguments. %p %p",
                   static_cast<const void*>(oldPath), static_cast<const void*>(newPath));
    return -1;
  }
  std::unique_ptr<TQORDATA, DataDeleter> data(TQORDATA_create(newPath));
  if (!data) {
    TSL_PushStatus(Loc(100), -1, 0, "Could not create QOR Data object for conversion.");
    return -1;
  }
  std::string path;
  try {
    path = oldPath;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(200), -1, 0, "Could not duplicate old QOR Data path of %u chars.",
                   static_cast<unsigned>(strlen(oldPath)));
    return -1;
  }
  if (TSL_ConvertPathSlashes(path.data(), static_cast<long>(path.size() + 1)) != 0) {
    TSL_PushStatus(Loc(300), -1, 0, "Could not convert slashes in old QOR Data path.");
    return -1;
  }
  std::unique_ptr<TFILE, FileCloser> file(
      TFILE_open_for_locking(path.c_str(), TFILE_FLAG_BINARY, tqor::QorDataLockTimeout()));
  if (!file) {
    TSL_PushStatus(Loc(400), -1, 0, "Could not open old QOR Data file for conversion.");
    return -1;
  }
  if (TFILE_read_lock(file.get(), 0, 0) != 0) {
    TSL_PushStatus(Loc(500), -1, 0, "Could not read-lock old QOR Data file for conversion.");
    return -1;
  }
  unsigned char record[kRecordSize];
  // A short piece at the end is not a record.
  while (TFILE_read(file.get(), record, 1, kRecordSize) == kRecordSize) {
    const int32_t id = HostInt32(record);
    if (id < 0) continue;
    TQORINFO* info = TQORINFO_create(id, Field(record, kNameAt, kNameWidth).c_str(),
                                     Field(record, kDomainAt, kDomainWidth).c_str(),
                                     Field(record, kConnectAt, kConnectWidth).c_str());
    if (!info) {
      TSL_PushStatus(Loc(600), -1, 0, "Could not create new QOR Info object from old one.");
      return -1;
    }
    int rc = TQORDATA_putQorInfo(data.get(), info);
    TQORINFO_destroy(info);
    if (rc != 0) {
      TSL_PushStatus(Loc(700), -1, 0, "Could not add new QOR Info object to QOR Data during conversion.");
      return -1;
    }
  }
  if (!TFILE_is_eof(file.get())) {
    TSL_PushStatus(Loc(450), -1, 0, "Could not read old QOR Data file for conversion.");
    return -1;
  }
  if (TFILE_read_unlock(file.get(), 0, 0) != 0) {
    TSL_PushStatus(Loc(800), -1, 0, "Could not read-unlock old QOR Data file after conversion.");
    return -1;
  }
  return 0;
}
