// The files of the last incident and action ids.
#include "alerter/id_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "alerter/events.h"
#include "alerter_internal.h"
#include "tsl/paths.h"
#include "tsl/status.h"
#include "tsl/tfile.h"
#include "tsl/tstring.h"

using talerter::Loc;

namespace {
constexpr long kLockTimeoutSec = 10;
}

int TALERTER_ReadIdFile(const char* cfgPath, const char* fileName, int32_t* id, int32_t def) {
  if (fileName == nullptr || id == nullptr) return -1;
  tsl::TStringPtr path(TString_create());
  if (!path || TSL_MakePathUsingExistingPath(cfgPath != nullptr ? cfgPath : "", fileName, path.get()) != 0) {
    TSL_PushStatus(Loc(205, 10), -1, 0, "Could not make the path of %s", fileName);
    return -1;
  }
  const std::string file = path->data != nullptr ? path->data : fileName;
  if (TFILE_exists(file.c_str()) == 0) {
    *id = def;
    return 0;
  }
  TFILE* f = TFILE_open_for_locking(file.c_str(), TFILE_FLAG_TEXT, kLockTimeoutSec);
  if (f == nullptr) {
    TSL_PushStatus(Loc(205, 20), -1, 0, "Could not open %s", file);
    return -1;
  }
  char text[15] = {};
  size_t got = 0;
  const bool locked = TFILE_read_lock(f, 0, 0) == 0;
  if (locked) {
    got = TFILE_read(f, text, 1, 14);
    TFILE_read_unlock(f, 0, 0);
  }
  TFILE_close(f);
  int value = 0;
  if (!locked || std::sscanf(text, "%d", &value) != 1) {
    TSL_PushStatus(Loc(205, 30), -1, 0, "%s does not hold an id (%ld bytes read)", file, static_cast<long>(got));
    return -1;
  }
  *id = value;
  return 0;
}

int TALERTER_WriteIdFile(const char* cfgPath, const char* fileName, int32_t id) {
  if (fileName == nullptr) return -1;
  tsl::TStringPtr path(TString_create());
  if (!path || TSL_MakePathUsingExistingPath(cfgPath != nullptr ? cfgPath : "", fileName, path.get()) != 0) {
    TSL_PushStatus(Loc(206, 10), -1, 0, "Could not make the path of %s", fileName);
    return -1;
  }
  const std::string file = path->data != nullptr ? path->data : fileName;
  // A new file renamed over the old one: a reader or a crash never sees a half-written id.
  const std::string temp = file + ".new";
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d\n", static_cast<int>(id));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  if (ok) {
    ok = ::write(fd, text, static_cast<size_t>(n)) == n && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
  }
  if (ok) ok = std::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    const std::string why = std::strerror(errno);
    ::unlink(temp.c_str());
    TSL_PushStatus(Loc(206, 20), -1, 0, "Could not write id %ld to %s: %s", static_cast<long>(id), file, why);
    return -1;
  }
  return 0;
}

namespace {

int32_t NextId(ALERTSTRUCT* alert, int32_t* last, const char* file) {
  ++*last;
  if (TALERTER_WriteIdFile(alert->configPath.c_str(), file, *last) != 0) TSL_PrintStatusToLog(alert->log, 1, 1);
  return *last;
}

}  // namespace

int32_t TALERTER_NextIncidentId(ALERTSTRUCT* alert) {
  return NextId(alert, &alert->lastIncidentId, TALERTER_INCIDENT_ID_FILE);
}

int32_t TALERTER_NextActionId(ALERTSTRUCT* alert) { return NextId(alert, &alert->lastActionId, TALERTER_ACTION_ID_FILE); }
