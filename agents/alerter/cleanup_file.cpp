// The clean-up file of the external actions' files.
#include "alerter/cleanup_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "alerter_internal.h"
#include "tsl/status.h"

using talerter::Loc;

int TALERTER_PurgeCleanupList() {
  std::FILE* f = std::fopen(TALERTER_CLEANUP_FILE, "rb");
  if (f == nullptr) {
    if (errno == ENOENT) return 0;
    TSL_PushStatus(Loc(480, 10), -1, 0, "Error opening %s", TALERTER_CLEANUP_FILE);
    return -1;
  }
  char record[TALERTER_CLEANUP_RECORD];
  size_t got = 0;
  while ((got = std::fread(record, 1, sizeof record, f)) > 0) {
    if (record[0] == '\0') continue;
    const std::string path(record, strnlen(record, got));
    // Only files: a listed folder stays.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
      TSL_PushStatus(Loc(480, 20), -1, 0, "Could not delete %s listed in %s", path, TALERTER_CLEANUP_FILE);
  }
  std::fclose(f);
  ::unlink(TALERTER_CLEANUP_FILE);
  return 0;
}
