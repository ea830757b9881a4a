// Rebuilding keyed files: a fresh file from every leaf node of an old one (cbuild, and
// bbuild into an open file, which also carries the old file's transaction log over),
// and a copy of the records of a record file (dbuild).
#include <climits>
#include <vector>

#include "repair_impl.h"
#include "record_keys.h"
#include "tsl/keyfile/record_image.h"

namespace tsl::kf {

int CopyableEntry(const FileState& f, const uint8_t* e) {
  if (e[0] < 6 || e[kEntIndex] < 1 || e[kEntIndex] > 20) return KF_DAMAGED;
  const int k = EntryKeyLen(f, e);
  if (k <= 0 || k > KF_MAXKEY) return KF_DAMAGED;
  const int d = e[0] - 6 - k;
  return d >= 0 && d <= 255 ? 0 : KF_DAMAGED;
}

int32_t CommittedNodes(const FileState& f) {
  // Nodes are handed out at the high-water mark: those past it (the room the file was
  // grown by ahead) belonged to no tree when the header was written.
  const Header& h = f.hdr;
  bool sound = h.hwm > 0 && h.hwm <= h.nodesPresent && h.root0 >= 0 && h.root0 < h.hwm && h.freeHead < h.hwm;
  for (int i = 0; i < 20 && sound; ++i)
    if (h.treeLevels[i] > 0) sound = h.treeRoot[i] > 0 && h.treeRoot[i] < h.hwm;
  return sound ? h.hwm : INT32_MAX;
}

int32_t FirstUncommittedNode(FileState& f) {
  const int32_t committed = CommittedNodes(f);
  if (committed == INT32_MAX) return -1;
  std::vector<uint8_t> node(kNodeSize + kBufSlack);
  for (int32_t n = committed;; ++n) {
    if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0) return -2;
    const int rc = ciread(f, node.data(), kNodeSize);
    if (rc != 0) return -1;  // the end of the file (a short last node counts as its end)
    for (int i = 0; i < kNodeSize; ++i)
      if (node[size_t(i)] != 0) return n;
  }
}

namespace {
// The leaf of a stored entry's place, and whether it holds an equal entry there.
int FindRaw(FileState& f, const uint8_t* e, Pin* leaf, int* pos, bool* held) {
  Probe p{e[kEntIndex], e + kEntKey, EntryKeyLen(f, e), EntRecptr(e), e[kEntPiece]};
  if (treesrch(f, p, leaf, pos) != 0 || !EnsureOffsets(leaf->get())) return KF_DAMAGED;
  *held = *pos < NCount((*leaf)->data) && f.cmpWhole == 0;
  return 0;
}
}  // namespace

int HoldsRawEntry(FileState& f, const uint8_t* e, bool* held) {
  Pin leaf;
  int pos;
  return FindRaw(f, e, &leaf, &pos, held);
}

int AddRawEntry(KFCB* fcb, const uint8_t* e) {
  FileState& f = F(fcb);
  Pin leaf;
  int pos;
  bool held = false;
  if (FindRaw(f, e, &leaf, &pos, &held) != 0) return KF_DAMAGED;
  // A writer killed between the halves of a split leaves some entries in two leaves.
  if (held) return 0;
  uint8_t entry[256];
  std::memcpy(entry, e, size_t(e[0]) + 1);
  return insrtkey(fcb, std::move(leaf), pos, entry);
}

namespace {

constexpr char kRebuildKey[] = "TRANSRBLD";

// The header values a rebuild keeps: record numbers, counts, the custom area and the
// separate trees.
int CopyHeaderValues(KFCB* fcb, const Header& old, bool keyTypes) {
  FileState& f = F(fcb);
  if (int rc = strtwrit(f); rc != 0) return rc;
  f.hdr.nextRec = old.nextRec;
  f.hdr.freeRecCount = old.freeRecCount;
  f.hdr.userCount = old.userCount;
  f.hdr.custLen = old.custLen >= 1 && old.custLen <= 100 ? old.custLen : 0;
  std::memset(f.hdr.cust, 0, sizeof f.hdr.cust);
  std::memcpy(f.hdr.cust, old.cust, size_t(f.hdr.custLen));
  if (keyTypes)
    for (int i = 0; i <= 20; ++i) f.hdr.keyType[i] = old.keyType[i];
  int rc = 0;
  for (int i = 1; i <= 20 && rc == 0; ++i) {
    int t = old.treeMap[i - 1];
    if (t >= 1 && t <= 20) rc = AddRootImpl(fcb, i, t);
  }
  if (rc == 0) rc = hdrupdte(f);
  int er = endwrit(f);
  return rc != 0 ? rc : er;
}

// addall: every entry of an old leaf. -30 passes over the rest of the leaf; any other
// failure is the new file's and ends the rebuild.
int AddLeaf(KFCB* fcb, const uint8_t* d, bool* fatal) {
  const int free = NFree(d);
  if (free < 0 || free > kEntryArea) return KF_DAMAGED;
  const int end = kEntryStart + kEntryArea - free;
  int off = kEntryStart;
  for (int i = 0; i < NCount(d); ++i) {
    if (off >= end || off + d[off] + 1 > end) return KF_DAMAGED;
    const uint8_t* e = d + off;
    if (CopyableEntry(F(fcb), e) != 0) return KF_DAMAGED;
    if (e[kEntIndex] != 16) {
      if (int rc = AddRawEntry(fcb, e); rc != 0) {
        *fatal = true;
        return rc;
      }
    }
    off += e[0] + 1;
  }
  return 0;
}

struct Scan {
  int leafFail = 0;
  std::vector<int32_t> logSeqs;  // "TRANSRBLD" entries added
};

// Reads the old nodes one after another until a read fails, or to the end of the old
// file's last committed state: what a writer killed in a phase left past it never
// committed and is not taken. When the file's log holds changes (a writer killed, a power
// cut), the nodes are read as they left them (img).
int ScanNodes(KFCB* fcb, FileState& old, const LogContents* img, KPROGRESSFN progress, bool logs, Scan* s) {
  std::vector<uint8_t> node(kNodeSize + kBufSlack);
  const int32_t committed = img != nullptr ? img->hdr.hwm : CommittedNodes(old);
  for (int32_t n = 0; n < committed; ++n) {
    if (progress != nullptr) {
      progress(fcb, n);
      if (fcb->stopFlag != 0) return fcb->stopFlag;
    }
    if ((img != nullptr ? LogReadNode(old, *img, n, node.data()) : diskread(old, node.data(), n)) != 0)
      return 0;
    const uint8_t* d = node.data();
    const int level = NLevel(d);
    if (level == 0) {
      bool fatal = false;
      int rc = AddLeaf(fcb, d, &fatal);
      if (fatal) return rc;
      if (rc != 0) s->leafFail = rc;
    } else if (logs && (level == -2 || level == -3) && NCount(d) > 0 && Ld32(d + kEntryStart) != 0) {
      int32_t seq = Ld16(d + kEntryStart + 4);
      uint8_t num[4];
      St32(num, n);
      if (cdupadd(fcb, 16, kRebuildKey, seq, num, 4) != 0) return KF_BADLOG;
      s->logSeqs.push_back(seq);
    }
  }
  return 0;
}

// Appends the old log's entries, node by node in the order of their sequence numbers.
int ReplayLogs(KFCB* fcb, FileState& old, const Scan& s) {
  FileState& f = F(fcb);
  if (csetfile(fcb, 4) != 0 || transbeg(fcb, 3, nullptr) != 0) return KF_BADLOG;
  if (strtwrit(f) != 0) return KF_BADLOG;
  int rc = 0;
  std::vector<uint8_t> node(kNodeSize);
  uint8_t num[4];
  bool have = false;
  uint16_t last = 0;
  for (size_t j = 0; j < s.logSeqs.size() && rc == 0; ++j) {
    int r = j == 0 ? cfind(fcb, 16, kRebuildKey, INT32_MIN, num, 4) : cnext(fcb, 16, num, 4);
    if ((j == 0 && r != 1 && r != 0) || (j > 0 && r != 0) || fcb->placed != 4 ||
        std::strcmp(reinterpret_cast<const char*>(fcb->curEntry), kRebuildKey) != 0) {
      rc = KF_NONODE;
      break;
    }
    if (diskread(old, node.data(), Ld32(num)) != 0) {
      rc = KF_BADLOG;
      break;
    }
    const uint8_t* d = node.data();
    // The last node may be torn: a writer killed inside its write leaves the node's first
    // part new and the rest as it was, so its entries break off, the last whole one maybe
    // with a cut payload. The log is then carried over up to the end of the last phase
    // before the break (what follows belonged to the phase the writer did not finish);
    // anywhere else a break means the log cannot be trusted.
    const bool tail = j + 1 == s.logSeqs.size();
    if (NFree(d) < 0 || NFree(d) > kEntryArea) {
      if (!tail) rc = KF_BADLOG;
      break;
    }
    const int end = kEntryStart + kEntryArea - NFree(d);
    std::vector<int> entries;  // offsets of the node's sound entries
    bool broken = false;
    for (int i = 0, pos = kEntryStart; i < NCount(d); ++i) {
      const bool fits = pos + kLogEntryHead <= end && pos + kLogEntryHead + d[pos + 13] <= end;
      const uint16_t seq = fits ? Ld16(d + pos + 4) : 0;
      if (!fits || (have && seq != uint16_t(last + 1))) {
        broken = true;
        break;
      }
      have = true;
      last = seq;
      entries.push_back(pos);
      pos += kLogEntryHead + d[pos + 13];
    }
    if (broken && !tail) {
      rc = KF_BADLOG;
      break;
    }
    size_t keep = entries.size();
    if (broken)
      while (keep > 0 && d[entries[keep - 1] + 12] != KF_LOG_END) --keep;
    for (size_t e = 0; e < keep && rc == 0; ++e) {
      const int pos = entries[e];
      if (TxPut(f, d[pos + 12], d + pos + kLogEntryHead, d[pos + 13]) != 0) rc = KF_BADLOG;
    }
  }
  // The scratch list goes again.
  for (int32_t seq : s.logSeqs) cdelete(fcb, 16, kRebuildKey, seq);
  int er = endwrit(f);
  return rc != 0 ? rc : (er != 0 ? KF_BADLOG : 0);
}

}  // namespace
}  // namespace tsl::kf

using namespace tsl::kf;

int cbuild(const char* oldFile, const char* newFile, const KINDEXDEF* defs) {
  if (oldFile == nullptr || newFile == nullptr) return KF_BADARG;
  KFCB of;
  if (RepairOpen(&of, oldFile, 1, nullptr, true) != 0) return KF_BUILDOPEN;
  FileState& old = F(&of);
  LogContents img;
  const bool logged = LogLoad(old, &img) == 1;
  const Header oh = logged ? img.hdr : old.hdr;
  KFCB nf;
  if (bcreate(&nf, newFile, 'E', 1, defs) != 0) {
    mclose(&of);
    return KF_BUILDCREATE;
  }
  int rc = CopyHeaderValues(&nf, oh, true);
  Scan s;
  if (rc == 0) {
    csetfile(&nf, 0);
    FileState& f = F(&nf);
    rc = strtwrit(f);
    if (rc == 0) {
      rc = ScanNodes(&nf, old, logged ? &img : nullptr, nullptr, false, &s);
      int er = endwrit(f);
      if (rc == 0) rc = er;
    }
  }
  int closed = mclose(&nf);
  mclose(&of);
  if (rc != 0) return rc;
  if (s.leafFail != 0) return s.leafFail;
  return closed;
}

int bbuild(const char* oldFile, KFCB* fcb, int format) { return _bbuild(oldFile, fcb, format, nullptr); }

int _bbuild(const char* oldFile, KFCB* fcb, int format, KPROGRESSFN progress) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (format < 1 || format > 3) return fcb->lastResult = KF_BADFORMAT;
  if (oldFile == nullptr) return fcb->lastResult = KF_BADARG;
  FileState& f = F(fcb);
  f.fileMode = 0;
  fcb->stopFlag = 0;
  KFCB of;
  if (RepairOpen(&of, oldFile, 1, nullptr, true) != 0) return fcb->lastResult = KF_BUILDOPEN;
  FileState& old = F(&of);
  LogContents img;
  const bool logged = LogLoad(old, &img) == 1;
  int rc = CopyHeaderValues(fcb, logged ? img.hdr : old.hdr, false);
  if (rc == 0 && KeyTypeOf(f, 16) != 0) {
    // Index 16 is the engine's scratch list, empty between operations: string keys.
    f.hdr.keyType[16] = 0;
    f.hdrDirty = true;
  }
  Scan s;
  if (rc == 0) {
    rc = strtwrit(f);
    if (rc == 0) {
      rc = ScanNodes(fcb, old, logged ? &img : nullptr, progress, true, &s);
      int er = endwrit(f);
      if (rc == 0) rc = er;
    }
  }
  if (rc == 0 && !s.logSeqs.empty()) rc = ReplayLogs(fcb, old, s);
  int closed = mclose(fcb);
  mclose(&of);
  if (rc != 0) return rc;
  if (s.leafFail != 0) return s.leafFail;
  return closed;
}

int chkbuilddlist(KFCB* fcb, const fielddesc* dlist) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (dlist == nullptr) return KF_BADFTYPE;
  for (int i = 0; i < 32767; ++i) {
    const fielddesc& d = dlist[i];
    if (int rc = chkftype(d.type); rc != 0) return rc;
    if (d.type == 'E') return 0;
    if (int rc = chkktype(fcb, d.keyType, d.index); rc != 0) return rc;
    if (int rc = chkdflag(d.keyKind); rc != 0) return rc;
    if (int rc = chkfindex(d.index); rc != 0) return rc;
  }
  return KF_BADFTYPE;
}

int civerifyrec(KFCB*, const uint8_t* image, const fielddesc* dlist, int32_t size) {
  if (image == nullptr || dlist == nullptr || size < 7) return -1;
  int rc = WalkImage(image, size, dlist, [](int, const FieldValue&) { return 0; });
  return rc == 0 ? 0 : -1;
}

int dbuild(KFCB* oldFcb, KFCB* newFcb, void* recordBuffer, int32_t bufferSize, const fielddesc* dlist,
           KDLISTFN descriptors) {
  if (checkpsp(oldFcb) != 'O' || checkpsp(newFcb) != 'O') return KF_NOTOPEN;
  if (dlist == nullptr && descriptors == nullptr) return KF_BADARG;
  if (recordBuffer == nullptr || bufferSize <= 0) return KF_BADARG;
  FileState& nf = F(newFcb);
  nf.fileMode = 0;
  if (int rc = strtwrit(nf); rc != 0) return rc;
  auto* image = static_cast<uint8_t*>(recordBuffer);
  static constexpr uint8_t kEmpty[2] = {0, 0};
  int32_t copied = 0, number = 0;
  int rc = cfirst(oldFcb, KF_RECINDEX, image, bufferSize);
  while (rc == 0) {
    if (oldFcb->totalLen > bufferSize) {
      rc = KF_NOROOM;
      break;
    }
    const int32_t len = oldFcb->placed, recno = oldFcb->recptr;
    const fielddesc* dl = dlist;
    if (descriptors != nullptr) dl = descriptors(oldFcb, len > 4 ? image[4] : 0, number);
    if (dl == nullptr) {
      rc = KF_NODLIST;
      break;
    }
    ++number;
    if (newFcb->checkFlag && (rc = chkbuilddlist(newFcb, dl)) != 0) break;
    if (civerifyrec(newFcb, image, dl, len) == 0) {
      int a = addkeys(newFcb, image, recno, dl, len);
      if (a == 0) a = cdupadd(newFcb, KF_RECINDEX, kEmpty, recno, image, len);
      if (a != 0) {
        delkeylist(newFcb, image, recno, dl, len);
        cputrec(newFcb, recno);
      } else {
        ++copied;
      }
    }
    rc = cnext(oldFcb, KF_RECINDEX, image, bufferSize);
  }
  if (rc == KF_NOTFOUND) {
    rc = csetcnt(newFcb, copied);
    if (rc == 0) rc = csetrec(newFcb, F(oldFcb).hdr.nextRec);
  }
  int er = endwrit(nf);
  if (rc == 0) rc = er;
  return rc != 0 ? rc : copied;
}
