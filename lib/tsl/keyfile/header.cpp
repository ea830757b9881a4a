// The file header, node blocks on disk, growth of the file and node allocation.
#include <cerrno>

#include <algorithm>
#include <cstring>

#include "engine.h"
#include "vzk/os/file.h"

namespace tsl::kf {
namespace {

// Fixed words written into the gaps between the header's fields, so that a header can be
// recognised before any field is believed.
struct SigWord {
  int offset;
  int32_t value;
};
constexpr SigWord kSignature[] = {{4, 86}, {16, 65}, {20, 76}, {24, 73},
                                  {32, 68}, {40, 65}, {48, 84}, {56, 49}};

}  // namespace

// The whole block is cleared first, so bytes that belong to no field go out as zero rather than as
// stack contents.
void EncodeHeader(const Header& h, uint8_t out[kHeaderSize]) {
  std::memset(out, 0, kHeaderSize);
  // A stored count is never zero, which lets updread use 0 to mean that the read failed.
  St32(out + 0, h.updCount == 0 ? 1 : h.updCount);
  for (const auto& s : kSignature) St32(out + s.offset, s.value);
  St32(out + 8, h.byteOrder);
  St32(out + 12, h.root0);
  St32(out + 28, h.levels0);
  St32(out + 36, h.hwm);
  St32(out + 44, h.nextRec);
  St32(out + 52, h.nodesPresent);
  St32(out + 60, h.freeHead);
  St32(out + 64, h.freeRecCount);
  St32(out + 68, h.userCount);
  // The area runs from 92 up to keyType at 192, so it holds 100 bytes; any other length is stored
  // as 0 and copies nothing.
  int cl = (h.custLen >= 1 && h.custLen <= 100) ? h.custLen : 0;
  St32(out + 72, cl);
  std::memcpy(out + 92, h.cust, size_t(cl));
  std::memcpy(out + 192, h.keyType, 21);
  std::memcpy(out + 220, h.treeMap, 20);
  std::memcpy(out + 242, h.treeLevels, 20);
  for (int t = 0; t < 20; ++t) St32(out + 264 + 4 * t, h.treeRoot[t]);
  St32(out + 344, h.logHead);
  St32(out + 348, h.keptHead);
}

int DecodeHeader(const uint8_t in[kHeaderSize], Header* h) {
  for (const auto& s : kSignature)
    if (Ld32(in + s.offset) != s.value) return KF_NOTKEYFILE;
  // Files are written little-endian; one in the other order is not ours to read.
  if (in[8] != 1) return KF_NOTKEYFILE;
  // Decoding goes into a local, so the caller's header keeps its old values when the signature or
  // byte order is refused.
  Header r;
  r.updCount = Ld32(in + 0);
  r.byteOrder = Ld32(in + 8);
  r.root0 = Ld32(in + 12);
  r.levels0 = Ld32(in + 28);
  r.hwm = Ld32(in + 36);
  r.nextRec = Ld32(in + 44);
  r.nodesPresent = Ld32(in + 52);
  r.freeHead = Ld32(in + 60);
  r.freeRecCount = Ld32(in + 64);
  r.userCount = Ld32(in + 68);
  r.custLen = Ld32(in + 72);
  if (r.custLen < 1 || r.custLen > 100) r.custLen = 0;
  std::memcpy(r.cust, in + 92, size_t(r.custLen));
  std::memcpy(r.keyType, in + 192, 21);
  std::memcpy(r.treeMap, in + 220, 20);
  std::memcpy(r.treeLevels, in + 242, 20);
  for (int t = 0; t < 20; ++t) r.treeRoot[t] = Ld32(in + 264 + 4 * t);
  r.logHead = Ld32(in + 344);
  r.keptHead = Ld32(in + 348);
  *h = r;
  return 0;
}

int hdrread(FileState& f, Header* h) {
  uint8_t raw[kHeaderSize];
  if (fileSeek(f, 0, 0, 0) != 0) return -1;
  if (int rc = ciread(f, raw, kHeaderSize); rc != 0) return rc;
  if (int rc = DecodeHeader(raw, h); rc != 0) return rc;
  // The raw copy is replaced only once the header has decoded, and hdrwrte refreshes it after each
  // successful write.
  std::memcpy(f.diskHdr.data(), raw, kHeaderSize);
  return 0;
}

namespace {
// The file reaches the length its header is about to claim.
int SettleLength(FileState& f, const Header& h) {
  // A negative owedFrom means the file's length already covers its nodes; otherwise it is the
  // offset where the missing length starts.
  if (f.owedFrom < 0) return 0;
  if (int e = vzk::os::GrowFile(f.fd, off_t(NodeOffset(h.nodesPresent))); e != 0) {
    f.osError = e;
    return -8;
  }
  f.unsynced = true;
  // The caller's header may count fewer nodes than f.hdr, and then part of the length is still
  // owed.
  if (h.nodesPresent >= f.hdr.nodesPresent) f.owedFrom = -1;
  return 0;
}
}  // namespace

int hdrwrte(FileState& f, const Header& h) {
  // A file with a log gets its header with the change that holds it.
  if (f.log.enabled && !f.log.applying) {
    f.hdrDirty = true;
    return 0;
  }
  // The length is settled before the header goes out, so a header on disk does not count nodes
  // that lie past the end of the file.
  if (int rc = SettleLength(f, h); rc != 0) return rc;
  uint8_t raw[kHeaderSize];
  EncodeHeader(h, raw);
  if (fileSeek(f, 0, 0, 0) != 0) return KF_NONODE;
  if (int rc = ciwrite(f, raw, kHeaderSize); rc != 0) return rc;
  std::memcpy(f.diskHdr.data(), raw, kHeaderSize);
  return 0;
}

int32_t updread(FileState& f) {
  uint8_t raw[4];
  if (fileSeek(f, 0, 0, 0) != 0 || ciread(f, raw, 4) != 0) return 0;
  return Ld32(raw);
}

namespace {
int WriteDamageWord(FileState& f, uint16_t v) {
  uint8_t raw[2];
  St16(raw, v);
  if (fileSeek(f, kDamageOffset, 0, 0) != 0) return KF_NONODE;
  if (int rc = ciwrite(f, raw, 2); rc != 0) return rc;
  return upddisk(f);
}
}  // namespace

int readwrt(FileState& f) {
  uint8_t raw[2];
  if (fileSeek(f, kDamageOffset, 0, 0) != 0) return KF_NONODE;
  if (int rc = ciread(f, raw, 2); rc != 0) return rc;
  return Ld16(raw) == kDamageWord ? KF_DAMAGEMARK : 0;
}

// The flag changes only after both the write and upddisk succeed, so after a failure hdrupdte will
// try the mark again.
int setwrit(FileState& f) {
  if (int rc = WriteDamageWord(f, kDamageWord); rc != 0) return rc;
  f.damageWritten = true;
  return 0;
}

int clrwrit(FileState& f) {
  if (int rc = WriteDamageWord(f, 0); rc != 0) return rc;
  f.damageWritten = false;
  return 0;
}

int hdrupdte(FileState& f) {
  // In this mode the damage mark must reach the file before the first header change of a write, so
  // that readwrt can report a write that was cut short.
  if (f.fileMode == 4 && f.writeNest > 0 && !f.damageWritten && !f.opening) {
    if (int rc = setwrit(f); rc != 0) return rc;
  }
  if (f.hdr.updCount == 0) f.hdr.updCount = 1;
  if (int rc = hdrwrte(f, f.hdr); rc != 0) return rc;
  f.hdrDirty = false;
  f.writeStarted = true;
  return 0;
}

// Modes 1 to 3 write the header at once; in other modes it is only marked as changed, and a later
// step has to write it.
int HeaderUpdated(FileState& f) {
  f.hdrDirty = true;
  if (f.fileMode >= 1 && f.fileMode <= 3) return hdrupdte(f) == 0 ? 0 : -1;
  return 0;
}

// Looks for the newest copy first: the pool, then what the log has spilled, then the file itself.
int diskread(FileState& f, uint8_t* node, int32_t n) {
  if (n < 0) return KF_BADNODE;
  if (f.log.enabled && !f.log.applying) {
    // What the change under way holds of the node comes first (the pool's buffer itself
    // when it is the one being filled from the file).
    if (const Buf* b = PoolPeek(f, n); b != nullptr && b->data != node) {
      std::memcpy(node, b->data, kNodeSize);
      return 0;
    }
    bool spilled = false;
    if (int rc = LogReadSpilled(f, n, node, &spilled); spilled) return rc == 0 ? 0 : -1;
  }
  if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0) return -1;
  const int64_t at = f.seekPos;
  int rc = ciread(f, node, kNodeSize);
  // Result -9 is accepted as a short read only for a counted node inside the owed stretch; if 1000
  // bytes arrived, the rest from byte 1000 is zeroed. Elsewhere it stays an error.
  if (rc == -9 && f.owedFrom >= 0 && at >= f.owedFrom && n < f.hdr.nodesPresent) {
    // A node the file has not grown over yet: the zeros it will hold.
    const int64_t got = f.seekPos - at;
    std::memset(node + got, 0, size_t(kNodeSize - got));
    return 0;
  }
  return rc;
}

int diskwrte(FileState& f, const uint8_t* node, int32_t n) {
  if (n < 0) return KF_BADNODE;
  if (f.log.enabled && !f.log.applying) return PoolPut(f, n, node);
  if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0) return -1;
  return ciwrite(f, node, kNodeSize);
}

namespace {
constexpr int64_t kPage = 4096;

// The file pages node n spans: each piece's offset in the node and its length.
template <class Fn>
void EachPiece(int32_t n, Fn&& fn) {
  const int64_t at = NodeOffset(n);
  int i = 0;
  for (int p = 0; p < kNodeSize; ++i) {
    // Ends the piece at the next page boundary of the file, not of the node. For a node at offset
    // 1024 the first piece is 0 to 3072 and the second 3072 to 7168, each cut off at kNodeSize.
    const int end = int(std::min<int64_t>(kNodeSize, (at + p) / kPage * kPage + kPage - at));
    fn(i, p, end - p);
    p = end;
  }
}
}  // namespace

// Bit i stands for piece i of this node. Boundaries depend on where the node lies, so a mask is
// meant for the same n it was made with.
uint32_t ChangedPages(int32_t n, const uint8_t* old, const uint8_t* now) {
  uint32_t mask = 0;
  EachPiece(n, [&](int i, int p, int len) {
    if (std::memcmp(old + p, now + p, size_t(len)) != 0) mask |= 1u << i;
  });
  return mask;
}

// Makes a single write from the first marked piece to the last, unmarked ones between included:
// mask 101 in binary writes pieces 0, 1 and 2, where WriteNodePages would make two writes.
int WriteNodeSpan(FileState& f, const uint8_t* node, int32_t n, uint32_t mask) {
  int from = -1, to = 0;
  EachPiece(n, [&](int i, int p, int len) {
    if ((mask >> i & 1) == 0) return;
    if (from < 0) from = p;
    to = p + len;
  });
  if (from < 0) return 0;
  if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0) return -1;
  f.seekPos += from;
  return ciwrite(f, node + from, to - from);
}

// Only the pages that differ are written: what a later sync of the file costs follows the
// pages it has to write.
int WriteNodePages(FileState& f, const uint8_t* node, int32_t n, uint32_t mask) {
  int rc = 0, runFrom = -1, runEnd = 0;
  const auto flush = [&] {
    // After one failed run the later ones are skipped, and the first error is what the caller
    // gets.
    if (runFrom < 0 || rc != 0) return;
    if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0) {
      rc = -1;
      return;
    }
    f.seekPos += runFrom;
    rc = ciwrite(f, node + runFrom, runEnd - runFrom);
    runFrom = -1;
  };
  EachPiece(n, [&](int i, int p, int len) {
    if ((mask >> i & 1) == 0) {
      flush();
      return;
    }
    if (runFrom < 0) runFrom = p;
    runEnd = p + len;
  });
  // A run that reaches the end of the node has no unmarked piece after it to trigger its write.
  flush();
  return rc;
}

// Clears the slack behind the node too, so the buffer must hold kNodeSize + kBufSlack bytes.
void creatrt(uint8_t* node, int level) {
  std::memset(node, 0, kNodeSize + kBufSlack);
  SetNLeft(node, 0);
  SetNRight(node, -1);
  SetNPrevLink(node, -1);
  SetNLevel(node, level);
  SetNCount(node, 0);
  SetNFree(node, kEntryArea);
}

namespace {
void GrowNodeMap(FileState& f) {
  size_t need = size_t(f.hdr.nodesPresent);
  // At least doubling keeps repeated growth cheap; new entries start at -1 and the map never
  // shrinks here.
  if (f.nodeBuf.size() < need) f.nodeBuf.resize(std::max(need, f.nodeBuf.size() * 2), -1);
}
}  // namespace

// Makes sure levels + 1 unused nodes exist above the high-water mark. With hwm 10 and levels 3,
// want is 14, so nodes 10 to 13 can be handed out.
int ciextend(FileState& f, int levels) {
  const int32_t want = f.hdr.hwm + levels + 1;
  if (f.hdr.nodesPresent >= want) return 0;
  const int64_t from = NodeOffset(f.hdr.nodesPresent), to = NodeOffset(want);
  off_t size = 0;
  if (int e = vzk::os::FileSize(f.fd, &size); e != 0) {
    f.osError = e;
    return -8;
  }
  int e = 0;
  if (size > from) {
    // Bytes a failed writer left past the nodes present become the zero nodes they are.
    e = vzk::os::ReserveZeroed(f.fd, off_t(from), size_t(to - from));
  } else if (to > f.roomEnd) {
    // Room on the disk is taken a stretch ahead, at most what is asked when the disk is
    // nearly full; the file's length follows with the header that counts the nodes.
    const int64_t ahead = std::max(to, from + int64_t{64} * kNodeSize);
    // Reserves at least 64 nodes: growing from node 100 to 104 takes room up to 164, and later
    // calls within that stretch skip the reservation.
    e = vzk::os::ReserveRoom(f.fd, off_t(from), size_t(ahead - from));
    if (e == 0) {
      f.roomEnd = ahead;
    } else if (e != EOPNOTSUPP && (e = vzk::os::ReserveRoom(f.fd, off_t(from), size_t(to - from))) == 0) {
      f.roomEnd = to;
    }
    // Where room cannot be reserved, the zeros are made at once; roomEnd stays behind, so no owed
    // length is recorded below.
    if (e == EOPNOTSUPP) e = vzk::os::ReserveZeroed(f.fd, off_t(from), size_t(to - from));
  }
  if (e != 0) {
    f.osError = e;
    return -8;
  }
  f.unsynced = true;
  // An earlier debt keeps its start, since the missing length begins there.
  if (size <= from && to <= f.roomEnd && f.owedFrom < 0) f.owedFrom = std::max<int64_t>(from, size);
  f.flushNeeded = true;
  while (f.hdr.nodesPresent < want) {
    if (f.tx) {
      // The mirror grows before the node is counted, so a failure leaves only mirrored nodes in
      // the count.
      if (int rc = TxGrowMirror(f, f.hdr.nodesPresent); rc != 0) return rc;
    }
    ++f.hdr.nodesPresent;
  }
  GrowNodeMap(f);
  f.hdrDirty = true;
  if (!f.log.enabled && f.shareMode == 'E' && f.fileMode >= 1 && f.fileMode <= 3) {
    // Length first, then upddisk, then the header that counts the new nodes.
    if (int rc = SettleLength(f, f.hdr); rc != 0) return rc;
    if (upddisk(f) != 0) return -1;
    f.flushNeeded = false;
    return hdrupdte(f);
  }
  f.extended = true;
  return 0;
}

// Takes the head of the free list, or the next never-used node if the list is empty. It does not
// compare hwm with nodesPresent, so ciextend has to come first.
int gtnwnde(FileState& f, int32_t* n) {
  if (f.hdr.freeHead == -1) {
    *n = f.hdr.hwm++;
  } else {
    int32_t head = f.hdr.freeHead;
    // A free node must have been handed out before, so its number lies below hwm.
    if (head < 0 || head >= f.hdr.hwm) return KF_BADFREE;
    Pin b;
    if (NodeRead(f, head, &b) != 0) return -1;
    // Free nodes are chained through their right link: with head 7 linking to 3, node 7 is
    // returned and 3 becomes the head.
    f.hdr.freeHead = NRight(b->data);
    *n = head;
  }
  return HeaderUpdated(f) == 0 ? 0 : -1;
}

// Pushes the node on the free list, so the last one freed is the first reused. Its contents are
// wiped, and level -1 with left link -1 sets it apart from a fresh node.
int sethfree(FileState& f, Buf* b, int32_t n) {
  creatrt(b->data, -1);
  SetNLeft(b->data, -1);
  SetNRight(b->data, f.hdr.freeHead);
  Touched(b);
  f.hdr.freeHead = n;
  return HeaderUpdated(f);
}

}  // namespace tsl::kf
