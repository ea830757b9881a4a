// Removing key entries with all the pieces of their data. Leaves that become empty stay
// in the tree; searches and steps pass over them.
#include "engine.h"

namespace tsl::kf {
namespace {

// A copy of what identifies the record, needed because the entry it is taken from is the first to
// be deleted.
struct RunIdent {
  int index;
  int32_t recptr;
  int klen;
  uint8_t key[256];
};

bool SameRecord(const FileState& f, const uint8_t* e, const RunIdent& id) {
  if (e[kEntIndex] != id.index || EntRecptr(e) != id.recptr) return false;
  int k = EntryKeyLen(f, e);
  return k == id.klen && std::memcmp(e + kEntKey, id.key, size_t(k)) == 0;
}

// Deletes the run of pieces from entry p of one node. Answers -1 when the run is complete
// here, else the last piece byte deleted, to go on in the next node.
int delnde(FileState& f, Buf* b, int p, int a, bool* started, const RunIdent& id, int* fail) {
  // p never advances: kdel moves the next entry into its place. For pieces 0x00, 0x01 and 0x82 the
  // numbers must rise by one within the same record, and the run ends once a piece with the high
  // bit is gone.
  for (;;) {
    if (!EnsureOffsets(b)) return -1;
    // The node is used up, so the run may go on to the right; an empty leaf hands the same piece
    // byte on.
    if (p >= NCount(b->data)) return a;
    if (*started && LastPiece(uint8_t(a))) return -1;
    const uint8_t* e = b->data + b->offs[p];
    int c = e[kEntPiece];
    if (*started && (PieceNo(uint8_t(c)) != PieceNo(uint8_t(a)) + 1 || !SameRecord(f, e, id))) return -1;
    if (f.tx) {
      // Logged before kdel, because e points into the node and would then show the next entry.
      if ((*fail = TxKeyEntry(f, 2, e)) != 0) return -1;
    }
    kdel(b, p);
    AdjustDelete(f, id.index, b->node, p);
    a = c;
    *started = true;
  }
}

int kysdel(KFCB* fcb, Pin leaf, int pos) {
  FileState& f = F(fcb);
  if (!EnsureOffsets(leaf.get()) || pos < 0 || pos >= NCount(leaf->data)) return KF_NOTFOUND;
  const uint8_t* first = leaf->data + leaf->offs[pos];
  RunIdent id;
  id.index = first[kEntIndex];
  id.recptr = EntRecptr(first);
  id.klen = EntryKeyLen(f, first);
  std::memcpy(id.key, first + kEntKey, size_t(id.klen));
  const int32_t n0 = leaf->node;
  int32_t right = NRight(leaf->data);
  bool started = false;
  int fail = 0;
  int r = delnde(f, leaf.get(), pos, 0x80, &started, id, &fail);
  // Handed over even when logging failed, since pieces may already be gone from the buffer.
  if (NodeWrite(f, leaf.get()) != 0) return KF_NONODE;
  if (fail != 0) return fail;
  leaf.Reset();
  int answer = 0;
  while (r != -1 && right != -1) {
    Pin rb;
    if (NodeRead(f, right, &rb) != 0 || !EnsureOffsets(rb.get())) return KF_NONODE;
    int32_t next = NRight(rb->data);
    r = delnde(f, rb.get(), 0, r, &started, id, &fail);
    if (NodeWrite(f, rb.get()) != 0) return KF_NONODE;
    if (fail != 0) return fail;
    right = next;
    answer = 1;
  }
  // Left just before the deleted place without a current entry, so a step forward reaches the
  // record that followed. This comes after the AdjustDelete calls and overrides what they did to
  // this cursor.
  Cursor& c = xlockcuradr(f, id.index);
  c.node = n0;
  c.pos = pos - 1;
  c.noCurrent = true;
  c.reached = id.index;
  return answer;
}

}  // namespace

void kdel(Buf* b, int p) {
  uint8_t* d = b->data;
  int cnt = NCount(d);
  int at = b->offs[p];
  int size = d[at] + 1;
  // offs[cnt] is the end of the used area. With offsets 18, 30, 45, 60 and p = 1, 15 bytes move
  // from 45 to 30, bytes 45 to 59 are cleared, and the offsets become 18, 30, 45.
  int end = b->offs[cnt];
  std::memmove(d + at, d + at + size, size_t(end - at - size));
  std::memset(d + end - size, 0, size_t(size));
  SetNCount(d, cnt - 1);
  SetNFree(d, NFree(d) + size);
  for (int i = p; i < cnt; ++i) b->offs[i] = uint16_t(b->offs[i + 1] - size);
}

int delkey(KFCB* fcb, int index, const uint8_t* key, int klen, int32_t recptr) {
  FileState& f = F(fcb);
  // Piece 0 makes the search land on the record's first piece; a nonzero cmpWhole means that the
  // entry found there is not an exact match.
  Probe p{index, key, klen, recptr, 0};
  Pin leaf;
  int pos;
  if (treesrch(f, p, &leaf, &pos) != 0) return KF_DAMAGED;
  if (pos >= NCount(leaf->data) || f.cmpWhole != 0) return KF_NOTFOUND;
  int rc = kysdel(fcb, std::move(leaf), pos);
  return rc < 0 ? rc : 0;
}

int delcur(KFCB* fcb, int index) {
  FileState& f = F(fcb);
  // The file may have changed since the cursor was set, so its place is found again before node
  // and position are used.
  RefindCursor(f, index);
  Cursor& c = xlockcuradr(f, index);
  if (c.noCurrent || c.node < 0) return KF_NOTFOUND;
  Pin leaf;
  if (NodeRead(f, c.node, &leaf) != 0 || !EnsureOffsets(leaf.get())) return KF_NONODE;
  if (c.pos < 0 || c.pos >= NCount(leaf->data)) return KF_NOTFOUND;
  int rc = kysdel(fcb, std::move(leaf), c.pos);
  return rc < 0 ? rc : 0;
}

}  // namespace tsl::kf
