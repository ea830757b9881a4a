// Multi-field records: add, update, delete, read, find, step and record locks.
#include "tsl/keyfile/records.h"

#include <vector>

#include "engine.h"
#include "record_keys.h"
#include "sharing.h"
#include "tsl/keyfile/record_image.h"

using namespace tsl::kf;

namespace {

// The key given with KF_RECINDEX on every call here, so the record number is what picks out one
// image.
constexpr uint8_t kEmptyKey[2] = {0, 0};

// Keeps the result in lastResult for the caller to read later. It dereferences fcb, so dbcreate
// and mdbopen return directly when fcb is null.
int Done(KFCB* fcb, int rc) {
  fcb->lastResult = rc;
  return rc;
}

// Searches the layer makes for itself must not drop the caller's key locks.
class Internal {
 public:
  // Saves the flag's former value instead of assuming false, so that a scope opened inside another
  // one leaves the outer one in force when it ends.
  explicit Internal(FileState& f) : f_(f), saved_(f.internalCall) { f.internalCall = true; }
  ~Internal() { f_.internalCall = saved_; }
  Internal(const Internal&) = delete;
  Internal& operator=(const Internal&) = delete;

 private:
  FileState& f_;
  bool saved_;
};

// Passes KF_DAMAGEMARK on and turns any other failure into KF_NOPHASE. After a 0 the caller owes
// one endwrit; phases nest, as when dupdate holds one and MustHoldLock goes through mtstrec, which
// opens its own.
int BeginWrite(FileState& f) {
  int rc = strtwrit(f);
  if (rc == 0) return 0;
  return rc == KF_DAMAGEMARK ? rc : KF_NOPHASE;
}

// The operation's own code wins over the phase's: rc -7 with er -3 gives -7, rc 0 gives er.
// Callers pass endwrit or endread's result as er, so the phase is ended after a failure too.
int EndPhase(int rc, int er) { return rc == 0 ? er : rc; }

// Called only after a successful create or open. A null buffer or a size below 1 gives recBufSize
// 0; -1 in curRec means no current record and in lockRec no lock held.
void Reset(KFCB* fcb, void* buf, int32_t size) {
  fcb->recBuf = buf;
  fcb->recBufSize = buf != nullptr && size > 0 ? size : 0;
  fcb->recId = 0;
  fcb->curRec = -1;
  fcb->lockRec = -1;
  fcb->checkFlag = true;
  fcb->presetRec = -1;
}

// Reads the stored image of recno into the record buffer; its length in *len.
int ReadImage(KFCB* fcb, int32_t recno, int32_t* len, int missing) {
  if (fcb->recBuf == nullptr) return KF_IMAGETOOBIG;
  int rc = cfind(fcb, KF_RECINDEX, kEmptyKey, recno, fcb->recBuf, fcb->recBufSize);
  // Codes below KF_NOTFOUND, except KF_DELETED, are real errors and pass through. Everything else,
  // including a positive code for a neighbouring entry, becomes the caller's own code for a
  // missing image.
  if (rc != 0) return rc < KF_NOTFOUND && rc != KF_DELETED ? rc : missing;
  // A partly placed image must not be used: with a 512-byte buffer and a stored image of 600
  // bytes, the fields at its end would be lacking.
  if (fcb->totalLen > fcb->recBufSize) return KF_IMAGETOOBIG;
  *len = fcb->placed;
  return 0;
}

// The old image must outlive the record buffer's contents, because the buffer is also where images
// are read and built. dupdate and ddelete take the old key values from this copy.
std::vector<uint8_t> CopyImage(const KFCB* fcb, int32_t len) {
  const auto* p = static_cast<const uint8_t*>(fcb->recBuf);
  return std::vector<uint8_t>(p, p + len);
}

bool Shared(const FileState& f) { return f.shareMode != 'E'; }

// A new number past the last stored image has none; the search that proves it is the
// one the add of the image makes next.
bool ImageAbsentAtEnd(KFCB* fcb, int32_t recno) {
  FileState& f = F(fcb);
  uint8_t k[256];
  int klen = 0;
  // False means only "not proven absent": dadd then makes the full search with cfind.
  if (PrepareKey(f, KF_RECINDEX, kEmptyKey, k, &klen) != 0) return false;
  return PastTreeEnd(f, Probe{KF_RECINDEX, k, klen, recno, 0});
}

constexpr int kBatchBuffers = 512;  // 8 MiB of nodes

// In a shared file update and delete need the record locked by this process.
int MustHoldLock(KFCB* fcb) {
  if (!Shared(F(fcb))) return 0;
  // Anything but KF_LOCKEDBYME, an error of the test included, refuses the change. mtstrec also
  // sets lastResult, which the caller's final Done overwrites.
  return mtstrec(fcb) == KF_LOCKEDBYME ? 0 : KF_MUSTLOCK;
}

}  // namespace

int dbcreate(KFCB* fcb, const char* fileName, void* recordBuffer, int32_t bufferSize, char mode, int format,
             const KINDEXDEF* indexDefs) {
  if (fcb == nullptr) return KF_NOTOPEN;
  if (mode != 'E' && mode != 'S') return Done(fcb, KF_BADARG);
  int rc = bcreate(fcb, fileName, mode, format, indexDefs);
  if (rc == 0) Reset(fcb, recordBuffer, bufferSize);
  return Done(fcb, rc);
}

int mdbopen(KFCB* fcb, const char* fileName, void* recordBuffer, int32_t bufferSize, char mode, int access,
            const KINDEXDEF* indexDefs) {
  if (fcb == nullptr) return KF_NOTOPEN;
  int rc = bopen(fcb, fileName, mode, access, indexDefs);
  if (rc == 0) Reset(fcb, recordBuffer, bufferSize);
  return Done(fcb, rc);
}

int cidclose(KFCB* fcb) { return mclose(fcb); }
int dmclose(KFCB* fcb) { return mclose(fcb); }

// Takes a number, builds the image in the record buffer, adds the keys, then the image, then
// raises the count. Each failing step undoes the ones before it, so no key is left pointing to a
// record that was not stored. curRec is set only when all steps succeed.
int dadd(KFCB* fcb, const fielddesc* dlist) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (f.access != 2) return Done(fcb, KF_READONLY);
  if (int rc = chkrwdlist(fcb, dlist); rc != 0) return Done(fcb, rc);
  if (int rc = BeginWrite(f); rc != 0) return Done(fcb, rc);
  int rc = 0;
  {
    Internal in(f);
    int32_t recno = getnextrec(fcb);
    auto* img = static_cast<uint8_t*>(fcb->recBuf);
    int len = -1;
    // The values as stored, for the keys: records of a few fields need no walk of the
    // image just built.
    constexpr int kFew = 16;
    // The entries point into the record buffer, so they hold only while the image built there
    // stays unchanged.
    FieldValue vals[kFew];
    const int fields = ElementCount(dlist);
    // A list of 16 fields still uses vals; one of 17 passes room 0 to BuildImage, and addkeys
    // walks the finished image instead.
    const bool few = fields <= kFew;
    if (recno <= 0) {
      rc = KF_NORECNUM;
    } else if (img == nullptr || (len = BuildImage(img, dlist, fcb->recId, fcb->recBufSize, vals, few ? fields : 0)) < 0) {
      // From here a failed add gives its number to cputrec, except where an image already stands
      // under that number: that number is in use and must not be offered again.
      cputrec(fcb, recno);
      rc = KF_IMAGETOOBIG;
    } else if (!ImageAbsentAtEnd(fcb, recno) && cfind(fcb, KF_RECINDEX, kEmptyKey, recno, nullptr, 0) == 0) {
      rc = KF_IMAGEMISSING;  // an image is already stored under the number
    } else if ((rc = few ? AddKeysOf(fcb, vals, fields, recno, dlist) : addkeys(fcb, img, recno, dlist, len)) != 0) {
      // addkeys may have stopped after some of the keys, so the whole list's keys are taken out
      // before the number goes back.
      delkeylist(fcb, img, recno, dlist, len);
      cputrec(fcb, recno);
    } else if ((rc = cdupadd(fcb, KF_RECINDEX, kEmptyKey, recno, img, len)) != 0) {
      delkeylist(fcb, img, recno, dlist, len);
      cputrec(fcb, recno);
    } else if ((rc = csetcnt(fcb, f.hdr.userCount + 1)) != 0) {
      // The image is already stored at this point, so it has to go as well as the keys.
      delkeylist(fcb, img, recno, dlist, len);
      cdelete(fcb, KF_RECINDEX, kEmptyKey, recno);
      cputrec(fcb, recno);
    } else {
      fcb->curRec = recno;
    }
  }
  return Done(fcb, EndPhase(rc, endwrit(f)));
}

int dupdate(KFCB* fcb, const fielddesc* dlist) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (f.access != 2) return Done(fcb, KF_READONLY);
  if (int rc = chkrwdlist(fcb, dlist); rc != 0) return Done(fcb, rc);
  if (fcb->curRec < 0) return Done(fcb, KF_NOCURRENT);
  if (int rc = BeginWrite(f); rc != 0) return Done(fcb, rc);
  // Tested inside the write phase, so that the lock cannot change hands between the test and the
  // update.
  int rc = MustHoldLock(fcb);
  if (rc == 0) {
    Internal in(f);
    int32_t len = 0;
    rc = ReadImage(fcb, fcb->curRec, &len, KF_IMAGEMISSING);
    if (rc == 0) {
      std::vector<uint8_t> old = CopyImage(fcb, len);
      // The keys change first, by comparing the old image with the new field values; if that
      // fails, the stored image is not rewritten.
      rc = chgkeylist(fcb, old.data(), fcb->curRec, dlist, len);
      if (rc == 0) rc = chgdlist(fcb, dlist, fcb->curRec);
    }
  }
  return Done(fcb, EndPhase(rc, endwrit(f)));
}

int ddelete(KFCB* fcb, const fielddesc* dlist) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (f.access != 2) return Done(fcb, KF_READONLY);
  if (fcb->curRec < 0) return Done(fcb, KF_NOCURRENT);
  if (int rc = chkrdlist(fcb, dlist); rc != 0) return Done(fcb, rc);
  if (int rc = BeginWrite(f); rc != 0) return Done(fcb, rc);
  int rc = MustHoldLock(fcb);
  if (rc == 0) {
    Internal in(f);
    const int32_t recno = fcb->curRec;
    int32_t len = 0;
    rc = ReadImage(fcb, recno, &len, KF_IMAGEMISSING);
    if (rc == 0) {
      std::vector<uint8_t> old = CopyImage(fcb, len);
      rc = delkeylist(fcb, old.data(), recno, dlist, len);
    }
    // The image goes only after its keys, so a failure between the two steps leaves no key that
    // leads to a missing image.
    if (rc == 0) rc = cdelete(fcb, KF_RECINDEX, kEmptyKey, recno);
    if (rc == 0) {
      if (Shared(f)) ClearRecordLock(fcb, recno);
      f.keyLock[KF_RECINDEX] = 'U';
      rc = csetcnt(fcb, f.hdr.userCount - 1);
      // The number is given back even when the count could not be stored; the first error of the
      // two is reported.
      int pr = cputrec(fcb, recno);
      if (rc == 0) rc = pr;
    }
  }
  // Cleared whatever the outcome, a refused lock included, so the caller has to find the record
  // again after a failed delete.
  fcb->curRec = -1;
  fcb->lockRec = -1;
  return Done(fcb, EndPhase(rc, endwrit(f)));
}

int mbegread(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  return strtread(F(fcb)) == 0 ? 0 : KF_NOPHASE;
}

int mendread(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  return endread(F(fcb));
}

// Must be paired with mendwrit. Record calls made in between nest their own phases inside this
// one.
int mbegwrit(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (f.access != 2) return KF_READONLY;
  return BeginWrite(f);
}

int mendwrit(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  return endwrit(F(fcb));
}

int mbegbatch(KFCB* fcb) {
  if (int rc = mbegwrit(fcb); rc != 0) return rc;
  FileState& f = F(fcb);
  // Only the outermost phase of a file in mode 1 to 3 without a transaction becomes a batch;
  // otherwise this is a plain write phase and still returns 0. batchMode holds the real mode
  // meanwhile, and -1 means no batch.
  if (f.batchMode < 0 && f.writeNest == 1 && f.fileMode >= 1 && f.fileMode <= 3 && !f.tx) {
    f.batchMode = f.fileMode;
    f.fileMode = 0;
    // Room for the nodes a batch keeps changing (a bigger pool is no harm afterwards).
    PoolReserve(kBatchBuffers);
  }
  return 0;
}

int mendbatch(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  // An inner mendbatch, with writeNest at 2 or more, just ends its own phase and leaves the batch
  // running.
  if (f.batchMode >= 0 && f.writeNest == 1) {
    // The phase's end commits the batch as one change, in the file's own mode again.
    f.fileMode = f.batchMode;
    f.batchMode = -1;
  }
  return endwrit(f);
}

int mcutbatch(KFCB* fcb, bool* begun) {
  *begun = false;
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  int rc = mendbatch(fcb);
  int brc = mbegbatch(fcb);
  *begun = brc == 0;
  // The error of ending the old batch comes first, yet a new one may have begun all the same: the
  // caller must go by *begun to know whether it still owes a mendbatch.
  return rc != 0 ? rc : brc;
}

int mgetgen(KFCB* fcb, uint32_t* gen) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (strtread(f) != 0) return KF_NOPHASE;
  if (gen) *gen = f.refreshGen;
  return endread(f);
}

int mgetupd(KFCB* fcb, uint32_t* counter) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (strtread(f) != 0) return KF_NOPHASE;
  if (counter) *counter = static_cast<uint32_t>(f.hdr.updCount);
  return endread(f);
}

int msetrec(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (f.access != 2) return Done(fcb, KF_READONLY);
  if (fcb->curRec < 0) return Done(fcb, KF_NOCURRENT);
  // Nothing to do when this handle already holds the lock. In an exclusive file the index's flag
  // must agree as well, since it can be reset separately.
  if (fcb->lockRec == fcb->curRec && (Shared(f) || f.keyLock[KF_RECINDEX] == 'L')) return Done(fcb, 0);
  if (int rc = BeginWrite(f); rc != 0) return Done(fcb, rc);
  int rc = 0;
  {
    Internal in(f);
    // A handle holds one record lock at a time, so the former one goes first. lockRec is then -1
    // until the new lock is set, and a failure leaves no claim to either record.
    if (fcb->lockRec >= 0 && Shared(f)) ClearRecordLock(fcb, fcb->lockRec);
    fcb->lockRec = -1;
    // Any nonzero result counts as gone, also a positive one, which stands for a different entry.
    if (cfind(fcb, KF_RECINDEX, kEmptyKey, fcb->curRec, nullptr, 0) != 0) rc = KF_NOCURRENT;
    if (rc == 0) rc = Shared(f) ? SetRecordLock(fcb, fcb->curRec) : 0;
    if (rc == 0) {
      fcb->lockRec = fcb->curRec;
      if (!Shared(f)) f.keyLock[KF_RECINDEX] = 'L';
    }
  }
  return Done(fcb, EndPhase(rc, endwrit(f)));
}

int mclrrec(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (f.access != 2) return Done(fcb, KF_READONLY);
  if (fcb->lockRec < 0) {
    f.keyLock[KF_RECINDEX] = 'U';
    return Done(fcb, 0);
  }
  int rc = 0;
  // An exclusive file's lock lives only in this handle, so clearing it needs no write phase.
  if (Shared(f)) {
    if ((rc = BeginWrite(f)) != 0) return Done(fcb, rc);
    {
      Internal in(f);
      rc = ClearRecordLock(fcb, fcb->lockRec);
      if (rc > 0 || rc == KF_NOTFOUND) rc = 0;  // the entry was gone already
    }
    rc = EndPhase(rc, endwrit(f));
  }
  // The handle forgets the lock even when clearing its entry failed; rc still reports that
  // failure.
  f.keyLock[KF_RECINDEX] = 'U';
  fcb->lockRec = -1;
  return Done(fcb, rc);
}

int mtstrec(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (fcb->curRec < 0) return Done(fcb, KF_NOCURRENT);
  if (!Shared(f)) {
    bool mine = fcb->lockRec == fcb->curRec && f.keyLock[KF_RECINDEX] == 'L';
    return Done(fcb, mine ? KF_LOCKEDBYME : KF_NOTLOCKED);
  }
  if (int rc = BeginWrite(f); rc != 0) return Done(fcb, rc);
  int rc;
  {
    Internal in(f);
    rc = TestRecordLock(fcb, fcb->curRec);
  }
  int er = endwrit(f);
  // Here rc is an answer and not an error, so a failed phase end must override it; EndPhase would
  // keep a nonzero answer and hide the failure.
  return Done(fcb, er != 0 ? er : rc);
}

int cidread(KFCB* fcb, fielddesc* dlist) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (int rc = chkrdlist(fcb, dlist); rc != 0) return Done(fcb, rc);
  if (strtread(f) != 0) return Done(fcb, KF_NOPHASE);
  int rc = 0;
  // Reading another record gives up the lock on the former one: with lockRec 7 and curRec 9,
  // record 7 is unlocked before 9 is read.
  if (fcb->lockRec >= 0 && fcb->lockRec != fcb->curRec && f.access == 2) {
    int u = mclrrec(fcb);
    // Only a negative code other than KF_NOCURRENT stops the read.
    if (u != 0 && u != KF_NOCURRENT && u <= 0) rc = u;
  }
  if (rc == 0 && fcb->curRec < 0) rc = KF_NOCURRENT;
  if (rc == 0) {
    Internal in(f);
    int32_t len = 0;
    rc = ReadImage(fcb, fcb->curRec, &len, KF_NOTFOUND);
    if (rc == 0) rc = putdrec(static_cast<const uint8_t*>(fcb->recBuf), dlist, fcb, len);
  }
  int er = endread(f);
  return Done(fcb, EndPhase(rc, er));
}

// Modes: 1 equal, 2 greater, 3 equal or greater, 4 less, 5 equal or less. With keys 10, 20 and 30:
// mode 3 for 15 stops at 20 and returns 2; mode 4 for 20 gives 10; mode 5 for 25 finds 30, steps
// back to 20 and returns 3. An exact hit in mode 3 or 5 returns 0.
int cidfind(KFCB* fcb, int index, const void* key, int keyType, int mode) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (index < 1 || index > 20) return Done(fcb, KF_BADARG);
  if (mode < 1 || mode > 5) return Done(fcb, KF_BADSTEP);
  if (strtread(f) != 0) return Done(fcb, KF_NOPHASE);
  int rc;
  fcb->curRec = -1;
  // An index for which KeyTypeOf gives 0 accepts an 'S' key.
  if (keyType != KeyTypeOf(f, index) && !(keyType == 'S' && KeyTypeOf(f, index) == 0)) {
    rc = KF_KEYTYPEDIFFERS;
  } else {
    int r = cfind(fcb, index, key, 0, nullptr, 0);
    // r: 0 or 1 an entry with the key, 2 the next greater, -1 none greater.
    const bool equal = r == 0 || r == 1;
    switch (mode) {
      case 1:
        rc = equal ? 0 : (r < KF_NOTFOUND ? r : KF_NOTFOUND);
        break;
      case 2:
        rc = r;
        if (equal) {
          // Step over every entry with the key.
          uint8_t k[256];
          // Copied because each cnext replaces curEntry, and the loop needs the key it started
          // from. Length and bytes are both compared, so a longer key with the same beginning ends
          // the loop.
          std::memcpy(k, fcb->curEntry, size_t(fcb->curKeyLen));
          int klen = fcb->curKeyLen;
          do {
            rc = cnext(fcb, index, nullptr, 0);
          } while (rc == 0 && fcb->curKeyLen == klen && std::memcmp(fcb->curEntry, k, size_t(klen)) == 0);
        } else if (r == 2) {
          rc = 0;
        }
        break;
      case 3:
        rc = equal ? 0 : (r == 2 ? 2 : (r < KF_NOTFOUND ? r : KF_NOTFOUND));
        break;
      case 4:
        // From an equal or greater entry the one before is the answer. When no entry is as great
        // as the key, the answer is the index's last entry.
        if (r == 0 || r == 1 || r == 2) rc = cprev(fcb, index, nullptr, 0);
        else if (r == KF_NOTFOUND) rc = clast(fcb, index, nullptr, 0);
        else rc = r;
        if (rc > 0) rc = 0;
        break;
      default:  // 5
        if (equal) {
          rc = 0;
        } else {
          if (r == 2) rc = cprev(fcb, index, nullptr, 0);
          else if (r == KF_NOTFOUND) rc = clast(fcb, index, nullptr, 0);
          else rc = r;
          if (rc == 0) rc = 3;
        }
        break;
    }
    if (rc == 0 || rc == 2 || rc == 3) fcb->curRec = fcb->recptr;
  }
  int er = endread(f);
  // A failed phase end turns a find into an error and drops the record; an error found earlier is
  // kept.
  if (er != 0 && (rc == 0 || rc == 2 || rc == 3)) {
    fcb->curRec = -1;
    rc = er;
  }
  return Done(fcb, rc);
}

int dseq(KFCB* fcb, int index, int step) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  int rc;
  switch (step) {
    case 1: rc = cnext(fcb, index, nullptr, 0); break;
    case 2: rc = cprev(fcb, index, nullptr, 0); break;
    case 3: rc = cfirst(fcb, index, nullptr, 0); break;
    case 4: rc = clast(fcb, index, nullptr, 0); break;
    default: return Done(fcb, KF_BADSTEP);
  }
  // Any nonzero code, running off either end included, leaves no current record.
  fcb->curRec = rc == 0 ? fcb->recptr : -1;
  return Done(fcb, rc);
}

int dgetid(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (fcb->curRec < 0) return Done(fcb, KF_NOCURRENT);
  if (strtread(f) != 0) return Done(fcb, KF_NOPHASE);
  int rc;
  {
    Internal in(f);
    uint8_t head[5];
    rc = cfind(fcb, KF_RECINDEX, kEmptyKey, fcb->curRec, head, 5);
    // Five bytes are enough, as the record id is the fifth byte of the image; a shorter one counts
    // as not found.
    if (rc == 0 && fcb->placed >= 5) fcb->recId = head[4];
    else rc = rc < KF_NOTFOUND ? rc : KF_NOTFOUND;
  }
  return Done(fcb, EndPhase(rc, endread(f)));
}

int dgetcnt(KFCB* fcb) { return cgetcnt(fcb); }

int dsetkey(KFCB* fcb, int index, const fielddesc* dlist, int position, void* keyOut) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (dlist == nullptr || keyOut == nullptr) return Done(fcb, KF_NOFIELD);
  if (fcb->checkFlag) {
    if (int rc = chkrdlist(fcb, dlist); rc != 0) return Done(fcb, rc);
  }
  int pos = position;
  if (pos < 0) {
    // A negative position picks the first field with this index. When there is none, pos stops at
    // the 'E' entry and the switch returns KF_NOFIELD.
    for (pos = 0; dlist[pos].type != 'E' && dlist[pos].index != index; ++pos) {
    }
  } else {
    // Stops at the list's end before dlist[pos] is read: with 'E' at 3, position 5 is refused
    // here, while position 3 reaches the switch and is refused there.
    for (int i = 0; i < pos; ++i)
      if (dlist[i].type == 'E') return Done(fcb, KF_NOFIELD);
  }
  const fielddesc& d = dlist[pos];
  auto* out = static_cast<uint8_t*>(keyOut);
  FieldValue v = ValueOfBuffer(d);
  switch (d.type) {
    case 'B': {
      // The key is a length byte and at most 241 bytes: a value of 300 bytes gives 241 in out[0]
      // and 242 bytes written, which keyOut must have room for.
      int c = std::min(v.len, 241);
      out[0] = uint8_t(c);
      if (c > 0) std::memcpy(out + 1, v.p, size_t(c));
      return Done(fcb, 0);
    }
    case 'D': case 'F': case 'I': case 'L': case 'H': case 'U': case 'M':
      std::memcpy(out, v.p, size_t(v.len));
      return Done(fcb, 0);
    case 'S': {
      // One byte of KF_MAXKEY is kept for the closing 0, so a longer string is cut.
      int c = std::min(v.len, KF_MAXKEY - 1);
      std::memcpy(out, v.p, size_t(c));
      out[c] = 0;
      return Done(fcb, 0);
    }
    case 'X':
      return Done(fcb, bldsegkey(fcb, dlist, pos, keyOut));
    default:
      return Done(fcb, KF_NOFIELD);
  }
}

int bldsegkey(KFCB* fcb, const fielddesc* dlist, int position, void* keyOut) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (dlist == nullptr || keyOut == nullptr) return Done(fcb, KF_NOFIELD);
  // SegmentedKey asks for each segment by its position in the list; here the values come from the
  // caller's field buffers, not from a stored image.
  auto get = [&](int p) { return ValueOfBuffer(dlist[p]); };
  return Done(fcb, SegmentedKey(F(fcb), dlist, position, get, static_cast<uint8_t*>(keyOut)));
}
