// The check of a keyed file: the repair that takes out-of-order entries out of the
// leaves (ccheck), and the verifier that reports the first inconsistency (bcheck).
#include <unistd.h>

#include <vector>

#include "repair_impl.h"
#include "vzk/os/file.h"

namespace tsl::kf {

// The probe takes everything from with except the piece byte, which comes from e itself, so pieces
// never decide the result. A 0 therefore means the same index, key and record pointer, whatever
// the two piece numbers are.
int EntryOrder::Compare(const uint8_t* e, const uint8_t* with) {
  Probe p{with[kEntIndex], with + kEntKey, EntryKeyLen(f_, with), EntRecptr(with), e[kEntPiece]};
  return cikeytest(f_, e, p);
}

// Tells whether e may follow the last accepted entry. After a complete record, or at the start, e
// must be piece 0 and sort strictly above the previous record, so a duplicate is refused. Inside a
// record it must be the same record with the next number: 0x00, 0x01, 0x82 is a sound run of
// three, the high bit of 0x82 marking the last piece.
bool EntryOrder::Fits(const uint8_t* e) {
  // Six bytes follow the length byte before any key: index, piece and a four-byte record pointer.
  if (e[0] < 6 || e[kEntIndex] < 1 || e[kEntIndex] > 20) return false;
  if (!have_ || LastPiece(prev_[kEntPiece])) {
    if (PieceNo(e[kEntPiece]) != 0) return false;
    return !have_ || Compare(e, prev_) > 0;
  }
  return Compare(e, prev_) == 0 && PieceNo(e[kEntPiece]) == PieceNo(prev_[kEntPiece]) + 1;
}

// Keeps copies, not pointers, because the node buffer that e lies in may be reused or shifted
// before the next comparison. end_ moves only on a last piece, so it holds the end of the last
// complete record while prev_ runs ahead through an open one.
void EntryOrder::Accept(const uint8_t* e) {
  std::memcpy(prev_, e, size_t(e[0]) + 1);
  have_ = true;
  if (LastPiece(e[kEntPiece])) {
    std::memcpy(end_, e, size_t(e[0]) + 1);
    haveEnd_ = true;
  }
}

// Called after a broken run was taken out: the next entry is then measured against the last
// complete record, not against pieces that are gone. Without such a record the order starts afresh
// and any well-formed piece 0 fits.
void EntryOrder::BackToRecordEnd() {
  if (haveEnd_) {
    std::memcpy(prev_, end_, size_t(end_[0]) + 1);
    have_ = true;
  } else {
    have_ = false;
  }
}

// Fills all 16 places: indexes 1 to 15, then an entry of zeros that ends the list. The mask keeps
// only the low five bits of each type byte, as KeyTypeOf does.
void DefsFromHeader(const Header& h, KINDEXDEF out[16]) {
  int n = 0;
  for (int i = 1; i <= 15; ++i) out[n++] = KINDEXDEF{uint8_t(i), uint8_t(h.keyType[i] & 31), nullptr};
  out[n] = KINDEXDEF{0, 0, nullptr};
}

// Copies the type bytes whole, for indexes 0 to 20. Once begun, the write phase is ended even if
// the header update fails, and the first failure is the one answered.
int CopyKeyTypes(KFCB* fcb, const Header& old) {
  FileState& f = F(fcb);
  if (int rc = strtwrit(f); rc != 0) return rc;
  for (int i = 0; i <= 20; ++i) f.hdr.keyType[i] = old.keyType[i];
  int rc = hdrupdte(f);
  int er = endwrit(f);
  return rc != 0 ? rc : er;
}

namespace {

struct Place {
  int32_t node;
  int pos;
};

class Repair {
 public:
  Repair(KFCB* fcb, KFCB* bad, KPROGRESSFN progress) : fcb_(fcb), f_(F(fcb)), bad_(bad), progress_(progress) {}

  int Run() {
    int result = 0;
    // Tree 0 is always walked; the others only when they have levels and a root. KF_BADENTRIES is
    // gathered in result and lets the remaining trees be repaired, while a nonzero code from Tree
    // ends the run at once.
    for (int tree = 0; tree <= 20; ++tree) {
      int32_t root;
      int levels;
      TreeRootLevels(f_, tree, &root, &levels);
      if (tree > 0 && (levels == 0 || root == 0)) continue;
      int rc = Tree(root, levels, &result);
      if (rc != 0) return rc;
    }
    return result;
  }

 private:
  // The callback gets the number of reads before this one, starting at 0. It may set stopFlag,
  // whose value then travels up as the result and ends the repair.
  int Progress() {
    if (progress_ != nullptr) progress_(fcb_, count_);
    ++count_;
    return fcb_->stopFlag;
  }

  // Leaves the entry offsets unchecked, which suffices for index nodes: the descent uses only
  // their level and left child.
  int ReadRaw(int32_t n, Pin* out) {
    if (int s = Progress(); s != 0) return s;
    return NodeRead(f_, n, out);
  }

  int Read(int32_t n, Pin* out) {
    if (int rc = ReadRaw(n, out); rc != 0) return rc;
    return EnsureOffsets(out->get()) ? 0 : KF_DAMAGED;
  }

  int SaveBad(const uint8_t* e) {  // cchecksavebad
    if (bad_ == nullptr) return 0;
    if (CopyableEntry(F(bad_), e) != 0) return KF_DAMAGED;
    return AddRawEntry(bad_, e);
  }

  // The entries of places (in entry order) go to the bad-entry file and leave their
  // leaves (ccheckdelete).
  int Take(const std::vector<Place>& places) {
    // All entries are saved before one is deleted, so a failed save leaves the leaves untouched.
    // The entry is copied out and the pin dropped first, since adding to the bad-entry file needs
    // pool buffers of its own.
    for (const Place& p : places) {
      Pin b;
      if (int rc = Read(p.node, &b); rc != 0) return rc;
      if (p.pos >= NCount(b->data)) return KF_DAMAGED;
      uint8_t e[256];
      std::memcpy(e, b->data + b->offs[p.pos], size_t(b->data[b->offs[p.pos]]) + 1);
      b.Reset();
      if (int rc = SaveBad(e); rc != 0) return rc;
    }
    // Deleting from last to first keeps the remaining positions valid: with places 3 and 4 in one
    // leaf, removing 3 first would move the entry at 4 down to 3.
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      Pin b;
      if (int rc = Read(it->node, &b); rc != 0) return rc;
      kdel(b.get(), it->pos);
      if (int rc = NodeWrite(f_, b.get()); rc != 0) return rc;
    }
    return 0;
  }

  // Walks down the left edge to the first leaf and then along the right links, testing each entry
  // against the order so far. Entries that do not fit are taken out, and the walk goes on in the
  // same leaf.
  int Tree(int32_t root, int levels, int* result) {
    Pin b;
    if (int rc = ReadRaw(root, &b); rc != 0) return rc;
    // A root that is not on the level the header gives cannot be walked: the tree is reported and
    // left as it is, and the other trees still get their turn.
    if (levels < 1 || NLevel(b->data) != levels - 1) {
      *result = KF_BADENTRIES;
      return 0;
    }
    int32_t n = root;
    for (int level = levels - 1; level > 0; --level) {
      n = NLeft(b->data);
      if (n < 0 || n >= f_.hdr.nodesPresent) return KF_DAMAGED;
      if (int rc = ReadRaw(n, &b); rc != 0) return rc;
    }
    b.Reset();
    EntryOrder order(f_);
    std::vector<Place> run;  // the pieces of the open record so far
    for (int hops = 0; n != -1; ++hops) {
      // A chain cannot have more leaves than the file has nodes, so passing that number means the
      // right links form a loop.
      if (hops > f_.hdr.nodesPresent) return KF_DAMAGED;
      if (int rc = Read(n, &b); rc != 0) return rc;
      if (NLevel(b->data) != 0) return KF_DAMAGED;
      int i = 0;
      while (i < NCount(b->data)) {
        if (!EnsureOffsets(b.get())) return KF_DAMAGED;
        const uint8_t* e = b->data + b->offs[i];
        if (order.Fits(e)) {
          order.Accept(e);
          // Earlier pieces of an open record may lie in earlier leaves, hence a node number with
          // each position. Once the last piece is accepted the record is sound and its places are
          // forgotten.
          if (LastPiece(e[kEntPiece])) run.clear(); else run.push_back(Place{n, i});
          ++i;
          continue;
        }
        *result = KF_BADENTRIES;
        std::vector<Place> take;
        // With no record open, only this entry is wrong: it is malformed, out of order, or a later
        // piece without its beginning.
        if (!order.InRun()) {
          take.push_back(Place{n, i});
        } else {
          // The open record is broken. An entry that starts a later record is sound
          // and is tested again; anything else belongs to the broken run.
          take = run;
          bool startsLater = PieceNo(e[kEntPiece]) == 0 && e[0] >= 6 && e[kEntIndex] >= 1 &&
                             e[kEntIndex] <= 20 && order.Prev() != nullptr;
          if (startsLater) {
            // A second order is primed with the broken record's last accepted piece, marked as a
            // last piece, as if that record were complete. Fits then answers whether e starts a
            // record that sorts after it.
            EntryOrder probe(f_);
            uint8_t last[256];
            std::memcpy(last, order.Prev(), size_t(order.Prev()[0]) + 1);
            last[kEntPiece] |= 0x80;
            probe.Accept(last);
            startsLater = probe.Fits(e);
          }
          if (!startsLater) take.push_back(Place{n, i});
        }
        // Counts the entries taken from this leaf ahead of i, since those behind i move down by
        // that many. With pieces at 3 and 4 and i at 5, i becomes 3: the entry tested again if it
        // was kept, or the one after it if it was taken too.
        int shift = 0;
        for (const Place& p : take)
          if (p.node == n && p.pos < i) ++shift;
        b.Reset();
        if (int rc = Take(take); rc != 0) return rc;
        run.clear();
        order.BackToRecordEnd();
        i -= shift;
        // The deletions changed the leaf, so it is read again with fresh offsets before the loop
        // looks at its count.
        if (int rc = Read(n, &b); rc != 0) return rc;
      }
      n = NRight(b->data);
      b.Reset();
    }
    return 0;
  }

  KFCB* fcb_;
  FileState& f_;
  KFCB* bad_;
  KPROGRESSFN progress_;
  int32_t count_ = 0;
};

// ---- The verifier ------------------------------------------------------------------

class Verify {
 public:
  Verify(KFCB* fcb, KPROGRESSFN progress) : fcb_(fcb), f_(F(fcb)), progress_(progress) {}

  int Run() {
    if (int rc = Header(); rc != 0) return rc;
    for (int tree = 0; tree <= 20; ++tree) {
      int32_t root;
      int levels;
      TreeRootLevels(f_, tree, &root, &levels);
      if (tree > 0 && (levels == 0 || root == 0)) continue;
      if (int rc = Tree(root, levels); rc != 0) return rc;
    }
    return FreeList();
  }

 private:
  // Notes the code and node for the caller and answers -1, so each check can return its result
  // directly and the first failure found is the one that stays.
  int Fail(int code, int32_t node) {
    fcb_->checkCode = code;
    fcb_->checkNode = node;
    return -1;
  }

  int Read(int32_t n, Pin* out) {
    if (progress_ != nullptr) progress_(fcb_, count_);
    ++count_;
    // A stop asked for by the callback is passed on as its own value, without a check code, so it
    // can be told from an inconsistency.
    if (fcb_->stopFlag != 0) return fcb_->stopFlag;
    if (n < 0 || NodeRead(f_, n, out) != 0) return Fail(KF_CK_READ, n);
    return 0;
  }

  int Header() {  // bcheckhdr
    const auto& h = f_.hdr;
    auto bad = [&] { return Fail(KF_CK_HEADER, -1); };
    if (h.levels0 < 1 || h.levels0 >= kMaxLevels || h.freeHead < -1 || h.nodesPresent < h.hwm ||
        h.root0 < 0 || h.root0 >= h.hwm)
      return bad();
    uint8_t raw[4];
    if (fileSeek(f_, 72, 0, 0) == 0 && ciread(f_, raw, 4) == 0 && Ld32(raw) > 100) return bad();
    for (int i = 0; i < 20; ++i) {
      // The map holds tree numbers counted from 1, with 0 for the main tree, while treeLevels and
      // treeRoot count from 0: a map value of 3 is looked up in slot 2.
      int t = h.treeMap[i];
      if (t > 20) return bad();
      if (t > 0 && (h.treeLevels[t - 1] == 0 || h.treeRoot[t - 1] <= 0)) return bad();
      if (h.treeLevels[i] >= kMaxLevels) return bad();
      if (h.treeLevels[i] > 0 && (h.treeRoot[i] <= 0 || h.treeRoot[i] >= h.hwm)) return bad();
    }
    // A change a writer never finished, not yet taken back.
    if (f_.log.hot) return Fail(KF_CK_HEADER, -1);
    // Nodes past the high-water mark hold writes of a phase that never committed.
    if (const int32_t n = FirstUncommittedNode(f_); n >= 0) return Fail(KF_CK_HEADER, n);
    return 0;
  }

  // bchecknde: the node's own bytes.
  int Node(const uint8_t* d, int32_t n, bool leaf) {
    // The free-byte count fixes where the entries must end. With 16346 free bytes, end is 18 +
    // 16366 - 16346 = 38, so the entries have to fill bytes 18 to 37 exactly.
    const int free = NFree(d);
    if (free < 0 || free > kEntryArea) return Fail(KF_CK_FREEBYTES, n);
    const int cnt = NCount(d);
    // The smallest entry takes 7 bytes, its length byte included, and 16366 / 7 = 2338.
    if (cnt > kMaxEntries) return Fail(KF_CK_ENTRIES, n);
    const int end = kEntryStart + kEntryArea - free;
    int off = kEntryStart;
    for (int i = 0; i < cnt; ++i) {
      if (off >= end) return Fail(KF_CK_ENTRIES, n);
      const uint8_t* e = d + off;
      if (e[0] < 6 || e[kEntIndex] < 1 || e[kEntIndex] > 20) return Fail(KF_CK_ENTRY, n);
      if (off + e[0] + 1 > end) return Fail(KF_CK_ENTRIES, n);
      if (leaf) {
        // What is left of the entry after its six fixed bytes and the key is data. A length of 20
        // with a 10-byte key leaves 4 data bytes; a negative rest means that the key runs past the
        // entry.
        int k = EntryKeyLen(f_, e);
        if (k <= 0 || e[0] - 6 - k < 0) return Fail(KF_CK_DATALEN, n);
      } else {
        // An index entry is 10 bytes plus the key, so 11 holds the shortest key of one byte. The
        // child fills the last four: with a length of 14 they are bytes 11 to 14.
        if (e[0] < 11) return Fail(KF_CK_ENTRY, n);
        int32_t c = Ld32(e + e[0] - 3);
        if (c < 0 || c >= f_.hdr.hwm) return Fail(KF_CK_CHILD, n);
      }
      off += e[0] + 1;
    }
    if (off != end) return Fail(KF_CK_ENTRIES, n);
    // Free space must be zero, a state that kdel keeps by clearing the bytes it frees.
    for (int i = end; i < kNodeSize; ++i)
      if (d[i] != 0) return Fail(KF_CK_ENTRIES, n);
    if (!leaf && (NLeft(d) < 0 || NLeft(d) >= f_.hdr.hwm)) return Fail(KF_CK_CHILD, n);
    if (NRight(d) == NPrevLink(d) && NRight(d) != -1) return Fail(KF_CK_SIBLINGS, n);
    if (NRight(d) < -1) return Fail(KF_CK_RIGHT, n);
    if (NPrevLink(d) < -1) return Fail(KF_CK_LEFT, n);
    return 0;
  }

  int IndexNode(const uint8_t* d, int32_t n) {
    // Every leaf with entries causes a descent from the root, so the same index nodes come by
    // again and again. seen_ lets each be checked byte by byte once per tree.
    if (n >= 0 && size_t(n) < seen_.size() && seen_[size_t(n)]) return 0;
    if (int rc = Node(d, n, false); rc != 0) return rc;
    if (n >= 0 && size_t(n) < seen_.size()) seen_[size_t(n)] = true;
    return 0;
  }

  // Separator e against a leaf entry: <0, 0, >0 in the full entry order.
  int SepCompare(const uint8_t* sep, const uint8_t* e) {
    // Compares by index, key value, record pointer and piece number, in that order. The last-piece
    // bit is left out, and a separator's key length is its length byte less 10.
    Probe p{e[kEntIndex], e + kEntKey, EntryKeyLen(f_, e), EntRecptr(e), e[kEntPiece]};
    if (sep[kEntIndex] != p.index) return sep[kEntIndex] > p.index ? 1 : -1;
    int type = KeyTypeOf(f_, p.index);
    int v = cikeycmp(f_, p.index, type, sep + kEntKey, sep[0] - 10, p.key, p.klen);
    if (v != 0) return v;
    if (EntRecptr(sep) != p.recptr) return EntRecptr(sep) > p.recptr ? 1 : -1;
    int a = PieceNo(sep[kEntPiece]), b = PieceNo(p.piece);
    return a == b ? 0 : (a > b ? 1 : -1);
  }

  // Whether n lies to the right of `from` on its level (children that hold only empty
  // leaves are passed over by the walk).
  bool RightOf(int32_t from, int32_t n, int level) {
    int32_t at = from;
    // The hop limit ends the walk on looped links, and a node that cannot be read or lies on
    // another level ends it with false.
    for (int hops = 0; hops < 4096 && at != -1; ++hops) {
      Pin b;
      if (at < 0 || NodeRead(f_, at, &b) != 0 || NLevel(b->data) != level) return false;
      at = NRight(b->data);
      if (at == n) return true;
    }
    return false;
  }

  // treecheck: the last entry of leaf `leaf` is found again from the root.
  int Search(int32_t root, int levels, const uint8_t* e, int32_t leaf) {
    // path and right hold, by level, the nodes of this descent and their right neighbours. They
    // replace those of the previous leaf only when the whole descent succeeds.
    std::vector<int32_t> path(size_t(levels), -1), right(size_t(levels), -1);
    int32_t n = root;
    for (int level = levels - 1; level >= 0; --level) {
      Pin b;
      if (int rc = Read(n, &b); rc != 0) return rc;
      const uint8_t* d = b->data;
      if (NLevel(d) != level) return Fail(KF_CK_LEVEL, n);
      if (level > 0 && IndexNode(d, n) != 0) return -1;
      path[size_t(level)] = n;
      right[size_t(level)] = NRight(d);
      // Leaves are searched from left to right, so on each index level the descent must use the
      // same node as last time or one to its right. The direct neighbour is tried first, as
      // RightOf has to read nodes.
      if (!prevPath_.empty() && level > 0) {
        int32_t was = prevPath_[size_t(level)];
        if (n != was && n != prevRight_[size_t(level)] && !RightOf(was, n, level)) return Fail(KF_CK_LEFT, n);
      }
      if (level == 0) {
        // The descent must end in the leaf the entry was read from; otherwise the separators above
        // lead searches astray.
        if (n != leaf) return Fail(KF_CK_ENTRY, leaf);
        break;
      }
      if (!EnsureOffsets(b.get())) return Fail(KF_CK_ENTRIES, n);
      // m counts the separators below e, and the child belongs to the last of them, or is the left
      // child when there are none. With separators 10, 20 and 30, an entry 25 goes to the child of
      // 20, and an entry equal to 20 to the child of 10.
      int cnt = NCount(d), m = 0;
      while (m < cnt && SepCompare(d + b->offs[m], e) < 0) ++m;
      int32_t child = m == 0 ? NLeft(d) : Ld32(d + b->offs[m - 1] + d[b->offs[m - 1]] - 3);
      if (child < 0 || child >= f_.hdr.hwm) return Fail(KF_CK_CHILD, n);
      n = child;
    }
    prevPath_ = std::move(path);
    prevRight_ = std::move(right);
    return 0;
  }

  int Tree(int32_t root, int levels) {
    // Paths and seen marks belong to one tree; left over from another, they would make sound nodes
    // look out of place or skip their checks.
    prevPath_.clear();
    prevRight_.clear();
    seen_.assign(size_t(std::max(f_.hdr.nodesPresent, 0)), false);
    Pin b;
    if (progress_ != nullptr) progress_(fcb_, count_);
    ++count_;
    if (fcb_->stopFlag != 0) return fcb_->stopFlag;
    if (root < 0 || NodeRead(f_, root, &b) != 0 || NLevel(b->data) != levels - 1) return Fail(KF_CK_ROOT, root);
    int32_t n = root;
    // Goes down the left edge, where each child must lie exactly one level lower, to reach the
    // first leaf.
    for (int level = levels - 1; level > 0; --level) {
      if (IndexNode(b->data, n) != 0) return -1;
      int32_t child = NLeft(b->data);
      if (child < 0 || child >= f_.hdr.hwm) return Fail(KF_CK_CHILD, n);
      if (int rc = Read(child, &b); rc != 0) return rc;
      if (NLevel(b->data) != level - 1) return Fail(KF_CK_LEVEL, child);
      n = child;
    }
    EntryOrder order(f_);
    // Each leaf's back link must name the leaf the walk came from, and the first leaf's must be
    // -1.
    int32_t before = -1;
    for (int hops = 0; n != -1; ++hops) {
      if (hops > f_.hdr.nodesPresent) return Fail(KF_CK_RIGHT, n);
      // The first leaf, or a root that is itself a leaf, is already in b from the descent.
      if (hops > 0) {
        if (int rc = Read(n, &b); rc != 0) return rc;
        if (NLevel(b->data) != 0) return Fail(KF_CK_RIGHT, before);
      }
      const uint8_t* d = b->data;
      if (int rc = Node(d, n, true); rc != 0) return rc;
      if (NPrevLink(d) != before) return Fail(KF_CK_LEFT, n);
      if (!EnsureOffsets(b.get())) return Fail(KF_CK_ENTRIES, n);
      const int cnt = NCount(d);
      if (cnt > 0) {
        for (int i = 0; i < cnt; ++i) {  // bcheckscanlnde
          const uint8_t* e = d + b->offs[i];
          if (!order.Fits(e)) return Fail(KF_CK_ORDER, n);
          order.Accept(e);
        }
        // The last entry is copied and the leaf unpinned before Search, which reads nodes from the
        // root down and needs buffers for them.
        uint8_t last[256];
        std::memcpy(last, d + b->offs[cnt - 1], size_t(d[b->offs[cnt - 1]]) + 1);
        int32_t next = NRight(d);
        b.Reset();
        if (int rc = Search(root, levels, last, n); rc != 0) return rc;
        before = n;
        n = next;
      } else {
        // An empty leaf has nothing to order or search for, but it stays in the chain, so the next
        // leaf must link back to it.
        before = n;
        n = NRight(d);
        b.Reset();
      }
    }
    // The chain ended inside a record whose last piece never came.
    if (order.InRun()) return Fail(KF_CK_ORDER, before);
    return 0;
  }

  int FreeList() {
    int32_t n = f_.hdr.freeHead;
    for (int steps = 0; n != -1; ++steps) {
      // Free nodes hang together by their right links, ending at -1. More steps than there are
      // nodes means that the list loops.
      if (steps > f_.hdr.nodesPresent) return Fail(KF_CK_FREENODE, n);
      Pin b;
      if (int rc = Read(n, &b); rc != 0) return rc;
      const uint8_t* d = b->data;
      if (NLevel(d) != -1 || NLeft(d) != -1 || NPrevLink(d) != -1 || NCount(d) != 0 || NFree(d) != kEntryArea)
        return Fail(KF_CK_FREENODE, n);
      // A free node has to be zero throughout its entry area, not just empty by its counts.
      for (int i = kEntryStart; i < kNodeSize; ++i)
        if (d[i] != 0) return Fail(KF_CK_FREENODE, n);
      n = NRight(d);
    }
    return 0;
  }

  KFCB* fcb_;
  FileState& f_;
  KPROGRESSFN progress_;
  int32_t count_ = 0;
  std::vector<int32_t> prevPath_, prevRight_;
  std::vector<bool> seen_;
};

// The leaf entries of a node as far as its bytes hold together.
template <class Fn>
int EachEntry(const uint8_t* d, Fn&& fn) {
  const int free = NFree(d);
  if (NLevel(d) != 0 || free < 0 || free > kEntryArea) return 0;
  const int end = kEntryStart + kEntryArea - free;
  // Stops quietly before the first entry that would run past the used area, so a torn node gives
  // up its readable part. A nonzero answer from fn ends the walk and is passed on.
  for (int i = 0, off = kEntryStart; i < NCount(d) && off < end && off + d[off] + 1 <= end; ++i) {
    if (int rc = fn(d + off); rc != 0) return rc;
    off += d[off] + 1;
  }
  return 0;
}

// The leaves a writer killed in a phase left past the header's high-water mark: their
// entries go to the bad-entry file, and those nodes are zeros again (the file is cut back
// to the nodes the header counts, and grows over zeros).
// KF_BADENTRIES when there were any, 0 when there were none.
int CutUncommitted(KFCB* fcb, KFCB* bad) {
  FileState& f = F(fcb);
  const int32_t first = FirstUncommittedNode(f);
  if (first == -2) return KF_DAMAGED;
  if (first < 0) return 0;
  std::vector<uint8_t> node(kNodeSize + kBufSlack);
  for (int32_t n = first;; ++n) {
    // The first node that cannot be read ends the loop. Saving comes before the cut, so a failed
    // save leaves the nodes in the file.
    if (diskread(f, node.data(), n) != 0) break;
    if (bad == nullptr) continue;
    int rc = EachEntry(node.data(), [&](const uint8_t* e) {
      // Entries that cannot be copied and those of index 16 are passed over; only a failed add
      // counts as damage.
      return CopyableEntry(F(bad), e) == 0 && e[kEntIndex] != 16 && AddRawEntry(bad, e) != 0 ? KF_DAMAGED : 0;
    });
    if (rc != 0) return rc;
  }
  // Cutting and then growing again turns the dropped nodes into zeros. With first 10 and 12 nodes
  // present, the file is cut to 164864 bytes and grown to 197632, so nodes 10 and 11 read as
  // zeros.
  int e = vzk::os::TruncateFile(f.fd, off_t(NodeOffset(first)));
  if (e == 0 && first < f.hdr.nodesPresent) e = vzk::os::TruncateFile(f.fd, off_t(NodeOffset(f.hdr.nodesPresent)));
  if (e != 0) {
    f.osError = e;
    return KF_DAMAGED;
  }
  // Nodes the file no longer holds as the log last had them: their next change goes into
  // the log whole.
  if (++f.log.gen == 0) f.log.gen = 1;
  f.log.hdrBased = 0;
  return KF_BADENTRIES;
}

// Changes the log holds that the file may not are rolled forward. What the nodes they
// touch held as the file lay that the file then no longer holds goes to the bad-entry
// file. KF_BADENTRIES when the file held anything else before, 0 when it did not, or a
// failure.
int RollForward(KFCB* fcb, KFCB* bad) {
  FileState& f = F(fcb);
  LogContents c;
  if (LogLoad(f, &c) != 1) {
    f.log.hot = false;
    return 0;
  }
  std::vector<std::vector<uint8_t>> leaves;  // as the file held them
  std::vector<uint8_t> node(kNodeSize + kBufSlack);
  // The old leaves are read before LogApply writes over them, since their entries cannot be had
  // from the file afterwards.
  for (int32_t n : c.order)
    if (diskread(f, node.data(), n) == 0 && NLevel(node.data()) == 0 && NCount(node.data()) > 0) leaves.push_back(node);
  bool changed = false;
  if (int rc = LogApply(f, c, &changed); rc != 0) return rc;
  if (!changed) return 0;
  for (const auto& d : leaves) {
    if (bad == nullptr) break;
    int rc = EachEntry(d.data(), [&](const uint8_t* e) {
      bool held = true;
      if (CopyableEntry(F(bad), e) != 0 || e[kEntIndex] == 16) return 0;
      // Looked up after the roll-forward, so an entry that merely moved to another leaf counts as
      // held and is not reported as lost.
      if (HoldsRawEntry(f, e, &held) != 0) return KF_DAMAGED;
      return held ? 0 : AddRawEntry(bad, e);
    });
    if (rc != 0) return rc;
  }
  return KF_BADENTRIES;
}

}  // namespace
}  // namespace tsl::kf

using namespace tsl::kf;

int ccheck(const char* file, const char* badFile) {
  if (file == nullptr || badFile == nullptr) return KF_BADARG;
  return _ccheck(file, badFile, nullptr, nullptr);
}

int _ccheck(const char* file, const char* badFile, const KINDEXDEF* defs, KPROGRESSFN progress) {
  if (file == nullptr) return KF_BADARG;
  // Refused before the checked file is opened, so that it stays as it was.
  if (badFile != nullptr && access(badFile, F_OK) == 0) return KF_EXISTS;
  KFCB fcb;
  if (int rc = RepairOpen(&fcb, file, 2, defs, false); rc != 0) return rc;
  fcb.stopFlag = 0;
  FileState& f = F(&fcb);
  KFCB bad;
  if (badFile != nullptr) {
    if (int rc = bcreate(&bad, badFile, 'E', 1, defs); rc != 0) {
      mclose(&fcb);
      return rc;
    }
    // Raw entries are stored as they lie in the checked file, so the bad-entry file needs the same
    // key types to measure and compare their keys.
    if (int rc = CopyKeyTypes(&bad, f.hdr); rc != 0) {
      mclose(&bad);
      mclose(&fcb);
      return rc;
    }
  }
  KFCB* badp = badFile != nullptr ? &bad : nullptr;
  // One write phase on each file spans the whole repair. If the second cannot start, the first is
  // ended again before both files are closed.
  int rc = strtwrit(f);
  if (rc == 0 && badp != nullptr) {
    rc = strtwrit(F(badp));
    if (rc != 0) endwrit(f);
  }
  bool tookBack = false;
  if (rc == 0 && f.log.hot) {
    const int t = RollForward(&fcb, badp);
    tookBack = t == KF_BADENTRIES;
    // Both phases are ended here because the nonzero rc skips the block below, which would
    // otherwise end them.
    if (t != 0 && !tookBack) {
      endwrit(f);
      if (badp != nullptr) endwrit(F(badp));
      rc = t;
    }
  }
  if (rc == 0) {
    Repair r(&fcb, badp, progress);
    rc = r.Run();
    if (rc == 0 && tookBack) rc = KF_BADENTRIES;
    if (rc == 0 || rc == KF_BADENTRIES) {
      // Comes after the trees are repaired, and only if that went through. Any nonzero answer, a
      // failure or KF_BADENTRIES, replaces the repair's result.
      const int t = CutUncommitted(&fcb, badp);
      if (t != 0) rc = t;
    }
    int er = endwrit(f);
    if (badp != nullptr) {
      int eb = endwrit(F(badp));
      if (er == 0) er = eb;
    }
    if (rc == 0) rc = er;
  }
  int c1 = mclose(&fcb);
  int c2 = badp != nullptr ? mclose(badp) : 0;
  if (rc == 0) rc = c1 != 0 ? c1 : c2;
  return rc;
}

int bcheck(KFCB* fcb) { return _bcheck(fcb, nullptr); }

// Needs an open handle. An inconsistency gives -1, with checkCode and checkNode telling what and
// where; both are reset first, so that an earlier check's findings do not linger.
int _bcheck(KFCB* fcb, KPROGRESSFN progress) {
  if (checkpsp(fcb) != 'O') return KF_NOTOPEN;
  FileState& f = F(fcb);
  fcb->stopFlag = 0;
  fcb->checkCode = 0;
  fcb->checkNode = -1;
  // A read phase keeps writers out while the file is walked, and changes nothing.
  if (strtread(f) != 0) return fcb->lastResult = KF_NOPHASE;
  int rc;
  {
    Verify v(fcb, progress);
    rc = v.Run();
  }
  int er = endread(f);
  if (rc == 0) rc = er;
  return fcb->lastResult = rc;
}
