// The transaction log kept inside a keyed file, and the mirror file kept equal to it.
// The handle holds its current log node in a buffer of its own; each write of it hands a
// copy to the change under way.
#include "engine.h"
#include "sharing.h"
#include "tsl/keyfile/repair.h"

namespace tsl::kf {
namespace {

// Records the code in lastResult as well as returning it, so a public call can set and return its
// result in one expression. The KF_NOTOPEN exits below return without it, since the handle has not
// been shown to be open there.
int Done(KFCB* fcb, int rc) {
  fcb->lastResult = rc;
  return rc;
}

// The previous-link field holds the share slot of the log's owner, which TestLog reads back. The
// head node is made with left link -1 and level -2, later nodes with left link 0 and level -3.
// NFree starts at kEntryArea and falls as entries are added.
void EmptyLogNode(uint8_t* node, int32_t first, int slot, int level) {
  std::memset(node, 0, kNodeSize);
  SetNLeft(node, first);
  SetNRight(node, 0);
  SetNPrevLink(node, slot);
  SetNLevel(node, level);
  SetNCount(node, 0);
  SetNFree(node, kEntryArea);
}

// Checks the header counts before writing, so a node whose free bytes lie outside 0 to kEntryArea
// is refused with KF_DAMAGED and the disk keeps its old content. Nodes handed to transwrte pass
// the same check.
int LogWrite(FileState& f, const uint8_t* node, int32_t n) {
  if (NFree(node) < 0 || NFree(node) > kEntryArea || NCount(node) > kMaxEntries) return KF_DAMAGED;
  return diskwrte(f, node, n) == 0 ? 0 : KF_WRITEFAIL;
}

// A fresh node for the log: from the free list or the high-water mark.
int TakeNode(FileState& f, int32_t* n) {
  if (int rc = ciextend(f, 0); rc != 0) return rc;
  int rc = gtnwnde(f, n);
  // A damaged free list keeps its own code; other failures to get a node become KF_NONODE.
  if (rc != 0) return rc == KF_BADFREE ? rc : KF_NONODE;
  if (*n < 0 || *n >= f.hdr.nodesPresent) return KF_NONODE;
  return 0;
}

// The log leaves its first node only when an entry no longer fits there, so the count matters only
// while cur is still first.
bool LogHasEntries(const TxState& t) { return t.cur != t.first || NCount(t.buf.data()) > 0; }

// Returns 0 when the file has no log, KF_LOGEMPTY when this handle may reuse the log,
// KF_LOGENTRIES when it holds entries or its head cannot be read, and KF_LOGOTHER for some logs of
// another slot. For the handle's own log the answer comes from memory, because the buffer can be
// ahead of the disk.
int TestLog(FileState& f) {
  if (f.hdr.logHead == -1) return 0;
  uint8_t node[kNodeSize];
  const uint8_t* first = node;
  bool entries;
  if (f.tx && f.tx->first == f.hdr.logHead) {
    // The buffer holds the head only until the log moves on; after that the head is read from
    // disk, just to learn its owner.
    first = f.tx->cur == f.tx->first ? f.tx->buf.data() : nullptr;
    entries = LogHasEntries(*f.tx);
    if (first == nullptr) {
      if (diskread(f, node, f.hdr.logHead) != 0) return KF_LOGENTRIES;
      first = node;
    }
  } else {
    if (diskread(f, node, f.hdr.logHead) != 0) return KF_LOGENTRIES;
    entries = NCount(node) > 0 || NRight(node) != 0;
  }
  const int owner = NPrevLink(first);
  if (f.shareMode == 'E' || owner == f.shareSlot) return entries ? KF_LOGENTRIES : KF_LOGEMPTY;
  return testshrbyte(f, owner) == -1 ? KF_LOGENTRIES : KF_LOGOTHER;
}

// Nodes written by the main file since the phase began go into the mirror, then the log
// nodes themselves and the header.
int Mirror(FileState& f) {
  TxState& t = *f.tx;
  if (t.mirror == nullptr || checkpsp(t.mirror) != 'O') return KF_NOTOPEN;
  FileState& m = F(t.mirror);
  m.fileMode = 4;
  if (int rc = strtwrit(m); rc != 0) return rc;
  int rc = 0;
  std::vector<uint8_t> logNode(kNodeSize), copy(kNodeSize);
  // Starts at the mark set by TxPhaseBegin, so entries of earlier phases are not copied again.
  int32_t n = t.phaseNode;
  int pos = t.phasePos;
  // The hop limit ends the walk when damaged right links form a circle.
  for (int hops = 0; rc == 0 && n > 0 && hops <= f.hdr.nodesPresent; ++hops) {
    // The current node is taken from the buffer, since its newest entries may not have been
    // written yet.
    const uint8_t* ln = t.buf.data();
    if (n != t.cur) {
      if (diskread(f, logNode.data(), n) != 0) {
        rc = KF_NONODE;
        break;
      }
      ln = logNode.data();
    }
    if (NFree(ln) < 0 || NFree(ln) > kEntryArea) {
      rc = KF_DAMAGED;
      break;
    }
    // The used part ends here: with NFree equal to kEntryArea, end is kEntryStart and no entry is
    // read; with NFree 0 the whole area is read.
    const int end = kEntryStart + kEntryArea - NFree(ln);
    while (rc == 0 && pos + kLogEntryHead <= end) {
      const int type = ln[pos + 12], len = ln[pos + 13];
      if (type == KF_LOG_NODE && len == 4) {
        // The entry carries only a node number; the content copied is what the main file holds
        // now.
        const int32_t node = Ld32(ln + pos + kLogEntryHead);
        if (node < 0 || diskread(f, copy.data(), node) != 0 || diskwrte(m, copy.data(), node) != 0) {
          rc = KF_WRITEFAIL;
          break;
        }
        if (node >= m.hdr.nodesPresent) m.hdr.nodesPresent = m.hdr.hwm = node + 1;
      }
      pos += kLogEntryHead + len;
    }
    if (rc == 0 && diskwrte(m, ln, n) != 0) rc = KF_WRITEFAIL;
    n = NRight(ln);
    // Only the first node is entered part way; the following ones are read from their start.
    pos = kEntryStart;
  }
  if (rc == 0) {
    // The header is copied only after every node has arrived, so a failed run does not give the
    // mirror a header describing nodes it lacks.
    m.hdr = f.hdr;
    rc = hdrupdte(m);
    m.flushNeeded = true;
  }
  // Called after a failure too, to match strtwrit above; the earlier error is the one returned.
  int er = endwrit(m);
  return rc != 0 ? rc : er;
}

}  // namespace

// Appends one entry to the buffer, moving to a new log node when it does not fit; an entry is
// never split over two nodes. Without a transaction it returns 0, so callers need not test for
// one.
int TxPut(FileState& f, int type, const uint8_t* payload, int n) {
  if (!f.tx || f.tx->cur < 0) return 0;
  TxState& t = *f.tx;
  if (type == KF_LOG_ADDED || type == KF_LOG_DELETED) {
    // Key entries are recorded for types 1 and 3 only.
    if (t.type != 1 && t.type != 3) return 0;
    // Lock entries and the engine's own scratch lists are no changes of the data.
    if (n > kEntIndex && (payload[kEntIndex] == 20 || payload[kEntIndex] == 16)) return 0;
  }
  if (n < 0 || n > 255) return KF_BADARG;
  // Reached when taking or writing a log node calls back into this function. Node numbers are
  // queued and written after the current entry; other entries are dropped, because the buffer is
  // in the middle of a change.
  if (t.busy) {
    if (type == KF_LOG_NODE && n == 4) t.pending.push_back(Ld32(payload));
    return 0;
  }
  t.busy = true;
  int rc = 0;
  uint8_t* b = t.buf.data();
  if (NFree(b) < n + kLogEntryHead) {
    int32_t d;
    rc = TakeNode(f, &d);
    if (rc == 0) {
      // The full node gets its link and is written before EmptyLogNode clears the buffer, which
      // holds its latest content.
      SetNRight(b, d);
      rc = LogWrite(f, b, t.cur);
    }
    if (rc == 0) {
      EmptyLogNode(b, 0, f.shareSlot, -3);
      t.cur = d;
      t.pos = kEntryStart;
      rc = LogWrite(f, b, d);
    }
    if (rc == 0) rc = hdrupdte(f);
  }
  if (rc == 0) {
    uint8_t* e = b + t.pos;
    // Entry layout: id at 0, sequence at 4, zero at 6, update count at 8, type at 12, payload
    // length at 13, then the payload. The length is one byte, hence the limit of 255, and the
    // sequence keeps only its low 16 bits.
    St32(e, t.id);
    St16(e + 4, uint16_t(t.seq));
    St16(e + 6, 0);
    St32(e + 8, f.hdr.updCount);
    e[12] = uint8_t(type);
    e[13] = uint8_t(n);
    if (n > 0) std::memcpy(e + kLogEntryHead, payload, size_t(n));
    t.pos += n + kLogEntryHead;
    SetNCount(b, NCount(b) + 1);
    SetNFree(b, NFree(b) - (n + kLogEntryHead));
    ++t.seq;
    // Other entries stay in the buffer until the phase ends or the node fills.
    if (type == KF_LOG_END) rc = LogWrite(f, b, t.cur);
  }
  t.busy = false;
  // busy is already false, so the nested call writes instead of queueing. The number is removed
  // first because that call empties the same queue.
  while (rc == 0 && !t.pending.empty()) {
    uint8_t num[4];
    St32(num, t.pending.front());
    t.pending.erase(t.pending.begin());
    rc = TxPut(f, KF_LOG_NODE, num, 4);
  }
  return rc;
}

int TxPhaseBegin(FileState& f) {
  TxState& t = *f.tx;
  // The mark is taken before the KF_LOG_BEGIN entry, so a walk from it includes that entry.
  t.phaseNode = t.cur;
  t.phasePos = t.pos;
  return TxPut(f, KF_LOG_BEGIN, nullptr, 0);
}

int TxPhaseEnd(FileState& f) {
  TxState& t = *f.tx;
  if (t.cur < 0) return 0;
  if ((t.type == 1 || t.type == 2) && f.writeNest > 0) {
    // The nodes of the phase's change, the log's own nodes aside.
    std::vector<Buf*> bufs;
    PoolDirtyBuffers(f, &bufs);
    // Numbers are collected before anything is put, since TxPut may itself take and write nodes.
    std::vector<int32_t> nodes;
    const auto isLog = [](const uint8_t* d) { return NLevel(d) == -2 || NLevel(d) == -3; };
    for (Buf* b : bufs)
      if (!isLog(b->data)) nodes.push_back(b->node);
    std::vector<uint8_t> img(kNodeSize);
    for (int32_t n : f.log.spilled) {
      bool found = false;
      if (PoolPeek(f, n) == nullptr && LogReadSpilled(f, n, img.data(), &found) == 0 && found && !isLog(img.data()))
        nodes.push_back(n);
    }
    for (int32_t n : nodes) {
      uint8_t num[4];
      St32(num, n);
      if (int rc = TxPut(f, KF_LOG_NODE, num, 4); rc != 0) return rc;
    }
  }
  // A KF_LOG_END here would turn an empty log into one with entries, and a later transbeg could
  // not reuse it.
  if (!LogHasEntries(t)) return 0;
  return TxPut(f, KF_LOG_END, nullptr, 0);
}

int TxPhaseMirror(FileState& f) {
  TxState& t = *f.tx;
  if (t.cur < 0 || !LogHasEntries(t) || (t.type != 1 && t.type != 2)) return 0;
  return Mirror(f);
}

int TxKeyEntry(FileState& f, int type, const uint8_t* entry) {
  // The first byte is the length of what follows it: with entry[0] equal to 12, 13 bytes are
  // logged. A first byte of 255 gives 256 and TxPut returns KF_BADARG.
  return TxPut(f, type, entry, entry[0] + 1);
}

int TxGrowMirror(FileState& f, int32_t n) {
  TxState& t = *f.tx;
  if ((t.type != 1 && t.type != 2) || t.mirror == nullptr || checkpsp(t.mirror) != 'O') return 0;
  static const uint8_t kZero[kNodeSize] = {};
  // Puts a zeroed node at the same number in the mirror, so both files cover the same node.
  return diskwrte(F(t.mirror), kZero, n) == 0 ? 0 : KF_WRITEFAIL;
}

}  // namespace tsl::kf

using namespace tsl::kf;

int transtst(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  return Done(fcb, TestLog(F(fcb)));
}

int transbeg(KFCB* fcb, int type, KFCB* mirror) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (type < 1 || type > 3) return Done(fcb, KF_BADARG);
  FileState& f = F(fcb);
  if (f.fileMode < 4) return Done(fcb, KF_TXMODE);
  if (mirror != nullptr) {
    if (type == 3) return Done(fcb, KF_BADARG);
    if (checkpsp(mirror) != 'O') return Done(fcb, KF_NOTOPEN);
  }
  if (f.access != 2) return Done(fcb, KF_READONLY);
  // The phase of the beginning itself is not logged: an empty log stays empty.
  std::unique_ptr<TxState> old = std::move(f.tx);
  // When the change cannot start, the previous transaction is put back and continues as before.
  if (int rc = strtwrit(f); rc != 0) {
    f.tx = std::move(old);
    return Done(fcb, rc);
  }
  auto t = std::make_unique<TxState>();
  int rc = TestLog(f);
  if (rc == KF_LOGEMPTY) {
    rc = 0;
    t->first = f.hdr.logHead;
    if (old && old->first == t->first) {
      t->buf = old->buf;
    } else if (diskread(f, t->buf.data(), t->first) != 0) {
      rc = KF_NONODE;
    }
    // Empty: its entry area starts clean whatever its bytes said.
    SetNCount(t->buf.data(), 0);
    SetNFree(t->buf.data(), kEntryArea);
    std::memset(t->buf.data() + kEntryStart, 0, kEntryArea);
  } else if (rc == 0) {
    int32_t c;
    rc = TakeNode(f, &c);
    if (rc == 0) {
      EmptyLogNode(t->buf.data(), -1, f.shareSlot, -2);
      // The head node is written before the header names it, so logHead is not set to a node that
      // was never written.
      rc = LogWrite(f, t->buf.data(), c);
    }
    if (rc == 0) {
      f.hdr.logHead = c;
      t->first = c;
      rc = hdrupdte(f);
    }
  }
  if (rc == 0) {
    t->type = type;
    t->cur = t->first;
    t->pos = kEntryStart;
    // Every entry of this transaction carries this id, while seq numbers them from 1.
    t->id = f.hdr.updCount;
    t->seq = 1;
    t->mirror = mirror;
    t->phaseNode = t->cur;
    t->phasePos = t->pos;
    // Installed only when all steps have succeeded; otherwise the previous transaction returns.
    f.tx = std::move(t);
  } else {
    f.tx = std::move(old);
  }
  int er = endwrit(f);
  return Done(fcb, rc != 0 ? rc : er);
}

int translog(KFCB* fcb, int type, const void* payload, int n) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (n < 0 || n > 255 || (n > 0 && payload == nullptr)) return Done(fcb, KF_BADARG);
  FileState& f = F(fcb);
  if (!f.tx) return Done(fcb, 0);
  if (int rc = strtwrit(f); rc != 0) return Done(fcb, rc);
  int rc = TxPut(f, type, static_cast<const uint8_t*>(payload), n);
  int er = endwrit(f);
  return Done(fcb, rc != 0 ? rc : er);
}

int transmirror(KFCB* fcb) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (!f.tx || f.tx->mirror == nullptr) return Done(fcb, 0);
  // The phase mark stays until the next phase begins, so this copies the latest phase again.
  return Done(fcb, Mirror(f));
}

int transread(KFCB* fcb, uint8_t* node, int32_t n) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (node == nullptr) return Done(fcb, KF_BADARG);
  return Done(fcb, diskread(F(fcb), node, n));
}

int transwrte(KFCB* fcb, const uint8_t* node, int32_t n) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  if (node == nullptr || n < 0) return Done(fcb, KF_BADARG);
  return Done(fcb, LogWrite(F(fcb), node, n));
}
