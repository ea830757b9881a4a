// Sharing a keyed file among processes: share slots, the lock entries of index 20, and
// the key locks of the indexes built on them.
#include "sharing.h"

#include <atomic>

#include "tsl/keyfile/records.h"

namespace tsl::kf {
namespace {

// Keeps locks as entries of index 20: the entry's key names what is locked and its two data bytes
// name the share slot of the owner. A process proves it is alive by holding the byte lock of its
// slot, so an entry whose slot byte nobody holds is stale and gets removed when met. The key lock
// calls build the lock key from the index's cursor, work on the entry inside a write phase, and
// remember the outcome as 'L' or 'U' per index. A file opened 'E' gets no lock entries, just those
// marks. A slot must have been taken with setshrbyte before locks are written.
std::atomic<int> g_lockWaitMs{30000};

bool SharedFile(const FileState& f) { return f.shareMode != 'E'; }

// Restores the earlier flag instead of false, so an inner scope that ends leaves an outer internal
// call still marked as internal.
class Internal {
 public:
  explicit Internal(FileState& f) : f_(f), saved_(f.internalCall) { f.internalCall = true; }
  ~Internal() { f_.internalCall = saved_; }
  Internal(const Internal&) = delete;
  Internal& operator=(const Internal&) = delete;

 private:
  FileState& f_;
  bool saved_;
};

// The key API's result fields, which the lock entry calls must not disturb.
struct SavedParams {
  explicit SavedParams(KFCB* fcb) : fcb_(fcb) {
    index = fcb->index;
    recptr = fcb->recptr;
    piece = fcb->pieceByte;
    dataLen = fcb->dataLen;
    placed = fcb->placed;
    totalLen = fcb->totalLen;
    keyLen = fcb->curKeyLen;
    dataPos = fcb->curDataPos;
    std::memcpy(entry, fcb->curEntry, sizeof entry);
  }
  ~SavedParams() {
    fcb_->index = index;
    fcb_->recptr = recptr;
    fcb_->pieceByte = piece;
    fcb_->dataLen = dataLen;
    fcb_->placed = placed;
    fcb_->totalLen = totalLen;
    fcb_->curKeyLen = keyLen;
    fcb_->curDataPos = dataPos;
    std::memcpy(fcb_->curEntry, entry, sizeof entry);
  }
  SavedParams(const SavedParams&) = delete;
  SavedParams& operator=(const SavedParams&) = delete;
  KFCB* fcb_;
  int32_t index, recptr, dataLen, placed, totalLen, keyLen, dataPos;
  uint8_t piece;
  uint8_t entry[sizeof(KFCB::curEntry)];
};

// Runs fn inside a write phase as an internal call.
template <class Fn>
int InWritePhase(KFCB* fcb, Fn&& fn) {
  FileState& f = F(fcb);
  SavedParams saved(fcb);
  Internal in(f);
  // Apart from KF_DAMAGEMARK, a phase that cannot start becomes KF_NOPHASE; _mclrlck tells this
  // case from a lock result by these two codes.
  if (int rc = strtwrit(f); rc != 0) return rc == KF_DAMAGEMARK ? rc : KF_NOPHASE;
  int rc = fn();
  // The phase is closed even when fn fails, and fn's error then outranks that of endwrit.
  int er = endwrit(f);
  return rc != 0 ? rc : er;
}

void SlotBytes(int slot, uint8_t out[2]) { St16(out, uint16_t(slot)); }

// The lock key is copied from the cursor, so without a current entry there is nothing to name;
// callers answer KF_DELETED.
bool OnEntry(FileState& f, int index) {
  const Cursor& c = f.cursors[size_t(index)];
  return c.present && c.reached == index && !c.noCurrent && c.node >= 0;
}

bool CursorLockKey(FileState& f, int index, uint8_t* out, int32_t* recptr) {
  const Cursor& c = f.cursors[size_t(index)];
  *recptr = c.recptr;
  return mbldlock(index, c.key, c.keyLen, out);
}

// Every record lock shares this one key, a single zero byte under KF_RECINDEX; the record number
// passed as recptr tells them apart.
bool RecordLockKey(uint8_t* out) {
  static const uint8_t kEmpty[1] = {0};
  return mbldlock(KF_RECINDEX, kEmpty, 1, out);
}

}  // namespace

void SetLockWaitMs(int ms) { g_lockWaitMs = ms < 0 ? 0 : ms; }
int LockWaitMs() { return g_lockWaitMs; }

bool mbldlock(int index, const uint8_t* key, int klen, uint8_t* out) {
  // Keys of up to 239 bytes fit: the count byte then holds 241 and 242 bytes are written, within
  // the callers' 256-byte buffers.
  if (klen < 0 || klen + 2 > 241) return false;
  // The first byte counts what follows it: a 3-byte key of index 1 gives 5, 3, 1 and then the key.
  out[0] = uint8_t(klen + 2);
  out[1] = uint8_t(klen);
  out[2] = uint8_t(index);
  if (klen > 0) std::memcpy(out + 3, key, size_t(klen));
  return true;
}

// Takes the lowest slot whose byte can be locked: with 0 and 1 held elsewhere it becomes 2.
// KF_NOSLOT means no byte could be had.
int setshrbyte(FileState& f) {
  for (int s = 0; s < kShareSlots; ++s) {
    if (tlockbyte(f, kShareByte0 + s) == 0) {
      f.shareSlot = s;
      return 0;
    }
  }
  return KF_NOSLOT;
}

int clrshrbyte(FileState& f) {
  if (f.shareSlot < 0) return 0;
  int rc = unlockbyte(f, kShareByte0 + f.shareSlot);
  f.shareSlot = -1;
  return rc;
}

int testshrbyte(FileState& f, int slot) {
  if (f.fd < 0) return KF_NOTOPEN;
  // The handle's own slot counts as alive without probing its byte.
  if (slot == f.shareSlot) return 0;
  // A slot number out of range can have no living owner, so an entry carrying it is treated as
  // stale.
  if (slot < 0 || slot >= kShareSlots) return -1;
  // Someone else holding the share byte means the slot's owner is alive.
  return tstlockbyte(f, kShareByte0 + slot) == -1 ? 0 : -1;
}

int msetsema(KFCB* fcb, const uint8_t* lockKey, int32_t recptr, int slot) {
  FileState& f = F(fcb);
  if (!SharedFile(f)) return 0;
  return InWritePhase(fcb, [&] {
    uint8_t own[2] = {};
    uint8_t mine[2];
    SlotBytes(slot, mine);
    int rc = cfind(fcb, 20, lockKey, recptr, own, 2);
    if (rc == 0) {
      // A living owner keeps its entry; a stale one is deleted first, so that the add below leaves
      // one entry for this key and recptr.
      if (testshrbyte(f, Ld16(own)) != -1) return KF_LOCKEDBYOTHER;
      if ((rc = cdelete(fcb, 20, lockKey, recptr)) != 0) return rc;
    } else if (rc < KF_NOTFOUND) {
      return rc;
    }
    return cdupadd(fcb, 20, lockKey, recptr, mine, 2);
  });
}

int mclrsema(KFCB* fcb, const uint8_t* lockKey, int32_t recptr) {
  FileState& f = F(fcb);
  if (!SharedFile(f)) return 0;
  return InWritePhase(fcb, [&] {
    uint8_t own[2] = {};
    int rc = cfind(fcb, 20, lockKey, recptr, own, 2);
    if (rc != 0) return rc;
    // Just the slot that wrote the entry may delete it; otherwise the entry stays.
    if (Ld16(own) != f.shareSlot) return KF_LOCKEDBYOTHER;
    return cdelete(fcb, 20, lockKey, recptr);
  });
}

int mtstsema(KFCB* fcb, const uint8_t* lockKey, int32_t recptr) {
  FileState& f = F(fcb);
  if (!SharedFile(f)) return KF_LOCKEDBYME;
  // Even a test needs the write phase, because it may delete a stale entry.
  return InWritePhase(fcb, [&] {
    uint8_t own[2] = {};
    int rc = cfind(fcb, 20, lockKey, recptr, own, 2);
    if (rc != 0) return rc < KF_NOTFOUND ? rc : KF_NOTLOCKED;
    int owner = Ld16(own);
    if (owner == f.shareSlot) return KF_LOCKEDBYME;
    if (testshrbyte(f, owner) == 0) return KF_LOCKEDBYOTHER;
    int d = cdelete(fcb, 20, lockKey, recptr);  // its owner is gone
    return d == 0 || d == KF_NOTFOUND ? KF_NOTLOCKED : d;
  });
}

int mzapsema(KFCB* fcb) {
  FileState& f = F(fcb);
  // Matching goes by f.shareSlot, so this has to run before clrshrbyte resets the slot to -1.
  if (!SharedFile(f) || f.access != 2) return 0;
  return InWritePhase(fcb, [&] {
    uint8_t own[2] = {};
    int rc = cfirst(fcb, 20, own, 2);
    while (rc == 0) {
      if (fcb->placed == 2 && Ld16(own) == f.shareSlot) {
        if (int d = cdelcur(fcb, 20); d != 0) return d;
      }
      rc = cnext(fcb, 20, own, 2);
    }
    return rc == KF_NOTFOUND ? 0 : rc;
  });
}

int SetRecordLock(KFCB* fcb, int32_t recno) {
  uint8_t lk[256];
  RecordLockKey(lk);
  return msetsema(fcb, lk, recno, F(fcb).shareSlot);
}

int ClearRecordLock(KFCB* fcb, int32_t recno) {
  uint8_t lk[256];
  RecordLockKey(lk);
  return mclrsema(fcb, lk, recno);
}

int TestRecordLock(KFCB* fcb, int32_t recno) {
  uint8_t lk[256];
  RecordLockKey(lk);
  return mtstsema(fcb, lk, recno);
}

int _mclrlck(KFCB* fcb, int index) {
  FileState& f = F(fcb);
  // Lock calls move cursors themselves; skipping internal calls keeps those moves from clearing
  // key locks in turn. The clear must come before the cursor moves, since mclrlock rebuilds the
  // lock key from the cursor's entry.
  if (f.internalCall || f.keyLock[size_t(index)] != 'L') return 0;
  int rc = mclrlock(fcb, index);
  f.keyLock[size_t(index)] = 'U';
  // Only a phase that cannot begin stops the caller; a lock entry that is gone or
  // another's is no reason to refuse moving the cursor.
  return rc == KF_NOPHASE || rc == KF_DAMAGEMARK ? rc : 0;
}

}  // namespace tsl::kf

using namespace tsl::kf;

namespace {
// Stores the result in the control block as well as returning it; the KF_NOTOPEN returns bypass
// this.
int Done(KFCB* fcb, int rc) {
  fcb->lastResult = rc;
  return rc;
}
}  // namespace

int msetlock(KFCB* fcb, int index) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (index < 1 || index > 20) return Done(fcb, KF_BADARG);
  FileState& f = F(fcb);
  if (!SharedFile(f)) {
    f.keyLock[size_t(index)] = 'L';
    return Done(fcb, 0);
  }
  if (f.internalCall || f.keyLock[size_t(index)] == 'L') return Done(fcb, 0);
  if (!OnEntry(f, index)) return Done(fcb, KF_DELETED);
  // The outer phase spans both the check that the entry still exists and the writing of its lock,
  // so no other writer can come between them.
  if (int rc = strtwrit(f); rc != 0) return Done(fcb, rc == KF_DAMAGEMARK ? rc : KF_NOPHASE);
  int rc;
  {
    // cgetcur can change the caller's result fields too, so they are saved here, outside
    // msetsema's own saving.
    SavedParams saved(fcb);
    rc = cgetcur(fcb, index, nullptr, 0) == 0 ? 0 : KF_DELETED;
    uint8_t lk[256];
    int32_t rp = 0;
    if (rc == 0 && !CursorLockKey(f, index, lk, &rp)) rc = KF_BADARG;
    if (rc == 0) rc = msetsema(fcb, lk, rp, f.shareSlot);
    if (rc == 0) f.keyLock[size_t(index)] = 'L';
  }
  int er = endwrit(f);
  return Done(fcb, rc != 0 ? rc : er);
}

int mclrlock(KFCB* fcb, int index) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (index < 1 || index > 20) return Done(fcb, KF_BADARG);
  FileState& f = F(fcb);
  if (!SharedFile(f)) {
    f.keyLock[size_t(index)] = 'U';
    return Done(fcb, 0);
  }
  if (f.internalCall) return Done(fcb, 0);
  // With no mark there is nothing of this index to release: an unlocked entry gives 0, and any
  // other test result goes back to the caller.
  if (f.keyLock[size_t(index)] != 'L') {
    int t = mtstlock(fcb, index);
    return Done(fcb, t == KF_NOTLOCKED ? 0 : t);
  }
  if (!OnEntry(f, index)) return Done(fcb, KF_DELETED);
  uint8_t lk[256];
  int32_t rp = 0;
  if (!CursorLockKey(f, index, lk, &rp)) return Done(fcb, KF_BADARG);
  int rc = mclrsema(fcb, lk, rp);
  // A missing entry or a positive result also counts as released; other negative results keep the
  // mark, so a direct caller can try again.
  if (rc == 0 || rc == KF_NOTFOUND || rc > 0) {
    f.keyLock[size_t(index)] = 'U';
    rc = 0;
  }
  return Done(fcb, rc);
}

int mtstlock(KFCB* fcb, int index) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (index < 1 || index > 20) return Done(fcb, KF_BADARG);
  FileState& f = F(fcb);
  if (!SharedFile(f)) return Done(fcb, f.keyLock[size_t(index)] == 'L' ? KF_LOCKEDBYME : KF_NOTLOCKED);
  if (!OnEntry(f, index)) return Done(fcb, KF_DELETED);
  // The mark answers without a search of index 20; unmarked entries are looked up there.
  if (f.keyLock[size_t(index)] == 'L') return Done(fcb, KF_LOCKEDBYME);
  uint8_t lk[256];
  int32_t rp = 0;
  if (!CursorLockKey(f, index, lk, &rp)) return Done(fcb, KF_BADARG);
  return Done(fcb, mtstsema(fcb, lk, rp));
}
