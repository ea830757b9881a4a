/*
 * Opens files under share modes and does positioned reads and writes, size changes and syncs on
 * the descriptors. Both ways of opening end in Finish, which takes the share locks before the
 * caller gets the descriptor. The locks belong to the open file description, so closing it is what
 * gives them up. Changes to a file's bytes or length are reported to the recorder hooks once they
 * have succeeded, and WriteAt also calls a hook before its first byte. What one open knows of
 * another lives in the kernel's locks, not in this code.
 */
#include "vzk/os/file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_events.h"
#include "vzk/os/file_lock.h"
#include "vzk/os/write_recorder.h"

namespace vzk::os {
namespace {

// The hooks take the kind as a plain int.
constexpr int kOp(RecordedOp::Kind k) { return static_cast<int>(k); }

// Byte offsets within the share-lock area.
constexpr off_t kGate = 0;       // held (write) while an open checks and takes its bytes
constexpr off_t kHasRead = 1;    // held (read) by every open with read access
constexpr off_t kHasWrite = 2;   // ... with write access
constexpr off_t kDenyRead = 3;   // held (read) by every open that refuses others reading
constexpr off_t kDenyWrite = 4;  // ... that refuses others writing

struct ShareBits {
  bool read, write, denyRead, denyWrite;
};

// Read access is set for both access modes. ReadWrite with SharedReadOnly, for example, gives
// read, write and denyWrite, so bytes 1, 2 and 4 get locked.
ShareBits BitsOf(const FileOpenSpec& spec) {
  ShareBits b{true, spec.access == FileAccess::ReadWrite, false, false};
  switch (spec.share) {
    case ShareMode::Exclusive: b.denyRead = b.denyWrite = true; break;
    case ShareMode::SharedReadOnly: b.denyWrite = true; break;
    case ShareMode::Shared: break;
  }
  return b;
}

// Probes with a write lock because that conflicts with the read locks other opens hold; this
// open's own locks do not count. A failed probe returns false and sets *err, so the caller must
// look at both.
bool HeldByOther(int fd, off_t at, int* err) {
  bool conflict = false;
  int e = TestLockRange(fd, LockKind::Write, at, 1, &conflict);
  if (e != 0) *err = e;
  return conflict;
}

// Takes this open's share bytes, then checks that no other open conflicts. Checking after
// taking means two racing opens can never both pass; the gate (when the descriptor can
// hold a write lock) keeps them from both failing.
int TakeShareLocks(int fd, const FileOpenSpec& spec, bool canGate) {
  const off_t base = spec.shareLockOffset;
  const ShareBits b = BitsOf(spec);
  // A write lock needs a descriptor open for writing, so a read-only one goes on without the gate.
  if (canGate) {
    int e;
    do e = LockRangeWait(fd, LockKind::Write, base + kGate, 1);
    while (e == EINTR);
    if (e != 0) return e;
  }
  int err = 0;
  // After the first failure the remaining takes do nothing, so err keeps the first cause.
  auto take = [&](bool want, off_t at) {
    if (want && err == 0) err = TryLockRange(fd, LockKind::Read, base + at, 1);
  };
  take(b.read, kHasRead);
  take(b.write, kHasWrite);
  take(b.denyRead, kDenyRead);
  take(b.denyWrite, kDenyWrite);
  bool conflict = false;
  if (err == 0) {
    // Each access is tested against others' refusals, and each refusal against others' access. If
    // an Exclusive open exists, a Shared reader takes byte 1, finds byte 3 held and gets EBUSY.
    conflict = (b.read && HeldByOther(fd, base + kDenyRead, &err)) ||
               (b.write && HeldByOther(fd, base + kDenyWrite, &err)) ||
               (b.denyRead && HeldByOther(fd, base + kHasRead, &err)) ||
               (b.denyWrite && HeldByOther(fd, base + kHasWrite, &err));
  }
  // The gate can go now: the read locks stay and speak for this open from here on.
  if (canGate) UnlockRange(fd, base + kGate, 1);
  // EAGAIN means that another lock user blocked one of the bytes, which callers see as the same
  // EBUSY as a share conflict.
  if (err != 0) return err == EAGAIN ? EBUSY : err;
  return conflict ? EBUSY : 0;
}

int Finish(int fd, const FileOpenSpec& spec, bool writable, int* out, const char* path, bool created) {
  // A new file exists already at this point, so it is reported before the locks are tried; an
  // existing one is reported only after they are held.
  if (created) events::Opened(fd, path, true);
  int e = TakeShareLocks(fd, spec, writable);
  if (e != 0) {
    // Closing also drops whatever share locks were taken before the failure.
    if (created) events::Closed(fd);
    ::close(fd);
    return e;
  }
  if (!created) events::Opened(fd, path, false);
  *out = fd;
  return 0;
}

}  // namespace

int CreateFileNew(const char* path, const FileOpenSpec& spec, int* fd) {
  if (path == nullptr || fd == nullptr) return EINVAL;
  *fd = -1;
  // O_EXCL makes the existence check and the creation one step, so two creators cannot both
  // succeed.
  int f = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, spec.createMode);
  if (f < 0) return errno;
  return Finish(f, spec, true, fd, path, true);
}

int OpenFileExisting(const char* path, const FileOpenSpec& spec, int* fd) {
  if (path == nullptr || fd == nullptr) return EINVAL;
  *fd = -1;
  int f = ::open(path, O_RDWR | O_CLOEXEC);
  bool writable = f >= 0;
  // Only a reader may fall back to a read-only descriptor, and only when permissions or a
  // read-only file system were the obstacle. Other errors, such as a missing file, are returned as
  // they are.
  if (f < 0 && spec.access == FileAccess::Read && (errno == EACCES || errno == EROFS || errno == EPERM))
    f = ::open(path, O_RDONLY | O_CLOEXEC);
  if (f < 0) return errno;
  struct stat st;
  // The result is worked out before close, which could change errno. Folders give EISDIR, other
  // non-regular files EINVAL.
  int e = ::fstat(f, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : 0;
  if (e != 0) {
    ::close(f);
    return e;
  }
  return Finish(f, spec, writable, fd, path, false);
}

int CloseFile(int fd) {
  // Reported while the number still belongs to this file; after close another open may receive it.
  events::Closed(fd);
  return ::close(fd) == 0 ? 0 : errno;
}

int ReadAt(int fd, void* buf, size_t n, off_t off, size_t* got) {
  auto* p = static_cast<char*>(buf);
  size_t done = 0;
  // pread may return less than asked, so it is repeated until n bytes or the end of the file. On
  // an error *got still tells how many bytes arrived.
  while (done < n) {
    ssize_t r = ::pread(fd, p + done, n - done, off + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (got) *got = done;
      return errno;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  if (got) *got = done;
  return 0;
}

int WriteAt(int fd, const void* buf, size_t n, off_t off) {
  events::BeforeWrite(fd, buf, n, off);
  const auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd, p + done, n - done, off + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this a write that makes no progress would loop forever.
    if (r == 0) return EIO;
    done += static_cast<size_t>(r);
  }
  // One event covers the whole buffer, however many pwrite calls it took.
  events::Op(fd, kOp(RecordedOp::Kind::Write), off, buf, n);
  return 0;
}

namespace {
int WriteZeros(int fd, off_t from, off_t to) {
  static const char kZeros[16384] = {};
  for (off_t at = from; at < to;) {
    // For 40000 bytes the chunks are 16384, 16384 and 7232.
    const size_t chunk = static_cast<size_t>(std::min<off_t>(to - at, off_t{sizeof kZeros}));
    if (int e = WriteAt(fd, kZeros, chunk, at); e != 0) return e;
    at += static_cast<off_t>(chunk);
  }
  return 0;
}
}  // namespace

// Splits the range at the end of the file. With size 100, off 60 and n 100, bytes 60 to 99 are
// overwritten and 100 to 159 are allocated.
int ReserveZeroed(int fd, off_t off, size_t n) {
  if (n == 0) return 0;
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  const off_t end = off + static_cast<off_t>(n);
  off_t from = off;
  if (st.st_size > off) {
    // What lies inside the file already is written over, as a plain zero fill would.
    from = std::min(end, st.st_size);
    if (int e = WriteZeros(fd, off, from); e != 0) return e;
  }
  if (from >= end) return 0;
  int r;
  do {
    // posix_fallocate returns its error and does not set errno, hence the test of r.
    r = ::posix_fallocate(fd, from, end - from);
  } while (r == EINTR);
  if (r == 0) events::Op(fd, kOp(RecordedOp::Kind::SetSize), end, nullptr, 0);
  if (r != EOPNOTSUPP && r != EINVAL) return r;
  return WriteZeros(fd, from, end);  // no allocation on this file system: zeros take the room
}

int ReserveRoom(int fd, off_t off, size_t n) {
  if (n == 0) return 0;
  for (;;) {
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, off, static_cast<off_t>(n)) == 0) return 0;
    if (errno == EINTR) continue;
    // A kernel without the call and a file system without support give callers the same code.
    return errno == ENOSYS ? EOPNOTSUPP : errno;
  }
}

int GrowFile(int fd, off_t size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  // ftruncate would cut a longer file, so that case ends here.
  if (st.st_size >= size) return 0;
  if (::ftruncate(fd, size) != 0) return errno;
  events::Op(fd, kOp(RecordedOp::Kind::SetSize), size, nullptr, 0);
  return 0;
}

int FileSize(int fd, off_t* size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  *size = st.st_size;
  return 0;
}

int TruncateFile(int fd, off_t size) {
  if (::ftruncate(fd, size) != 0) return errno;
  events::Op(fd, kOp(RecordedOp::Kind::SetSize), size, nullptr, 0);
  return 0;
}

// The data and what is needed to read it back (the length among it); times stay behind.
int SyncFile(int fd) {
  if (::fdatasync(fd) != 0) return errno;
  events::Op(fd, kOp(RecordedOp::Kind::Sync), 0, nullptr, 0);
  return 0;
}

int SyncFolder(const char* path) {
  if (path == nullptr) return EINVAL;
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The errno is saved before close can replace it.
  const int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (e == 0) events::PathOp(path, kOp(RecordedOp::Kind::SyncFolder));
  return e;
}

int DeleteFile(const char* path) {
  if (::unlink(path) != 0) return errno;
  events::PathOp(path, kOp(RecordedOp::Kind::Delete));
  return 0;
}

// Any stat failure counts as absent, including a folder that may not be searched or a link whose
// target is gone.
bool FileExists(const char* path) {
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0;
}

}  // namespace vzk::os
