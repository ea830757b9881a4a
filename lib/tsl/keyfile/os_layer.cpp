// The engine's only door to the operating system: the open file, positioned block
// reads and writes, flushes and single-byte locks.
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <chrono>

#include "engine.h"
#include "vzk/os/file.h"
#include "vzk/os/file_lock.h"
#include "sharing.h"

namespace tsl::kf {
namespace {

int OpenWith(FileState& f, const char* path, vzk::os::FileAccess access, vzk::os::ShareMode share,
             bool create) {
  vzk::os::FileOpenSpec spec{access, share, kShareModeBytes, 0600};
  int fd = -1;
  int e = create ? vzk::os::CreateFileNew(path, spec, &fd) : vzk::os::OpenFileExisting(path, spec, &fd);
  if (e != 0) {
    f.osError = e;
    return -1;
  }
  f.fd = fd;
  f.seekPos = 0;
  return fd;
}

int CloseHandle(FileState& f) {
  if (f.hdrView != nullptr) {
    munmap(const_cast<uint8_t*>(f.hdrView), 4096);
    f.hdrView = nullptr;
  }
  if (f.fd < 0) return -1;
  int e = vzk::os::CloseFile(f.fd);
  f.fd = -1;
  if (e != 0) {
    f.osError = e;
    return -1;
  }
  return 0;
}

}  // namespace

int mexlcreate(FileState& f, const char* path) {
  return OpenWith(f, path, vzk::os::FileAccess::ReadWrite, vzk::os::ShareMode::Exclusive, true);
}

int mexlopen(FileState& f, const char* path) {
  return OpenWith(f, path, f.access == 2 ? vzk::os::FileAccess::ReadWrite : vzk::os::FileAccess::Read,
                  vzk::os::ShareMode::Exclusive, false);
}

int mshropen(FileState& f, const char* path) {
  if (f.access == 2)
    return OpenWith(f, path, vzk::os::FileAccess::ReadWrite,
                    f.shareMode == 'D' ? vzk::os::ShareMode::SharedReadOnly : vzk::os::ShareMode::Shared,
                    false);
  return OpenWith(f, path, vzk::os::FileAccess::Read, vzk::os::ShareMode::Shared, false);
}

int mexlclose(FileState& f) { return CloseHandle(f); }
int mshrclose(FileState& f) { return CloseHandle(f); }

namespace {
// The redo log's name: the image file of the keyed file.
std::string LogPath(const FileState& f) { return f.name + ".img"; }
}  // namespace

int logopen(FileState& f, bool create) {
  if (f.log.fd >= 0) return 0;
  const std::string path = LogPath(f);
  // Every opener of the keyed file shares it; the keyed file's locks order its writers.
  vzk::os::FileOpenSpec spec{vzk::os::FileAccess::ReadWrite, vzk::os::ShareMode::Shared,
                             vzk::os::kDefaultShareLockOffset, 0600};
  int fd = -1;
  int e = vzk::os::OpenFileExisting(path.c_str(), spec, &fd);
  if (e == ENOENT && create) {
    // It holds the file's bytes: as readable as the file itself, and writable by whoever
    // may write the file, whatever the umask of the process that makes it.
    struct stat st{};
    const bool known = fstat(f.fd, &st) == 0;
    if (known) spec.createMode = st.st_mode & 0666;
    e = vzk::os::CreateFileNew(path.c_str(), spec, &fd);
    if (e == 0 && known) (void)fchmod(fd, st.st_mode & 0666);
    if (e == EEXIST) e = vzk::os::OpenFileExisting(path.c_str(), spec, &fd);
  }
  if (e != 0) return -1;
  off_t size = 0;
  if (vzk::os::FileSize(fd, &size) != 0) size = 0;
  f.log.fd = fd;
  f.log.room = size;
  return 0;
}

namespace {
constexpr size_t kViewBytes = 4096;
}  // namespace

const volatile uint8_t* logview(FileState& f) {
  if (f.log.view != nullptr || f.log.fd < 0) return f.log.view;
  // Only once its first page is there: a page wholly past the file's end cannot be read.
  off_t size = 0;
  if (vzk::os::FileSize(f.log.fd, &size) != 0 || size < off_t(kViewBytes)) return nullptr;
  void* p = mmap(nullptr, kViewBytes, PROT_READ, MAP_SHARED, f.log.fd, 0);
  if (p == MAP_FAILED) return nullptr;
  f.log.view = static_cast<const volatile uint8_t*>(p);
  return f.log.view;
}

void logclose(FileState& f) {
  if (f.log.view != nullptr) {
    munmap(const_cast<uint8_t*>(f.log.view), kViewBytes);
    f.log.view = nullptr;
  }
  if (f.log.fd < 0) return;
  vzk::os::CloseFile(f.log.fd);
  f.log.fd = -1;
}

const volatile uint8_t* hdrview(FileState& f) {
  if (f.hdrView != nullptr || f.fd < 0) return f.hdrView;
  void* p = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, f.fd, 0);
  if (p == MAP_FAILED) return nullptr;
  f.hdrView = static_cast<const volatile uint8_t*>(p);
  return f.hdrView;
}

int ciunlink(const char* path) { return vzk::os::DeleteFile(path) == 0 ? 0 : -1; }

int fileSeek(FileState& f, int64_t n, int64_t size, int64_t base) {
  int64_t pos = size != 0 ? base + n * size : base + n;
  if (pos < 0) return -1;
  f.seekPos = pos;
  return 0;
}

int ciread(FileState& f, void* buf, int n) {
  size_t got = 0;
  int e = vzk::os::ReadAt(f.fd, buf, size_t(n), off_t(f.seekPos), &got);
  f.seekPos += int64_t(got);
  if (e != 0) {
    f.osError = e;
    return -1;
  }
  return got == size_t(n) ? 0 : -9;
}

int ciwrite(FileState& f, const void* buf, int n) {
  int e = vzk::os::WriteAt(f.fd, buf, size_t(n), off_t(f.seekPos));
  if (e != 0) {
    f.osError = e;
    return -8;
  }
  f.seekPos += n;
  f.flushNeeded = true;
  f.unsynced = true;
  return 0;
}

// A sync with nothing written or grown by this handle since the last one is skipped: an
// open, a close and the end of a batch each ask for one, often in a row.
int osbflush(FileState& f) {
  if (!f.unsynced) return 0;
  if (vzk::os::SyncFile(f.fd) == 0) f.unsynced = false;
  return 0;
}

int upddisk(FileState& f) {
  if (!f.unsynced) return 0;
  int e = vzk::os::SyncFile(f.fd);
  if (e != 0) {
    f.osError = e;
    return -1;
  }
  f.unsynced = false;
  return 0;
}

int isnetfh(FileState&) { return 1; }
int mtstos() { return 0; }

namespace {
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Takes a write lock on [at, at + len), waiting at most the lock-wait bound.
int TimedLock(FileState& f, off_t at, off_t len, bool brief = false) {
  const int64_t deadline = LockWaitWindow();
  for (int64_t t = 0;; ++t) {
    int e = vzk::os::TryLockRange(f.fd, vzk::os::LockKind::Write, at, len);
    if (e == 0) return 0;
    if (e != EAGAIN && e != EACCES && e != EINTR) {
      f.osError = e;
      return -1;
    }
    if (!LockBackoff(t, deadline, brief)) {
      f.osError = EAGAIN;
      return -1;
    }
  }
}
}  // namespace

int64_t LockWaitWindow() { return NowNs() + int64_t{LockWaitMs()} * 1000000; }

// A writer that holds the file lock waits only for readers, whose read phases are short
// and which no new reader joins meanwhile: it tries again at once a few times, then after
// sleeps of up to 200 µs. Any other waiter waits for a writer, and sleeps from its first
// refusal on, 1 ms and twice as long each time up to 5 ms: the writer then does several
// changes in a row, each finding its nodes as it left them, where waiters that tried again
// at once took the lock from each other after every change (and each had to read again what
// the other had changed). A wait in the system, woken at every release, did worse still.
// No pause goes past the deadline.
bool LockBackoff(int64_t attempt, int64_t deadline, bool brief) {
  const int64_t now = NowNs();
  if (now >= deadline) return false;
  if (brief && attempt < 16) {
    sched_yield();
    return true;
  }
  const int64_t us = brief ? std::min<int64_t>(200, 2 * (attempt - 15))
                           : std::min<int64_t>(5000, int64_t{1000} << std::min<int64_t>(attempt, 3));
  const int64_t ns = std::min<int64_t>(us * 1000, deadline - now);
  timespec ts{0, long(ns)};
  nanosleep(&ts, nullptr);
  return true;
}

int lockbyte(FileState& f, int64_t offset) { return TimedLock(f, off_t(offset), 1); }

int tlockbyte(FileState& f, int64_t offset) {
  int e = vzk::os::TryLockRange(f.fd, vzk::os::LockKind::Write, off_t(offset), 1);
  if (e != 0) f.osError = e;
  return e == 0 ? 0 : -1;
}

int tryallwrite(FileState& f) {
  int e = vzk::os::TryLockRange(f.fd, vzk::os::LockKind::Write, off_t(kReadByte0), off_t(kShareSlots + 1));
  return e == 0 ? 0 : -1;
}

int unlockbyte(FileState& f, int64_t offset, int64_t length) {
  int e = vzk::os::UnlockRange(f.fd, off_t(offset), off_t(length));
  if (e != 0) f.osError = e;
  return e == 0 ? 0 : -1;
}

// Locking and at once unlocking would be granted again through our own descriptor, so
// ask instead whether anyone else holds the byte.
int tstlockbyte(FileState& f, int64_t offset) {
  bool conflict = false;
  int e = vzk::os::TestLockRange(f.fd, vzk::os::LockKind::Write, off_t(offset), 1, &conflict);
  if (e != 0) {
    f.osError = e;
    return -1;
  }
  return conflict ? -1 : 0;
}

namespace {
int ReleaseReadLock(FileState& f) {
  int e = 0;
  if (f.readLockState == 2)
    e = vzk::os::UnlockRange(f.fd, kReadByte0 + f.shareSlot, 1);
  else if (f.readLockState == 3)
    e = vzk::os::UnlockRange(f.fd, kReadByte0, kShareSlots);
  if (e != 0) {
    f.osError = e;
    f.lastError = KF_NOPHASE;
    return KF_NOPHASE;
  }
  f.readLockState = 1;
  return 0;
}
}  // namespace

int cireadlock(FileState& f, int flag) {
  if (int rc = ReleaseReadLock(f); rc != 0) return rc;
  off_t at = flag == 0 ? kReadByte0 + f.shareSlot : kReadByte0;
  off_t len = flag == 0 ? 1 : kShareSlots;
  if (TimedLock(f, at, len, flag != 0) != 0) {
    f.lastError = KF_NOPHASE;
    return KF_NOPHASE;
  }
  f.readLockState = flag == 0 ? 2 : 3;
  return 0;
}

int cireadunlock(FileState& f) { return ReleaseReadLock(f); }

void setpsp(KFCB* fcb, char state) {
  static constexpr char kSig[8] = {'V', 'A', 'L', 'I', 'D', 'A', 'T', 'E'};
  std::memcpy(fcb->sig_, kSig, 8);
  fcb->state_ = state;
}

}  // namespace tsl::kf

char checkpsp(const KFCB* fcb) {
  if (fcb == nullptr) return 'I';
  if (std::memcmp(fcb->sig_, "VALIDATE", 8) != 0) return 'I';
  if (fcb->state_ != 'O' && fcb->state_ != 'C') return 'I';
  if (fcb->state_ == 'O' && !fcb->st_) return 'I';
  return fcb->state_;
}

int cipspsize(size_t size) { return size == sizeof(KFCB) ? 0 : -1; }
