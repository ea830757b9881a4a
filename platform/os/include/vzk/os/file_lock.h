#pragma once
// Byte-range locks on open file descriptions.
//
// Windows locks belong to the handle that took them; classic POSIX record locks belong to
// the process and vanish when any descriptor of the file closes. Open-file-description
// locks behave like the former, so two descriptors opened separately in one process
// exclude each other, and closing one does not drop the other's locks.
#include <sys/types.h>

namespace vzk::os {

enum class LockKind { Read, Write };

// Length 0 means from offset to the end of the file, however far it grows.
// Returns 0, or the errno: EAGAIN when another open file description holds a conflicting lock.
int TryLockRange(int fd, LockKind kind, off_t offset, off_t length);

// Waits for the lock (F_OFD_SETLKW). Returns 0 or the errno (EINTR when interrupted).
int LockRangeWait(int fd, LockKind kind, off_t offset, off_t length);

int UnlockRange(int fd, off_t offset, off_t length);

// Asks whether a lock of the kind could be taken now, without taking it. A lock held
// through the same open file description never conflicts, so this also serves as the
// "lock and unlock at once" probe. Returns 0 and sets *conflict, or the errno.
int TestLockRange(int fd, LockKind kind, off_t offset, off_t length, bool* conflict);

}  // namespace vzk::os
