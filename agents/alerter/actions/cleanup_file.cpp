// The clean-up file of the external actions' files.
#include "alerter/cleanup_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "alerter/external_actions.h"
#include "alerter_internal.h"
#include "tsl/status.h"

using talerter::Loc;

// Keeps an on-disk list of files to delete, so that those left behind can be removed by a later
// purge. The list is an array of fixed-size records, each a zero-padded path, and a record that
// begins with a zero byte is free. Adding reuses a free record or appends one, removing zeroes a
// record in place, and both locate it through the same search. Purging unlinks what is listed and
// then the list itself.
int TALERTER_PurgeCleanupList() {
  std::FILE* f = std::fopen(TALERTER_CLEANUP_FILE, "rb");
  if (f == nullptr) {
    if (errno == ENOENT) return 0;
    TSL_PushStatus(Loc(480, 10), -1, 0, "Error opening %s", TALERTER_CLEANUP_FILE);
    return -1;
  }
  char record[TALERTER_CLEANUP_RECORD];
  size_t got = 0;
  // A short last record is taken too: got bounds the path when no zero byte ends it.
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

namespace {

// The clean-up file for update, made (mode 0600) when missing; nullptr when that fails.
std::FILE* OpenForUpdate(bool create) {
  const int fd = ::open(TALERTER_CLEANUP_FILE, O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "r+b");
  if (f == nullptr) ::close(fd);
  return f;
}

// The offset of the first record equal to path (or, with path empty, the first free one);
// -1 when there is none.
long FindRecord(std::FILE* f, const std::string& path) {
  char record[TALERTER_CLEANUP_RECORD];
  std::rewind(f);
  long offset = 0;
  // A torn record at the end of the file stops the search and is not matched.
  while (std::fread(record, 1, sizeof record, f) == sizeof record) {
    const std::string have(record, strnlen(record, sizeof record));
    if (path.empty() ? record[0] == '\0' : have == path) return offset;
    offset += TALERTER_CLEANUP_RECORD;
  }
  return -1;
}

}  // namespace

int TALERTER_AddCleanupEntry(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  // One byte is kept for the terminating zero; the removal cuts a path the same way, so both build
  // the same key.
  const std::string p(path, strnlen(path, TALERTER_CLEANUP_RECORD - 1));
  std::FILE* f = OpenForUpdate(true);
  if (f == nullptr) {
    TSL_PushStatus(Loc(470, 10), -1, 0, "Error creating or updating %s", TALERTER_CLEANUP_FILE);
    return -1;
  }
  if (FindRecord(f, p) >= 0) {
    std::fclose(f);
    return 0;
  }
  long at = FindRecord(f, "");
  if (at < 0) {
    if (std::fseek(f, 0, SEEK_END) != 0 || (at = std::ftell(f)) < 0) {
      std::fclose(f);
      TSL_PushStatus(Loc(470, 20), -1, 0, "Error seeking when adding cleanup file entry to %s", TALERTER_CLEANUP_FILE);
      return -1;
    }
    // Back to a record boundary, so that a torn tail is overwritten: with records of R bytes and a
    // file of 2R+5, the new one goes to 2R.
    at -= at % TALERTER_CLEANUP_RECORD;
  }
  char record[TALERTER_CLEANUP_RECORD] = {};
  std::memcpy(record, p.data(), p.size());
  // The seek is also what the C library requires between reading and writing the same stream.
  const bool ok = std::fseek(f, at, SEEK_SET) == 0 && std::fwrite(record, 1, sizeof record, f) == sizeof record;
  // Buffered bytes may reach the file only at the close, so its result counts as part of the
  // write.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    TSL_PushStatus(Loc(470, 30), -1, 0, "Error writing when adding cleanup file entry to %s", TALERTER_CLEANUP_FILE);
    return -1;
  }
  return 0;
}

int TALERTER_RemoveCleanupEntry(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  std::FILE* f = OpenForUpdate(false);
  if (f == nullptr) {
    TSL_PushStatus(Loc(490, 10), -1, 0, "Error opening %s", TALERTER_CLEANUP_FILE);
    return -1;
  }
  const long at = FindRecord(f, std::string(path, strnlen(path, TALERTER_CLEANUP_RECORD - 1)));
  // A path that is not listed gives -1 without a status.
  if (at < 0) {
    std::fclose(f);
    return -1;
  }
  const char record[TALERTER_CLEANUP_RECORD] = {};
  if (std::fseek(f, at, SEEK_SET) != 0) {
    std::fclose(f);
    TSL_PushStatus(Loc(490, 20), -1, 0, "Error seeking when deleting entry from %s", TALERTER_CLEANUP_FILE);
    return -1;
  }
  const bool ok = std::fwrite(record, 1, sizeof record, f) == sizeof record;
  if (std::fclose(f) != 0 || !ok) {
    TSL_PushStatus(Loc(490, 30), -1, 0, "Error writing when deleting entry from %s", TALERTER_CLEANUP_FILE);
    return -1;
  }
  return 0;
}
