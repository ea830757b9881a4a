// Multi-field records and their images: encoding of every field type, check values,
// descriptor checks, keys derived from records, record numbers and the record calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "raw_file.h"
#include "tsl/keyfile/record_image.h"
#include "tsl/keyfile/records.h"

namespace {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/kf_rec_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~TempDir() { (void)!system(("rm -rf " + dir_).c_str()); }
  std::string Path(const char* name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// A record of every field type, no keys: an image decodes into what built it.
TEST(RecordImage, EveryFieldTypeRoundTrips) {
  uint8_t blob[5] = {1, 0, 0xE9, 3, 0};
  double d = -2.5;
  float fl = 1.25f;
  int16_t h = -7;
  uint16_t u = 65000;
  int32_t i = -123456, l = 7;
  uint8_t m[6] = {0, 0, 0, 0, 0, 9};
  char s[12] = "hello";
  fielddesc in[] = {{'B', 'N', 'N', 5, 0, blob}, {'D', 'N', 'N', 8, 0, &d},  {'F', 'N', 'N', 4, 0, &fl},
                    {'H', 'N', 'N', 2, 0, &h},   {'U', 'N', 'N', 2, 0, &u},  {'I', 'N', 'N', 4, 0, &i},
                    {'L', 'N', 'N', 4, 0, &l},   {'M', 'N', 'N', 6, 0, m},   {'S', 'N', 'N', 12, 0, s},
                    {'E', 0, 0, 0, 0, nullptr}};
  uint8_t img[256];
  int len = builddrec(nullptr, img, in, 42, sizeof img);
  // head 5 + (2+2+5) + (2+8) + (2+4) + (2+2)*2 + (2+4)*2 + (2+6) + (2+6) + FFFF
  ASSERT_EQ(len, 5 + 9 + 10 + 6 + 8 + 12 + 8 + 8 + 2);
  EXPECT_EQ(img[4], 42);
  EXPECT_EQ(img[len - 1], 0xFF);
  EXPECT_EQ(img[len - 2], 0xFF);

  uint8_t blob2[8] = {};
  double d2 = 1;
  float fl2 = 1;
  int16_t h2 = 1;
  uint16_t u2 = 1;
  int32_t i2 = 1, l2 = 1;
  uint8_t m2[6] = {1};
  char s2[4] = "xyz";  // shorter than the stored string: cut, still ended
  fielddesc out[] = {{'B', 'N', 'N', 8, 0, blob2}, {'D', 'N', 'N', 8, 0, &d2},  {'F', 'N', 'N', 4, 0, &fl2},
                     {'H', 'N', 'N', 2, 0, &h2},   {'U', 'N', 'N', 2, 0, &u2},  {'I', 'N', 'N', 4, 0, &i2},
                     {'L', 'N', 'N', 4, 0, &l2},   {'M', 'N', 'N', 6, 0, m2},   {'S', 'N', 'N', 4, 0, s2},
                     {'E', 0, 0, 0, 0, nullptr}};
  // The size of a field is part of the check value only through nothing: lists differ
  // in sizes alone here, so the check value matches.
  ASSERT_EQ(putdrec(img, out, nullptr, len), 0);
  EXPECT_EQ(out[0].size, 5);
  EXPECT_EQ(0, std::memcmp(blob2, blob, 5));
  EXPECT_EQ(d2, d);
  EXPECT_EQ(fl2, fl);
  EXPECT_EQ(h2, h);
  EXPECT_EQ(u2, u);
  EXPECT_EQ(i2, i);
  EXPECT_EQ(l2, l);
  EXPECT_EQ(0, std::memcmp(m2, m, 6));
  EXPECT_STREQ(s2, "hel");
}

// Empty non-key fields are left out; the keyed one is always stored.
TEST(RecordImage, OnlyFieldsThatHoldSomethingAreStored) {
  int32_t parent = 0, type = 0, size = 0;
  char name[33] = "", value[64] = "v";
  fielddesc dl[] = {{'L', 3, 'D', 4, 1, &parent}, {'S', 'N', 'N', 33, 0, name}, {'L', 'N', 'N', 4, 0, &type},
                    {'L', 'N', 'N', 4, 0, &size},  {'S', 'N', 'N', 64, 0, value}, {'E', 0, 0, 0, 0, nullptr}};
  uint8_t img[128];
  int len = builddrec(nullptr, img, dl, 0, sizeof img);
  const uint8_t want[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 'v', 0, 0xFF, 0xFF};
  ASSERT_EQ(len, int(sizeof want));
  EXPECT_EQ(0, std::memcmp(img + 4, want + 4, sizeof want - 4));
  EXPECT_EQ(builddrec(nullptr, img, dl, 0, 10), -1);  // does not fit
}

TEST(RecordImage, CheckValues) {
  // 16*'L' + 8*'N' + 4*'N' = 1216 + 624 + 312
  int32_t v = 0;
  fielddesc one[] = {{'L', 'N', 'N', 4, 0, &v}, {'E', 0, 0, 0, 0, nullptr}};
  EXPECT_EQ(checkdlist(one), 2152);
  fielddesc none[] = {{'E', 0, 0, 0, 0, nullptr}};
  EXPECT_EQ(checkdlist(none), 0);

  uint8_t low[] = {0, 0, 0, 0, 1, 0x7f, 3, 0xFF, 0xFF};
  uint8_t high[] = {0, 0, 0, 0, 1, 0xE9, 3, 0xFF, 0xFF};
  // s = 2(s + b): hand sums of the bytes from offset 4, signed
  auto sum = [](const uint8_t* p, int n, bool sgn) {
    unsigned s = 0;
    for (int i = 4; i < n; ++i) s = (2 * (s + unsigned(sgn ? int(int8_t(p[i])) : int(p[i])))) & 0xFFFF;
    return uint16_t(s);
  };
  EXPECT_EQ(chksumdata(low, 7), sum(low, 7, false));
  uint16_t uns = sum(high, 9, false);
  high[2] = uint8_t(uns);
  high[3] = uint8_t(uns >> 8);
  EXPECT_EQ(tstchksumdata(high, 9), 0);  // accepted under the unsigned sum
  uint16_t sg = chksumdata(high, 9);
  EXPECT_NE(sg, uns);
  high[2] = uint8_t(sg);
  high[3] = uint8_t(sg >> 8);
  EXPECT_EQ(tstchksumdata(high, 9), 0);
  high[5] ^= 1;
  EXPECT_EQ(tstchksumdata(high, 9), KF_BADCHECKSUM);

  // Long images of every byte value, against the step-by-step sum.
  std::vector<uint8_t> img(3000);
  for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 37 + (i >> 3));
  for (int n : {4, 5, 18, 19, 20, 21, 64, 255, 256, 2999, 3000}) {
    EXPECT_EQ(chksumdata(img.data(), n), sum(img.data(), n, true)) << n;
    const uint16_t u = sum(img.data(), n, false);
    img[2] = uint8_t(u);
    img[3] = uint8_t(u >> 8);
    if (n >= 7) {
      EXPECT_EQ(tstchksumdata(img.data(), n), 0) << n;
    }
  }
}

TEST(RecordImage, UnpackRefusesDamage) {
  int32_t a = 5, b = 6;
  fielddesc dl[] = {{'L', 'N', 'N', 4, 0, &a}, {'L', 'N', 'N', 4, 0, &b}, {'E', 0, 0, 0, 0, nullptr}};
  uint8_t img[64];
  int len = builddrec(nullptr, img, dl, 0, sizeof img);
  std::vector<uint8_t> bad(img, img + len);
  // The sum doubles at every byte, so only the last bytes' low bits reach it.
  bad[size_t(len) - 3] ^= 0x01;
  EXPECT_EQ(putdrec(bad.data(), dl, nullptr, len), KF_BADCHECKSUM);
  fielddesc other[] = {{'I', 'N', 'N', 4, 0, &a}, {'L', 'N', 'N', 4, 0, &b}, {'E', 0, 0, 0, 0, nullptr}};
  EXPECT_EQ(putdrec(img, other, nullptr, len), KF_DLISTCHANGED);
  // Positions out of order, with a valid checksum.
  bad.assign(img, img + len);
  bad[5] = 1;
  bad[11] = 0;
  uint16_t s = chksumdata(bad.data(), len);
  bad[2] = uint8_t(s);
  bad[3] = uint8_t(s >> 8);
  EXPECT_EQ(putdrec(bad.data(), dl, nullptr, len), KF_DLISTCHANGED);
  EXPECT_EQ(putdrec(img, dl, nullptr, len - 3), KF_BADCHECKSUM);  // cut short
}

// A file with a string index (1, duplicates), a unique number index (2) and a
// segmented index (3) over both.
class Records : public ::testing::Test {
 protected:
  static constexpr KSEGMENT kSegs[] = {{0, 0, 0, 0}, {3, 1, 0, 0}, {KSEG_END, 0, 0, 0}};
  static constexpr KINDEXDEF kDefs[] = {{1, 0, nullptr}, {2, 3, nullptr}, {3, 8, kSegs}, {0, 0, nullptr}};
  void SetUp() override {
    path_ = tmp_.Path("r.kf");
    ASSERT_EQ(dbcreate(&fcb_, path_.c_str(), buf_, sizeof buf_, mode_, 1, kDefs), 0);
  }
  int Add(const char* name, int32_t num, const char* note = "") {
    Set(name, num, note);
    return dadd(&fcb_, dl_);
  }
  void Set(const char* name, int32_t num, const char* note) {
    std::snprintf(name_, sizeof name_, "%s", name);
    num_ = num;
    std::snprintf(note_, sizeof note_, "%s", note);
  }
  int Count() {
    EXPECT_EQ(dgetcnt(&fcb_), 0);
    return fcb_.recptr;
  }
  std::vector<int32_t> Walk(int index) {
    std::vector<int32_t> out;
    for (int rc = dseq(&fcb_, index, 3); rc == 0; rc = dseq(&fcb_, index, 1)) out.push_back(fcb_.curRec);
    return out;
  }
  TempDir tmp_;
  std::string path_;
  char mode_ = 'E';
  KFCB fcb_;
  uint8_t buf_[1024];
  char name_[10] = {};
  int32_t num_ = 0;
  char note_[40] = {};
  fielddesc dl_[5] = {{'S', 0, 'D', 10, 1, name_},
                      {'L', 3, 'U', 4, 2, &num_},
                      {'X', 8, 'D', 0, 3, nullptr},
                      {'S', 'N', 'N', 40, 0, note_},
                      {'E', 0, 0, 0, 0, nullptr}};
};

TEST_F(Records, AddReadAndKeys) {
  ASSERT_EQ(Add("bob", 10, "first"), 0);
  EXPECT_EQ(fcb_.curRec, 1);
  ASSERT_EQ(Add("bob", 20), 0);
  ASSERT_EQ(Add("al", 30), 0);
  EXPECT_EQ(Count(), 3);
  // Equal keys in record-number order; the segmented index orders by name, number.
  EXPECT_EQ(Walk(1), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(Walk(3), (std::vector<int32_t>{3, 1, 2}));
  // A unique key that exists is refused and leaves nothing behind.
  EXPECT_EQ(Add("carl", 20), -1);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Walk(1), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(Add("dan", 40), 0);
  EXPECT_EQ(fcb_.curRec, 4);  // the refused add's number came back

  int32_t key = 10;
  ASSERT_EQ(cidfind(&fcb_, 2, &key, 3, 1), 0);
  Set("", 0, "");
  ASSERT_EQ(cidread(&fcb_, dl_), 0);
  EXPECT_STREQ(name_, "bob");
  EXPECT_EQ(num_, 10);
  EXPECT_STREQ(note_, "first");
  uint8_t k[256];
  ASSERT_EQ(dsetkey(&fcb_, 3, dl_, -1, k), 0);  // name "bob", 10
  EXPECT_EQ(k[0], 8);
  EXPECT_EQ(0, std::memcmp(k + 1, "bob\0\x0a\0\0\0", 8));
}

// A record is read by its number through the leaves of record images, whose numbers run
// one after another where nothing was deleted and have gaps and runs missing elsewhere.
TEST_F(Records, EveryRecordIsReadByItsNumberAcrossGapsAndLeaves) {
  constexpr int32_t kRecords = 3000;
  const auto note = [](int32_t n) { return std::string(size_t(n * 7 % 39), char('a' + n % 26)); };
  for (int32_t n = 1; n <= kRecords; ++n) ASSERT_EQ(Add("r", n * 10, note(n).c_str()), 0) << n;
  // Some two in five scattered, a run, the first and the last.
  const auto gone = [](int32_t n) {
    return (uint32_t(n) * 2654435761u >> 16) % 5 < 2 || (n >= 1000 && n < 1400) || n == 1 || n == kRecords;
  };
  for (int32_t n = 1; n <= kRecords; ++n) {
    if (!gone(n)) continue;
    const int32_t key = n * 10;
    ASSERT_EQ(cidfind(&fcb_, 2, &key, 3, 1), 0) << n;
    ASSERT_EQ(ddelete(&fcb_, dl_), 0) << n;
  }
  for (int32_t n = 0; n <= kRecords + 1; ++n) {
    Set("", 0, "");
    fcb_.curRec = n;
    const int rc = cidread(&fcb_, dl_);
    if (n == 0 || n > kRecords || gone(n)) {
      EXPECT_NE(rc, 0) << "record " << n << " is not there";
      continue;
    }
    ASSERT_EQ(rc, 0) << n;
    EXPECT_EQ(num_, n * 10) << n;
    EXPECT_EQ(note_, note(n)) << n;
  }
}

TEST_F(Records, FindModes) {
  for (int32_t n : {10, 20, 30}) ASSERT_EQ(Add("x", n), 0);
  struct Case {
    int32_t key;
    int mode;
    int rc;
    int32_t rec;
  } cases[] = {
      {20, 1, 0, 2},  {25, 1, -1, -1}, {20, 2, 0, 3}, {30, 2, -1, -1}, {20, 3, 0, 2}, {25, 3, 2, 3},
      {35, 3, -1, -1}, {20, 4, 0, 1}, {10, 4, -1, -1}, {35, 4, 0, 3},  {20, 5, 0, 2}, {25, 5, 3, 2},
      {5, 5, -1, -1},  {20, 6, -2, -1},
  };
  for (const Case& c : cases) {
    int rc = cidfind(&fcb_, 2, &c.key, 3, c.mode);
    EXPECT_EQ(rc, c.rc) << "key " << c.key << " mode " << c.mode;
    EXPECT_EQ(fcb_.curRec, c.rec) << "key " << c.key << " mode " << c.mode;
  }
  int32_t key = 20;
  EXPECT_EQ(cidfind(&fcb_, 2, &key, 0, 1), KF_KEYTYPEDIFFERS);
}

TEST_F(Records, DeleteReusesNumbersAndUpdateChangesOnlyItsKeys) {
  for (int32_t n = 1; n <= 6; ++n) ASSERT_EQ(Add("r", n * 10), 0);
  int32_t key = 50;
  ASSERT_EQ(cidfind(&fcb_, 2, &key, 3, 1), 0);
  ASSERT_EQ(fcb_.curRec, 5);
  ASSERT_EQ(ddelete(&fcb_, dl_), 0);
  EXPECT_EQ(cidread(&fcb_, dl_), KF_NOCURRENT);
  EXPECT_EQ(Count(), 5);
  ASSERT_EQ(Add("new", 99), 0);
  EXPECT_EQ(fcb_.curRec, 5);

  // Changing the number to one that exists fails and keeps every old key.
  key = 20;
  ASSERT_EQ(cidfind(&fcb_, 2, &key, 3, 1), 0);
  Set("zz", 30, "changed");
  EXPECT_EQ(dupdate(&fcb_, dl_), -1);
  EXPECT_EQ(Walk(2), (std::vector<int32_t>{1, 2, 3, 4, 6, 5}));
  EXPECT_EQ(Walk(1).back(), 6);  // no "zz"
  key = 20;
  ASSERT_EQ(cidfind(&fcb_, 2, &key, 3, 1), 0);
  Set("zz", 25, "changed");
  ASSERT_EQ(dupdate(&fcb_, dl_), 0);
  EXPECT_EQ(Walk(2), (std::vector<int32_t>{1, 2, 3, 4, 6, 5}));
  EXPECT_EQ(Walk(1).back(), 2);
  key = 25;
  ASSERT_EQ(cidfind(&fcb_, 2, &key, 3, 1), 0);
  Set("", 0, "");
  ASSERT_EQ(cidread(&fcb_, dl_), 0);
  EXPECT_STREQ(note_, "changed");
  EXPECT_STREQ(name_, "zz");
}

// A record replaced in a file that writes its changes through (an exclusive open) changes
// its leaf twice, the old image out and the new one in: the leaf reaches the file once,
// at the end, so that the file never holds the record gone (beside it, the leaf's
// before-image goes once into the image file: its header area, one record of the pieces
// that change, the end mark).
TEST_F(Records, AReplacedRecordReachesTheFileOnce) {
  ASSERT_EQ(Add("r", 10, "before"), 0);
  int32_t key = 10;
  ASSERT_EQ(cidfind(&fcb_, 2, &key, 3, 1), 0);
  Set("r", 10, "after, and a little longer");
  const long long before = kftest::ProcessIo("wchar");
  ASSERT_EQ(dupdate(&fcb_, dl_), 0);
  EXPECT_LE(kftest::ProcessIo("wchar") - before, (16384 + 1024) + (1024 + 32 + 16384 + 2));
  ASSERT_EQ(mclose(&fcb_), 0);
  ASSERT_EQ(mdbopen(&fcb_, path_.c_str(), buf_, sizeof buf_, 'E', 1, kDefs), 0);
  ASSERT_EQ(cidfind(&fcb_, 2, &key, 3, 1), 0);
  ASSERT_EQ(cidread(&fcb_, dl_), 0);
  EXPECT_STREQ(note_, "after, and a little longer");
}

TEST_F(Records, DescriptorChecks) {
  int32_t v = 0;
  char s10[10];
  std::memcpy(s10, "0123456789", 10);
  char ok[4] = "ab";
  struct Case {
    fielddesc d;
    int rc;
  } cases[] = {
      {{'Q', 'N', 'N', 4, 0, &v}, KF_BADFTYPE},       {{'L', 0, 'D', 4, 2, &v}, KF_KEYTYPEDIFFERS},
      {{'L', 'N', 'Z', 4, 0, &v}, KF_BADKEYKIND},     {{'S', 'N', 'N', 31233, 0, ok}, KF_BADFSIZE},
      {{'S', 0, 'D', 243, 1, ok}, KF_BADFSIZE},       {{'S', 'N', 'N', 10, 0, s10}, KF_TOOLONG},
      {{'L', 'N', 'N', 4, 16, &v}, KF_BADFINDEX},     {{'S', 'S', 'D', 4, 1, ok}, 0},
  };
  for (const Case& c : cases) {
    fielddesc dl[] = {c.d, {'E', 0, 0, 0, 0, nullptr}};
    EXPECT_EQ(chkrwdlist(&fcb_, dl), c.rc) << c.d.type << " " << c.d.size;
  }
  std::memcpy(name_, "0123456789", 10);  // fills the field: no room for its end
  EXPECT_EQ(dadd(&fcb_, dl_), KF_TOOLONG);
}

TEST_F(Records, SegmentedKeyLimit) {
  static constexpr KSEGMENT segs[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {KSEG_END, 0, 0, 0}};
  static constexpr KINDEXDEF defs[] = {{4, 8, segs}, {0, 0, nullptr}};
  KFCB f;
  std::string p = tmp_.Path("seg.kf");
  ASSERT_EQ(dbcreate(&f, p.c_str(), buf_, sizeof buf_, 'E', 1, defs), 0);
  std::string a(120, 'a'), b(119, 'b');
  std::vector<char> fa(a.begin(), a.end()), fb(b.begin(), b.end());
  fa.push_back(0);
  fb.push_back(0);
  fielddesc dl[] = {{'S', 'N', 'N', 121, 0, fa.data()}, {'S', 'N', 'N', 120, 0, fb.data()},
                    {'X', 8, 'D', 0, 4, nullptr}, {'E', 0, 0, 0, 0, nullptr}};
  EXPECT_EQ(dadd(&f, dl), KF_TOOLONG);  // 121 + 120 bytes reach 241
  fb[118] = 0;
  EXPECT_EQ(dadd(&f, dl), 0);
  EXPECT_EQ(mclose(&f), 0);
}

TEST_F(Records, ReadOnlyAndClosed) {
  ASSERT_EQ(Add("a", 1), 0);
  ASSERT_EQ(mclose(&fcb_), 0);
  EXPECT_EQ(dadd(&fcb_, dl_), KF_NOTOPEN);
  ASSERT_EQ(mdbopen(&fcb_, path_.c_str(), buf_, sizeof buf_, 'E', 1, kDefs), 0);
  EXPECT_EQ(dadd(&fcb_, dl_), KF_READONLY);
  ASSERT_EQ(dseq(&fcb_, 2, 3), 0);
  EXPECT_EQ(ddelete(&fcb_, dl_), KF_READONLY);
  EXPECT_EQ(dseq(&fcb_, 2, 9), KF_BADSTEP);
  KFCB other;
  EXPECT_EQ(mdbopen(&other, tmp_.Path("none.kf").c_str(), buf_, sizeof buf_, 'E', 2, kDefs), -1);
}

class SharedRecords : public Records {
 protected:
  SharedRecords() { mode_ = 'S'; }
};

TEST_F(SharedRecords, UpdateAndDeleteNeedTheRecordLock) {
  ASSERT_EQ(Add("a", 1), 0);
  Set("b", 1, "");
  EXPECT_EQ(dupdate(&fcb_, dl_), KF_MUSTLOCK);
  EXPECT_EQ(mtstrec(&fcb_), KF_NOTLOCKED);
  ASSERT_EQ(msetrec(&fcb_), 0);
  EXPECT_EQ(mtstrec(&fcb_), KF_LOCKEDBYME);
  EXPECT_EQ(dupdate(&fcb_, dl_), 0);
  // Another open of the file (its own slot) sees the lock as another's.
  KFCB other;
  uint8_t ob[1024];
  ASSERT_EQ(mdbopen(&other, path_.c_str(), ob, sizeof ob, 'S', 2, kDefs), 0);
  ASSERT_EQ(dseq(&other, 2, 3), 0);
  EXPECT_EQ(mtstrec(&other), KF_LOCKEDBYOTHER);
  EXPECT_EQ(msetrec(&other), KF_LOCKEDBYOTHER);
  EXPECT_EQ(ddelete(&other, dl_), KF_MUSTLOCK);
  ASSERT_EQ(mclrrec(&fcb_), 0);
  EXPECT_EQ(mclrrec(&fcb_), 0);
  EXPECT_EQ(msetrec(&other), KF_NOCURRENT);  // the refused delete left no current record
  ASSERT_EQ(dseq(&other, 2, 3), 0);
  ASSERT_EQ(msetrec(&other), 0);
  EXPECT_EQ(ddelete(&other, dl_), 0);
  EXPECT_EQ(cidread(&fcb_, dl_), -1);  // gone under the first open's feet
  EXPECT_EQ(mclose(&other), 0);
}

}  // namespace
