/*
 * Wraps fcntl's open-file-description locks as calls that return 0 or an errno. Taking, waiting
 * and unlocking share SetLock and differ in command and lock type; TestLockRange makes its own
 * call because it needs the answer fcntl writes back.
 */
#include "vzk/os/file_lock.h"

#include <cerrno>
#include <fcntl.h>

namespace vzk::os {
namespace {

struct flock MakeLock(short type, off_t offset, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;  // required for open-file-description locks
  return fl;
}

int SetLock(int fd, int cmd, short type, off_t offset, off_t length) {
  // fcntl itself would accept a negative length, as a range before the offset; here it is refused.
  if (fd < 0 || offset < 0 || length < 0) return EINVAL;
  struct flock fl = MakeLock(type, offset, length);
  if (fcntl(fd, cmd, &fl) == 0) return 0;
  int e = errno;
  // Either code may mean a conflicting lock, so callers need to test for EAGAIN only.
  return e == EACCES ? EAGAIN : e;
}

}  // namespace

int TryLockRange(int fd, LockKind kind, off_t offset, off_t length) {
  return SetLock(fd, F_OFD_SETLK, kind == LockKind::Write ? F_WRLCK : F_RDLCK, offset, length);
}

int LockRangeWait(int fd, LockKind kind, off_t offset, off_t length) {
  return SetLock(fd, F_OFD_SETLKW, kind == LockKind::Write ? F_WRLCK : F_RDLCK, offset, length);
}

int UnlockRange(int fd, off_t offset, off_t length) {
  return SetLock(fd, F_OFD_SETLK, F_UNLCK, offset, length);
}

int TestLockRange(int fd, LockKind kind, off_t offset, off_t length, bool* conflict) {
  if (fd < 0 || offset < 0 || length < 0 || conflict == nullptr) return EINVAL;
  struct flock fl = MakeLock(kind == LockKind::Write ? F_WRLCK : F_RDLCK, offset, length);
  // The kernel overwrites fl with a conflicting lock, or sets its type to F_UNLCK when there is
  // none.
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return errno;
  *conflict = fl.l_type != F_UNLCK;
  return 0;
}

}  // namespace vzk::os
