// The QOR monitor file. It is appended to under a whole-file lock and rewritten whole
// through a temporary file renamed over it, so a process that waited for the lock of a
// file that has since been replaced opens the new one and tries again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "qorfiles/file_replace.h"
#include "qorfiles/qordata_internal.h"
#include "qorfiles/qormon.h"
#include "qorfiles/qormon_internal.h"
#include "tsl/result.h"
#include "tsl/strings.h"
#include "vzk/os/file_lock.h"

struct TQORMON {
  std::string path;
};

namespace {

std::atomic<long> g_lockTimeout{TQORDATA_LOCK_TIMEOUT};

const char kHeader[] =
    "#\n"
    "#  This file contains one line for each known QOR.\n"
    "#  syntax:  \"<name>\",\"<domain>\",\"<id>\",\"<connect string>\"\n"
    "#\n"
    "#\n";

constexpr size_t kFields = 11;

// The lock of the file that the path names now; a file replaced while we waited is left
// for the one that took its name.
class LockedFile : public tqor::LockedFile {
 public:
  bool Open(const std::string& path, vzk::os::LockKind kind) {
    return tqor::LockedFile::Open(path, kind, g_lockTimeout.load()) == kOk;
  }
};

bool Valid(const TQORMON* mon) { return !tsl::BadHandle(mon); }

// Every entry line of the text, in file order.
std::vector<TQORMONENTRY> Entries(const std::string& text) {
  std::vector<TQORMONENTRY> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    TQORMONENTRY e;
    if (tqor::ParseMonitorLine(text.substr(at, end - at), &e)) out.push_back(std::move(e));
    at = end;
  }
  return out;
}

bool ReadEntries(const TQORMON* mon, std::vector<TQORMONENTRY>* entries, size_t* size = nullptr) {
  LockedFile file;
  std::string text;
  if (!file.Open(mon->path, vzk::os::LockKind::Read) || !file.ReadAll(&text)) return false;
  *entries = Entries(text);
  if (size) *size = text.size();
  return true;
}

bool SameText(const std::string& a, const char* b) { return TSL_strcmpi(a.c_str(), b) == 0; }

bool Writable(const TQORMONENTRY* e) {
  if (tsl::BadHandle(e) || e->id < 0) return false;
  for (const std::string* t : {&e->name, &e->domain, &e->connectString}) {
    // A line end or a double quote would end the field early: the line would be lost, or
    // would carry a line that the entry's sender made up.
    if (t->empty() || TQORDATA_hasBadCharacters(t->c_str())) return false;
  }
  // Readers take no line with a negative interval, so such an entry would vanish.
  return e->pulseInterval >= 0 && e->timeOut >= 0 && e->resubscribeInterval >= 0;
}

void* DupEntry(const void* p) { return TQORMON_dupEntry(static_cast<const TQORMONENTRY*>(p)); }
void FreeEntry(void* p) { TQORMON_destroyEntry(static_cast<TQORMONENTRY*>(p)); }

TVECTOR* NewList(size_t fileSize) {
  return TVECTOR_create(fileSize > 0 ? static_cast<unsigned long>(fileSize / 81) : 10, DupEntry, FreeEntry);
}

bool Push(TVECTOR* list, TQORMONENTRY& e) { return TVECTOR_pushBack(list, &e) == 1; }

long Number(const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); }

}  // namespace

namespace tqor {

void SetQorMonLockTimeout(long seconds) { g_lockTimeout = seconds < 0 ? 0 : seconds; }
long QorMonLockTimeout() { return g_lockTimeout.load(); }

bool ParseMonitorLine(const std::string& raw, TQORMONENTRY* entry) {
  const std::string line = StripLineEnd(raw);
  if (line.size() > kMaxRecordLine || IsCommentLine(line)) return false;
  std::vector<std::string> t;
  TokenError error;
  if (!SplitTokens(line, kFields, &t, &error) || t.size() < kFields) return false;
  for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
    if (t[i].empty()) return false;
  }
  TQORMONENTRY e;
  e.name = t[0];
  e.domain = t[1];
  e.id = Number(t[2]);
  e.connectString = t[3];
  e.mode = Number(t[4]);
  e.pulseInterval = Number(t[5]);
  e.timeOut = Number(t[6]);
  e.resubscribeInterval = Number(t[7]);
  e.state = Number(t[8]);
  e.upSince = t[9].empty() ? 0 : Number(t[9]);
  e.downSince = t[10].empty() ? 0 : Number(t[10]);
  if (e.id < 0 || e.pulseInterval < 0 || e.timeOut < 0 || e.resubscribeInterval < 0) return false;
  *entry = std::move(e);
  return true;
}

std::string MonitorLine(const TQORMONENTRY& e) {
  const std::string fields[kFields] = {
      e.name, e.domain, std::to_string(e.id), e.connectString, std::to_string(e.mode),
      std::to_string(e.pulseInterval), std::to_string(e.timeOut),
      std::to_string(e.resubscribeInterval), std::to_string(e.state), std::to_string(e.upSince),
      std::to_string(e.downSince)};
  std::string line;
  for (size_t i = 0; i < kFields; ++i) {
    if (i > 0) line += ',';
    line += '"';
    line += fields[i];
    line += '"';
  }
  line += " \n";
  return line;
}

}  // namespace tqor

TQORMON* TQORMON_create(const char* path) {
  if (path == nullptr) return nullptr;
  auto* mon = new (std::nothrow) TQORMON;
  if (!mon) return nullptr;
  try {
    mon->path = path;
  } catch (const std::bad_alloc&) {
    delete mon;
    return nullptr;
  }
  TSL_ConvertPathSlashes(mon->path.data(), static_cast<long>(mon->path.size() + 1));
  struct stat st {};
  if (stat(mon->path.c_str(), &st) != 0 && tqor::CreateFileWithContent(mon->path, kHeader) != 0) {
    delete mon;
    return nullptr;
  }
  return mon;
}

void TQORMON_destroy(TQORMON* mon) {
  if (Valid(mon)) delete mon;
}

int TQORMON_removeFile(TQORMON* mon) {
  if (!Valid(mon)) return -1;
  return unlink(mon->path.c_str()) == 0 ? 0 : -1;
}

TQORMONENTRY* TQORMON_getEntryByName(TQORMON* mon, const char* name) {
  if (!Valid(mon) || name == nullptr) return nullptr;
  std::vector<TQORMONENTRY> entries;
  if (!ReadEntries(mon, &entries)) return nullptr;
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    if (SameText(e->name, name)) return TQORMON_dupEntry(&*e);
  }
  return nullptr;
}

// The last line of the id wins here too: an earlier one is an older state of the partner.
TQORMONENTRY* TQORMON_getEntryById(TQORMON* mon, long id) {
  if (!Valid(mon)) return nullptr;
  std::vector<TQORMONENTRY> entries;
  if (!ReadEntries(mon, &entries)) return nullptr;
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    if (e->id == id) return TQORMON_dupEntry(&*e);
  }
  return nullptr;
}

TVECTOR* TQORMON_getListByDomain(TQORMON* mon, const char* domain) {
  if (!Valid(mon) || domain == nullptr) return nullptr;
  std::vector<TQORMONENTRY> entries;
  size_t size = 0;
  if (!ReadEntries(mon, &entries, &size)) return nullptr;
  TVECTOR* list = NewList(size);
  if (!list) return nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    TQORMONENTRY& e = entries[i];
    if (!SameText(e.domain, domain)) continue;
    bool latest = true;
    for (size_t j = i + 1; j < entries.size() && latest; ++j) {
      latest = !(SameText(entries[j].name, e.name.c_str()) && SameText(entries[j].domain, e.domain.c_str()));
    }
    if (latest && !Push(list, e)) {
      TVECTOR_destroy(list);
      return nullptr;
    }
  }
  return list;
}

TVECTOR* TQORMON_getList(TQORMON* mon) {
  if (!Valid(mon)) return nullptr;
  std::vector<TQORMONENTRY> entries;
  size_t size = 0;
  if (!ReadEntries(mon, &entries, &size)) return nullptr;
  TVECTOR* list = NewList(size);
  if (!list) return nullptr;
  for (TQORMONENTRY& e : entries) {
    if (!Push(list, e)) {
      TVECTOR_destroy(list);
      return nullptr;
    }
  }
  return list;
}

int TQORMON_append(TQORMON* mon, const TQORMONENTRY* entry) {
  if (!Valid(mon) || !Writable(entry)) return -1;
  LockedFile file;
  if (!file.Open(mon->path, vzk::os::LockKind::Write)) return -1;
  return file.Append(tqor::MonitorLine(*entry)) ? 0 : -1;
}

int TQORMON_put(TQORMON* mon, const TQORMONENTRY* entry) { return TQORMON_append(mon, entry); }

int TQORMON_removeById(TQORMON* mon, const char*, long id) {
  if (!Valid(mon)) return -1;
  // The old file stays locked until the new one has its name, so an append that waits
  // meanwhile goes to the new file, not to the one being replaced.
  LockedFile file;
  std::string text;
  if (!file.Open(mon->path, vzk::os::LockKind::Write) || !file.ReadAll(&text)) return -1;
  std::vector<TQORMONENTRY> entries = Entries(text);
  std::string out = kHeader;
  bool found = false;
  for (const TQORMONENTRY& e : entries) {
    if (e.id == id) {
      found = true;
    } else {
      out += tqor::MonitorLine(e);
    }
  }
  if (!found) return -1;
  return tqor::ReplaceFileWithContent(mon->path, out);
}

int TQORMON_rewrite(TQORMON* mon, const TVECTOR* entries) {
  if (!Valid(mon) || tsl::BadHandle(entries)) return -1;
  std::string out = kHeader;
  TVECTORITER* it = TVECTOR_begin(entries);
  TVECTORITER* end = TVECTOR_end(entries);
  bool ok = it && end;
  for (; ok && !it->equals(it, end); it->next(it)) {
    const auto* e = static_cast<const TQORMONENTRY*>(it->get(it));
    if (!Writable(e)) {
      ok = false;
    } else {
      out += tqor::MonitorLine(*e);
    }
  }
  if (it) it->destroy(it);
  if (end) end->destroy(end);
  if (!ok) return -1;
  LockedFile file;
  struct stat st {};
  // A missing file has nobody to keep out; an existing one is held while it is replaced.
  if (stat(mon->path.c_str(), &st) == 0 && !file.Open(mon->path, vzk::os::LockKind::Write)) return -1;
  return tqor::ReplaceFileWithContent(mon->path, out);
}
