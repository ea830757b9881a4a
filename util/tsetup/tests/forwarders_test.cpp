// The exports that hand over to the base library: product version records with every
// result code, version comparison, the text helpers and the PATH test.
#include <cstring>
#include <string>

#include "tsetup_fixture.h"

namespace {

using namespace tsetup_test;

// The codes are shared by writing, reading and deleting where they apply: -1 is a missing database
// path, -2 a missing product, -5 a database that cannot be opened and -6 a product without a
// record.
TEST(TsetupProducts, VersionRecordsWithEveryCode) {
  TempDir dir;
  const std::string db = dir / "p.cfg";
  // The folder is missing, so the database cannot be created either.
  const std::string unopenable = dir / "missing/p.cfg";
  const std::string tooLong(300, 'K');  // longer than a key may be

  EXPECT_EQ(T_WriteProductVersion(db.c_str(), "VZKMON", "2.00.08"), 0);
  EXPECT_TRUE(Has(Unload(db), "VZKMON,VERSION,STRING,2.00.08\n")) << Unload(db);
  struct Write {
    const char* cfg;
    const char* product;
    const char* version;
    int32_t result;
  };
  // Here -3 stands for a missing version and -7 for a record that could not be written.
  for (const Write& w : {Write{"", "P", "1", -1}, Write{nullptr, "P", "1", -1}, Write{db.c_str(), "", "1", -2},
                         Write{db.c_str(), "P", "", -3}, Write{db.c_str(), "P", nullptr, -3},
                         Write{unopenable.c_str(), "P", "1", -5}, Write{db.c_str(), tooLong.c_str(), "1", -7}}) {
    SCOPED_TRACE(w.result);
    EXPECT_EQ(T_WriteProductVersion(w.cfg, w.product, w.version), w.result);
  }

  char buf[32];
  struct Read {
    const char* cfg;
    const char* product;
    char* buffer;
    int32_t size;
    int32_t result;
  };
  // Here -3 stands for a missing buffer and -4 for a buffer of size 0.
  for (const Read& r : {Read{"", "VZKMON", buf, 32, -1}, Read{db.c_str(), "", buf, 32, -2},
                        Read{db.c_str(), "VZKMON", nullptr, 32, -3}, Read{db.c_str(), "VZKMON", buf, 0, -4},
                        Read{unopenable.c_str(), "VZKMON", buf, 32, -5}, Read{db.c_str(), "NOSUCH", buf, 32, -6}}) {
    SCOPED_TRACE(r.result);
    EXPECT_EQ(T_GetProductVersion(r.cfg, r.product, r.buffer, r.size), r.result);
  }
  // Filled with x so that the comparison passes only if the call writes the ending zero itself.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(T_GetProductVersion(db.c_str(), "vzkmon", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "2.00.08");
  // A buffer too small gets the start of the version.
  std::memset(buf, 'x', sizeof buf);
  // Size 4 leaves room for three characters and the ending zero, so "2.00.08" becomes "2.0"; the
  // result is still 0.
  EXPECT_EQ(T_GetProductVersion(db.c_str(), "VZKMON", buf, 4), 0);
  EXPECT_STREQ(buf, "2.0");

  for (const auto& [cfg, product, result] :
       {std::make_tuple("", "VZKMON", -1), std::make_tuple(db.c_str(), "", -2),
        std::make_tuple(unopenable.c_str(), "VZKMON", -5), std::make_tuple(db.c_str(), "NOSUCH", -6)}) {
    SCOPED_TRACE(result);
    EXPECT_EQ(T_DeleteProduct(cfg, product), result);
  }
  EXPECT_EQ(T_DeleteProduct(db.c_str(), "VzkMon"), 0);
  EXPECT_FALSE(Has(Unload(db), "VZKMON")) << Unload(db);
  EXPECT_EQ(T_GetProductVersion(db.c_str(), "VZKMON", buf, sizeof buf), -6);
}

// Versions compare as text, not as numbers: "2.0" comes before "2.00" because it is its beginning.
// A null version gives 0, the same as equal versions.
TEST(TsetupProducts, VersionsCompareIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    int32_t result;
  };
  for (const Case& c : {Case{"2.00.08", "2.00.08", 0}, Case{"2.00.08b", "2.00.08B", 0}, Case{"2.00.07", "2.00.08", -1},
                        Case{"2.10", "2.09", 1}, Case{"2.0", "2.00", -1}, Case{nullptr, "2.0", 0}}) {
    SCOPED_TRACE(std::string(c.a != nullptr ? c.a : "(null)") + " " + c.b);
    EXPECT_EQ(T_CompareProductVersion(c.a, c.b), c.result);
  }
}

// Only blanks at the two ends go; tabs and inner blanks stay. The result is the length that is
// left.
TEST(TsetupText, TrimmingAndLineEndsInPlace) {
  struct Trim {
    const char* in;
    const char* out;
    int32_t length;
  };
  for (const Trim& t : {Trim{"  QOR1  ", "QOR1", 4}, Trim{"QOR 1", "QOR 1", 5}, Trim{"   ", "", 0}, Trim{"", "", 0},
                        Trim{"\tQOR1\t", "\tQOR1\t", 6}}) {
    SCOPED_TRACE(t.in);
    char buf[32];
    std::strcpy(buf, t.in);
    EXPECT_EQ(T_TrimSpaces(buf), t.length);
    EXPECT_STREQ(buf, t.out);
  }
  EXPECT_EQ(T_TrimSpaces(nullptr), -1);

  // Each CR and each LF becomes one blank, so "\r\n" leaves two and the length does not change.
  // The text is an array because it is changed in place.
  char lines[] = "one\r\ntwo\nthree\r";
  EXPECT_EQ(T_StripCRLFFromString(lines), 0);
  EXPECT_STREQ(lines, "one  two three ");
  EXPECT_EQ(T_StripCRLFFromString(nullptr), -1);
}

// An entry must match as a whole: neither a parent folder nor the same folder with a slash at its
// end counts.
TEST(TsetupText, AFolderIsOnThePathIgnoringCaseAndQuotes) {
  const char* old = getenv("PATH");
  // Copied at once, because the setenv below can make the pointer from getenv invalid. The last
  // line of the test puts the value back for the tests that run after it.
  const std::string saved = old != nullptr ? old : "";
  setenv("PATH", "/opt/vzk/bin:\"/usr/Local/Bin\":/bin", 1);
  struct Case {
    const char* folder;
    int32_t result;
  };
  for (const Case& c : {Case{"/opt/vzk/bin", 1}, Case{"/OPT/VZK/BIN", 1}, Case{"/usr/local/bin", 1}, Case{"/bin", 1},
                        Case{"/opt/vzk", 0}, Case{"/opt/vzk/bin/", 0}, Case{"", 0}, Case{nullptr, 0}}) {
    SCOPED_TRACE(c.folder != nullptr ? c.folder : "(null)");
    EXPECT_EQ(T_DirInPath(c.folder), c.result);
  }
  unsetenv("PATH");
  EXPECT_EQ(T_DirInPath("/bin"), 0);
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
