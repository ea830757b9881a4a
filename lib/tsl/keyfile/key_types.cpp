// Key types: stored length, order, next greater value and byte order of key values.
#include <bit>
#include <climits>

#include "engine.h"

namespace tsl::kf {
namespace {

// Gives key values their length, order, next value and stored byte order, chosen by type number.
// SimpleLen measures one simple value, and the length calls as well as the segment walks in
// comparing, raising and flipping step by it, so they agree on where a segment ends. Type 8 is a
// counted value whose bytes hold a run of simple values described by the file's segment list. A
// length of 0 means the value does not fit or its type is unknown.
int FixedLen(int t) {
  switch (t) {
    case 3: case 5: case 6: return 4;
    case 4: case 10: return 2;
    case 7: return 8;
    case 9: return 6;
    default: return 0;
  }
}

bool Counted(int t) { return t == 2 || t == 8 || (t >= 16 && t <= 20); }

// Length of one value of a simple type (not 8) at v, at most avail bytes; 0 if it does
// not fit.
int SimpleLen(int t, const uint8_t* v, int avail) {
  if (avail <= 0) return 0;
  if (t == 0 || t == 1) {
    int n = int(strnlen(reinterpret_cast<const char*>(v), size_t(avail)));
    // The terminator belongs to the length: "ab" gives 3 when 3 bytes are available, but 0 when
    // only 2 are, since no terminator was found within them.
    return n == avail ? 0 : n + 1;
  }
  if (Counted(t)) return v[0] + 1 <= avail ? v[0] + 1 : 0;
  int k = FixedLen(t);
  return k <= avail ? k : 0;
}

template <class T>
int Sign(T a, T b) {
  // Comparing avoids the overflow that subtracting would cause for pairs such as INT32_MIN and 1.
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareSimple(int t, const uint8_t* a, int alen, const uint8_t* b, int blen) {
  switch (t) {
    case 0: {
      int n = std::min(alen, blen);
      int r = std::memcmp(a, b, size_t(n));
      return r != 0 ? (r < 0 ? -1 : 1) : Sign(alen, blen);
    }
    case 1: {
      int n = std::min(alen, blen);
      for (int i = 0; i < n; ++i) {
        int x = a[i], y = b[i];
        // Only the letters A to Z are folded, so "Ab" and "aB" are equal keys.
        if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
      }
      return Sign(alen, blen);
    }
    case 2: case 8: case 16: case 17: case 18: case 19: case 20: {
      // The count byte is capped by the bytes really present: a count of 9 in a 4-byte value
      // compares 3 bytes.
      int na = alen > 0 ? std::min(int(a[0]), alen - 1) : 0;
      int nb = blen > 0 ? std::min(int(b[0]), blen - 1) : 0;
      int r = std::memcmp(a + 1, b + 1, size_t(std::min(na, nb)));
      return r != 0 ? (r < 0 ? -1 : 1) : Sign(na, nb);
    }
    case 3: case 5: return Sign(Ld32(a), Ld32(b));
    // Type 4 is signed and type 10 unsigned: the bytes FF FF read as -1 here and as 65535 there.
    case 4: return Sign(Ld16s(a), Ld16s(b));
    case 6: return Sign(LdFloat(a), LdFloat(b));
    case 7: return Sign(LdDouble(a), LdDouble(b));
    case 9: {
      // These six bytes are ordered from the first byte on, which is why FlipValue leaves type 9
      // alone.
      int r = std::memcmp(a, b, 6);
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case 10: return Sign(Ld16(a), Ld16(b));
    default: return 0;
  }
}

int CompareSegmented(const std::vector<Segment>& segs, const uint8_t* a, int alen, const uint8_t* b,
                     int blen) {
  if (segs.empty()) return CompareSimple(2, a, alen, b, blen);
  int ra = alen > 0 ? std::min(int(a[0]), alen - 1) : 0;
  int rb = blen > 0 ? std::min(int(b[0]), blen - 1) : 0;
  const uint8_t* pa = a + 1;
  const uint8_t* pb = b + 1;
  for (const Segment& s : segs) {
    // Running out of segments on either side counts as equal, so a probe holding just the first
    // segment matches each value that begins with it.
    if (ra <= 0 || rb <= 0) return 0;
    int la = SimpleLen(s.type, pa, ra);
    int lb = SimpleLen(s.type, pb, rb);
    if (la == 0 || lb == 0) return 0;
    int r = CompareSimple(s.type, pa, la, pb, lb);
    if (r != 0) return s.desc ? -r : r;
    pa += la;
    ra -= la;
    pb += lb;
    rb -= lb;
  }
  return 0;
}

void Swap(uint8_t* p, int n) {
  for (int i = 0; i < n / 2; ++i) std::swap(p[i], p[n - 1 - i]);
}

// Numeric values are stored little-endian; on a big-endian machine they turn round.
void FlipValue(const FileState& f, int index, int t, uint8_t* v, int len) {
  if constexpr (std::endian::native == std::endian::little) {
    (void)f, (void)index, (void)t, (void)v, (void)len;
  } else {
    if (t == 8) {
      const auto& segs = f.segs[size_t(index)];
      int rem = len > 0 ? std::min(int(v[0]), len - 1) : 0;
      uint8_t* p = v + 1;
      for (const Segment& s : segs) {
        int l = SimpleLen(s.type, p, rem);
        if (l == 0) break;
        if (FixedLen(s.type) != 0 && s.type != 9) Swap(p, l);
        p += l;
        rem -= l;
      }
    } else if (FixedLen(t) != 0 && t != 9) {
      Swap(v, FixedLen(t));
    }
  }
}

void IncrSimple(int t, uint8_t* v, int* len) {
  switch (t) {
    case 0: case 1: {
      int n = *len - 1;
      // Text grows by a byte 0x01, the smallest that can precede the terminator: "ab" of length 3
      // becomes "ab\x01" of length 4. The buffer needs room for one byte past *len.
      if (*len >= KF_MAXKEY) return;
      v[n] = 0x01;
      v[n + 1] = 0;
      ++*len;
      return;
    }
    case 2: case 16: case 17: case 18: case 19: case 20: {
      if (*len >= KF_MAXKEY || v[0] == 255) return;
      v[*len] = 0;
      ++v[0];
      ++*len;
      return;
    }
    case 3: case 5: {
      int32_t x = Ld32(v);
      // The largest value stays as it is; wrapping round would make it the smallest.
      if (x != INT32_MAX) St32(v, x + 1);
      return;
    }
    case 4: St16(v, uint16_t(Ld16(v) + 1)); return;
    case 10: St16(v, uint16_t(Ld16(v) + 1)); return;
    case 6: {
      float x = LdFloat(v) + 1.0f;
      uint32_t u;
      std::memcpy(&u, &x, 4);
      St32(v, u);
      return;
    }
    case 7: {
      double x = LdDouble(v) + 1.0;
      uint64_t u;
      std::memcpy(&u, &x, 8);
      St32(v, uint32_t(u));
      St32(v + 4, uint32_t(u >> 32));
      return;
    }
    default: return;
  }
}

}  // namespace

bool ValidKeyType(int t) { return (t >= 0 && t <= 10) || (t >= 16 && t <= 20); }

int KeyLenBounded(const FileState& f, int index, const uint8_t* v, int avail) {
  int t = KeyTypeOf(f, index);
  if (v == nullptr || !ValidKeyType(t)) return 0;
  // Type 8 is measured by its count byte alone, without looking at its segments.
  return SimpleLen(t, v, avail);
}

int cikeylen(const FileState& f, int index, const uint8_t* v) {
  // A caller's key comes without a length, so this bound limits the search for a terminator. It is
  // one above the limit, so a text key one byte too long is still measured and PrepareKey can
  // refuse it.
  return KeyLenBounded(f, index, v, KF_MAXKEY + 1);
}

int cikeycmp(FileState& f, int index, int type, const uint8_t* stored, int slen, const uint8_t* probe,
             int plen) {
  if (type == 8) return CompareSegmented(f.segs[size_t(index)], stored, slen, probe, plen);
  if (!ValidKeyType(type)) {
    // The 0 returned here does not mean equal keys; the error fields tell the two cases apart.
    f.badIndex = index;
    f.lastError = -1;
    f.osError = 1;
    return 0;
  }
  return CompareSimple(type, stored, slen, probe, plen);
}

int incrkeyval(FileState& f, int index, int type, uint8_t* value, int* len) {
  if (type != 8) {
    IncrSimple(type, value, len);
    return 0;
  }
  const auto& segs = f.segs[size_t(index)];
  if (segs.empty()) {
    IncrSimple(2, value, len);
    return 0;
  }
  int rem = std::min(int(value[0]), *len - 1);
  int off = 1;
  int lastOff = -1, lastType = 0, lastLen = 0;
  for (const Segment& s : segs) {
    int l = SimpleLen(s.type, value + off, rem);
    if (l == 0) break;
    lastOff = off;
    lastType = s.type;
    lastLen = l;
    off += l;
    rem -= l;
  }
  if (lastOff < 0) return 0;
  int seglen = lastLen;
  IncrSimple(lastType, value + lastOff, &seglen);
  int grow = seglen - lastLen;
  // With segments of types 4 and 0, the value 5, 07 00, "ab" and its terminator has length 6. Its
  // last segment grows from 3 to 4 bytes, so the count becomes 6 and the length 7. Fixed-size
  // segments change in place and leave both alone.
  if (grow > 0 && lastOff + lastLen == *len) {
    value[0] = uint8_t(value[0] + grow);
    *len += grow;
  }
  return 0;
}

void KeyToFile(const FileState& f, int index, const uint8_t* in, uint8_t* out, int len) {
  std::memcpy(out, in, size_t(len));
  FlipValue(f, index, KeyTypeOf(f, index), out, len);
}

void KeyToNative(const FileState& f, int index, const uint8_t* in, uint8_t* out, int len) {
  // Reversing bytes twice restores them, so the same flip serves both directions; on a
  // little-endian machine both are plain copies.
  std::memcpy(out, in, size_t(len));
  FlipValue(f, index, KeyTypeOf(f, index), out, len);
}

int EntryKeyLen(const FileState& f, const uint8_t* e) {
  // The first byte counts what follows it: 6 bytes of index, piece and pointer, then key and data.
  // With 20 there and a type 3 key, 14 bytes are available, 4 are key and 10 are data.
  int avail = e[0] - 6;
  int k = KeyLenBounded(f, e[kEntIndex], e + kEntKey, avail);
  return k;
}

}  // namespace tsl::kf
