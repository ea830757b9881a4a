// Opening, creating and closing keyed files.
#include "engine.h"
#include "sharing.h"
#include "vzk/os/file.h"

using namespace tsl::kf;

namespace {

// Closes without writing anything: for opens that fail.
void CloseQuiet(KFCB* fcb) {
  // The destructor can reach this after mclose has already dropped the state, so an absent st_ is
  // a normal case.
  if (!fcb->st_) return;
  FileState& f = *fcb->st_;
  // Pool buffers point back to this FileState through their owner field, so they are detached
  // before the reset below frees it.
  PoolForgetFile(f);
  logclose(f);
  if (f.fd >= 0) mexlclose(f);
  fcb->st_.reset();
  setpsp(fcb, 'C');
}

// Builds the list aside and moves it to *out only at the end, so a refused definition leaves *out
// as it was. The array must end with KSEG_END.
int CheckSegments(const KSEGMENT* segs, std::vector<Segment>* out) {
  if (segs == nullptr) return KF_BADSEGMENTS;
  std::vector<Segment> list;
  for (int i = 0; segs[i].type != KSEG_END; ++i) {
    int t = segs[i].type;
    // At most 243 segments pass: i runs from 0 to 242, and a 244th entry is refused. Type 8 is the
    // segmented type itself, so segments do not nest.
    if (i >= 243 || !ValidKeyType(t) || t == 8) return KF_BADSEGMENTS;
    list.push_back(Segment{segs[i].type, segs[i].field, segs[i].maxLen, segs[i].descending});
  }
  if (list.empty()) return KF_BADSEGMENTS;
  *out = std::move(list);
  return 0;
}

int AttachDefs(FileState& f, const KINDEXDEF* defs) {
  // Without definitions a file is accepted only when indexes 1 to 15 all have key type 0.
  if (defs == nullptr) {
    for (int i = 1; i <= 15; ++i)
      if (KeyTypeOf(f, i) != 0) return KF_BADKEYTYPE;
    return 0;
  }
  std::array<std::vector<Segment>, 22> segs;
  for (int n = 0; n < 20 && defs[n].index != 0; ++n) {
    const KINDEXDEF& d = defs[n];
    if (d.index >= 16) return KF_BADINDEXNUM;
    // A definition has to match the type the open file has for that index; indexes missing from
    // defs are not checked here.
    if (d.keyType > 20 || d.keyType != KeyTypeOf(f, d.index)) return KF_BADKEYTYPE;
    if (d.keyType == 8) {
      if (int rc = CheckSegments(d.segments, &segs[d.index]); rc != 0) return rc;
    }
  }
  // Reached only when every definition passed, so an error leaves the old lists whole. An index
  // without segments gets an empty list.
  for (int i = 0; i < 22; ++i) f.segs[size_t(i)] = std::move(segs[size_t(i)]);
  return 0;
}

int OpenBlock(KFCB* fcb, const char* file, char mode, int access, bool repair) {
  if (fcb == nullptr) return KF_NOTOPEN;
  if (checkpsp(fcb) == 'O') return KF_BADARG;  // reopening would lose the open file
  if (file == nullptr || (mode != 'E' && mode != 'S' && mode != 'D') || (access != 1 && access != 2))
    return KF_BADARG;
  auto st = std::make_unique<FileState>();
  st->name = file;
  st->access = access;
  st->opening = true;
  if (!PoolExists() && PoolCreate() != 0) return KF_NOMEMORY;
  st->shareMode = mode;
  if (mode == 'E') {
    if (mexlopen(*st, file) < 0) {
      fcb->osError = st->osError;
      return -1;
    }
  } else if (mshropen(*st, file) < 0) {
    // Sharing cannot be had: fall back to an exclusive open.
    st->shareMode = 'E';
    // With shareMode now 'E', the rest of the open treats the file as exclusive: no share byte is
    // set and fileMode becomes 3.
    if (mexlopen(*st, file) < 0) {
      fcb->osError = st->osError;
      return -1;
    }
  }
  st->keyLock.fill('U');
  // From here on the handle owns the state, and an error has to go through CloseQuiet to give up
  // the descriptor and the log.
  fcb->st_ = std::move(st);
  setpsp(fcb, 'O');
  setnull(fcb);
  FileState& f = *fcb->st_;
  if (strtopen(f) != 0) {
    CloseQuiet(fcb);
    return KF_NOOPENPHASE;
  }
  int rc = hdrread(f, &f.hdr);
  // Node 0 has to be there, and hwm may not pass the nodes present: hwm 5 with 4 nodes is refused.
  if (rc == 0 && (f.hdr.nodesPresent < 1 || f.hdr.hwm > f.hdr.nodesPresent)) rc = KF_NOTKEYFILE;
  if (rc == 0 && f.shareMode != 'E') rc = setshrbyte(f);
  // Committed changes that a writer killed (or a power cut) left out of the file are
  // rolled forward before anything is read; a repair reads the file through them instead.
  f.log.autoRecover = !repair;
  if (rc == 0) rc = LogAtOpen(f);
  if (rc != 0) {
    endopen(f);
    CloseQuiet(fcb);
    return rc;
  }
  // -1 means that no buffer holds the node. Claim lengthens the table when the file gains nodes.
  f.nodeBuf.assign(size_t(f.hdr.nodesPresent), -1);
  f.updSeen = f.hdr.updCount;
  // With the log off, mode 3 makes NodeWrite write a node at once, while mode 1 leaves it dirty in
  // the pool.
  f.fileMode = f.shareMode == 'E' ? 3 : 1;
  f.findEdge = 0;
  return endopen(f);
}

}  // namespace

int initkeyfile() { return 0; }

KFCB::KFCB() { setpsp(this, 'C'); }

KFCB::~KFCB() {
  if (state_ == 'O' && st_) {
    // A failed mclose can leave the file open; CloseQuiet then lets it go without writing.
    if (mclose(this) != 0) CloseQuiet(this);
  }
}

namespace {
// Opens the file and, in an open phase, checks the damage marker (unless passMarker) and
// attaches the index definitions (a repair without them takes the file as it is). *opened
// tells whether the caller has an open file to finish with or close.
int OpenInPhase(KFCB* fcb, const char* file, char mode, int access, const KINDEXDEF* defs, bool passMarker,
                bool repair, bool* opened) {
  *opened = false;
  int rc = OpenBlock(fcb, file, mode, access, repair);
  if (rc != 0) {
    if (fcb) fcb->lastResult = rc;
    return rc;
  }
  FileState& f = F(fcb);
  if (strtopen(f) != 0) {
    CloseQuiet(fcb);
    return fcb->lastResult = KF_NOOPENPHASE;
  }
  rc = passMarker ? 0 : readwrt(f);
  if (rc == 0 && (!repair || defs != nullptr)) rc = AttachDefs(f, defs);
  // The phase is ended even after an error, and the earlier error is the one reported.
  int er = endopen(f);
  if (rc == 0) rc = er;
  f.opening = false;
  *opened = true;
  return rc;
}
}  // namespace

int bopen(KFCB* fcb, const char* file, char mode, int access, const KINDEXDEF* defs) {
  bool opened = false;
  int rc = OpenInPhase(fcb, file, mode, access, defs, false, false, &opened);
  // A null fcb also returns here, before anything below uses it.
  if (!opened) return rc;
  // Lock entries left by an earlier holder of our share slot are void.
  if (rc == 0) rc = mzapsema(fcb);
  if (rc != 0) CloseQuiet(fcb);
  fcb->lastResult = rc;
  return rc;
}

// Since no definitions are passed, this opens only files whose indexes 1 to 15 are untyped.
int copen(KFCB* fcb, const char* file) { return bopen(fcb, file, 'E', 2, nullptr); }

int tsl::kf::RepairOpen(KFCB* fcb, const char* file, int access, const KINDEXDEF* defs, bool passMarker) {
  bool opened = false;
  int rc = OpenInPhase(fcb, file, 'E', access, defs, passMarker, true, &opened);
  if (!opened) return rc;
  if (rc != 0) CloseQuiet(fcb);
  fcb->lastResult = rc;
  return rc;
}

int bcreate(KFCB* fcb, const char* file, char mode, int format, const KINDEXDEF* defs) {
  if (fcb == nullptr) return KF_NOTOPEN;
  if (checkpsp(fcb) == 'O') return KF_BADARG;
  // Format 2 asks for the other byte order, which this system never writes.
  if (format != 1 && format != 3) return KF_BADFORMAT;
  if (file == nullptr || (mode != 'E' && mode != 'S' && mode != 'D')) return KF_BADARG;
  if (vzk::os::FileExists(file)) return fcb->lastResult = KF_EXISTS;
  if (!PoolExists() && PoolCreate() != 0) return KF_NOMEMORY;
  // The new file is built through a state of its own; fcb gets one only from the bopen below.
  FileState f;
  f.name = file;
  f.access = 2;
  f.fileMode = 0;
  if (mexlcreate(f, file) < 0) {
    fcb->osError = f.osError;
    // Another process may create the file after the FileExists test; the caller gets the same
    // KF_EXISTS for it.
    return fcb->lastResult = (f.osError == EEXIST ? KF_EXISTS : -1);
  }
  int rc = 0;
  for (int n = 0; defs != nullptr && n < 20 && defs[n].index != 0 && rc == 0; ++n) {
    if (defs[n].index > 15) rc = KF_BADINDEXNUM;
    else if (defs[n].keyType > 20) rc = KF_BADKEYTYPE;
    else f.hdr.keyType[defs[n].index] = defs[n].keyType;
  }
  f.hdr.keyType[20] = 2;
  if (rc == 0) {
    static const uint8_t kZero[kNodeSize] = {};
    uint8_t root[kNodeSize + kBufSlack];
    creatrt(root, 0);
    // The chain stops at the first failure. The header goes out again after the file is extended
    // and the root written, and the sync comes last.
    if (fileSeek(f, 0, 0, 0) != 0 || ciwrite(f, kZero, kNodeSize) != 0 || hdrwrte(f, f.hdr) != 0 ||
        ciextend(f, f.hdr.levels0) != 0 || diskwrte(f, root, 0) != 0 || hdrwrte(f, f.hdr) != 0 ||
        upddisk(f) != 0)
      rc = KF_WRITEFAIL;
  }
  mexlclose(f);
  if (rc == 0) rc = bopen(fcb, file, mode, 2, defs);
  // This covers a failed bopen too, such as one refusing a bad segment list, which the loop above
  // does not check.
  if (rc != 0) ciunlink(file);
  fcb->lastResult = rc;
  return rc;
}

int ccreate(KFCB* fcb, const char* file) { return bcreate(fcb, file, 'E', 1, nullptr); }

int mclose(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  const bool writer = f.access == 2;
  int rc = writer ? strtwrit(f) : strtread(f);
  if (rc != 0) return fcb->lastResult = rc;
  if (writer) {
    if (f.shareMode != 'E') rc = mzapsema(fcb);  // every key lock of ours ends here
    f.keyLock.fill('U');
    // The phase's end commits what the handle holds, then syncs the file and begins the
    // log again.
    f.closing = rc == 0;
  }
  f.opening = false;
  // Runs even when mzapsema failed, so the phase begun above does not stay open.
  int er = writer ? endwrit(f) : endread(f);
  f.closing = false;
  if (rc == 0) rc = er;
  // The handle stays open here, so the caller can try mclose again.
  if (rc != 0) return fcb->lastResult = rc;
  PoolForgetFile(f);
  clrshrbyte(f);
  logclose(f);
  // CloseHandle gives up the descriptor even when it reports an error, so the state is dropped
  // either way and only the result tells.
  rc = mexlclose(f);
  fcb->st_.reset();
  setpsp(fcb, 'C');
  fcb->lastResult = rc;
  return rc;
}

int cchgndx(KFCB* fcb, const KINDEXDEF* defs) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (defs == nullptr) return fcb->lastResult = KF_BADKEYTYPE;
  FileState& f = F(fcb);
  std::array<std::vector<Segment>, 22> segs;
  int rc = 0;
  for (int n = 0; n < 22 && defs[n].index != 0 && rc == 0; ++n) {
    const KINDEXDEF& d = defs[n];
    if (d.index >= 16) { rc = KF_BADINDEXNUM; break; }
    if (d.keyType > 20) { rc = KF_BADKEYTYPE; break; }
    if (d.keyType == 8 && (rc = CheckSegments(d.segments, &segs[d.index])) != 0) break;
    if (d.keyType != KeyTypeOf(f, d.index)) {
      if (!ValidKeyType(d.keyType)) { rc = KF_BADKEYTYPE; break; }
      // Only an empty index may change its type: -1 from cfirst lets the change go on, 0 means an
      // entry was found, and other codes are passed on.
      int r = cfirst(fcb, d.index, nullptr, 0);
      if (r != -1) { rc = r == 0 ? KF_NOTEMPTY : r; break; }
      if (f.access != 2) { rc = KF_READONLY; break; }
      // Each type change has its own write phase, so a later definition that fails does not undo
      // it.
      if ((rc = strtwrit(f)) != 0) break;
      f.hdr.keyType[d.index] = d.keyType;
      rc = hdrupdte(f);
      int er = endwrit(f);
      if (rc == 0) rc = er;
    }
  }
  if (rc == 0) {
    // Segment lists are replaced together, once all definitions passed; an index left out of defs
    // loses its list.
    for (auto& s : f.segs) s.clear();
    for (int i = 1; i <= 15; ++i) f.segs[size_t(i)] = std::move(segs[size_t(i)]);
  }
  return fcb->lastResult = rc;
}

// The pool belongs to the process, so the handle is ignored.
int initbcb(KFCB*) { return PoolCreate(); }

// Gives -1 while any file still owns a buffer, and 0 when there is no pool.
int endbcb(KFCB*) { return PoolRelease(); }
