/*
 * Implements a C-style file handle on plain POSIX descriptors, with byte-range locks that wait for
 * a timeout kept in the handle. TFILE_open_for_locking and TFILE_create_locked build the handle
 * through NewFile, and TFILE_close frees it. The stream calls share the descriptor's position,
 * lastOperation and eof: a read right after a write needs a seek or flush first, and a write after
 * a read needs a seek unless the read hit the end. Locking or unlocking a region through
 * LockRegion and UnlockRegion moves that position too, while TFILE_read_at, TFILE_write_at and
 * TFILE_try_lock leave it alone. Errors are reported through TSL_PushStatus.
 */
#include "tsl/tfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "tsl/status.h"
#include "vzk/os/file_lock.h"

// The stream is a bare descriptor: reads and writes go straight to the file, which is
// what the unbuffered stream of the shared files needs, and the locks sit on its open
// file description.
struct TFILE {
  // -1 means no open descriptor; 0 is a valid one, so checks compare with < 0.
  int fd = -1;
  std::string path;
  long update = 1;
  char mode[4] = {};
  // Decides whether the next read or write is allowed. Seeks, rewinds and region locks set it back
  // to TFILE_OP_NONE.
  long lastOperation = TFILE_OP_NONE;
  // Whole seconds that LockRegion keeps retrying; the callers that set it refuse negative values.
  long lockTimeout = 0;
  long flags = 0;
  // Set when a read returns no bytes, not when the last byte is delivered. It stays set until a
  // seek, a rewind, or a region lock or unlock clears it.
  bool eof = false;
  // False for pipes and the like, where TFILE_gets cannot give back bytes it read too far.
  bool seekable = true;
  // The device and inode of the open file, once asked: a descriptor keeps its file.
  bool identified = false;
  dev_t device = 0;
  ino_t inode = 0;

  // Lets the open and create functions simply return on an error: the unique_ptr deletes the
  // object and the descriptor goes with it.
  ~TFILE() {
    if (fd >= 0) close(fd);
  }
};

namespace {

// Gives each error site its own number, e.g. kOpen is 5, so its site 500 becomes 30005500. Sites
// must stay below 1000, or they would run into the next function's range.
constexpr long Loc(long function, long site) { return 30000000L + function * 1000L + site; }

// The values are part of the reported codes, so a new entry belongs at the end; one in the middle
// would renumber those after it.
enum Fn : long {
  kWriteLock = 1, kWriteUnlock, kReadLock, kReadUnlock, kOpen, kClose, kSeek, kRead, kWrite,
  kGets, kPrintf, kFlush, kIsEof, kCreate, kExists, kSetTimeout, kGetTimeout, kTell, kRemove,
  kRename, kSize, kRewind, kTruncate, kSharedLock, kSharedUnlock, kTryLock, kLockConflicts,
  kReadAt, kWriteAt, kIsCurrent
};

const char* Msg(int e) { return strerror(e); }

// Checks the handle as every member function does; pushes and returns false when bad.
bool Usable(const TFILE* f, long fn) {
  // The null test has to come first, since the second test reads the object.
  if (f == nullptr) {
    TSL_PushStatus(Loc(fn, 50), -1, 0, "Null file object.");
    return false;
  }
  if (f->fd < 0) {
    TSL_PushStatus(Loc(fn, 75), -1, 0, "Null file pointer in file object.");
    return false;
  }
  return true;
}

struct OpenMode {
  bool text;
  bool append;
  const char* mode;    // the mode of the open stream
  const char* create;  // the mode a creation is reported in
};

// Append wins over text for the stream mode: both flags give "a+", text alone "r+", neither "r+b".
// The callers refuse append without text before they open anything.
OpenMode ModeOf(long flags) {
  OpenMode m{};
  m.text = (flags & TFILE_FLAG_TEXT) != 0;
  m.append = (flags & TFILE_FLAG_APPEND) != 0;
  m.mode = m.append ? "a+" : (m.text ? "r+" : "r+b");
  m.create = m.text ? "w" : "wb";
  return m;
}

// A new object with its path, or NULL after pushing the allocation failure.
std::unique_ptr<TFILE> NewFile(const char* path, long flags, long lockTimeout, long fn) {
  // Both allocation failures, of the object and of its path copy, are turned into a status and a
  // null result, so no bad_alloc leaves this function for C-style callers.
  std::unique_ptr<TFILE> f(new (std::nothrow) TFILE);
  if (!f) {
    TSL_PushStatus(Loc(fn, 100), -1, 0, "Could not allocate %u bytes for file object.",
                   static_cast<unsigned>(sizeof(TFILE)));
    return nullptr;
  }
  try {
    f->path = path;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(fn, 200), -1, 0,
                   "Could not allocate %u characters to duplicate file path.",
                   static_cast<unsigned>(strlen(path) + 1));
    return nullptr;
  }
  OpenMode m = ModeOf(flags);
  // The longest mode, "r+b", fills the four bytes exactly with its terminator.
  snprintf(f->mode, sizeof f->mode, "%s", m.mode);
  f->flags = flags;
  f->lockTimeout = lockTimeout;
  f->lastOperation = TFILE_OP_NONE;
  return f;
}

void NoteDescriptor(TFILE* f) {
  struct stat st {};
  // A failed fstat counts as not seekable, which costs speed in TFILE_gets but never needs a
  // backward seek.
  f->seekable = fstat(f->fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Repeats write until everything is out, because one call may accept only part of the data. done
// holds the bytes written even when the result is false, and errno then tells the caller why.
bool WriteAll(int fd, const char* p, size_t total, size_t* done) {
  *done = 0;
  while (*done < total) {
    ssize_t n = write(fd, p + *done, total - *done);
    if (n > 0) {
      *done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that accepts nothing sets no errno, so one is supplied here; otherwise the caller
      // would report a stale error.
      if (n == 0) errno = ENOSPC;
      return false;
    }
  }
  return true;
}

// Held means the timeout ran out while another holder had the region, Failed any other error.
// TFILE_create_locked needs the difference to decide whether it may remove the file.
enum class LockResult { Ok, Held, Failed };

// What distinguishes the blocking locks from each other: the function number, the message formats
// and the kind of lock. The formats must match the arguments LockRegion passes, in number and
// order.
struct LockTexts {
  long fn;
  const char* seekFailed;
  const char* timedOut;
  const char* failed;
  // The default makes the read lock exclusive as well; only kSharedLockTexts overrides it.
  vzk::os::LockKind kind = vzk::os::LockKind::Write;
};

constexpr LockTexts kWriteLockTexts{
    kWriteLock, "Could not seek to offset %ld in file %s; msg=%s",
    "Grabbing write lock on region (%ld,%ld) failed in file %s due to timeout of %ld seconds.",
    "Grabbing write lock on region (%ld,%ld) failed in file %s; msg=%s"};
constexpr LockTexts kReadLockTexts{
    kReadLock, "Could not seek to offset %ld in a file; msg=%s",
    "Grabbing read lock on region (%ld,%ld) failed on file %s due to timeout of %ld seconds.",
    "Grabbing read lock on region (%ld,%ld) failed on file %s; msg=%s"};
constexpr LockTexts kSharedLockTexts{
    kSharedLock, "Could not seek to offset %ld in file %s; msg=%s",
    "Grabbing shared lock on region (%ld,%ld) failed on file %s due to timeout of %ld seconds.",
    "Grabbing shared lock on region (%ld,%ld) failed on file %s; msg=%s",
    vzk::os::LockKind::Read};

// Comes before any use of the handle in the lock functions. It accepts a length of 0, which
// TFILE_create_locked passes to lock the entire file.
bool ValidRegion(TFILE* f, long fn, long offset, long length) {
  if (f == nullptr || offset < 0 || length < 0) {
    TSL_PushStatus(Loc(fn, 50), -1, 0, "Invalid function arguments. %p, %ld, %u",
                   static_cast<const void*>(f), offset, static_cast<unsigned>(length));
    return false;
  }
  if (f->fd < 0) {
    TSL_PushStatus(Loc(fn, 75), -1, 0, "Null file handle in file object.");
    return false;
  }
  return true;
}

// Both kinds take an exclusive lock: the system's read and write locks exclude each other
// alike, also a read lock another read lock.
LockResult LockRegion(TFILE* f, const LockTexts& t, long offset, long length) {
  if (!ValidRegion(f, t.fn, offset, length)) return LockResult::Failed;
  // Besides checking the offset, this leaves the position at the start of the region, so a read or
  // write after the lock begins there. The move stays even if the lock is not obtained.
  if (lseek(f->fd, offset, SEEK_SET) < 0) {
    int e = errno;
    // The read lock's seek message has no place for the path, so passing it would shift the
    // remaining arguments.
    if (t.fn != kReadLock) {
      TSL_PushStatus(Loc(t.fn, 100), -1, 0, t.seekFailed, offset, f->path, Msg(e));
    } else {
      TSL_PushStatus(Loc(t.fn, 100), -1, 0, t.seekFailed, offset, Msg(e));
    }
    return LockResult::Failed;
  }
  // The seek above counts as the one required between reading and writing, so either may follow a
  // lock.
  f->lastOperation = TFILE_OP_NONE;
  f->eof = false;

  using Clock = std::chrono::steady_clock;
  // A steady clock, so that setting the system time neither shortens nor prolongs the wait.
  const auto start = Clock::now();
  for (;;) {
    int e = vzk::os::TryLockRange(f->fd, t.kind, offset, length);
    if (e == 0) return LockResult::Ok;
    // EAGAIN is the one answer that means somebody else holds the region; anything else would not
    // improve by waiting.
    if (e != EAGAIN) {
      TSL_PushStatus(Loc(t.fn, 250), -1, 0, t.failed, offset, length, f->path, Msg(e));
      return LockResult::Failed;
    }
    long elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
    // Elapsed time is cut to whole seconds and must exceed the timeout. With a timeout of 2, tries
    // come at about 0, 1, 2 and 3 seconds, and the last failure gives up. A timeout of 0 still
    // gets a second try after one second.
    if (elapsed > f->lockTimeout) {
      TSL_PushStatus(Loc(t.fn, 200), -1, 0, t.timedOut, offset, length, f->path,
                     f->lockTimeout);
      return LockResult::Held;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

// The kind is only text for the message; the release itself goes by offset and length.
int UnlockRegion(TFILE* f, long fn, const char* kind, long offset, long length) {
  if (!ValidRegion(f, fn, offset, length)) return -1;
  // Unlocking moves the position to the region's start as well, so a caller that wants to continue
  // where it stopped must note the position beforehand.
  if (lseek(f->fd, offset, SEEK_SET) < 0) {
    int e = errno;
    TSL_PushStatus(Loc(fn, 200), -1, 0, "Could not seek to offset %ld in file %s; msg=%s",
                   offset, f->path, Msg(e));
    return -1;
  }
  f->lastOperation = TFILE_OP_NONE;
  f->eof = false;
  if (int e = vzk::os::UnlockRange(f->fd, offset, length); e != 0) {
    TSL_PushStatus(Loc(fn, 300), -1, 0, "Releasing %s lock on region (%ld,%ld) failed in file %s; msg=%s",
                   kind, offset, length, f->path, Msg(e));
    return -1;
  }
  return 0;
}

}  // namespace

// Takes no lock itself; it only stores the timeout for later lock calls. The caller owns the
// result and ends it with TFILE_close.
TFILE* TFILE_open_for_locking(const char* path, long flags, long lockTimeout) {
  if (path == nullptr) {
    TSL_PushStatus(Loc(kOpen, 50), -1, 0, "Null path on file open.");
    return nullptr;
  }
  if (lockTimeout < 0) {
    TSL_PushStatus(Loc(kOpen, 50), -1, 0, "Invalid function arguments. %p, %ld, %ld",
                   static_cast<const void*>(path), flags, lockTimeout);
    return nullptr;
  }
  OpenMode m = ModeOf(flags);
  if (m.append && !m.text) {
    TSL_PushStatus(Loc(kOpen, 400), -1, 0, "Append option for binary files is not supported.");
    return nullptr;
  }
  std::unique_ptr<TFILE> f = NewFile(path, flags, lockTimeout, kOpen);
  if (!f) return nullptr;
  // "a+" creates a missing file, as the stream mode does; "r+" needs it to exist.
  int oflags = O_RDWR | O_CLOEXEC | (m.append ? O_APPEND | O_CREAT : 0);
  // O_CLOEXEC keeps the descriptor out of programs started by exec. An inherited one would share
  // the open file description and could keep its locks alive after this process closes the file.
  f->fd = open(path, oflags, 0666);
  if (f->fd < 0) {
    // errno is saved at once, because building the message and pushing the status may change it.
    int e = errno;
    TSL_PushStatus(Loc(kOpen, 500), -1, 0, "Could not open file %s in mode %s; msg=%s", path,
                   m.mode, Msg(e));
    return nullptr;
  }
  NoteDescriptor(f.get());
  return f.release();
}

// Emptying a file that another process is reading under its lock would lose that
// process's data, so the file is opened without truncation, locked, and only then cut.
TFILE* TFILE_create_locked(const char* path, long flags, long lockTimeout) {
  if (path == nullptr) {
    TSL_PushStatus(Loc(kCreate, 50), -1, 0, "Null path on file create.");
    return nullptr;
  }
  OpenMode m = ModeOf(flags);
  if (m.append && !m.text) {
    TSL_PushStatus(Loc(kCreate, 50), -1, 0, "Append option for binary files is not supported.");
    return nullptr;
  }
  if (lockTimeout < 0) {
    TSL_PushStatus(Loc(kCreate, 50), -1, 0, "Invalid function arguments. %p, %ld, %ld",
                   static_cast<const void*>(path), flags, lockTimeout);
    return nullptr;
  }
  std::unique_ptr<TFILE> f = NewFile(path, flags, lockTimeout, kCreate);
  if (!f) return nullptr;

  // O_TRUNC is left out on purpose, as the cut must wait for the lock.
  const int base = O_RDWR | O_CLOEXEC | (m.append ? O_APPEND : 0);
  bool created = false;
  // O_EXCL tells for certain whether this call made the file. If the name exists, it is opened
  // plainly; if it disappears between the two calls, the next round creates it. Three rounds bound
  // the race with a process that keeps creating and removing the name.
  for (int attempt = 0; attempt < 3 && f->fd < 0; ++attempt) {
    f->fd = open(path, base | O_CREAT | O_EXCL, 0666);
    if (f->fd >= 0) {
      created = true;
    } else if (errno == EEXIST) {
      f->fd = open(path, base);  // may vanish in between: then create again
      // Only ENOENT is worth another round; an error such as missing permission would just repeat.
      if (f->fd < 0 && errno != ENOENT) break;
    } else {
      break;
    }
  }
  if (f->fd < 0) {
    int e = errno;
    TSL_PushStatus(Loc(kCreate, 300), -1, 0, "Could not create file %s in mode %s; msg=%s", path,
                   m.create, Msg(e));
    return nullptr;
  }
  NoteDescriptor(f.get());

  // A file this call created is removed after a failure, unless another process holds
  // a lock on it and so may already be using it.
  LockResult lr = LockRegion(f.get(), kWriteLockTexts, 0, 0);
  if (lr != LockResult::Ok) {
    TSL_PushStatus(Loc(kCreate, 600), -1, 0, "Could not lock entire file %s.", path);
    // Closes the descriptor before the name is removed; f is empty from here on, so the messages
    // use path instead.
    f.reset();
    if (created && lr != LockResult::Held) unlink(path);
    return nullptr;
  }
  if (ftruncate(f->fd, 0) != 0) {
    int e = errno;
    TSL_PushStatus(Loc(kCreate, 700), -1, 0, "Could not empty file %s; msg=%s", path, Msg(e));
    f.reset();
    if (created) unlink(path);
    return nullptr;
  }
  f->lastOperation = TFILE_OP_NONE;
  // The write lock on the whole file is still held on success, with the position at 0. The caller
  // releases it by unlocking or closing.
  return f.release();
}

int TFILE_close(TFILE* file) {
  if (file == nullptr) {
    TSL_PushStatus(Loc(kClose, 50), -1, 0, "Null file object.");
    return -1;
  }
  // Takes ownership at once, so the object is freed on each path below, also when close reports an
  // error. The caller must not use the pointer again, whatever the result.
  std::unique_ptr<TFILE> f(file);
  if (f->fd < 0) return 0;
  int rc = close(f->fd);
  // Cleared before the result is examined, so the destructor does not close the same number a
  // second time, which might by then belong to another file.
  f->fd = -1;
  if (rc != 0) {
    int e = errno;
    TSL_PushStatus(Loc(kClose, 500), -1, 0, "Could not close file %s; msg=%s", f->path, Msg(e));
    return -1;
  }
  return 0;
}

int TFILE_seek(TFILE* file, long offset, long whence) {
  if (file == nullptr || whence < 0 || whence > 2) {
    TSL_PushStatus(Loc(kSeek, 50), -1, 0, "Invalid function arguments. %p, %ld, %ld",
                   static_cast<const void*>(file), offset, whence);
    return -1;
  }
  if (!Usable(file, kSeek)) return -1;
  // Translates the interface's 0, 1 and 2 into the system's constants, e.g. whence 2 with offset 0
  // goes to the end. The range check above keeps the index within the table.
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (lseek(file->fd, offset, kWhence[whence]) < 0) {
    int e = errno;
    TSL_PushStatus(Loc(kSeek, 100), -1, 0,
                   "Error seeking to offset %ld from whence %ld in file %s; msg=%s", offset,
                   whence, file->path, Msg(e));
    return -1;
  }
  // Only a successful seek lifts the bar between reading and writing; after a failed one the old
  // state stands.
  file->lastOperation = TFILE_OP_NONE;
  file->eof = false;
  return 0;
}

int TFILE_rewind(TFILE* file) {
  if (!Usable(file, kRewind)) return -1;
  if (lseek(file->fd, 0, SEEK_SET) < 0) {
    TSL_PushStatus(Loc(kRewind, 500), -1, 0, "Could not seek to beginning of file on rewind.");
    return -1;
  }
  file->lastOperation = TFILE_OP_NONE;
  file->eof = false;
  return 0;
}

// Asks for the position by a relative seek of 0, which moves nothing and so leaves lastOperation
// and eof as they were.
long TFILE_tell(TFILE* file) {
  if (!Usable(file, kTell)) return -1;
  off_t pos = lseek(file->fd, 0, SEEK_CUR);
  if (pos < 0) {
    int e = errno;
    TSL_PushStatus(Loc(kTell, 100), -1, 0, "Error getting current position in file %s; msg=%s",
                   file->path, Msg(e));
    return -1;
  }
  return static_cast<long>(pos);
}

// Returns complete items, so 0 may mean a bad argument, an error, a forbidden order of calls or
// the end of the file; TFILE_is_eof and the pushed status tell them apart. The division guards
// size * count against overflow.
size_t TFILE_read(TFILE* file, void* buffer, size_t size, size_t count) {
  if (file == nullptr || buffer == nullptr || size == 0 || count == 0 ||
      count > static_cast<size_t>(-1) / size) {
    TSL_PushStatus(Loc(kRead, 50), -1, 0, "Invalid function arguments. %p, %p, %u, %u",
                   static_cast<const void*>(file), buffer, static_cast<unsigned>(size),
                   static_cast<unsigned>(count));
    return 0;
  }
  if (!Usable(file, kRead)) return 0;
  if (file->lastOperation == TFILE_OP_WRITE) {
    TSL_PushStatus(Loc(kRead, 100), -1, 0, "Cannot read until a seek or a flush is done on file %s.",
                   file->path);
    return 0;
  }
  const size_t total = size * count;
  char* p = static_cast<char*>(buffer);
  size_t got = 0;
  int err = 0;
  // A pipe may deliver less than asked without being at its end, so reading goes on until the
  // total, the end or an error.
  while (got < total) {
    ssize_t n = read(file->fd, p + got, total - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      file->eof = true;
      break;
    } else if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  // A read that gets everything must be followed by a seek before a write, even if it took the
  // last byte. One that ran into the end leaves no such bar, so a write may follow directly.
  if (got == total) {
    file->lastOperation = TFILE_OP_READ;
  } else if (err == 0) {
    file->lastOperation = TFILE_OP_NONE;
  } else {
    file->lastOperation = TFILE_OP_READ;
    TSL_PushStatus(Loc(kRead, 800), -1, 0, "Error reading (%u,%u) bytes from file %s; msg=%s",
                   static_cast<unsigned>(size), static_cast<unsigned>(count), file->path,
                   Msg(err));
  }
  // With 10 bytes left, reading 3 items of 4 returns 2. The buffer still receives all 10 bytes and
  // the position has moved past them.
  return got / size;
}

size_t TFILE_write(TFILE* file, const void* buffer, size_t size, size_t count) {
  if (file == nullptr || buffer == nullptr || size == 0 || count == 0 ||
      count > static_cast<size_t>(-1) / size) {
    TSL_PushStatus(Loc(kWrite, 50), -1, 0, "Invalid function arguments. %p, %p, %u, %u",
                   static_cast<const void*>(file), buffer, static_cast<unsigned>(size),
                   static_cast<unsigned>(count));
    return 0;
  }
  if (!Usable(file, kWrite)) return 0;
  if (file->lastOperation == TFILE_OP_READ) {
    TSL_PushStatus(Loc(kWrite, 100), -1, 0, "Cannot write until a seek is done on file %s.",
                   file->path);
    return 0;
  }
  size_t done = 0;
  bool ok = WriteAll(file->fd, static_cast<const char*>(buffer), size * count, &done);
  // Set on failure too, since part of the data may already be in the file.
  file->lastOperation = TFILE_OP_WRITE;
  if (!ok) {
    int e = errno;
    TSL_PushStatus(Loc(kWrite, 500), -1, 0, "Error writing (%u,%u) bytes to file %s; msg=%s",
                   static_cast<unsigned>(size), static_cast<unsigned>(count), file->path, Msg(e));
  }
  // Only whole items count: if 10 bytes of 3 items of 4 got out, the result is 2 although 10 bytes
  // were written.
  return done / size;
}

// Reads up to size - 1 bytes and stops after a newline, which is kept in the buffer. A last line
// without a newline is returned as it is; null with eof set means that nothing was left.
char* TFILE_gets(TFILE* file, char* buffer, int size) {
  if (file == nullptr || buffer == nullptr || size <= 0) {
    TSL_PushStatus(Loc(kGets, 50), -1, 0, "Invalid function arguments. %p, %p, %ld",
                   static_cast<const void*>(file), static_cast<const void*>(buffer),
                   static_cast<long>(size));
    return nullptr;
  }
  if (!Usable(file, kGets)) return nullptr;
  if (file->lastOperation == TFILE_OP_WRITE) {
    TSL_PushStatus(Loc(kGets, 100), -1, 0, "Cannot read until a seek or a flush is done on file %s.",
                   file->path);
    return nullptr;
  }
  // Read ahead in chunks and give back what follows the line; a pipe is read bytewise.
  const size_t want = static_cast<size_t>(size) - 1;
  // The surplus of a chunk is given back by seeking, which a pipe cannot do. Single bytes never
  // read past the newline there.
  const size_t chunk = file->seekable ? 256 : 1;
  size_t got = 0;
  bool line = false;
  while (got < want && !line) {
    // Never asks for more than the buffer still has room for, as the chunk is read straight into
    // it.
    size_t ask = want - got < chunk ? want - got : chunk;
    ssize_t n = read(file->fd, buffer + got, ask);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      buffer[got] = '\0';
      file->lastOperation = TFILE_OP_READ;
      TSL_PushStatus(Loc(kGets, 500), -1, 0, "Error reading %u bytes from file %s; msg=%s",
                     static_cast<unsigned>(size), file->path, Msg(e));
      return nullptr;
    }
    if (n == 0) {
      file->eof = true;
      break;
    }
    const char* nl = static_cast<const char*>(memchr(buffer + got, '\n', static_cast<size_t>(n)));
    if (nl != nullptr) {
      // With "ab\ncd" read at once, used is 3 and surplus 2, so the position goes back by 2 and
      // the next call starts at "cd". The terminator then covers the first surplus byte in the
      // buffer.
      size_t used = static_cast<size_t>(nl - (buffer + got)) + 1;
      off_t surplus = n - static_cast<off_t>(used);
      if (surplus > 0 && lseek(file->fd, -surplus, SEEK_CUR) < 0) {
        int e = errno;
        buffer[got] = '\0';
        TSL_PushStatus(Loc(kGets, 500), -1, 0, "Error reading %u bytes from file %s; msg=%s",
                       static_cast<unsigned>(size), file->path, Msg(e));
        return nullptr;
      }
      got += used;
      line = true;
    } else {
      got += static_cast<size_t>(n);
    }
  }
  buffer[got] = '\0';
  if (got == 0 && file->eof) {
    file->lastOperation = TFILE_OP_NONE;
    return nullptr;
  }
  file->lastOperation = file->eof ? TFILE_OP_NONE : TFILE_OP_READ;
  return buffer;
}

// Returns the number of bytes written, 0 when the last operation was a read, and -1 for other
// errors.
long TFILE_printf(TFILE* file, const char* format, ...) {
  if (file == nullptr || format == nullptr) {
    TSL_PushStatus(Loc(kPrintf, 50), -1, 0, "Invalid function arguments. %p, %p",
                   static_cast<const void*>(file), static_cast<const void*>(format));
    return -1;
  }
  if (!Usable(file, kPrintf)) return -1;
  if (file->lastOperation == TFILE_OP_READ) {
    TSL_PushStatus(Loc(kPrintf, 100), -1, 0, "Cannot write until a seek is done on file %s.",
                   file->path);
    return 0;
  }
  std::string text;
  va_list ap;
  va_start(ap, format);
  va_list again;
  // The first pass over the arguments only measures the text and uses up ap, so the second pass
  // needs its own copy.
  va_copy(again, ap);
  int n = vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n >= 0) {
    // One byte more than the text, because vsnprintf also writes a terminator; the second resize
    // drops it so that it does not reach the file.
    text.resize(static_cast<size_t>(n) + 1);
    n = vsnprintf(text.data(), text.size(), format, again);
    text.resize(n >= 0 ? static_cast<size_t>(n) : 0);
  }
  va_end(again);
  size_t done = 0;
  if (n < 0 || !WriteAll(file->fd, text.data(), text.size(), &done)) {
    // A format that cannot be converted is reported as EINVAL; only a failed write has its reason
    // in errno.
    int e = n < 0 ? EINVAL : errno;
    if (done > 0) file->lastOperation = TFILE_OP_WRITE;
    TSL_PushStatus(Loc(kPrintf, 500), -1, 0, "Error writing formatted string to file %s; msg=%s",
                   file->path, Msg(e));
    return -1;
  }
  file->lastOperation = TFILE_OP_WRITE;
  return n;
}

// Allows a read after a write without moving the position. After a read it changes nothing, so a
// write then still needs a seek.
int TFILE_flush(TFILE* file) {
  if (!Usable(file, kFlush)) return -1;
  // Nothing is buffered here: what was written is already in the file.
  if (file->lastOperation == TFILE_OP_WRITE) file->lastOperation = TFILE_OP_NONE;
  return 0;
}

int TFILE_is_eof(TFILE* file) {
  // A null or closed handle counts as at its end, without a status, so a loop that reads until the
  // end stops.
  if (file == nullptr || file->fd < 0) return 1;
  return file->eof ? 1 : 0;
}

long TFILE_size(TFILE* file) {
  if (!Usable(file, kSize)) return -1;
  if (file->lastOperation == TFILE_OP_WRITE) {
    TSL_PushStatus(Loc(kSize, 100), -1, 0, "Cannot get file size until a seek or a flush is done.");
    return -1;
  }
  // Taken from fstat rather than by seeking to the end, so the position stays where it is.
  struct stat st {};
  if (fstat(file->fd, &st) != 0) {
    TSL_PushStatus(Loc(kSize, 300), -1, 0, "Could not seek to end of file.");
    return -1;
  }
  return static_cast<long>(st.st_size);
}

int TFILE_truncate(TFILE* file, long size) {
  if (file == nullptr || size < 0) {
    TSL_PushStatus(Loc(kTruncate, 50), -1, 0, "Invalid function arguments. %p, %ld",
                   static_cast<const void*>(file), size);
    return -1;
  }
  if (!Usable(file, kTruncate)) return -1;
  // Does not move the position. A larger size extends the file with zero bytes, and a position
  // beyond a smaller size stays there.
  if (ftruncate(file->fd, size) != 0) {
    TSL_PushStatus(Loc(kTruncate, 500), -1, 0, "Could not truncate file to %ld bytes.", size);
    return -1;
  }
  return 0;
}

// Applies to the next blocking lock on this handle; TFILE_try_lock does not look at it.
int TFILE_set_lock_timeout(TFILE* file, long seconds) {
  if (file == nullptr || seconds < 0) {
    TSL_PushStatus(Loc(kSetTimeout, 50), -1, 0, "Invalid function arguments. %p, %ld",
                   static_cast<const void*>(file), seconds);
    return -1;
  }
  file->lockTimeout = seconds;
  return 0;
}

long TFILE_get_lock_timeout(TFILE* file) {
  if (file == nullptr) {
    TSL_PushStatus(Loc(kGetTimeout, 50), -1, 0, "Null file object.");
    return -1;
  }
  return file->lockTimeout;
}

// A timeout and a real error both become -1 here; only the pushed status shows which it was.
int TFILE_write_lock(TFILE* file, long offset, long length) {
  return LockRegion(file, kWriteLockTexts, offset, length) == LockResult::Ok ? 0 : -1;
}

int TFILE_read_lock(TFILE* file, long offset, long length) {
  return LockRegion(file, kReadLockTexts, offset, length) == LockResult::Ok ? 0 : -1;
}

int TFILE_write_unlock(TFILE* file, long offset, long length) {
  return UnlockRegion(file, kWriteUnlock, "write", offset, length);
}

int TFILE_read_unlock(TFILE* file, long offset, long length) {
  return UnlockRegion(file, kReadUnlock, "read", offset, length);
}

int TFILE_shared_lock(TFILE* file, long offset, long length) {
  return LockRegion(file, kSharedLockTexts, offset, length) == LockResult::Ok ? 0 : -1;
}

int TFILE_shared_unlock(TFILE* file, long offset, long length) {
  return UnlockRegion(file, kSharedUnlock, "shared", offset, length);
}

namespace {

// Leaves out untouched for an unknown kind, so callers must check the result before using it.
bool KindOf(long kind, vzk::os::LockKind* out) {
  if (kind == TFILE_LOCK_EXCLUSIVE) {
    *out = vzk::os::LockKind::Write;
  } else if (kind == TFILE_LOCK_SHARED) {
    *out = vzk::os::LockKind::Read;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Makes one attempt without waiting: 0 means locked, 1 held by someone else, -1 an error. A held
// region pushes no status, since it is an expected answer. Unlike the blocking locks, it does not
// seek.
int TFILE_try_lock(TFILE* file, long kind, long offset, long length) {
  vzk::os::LockKind k{};
  if (!KindOf(kind, &k)) {
    TSL_PushStatus(Loc(kTryLock, 50), -1, 0, "Invalid lock kind %ld.", kind);
    return -1;
  }
  if (!ValidRegion(file, kTryLock, offset, length)) return -1;
  int e = vzk::os::TryLockRange(file->fd, k, offset, length);
  if (e == 0) return 0;
  if (e == EAGAIN) return 1;
  TSL_PushStatus(Loc(kTryLock, 200), -1, 0, "Locking region (%ld,%ld) failed on file %s; msg=%s",
                 offset, length, file->path, Msg(e));
  return -1;
}

// Only asks and takes nothing, so another process may lock or release the region right after the
// answer. To act on a free region, take it with TFILE_try_lock.
int TFILE_lock_conflicts(TFILE* file, long kind, long offset, long length) {
  vzk::os::LockKind k{};
  if (!KindOf(kind, &k)) {
    TSL_PushStatus(Loc(kLockConflicts, 50), -1, 0, "Invalid lock kind %ld.", kind);
    return -1;
  }
  if (!ValidRegion(file, kLockConflicts, offset, length)) return -1;
  bool conflict = false;
  if (int e = vzk::os::TestLockRange(file->fd, k, offset, length, &conflict); e != 0) {
    TSL_PushStatus(Loc(kLockConflicts, 200), -1, 0,
                   "Testing lock on region (%ld,%ld) failed on file %s; msg=%s", offset, length,
                   file->path, Msg(e));
    return -1;
  }
  return conflict ? 1 : 0;
}

// Uses pread, so the position, lastOperation and eof stay untouched and it can be mixed with the
// stream calls. Fewer bytes than asked mean the end of the file: 100 bytes at offset 90 of a
// 120-byte file return 30.
long TFILE_read_at(TFILE* file, long offset, void* buffer, size_t size) {
  if (file == nullptr || buffer == nullptr || offset < 0) {
    TSL_PushStatus(Loc(kReadAt, 50), -1, 0, "Invalid function arguments. %p, %ld, %p, %u",
                   static_cast<const void*>(file), offset, buffer, static_cast<unsigned>(size));
    return -1;
  }
  if (!Usable(file, kReadAt)) return -1;
  size_t got = 0;
  char* p = static_cast<char*>(buffer);
  while (got < size) {
    ssize_t n = pread(file->fd, p + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      int e = errno;
      TSL_PushStatus(Loc(kReadAt, 500), -1, 0, "Error reading %u bytes at offset %ld from file %s; msg=%s",
                     static_cast<unsigned>(size), offset, file->path, Msg(e));
      // Bytes from earlier rounds are not reported; after -1 the buffer's content must not be
      // used.
      return -1;
    }
  }
  return static_cast<long>(got);
}

// All or nothing only in its result: 0 means every byte was written, but after -1 a first part may
// already be in the file. The stream state is not touched.
int TFILE_write_at(TFILE* file, long offset, const void* buffer, size_t size) {
  if (file == nullptr || buffer == nullptr || offset < 0) {
    TSL_PushStatus(Loc(kWriteAt, 50), -1, 0, "Invalid function arguments. %p, %ld, %p, %u",
                   static_cast<const void*>(file), offset, buffer, static_cast<unsigned>(size));
    return -1;
  }
  if (!Usable(file, kWriteAt)) return -1;
  size_t done = 0;
  const char* p = static_cast<const char*>(buffer);
  while (done < size) {
    // Buffer and file offset advance by the same count, so a partial write continues exactly where
    // it stopped.
    ssize_t n = pwrite(file->fd, p + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      int e = n == 0 ? ENOSPC : errno;
      TSL_PushStatus(Loc(kWriteAt, 500), -1, 0, "Error writing %u bytes at offset %ld to file %s; msg=%s",
                     static_cast<unsigned>(size), offset, file->path, Msg(e));
      return -1;
    }
  }
  return 0;
}

// Tells whether the path still names the file that is open here: 1 if so, 0 if the name is gone or
// now belongs to another file, -1 on an error. A process that waited for a lock can thus notice
// that the file was replaced meanwhile.
int TFILE_is_current(TFILE* file) {
  if (!Usable(file, kIsCurrent)) return -1;
  if (!file->identified) {
    struct stat open {};
    if (fstat(file->fd, &open) != 0) {
      int e = errno;
      TSL_PushStatus(Loc(kIsCurrent, 100), -1, 0, "Could not examine open file %s; msg=%s", file->path, Msg(e));
      return -1;
    }
    file->device = open.st_dev;
    file->inode = open.st_ino;
    file->identified = true;
  }
  struct stat named {};
  if (stat(file->path.c_str(), &named) != 0) {
    if (errno == ENOENT) return 0;
    int e = errno;
    TSL_PushStatus(Loc(kIsCurrent, 200), -1, 0, "Could not examine file %s; msg=%s", file->path, Msg(e));
    return -1;
  }
  // Both numbers are needed, as an inode number is unique only within its device. The open
  // descriptor keeps the inode from being reused, so a new file cannot match by chance.
  return named.st_dev == file->device && named.st_ino == file->inode ? 1 : 0;
}

int TFILE_exists(const char* path) {
  if (path == nullptr) {
    TSL_PushStatus(Loc(kExists, 50), -1, 0, "Null path on file existence check.");
    return 0;
  }
  struct stat st {};
  // Any failure of stat gives 0, also a directory that may not be searched, and none pushes a
  // status.
  return stat(path, &st) == 0 ? 1 : 0;
}

int TFILE_remove(const char* path) {
  if (path == nullptr) {
    TSL_PushStatus(Loc(kRemove, 50), -1, 0, "Null path on removing file.");
    return -1;
  }
  if (unlink(path) != 0) {
    int e = errno;
    // Passes errno itself as the second argument, where the other calls here pass -1, so a caller
    // can tell a missing file from other failures.
    TSL_PushStatus(Loc(kRemove, 500), e, 0, "Could not remove file %s; msg=%s", path, Msg(e));
    return -1;
  }
  return 0;
}

int TFILE_rename(const char* oldPath, const char* newPath) {
  if (oldPath == nullptr || newPath == nullptr) {
    TSL_PushStatus(Loc(kRename, 50), -1, 0, "Invalid method arguments. %p, %p",
                   static_cast<const void*>(oldPath), static_cast<const void*>(newPath));
    return -1;
  }
  // An existing file at newPath is replaced in one step. Handles already open on it keep the old
  // file, for which TFILE_is_current then returns 0.
  if (rename(oldPath, newPath) != 0) {
    int e = errno;
    TSL_PushStatus(Loc(kRename, 500), -1, 0, "Could not rename file %s -> %s; msg=%s", oldPath,
                   newPath, Msg(e));
    return -1;
  }
  return 0;
}
