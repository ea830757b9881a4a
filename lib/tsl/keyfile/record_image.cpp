// Record images, their check values, the keys of a record and record numbers.
#include "tsl/keyfile/record_image.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine.h"
#include "record_keys.h"

using namespace tsl::kf;

namespace {

constexpr uint8_t kEmptyKey[2] = {0, 0};

// 'N' and 'E' mean that a field has no key, the same two values chkktype accepts without looking
// at an index.
bool Keyed(const fielddesc& d) { return d.keyType != 'N' && d.keyType != 'E'; }

// Decides whether an unkeyed field is worth room in the image. Numbers count as empty when zero,
// strings when the first byte is zero; a 'B' field counts by size alone, so a block of zero bytes
// is still stored.
bool HoldsSomething(const fielddesc& d) {
  const auto* b = static_cast<const uint8_t*>(d.buffer);
  switch (d.type) {
    case 'B': return d.size > 0;
    case 'D': { double v; std::memcpy(&v, b, 8); return v != 0.0; }
    case 'F': { float v; std::memcpy(&v, b, 4); return v != 0.0f; }
    case 'H': case 'U': return b[0] != 0 || b[1] != 0;
    case 'I': case 'L': return Ld32(b) != 0;
    case 'M': for (int i = 0; i < 6; ++i) if (b[i] != 0) return true; return false;
    case 'S': return d.size > 0 && b[0] != 0;
    default: return false;
  }
}

// A keyed field is stored even when empty, because delkeylist and chgkeylist rebuild the old key
// from the image, and KeyOfValue refuses most keys whose field is not there.
bool Stored(const fielddesc& d) {
  if (d.type == 'X' || d.type == 'E') return false;
  return Keyed(d) || HoldsSomething(d);
}


uint16_t Sum(const uint8_t* image, int32_t len, bool asSigned) {
  // Every step doubles the sum so far: a byte 16 or more places before the end has been
  // doubled out of the 16 bits, and only the last 15 bytes decide the value.
  uint16_t s = 0;
  // The first four bytes hold the descriptor check and the sum itself, so the sum starts at 4. A
  // last byte 0xFF adds 2 * -1 = 0xFFFE when taken as signed and 2 * 255 = 0x01FE when not, which
  // is why the two readings give different sums.
  for (int32_t i = std::max<int32_t>(4, len - 15); i < len; ++i) {
    int b = asSigned ? int(int8_t(image[i])) : int(image[i]);
    s = uint16_t(2 * (int(s) + b));
  }
  return s;
}

}  // namespace

namespace tsl::kf {

// Counts the elements before the closing 'E'. The cap keeps each position within a signed 16-bit
// number, the form in which WalkImage reads it and where -1 marks the end.
int ElementCount(const fielddesc* dl) {
  int n = 0;
  while (dl[n].type != 'E' && n < 32767) ++n;
  return n;
}

// Zero means no fixed width: 'S' and 'B' carry their own length, 'X' and 'E' have no value.
int FieldWidth(char type) {
  switch (type) {
    case 'D': return 8;
    case 'F': case 'I': case 'L': return 4;
    case 'H': case 'U': return 2;
    case 'M': return 6;
    default: return 0;
  }
}

// The result points into the caller's buffer and is good only as long as that buffer is. A
// string's length leaves out its closing zero and never exceeds d.size.
FieldValue ValueOfBuffer(const fielddesc& d) {
  const auto* b = static_cast<const uint8_t*>(d.buffer);
  FieldValue v{true, b, 0};
  if (d.type == 'S') v.len = d.size > 0 ? int(strnlen(reinterpret_cast<const char*>(b), d.size)) : 0;
  else if (d.type == 'B') v.len = d.size;
  else v.len = FieldWidth(d.type);
  if (d.type == 'X' || d.type == 'E') v.stored = false;
  return v;
}

// Calls fn for each stored field. After five header bytes comes a run of position and value,
// closed by position -1: a lone 4-byte number makes 5 + 2 + 4 + 2 = 13 bytes. Each step is checked
// against len before it reads, and the values handed to fn point into the image.
int WalkImage(const uint8_t* image, int32_t len, const fielddesc* dl,
              const std::function<int(int, const FieldValue&)>& fn) {
  const int n = ElementCount(dl);
  int32_t off = 5;
  int prev = -1;
  for (;;) {
    if (off + 2 > len) return KF_DLISTCHANGED;
    int pos = Ld16s(image + off);
    off += 2;
    if (pos == -1) return 0;
    // Positions must rise, so no field comes twice and fn sees them in list order.
    if (pos < 0 || pos >= n || pos <= prev) return KF_DLISTCHANGED;
    prev = pos;
    FieldValue v{true, nullptr, 0};
    const char t = dl[pos].type;
    if (t == 'B') {
      if (off + 2 > len) return KF_DLISTCHANGED;
      v.len = Ld16(image + off);
      off += 2;
      if (off + v.len > len) return KF_DLISTCHANGED;
      v.p = image + off;
      off += v.len;
    } else if (t == 'S') {
      v.p = image + off;
      v.len = int(strnlen(reinterpret_cast<const char*>(v.p), size_t(len - off)));
      // Without a closing zero strnlen stops at len - off, so reaching len means the string runs
      // past the image.
      if (off + v.len >= len) return KF_DLISTCHANGED;
      off += v.len + 1;
    } else {
      v.len = FieldWidth(t);
      if (v.len == 0 || off + v.len > len) return KF_DLISTCHANGED;
      v.p = image + off;
      off += v.len;
    }
    if (int rc = fn(pos, v); rc != 0) return rc;
  }
}

// Joins the values that get returns for the segments of the index into one key. out[0] is the
// length of what follows: the string "AB" and a 4-byte number give 3 + 4 = 7 there, and a key of 8
// bytes in all.
int SegmentedKey(FileState& f, const fielddesc* dl, int pos, const std::function<FieldValue(int)>& get,
                 uint8_t* out) {
  const int n = ElementCount(dl);
  if (pos < 0 || pos >= n) return KF_NOFIELD;
  const int index = dl[pos].index;
  if (index < 1 || index > 20) return KF_BADSEGMENTS;
  const auto& segs = f.segs[size_t(index)];
  if (segs.empty()) return KF_BADSEGMENTS;
  int total = 0;
  uint8_t* w = out + 1;
  for (const Segment& s : segs) {
    const int limit = s.maxLen == 0 ? 242 : s.maxLen;
    // A segment whose field is outside the list or not stored stays in the key as an empty one: a
    // lone zero byte, a zero count, or a full width of zeros.
    FieldValue v = (s.field >= 0 && s.field < n) ? get(s.field) : FieldValue{false, nullptr, 0};
    const int t = s.type;
    if (t == 0 || t == 1) {
      int c = v.stored ? std::min(v.len, limit) : 0;
      if (total + c + 1 >= 241) return KF_TOOLONG;
      if (c > 0) std::memcpy(w, v.p, size_t(c));
      w[c] = 0;
      w += c + 1;
      total += c + 1;
    } else if (t == 2 || (t >= 16 && t <= 20)) {
      // Counted segments put the length in front instead of a zero behind, so their bytes may
      // include zeros.
      int c = v.stored ? std::min(v.len, limit) : 0;
      if (total + c + 1 >= 241) return KF_TOOLONG;
      *w = uint8_t(c);
      if (c > 0) std::memcpy(w + 1, v.p, size_t(c));
      w += c + 1;
      total += c + 1;
    } else {
      int width = 0;
      switch (t) {
        case 3: case 5: case 6: width = 4; break;
        case 4: case 10: width = 2; break;
        case 7: width = 8; break;
        case 9: width = 6; break;
        default: return KF_BADSEGMENTS;
      }
      // Clearing first pads a value shorter than the segment: two bytes in a segment of four leave
      // two zeros behind them.
      std::memset(w, 0, size_t(width));
      if (v.stored && v.p != nullptr) std::memcpy(w, v.p, size_t(std::min(width, v.len)));
      w += width;
      total += width;
    }
    if (total >= 242) return KF_TOOLONG;
  }
  out[0] = uint8_t(total);
  return 0;
}

// The key of a keyed field from its value, by the key type of its index.
int KeyOfValue(FileState& f, const fielddesc* dl, int pos, const FieldValue& v,
               const std::function<FieldValue(int)>& get, bool adding, uint8_t* out, int* outLen) {
  const fielddesc& d = dl[pos];
  int kt = d.keyType == 'S' ? 0 : d.keyType;
  // A segmented key draws its values through get, so the field that carries it need not be stored
  // itself; an 'X' element can serve.
  if (kt == 8) {
    if (int rc = SegmentedKey(f, dl, pos, get, out); rc != 0) return rc;
    *outLen = out[0] + 1;
    return 0;
  }
  if (!v.stored) return KF_NOFIELD;
  if (kt == 2 || (kt >= 16 && kt <= 20)) {
    int c = v.len;
    // With adding set, a value that is too long is an error; otherwise it is cut, so a key to be
    // deleted or compared can still be formed. A value of 242 bytes is refused in the first case
    // and becomes 241 in the second.
    if (c > 241) {
      if (adding) return KF_TOOLONG;
      c = 241;
    }
    out[0] = uint8_t(c);
    if (c > 0) std::memcpy(out + 1, v.p, size_t(c));
    *outLen = c + 1;
    return 0;
  }
  int c = std::min(v.len, KF_MAXKEY);
  if (c > 0) std::memcpy(out, v.p, size_t(c));
  if (kt == 0 || kt == 1) {
    // One place is kept for the closing zero, so a string key holds at most KF_MAXKEY - 1 bytes of
    // text.
    if (c >= KF_MAXKEY) {
      if (adding) return KF_TOOLONG;
      c = KF_MAXKEY - 1;
    }
    out[c++] = 0;
  }
  *outLen = c;
  return 0;
}

}  // namespace tsl::kf

// Folds type, key type, key kind and index into 16 bits; size and buffer do not count. A lone
// unkeyed 'S' element ('N', 'N', index 0) gives 16*83 + 8*78 + 4*78 = 2264. Each step multiplies
// by 16, so only the last four elements before 'E' remain in the value. Images carry the result,
// so another formula would make CheckImage and putdrec refuse existing records.
uint16_t checkdlist(const fielddesc* dlist) {
  uint16_t v = 0;
  for (int i = 0; dlist[i].type != 'E' && i < 32767; ++i) {
    const fielddesc& d = dlist[i];
    int x = 16 * int(v) + 16 * int(int8_t(d.type)) + 8 * int(int8_t(d.keyType)) +
            4 * int(int8_t(d.keyKind)) + 2 * int(int8_t(uint8_t(d.index & 0xff)));
    v = uint16_t(x);
  }
  return v;
}

uint16_t chksumdata(const uint8_t* image, int32_t len) { return Sum(image, len, true); }

int tstchksumdata(const uint8_t* image, int32_t len) {
  // Five header bytes and the closing position make 7, the length of an image with no field
  // stored.
  if (len < 7) return KF_BADCHECKSUM;
  uint16_t stored = Ld16(image + 2);
  // chksumdata writes the signed sum, but an image summed over unsigned bytes is accepted as well.
  if (stored == Sum(image, len, true) || stored == Sum(image, len, false)) return 0;
  return KF_BADCHECKSUM;
}

int builddrec(KFCB*, uint8_t* image, const fielddesc* dlist, uint8_t recId, int32_t bufSize) {
  return BuildImage(image, dlist, recId, bufSize, nullptr, 0);
}

// Writes the image and returns its length, or -1 when it does not fit; the buffer may then be
// partly written. For positions below room, vals receives where each value lies in the image, so
// AddKeysOf can form keys without walking it again. Those pointers hold only while the image stays
// in place.
int tsl::kf::BuildImage(uint8_t* image, const fielddesc* dlist, uint8_t recId, int32_t bufSize, FieldValue* vals,
                        int room) {
  if (bufSize < 7) return -1;
  St16(image, checkdlist(dlist));
  St16(image + 2, 0);
  image[4] = recId;
  int32_t off = 5;
  for (int i = 0; dlist[i].type != 'E' && i < 32767; ++i) {
    const fielddesc& d = dlist[i];
    // Set before the field can be skipped, so that one left out of the image reads as not stored.
    if (i < room) vals[i] = FieldValue{false, nullptr, 0};
    if (!Stored(d)) continue;
    FieldValue v = ValueOfBuffer(d);
    int32_t need = 2 + (d.type == 'B' ? 2 + v.len : (d.type == 'S' ? v.len + 1 : v.len));
    // The extra 2 keeps room for the closing position. The string "abc" at offset 5 needs 2 + 3 +
    // 1 bytes, so bufSize must be at least 13.
    if (off + need + 2 > bufSize) return -1;
    St16(image + off, uint16_t(i));
    off += 2;
    if (d.type == 'B') {
      St16(image + off, uint16_t(v.len));
      off += 2;
    }
    if (v.len > 0) std::memcpy(image + off, v.p, size_t(v.len));
    if (i < room) vals[i] = FieldValue{true, image + off, v.len};
    off += v.len;
    if (d.type == 'S') image[off++] = 0;
  }
  St16(image + off, 0xFFFF);
  off += 2;
  // The sum covers the closing position, so it can only be taken once that is written.
  St16(image + 2, chksumdata(image, off));
  return off;
}

// Clears numbers and strings and returns the element count. Images leave out empty unkeyed fields,
// so without this a read would leave the previous record's values in their buffers. 'B' buffers
// are not touched.
int nulldlist(fielddesc* dlist) {
  int n = 0;
  for (; dlist[n].type != 'E' && n < 32767; ++n) {
    fielddesc& d = dlist[n];
    int w = FieldWidth(d.type);
    if (w > 0 && d.buffer != nullptr) std::memset(d.buffer, 0, size_t(w));
    if (d.type == 'S' && d.size > 0 && d.buffer != nullptr) static_cast<char*>(d.buffer)[0] = 0;
  }
  return n;
}

int putdrec(const uint8_t* image, fielddesc* dlist, KFCB* fcb, int32_t len) {
  // Both checks come before nulldlist, so a record they refuse leaves the caller's buffers as they
  // were. A walk that fails later does not: some fields are then already filled.
  if (tstchksumdata(image, len) != 0) return KF_BADCHECKSUM;
  if ((fcb == nullptr || fcb->checkFlag) && Ld16(image) != checkdlist(dlist)) return KF_DLISTCHANGED;
  nulldlist(dlist);
  // Kept in the control block because chgdlist writes it back into the new image.
  if (fcb != nullptr) fcb->recId = image[4];
  return WalkImage(image, len, dlist, [&](int pos, const FieldValue& v) {
    fielddesc& d = dlist[pos];
    auto* out = static_cast<uint8_t*>(d.buffer);
    if (d.type == 'B') {
      int c = std::min<int>(v.len, d.size);
      if (c > 0) std::memcpy(out, v.p, size_t(c));
      // The size goes in as the room of the buffer and comes out as the bytes copied, 100 turning
      // into 30 for a stored value of 30. This is why dlist is not const, and a caller reusing the
      // list has to set the size again first.
      d.size = uint16_t(c);
    } else if (d.type == 'S') {
      if (d.size == 0) return 0;
      // A longer string is cut to leave a place for the zero.
      int c = std::min<int>(v.len, d.size - 1);
      std::memcpy(out, v.p, size_t(c));
      out[c] = 0;
    } else {
      std::memcpy(out, v.p, size_t(v.len));
    }
    return 0;
  });
}

namespace {

// Stored values of an image by field position; records of a few fields need no heap.
struct ImageFields {
  static constexpr size_t kInline = 16;
  FieldValue inline_[kInline];
  std::vector<FieldValue> more_;
  FieldValue* vals_ = inline_;
  size_t count_ = 0;
  ImageFields() = default;
  ImageFields(const ImageFields&) = delete;  // vals_ may point into the object
  ImageFields& operator=(const ImageFields&) = delete;
  int Load(const uint8_t* image, int32_t len, const fielddesc* dl) {
    count_ = size_t(ElementCount(dl));
    if (count_ > kInline) {
      more_.assign(count_, FieldValue{false, nullptr, 0});
      vals_ = more_.data();
    } else {
      vals_ = inline_;
      std::fill(inline_, inline_ + count_, FieldValue{false, nullptr, 0});
    }
    // Only stored fields are visited; the others keep the "not stored" value set above. The values
    // point into the image, which must outlive this object.
    return WalkImage(image, len, dl, [&](int pos, const FieldValue& v) {
      vals_[size_t(pos)] = v;
      return 0;
    });
  }
  size_t size() const { return count_; }
  FieldValue operator()(int pos) const {
    return pos >= 0 && size_t(pos) < count_ ? vals_[size_t(pos)] : FieldValue{false, nullptr, 0};
  }
};

int CheckImage(KFCB* fcb, const uint8_t* image, int32_t len, const fielddesc* dl) {
  // The sum is always checked, and first: it also refuses images too short to hold the header. The
  // descriptor check depends on checkFlag.
  if (tstchksumdata(image, len) != 0) return KF_BADCHECKSUM;
  if (fcb->checkFlag && Ld16(image) != checkdlist(dl)) return KF_DLISTCHANGED;
  return 0;
}

int AddKey(KFCB* fcb, const fielddesc& d, const uint8_t* key, int32_t recno) {
  return d.keyKind == 'D' ? cdupadd(fcb, d.index, key, recno, nullptr, 0)
                          : cunqadd(fcb, d.index, key, recno, nullptr, 0);
}

}  // namespace

int addkeys(KFCB* fcb, const uint8_t* image, int32_t recno, const fielddesc* dlist, int32_t len) {
  ImageFields fields;
  if (int rc = fields.Load(image, len, dlist); rc != 0) return rc;
  return AddKeysOf(fcb, fields.vals_, int(fields.size()), recno, dlist);
}

// Adds the keys in list order and stops at the first failure, leaving those already added in
// place. The caller must take them out, as dbuild does with delkeylist.
int tsl::kf::AddKeysOf(KFCB* fcb, const FieldValue* vals, int count, int32_t recno, const fielddesc* dlist) {
  FileState& f = F(fcb);
  auto get = [&](int pos) { return pos >= 0 && pos < count ? vals[pos] : FieldValue{false, nullptr, 0}; };
  for (int i = 0; i < count; ++i) {
    const fielddesc& d = dlist[i];
    if (!Keyed(d)) continue;
    uint8_t key[KF_MAXKEY + 2];
    int klen;
    if (int rc = KeyOfValue(f, dlist, i, vals[i], get, true, key, &klen); rc != 0) return rc;
    if (int rc = AddKey(fcb, d, key, recno); rc != 0) return rc;
  }
  return 0;
}

// Removes the keys the image calls for. A key that is not found is passed over, so this also
// clears up after an addkeys that stopped halfway.
int delkeylist(KFCB* fcb, const uint8_t* image, int32_t recno, const fielddesc* dlist, int32_t len) {
  if (int rc = CheckImage(fcb, image, len, dlist); rc != 0) return rc;
  ImageFields fields;
  if (int rc = fields.Load(image, len, dlist); rc != 0) return rc;
  FileState& f = F(fcb);
  for (int i = 0; size_t(i) < fields.size(); ++i) {
    const fielddesc& d = dlist[i];
    if (!Keyed(d)) continue;
    uint8_t key[KF_MAXKEY + 2];
    int klen;
    // A key that cannot be formed here is refused when adding too, so there is nothing to delete.
    // std::cref is needed because std::function copies its target and ImageFields cannot be
    // copied.
    if (KeyOfValue(f, dlist, i, fields(i), std::cref(fields), false, key, &klen) != 0) continue;
    int rc = cdelete(fcb, d.index, key, recno);
    if (rc != 0 && rc != KF_NOTFOUND) return rc;
  }
  return 0;
}

namespace {
// Old and new key of a keyed field; false when they are equal (or cannot be built).
bool KeysDiffer(KFCB* fcb, const fielddesc* dl, int i, const ImageFields& old, uint8_t* oldKey, int* oldLen,
                uint8_t* newKey, int* newLen, int* err) {
  FileState& f = F(fcb);
  *err = 0;
  // A length of -1 stands for "no old key". It never equals a new length, so the field counts as
  // changed and the caller only has to add.
  if (KeyOfValue(f, dl, i, old(i), std::cref(old), false, oldKey, oldLen) != 0) *oldLen = -1;
  auto fromBuffers = [&](int p) { return ValueOfBuffer(dl[p]); };
  // A new key that cannot be formed returns true with *err set, so callers must look at err before
  // they use newKey.
  if (int rc = KeyOfValue(f, dl, i, ValueOfBuffer(dl[i]), fromBuffers, true, newKey, newLen); rc != 0) {
    *err = rc;
    return true;
  }
  // The lengths are compared first, so memcmp runs only when both keys are complete and equally
  // long.
  return *oldLen != *newLen || std::memcmp(oldKey, newKey, size_t(*newLen)) != 0;
}
}  // namespace

// Undoes chgkeylist for the fields 0 to lastPos: new keys out, old keys in. The new keys are
// formed again from the field buffers, so these must still hold the new values. Results of the
// single steps are ignored, so that one failure does not stop the rest from being restored.
int rvchkeylist(KFCB* fcb, const uint8_t* oldImage, int32_t recno, const fielddesc* dlist, int32_t len,
                int lastPos) {
  ImageFields old;
  if (int rc = old.Load(oldImage, len, dlist); rc != 0) return rc;
  for (int i = 0; i <= lastPos && size_t(i) < old.size(); ++i) {
    const fielddesc& d = dlist[i];
    if (!Keyed(d)) continue;
    uint8_t ok[KF_MAXKEY + 2], nk[KF_MAXKEY + 2];
    int ol, nl, err;
    if (!KeysDiffer(fcb, dlist, i, old, ok, &ol, nk, &nl, &err)) continue;
    if (err == 0) cdelete(fcb, d.index, nk, recno);
    if (ol >= 0) AddKey(fcb, d, ok, recno);
  }
  return 0;
}

// Moves the record's keys from the old image to the values now in the buffers, touching only those
// that differ. On failure the fields already done are put back and the first error is returned: a
// failure at field 3 reverts 0 to 2, one at field 0 passes -1 and reverts none.
int chgkeylist(KFCB* fcb, const uint8_t* oldImage, int32_t recno, const fielddesc* dlist, int32_t len) {
  if (int rc = CheckImage(fcb, oldImage, len, dlist); rc != 0) return rc;
  ImageFields old;
  if (int rc = old.Load(oldImage, len, dlist); rc != 0) return rc;
  for (int i = 0; size_t(i) < old.size(); ++i) {
    const fielddesc& d = dlist[i];
    if (!Keyed(d)) continue;
    uint8_t ok[KF_MAXKEY + 2], nk[KF_MAXKEY + 2];
    int ol, nl, err;
    if (!KeysDiffer(fcb, dlist, i, old, ok, &ol, nk, &nl, &err)) continue;
    if (err != 0) {
      rvchkeylist(fcb, oldImage, recno, dlist, len, i - 1);
      return err;
    }
    if (ol >= 0) {
      int rc = cdelete(fcb, d.index, ok, recno);
      if (rc != 0 && rc != KF_NOTFOUND) {
        // This field's old key was not deleted, so reverting stops at the field before it.
        rvchkeylist(fcb, oldImage, recno, dlist, len, i - 1);
        return rc;
      }
    }
    if (int rc = AddKey(fcb, d, nk, recno); rc != 0) {
      // This field's old key is gone but its new one never came: put it back too.
      if (ol >= 0) AddKey(fcb, d, ok, recno);
      rvchkeylist(fcb, oldImage, recno, dlist, len, i - 1);
      return rc;
    }
  }
  return 0;
}

int crtsegkey(KFCB* fcb, const uint8_t* image, int32_t len, const fielddesc* dlist, int pos,
              uint8_t* keyOut) {
  ImageFields fields;
  if (int rc = fields.Load(image, len, dlist); rc != 0) return rc;
  return SegmentedKey(F(fcb), dlist, pos, std::cref(fields), keyOut);
}

// Replaces the stored image only; the keys are not changed here, which is the work of chgkeylist.
// A missing record buffer is reported the same way as one that is too small.
int chgdlist(KFCB* fcb, const fielddesc* dlist, int32_t recno) {
  auto* buf = static_cast<uint8_t*>(fcb->recBuf);
  int len = buf ? builddrec(fcb, buf, dlist, fcb->recId, fcb->recBufSize) : -1;
  if (len < 0) return KF_IMAGETOOBIG;
  return cchange(fcb, KF_RECINDEX, kEmptyKey, recno, buf, len);
}

// Takes a number from the first source that has one: the preset, which serves once, then the free
// index, then a fresh one from cnextrec. Returns -1 on failure.
int32_t getnextrec(KFCB* fcb) {
  if (fcb->presetRec > 0) {
    int32_t r = fcb->presetRec;
    fcb->presetRec = -1;
    return r;
  }
  FileState& f = F(fcb);
  if (f.hdr.freeRecCount > 0 && cfirst(fcb, KF_FREEINDEX, nullptr, 0) == 0) {
    int32_t r = fcb->recptr;
    // The number is handed out only after its free entry is gone, or a later call could give it
    // out again. If the delete fails, a fresh number is used instead.
    if (cdelete(fcb, KF_FREEINDEX, kEmptyKey, r) == 0) {
      --f.hdr.freeRecCount;
      if (HeaderUpdated(f) != 0) return -1;
      return r;
    }
  }
  if (cnextrec(fcb) != 0) return -1;
  return fcb->recptr;
}

// Puts a number back for getnextrec. The count rises only after the entry is in, since getnextrec
// looks into the free index only when the count is above zero.
int cputrec(KFCB* fcb, int32_t recno) {
  if (int rc = cdupadd(fcb, KF_FREEINDEX, kEmptyKey, recno, nullptr, 0); rc != 0) return rc;
  FileState& f = F(fcb);
  ++f.hdr.freeRecCount;
  return HeaderUpdated(f) == 0 ? 0 : KF_NORECNUM;
}

int chkftype(char type) {
  switch (type) {
    case 'B': case 'D': case 'E': case 'F': case 'H': case 'I': case 'L': case 'M': case 'S': case 'U': case 'X':
      return 0;
    default:
      return KF_BADFTYPE;
  }
}

int chkktype(KFCB* fcb, uint8_t keyType, int index) {
  if (keyType == 'E' || keyType == 'N') return 0;
  // An index out of range gives -1, which no keyType can equal, so a keyed field with such an
  // index is refused here already.
  int t = (index >= 0 && index <= 20) ? KeyTypeOf(F(fcb), index) : -1;
  // 'S' is another way to write key type 0, and KeyOfValue maps it the same way.
  if (keyType == 'S' && t == 0) return 0;
  return keyType == t ? 0 : KF_KEYTYPEDIFFERS;
}

int chkdflag(char keyKind) { return keyKind == 'D' || keyKind == 'N' || keyKind == 'U' ? 0 : KF_BADKEYKIND; }

int chkflen(const fielddesc& d) {
  if (d.size > KF_MAXFIELDSIZE) return KF_BADFSIZE;
  if (Keyed(d) && d.size > KF_MAXKEY) return KF_BADFSIZE;
  return 0;
}

int isindextype(uint8_t keyType) { return keyType <= 20 ? 1 : 0; }

// Record fields may use only indexes up to 15, although the engine has 20; _bbuild, for one, keeps
// its scratch list in 16.
int chkfindex(int index) { return index >= 0 && index <= 15 ? 0 : KF_BADFINDEX; }

namespace {
// Goes through the list up to its 'E' and returns the first error. With write set, the buffers are
// about to be stored, so sizes and string contents are checked as well.
int CheckList(KFCB* fcb, const fielddesc* dl, bool write) {
  if (dl == nullptr) return KF_BADFTYPE;
  for (int i = 0; i < 32767; ++i) {
    const fielddesc& d = dl[i];
    if (int rc = chkftype(d.type); rc != 0) return rc;
    if (d.type == 'E') return 0;
    if (int rc = chkktype(fcb, d.keyType, d.index); rc != 0) return rc;
    if (int rc = chkdflag(d.keyKind); rc != 0) return rc;
    if (write) {
      if (int rc = chkflen(d); rc != 0) return rc;
      if (d.type != 'X' && d.buffer == nullptr) return KF_BADFSIZE;
      // The closing zero must lie within the size: with size 4, "abc" passes and "abcd" does not.
      // A string field of size 0 fails too.
      if (d.type == 'S' && strnlen(static_cast<const char*>(d.buffer), d.size) >= d.size)
        return KF_TOOLONG;
    } else if (d.type != 'X' && d.buffer == nullptr) {
      return KF_BADFSIZE;
    }
    if (int rc = chkfindex(d.index); rc != 0) return rc;
  }
  // Reached when 32767 elements went by without an 'E'.
  return KF_BADFTYPE;
}
}  // namespace

int chkrwdlist(KFCB* fcb, const fielddesc* dlist) { return CheckList(fcb, dlist, true); }
int chkrdlist(KFCB* fcb, const fielddesc* dlist) { return CheckList(fcb, dlist, false); }
