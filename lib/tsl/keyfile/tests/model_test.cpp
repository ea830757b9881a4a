// Random operations on every key type in several indexes, each checked at once against
// an ordered model of the entries and of each index's cursor.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tsl/bytes.h"
#include "tsl/keyfile/keyfile.h"

namespace {

using Bytes = std::string;

// Ties an index number in the test file to its key type. Numbers and types differ (index 9 has
// type 8, index 12 has type 16), so model_ is looked up by index and comparisons go by type.
struct IndexSpec {
  int index;
  int type;
};

// Segments of index 9: a string, a descending int32 and an int16.
const KSEGMENT kSegs[] = {{0, 0, 0, 0}, {3, 1, 0, 1}, {4, 2, 0, 0}, {KSEG_END, 0, 0, 0}};

const IndexSpec kSpecs[] = {{1, 0}, {2, 1}, {3, 2},  {4, 3},   {5, 4},   {6, 5},  {7, 6},
                            {8, 7}, {9, 8}, {10, 9}, {11, 10}, {12, 16}, {13, 20}};

// Copies through memcpy because a number inside a key can start at any byte, where a cast pointer
// could be misaligned. The caller must make sure that at + sizeof(T) bytes exist.
template <class T>
T Get(const Bytes& b, size_t at = 0) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

template <class T>
int Cmp3(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares bytes as unsigned, so 0xff sorts after 'a'. When one run is a prefix of the other, the
// shorter comes first: {1} is before {1, 0}.
int CmpBytes(const unsigned char* a, size_t na, const unsigned char* b, size_t nb) {
  size_t n = std::min(na, nb);
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return Cmp3(na, nb);
}

// Length of one segment's value starting at byte `at`, with a string's ending zero counted.
// CompareValue uses it to step from segment to segment; a type without a fixed or zero-ended form
// here gives 0, so kSegs may only use the types listed.
size_t SimpleLen(int type, const Bytes& v, size_t at) {
  switch (type) {
    case 0: case 1: return std::strlen(v.c_str() + at) + 1;
    case 3: case 5: case 6: return 4;
    case 4: case 10: return 2;
    case 7: return 8;
    default: return 0;
  }
}

// The order of key values, written from the format's description.
int CompareValue(int type, const Bytes& a, const Bytes& b) {
  auto ua = reinterpret_cast<const unsigned char*>(a.data());
  auto ub = reinterpret_cast<const unsigned char*>(b.data());
  switch (type) {
    case 0: return CmpBytes(ua, std::strlen(a.c_str()), ub, std::strlen(b.c_str()));
    case 1: {
      // Folds ASCII letters to lower case, not upper, which decides where the characters between
      // 'Z' and 'a' fall: '_' (0x5f) sorts before any letter. Bytes above 0x7f stay as they are.
      auto fold = [](const Bytes& s) {
        Bytes r = s.c_str();
        for (char& c : r)
          if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return r;
      };
      Bytes fa = fold(a), fb = fold(b);
      return CmpBytes(reinterpret_cast<const unsigned char*>(fa.data()), fa.size(),
                      reinterpret_cast<const unsigned char*>(fb.data()), fb.size());
    }
    // The first byte holds the count of bytes that follow, so zeros inside the value take part in
    // the order.
    case 2: case 16: case 20: return CmpBytes(ua + 1, ua[0], ub + 1, ub[0]);
    case 3: case 5: return Cmp3(Get<int32_t>(a), Get<int32_t>(b));
    case 4: return Cmp3(Get<int16_t>(a), Get<int16_t>(b));
    case 6: return Cmp3(Get<float>(a), Get<float>(b));
    case 7: return Cmp3(Get<double>(a), Get<double>(b));
    case 9: return CmpBytes(ua, 6, ub, 6);
    case 10: return Cmp3(Get<uint16_t>(a), Get<uint16_t>(b));
    case 8: {
      // Byte 0 is the length of the body, so the segments start at 1 and end before length + 1.
      // The key "a", 5, 2 has a body of 2 + 4 + 2 = 8 bytes, with its segments at 1, 3 and 7.
      size_t pa = 1, pb = 1;
      for (int s = 0; kSegs[s].type != KSEG_END; ++s) {
        // A key that ends before the last segment compares equal to every key that shares its
        // leading segments.
        if (pa >= size_t(ua[0]) + 1 || pb >= size_t(ub[0]) + 1) return 0;
        int t = kSegs[s].type;
        size_t la = SimpleLen(t, a, pa), lb = SimpleLen(t, b, pb);
        int r = CompareValue(t, a.substr(pa, la), b.substr(pb, lb));
        if (r != 0) return kSegs[s].descending ? -r : r;
        pa += la;
        pb += lb;
      }
      return 0;
    }
  }
  return 0;
}

// An entry is identified by key and record number together, so one key may occur under several
// numbers.
struct Entry {
  Bytes key;
  int32_t rec;
};

// Orders by key value, then by signed record number. Keys that differ in bytes but compare equal,
// such as "Ab" and "aB" under type 1, are the same map entry when their numbers match.
struct Less {
  int type;
  bool operator()(const Entry& a, const Entry& b) const {
    int r = CompareValue(type, a.key, b.key);
    if (r != 0) return r < 0;
    return a.rec < b.rec;
  }
};

struct Stored {
  Bytes key;
  Bytes data;
};

// Where an index's cursor stands. Unset follows an open, On means that `at` is in the map, Gap
// means that the entry at `at` was deleted but its place still counts, and the last two follow a
// move or search that ran off an end.
enum class CurState { Unset, On, Gap, BeforeFirst, AfterLast };

struct ModelIndex {
  int type;
  std::map<Entry, Stored, Less> m;
  CurState state = CurState::Unset;
  // Kept by value, not as an iterator, so that it outlives the erased entry. It has meaning only
  // in the states On and Gap; On also promises that m contains it, which Step relies on when it
  // uses m.find(mi.at) unchecked.
  Entry at{};
  explicit ModelIndex(int t) : type(t), m(Less{t}) {}
};

class Gen {
 public:
  Gen(uint32_t seed, bool wide) : rng_(seed), wide_(wide) {}
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }

  // Few letters and short lengths make equal keys, prefixes and pairs differing only in case
  // frequent. The longest result is 241 letters and the ending zero, 242 bytes.
  Bytes Str(bool allowLong) {
    static const char kLetters[] = "aAbBz";
    int n = allowLong && Chance(10) ? Int(100, 241) : Int(0, 5);
    Bytes s;
    for (int i = 0; i < n; ++i) s += kLetters[Int(0, 4)];
    return s + '\0';
  }
  // The count can reach 200, which turns negative in a signed char; CompareValue reads it back as
  // unsigned. The byte set covers an embedded zero and a value above 0x7f.
  Bytes Counted(bool allowLong) {
    static const unsigned char kBytes[] = {0, 1, 'a', 0xff};
    int n = allowLong && Chance(5) ? Int(100, 200) : Int(0, 4);
    Bytes s(1, char(n));
    for (int i = 0; i < n; ++i) s += char(kBytes[Int(0, 3)]);
    return s;
  }
  template <class T>
  Bytes Raw(T v) {
    return Bytes(reinterpret_cast<const char*>(&v), sizeof v);
  }
  Bytes Key(int type) {
    // Draws from a large range so that most keys are new and the tree grows. Types without a case
    // here break out to the narrow choice below.
    if (wide_ && Chance(70)) {
      switch (type) {
        case 0: case 1: {
          int n = Chance(5) ? Int(100, 241) : Int(1, 12);
          Bytes k;
          // Starts at 1, since a zero byte would end the string early.
          for (int i = 0; i < n; ++i) k += char(Int(1, 255));
          return k + '\0';
        }
        case 3: case 5: return Raw(int32_t(Int(INT32_MIN, INT32_MAX)));
        case 7: return Raw(double(Int(INT32_MIN, INT32_MAX)) / 7.0);
        case 2: case 16: case 20: {
          int n = Int(0, 12);
          Bytes k(1, char(n));
          for (int i = 0; i < n; ++i) k += char(Int(0, 255));
          return k;
        }
        default: break;
      }
    }
    switch (type) {
      case 0: case 1: return Str(true);
      case 2: case 16: case 20: return Counted(true);
      case 3: case 5: {
        static const int32_t kV[] = {INT32_MIN, -5, -1, 0, 1, 3, 7, 1000, INT32_MAX};
        return Raw(Chance(70) ? kV[Int(0, 8)] : int32_t(Int(-50, 50)));
      }
      case 4: return Raw(int16_t(Int(-40, 40)));
      case 6: {
        static const float kV[] = {-1e30f, -2.5f, -0.0f, 0.0f, 0.5f, 1.0f, 3.25f, 1e30f};
        return Raw(kV[Int(0, 7)] + float(Chance(50) ? Int(0, 20) : 0));
      }
      case 7: {
        static const double kV[] = {-1e300, -2.5, 0.0, 0.125, 1.0, 3.0, 1e300};
        return Raw(kV[Int(0, 6)] + double(Chance(50) ? Int(0, 20) : 0));
      }
      case 9: {
        Bytes s;
        // Gives the bytes 0, 127 and 254; the last would sort first if bytes were compared as
        // signed.
        for (int i = 0; i < 6; ++i) s += char(Int(0, 2) * 127);
        return s;
      }
      // One in five lies in 65532 to 65535, which would sort below 0 if read as signed 16-bit
      // numbers.
      case 10: return Raw(uint16_t(Chance(20) ? 65535 - Int(0, 3) : Int(0, 30)));
      case 8: {
        Bytes body = Str(false) + Raw(int32_t(Int(-3, 3))) + Raw(int16_t(Int(0, 3)));
        return Bytes(1, char(body.size())) + body;
      }
    }
    return {};
  }
  // Needs the key's length because the two share a limit, applied after the size is drawn. Wide
  // runs have more empty data and none of the 2000 to 6000 byte kind.
  Bytes Data(int klen) {
    int n;
    int r = Int(1, 100);
    if (r <= 30 || (wide_ && r <= 60)) n = 0;
    else if (r <= 85) n = Int(1, 60);
    else if (r <= 97) n = Int(100, 1200);
    else n = wide_ ? Int(1, 30) : Int(2000, 6000);
    // The longer the key, the less data is allowed: a 242-byte key leaves 128 * 2 = 256 bytes,
    // while a 5-byte key allows 30592 and is never cut.
    n = std::min(n, 128 * (244 - klen));
    Bytes d;
    for (int i = 0; i < n; ++i) d += char(Int(0, 255));
    return d;
  }
  // Mostly 0 to 6, so that the same key and number come up again and adds meet existing entries;
  // the rest reaches both ends of the signed range.
  int32_t Rec() {
    static const int32_t kV[] = {INT32_MIN, -3, 0, 1, 2, 5, 12, INT32_MAX};
    return Chance(80) ? int32_t(Int(0, 6)) : kV[Int(0, 7)];
  }

 private:
  std::mt19937 rng_;
  bool wide_;
};

class Harness {
 public:
  Harness(uint32_t seed, const std::string& path, int fileMode, bool wide)
      : g_(seed, wide), path_(path), fileMode_(fileMode), wide_(wide) {
    for (const auto& s : kSpecs) model_.emplace(s.index, ModelIndex(s.type));
    std::vector<KINDEXDEF> defs;
    for (const auto& s : kSpecs)
      defs.push_back({uint8_t(s.index), uint8_t(s.type), s.type == 8 ? kSegs : nullptr});
    // Index number 0 ends the definition list.
    defs.push_back({0, 0, nullptr});
    defs_ = defs;
  }

  void Create() {
    unlink(path_.c_str());
    ASSERT_EQ(bcreate(&fcb_, path_.c_str(), 'E', 1, defs_.data()), 0);
    ASSERT_EQ(csetfile(&fcb_, fileMode_), 0);
  }

  // The model keeps its entries but loses its cursors, since a new open starts with no position in
  // any index. The file mode is set again after each open.
  void Reopen() {
    ASSERT_EQ(mclose(&fcb_), 0);
    ASSERT_EQ(bopen(&fcb_, path_.c_str(), 'E', 2, defs_.data()), 0);
    ASSERT_EQ(csetfile(&fcb_, fileMode_), 0);
    for (auto& [i, mi] : model_) mi.state = CurState::Unset;
  }

  void Close() { EXPECT_EQ(mclose(&fcb_), 0); }

  // Expect the engine's current entry to be `it` with its data read into buf.
  void ExpectCurrent(int rc, ModelIndex& mi, std::map<Entry, Stored, Less>::iterator it,
                     const std::vector<char>& buf, int32_t room, const char* what) {
    ASSERT_GE(rc, 0) << what;
    const Stored& s = it->second;
    ASSERT_EQ(fcb_.recptr, it->first.rec) << what;
    ASSERT_EQ(Bytes(reinterpret_cast<const char*>(fcb_.curEntry), size_t(fcb_.curKeyLen)), s.key) << what;
    // A small buffer cuts the data but not the reported length: with room 50 and 1200 stored
    // bytes, placed is 50 and totalLen 1200.
    int32_t want = std::min<int32_t>(room, int32_t(s.data.size()));
    if (room == 0) want = 0;
    ASSERT_EQ(fcb_.placed, want) << what;
    if (room > 0 && !s.data.empty()) {
      ASSERT_EQ(fcb_.totalLen, int32_t(s.data.size())) << what;
    }
    ASSERT_EQ(std::memcmp(buf.data(), s.data.data(), size_t(want)), 0) << what;
    // A checked read also moves the model's cursor, so callers compute the expected iterator
    // before calling. The ASSERT macros return only from this function; the test catches the
    // failure by wrapping Step and CheckAll.
    mi.state = CurState::On;
    mi.at = it->first;
  }

  // One random operation on one index. The expected outcome comes from the model's state before
  // the call, and the model changes only as the operation should change the engine; a refused add
  // or delete leaves the cursor where it was.
  void Step() {
    const auto& spec = kSpecs[g_.Int(0, int(std::size(kSpecs)) - 1)];
    const int ix = spec.index;
    ModelIndex& mi = model_.at(ix);
    auto& m = mi.m;
    int op = g_.Int(0, 99);
    // Turns 70% of the deletes by value into adds, so about 37 of 100 operations add and 3 delete
    // by value.
    if (wide_ && op >= 76 && op < 86 && g_.Chance(70)) op = 0;  // grow the tree
    // 8000 exceeds the longest data Gen makes (6000), so only the one in ten small rooms can cut
    // it.
    int32_t room = g_.Chance(10) ? g_.Int(0, 80) : 8000;
    std::vector<char> buf(size_t(std::max(room, 1)), '\x5a');
    using It = std::map<Entry, Stored, Less>::iterator;

    // What cnext should reach. upper_bound serves both On and Gap: with 10 and 30 left after
    // deleting the current 20, it gives 30.
    auto successor = [&]() -> It {
      switch (mi.state) {
        case CurState::Unset: case CurState::BeforeFirst: return m.begin();
        case CurState::AfterLast: return m.end();
        default: return m.upper_bound(mi.at);
      }
    };
    // What cprev should reach, with end() standing for "none". An unset cursor starts from the
    // last entry, and an empty map yields end() because begin() equals it.
    auto predecessor = [&]() -> It {
      It it;
      switch (mi.state) {
        case CurState::Unset: case CurState::AfterLast: it = m.end(); break;
        case CurState::BeforeFirst: return m.end();
        default: it = m.lower_bound(mi.at);
      }
      return it == m.begin() ? m.end() : std::prev(it);
    };

    if (op < 30) {  // adds of the four kinds
      Bytes key = g_.Key(spec.type);
      int32_t rec = g_.Rec();
      Bytes data = g_.Data(int(key.size()));
      Entry e{key, rec};
      auto it = m.find(e);
      int kind = g_.Int(0, 3);
      int rc;
      if (kind == 0) {
        rc = cdupadd(&fcb_, ix, key.data(), rec, data.data(), int32_t(data.size()));
        ASSERT_EQ(rc, it == m.end() ? 0 : -1) << "cdupadd";
      } else if (kind == 1) {
        bool present = false;
        // The lowest record number finds the first entry of this key whatever its number, since
        // cunqadd must refuse the key under any record.
        auto lb = m.lower_bound(Entry{key, INT32_MIN});
        present = lb != m.end() && CompareValue(spec.type, lb->first.key, key) == 0;
        rc = cunqadd(&fcb_, ix, key.data(), rec, data.data(), int32_t(data.size()));
        ASSERT_EQ(rc, present ? -1 : 0) << "cunqadd";
      } else if (kind == 2) {
        rc = csave(&fcb_, ix, key.data(), rec, data.data(), int32_t(data.size()));
        ASSERT_EQ(rc, 0) << "csave";
      } else {
        rc = cchange(&fcb_, ix, key.data(), rec, data.data(), int32_t(data.size()));
        ASSERT_EQ(rc, it == m.end() ? -1 : 0) << "cchange";
      }
      if (rc == 0) {
        // Erased first because emplace keeps an existing entry, and the new key's bytes may differ
        // from the old ones although they compare equal.
        if (it != m.end()) m.erase(it);
        m.emplace(e, Stored{key, data});
        mi.state = CurState::On;
        mi.at = e;
        ASSERT_EQ(fcb_.recptr, rec);
        ASSERT_EQ(fcb_.pieceByte & 0x7f, 0);
      }
    } else if (op < 45) {  // find
      Bytes key = g_.Key(spec.type);
      int32_t rec = g_.Rec();
      int rc = cfind(&fcb_, ix, key.data(), rec, buf.data(), room);
      // The search lands on the first entry not below (key, rec). With ("a",2) and ("b",1) stored,
      // ("a",2) gives 0, ("a",1) gives 1, ("a",3) gives 2 at ("b",1), and ("b",2) gives -1.
      auto it = m.lower_bound(Entry{key, rec});
      if (it == m.end()) {
        ASSERT_EQ(rc, -1) << "cfind";
        mi.state = CurState::AfterLast;
      } else {
        int want = CompareValue(spec.type, it->first.key, key) != 0 ? 2 : (it->first.rec == rec ? 0 : 1);
        ASSERT_EQ(rc, want) << "cfind";
        ExpectCurrent(rc, mi, it, buf, room, "cfind");
      }
    } else if (op < 60) {  // next
      It it = successor();
      int rc = cnext(&fcb_, ix, buf.data(), room);
      if (it == m.end()) {
        ASSERT_EQ(rc, -1) << "cnext";
        mi.state = CurState::AfterLast;
      } else {
        ASSERT_EQ(rc, 0) << "cnext";
        ExpectCurrent(rc, mi, it, buf, room, "cnext");
      }
    } else if (op < 73) {  // previous
      It it = predecessor();
      int rc = cprev(&fcb_, ix, buf.data(), room);
      if (it == m.end()) {
        ASSERT_EQ(rc, -1) << "cprev";
        mi.state = CurState::BeforeFirst;
      } else {
        ASSERT_EQ(rc, 0) << "cprev index " << ix << " state " << int(mi.state) << " of " << m.size();
        ExpectCurrent(rc, mi, it, buf, room, "cprev");
      }
    } else if (op < 76) {  // first / last
      bool first = g_.Chance(50);
      int rc = first ? cfirst(&fcb_, ix, buf.data(), room) : clast(&fcb_, ix, buf.data(), room);
      if (m.empty()) {
        ASSERT_EQ(rc, -1) << "cfirst/clast";
        // On an empty index the cursor ends on the far side: cfirst behaves like a next that ran
        // out, clast like a previous.
        mi.state = first ? CurState::AfterLast : CurState::BeforeFirst;
      } else {
        ASSERT_EQ(rc, 0) << "cfirst/clast";
        ExpectCurrent(rc, mi, first ? m.begin() : std::prev(m.end()), buf, room, "cfirst/clast");
      }
    } else if (op < 86) {  // delete by value: mostly existing entries
      Entry e{g_.Key(spec.type), g_.Rec()};
      if (!m.empty() && g_.Chance(70)) {
        auto it = m.begin();
        std::advance(it, g_.Int(0, int(m.size()) - 1));
        e = Entry{it->second.key, it->first.rec};
      }
      auto it = m.find(e);
      int rc = cdelete(&fcb_, ix, e.key.data(), e.rec);
      ASSERT_EQ(rc, it == m.end() ? -1 : 0) << "cdelete";
      if (rc == 0) {
        mi.state = CurState::Gap;
        // Copied before the erase, which invalidates the iterator. The cursor moves to the deleted
        // entry's place even if it stood elsewhere.
        mi.at = it->first;
        m.erase(it);
      }
    } else if (op < 92) {  // delete current
      int rc = cdelcur(&fcb_, ix);
      if (mi.state == CurState::On) {
        ASSERT_EQ(rc, 0) << "cdelcur";
        m.erase(mi.at);
        // `at` stays as it is, so the next cnext or cprev continues from the deleted entry's
        // neighbours. A second cdelcur must fail.
        mi.state = CurState::Gap;
      } else {
        ASSERT_EQ(rc, -1) << "cdelcur";
      }
    } else if (op < 96) {  // current again
      int rc = cgetcur(&fcb_, ix, buf.data(), room);
      if (mi.state == CurState::On) {
        ASSERT_EQ(rc, 0) << "cgetcur";
        ExpectCurrent(rc, mi, m.find(mi.at), buf, room, "cgetcur");
      } else {
        ASSERT_EQ(rc, -1) << "cgetcur";
      }
    } else {  // change the current entry's data
      // The data limit depends on the current entry's key. With no current entry the longest key
      // length, 242, is assumed, and the call has to fail anyway.
      Bytes data = g_.Data(mi.state == CurState::On ? int(m.find(mi.at)->second.key.size()) : 242);
      int rc = cchgcur(&fcb_, ix, data.data(), int32_t(data.size()));
      if (mi.state == CurState::On) {
        ASSERT_EQ(rc, 0) << "cchgcur";
        m.find(mi.at)->second.data = data;
      } else {
        ASSERT_EQ(rc, -1) << "cchgcur";
      }
    }
  }

  // Walk every index with cfirst/cnext and compare it whole with the model.
  void CheckAll() {
    std::vector<char> buf(40000);
    for (auto& [ix, mi] : model_) {
      auto it = mi.m.begin();
      int rc = cfirst(&fcb_, ix, buf.data(), int32_t(buf.size()));
      size_t n = 0;
      while (rc == 0) {
        // Catches surplus entries before the iterator is dereferenced; missing ones show in the
        // count after the loop.
        ASSERT_NE(it, mi.m.end()) << "index " << ix << " has more entries than the model";
        ExpectCurrent(rc, mi, it, buf, int32_t(buf.size()), "scan");
        ++it;
        ++n;
        rc = cnext(&fcb_, ix, buf.data(), int32_t(buf.size()));
      }
      ASSERT_EQ(rc, -1);
      ASSERT_EQ(n, mi.m.size()) << "index " << ix;
      // The scan ends with a failed cnext, or a failed cfirst on an empty index, so each cursor is
      // now past the end and earlier positions are lost.
      mi.state = CurState::AfterLast;
    }
  }

  // Reads the flushed file itself and checks the sibling links of every level.
  void CheckLinks() {
    // The nodes are read through a separate stream, so changes still held in memory must reach the
    // file first.
    ASSERT_EQ(cflush(&fcb_), 0);
    FILE* fp = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    auto word = [&](long off, int w) {
      unsigned char b[4] = {};
      std::fseek(fp, off, SEEK_SET);
      EXPECT_EQ(std::fread(b, 1, size_t(w), fp), size_t(w));
      const int32_t v = tsl::LoadLE32(b);
      // A two-byte field is sign-extended; the upper bytes of b stay zero when only two are read.
      return w == 4 ? v : int32_t(int16_t(v));
    };
    int32_t n = word(12, 4);
    int levels = word(28, 4);
    // Goes from the root, whose level is levels - 1, down to the leaves at level 0. Node x starts
    // at 1024 + x * 16384, so node 2 is at 33792.
    for (int level = levels - 1; level >= 0; --level) {
      long base = 1024 + long(n) * 16384;
      ASSERT_EQ(word(base + 12, 2), level);
      int32_t prev = -1;
      // Walks right from the leftmost node until the link is -1. For a level 3, 7, the left links
      // must be -1 and 3.
      for (int32_t x = n; x != -1;) {
        long b = 1024 + long(x) * 16384;
        ASSERT_EQ(word(b + 8, 4), prev) << "left link of node " << x << " level " << level;
        ASSERT_EQ(word(b + 12, 2), level) << "node " << x;
        prev = x;
        x = word(b + 4, 4);
      }
      n = word(base, 4);  // leftmost child
    }
    std::fclose(fp);
  }

  size_t Entries() const {
    size_t n = 0;
    for (const auto& [i, mi] : model_) n += mi.m.size();
    return n;
  }

 private:
  Gen g_;
  std::string path_;
  int fileMode_;
  bool wide_;
  std::vector<KINDEXDEF> defs_;
  std::map<int, ModelIndex> model_;
  KFCB fcb_;
};

// KF_SEED replaces the seed of every run, so a rerun is best narrowed to the one that failed.
// Otherwise the name is mixed in with the random value.
uint32_t SeedFor(const char* name) {
  if (const char* s = std::getenv("KF_SEED")) return uint32_t(std::strtoul(s, nullptr, 10));
  return std::random_device{}() ^ uint32_t(std::hash<std::string>{}(name));
}

struct RunSpec {
  const char* name;
  int fileMode;
  int steps;
  int checkEvery;
  bool wide;
};

// GoogleTest finds this by its name and signature and prints the run's name instead of the
// struct's bytes.
void PrintTo(const RunSpec& r, std::ostream* os) { *os << r.name; }

class KeyfileModel : public ::testing::TestWithParam<RunSpec> {};

TEST_P(KeyfileModel, MatchesOrderedModel) {
  const RunSpec& r = GetParam();
  uint32_t seed = SeedFor(r.name);
  std::printf("seed %u (rerun with KF_SEED=%u)\n", seed, seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it. A
  // fatal failure returns before the cleanup at the end, leaving the file in place.
  char tmpl[] = "/tmp/kf_model_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string path = std::string(tmpl) + "/model.kf";
  {
    Harness h(seed, path, r.fileMode, r.wide);
    ASSERT_NO_FATAL_FAILURE(h.Create());
    for (int i = 1; i <= r.steps; ++i) {
      ASSERT_NO_FATAL_FAILURE(h.Step()) << "step " << i;
      // CheckLinks flushes, so even a buffered run writes out its changes at least every 500
      // steps.
      if (i % 500 == 0) {
        ASSERT_NO_FATAL_FAILURE(h.CheckLinks()) << "step " << i;
      }
      if (i % r.checkEvery == 0) {
        ASSERT_NO_FATAL_FAILURE(h.CheckAll()) << "step " << i;
        ASSERT_NO_FATAL_FAILURE(h.CheckLinks()) << "step " << i;
      }
      if (i == r.steps / 2) {
        ASSERT_NO_FATAL_FAILURE(h.Reopen());
      }
    }
    // Reopening before the last comparison makes it test what was saved, not what was still in
    // memory.
    ASSERT_NO_FATAL_FAILURE(h.Reopen());
    ASSERT_NO_FATAL_FAILURE(h.CheckAll());
    std::printf("%zu entries at the end\n", h.Entries());
    h.Close();
  }
  // Tree height, from the header (levels of tree 0 at offset 28).
  if (FILE* fp = std::fopen(path.c_str(), "rb")) {
    unsigned char hdr[32];
    if (std::fread(hdr, 1, 32, fp) == 32) std::printf("tree levels %d\n", hdr[28] | hdr[29] << 8);
    std::fclose(fp);
  }
  unlink(path.c_str());
  rmdir(tmpl);
}

// The last function turns each run's name into part of the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Runs, KeyfileModel,
                         ::testing::Values(RunSpec{"buffered", 0, 300000, 50000, false},
                                           RunSpec{"buffered_wide", 0, 300000, 100000, true},
                                           RunSpec{"every_node_at_once", 3, 20000, 5000, false},
                                           RunSpec{"leaves_at_once", 2, 20000, 5000, true},
                                           RunSpec{"damage_marked", 4, 5000, 2500, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
