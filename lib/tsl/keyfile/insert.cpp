// Adding key entries: building them, inserting into leaves, splitting full nodes from
// the leaf upwards, growing a new root, and splitting a record's data into pieces.
#include "engine.h"
#include "sharing.h"

namespace tsl::kf {
namespace {

void addata(Buf* b, int pos, const uint8_t* entry) {
  uint8_t* d = b->data;
  int size = entry[0] + 1;
  int cnt = NCount(d);
  int at = b->offs[pos];
  int end = b->offs[cnt];
  std::memmove(d + at + size, d + at, size_t(end - at));
  std::memcpy(d + at, entry, size_t(size));
  SetNCount(d, cnt + 1);
  SetNFree(d, NFree(d) - size);
  // Keep the offsets instead of walking the node again: those after pos move up one
  // place and on by the entry's size (two plain passes the compiler vectorises).
  std::memmove(b->offs + pos + 1, b->offs + pos, size_t(cnt + 1 - pos) * sizeof b->offs[0]);
  for (int i = pos + 1; i <= cnt + 1; ++i) b->offs[i] = uint16_t(b->offs[i] + size);
}

// Entries 0..j stay; the rest move. Nodes at the right edge of their level split as full
// as possible so that ascending additions leave full nodes behind.
int findsplt(Buf* b) {
  const uint8_t* d = b->data;
  int limit = NRight(d) == -1 ? kEntryArea : kHalfSplit;
  int cnt = NCount(d);
  int j = 0;
  for (int i = 1; i < cnt - 1; ++i) {
    if (b->offs[i + 1] - kEntryStart < limit) j = i; else break;
  }
  return j;
}

void creatnab(Buf* left, Buf* right, int j, int level) {
  uint8_t* l = left->data;
  uint8_t* r = right->data;
  int cnt = NCount(l);
  int from = left->offs[j + 1];
  int to = left->offs[cnt];
  int bytes = to - from;
  std::memset(r, 0, kNodeSize + kBufSlack);
  std::memcpy(r + kEntryStart, l + from, size_t(bytes));
  SetNCount(r, cnt - (j + 1));
  SetNFree(r, kEntryArea - bytes);
  SetNLevel(r, level);
  SetNLeft(r, level > 0 ? EntChild(l + left->offs[j]) : 0);
  SetNCount(l, j + 1);
  SetNFree(l, kNodeSize - from);
  std::memset(l + from, 0, size_t(kNodeSize + kBufSlack - from));
  Touched(left);
  Touched(right);
}

// A separator from the last entry of a node and the child to its right.
int bldikey(const FileState& f, const uint8_t* last, bool leaf, int32_t child, uint8_t* out) {
  int k = leaf ? EntryKeyLen(f, last) : last[0] - 10;
  out[0] = uint8_t(k + 10);
  std::memcpy(out + 1, last + 1, size_t(6 + k));
  St32(out + 7 + k, child);
  return k + 11;
}

int scanikey(Buf* parent, int32_t child) {
  const uint8_t* d = parent->data;
  if (NLeft(d) == child) return 0;
  int cnt = NCount(d);
  for (int i = 0; i < cnt; ++i)
    if (EntChild(d + parent->offs[i]) == child) return i + 1;
  return -1;
}

int readup(FileState& f, int tree, int level, Pin* out, int32_t* pn) {
  int32_t root;
  int levels;
  TreeRootLevels(f, tree, &root, &levels);
  if (level + 1 < levels) {
    *pn = f.path[level + 1];
    if (NodeRead(f, *pn, out) != 0 || !EnsureOffsets(out->get())) return KF_NONODE;
    return 0;
  }
  if (levels >= kMaxLevels) return KF_NONODE;
  int32_t r;
  if (gtnwnde(f, &r) != 0) return KF_NONODE;
  if (r >= f.hdr.hwm || r >= f.hdr.nodesPresent) return KF_BADFREE;
  if (NodeFresh(f, r, out) != 0) return KF_NONODE;
  creatrt((*out)->data, level + 1);
  SetNLeft((*out)->data, root);
  EnsureOffsets(out->get());
  ptroot(f, tree, r);
  ptlevels(f, tree, levels + 1);
  f.path[level + 1] = r;
  if (int rc = NodeWrite(f, out->get()); rc != 0) return rc;
  if (HeaderUpdated(f) != 0) return KF_WRITEFAIL;
  *pn = r;
  return 0;
}

// A record of one piece replaced by one of the same size: the new bytes go over the old
// ones in the leaf, which ends as a delete and an insert would leave it, without their
// searches and moves. The node reaches the file as any changed node of the phase does
// (through the log first), so a killed writer leaves the change whole or absent alike. Not
// inside a transaction, whose log records deletes and inserts.
bool ReplaceInPlace(KFCB* fcb, Pin& leaf, int pos, int index, const uint8_t* key, int klen, int32_t recptr,
                    uint8_t piece, const uint8_t* data, int dlen) {
  FileState& f = F(fcb);
  if (f.tx || piece != 0x80 || !EnsureOffsets(leaf.get())) return false;
  uint8_t* old = leaf->data + leaf->offs[pos];
  if (old[0] != 6 + klen + dlen || old[kEntPiece] != piece || old[kEntIndex] != index || EntRecptr(old) != recptr ||
      std::memcmp(old + kEntKey, key, size_t(klen)) != 0)
    return false;
  if (dlen > 0) std::memcpy(old + kEntKey + klen, data, size_t(dlen));
  Cursor& c = xlockcuradr(f, index);
  SaveCursor(f, c, old, leaf->node, pos, klen);
  c.noCurrent = false;
  SetCurrent(fcb, old, 0, klen);
  return true;
}

}  // namespace

// Insert a leaf entry at pos of the pinned leaf and split upwards while nodes overflow.
int insrtkey(KFCB* fcb, Pin leaf, int pos, const uint8_t* entry, int keyLen) {
  FileState& f = F(fcb);
  const int index = entry[kEntIndex];
  const int tree = f.curTree;
  int32_t n = leaf->node;
  if (f.tx) {
    if (int rc = TxKeyEntry(f, 1, entry); rc != 0) return rc;
  }
  {
    int32_t root;
    int levels;
    TreeRootLevels(f, tree, &root, &levels);
    if (int rc = ciextend(f, levels); rc != 0) return rc;
  }
  addata(leaf.get(), pos, entry);
  AdjustInsert(f, index, n, pos);
  Cursor& c = xlockcuradr(f, index);
  SaveCursor(f, c, entry, n, pos, keyLen);
  c.noCurrent = false;
  SetCurrent(fcb, entry, 0, keyLen);

  Pin cur = std::move(leaf);
  int level = 0;
  bool split = false;
  while (NFree(cur->data) < 0) {
    split = true;
    int32_t root;
    int levels;
    TreeRootLevels(f, tree, &root, &levels);
    if (int rc = ciextend(f, levels); rc != 0) return rc;
    int32_t e;
    int rc = gtnwnde(f, &e);
    if (rc == KF_BADFREE) return rc;
    if (rc != 0) return KF_NONODE;
    if (e >= f.hdr.hwm || e >= f.hdr.nodesPresent) return KF_BADFREE;
    Pin eb;
    if (NodeFresh(f, e, &eb) != 0) return KF_NONODE;
    if (!EnsureOffsets(cur.get())) return KF_DAMAGED;
    int j = findsplt(cur.get());
    creatnab(cur.get(), eb.get(), j, level);
    uint8_t* cd = cur->data;
    uint8_t* ed = eb->data;
    SetNRight(ed, NRight(cd));
    SetNPrevLink(ed, n);
    SetNRight(cd, e);
    if (level == 0) AdjustSplit(f, n, j + 1, e);
    if (int w = NodeWrite(f, eb.get()); w != 0) return w;
    if (int w = NodeWrite(f, cur.get()); w != 0) return w;
    if (!EnsureOffsets(cur.get())) return KF_DAMAGED;
    uint8_t sep[256];
    bldikey(f, cd + cur->offs[j], level == 0, e, sep);
    if (int32_t r = NRight(ed); r != -1) {
      Pin rb;
      if (NodeRead(f, r, &rb) != 0) return KF_NONODE;
      SetNPrevLink(rb->data, e);
      if (int w = NodeWrite(f, rb.get()); w != 0) return w;
    }
    eb.Reset();
    Pin parent;
    int32_t pn;
    if (int r = readup(f, tree, level, &parent, &pn); r != 0) return r;
    int ppos = scanikey(parent.get(), n);
    if (ppos < 0) return KF_DAMAGED;
    addata(parent.get(), ppos, sep);
    cur = std::move(parent);
    n = pn;
    ++level;
  }
  if (int w = NodeWrite(f, cur.get()); w != 0) return w;
  if (split) {
    f.hdrDirty = true;
    f.pathTree = -1;  // the search path no longer describes the tree
  }
  return 0;
}

int addkey(KFCB* fcb, int mode, int index, const uint8_t* key, int klen, int32_t recptr, uint8_t piece,
           const uint8_t* data, int dlen) {
  FileState& f = F(fcb);
  Probe p{index, key, klen, recptr, piece};
  Pin leaf;
  int pos;
  if (treesrchAdd(f, p, 7 + klen + dlen, &leaf, &pos) != 0) return KF_DAMAGED;
  if (PieceNo(piece) == 0 && mode != 3) {
    bool exact = pos < NCount(leaf->data) && f.cmpWhole == 0;
    if ((mode == 1 || mode == 5) && !exact) return KF_NOTFOUND;
    if (mode == 4 && exact) return KF_NOTFOUND;
    if (exact && (mode == 1 || mode == 5) && ReplaceInPlace(fcb, leaf, pos, index, key, klen, recptr, piece, data, dlen))
      return NodeWrite(f, leaf.get());
    if (exact) {
      leaf.Reset();
      if (int rc = delkey(fcb, index, key, klen, recptr); rc != 0) return rc;
      if (treesrch(f, p, &leaf, &pos) != 0) return KF_DAMAGED;
    }
  }
  uint8_t entry[256];
  entry[0] = uint8_t(6 + klen + dlen);
  entry[kEntIndex] = uint8_t(index);
  entry[kEntPiece] = piece;
  St32(entry + kEntRecptr, recptr);
  std::memcpy(entry + kEntKey, key, size_t(klen));
  if (dlen > 0) std::memcpy(entry + kEntKey + klen, data, size_t(dlen));
  if (!EnsureOffsets(leaf.get())) return KF_DAMAGED;
  return insrtkey(fcb, std::move(leaf), pos, entry, klen);
}

namespace {

// The zero value of a key type, for a call without a key.
int ZeroKey(const FileState& f, int index, uint8_t* out) {
  int t = KeyTypeOf(f, index);
  std::memset(out, 0, 16);
  if (!ValidKeyType(t)) return 0;
  if (t == 0 || t == 1 || t == 2 || t == 8 || t >= 16) return 1;
  return KeyLenBounded(f, index, out, 16);
}

}  // namespace

int PrepareKey(const FileState& f, int index, const void* key, uint8_t* out, int* klen) {
  if (key == nullptr) {
    *klen = ZeroKey(f, index, out);
    return *klen > 0 ? 0 : KF_BADARG;
  }
  int k = cikeylen(f, index, static_cast<const uint8_t*>(key));
  if (k <= 0 || k > KF_MAXKEY) return KF_BADARG;
  KeyToFile(f, index, static_cast<const uint8_t*>(key), out, k);
  *klen = k;
  return 0;
}

int ___cadd(KFCB* fcb, int mode, int index, const void* key, int32_t recptr, const void* data, int32_t len) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  if (f.access != 2) return KF_READONLY;
  if (int rc = strtwrit(f); rc != 0) return rc;
  uint8_t k[256];
  int klen = 0;
  int rc = 0;
  if (index < 1 || index > 20 || len < 0 || (len > 0 && data == nullptr))
    rc = KF_BADARG;
  else if (PrepareKey(f, index, key, k, &klen) != 0)
    rc = KF_BADARG;
  else if (len > KF_MAXPIECES * (kPieceRoom - klen))
    rc = KF_BADARG;
  if (rc != 0) {
    endwrit(f);
    return rc;
  }
  if (mode != 5) _mclrlck(fcb, index);
  const auto* d = static_cast<const uint8_t*>(data);
  if (len == 0) {
    rc = addkey(fcb, mode, index, k, klen, recptr, 0x80, nullptr, 0);
  } else {
    const int room = kPieceRoom - klen;
    const int pieces = (len + room - 1) / room;
    for (int i = 0; i < pieces && rc == 0; ++i) {
      int off = i * room;
      int n = std::min(room, len - off);
      uint8_t piece = uint8_t(i | (i == pieces - 1 ? 0x80 : 0));
      rc = addkey(fcb, i == 0 ? mode : 3, index, k, klen, recptr, piece, d + off, n);
      if (rc != 0 && i > 0) delkey(fcb, index, k, klen, recptr);
    }
    if (rc == 0 && pieces > 1) {
      while (PieceNo(fcb->pieceByte) != 0)
        if (prevkey(fcb, index) != 0) break;
    }
  }
  int er = endwrit(f);
  return rc != 0 ? rc : er;
}

int AddRootImpl(KFCB* fcb, int index, int tree) {
  FileState& f = F(fcb);
  if (tree < 1 || tree > 20 || index < 1 || index > 20) return KF_BADARG;
  if (f.hdr.treeRoot[tree - 1] == 0 || f.hdr.treeLevels[tree - 1] == 0) {
    int32_t n;
    if (int rc = gtnwnde(f, &n); rc != 0) return rc == KF_BADFREE ? rc : KF_NONODE;
    f.hdr.treeLevels[tree - 1] = 1;
    f.hdr.treeRoot[tree - 1] = n;
    if (int rc = ciextend(f, 1); rc != 0) {
      f.hdr.treeLevels[tree - 1] = 0;
      f.hdr.treeRoot[tree - 1] = 0;
      return rc;
    }
    Pin b;
    if (NodeFresh(f, n, &b) != 0) return KF_NONODE;
    creatrt(b->data, 0);
    if (int rc = NodeWrite(f, b.get()); rc != 0) return rc;
  }
  f.hdr.treeMap[index - 1] = uint8_t(tree);
  f.pathTree = -1;
  return hdrupdte(f);
}

}  // namespace tsl::kf
