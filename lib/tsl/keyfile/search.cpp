// Tree search, the cursors of the indexes and reading a record's data across pieces.
#include <algorithm>
#include <bit>

#include "engine.h"

namespace tsl::kf {
namespace {

// The first place below n where the bytes of a and b differ or a's byte is NUL (n when
// there is none), eight bytes at a time.
inline int FirstEvent(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      const uint64_t diff = x ^ y;
      // Marks the NUL bytes of x; the lowest mark is always a true NUL.
      const uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
      if ((diff | zero) != 0) {
        const int d = diff != 0 ? std::countr_zero(diff) >> 3 : 8;
        const int z = zero != 0 ? std::countr_zero(zero) >> 3 : 8;
        return i + std::min(d, z);
      }
    }
  }
  while (i < n && a[i] == b[i] && a[i] != 0) ++i;
  return i;
}

// Compare entry e (a leaf entry, or a separator when !leaf) with the probe.
inline int EntryTest(FileState& f, const uint8_t* e, const Probe& p, int type, bool leaf) {
  int ei = e[kEntIndex];
  if (ei != p.index) {
    int r = ei > p.index ? 1 : -1;
    f.cmpValue = r;
    return r;
  }
  if (f.findEdge != 0) {
    int r = f.findEdge == -1 ? 1 : -1;
    f.cmpValue = r;
    return r;
  }
  int v;
  switch (type) {  // the numeric types need no length
    case 3: case 5: {
      int32_t a = Ld32(e + kEntKey), b = Ld32(p.key);
      v = a < b ? -1 : (a > b ? 1 : 0);
      break;
    }
    case 4: {
      int a = Ld16s(e + kEntKey), b = Ld16s(p.key);
      v = a < b ? -1 : (a > b ? 1 : 0);
      break;
    }
    case 10: {
      int a = Ld16(e + kEntKey), b = Ld16(p.key);
      v = a < b ? -1 : (a > b ? 1 : 0);
      break;
    }
    case 0: {
      // Text, as the key layer compares it, without its calls: a stored leaf value runs
      // to its first NUL (empty without one in its room), a separator is its bytes.
      const uint8_t* a = e + kEntKey;
      if (leaf) {
        // One pass over both, to the first difference or the value's end.
        const int room = e[0] - 6;
        if (room <= 0) {
          v = p.klen > 0 ? -1 : 0;
          break;
        }
        const int n = std::min(room, p.klen);
        const int i = FirstEvent(a, p.key, n);
        if (i < n) {
          if (a[i] == p.key[i]) {  // both end here
            v = i + 1 < p.klen ? -1 : (i + 1 > p.klen ? 1 : 0);
          } else if (a[i] == 0) {
            v = -1;
          } else {
            // The bytes decide, unless the value has no NUL in its room (empty then).
            int j = i + 1;
            while (j < room && a[j] != 0) ++j;
            v = j < room ? (a[i] < p.key[i] ? -1 : 1) : -1;
          }
        } else if (n == room) {
          v = p.klen > 0 ? -1 : 0;  // no NUL in the room: empty
        } else {
          int j = n;
          while (j < room && a[j] != 0) ++j;
          v = j == room ? (p.klen > 0 ? -1 : 0) : 1;
        }
        break;
      }
      const int k = std::max(0, e[0] - 10);
      const int m = std::min(k, p.klen);
      int r = m > 0 ? std::memcmp(a, p.key, size_t(m)) : 0;
      v = r != 0 ? (r < 0 ? -1 : 1) : (k < p.klen ? -1 : (k > p.klen ? 1 : 0));
      break;
    }
    case 1: {
      // Case-blind text, compared here as the key layer compares it: a stored value
      // runs to its first NUL, and one without a NUL in its room counts as empty.
      const uint8_t* a = e + kEntKey;
      int room = leaf ? e[0] - 6 : e[0] - 10;
      if (room <= 0 || (leaf && a[room - 1] != 0)) {
        int k = leaf ? KeyLenBounded(f, ei, a, room) : room;
        v = cikeycmp(f, ei, type, a, k < 0 ? 0 : k, p.key, p.klen);
        break;
      }
      const int n = std::min(room, p.klen);
      v = 0;
      int i = 0;
      for (; i < n; ++i) {
        int x = a[i], y = p.key[i];
        if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        if (x != y) {
          v = x < y ? -1 : 1;
          break;
        }
        if (x == 0) break;
      }
      if (i == n) {
        // No difference up to the shorter: the lengths decide (a leaf value's length
        // runs to its NUL, which lies beyond here).
        int alen = room;
        if (leaf) alen = int(strnlen(reinterpret_cast<const char*>(a), size_t(room))) + 1;
        v = alen < p.klen ? -1 : (alen > p.klen ? 1 : 0);
      }
      break;
    }
    default: {
      int k = leaf ? KeyLenBounded(f, ei, e + kEntKey, e[0] - 6) : e[0] - 10;
      if (k < 0) k = 0;
      v = cikeycmp(f, ei, type, e + kEntKey, k, p.key, p.klen);
    }
  }
  f.cmpValue = v;
  if (v != 0) return v;
  int32_t rp = EntRecptr(e);
  if (rp != p.recptr) return rp > p.recptr ? 1 : -1;
  int a = PieceNo(e[kEntPiece]), b = PieceNo(p.piece);
  return a == b ? 0 : (a > b ? 1 : -1);
}

// First entry of the node not less than the probe (or the count); leaves f.cmpWhole and
// f.cmpValue describing the entry answered.
int FirstNotLess(FileState& f, Buf* b, const Probe& p, int type, bool leaf) {
  int cnt = NCount(b->data);
  if (cnt == 0) {
    f.cmpWhole = f.cmpValue = 1;
    return 0;
  }
  // Ascending additions land after the last entry: try it first.
  int r = EntryTest(f, b->data + b->offs[cnt - 1], p, type, leaf);
  if (r < 0) {
    f.cmpWhole = f.cmpValue = -1;
    return cnt;
  }
  int lo = 0, hi = cnt - 1;
  int hiWhole = r, hiValue = f.cmpValue;
  // A leaf whose last entry has the probe's key part (the record images, duplicates) is
  // ordered by record number from its first entry with that key on: when the first has it
  // too, every entry has, and the probe's number places it about where it lies (records
  // mostly numbered one after another). Two tests there usually settle it; the search
  // below finishes whatever they leave.
  if (leaf && cnt >= 8 && hiValue == 0) {
    const int32_t z = EntRecptr(b->data + b->offs[cnt - 1]);
    const int m0 = EntryTest(f, b->data + b->offs[0], p, type, leaf);
    if (m0 >= 0) {
      f.cmpWhole = m0;
      return 0;
    }
    lo = 1;
    const int32_t a = EntRecptr(b->data + b->offs[0]);
    if (f.cmpValue == 0 && z > a && p.recptr > a && p.recptr <= z) {
      const int g = std::clamp(1 + int((int64_t(p.recptr) - a - 1) * (cnt - 1) / (int64_t(z) - a)), 1, cnt - 1);
      const int m = EntryTest(f, b->data + b->offs[g], p, type, leaf);
      if (m >= 0) {
        hi = g;
        hiWhole = m;
        hiValue = f.cmpValue;
        const int m1 = EntryTest(f, b->data + b->offs[g - 1], p, type, leaf);
        if (m1 < 0) {
          lo = g;
        } else {
          hi = g - 1;
          hiWhole = m1;
          hiValue = f.cmpValue;
        }
      } else {
        lo = g + 1;
        if (lo < hi) {
          const int m1 = EntryTest(f, b->data + b->offs[lo], p, type, leaf);
          if (m1 >= 0) {
            hi = lo;
            hiWhole = m1;
            hiValue = f.cmpValue;
          } else {
            ++lo;
          }
        }
      }
    }
  }
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int m = EntryTest(f, b->data + b->offs[mid], p, type, leaf);
    if (m >= 0) {
      hi = mid;
      hiWhole = m;
      hiValue = f.cmpValue;
    } else {
      lo = mid + 1;
    }
  }
  f.cmpWhole = hiWhole;
  f.cmpValue = hiValue;
  return lo;
}

int ReadChecked(FileState& f, int32_t n, Pin* out) {
  if (NodeRead(f, n, out) != 0) return KF_DAMAGED;
  if (!EnsureOffsets(out->get())) return KF_DAMAGED;
  return 0;
}

// The child of an index node for the probe, following right links past nodes that
// were split after their parent was read.
int scaniptr(FileState& f, Pin* node, int32_t* n, const Probe& p, int type, int32_t* child) {
  for (int hops = 0;; ++hops) {
    Buf* b = node->get();
    int cnt = NCount(b->data);
    int m = FirstNotLess(f, b, p, type, false);
    if (m == cnt && NRight(b->data) != -1 && hops < 1000000) {
      int level = NLevel(b->data);
      int32_t r = NRight(b->data);
      Pin next;
      if (int rc = ReadChecked(f, r, &next); rc != 0) return rc;
      if (NLevel(next->data) != level) return KF_DAMAGED;
      *node = std::move(next);
      *n = r;
      continue;
    }
    *child = m == 0 ? NLeft(b->data) : EntChild(b->data + b->offs[m - 1]);
    return *child < 0 ? KF_DAMAGED : 0;
  }
}

}  // namespace

int cikeytest(FileState& f, const uint8_t* e, const Probe& p) {
  return EntryTest(f, e, p, KeyTypeOf(f, p.index), true);
}

int gtroot(const FileState& f, int index, int32_t* root, int* levels, int* tree) {
  int t = (index >= 1 && index <= 20) ? f.hdr.treeMap[index - 1] : (index == -1 ? f.curTree : 0);
  if (t > 20) return -1;
  *tree = t;
  if (t == 0) {
    *root = f.hdr.root0;
    *levels = f.hdr.levels0;
  } else {
    *root = f.hdr.treeRoot[t - 1];
    *levels = f.hdr.treeLevels[t - 1];
  }
  return 0;
}

void ptroot(FileState& f, int tree, int32_t root) {
  if (tree == 0) f.hdr.root0 = root; else f.hdr.treeRoot[tree - 1] = root;
}

void ptlevels(FileState& f, int tree, int levels) {
  if (tree == 0) f.hdr.levels0 = levels; else f.hdr.treeLevels[tree - 1] = uint8_t(levels);
}

Cursor& xlockcuradr(FileState& f, int index) {
  Cursor& c = f.cursors[size_t(index)];
  if (!c.present) {
    c = Cursor{};
    c.present = true;
    f.cursorsPresent |= uint32_t{1} << index;
  }
  return c;
}

void SaveCursor(FileState& f, Cursor& c, const uint8_t* e, int32_t node, int pos, int keyLen) {
  c.node = node;
  c.pos = pos;
  c.stale = false;
  c.reached = e[kEntIndex];
  c.recptr = EntRecptr(e);
  c.piece = e[kEntPiece];
  int k = keyLen >= 0 ? keyLen : EntryKeyLen(f, e);
  c.keyLen = k < kMaxKeyStore ? k : 0;
  std::memcpy(c.key, e + kEntKey, size_t(c.keyLen));
}

void setnull(KFCB* fcb) {
  fcb->recptr = 0;
  fcb->pieceByte = 0;
  fcb->dataLen = 0;
  fcb->curKeyLen = 0;
  fcb->curDataPos = 0;
  fcb->curEntry[0] = 0;
}

void SetCurrent(KFCB* fcb, const uint8_t* e, int, int keyLen) {
  FileState& f = F(fcb);
  int k = keyLen >= 0 ? keyLen : EntryKeyLen(f, e);
  int d = e[0] - 6 - k;
  if (d < 0) d = 0;
  KeyToNative(f, e[kEntIndex], e + kEntKey, fcb->curEntry, k);
  std::memcpy(fcb->curEntry + k, e + kEntKey + k, size_t(d));
  fcb->curKeyLen = k;
  fcb->curDataPos = k;
  fcb->dataLen = d;
  fcb->recptr = EntRecptr(e);
  fcb->pieceByte = e[kEntPiece];
}

int treesrch(FileState& f, const Probe& p, Pin* leaf, int* pos) {
  int32_t root;
  int levels, tree;
  if (gtroot(f, p.index, &root, &levels, &tree) != 0) return KF_DAMAGED;
  if (levels < 1 || levels > kMaxLevels) return KF_DAMAGED;
  f.curTree = tree;
  const int type = KeyTypeOf(f, p.index);
  Cursor& c = xlockcuradr(f, p.index);

  // Fast path: the rightmost leaf of the last search of this index, when the probe lies
  // beyond all of its entries.
  if (f.pathTree == tree && f.lastIndex == p.index && f.lastLeaf >= 0) {
    Pin b;
    if (ReadChecked(f, f.lastLeaf, &b) == 0 && NRight(b->data) == -1 && NCount(b->data) > 0 &&
        NLevel(b->data) == 0) {
      int cnt = NCount(b->data);
      int at = FirstNotLess(f, b.get(), p, type, true);
      if (at == cnt) {
        c.node = f.lastLeaf;
        c.pos = at;
        c.reached = p.index;
        *pos = at;
        *leaf = std::move(b);
        return 0;
      }
    }
  }

  int32_t n = root;
  Pin b;
  if (int rc = ReadChecked(f, n, &b); rc != 0) return rc;
  int level = NLevel(b->data);
  if (level != levels - 1) return KF_DAMAGED;
  while (level > 0) {
    int32_t child;
    if (int rc = scaniptr(f, &b, &n, p, type, &child); rc != 0) return rc;
    f.path[level] = n;
    Pin cb;
    if (int rc = ReadChecked(f, child, &cb); rc != 0) return rc;
    if (NLevel(cb->data) != level - 1) return KF_DAMAGED;
    b = std::move(cb);
    n = child;
    --level;
  }
  f.path[0] = n;
  f.pathTree = tree;
  int at = FirstNotLess(f, b.get(), p, type, true);
  f.lastIndex = p.index;
  f.lastLeaf = n;
  if (at < NCount(b->data)) {
    SaveCursor(f, c, b->data + b->offs[at], n, at);
  } else {
    c.node = n;
    c.pos = at;
    c.reached = p.index;
  }
  *pos = at;
  *leaf = std::move(b);
  return 0;
}

namespace {

uint64_t HintHash(const Probe& p) {
  uint64_t h = 1469598103934665603ull ^ uint64_t(p.index);
  for (int i = 0; i < p.klen; ++i) {
    h ^= p.key[i];
    h *= 1099511628211ull;
  }
  return h ^ (h >> 31);
}

}  // namespace

int treesrchAdd(FileState& f, const Probe& p, int need, Pin* leaf, int* pos) {
  int32_t root;
  int levels, tree;
  if (gtroot(f, p.index, &root, &levels, &tree) != 0) return KF_DAMAGED;
  const uint64_t h = HintHash(p);
  FileState::LeafHint& hint = f.leafHints[h % f.leafHints.size()];
  if (hint.node >= 0 && hint.hash == h && hint.gen == f.refreshGen && hint.tree == tree && f.findEdge == 0) {
    Pin b;
    if (ReadChecked(f, hint.node, &b) == 0 && NLevel(b->data) == 0 && NFree(b->data) >= need &&
        NCount(b->data) >= 2) {
      const int type = KeyTypeOf(f, p.index);
      const int cnt = NCount(b->data);
      // Where the last add of the value ended is tried first: the probe's place is the
      // first entry not less than it, after one that is less. Adds of other values in
      // the leaf since then move it on by a few places, so a few more are tried.
      int at = -1;
      if (int g = hint.pos; g > 0 && g <= cnt && EntryTest(f, b->data + b->offs[g - 1], p, type, true) < 0) {
        for (const int stop = std::min(cnt, g + 16); g < stop; ++g) {
          const int m = EntryTest(f, b->data + b->offs[g], p, type, true);
          if (m >= 0) {
            at = g;
            f.cmpWhole = m;  // f.cmpValue is m's already
            break;
          }
        }
        if (at < 0 && g == cnt) {
          at = cnt;
          f.cmpWhole = f.cmpValue = -1;
        }
      }
      if (at < 0) at = FirstNotLess(f, b.get(), p, type, true);
      // Entries of the index on both sides within this leaf: the probe's place is here,
      // since a leaf holds a run of the tree's order. Past the last entry of the tree's
      // last leaf (ascending record numbers) it is too.
      const bool inside = at > 0 && at < cnt && b->data[b->offs[at - 1] + kEntIndex] == p.index;
      const bool treeEnd = at == cnt && NRight(b->data) == -1 && b->data[b->offs[cnt - 1] + kEntIndex] == p.index;
      if (inside || treeEnd) {
        f.curTree = tree;
        f.path[0] = hint.node;
        f.pathTree = -1;
        f.lastIndex = p.index;
        f.lastLeaf = hint.node;
        Cursor& c = xlockcuradr(f, p.index);
        if (inside) {
          SaveCursor(f, c, b->data + b->offs[at], hint.node, at);
        } else {
          c.node = hint.node;
          c.pos = at;
          c.reached = p.index;
        }
        hint.pos = at + 1;  // after the entry about to be added
        *pos = at;
        *leaf = std::move(b);
        return 0;
      }
    }
  }
  if (int rc = treesrch(f, p, leaf, pos); rc != 0) return rc;
  hint = FileState::LeafHint{h, f.refreshGen, (*leaf)->node, tree, *pos + 1};
  return 0;
}

bool PastTreeEnd(FileState& f, const Probe& p) {
  int32_t root;
  int levels, tree;
  if (gtroot(f, p.index, &root, &levels, &tree) != 0) return false;
  const uint64_t h = HintHash(p);
  const FileState::LeafHint& hint = f.leafHints[h % f.leafHints.size()];
  if (hint.node < 0 || hint.hash != h || hint.gen != f.refreshGen || hint.tree != tree) return false;
  Pin b;
  if (ReadChecked(f, hint.node, &b) != 0) return false;
  const uint8_t* d = b->data;
  const int cnt = NCount(d);
  if (NLevel(d) != 0 || NRight(d) != -1 || cnt == 0) return false;
  // A leaf without a right sibling that holds the index's entries is its tree's last.
  const uint8_t* last = d + b->offs[cnt - 1];
  return last[kEntIndex] == p.index && EntryTest(f, last, p, KeyTypeOf(f, p.index), true) < 0;
}

namespace {

// Entry after (node, pos), crossing to right siblings past empty leaves.
int NextEntry(FileState& f, int32_t node, int pos, Pin* out, int32_t* outNode, int* outPos) {
  Pin b;
  if (int rc = ReadChecked(f, node, &b); rc != 0) return rc;
  if (pos < 0) pos = 0;
  while (pos >= NCount(b->data)) {
    int32_t r = NRight(b->data);
    if (r == -1) return KF_NOTFOUND;
    Pin nb;
    if (int rc = ReadChecked(f, r, &nb); rc != 0) return rc;
    b = std::move(nb);
    node = r;
    pos = 0;
  }
  *out = std::move(b);
  *outNode = node;
  *outPos = pos;
  return 0;
}

// Entry before (node, pos), crossing to left siblings past empty leaves.
int PrevEntry(FileState& f, int32_t node, int pos, Pin* out, int32_t* outNode, int* outPos) {
  Pin b;
  if (int rc = ReadChecked(f, node, &b); rc != 0) return rc;
  if (pos >= NCount(b->data)) pos = NCount(b->data) - 1;
  while (pos < 0) {
    int32_t l = NPrevLink(b->data);
    if (l == -1) return KF_NOTFOUND;
    Pin nb;
    if (int rc = ReadChecked(f, l, &nb); rc != 0) return rc;
    b = std::move(nb);
    node = l;
    pos = NCount(b->data) - 1;
  }
  *out = std::move(b);
  *outNode = node;
  *outPos = pos;
  return 0;
}

int SetParm(FileState& f) {
  if (f.cmpWhole == 0) return 0;
  if (f.cmpValue == 0) return 1;
  return 2;
}

}  // namespace

int findkey(KFCB* fcb, const Probe& p) {
  FileState& f = F(fcb);
  Pin b;
  int pos;
  if (treesrch(f, p, &b, &pos) != 0) return KF_DAMAGED;
  Cursor& c = xlockcuradr(f, p.index);
  int32_t node = c.node;
  if (pos >= NCount(b->data)) {
    Pin nb;
    int32_t nn;
    int np;
    int rc = NextEntry(f, node, pos, &nb, &nn, &np);
    if (rc == KF_NOTFOUND) {
      // Nothing at or after the probe: stand after the last entry.
      f.cmpWhole = f.cmpValue = -1;
      c.node = node;
      c.pos = NCount(b->data) - 1;
      c.noCurrent = true;
      c.reached = p.index + 1;
      setnull(fcb);
      return KF_NOTFOUND;
    }
    if (rc != 0) return KF_DAMAGED;
    f.cmpWhole = cikeytest(f, nb->data + nb->offs[np], p);
    b = std::move(nb);
    node = nn;
    pos = np;
  }
  const uint8_t* e = b->data + b->offs[pos];
  SaveCursor(f, c, e, node, pos);
  c.noCurrent = false;
  SetCurrent(fcb, e, 0);
  return SetParm(f);
}

void RefindCursor(FileState& f, int index) {
  Cursor& c = xlockcuradr(f, index);
  if (!c.stale) return;
  c.stale = false;
  if (c.node < 0 || c.reached != index) return;
  uint8_t key[kMaxKeyStore];
  std::memcpy(key, c.key, size_t(c.keyLen));
  Probe p{index, key, c.keyLen, c.recptr, c.piece};
  Pin leaf;
  int pos;
  if (treesrch(f, p, &leaf, &pos) != 0 || !EnsureOffsets(leaf.get())) {
    c.node = -1;
    c.noCurrent = true;
    return;
  }
  const bool exact = pos < NCount(leaf->data) && cikeytest(f, leaf->data + leaf->offs[pos], p) == 0;
  if (exact && !c.noCurrent) {
    SaveCursor(f, c, leaf->data + leaf->offs[pos], c.node, pos);
  } else {
    // The entry went away (or the cursor stood in a gap): stand before the first entry
    // that is not less than it.
    c.pos = pos - 1;
    c.noCurrent = true;
  }
  c.reached = index;
}

int nextkey(KFCB* fcb, int index) {
  FileState& f = F(fcb);
  RefindCursor(f, index);
  Cursor& c = xlockcuradr(f, index);
  if (c.node < 0) return KF_NOTFOUND;
  Pin b;
  int32_t nn;
  int np;
  int rc = NextEntry(f, c.node, c.pos + 1, &b, &nn, &np);
  if (rc == KF_NOTFOUND) {
    // Past the last entry of the tree: the cursor stays behind the entry it left.
    Pin cb;
    if (ReadChecked(f, c.node, &cb) == 0 && !c.noCurrent) {
      c.pos = std::min(c.pos, NCount(cb->data) - 1);
      c.noCurrent = true;
    }
    c.reached = index + 1;
    setnull(fcb);
    return KF_NOTFOUND;
  }
  if (rc != 0) return rc;
  const uint8_t* e = b->data + b->offs[np];
  SaveCursor(f, c, e, nn, np);
  c.noCurrent = false;
  SetCurrent(fcb, e, 0);
  return 0;
}

int prevkey(KFCB* fcb, int index) {
  FileState& f = F(fcb);
  RefindCursor(f, index);
  Cursor& c = xlockcuradr(f, index);
  if (c.node < 0) return KF_NOTFOUND;
  int from = c.pos - 1;
  if (c.noCurrent && c.pos >= 0) from = c.pos;
  Pin b;
  int32_t nn;
  int np;
  int rc = PrevEntry(f, c.node, from, &b, &nn, &np);
  if (rc == KF_NOTFOUND) {
    c.pos = -1;
    c.noCurrent = true;
    c.reached = index - 1;
    setnull(fcb);
    return KF_NOTFOUND;
  }
  if (rc != 0) return rc;
  const uint8_t* e = b->data + b->offs[np];
  SaveCursor(f, c, e, nn, np);
  c.noCurrent = false;
  SetCurrent(fcb, e, 0);
  return 0;
}

int cicurkey(KFCB* fcb, int index) {
  FileState& f = F(fcb);
  RefindCursor(f, index);
  Cursor& c = xlockcuradr(f, index);
  Pin b;
  if (c.noCurrent || c.node < 0 || ReadChecked(f, c.node, &b) != 0 || c.pos < 0 ||
      c.pos >= NCount(b->data)) {
    setnull(fcb);
    return KF_NOTFOUND;
  }
  SetCurrent(fcb, b->data + b->offs[c.pos], 0);
  return 0;
}

int cigetdata(KFCB* fcb, int index, void* buf, int32_t room) {
  FileState& f = F(fcb);
  fcb->placed = 0;
  fcb->totalLen = 0;
  if ((fcb->dataLen == 0 && LastPiece(fcb->pieceByte)) || room <= 0 || buf == nullptr) return 0;
  if (fcb->pieceByte == 0x80) {  // the whole record in one piece
    int32_t fit = std::min(fcb->dataLen, room);
    std::memcpy(buf, fcb->curEntry + fcb->curDataPos, size_t(fit));
    fcb->placed = fit;
    fcb->totalLen = fcb->dataLen;
    return 0;
  }
  if (int rc = strtread(f); rc != 0) return KF_NOPHASE;
  Cursor saved = xlockcuradr(f, index);
  uint8_t savedEntry[sizeof fcb->curEntry];
  std::memcpy(savedEntry, fcb->curEntry, sizeof savedEntry);
  const int32_t sRec = fcb->recptr, sLen = fcb->dataLen, sKey = fcb->curKeyLen, sPos = fcb->curDataPos;
  const uint8_t sPiece = fcb->pieceByte;

  int rc = PieceNo(fcb->pieceByte) == 0 ? 0 : KF_BADPIECES;
  auto* out = static_cast<uint8_t*>(buf);
  int32_t copied = 0, counted = 0;
  for (;;) {
    int32_t d = fcb->dataLen;
    int32_t fit = std::min(d, room - copied);
    if (fit > 0) {
      std::memcpy(out + copied, fcb->curEntry + fcb->curDataPos, size_t(fit));
      copied += fit;
    }
    counted += d;
    if (LastPiece(fcb->pieceByte)) break;
    int prevNo = PieceNo(fcb->pieceByte);
    if (nextkey(fcb, index) != 0 || PieceNo(fcb->pieceByte) != prevNo + 1 ||
        fcb->recptr != sRec || fcb->curKeyLen != sKey ||
        std::memcmp(fcb->curEntry, savedEntry, size_t(sKey)) != 0) {
      rc = KF_BADPIECES;
      break;
    }
  }
  f.cursors[size_t(index)] = saved;
  std::memcpy(fcb->curEntry, savedEntry, sizeof savedEntry);
  fcb->recptr = sRec;
  fcb->dataLen = sLen;
  fcb->curKeyLen = sKey;
  fcb->curDataPos = sPos;
  fcb->pieceByte = sPiece;
  fcb->placed = copied;
  fcb->totalLen = counted;
  int er = endread(f);
  return rc != 0 ? rc : er;
}

void AdjustInsert(FileState& f, int index, int32_t node, int d) {
  // The cursors in use among those of indexes 1 to 20.
  for (uint32_t m = f.cursorsPresent & ~uint32_t{1}; m != 0; m &= m - 1) {
    const int i = std::countr_zero(m);
    Cursor& c = f.cursors[size_t(i)];
    if (!c.present || c.node != node) continue;
    // A cursor that stands between entries d - 1 and d keeps its side of the new entry:
    // entries of lower indexes go before it, of higher ones after it.
    if (c.pos >= d || (c.noCurrent && c.pos == d - 1 && index < i)) ++c.pos;
  }
}

void AdjustDelete(FileState& f, int, int32_t node, int d) {
  // The cursors in use among those of indexes 1 to 20.
  for (uint32_t m = f.cursorsPresent & ~uint32_t{1}; m != 0; m &= m - 1) {
    const int i = std::countr_zero(m);
    Cursor& c = f.cursors[size_t(i)];
    if (!c.present || c.node != node) continue;
    if (c.pos > d || (c.pos == d && c.noCurrent)) {
      --c.pos;
    } else if (c.pos == d) {
      --c.pos;
      c.noCurrent = true;
    }
  }
}

void AdjustSplit(FileState& f, int32_t c0, int b, int32_t e) {
  // The cursors in use among those of indexes 1 to 20.
  for (uint32_t m = f.cursorsPresent & ~uint32_t{1}; m != 0; m &= m - 1) {
    const int i = std::countr_zero(m);
    Cursor& c = f.cursors[size_t(i)];
    if (c.present && c.node == c0 && c.pos >= b) {
      c.node = e;
      c.pos -= b;
    }
  }
}

}  // namespace tsl::kf
