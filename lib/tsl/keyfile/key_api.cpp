// The key API: add, find, step, change and delete entries, and the header's counters.
#include <climits>

#include "engine.h"
#include "sharing.h"

using namespace tsl::kf;

namespace {

// Wraps the engine's searches, inserts and deletes in phases and keeps one cursor per index. Calls
// that touch the file check the handle, enter a read or write phase, run their work and leave the
// phase, mostly through ReadOp and WriteOp; the plain adds leave the phase to ___cadd. Finds and
// steps move the cursor first, and ReadIfInIndex then turns a landing in another index into
// KF_NOTFOUND or copies the data out. Results are stored in lastResult, except KF_NOTOPEN, which
// is returned without touching it.
int Done(KFCB* fcb, int rc) {
  if (fcb != nullptr) fcb->lastResult = rc;
  return rc;
}

bool GoodIndex(int index) { return index >= 1 && index <= 20; }

// A cursor that reached an entry of another index stands beside it instead, so that
// stepping back into its own index gives the entry next to where it left.
void LeaveIndex(KFCB* fcb, int index) {
  Cursor& c = xlockcuradr(F(fcb), index);
  if (!c.noCurrent) {
    // Only a cursor that ran past the end of its index moves back; one that ran off the front
    // already stands on the near side. The noCurrent test keeps a second call from shifting pos
    // again.
    if (c.reached > index) --c.pos;
    c.noCurrent = true;
  }
  setnull(fcb);
}

// Call it straight after a search or step: it judges the landing by the cursor's reached field.
// Negative codes pass through with placed and totalLen zeroed; a positive search result survives
// unless cigetdata reports something of its own.
int ReadIfInIndex(KFCB* fcb, int index, int rc, void* data, int32_t room) {
  fcb->placed = 0;
  fcb->totalLen = 0;
  if (rc < 0) return rc;
  Cursor& c = xlockcuradr(F(fcb), index);
  if (c.reached != index) {
    LeaveIndex(fcb, index);
    return KF_NOTFOUND;
  }
  int d = cigetdata(fcb, index, data, room);
  return d != 0 ? d : rc;
}

int FindImpl(KFCB* fcb, int index, const void* key, int32_t recptr, void* data, int32_t room) {
  FileState& f = F(fcb);
  uint8_t k[256];
  int klen;
  if (PrepareKey(f, index, key, k, &klen) != 0) return KF_BADARG;
  Probe p{index, k, klen, recptr, 0};
  return ReadIfInIndex(fcb, index, findkey(fcb, p), data, room);
}

int EdgeFind(KFCB* fcb, int index, int edge) {
  FileState& f = F(fcb);
  uint8_t zero[16] = {};
  Probe p{index, zero, 1, 0, 0};
  // findEdge sends the search to one end of the index, -1 for the front and 1 for the back, so the
  // zero key is only a placeholder. It must go back to 0 before the next ordinary search.
  f.findEdge = edge;
  int rc = findkey(fcb, p);
  f.findEdge = 0;
  return rc;
}

int FirstImpl(KFCB* fcb, int index, void* data, int32_t room) {
  int rc = EdgeFind(fcb, index, -1);
  if (rc > 0) rc = 0;
  return ReadIfInIndex(fcb, index, rc, data, room);
}

// Step back to the first piece of the record the cursor reaches.
int StepBack(KFCB* fcb, int index) {
  Cursor& c = xlockcuradr(F(fcb), index);
  // Pieces count up from 0, so a record stored as 0, 1, 0x82 is met backwards as 2, 1, 0 and the
  // loop stops at 0. Leaving the index stops it too.
  int rc = prevkey(fcb, index);
  while (rc == 0 && PieceNo(fcb->pieceByte) != 0 && c.reached == index) rc = prevkey(fcb, index);
  return rc;
}

int LastImpl(KFCB* fcb, int index, void* data, int32_t room) {
  int rc = EdgeFind(fcb, index, 1);
  // The search for the back edge ends behind the last entry, so KF_NOTFOUND is expected here and
  // only lower codes are failures.
  if (rc < KF_NOTFOUND) return rc;
  return ReadIfInIndex(fcb, index, StepBack(fcb, index), data, room);
}

// After a delete the cursor stands in the gap the entry left; entries of other indexes
// may since have been added at either side of it, so it finds its place again by its
// saved key value, which only entries of its own index can come near.
int FindGap(KFCB* fcb, int index) {
  Cursor& c = xlockcuradr(F(fcb), index);
  // The key is copied out because the search moves the very cursor it is taken from.
  uint8_t key[kMaxKeyStore];
  std::memcpy(key, c.key, size_t(c.keyLen));
  Probe p{index, key, c.keyLen, c.recptr, 0};
  return findkey(fcb, p);
}

int NextImpl(KFCB* fcb, int index, void* data, int32_t room) {
  FileState& f = F(fcb);
  RefindCursor(f, index);
  Cursor& c = xlockcuradr(f, index);
  // A cursor with reached -1 has no place yet: next then starts at the first entry, while PrevImpl
  // starts at the last.
  if (c.reached == -1 || c.reached < index) return FirstImpl(fcb, index, data, room);
  if (c.reached > index) {
    setnull(fcb);
    return KF_NOTFOUND;
  }
  if (c.noCurrent) {
    int rc = FindGap(fcb, index);
    // The search stops at the first entry after the gap, which is already the next one; a further
    // step would skip it. A positive result only says the deleted key itself was not met.
    return ReadIfInIndex(fcb, index, rc > 0 ? 0 : rc, data, room);
  }
  uint8_t prev = c.piece;
  int rc = nextkey(fcb, index);
  // Passes over the remaining pieces of the current record. From piece 0 of 0, 1, 0x82 it steps to
  // 1, to 0x82, then once more to the next record, where the last-piece bit in prev ends the loop.
  // A piece number that does not rise also marks a new record.
  while (rc == 0 && !LastPiece(prev) && PieceNo(fcb->pieceByte) > PieceNo(prev) && c.reached == index) {
    prev = fcb->pieceByte;
    rc = nextkey(fcb, index);
  }
  return ReadIfInIndex(fcb, index, rc, data, room);
}

int PrevImpl(KFCB* fcb, int index, void* data, int32_t room) {
  RefindCursor(F(fcb), index);
  Cursor& c = xlockcuradr(F(fcb), index);
  if (c.reached == -1 || c.reached > index) return LastImpl(fcb, index, data, room);
  if (c.reached < index) {
    setnull(fcb);
    return KF_NOTFOUND;
  }
  if (c.noCurrent) {
    int rc = FindGap(fcb, index);
    // Nothing follows the gap, so the entry before it is the last of the index. Otherwise the
    // search stands just after the gap and the step back below crosses it.
    if (rc == KF_NOTFOUND) return LastImpl(fcb, index, data, room);
    if (rc < KF_NOTFOUND) return rc;
  }
  return ReadIfInIndex(fcb, index, StepBack(fcb, index), data, room);
}

// Runs a read-phase operation with the common checks.
template <class Fn>
int ReadOp(KFCB* fcb, int index, Fn&& fn) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (!GoodIndex(index)) return Done(fcb, KF_BADARG);
  FileState& f = F(fcb);
  fcb->index = index;
  if (strtread(f) != 0) return Done(fcb, KF_NOPHASE);
  int rc = _mclrlck(fcb, index);  // moving a cursor releases the key lock of its index
  if (rc == 0) rc = fn();
  int er = endread(f);
  // 0, 1 and 2 are successful outcomes, so a failure to end the phase replaces them; an error from
  // the operation itself is kept.
  return Done(fcb, rc != 0 && rc != 1 && rc != 2 ? rc : (er != 0 ? er : rc));
}

template <class Fn>
int WriteOp(KFCB* fcb, int index, Fn&& fn) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (f.access != 2) return Done(fcb, KF_READONLY);
  // Index 0 is let through for calls that work on the header and use no cursor.
  if (index != 0 && !GoodIndex(index)) return Done(fcb, KF_BADARG);
  fcb->index = index;
  if (int rc = strtwrit(f); rc != 0) return Done(fcb, rc == KF_DAMAGEMARK ? rc : KF_NOPHASE);
  int rc = fn();
  int er = endwrit(f);
  return Done(fcb, rc != 0 ? rc : er);
}

// An add that the mode refuses leaves the cursor where it was.
int AddKeepingCursor(KFCB* fcb, int mode, int index, const void* key, int32_t recptr, const void* data,
                     int32_t len) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (!GoodIndex(index)) return Done(fcb, KF_BADARG);
  fcb->index = index;
  const CursorSnapshot saved(xlockcuradr(F(fcb), index));
  int rc = ___cadd(fcb, mode, index, key, recptr, data, len);
  // KF_NOTFOUND is the refusal: mode 1 found no such entry, or mode 4 found one. The search has
  // moved the cursor by then, hence the snapshot taken beforehand. Other failures leave the cursor
  // as the add left it.
  if (rc == KF_NOTFOUND) saved.RestoreTo(F(fcb).cursors[size_t(index)]);
  return Done(fcb, rc);
}

}  // namespace

int cfind(KFCB* fcb, int index, const void* key, int32_t recptr, void* data, int32_t room) {
  return ReadOp(fcb, index, [&] { return FindImpl(fcb, index, key, recptr, data, room); });
}

int cfirst(KFCB* fcb, int index, void* data, int32_t room) {
  return ReadOp(fcb, index, [&] { return FirstImpl(fcb, index, data, room); });
}

int clast(KFCB* fcb, int index, void* data, int32_t room) {
  return ReadOp(fcb, index, [&] { return LastImpl(fcb, index, data, room); });
}

int cnext(KFCB* fcb, int index, void* data, int32_t room) {
  return ReadOp(fcb, index, [&] { return NextImpl(fcb, index, data, room); });
}

int cprev(KFCB* fcb, int index, void* data, int32_t room) {
  return ReadOp(fcb, index, [&] { return PrevImpl(fcb, index, data, room); });
}

int cnextrep(KFCB* fcb, int index, void* data, int32_t room, KNEXTREPFN callback) {
  // The whole scan runs in one read phase. A callback returning 0 accepts the entry and nonzero
  // asks for the next; without a callback the first entry is taken. Any nonzero result from the
  // step, such as the end of the index, ends the scan before the callback sees it.
  return ReadOp(fcb, index, [&] {
    for (;;) {
      int rc = NextImpl(fcb, index, data, room);
      if (rc != 0) return rc;
      if (callback == nullptr || callback(fcb, index, data, fcb->placed) == 0) return 0;
    }
  });
}

int cgetcur(KFCB* fcb, int index, void* data, int32_t room) {
  return ReadOp(fcb, index, [&] {
    Cursor& c = xlockcuradr(F(fcb), index);
    fcb->placed = fcb->totalLen = 0;
    if (c.reached != index || c.noCurrent) {
      setnull(fcb);
      return KF_NOTFOUND;
    }
    int rc = cicurkey(fcb, index);
    return rc != 0 ? rc : cigetdata(fcb, index, data, room);
  });
}

int cunqadd(KFCB* fcb, int index, const void* key, int32_t recptr, const void* data, int32_t len) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (!GoodIndex(index)) return Done(fcb, KF_BADARG);
  Cursor saved = xlockcuradr(F(fcb), index);
  return WriteOp(fcb, index, [&] {
    FileState& f = F(fcb);
    uint8_t k[256];
    int klen;
    if (PrepareKey(f, index, key, k, &klen) != 0) return KF_BADARG;
    // The lowest pointer, so that an entry of the value with any pointer is found.
    Probe p{index, k, klen, INT32_MIN, 0};
    int rc = findkey(fcb, p);
    // Either result means the value is present, under this pointer or another, so the add is
    // refused and the cursor put back. Otherwise mode 3 adds without repeating the test, inside
    // the same write phase as the search.
    if (rc == 0 || rc == 1) {
      f.cursors[size_t(index)] = saved;
      return KF_NOTFOUND;
    }
    if (rc < KF_NOTFOUND) return rc;
    return ___cadd(fcb, 3, index, key, recptr, data, len);
  });
}

int cdupadd(KFCB* fcb, int index, const void* key, int32_t recptr, const void* data, int32_t len) {
  // Mode 4 refuses only an entry equal in both key and pointer; the same key under another pointer
  // is accepted.
  return AddKeepingCursor(fcb, 4, index, key, recptr, data, len);
}

int cchange(KFCB* fcb, int index, const void* key, int32_t recptr, const void* data, int32_t len) {
  return AddKeepingCursor(fcb, 1, index, key, recptr, data, len);
}

int csave(KFCB* fcb, int index, const void* key, int32_t recptr, const void* data, int32_t len) {
  // Mode 2 refuses neither case: an existing entry is deleted and added anew, a missing one is
  // simply added.
  return AddKeepingCursor(fcb, 2, index, key, recptr, data, len);
}

int cdelete(KFCB* fcb, int index, const void* key, int32_t recptr) {
  return WriteOp(fcb, index, [&] {
    FileState& f = F(fcb);
    if (int r = _mclrlck(fcb, index); r != 0) return r;
    uint8_t k[256];
    int klen;
    if (PrepareKey(f, index, key, k, &klen) != 0) return KF_BADARG;
    Cursor saved = xlockcuradr(f, index);
    int rc = delkey(fcb, index, k, klen, recptr);
    // Only a failed search restores the cursor. After a real delete it stays in the gap, from
    // which cnext and cprev carry on.
    if (rc == KF_NOTFOUND) f.cursors[size_t(index)] = saved;
    return rc;
  });
}

int cdelcur(KFCB* fcb, int index) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (F(fcb).access != 2) return Done(fcb, KF_READONLY);
  if (!GoodIndex(index)) return Done(fcb, KF_BADARG);
  if (xlockcuradr(F(fcb), index).reached != index) return Done(fcb, KF_NOTFOUND);
  return WriteOp(fcb, index, [&] {
    if (int r = _mclrlck(fcb, index); r != 0) return r;
    return delcur(fcb, index);
  });
}

int cchgcur(KFCB* fcb, int index, const void* data, int32_t len) {
  return WriteOp(fcb, index, [&] {
    Cursor& c = xlockcuradr(F(fcb), index);
    if (c.reached != index || c.noCurrent) return KF_NOTFOUND;
    if (cicurkey(fcb, index) != 0) return KF_NOTFOUND;
    // The key needs its own copy because the add resets the handle's current entry while still
    // using the key. Mode 5 demands an existing entry, as mode 1 does, but leaves the index's key
    // lock in place.
    uint8_t key[256];
    std::memcpy(key, fcb->curEntry, size_t(fcb->curKeyLen));
    return ___cadd(fcb, 5, index, key, fcb->recptr, data, len);
  });
}

int cnextrec(KFCB* fcb) {
  return WriteOp(fcb, 0, [&] {
    FileState& f = F(fcb);
    // The number is handed out before the increment: with nextRec at 7 the caller gets 7 and the
    // header keeps 8.
    fcb->recptr = f.hdr.nextRec++;
    return HeaderUpdated(f);
  });
}

int csetrec(KFCB* fcb, int32_t number) {
  return WriteOp(fcb, 0, [&] {
    F(fcb).hdr.nextRec = number;
    return HeaderUpdated(F(fcb));
  });
}

int csetcnt(KFCB* fcb, int32_t count) {
  return WriteOp(fcb, 0, [&] {
    F(fcb).hdr.userCount = count;
    return HeaderUpdated(F(fcb));
  });
}

int cgetcnt(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (strtread(f) != 0) return Done(fcb, KF_NOPHASE);
  // The count comes back in recptr, since the return value carries the status. It is whatever
  // csetcnt stored; adding or deleting entries here does not change it.
  fcb->recptr = f.hdr.userCount;
  return Done(fcb, endread(f));
}

int cgetcust(KFCB* fcb, void* buffer, int32_t room) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (strtread(f) != 0) return Done(fcb, KF_NOPHASE);
  int32_t len = f.hdr.custLen;
  int32_t n = std::min(len, std::max(room, int32_t{0}));
  if (buffer == nullptr) n = 0;
  if (n > 0) std::memcpy(buffer, f.hdr.cust, size_t(n));
  fcb->dataLen = len;
  fcb->placed = n;
  // With 40 bytes stored and room for 10, 10 are copied, placed is 10, dataLen is 40 and the
  // result is KF_NOROOM. A null buffer therefore serves to ask for the length.
  int rc = len > n ? KF_NOROOM : 0;
  int er = endread(f);
  return Done(fcb, rc != 0 ? rc : er);
}

int csetcust(KFCB* fcb, const void* data, int32_t len) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (len < 0 || len > 100 || (len > 0 && data == nullptr)) return Done(fcb, KF_BADARG);
  return WriteOp(fcb, 0, [&] {
    FileState& f = F(fcb);
    // Clearing the whole field first keeps the tail of a longer earlier value from staying behind
    // a shorter one.
    std::memset(f.hdr.cust, 0, sizeof f.hdr.cust);
    if (len > 0) std::memcpy(f.hdr.cust, data, size_t(len));
    f.hdr.custLen = len;
    return HeaderUpdated(f);
  });
}

int csetfile(KFCB* fcb, int mode) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (mode < 0 || mode > 4) return Done(fcb, -1);
  FileState& f = F(fcb);
  // Modes 2 and 3 need a handle opened with share mode 'E'; for others the request quietly becomes
  // mode 1 and still returns 0.
  if (f.shareMode != 'E' && (mode == 2 || mode == 3)) mode = 1;
  f.fileMode = mode;
  return Done(fcb, 0);
}

int cflush(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (f.shareMode != 'E' || f.access != 2) return Done(fcb, 0);
  // The nodes a commit kept out of the file go in place too, and the file is synced.
  return WriteOp(fcb, 0, [&] {
    const int rc = LogCommit(f, true);
    if (rc != 0 || f.log.heldCount == 0) return rc;
    return LogCheckpoint(f) == 0 ? 0 : KF_WRITEFAIL;
  });
}

int addroot(KFCB* fcb, int index, int tree) {
  // Index 0 goes to WriteOp because AddRootImpl checks both numbers itself. If the tree already
  // has a root, only the index's mapping changes, so several indexes can share one tree.
  return WriteOp(fcb, 0, [&] { return AddRootImpl(fcb, index, tree); });
}
