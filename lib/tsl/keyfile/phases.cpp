// Read and write phases around every engine operation. In an exclusive file they only
// decide when changed nodes and the header reach the disk, and bracket writes of file
// mode 4 with the damage marker. In a shared file they are the protocol among the
// processes: the file lock byte orders writers, each reader holds its own read byte,
// and a writer holds all read bytes; the update counter tells who must refresh.
#include <cstring>

#include "engine.h"
#include "sharing.h"

namespace tsl::kf {
namespace {

bool Shared(const FileState& f) { return f.shareMode != 'E'; }

int lowlock(FileState& f) {
  if (lockbyte(f, kLowLockByte) != 0) return -1;
  f.fileLock = 'L';
  return 0;
}

int lowunlock(FileState& f) {
  if (f.fileLock != 'L') return 0;
  f.fileLock = 'U';
  return unlockbyte(f, kLowLockByte);
}

// Gives up what the outermost write phase took: all read bytes, the file lock; a read
// phase still open gets its own read byte back before the file lock goes, so that no
// writer can come between.
int ReleaseWriter(FileState& f, bool tookFileLock) {
  int rc = 0;
  if (tookFileLock && f.readLockState == 3 && f.readNest == 0 && f.fileLock == 'L') {
    // The read bytes and the file lock byte lie side by side: one call frees both.
    static_assert(kReadByte0 + kShareSlots == kLowLockByte);
    f.readLockState = 1;
    f.fileLock = 'U';
    return unlockbyte(f, kReadByte0, kShareSlots + 1) == 0 ? 0 : KF_NOPHASE;
  }
  if (f.readLockState == 3 && cireadunlock(f) != 0) rc = KF_NOPHASE;
  if (f.readNest > 0 && f.readLockState == 1 && cireadlock(f, 0) != 0 && rc == 0) rc = KF_NOPHASE;
  if (tookFileLock && lowunlock(f) != 0 && rc == 0) rc = KF_NOPHASE;
  return rc;
}

}  // namespace

// Waits until no writer holds the file lock (bounded).
int waitlowlock(FileState& f) {
  const int64_t limit = LockWaitWindow();
  for (int64_t t = 0;; ++t) {
    bool conflict = true;
    if (tstlockbyte(f, kLowLockByte) == 0) conflict = false;
    if (!conflict) return 0;
    if (!LockBackoff(t, limit)) return -1;
  }
}

int strtbufs(FileState& f) {
  // The counter is the header's first word: one read brings the whole header, which is
  // what a changed counter needs next.
  uint8_t raw[kHeaderSize];
  if (const volatile uint8_t* v = hdrview(f); v != nullptr) {
    // The other processes are held out: the page holds what they last wrote.
    const int32_t seen = int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24);
    if (seen != 0 && seen == f.updSeen) return 0;
    for (int i = 0; i < kHeaderSize; ++i) raw[i] = v[i];
  } else if (fileSeek(f, 0, 0, 0) != 0 || ciread(f, raw, kHeaderSize) != 0) {
    return KF_NONODE;
  }
  int32_t u = Ld32(raw);
  if (u == 0) return KF_NONODE;
  if (u == f.updSeen) return 0;
  PoolForgetFile(f);
  Header h;
  if (DecodeHeader(raw, &h) != 0) return KF_NONODE;
  f.hdr = h;
  f.hdrDirty = false;
  f.updSeen = h.updCount;
  std::memcpy(f.diskHdr.data(), raw, kHeaderSize);
  // Another process changed the file: it may have died before its change was all in place.
  LogPeek(f);
  if (f.nodeBuf.size() < size_t(f.hdr.nodesPresent)) f.nodeBuf.resize(size_t(f.hdr.nodesPresent), -1);
  f.pathTree = -1;
  f.lastLeaf = -1;
  f.lastIndex = 0;
  for (Cursor& c : f.cursors)
    if (c.present) c.stale = true;
  return 0;
}

int strtread(FileState& f) {
  if (!PoolExists() && PoolCreate() != 0) return 154;
  if (!Shared(f)) {
    ++f.readNest;
    return 0;
  }
  if (f.readNest == 0 && f.writeNest == 0) f.deferred = 0;
  if (f.fileLock != 'L' && f.readLockState == 1) {
    for (int tries = 0;; ++tries) {
      if (waitlowlock(f) != 0) return 154;
      if (cireadlock(f, 0) != 0) return 154;
      if (strtbufs(f) != 0) {
        cireadunlock(f);
        return 154;
      }
      if (!f.log.hot || !f.log.autoRecover) break;
      // A writer died before its change was all in place: the change is rolled forward
      // as a writer would, holding out everyone else, before anything is read.
      cireadunlock(f);
      if (tries > 0 || strtwrit(f) != 0) return 154;
      if (endwrit(f) != 0) return 154;
    }
  }
  ++f.readNest;
  return 0;
}

int endread(FileState& f) {
  if (f.readNest > 0) --f.readNest;
  if (!Shared(f)) return 0;
  int rc = 0;
  if (f.readNest == 0 && f.writeNest == 0 && f.readLockState == 2) {
    if (cireadunlock(f) != 0) rc = KF_NOPHASE;
    if (rc == 0 && f.deferred != 0) rc = f.deferred;
  }
  return rc;
}

int strtwrit(FileState& f) {
  if (!PoolExists() && PoolCreate() != 0) return KF_NOPHASE;
  if (f.writeNest == 0) f.deferred = 0;
  bool tookFileLock = false;
  if (Shared(f) && f.fileLock != 'L') {
    // Never hold our read byte while waiting for the file lock: a writer holding it may
    // be waiting for that very byte.
    if (f.readLockState == 2 && cireadunlock(f) != 0) return KF_NOPHASE;
    // The read bytes and the file lock byte lie side by side: when nobody holds any of
    // them, one call takes the file lock and all read bytes at once. Otherwise wait as
    // usual: the file lock first, so that new readers hold back.
    static_assert(kReadByte0 + kShareSlots == kLowLockByte);
    if (f.writeNest == 0 && f.readLockState == 1 && tryallwrite(f) == 0) {
      f.fileLock = 'L';
      f.readLockState = 3;
    } else if (lowlock(f) != 0) {
      ReleaseWriter(f, false);
      return KF_NOPHASE;
    }
    tookFileLock = true;
    if (strtbufs(f) != 0) {
      ReleaseWriter(f, true);
      return KF_NONODE;
    }
  }
  if (f.writeNest == 0) {
    int rc = 0;
    if (Shared(f) && f.readLockState != 3 && cireadlock(f, 1) != 0) rc = KF_NOPHASE;
    // What other writers put into the log since; a change the log holds that may not be
    // all in the file is rolled forward before this one begins.
    if (rc == 0 && Shared(f) && LogJoin(f) != 0) rc = KF_NONODE;
    if (rc == 0 && ((f.log.hot && f.log.autoRecover) || f.log.failed) && LogRecover(f) != 0) rc = KF_NONODE;
    if (rc == 0 && f.fileMode == 4) {
      f.writeStarted = false;
      f.damageWritten = false;
      rc = readwrt(f);
      if (rc != 0 && rc != KF_DAMAGEMARK) rc = KF_NONODE;
      if (rc == 0 && !f.opening && setwrit(f) != 0) rc = KF_NONODE;
    }
    if (rc == 0) {
      f.hdrDirty = true;
      if (++f.hdr.updCount == 0) f.hdr.updCount = 1;
      f.updSeen = f.hdr.updCount;
    }
    if (rc != 0) {
      ReleaseWriter(f, tookFileLock);
      return rc;
    }
  }
  ++f.writeNest;
  if (f.tx && f.writeNest == 1) {
    if (int rc = TxPhaseBegin(f); rc != 0) {
      endwrit(f);
      return rc;
    }
  }
  return 0;
}

int endwrit(FileState& f) {
  if (f.writeNest <= 0) return 0;
  int rc = 0;
  if (f.writeNest == 1) {
    // The phase's change: shared files and files written through commit it now (synced
    // unless the file is in mode 0); a file in mode 0 of its own keeps it until a flush.
    const bool commit = Shared(f) || f.fileMode != 0 || f.closing;
    if (f.tx && commit) rc = TxPhaseEnd(f);
    if (rc == 0 && commit) rc = LogCommit(f, f.fileMode != 0 || f.closing);
    if (rc == 0 && f.tx && commit) rc = TxPhaseMirror(f);
    if (rc == 0 && f.closing) {
      rc = LogCheckpoint(f) == 0 ? 0 : -1;
      if (rc == 0) LogTrim(f);
    }
    if (f.fileMode == 4 && f.damageWritten && rc == 0) {
      rc = clrwrit(f);
      f.flushNeeded = false;
    }
    // What failed before the log had it never reached the file; what the log has and the
    // file may not is rolled forward before the next phase.
    if (rc != 0 && !f.log.failed) LogAbandon(f);
    if (Shared(f)) {
      f.updSeen = f.hdr.updCount;
      // Released whether or not the phase succeeded: a failure must not leave the other
      // processes waiting on this one.
      int r = ReleaseWriter(f, true);
      if (rc == 0) rc = r;
    }
  }
  --f.writeNest;
  if (rc == 0 && f.deferred != 0) rc = f.deferred;
  return rc;
}

int strtopen(FileState& f) {
  f.writeStarted = false;
  f.damageWritten = false;
  if (Shared(f)) {
    f.deferred = 0;
    if (lowlock(f) != 0) return KF_NOOPENPHASE;
  }
  ++f.writeNest;
  return 0;
}

int endopen(FileState& f) {
  if (f.writeNest > 0) --f.writeNest;
  if (!Shared(f)) return osbflush(f);
  int rc = LogCommit(f, f.fileMode != 0);
  int r = lowunlock(f) == 0 ? 0 : KF_NOPHASE;
  if (rc == 0 && f.deferred != 0) rc = f.deferred;
  return rc != 0 ? rc : r;
}

}  // namespace tsl::kf
