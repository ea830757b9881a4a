#include "qorfiles/qordata.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "qorfiles/qordata_internal.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/tfile.h"
#include "vzk/os/file_lock.h"

struct TQORDATA {
  std::string path;
};

namespace {

constexpr long Loc(long fn, long site) { return 33000000L + fn * 1000L + site; }
enum Fn : long {
  kCreate = 1, kDestroy = 2, kGetQorInfo = 3, kListByDomain = 4, kPut = 5, kReadEntry = 8,
  kDelete = 9, kFormatCheck = 12, kList = 13,
};

std::atomic<long> g_lockTimeout{TQORDATA_LOCK_TIMEOUT};

const char kHeader[] =
    "#\n"
    "#  This file contains one line for each known QOR.\n"
    "#  syntax:  \"<status>\",\"<name>\",\"<domain>\",\"<id>\",\"<connect string>\"\n"
    "#  where <status> = P for permanent, D for deleted, or U (internal use only)\n"
    "#\n";

bool ValidData(const TQORDATA* data, long fn) {
  if (tsl::BadHandle(data)) {
    TSL_PushStatus(Loc(fn, 50), -1, 0, "Invalid method arguments. %p",
                   static_cast<const void*>(data));
    return false;
  }
  return true;
}

// One operation's hold on the file: the whole-file lock of the file that the path names
// now (a pack replaces the file; whoever waited for the old one's lock goes on to the new
// one), and a stream on it to work through. Every replacement happens under the write lock
// of the file it replaces, so while the lock is held the path keeps naming the locked file.
// On every way out the stream and then the lock are closed.
struct OpenFile {
  tqor::LockedFile lock;
  TFILE* f = nullptr;
  ~OpenFile() {
    if (f) TFILE_close(f);
  }
  tqor::LockedFile::Result Open(const std::string& path, vzk::os::LockKind kind) {
    tqor::LockedFile::Result rc = lock.Open(path, kind, g_lockTimeout.load());
    if (rc != tqor::LockedFile::kOk) return rc;
    f = TFILE_open_for_locking(path.c_str(), TFILE_FLAG_TEXT, g_lockTimeout.load());
    if (!f) {
      lock.Close();
      return tqor::LockedFile::kFailed;
    }
    return tqor::LockedFile::kOk;
  }
  bool Unlock() { return lock.Unlock(); }
  int Close() {
    int rc = TFILE_close(f);
    f = nullptr;
    lock.Close();
    return rc;
  }
};

constexpr auto kOpened = tqor::LockedFile::kOk;
constexpr auto kLockTimedOut = tqor::LockedFile::kTimedOut;

std::string RecordLine(char status, const TQORINFO* info) {
  std::string line = "\"";
  line += status;
  line += "\",\"";
  line += TQORINFO_getName(info);
  line += "\",\"";
  line += TQORINFO_getDomain(info);
  line += "\",\"";
  line += std::to_string(TQORINFO_getID(info));
  line += "\",\"";
  line += TQORINFO_getConnectString(info);
  line += "\"";
  line.append(30, ' ');
  line += '\n';
  return line;
}

bool Matches(const char* want, const char* have) {
  return want == nullptr || TSL_strcmpi(want, have) == 0;
}

void* DupInfo(const void* p) { return TQORINFO_dup(static_cast<const TQORINFO*>(p)); }
void FreeInfo(void* p) { TQORINFO_destroy(static_cast<TQORINFO*>(p)); }

TVECTOR* ReadList(TQORDATA* data, const char* domain, long fn) {
  if (!ValidData(data, fn)) return nullptr;
  OpenFile file;
  const auto opened = file.Open(data->path, vzk::os::LockKind::Read);
  if (opened == kLockTimedOut) {
    TSL_PushStatus(Loc(fn, 200), -1, 0, "Could not lock QOR Data file for reading.");
    return nullptr;
  }
  if (opened != kOpened) {
    TSL_PushStatus(Loc(fn, 100), -1, 0, "Could not open QOR Data file with locking.");
    return nullptr;
  }
  long size = TFILE_size(file.f);
  TVECTOR* list = TVECTOR_create(size > 0 ? static_cast<unsigned long>(size / 81) : 10, DupInfo, FreeInfo);
  if (!list) {
    TSL_PushStatus(Loc(fn, 300), -1, 0, "Could not create QOR Info list object.");
    return nullptr;
  }
  auto fail = [&](long site, auto... args) -> TVECTOR* {
    TSL_PushStatus(Loc(fn, site), -1, 0, args...);
    TVECTOR_destroy(list);
    return nullptr;
  };
  for (;;) {
    TQORINFO* info = nullptr;
    long status = 0, pos = 0;
    if (TQORDATA_readEntry(file.f, nullptr, domain, &info, &status, &pos) != 0) {
      if (domain) return fail(400, "Error getting QOR Info object in domain %s.", domain);
      return fail(400, "Error getting next QOR Info object.");
    }
    if (!info) break;
    if (status == TQORDATA_STATUS_U) {
      // A line of an update that stopped half-way counts only while the QOR has no other
      // line. The QOR is known by its name alone, so an update that moved it to another
      // domain is found too.
      long after = TFILE_tell(file.f);
      if (after < 0) {
        TQORINFO_destroy(info);
        return fail(500, "Could not get current position in QOR Data file.");
      }
      TQORINFO* other = nullptr;
      long otherStatus = 0, otherPos = 0;
      int rc = TFILE_rewind(file.f);
      if (rc == 0) rc = TQORDATA_readEntry(file.f, TQORINFO_getName(info), nullptr, &other, &otherStatus, &otherPos);
      if (rc != 0) {
        const std::string qor = TQORINFO_getName(info);
        TQORINFO_destroy(info);
        if (domain) return fail(600, "Error verify authority of QOR entry with domain %s in QOR Data file.", domain);
        return fail(600, "Error verify authority of QOR entry %s in QOR Data file.", qor);
      }
      bool taken = other && otherStatus == TQORDATA_STATUS_U && otherPos == pos;
      if (other) TQORINFO_destroy(other);
      if (TFILE_seek(file.f, after, 0) != 0) {
        TQORINFO_destroy(info);
        return fail(700, "Could not seek to position %ld in QOR Data file.", after);
      }
      if (!taken) {
        TQORINFO_destroy(info);
        continue;
      }
    }
    int added = TVECTOR_pushBack(list, info);
    TQORINFO_destroy(info);
    if (!added) return fail(800, "Could not add QOR Info object to list.");
  }
  if (!file.Unlock()) return fail(900, "Could not read unlock QOR Data file.");
  file.Close();
  return list;
}

}  // namespace

namespace tqor {

void SetQorDataLockTimeout(long seconds) { g_lockTimeout = seconds < 0 ? 0 : seconds; }
long QorDataLockTimeout() { return g_lockTimeout.load(); }

int ReadFileLine(TFILE* file, std::string* line, long* offset) {
  line->clear();
  *offset = TFILE_tell(file);
  if (*offset < 0) return -1;
  char buffer[kMaxRecordLine + 2];
  while (line->empty() || line->back() != '\n') {
    if (TFILE_gets(file, buffer, sizeof buffer) == nullptr) {
      if (!TFILE_is_eof(file)) return -1;
      break;
    }
    line->append(buffer);
  }
  return line->empty() ? 0 : 1;
}

int WriteStatusField(TFILE* file, long position, char status) {
  const char field[3] = {'"', status, '"'};
  if (TFILE_seek(file, position, 0) != 0) return -1;
  return TFILE_write(file, field, 1, sizeof field) == sizeof field ? 0 : -1;
}

int AppendText(TFILE* file, const std::string& text) {
  if (TFILE_seek(file, 0, 2) != 0) return -1;
  long size = TFILE_tell(file);
  if (size < 0) return -1;
  std::string out;
  if (size > 0) {
    char last = 0;
    if (TFILE_seek(file, size - 1, 0) != 0 || TFILE_read(file, &last, 1, 1) != 1) return -1;
    if (TFILE_seek(file, 0, 2) != 0) return -1;
    if (last != '\n') out += '\n';
  }
  out += text;
  return TFILE_write(file, out.data(), 1, out.size()) == out.size() ? 0 : -1;
}

bool CountLinesBefore(TFILE* file, long offset, unsigned* lines) {
  *lines = 0;
  if (TFILE_rewind(file) != 0) return false;
  char buffer[4096];
  long left = offset;
  while (left > 0) {
    size_t want = left < static_cast<long>(sizeof buffer) ? static_cast<size_t>(left) : sizeof buffer;
    size_t got = TFILE_read(file, buffer, 1, want);
    for (size_t i = 0; i < got; ++i) *lines += buffer[i] == '\n' ? 1 : 0;
    if (got < want) break;
    left -= static_cast<long>(got);
  }
  return TFILE_seek(file, offset, 0) == 0 && left == 0;
}

size_t LeadingBlanks(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return n;
}

}  // namespace tqor

TQORDATA* TQORDATA_create(const char* path) {
  if (path == nullptr) {
    TSL_PushStatus(Loc(kCreate, 50), -1, 0, "Invalid method arguments. %p", static_cast<const void*>(path));
    return nullptr;
  }
  auto* data = new (std::nothrow) TQORDATA;
  if (!data) {
    TSL_PushStatus(Loc(kCreate, 100), -1, 0, "Could not allocate %u bytes for QOR Data object.",
                   static_cast<unsigned>(sizeof(TQORDATA)));
    return nullptr;
  }
  try {
    data->path = path;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(kCreate, 200), -1, 0, "Could not duplicate QOR Data path of length %u.",
                   static_cast<unsigned>(strlen(path)));
    delete data;
    return nullptr;
  }
  if (TSL_ConvertPathSlashes(data->path.data(), static_cast<long>(data->path.size() + 1)) != 0) {
    TSL_PushStatus(Loc(kCreate, 300), -1, 0, "Could not convert path slashes when creating QOR Data object.");
    delete data;
    return nullptr;
  }
  // Two processes may create the file at once: the header goes in whole and never over a
  // file that another one made in between.
  if (!TFILE_exists(data->path.c_str()) && tqor::CreateFileWithContent(data->path, kHeader) != 0) {
    TSL_PushStatus(Loc(kCreate, 400), -1, 0, "Could not create QOR data file.");
    delete data;
    return nullptr;
  }
  return data;
}

void TQORDATA_destroy(TQORDATA* data) {
  if (!ValidData(data, kDestroy)) return;
  delete data;
}

int TQORDATA_readEntry(TFILE* file, const char* name, const char* domain, TQORINFO** info,
                       long* status, long* position) {
  if (file == nullptr || info == nullptr || status == nullptr || position == nullptr) {
    TSL_PushStatus(Loc(kReadEntry, 50), -1, 0, "Invalid method arguments. %p", static_cast<const void*>(file));
    return -1;
  }
  *info = nullptr;
  TQORINFO* updating = nullptr;  // the last U line of the name seen so far
  long updatingPos = 0, updatingEnd = 0;
  unsigned lineNo = 0, firstLine = 0;
  bool counted = false;
  const long start = TFILE_tell(file);
  if (start < 0) return -1;
  std::string line;
  long offset = 0;
  for (;;) {
    int rc = tqor::ReadFileLine(file, &line, &offset);
    if (rc < 0) {
      if (updating) TQORINFO_destroy(updating);
      return -1;
    }
    if (rc == 0) break;
    ++lineNo;
    if (tqor::IsCommentLine(line)) continue;
    long st = 0;
    TQORINFO* found = tqor::StripLineEnd(line).size() > tqor::kMaxRecordLine
                          ? nullptr
                          : TQORDATA_parseLine(line.c_str(), &st);
    if (!found) {
      if (!counted) {
        // The reader may start anywhere: report the line's number within the file.
        if (!tqor::CountLinesBefore(file, start, &firstLine)) firstLine = 0;
        counted = true;
      }
      TSL_PushStatus(Loc(kReadEntry, 100), -1, 0, "Error reading QOR info on line %u in QOR Data file.",
                     firstLine + lineNo);
      continue;
    }
    if (st == TQORDATA_STATUS_D || !Matches(name, TQORINFO_getName(found)) ||
        !Matches(domain, TQORINFO_getDomain(found))) {
      TQORINFO_destroy(found);
      continue;
    }
    const long statusPos = offset + static_cast<long>(tqor::LeadingBlanks(line));
    if (name == nullptr || st == TQORDATA_STATUS_P) {
      if (updating) TQORINFO_destroy(updating);
      *info = found;
      *status = st;
      *position = statusPos;
      return 0;
    }
    if (updating) TQORINFO_destroy(updating);
    updating = found;
    updatingPos = statusPos;
    updatingEnd = offset + static_cast<long>(line.size());
  }
  if (updating) {
    if (TFILE_seek(file, updatingEnd, 0) != 0) {
      TQORINFO_destroy(updating);
      return -1;
    }
    *info = updating;
    *status = TQORDATA_STATUS_U;
    *position = updatingPos;
    return 0;
  }
  *position = TFILE_tell(file);
  return 0;
}

TQORINFO* TQORDATA_getQorInfo(TQORDATA* data, const char* name) {
  if (!ValidData(data, kGetQorInfo)) return nullptr;
  if (name == nullptr) {
    TSL_PushStatus(Loc(kGetQorInfo, 50), -1, 0, "Invalid method arguments. %p", static_cast<const void*>(name));
    return nullptr;
  }
  OpenFile file;
  const auto opened = file.Open(data->path, vzk::os::LockKind::Read);
  if (opened == kLockTimedOut) {
    TSL_PushStatus(Loc(kGetQorInfo, 200), -1, 0, "Could not lock QOR Data file for reading.");
    return nullptr;
  }
  if (opened != kOpened) {
    TSL_PushStatus(Loc(kGetQorInfo, 100), -1, 0, "Could not open QOR Data file with locking.");
    return nullptr;
  }
  TQORINFO* info = nullptr;
  long status = 0, pos = 0;
  if (TQORDATA_readEntry(file.f, name, nullptr, &info, &status, &pos) != 0 || !info) {
    TSL_PushStatus(Loc(kGetQorInfo, 300), -1, 0, "Could not get QOR Info object with name %s.", name);
    return nullptr;
  }
  if (!file.Unlock()) {
    TSL_PushStatus(Loc(kGetQorInfo, 400), -1, 0, "Could not read unlock QOR Data file.");
    TQORINFO_destroy(info);
    return nullptr;
  }
  file.Close();
  return info;
}

TVECTOR* TQORDATA_getQorInfoListByDomain(TQORDATA* data, const char* domain) {
  if (domain == nullptr) {
    TSL_PushStatus(Loc(kListByDomain, 50), -1, 0, "Invalid method arguments. %p", static_cast<const void*>(domain));
    return nullptr;
  }
  return ReadList(data, domain, kListByDomain);
}

TVECTOR* TQORDATA_getQorInfoList(TQORDATA* data) { return ReadList(data, nullptr, kList); }

int TQORDATA_putQorInfo(TQORDATA* data, const TQORINFO* info) {
  if (!ValidData(data, kPut) || tsl::BadHandle(info)) {
    TSL_PushStatus(Loc(kPut, 50), -1, 0, "Invalid method arguments. %p", static_cast<const void*>(info));
    return -1;
  }
  const char* name = TQORINFO_getName(info);
  const char* domain = TQORINFO_getDomain(info);
  const char* connect = TQORINFO_getConnectString(info);
  // An empty text would make a line that no reader accepts: the QOR would be lost.
  if (TQORINFO_getID(info) < 0 || !name || !domain || !connect || !*name || !*domain || !*connect) {
    TSL_PushStatus(Loc(kPut, 100), -1, 0, "Could not get one or more attributes of QOR Info object.");
    return -1;
  }
  if (TQORDATA_hasBadCharacters(name) || TQORDATA_hasBadCharacters(domain) ||
      TQORDATA_hasBadCharacters(connect)) {
    TSL_PushStatus(Loc(kPut, 200), -1, 0, "One or more QOR Info attributes contain bad characters.");
    return -1;
  }
  OpenFile file;
  const auto opened = file.Open(data->path, vzk::os::LockKind::Write);
  if (opened == kLockTimedOut) {
    TSL_PushStatus(Loc(kPut, 400), -1, 0, "Could not lock QOR Data file for put.");
    return -1;
  }
  if (opened != kOpened) {
    TSL_PushStatus(Loc(kPut, 300), -1, 0, "Could not open QOR Data file.");
    return -1;
  }
  TQORINFO* old = nullptr;
  long status = 0, pos = 0;
  if (TQORDATA_readEntry(file.f, name, nullptr, &old, &status, &pos) != 0) {
    TSL_PushStatus(Loc(kPut, 500), -1, 0, "Error getting QOR Info object with name %s and domain %s.", name, domain);
    return -1;
  }
  const std::string line = RecordLine('P', info);
  if (old) {
    const bool same = TQORINFO_isEqual(old, info) == 1;
    TQORINFO_destroy(old);
    if (!same) {
      // The QOR keeps a readable line at every step: the old one stays until the new one
      // is in the file.
      if (tqor::WriteStatusField(file.f, pos, 'U') != 0) {
        TSL_PushStatus(Loc(kPut, 600), -1, 0, "Could not set entry update at position %ld in QOR Data file.", pos);
        return -1;
      }
      if (TFILE_seek(file.f, 0, 2) != 0) {
        TSL_PushStatus(Loc(kPut, 700), -1, 0, "Could not seek to end-of-file on QOR Data file.");
        return -1;
      }
      if (tqor::AppendText(file.f, line) != 0) {
        TSL_PushStatus(Loc(kPut, 800), -1, 0, "Could not write updated entry to QOR Data file.");
        return -1;
      }
      if (tqor::WriteStatusField(file.f, pos, 'D') != 0) {
        TSL_PushStatus(Loc(kPut, 900), -1, 0, "Could not set entry deleted at position %ld in QOR Data file.", pos);
        return -1;
      }
    }
  } else if (tqor::AppendText(file.f, line) != 0) {
    TSL_PushStatus(Loc(kPut, 910), -1, 0, "Could not add record to QOR Data file.");
    return -1;
  }
  if (!file.Unlock()) {
    TSL_PushStatus(Loc(kPut, 920), -1, 0, "Could not write unlock QOR Data file.");
    return -1;
  }
  file.Close();
  return 0;
}

int TQORDATA_deleteQorInfo(TQORDATA* data, const char* name) {
  if (!ValidData(data, kDelete)) return -1;
  if (name == nullptr) {
    TSL_PushStatus(Loc(kDelete, 50), -1, 0, "Invalid method arguments. %p", static_cast<const void*>(name));
    return -1;
  }
  OpenFile file;
  const auto opened = file.Open(data->path, vzk::os::LockKind::Write);
  if (opened == kLockTimedOut) {
    TSL_PushStatus(Loc(kDelete, 200), -1, 0, "Could not lock QOR Data file for delete.");
    return -1;
  }
  if (opened != kOpened) {
    TSL_PushStatus(Loc(kDelete, 100), -1, 0, "Could not open QOR Data file.");
    return -1;
  }
  int marked = 0;
  for (;;) {
    TQORINFO* info = nullptr;
    long status = 0, pos = 0;
    if (TQORDATA_readEntry(file.f, name, nullptr, &info, &status, &pos) != 0) {
      TSL_PushStatus(Loc(kDelete, 300), -1, 0, "Error getting QOR Info object with name %s.", name);
      return -1;
    }
    if (!info) break;
    TQORINFO_destroy(info);
    if (tqor::WriteStatusField(file.f, pos, 'D') != 0) {
      TSL_PushStatus(Loc(kDelete, 400), -1, 0, "Could not mark entry deleted for QOR %s in QOR Data file.", name);
      return -1;
    }
    ++marked;
    if (TFILE_rewind(file.f) != 0) {
      TSL_PushStatus(Loc(kDelete, 500), -1, 0, "Could not rewind file stream after writing QOR %s to QOR Data file.", name);
      return -1;
    }
  }
  if (marked == 0) {
    TSL_PushStatus(Loc(kDelete, 600), -1, 0, "Cannot delete entry for QOR %s in QOR Data, because it does not exist.", name);
    return -1;
  }
  if (TFILE_rewind(file.f) != 0) {
    TSL_PushStatus(Loc(kDelete, 700), -1, 0, "Could not rewind file stream for QOR Data file.");
    return -1;
  }
  if (TQORDATA_pack(file.f, data->path.c_str()) != 0) {
    TSL_PushStatus(Loc(kDelete, 800), -1, 0, "Could not pack QOR Data file after deleting entry %s.", name);
    return -1;
  }
  if (!file.Unlock()) {
    TSL_PushStatus(Loc(kDelete, 900), -1, 0, "Could not write unlock QOR Data file.");
    return -1;
  }
  file.Close();
  return 0;
}

int TQORDATA_isCurrentFormat(const char* path, int* current) {
  if (path == nullptr || current == nullptr) {
    TSL_PushStatus(Loc(kFormatCheck, 50), -1, 0, "Invalid method arguments. %p %p",
                   static_cast<const void*>(path), static_cast<const void*>(current));
    return -1;
  }
  std::string p;
  try {
    p = path;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(kFormatCheck, 100), -1, 0, "Could not duplicate path of %u chars.", static_cast<unsigned>(strlen(path)));
    return -1;
  }
  if (TSL_ConvertPathSlashes(p.data(), static_cast<long>(p.size() + 1)) != 0) {
    TSL_PushStatus(Loc(kFormatCheck, 200), -1, 0, "Could not convert path slashes of QOR Data path.");
    return -1;
  }
  OpenFile file;
  const auto opened = file.Open(p, vzk::os::LockKind::Read);
  if (opened == kLockTimedOut) {
    TSL_PushStatus(Loc(kFormatCheck, 400), -1, 0, "Could not read-lock QOR Data file for version check.");
    return -1;
  }
  if (opened != kOpened) {
    TSL_PushStatus(Loc(kFormatCheck, 300), -1, 0, "Could not open QOR Data file for version check.");
    return -1;
  }
  char first[tqor::kMaxRecordLine + 1];
  if (TFILE_gets(file.f, first, sizeof first) == nullptr) {
    TSL_PushStatus(Loc(kFormatCheck, 500), -1, 0, "Could not get first line from QOR Data file for version check.");
    return -1;
  }
  if (!file.Unlock()) {
    TSL_PushStatus(Loc(kFormatCheck, 600), -1, 0, "Could not read-unlock QOR Data file after version check.");
    return -1;
  }
  file.Close();
  *current = first[0] == '#' ? 1 : 0;
  return 0;
}
