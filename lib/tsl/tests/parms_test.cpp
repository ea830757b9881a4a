/*
 * Checks the parser for parameter texts such as "A=1;B={x;y}", the accessors that read the parsed
 * list, and the replacement of @NAME@ placeholders. Most tests parse a text into a list, read it
 * back through the accessors and compare the result with a table row. Placeholder tests run both
 * with a parsed list as the source of values and with a look-up callback, on growing strings and
 * on fixed buffers. The last test generates values at random to show that the brace check and the
 * parser agree on what can be enclosed.
 */
#include "tsl/parms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// Lets a unique_ptr release lists through TSL_ParmFree, so a failing ASSERT that leaves a test
// early does not leak them.
struct ListDeleter {
  void operator()(TPARMLIST* l) const { TSL_ParmFree(l); }
};
using ListPtr = std::unique_ptr<TPARMLIST, ListDeleter>;

ListPtr Parse(const std::string& text) { return ListPtr(TSL_ParmAlloc(text.c_str())); }

// The list read back through its accessors: one line per parameter, NAME or
// NAME=v1|v2|...
std::string Dump(const TPARMLIST* list) {
  std::string out;
  for (long i = 0; i < TSL_ParmGetParmCount(list); ++i) {
    // Stored names have at most 31 characters, so 64 bytes never cut one and a wrong limit would
    // show up in the dump.
    char name[64];
    TSL_ParmGetParmName(list, i, name, sizeof name);
    if (i > 0) out += '\n';
    out += name;
    // A parameter without values prints as its bare name, so "A=" and "A" look alike here, while
    // an empty value still adds its separator: "A=1,,2" gives "A=1||2".
    for (long v = 0; v < TSL_ParmGetValCountByIdx(list, i); ++v) {
      char value[256];
      TSL_ParmGetValByIdx(list, i, v, value, sizeof value);
      out += v == 0 ? "=" : "|";
      out += value;
    }
  }
  return out;
}

// Replaces the placeholders in a copy of the text and returns the result. A null data pointer
// becomes "", since a std::string must not be built from null.
std::string Fill(const TPARMLIST* list, const std::string& text) {
  tsl::TStringPtr s(TString_newWithInit(text.c_str(), 0));
  EXPECT_GE(TSL_ParmReplaceParmsTString(list, s.get()), 0);
  return s->data ? s->data : "";
}

// Builds numbered items with separators only between them: Many("", 3, ',') gives "0,1,2".
std::string Many(const char* prefix, int n, char sep) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += sep;
    s += prefix + std::to_string(i);
  }
  return s;
}

// Puts a ; after every parameter, the last one included: ManyParms(2) gives "P0=0;P1=1;".
std::string ManyParms(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "P" + std::to_string(i) + "=" + std::to_string(i) + ";";
  return s;
}

// The text Dump must give for ManyParms, with line breaks only between parameters: for 2 it is
// "P0=0\nP1=1".
std::string ManyParmsDump(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i > 0 ? "\nP" : "P") + std::to_string(i) + "=" + std::to_string(i);
  return s;
}

// Exactly as long as a name may be; adding "XYZ" to it gives a name that must be cut. It has
// static storage, so the rows can hold its c_str().
const std::string kName31(31, 'n');

// The limits are a choice: parameters after the 32nd and values after the 32nd are
// ignored, and names are cut at 31 characters (and looked up cut the same way).
TEST(ParmList, EdgeCases) {
  struct Row {
    const char* why;
    std::string text;
    std::string dump;
    const char* find = nullptr;  // a name to look up ...
    long index = -1;             // ... and where it must be found
    const char* fillIn = nullptr;
    const char* fillOut = nullptr;
  };
  // Rows that stop after the dump skip both look-up and filling. Braces go only if the first one
  // closes at the very end: "{a}x{b}" keeps all of them, and "{{x}}" loses one pair. In "@A@B@" A
  // is unknown, so its closing @ stays available to open @B@, which gives "@A" followed by "v".
  const Row rows[] = {
      {"final ; may be left out", "A=1", "A=1"},
      {"final ;", "A=1;", "A=1"},
      {"blank before final ;", "A=1 ;", "A=1"},
      {"example", "TYPE=LIST;COLUMNS={Name,Type},Size;FLAG", "TYPE=LIST\nCOLUMNS=Name,Type|Size\nFLAG",
       "type", 0},
      {"case-blind flag", "TYPE=LIST;COLUMNS={Name,Type},Size;FLAG", "TYPE=LIST\nCOLUMNS=Name,Type|Size\nFLAG",
       "fLaG", 2},
      {"braces protect ;", "A={x;y};B=2", "A=x;y\nB=2", "b", 1},
      {"each value loses its pair", "A={1},{2}", "A=1|2"},
      {"unbalanced inside keeps braces", "A={a}x{b}", "A={a}x{b}"},
      {"nested pair removed once", "A={{x}}", "A={x}"},
      {"quoted brace does not count", "A=\"{\";B=2", "A=\"{\"\nB=2"},
      {"quotes do not protect ;", "A=\"x;y\"", "A=\"x\ny\""},
      {"no values after =", "A=", "A"},
      {"only blanks after =", "A=  ;B", "A\nB"},
      {"empty values kept", "A=1,,2", "A=1||2"},
      {"empty parameter", "A;;B", "A\n\nB"},
      {"empty text", "", ""},
      {"blank text", "   ", ""},
      {"= at the start skipped", "==A=1", "A=1"},
      {"name trimmed of blanks and tabs", " \tA \t= 1 ", "A=1"},
      {"value keeps tabs", "A=\tx\t", "A=\tx\t"},
      {"blanks inside a pair trimmed", "A= { x } ;B", "A=x\nB"},
      {"second = belongs to the value", "A=b=c", "A=b=c"},
      {"unclosed brace runs to the end", "A={x;B=2", "A={x;B=2"},
      {"32 parameters", ManyParms(32), ManyParmsDump(32), "p31", 31},
      {"33rd parameter ignored", ManyParms(33), ManyParmsDump(32), "P32", -1},
      {"32 values", "V=" + Many("", 32, ','), "V=" + Many("", 32, '|')},
      {"33rd value ignored", "V=" + Many("", 33, ','), "V=" + Many("", 32, '|')},
      {"31-character name", kName31 + "=1", kName31 + "=1", kName31.c_str(), 0},
      {"longer name cut at 31", kName31 + "XYZ=1", kName31 + "=1"},
      {"placeholder", "X=1;Y=2", "X=1\nY=2", nullptr, -1, "a@X@b@y@", "a1b2"},
      {"unclosed placeholder stays", "X=1", "X=1", nullptr, -1, "@X@ @Y", "1 @Y"},
      {"unknown name: closing @ opens the next", "B=v", "B=v", nullptr, -1, "@A@B@", "@Av"},
      {"blank in name: no placeholder", "X=1", "X=1", nullptr, -1, "@X Y@", "@X Y@"},
      {"@@ is no escape", "X=1", "X=1", nullptr, -1, "@@X@", "@1"},
      {"all values joined", "L=a,{b,c}", "L=a|b,c", nullptr, -1, "<@L@>", "<a,b,c>"},
      {"parameter without values unknown", "E=", "E", nullptr, -1, "@E@", "@E@"},
      {"brace-protected value filled", "C={x;y}", "C=x;y", nullptr, -1, "K={@C@};", "K={x;y};"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    ListPtr list = Parse(r.text);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Dump(list.get()), r.dump);
    // An expected index of -1 is a real check that the name is not found; only a null name skips
    // the look-up.
    if (r.find != nullptr) {
      EXPECT_EQ(TSL_ParmFindParmIdx(list.get(), r.find), r.index);
    }
    if (r.fillIn != nullptr) {
      EXPECT_EQ(Fill(list.get(), r.fillIn), r.fillOut);
    }
  }
  // A name longer than 31 characters finds the parameter stored under its cut form.
  ListPtr cut = Parse(kName31 + "XYZ=1");
  EXPECT_EQ(TSL_ParmFindParmIdx(cut.get(), (kName31 + "XYZ").c_str()), 0);
}

TEST(ParmList, AccessorsCopyWithinTheBuffer) {
  ListPtr list = Parse("NAME=value,x;EMPTY=");
  char buf[4];
  // The return values differ: a null buffer gets the bare length, 4, while a real buffer gets 5,
  // which counts the terminator. Both describe the full name, even though buf has room only for
  // "NAM".
  EXPECT_EQ(TSL_ParmGetParmName(list.get(), 0, nullptr, 0), 4);
  EXPECT_EQ(TSL_ParmGetParmName(list.get(), 0, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "NAM");
  EXPECT_EQ(TSL_ParmGetParmName(list.get(), 2, buf, sizeof buf), -1);
  EXPECT_EQ(TSL_ParmGetParmName(list.get(), -1, buf, sizeof buf), -1);

  // For values the terminator is counted in both cases: "value" gives 6 with or without a buffer,
  // and also when the copy is cut to "val".
  EXPECT_EQ(TSL_ParmGetVal(list.get(), "name", 0, nullptr, 0), 6);
  EXPECT_EQ(TSL_ParmGetVal(list.get(), "name", 0, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "val");
  EXPECT_EQ(TSL_ParmGetVal(list.get(), "name", 2, buf, sizeof buf), -1);
  // A parameter that exists without values has count 0 but no value at index 0; a missing
  // parameter already gives -1 for the count.
  EXPECT_EQ(TSL_ParmGetVal(list.get(), "EMPTY", 0, buf, sizeof buf), -1);
  EXPECT_EQ(TSL_ParmGetVal(list.get(), "missing", 0, buf, sizeof buf), -1);
  EXPECT_EQ(TSL_ParmGetValCount(list.get(), "name"), 2);
  EXPECT_EQ(TSL_ParmGetValCount(list.get(), "empty"), 0);
  EXPECT_EQ(TSL_ParmGetValCount(list.get(), "missing"), -1);
  EXPECT_EQ(TSL_ParmGetValCountByIdx(list.get(), 5), -1);

  // The joined text "value,x" needs 8 bytes with its terminator. With 7 it is cut to six
  // characters, and the call still reports 0, so the return value does not reveal the cut.
  char joined[7];
  EXPECT_EQ(TSL_ParmGetValue("NAME", joined, list.get(), sizeof joined), 0);
  EXPECT_STREQ(joined, "value,");
  EXPECT_EQ(TSL_ParmGetValue("EMPTY", joined, list.get(), sizeof joined), -1);

  EXPECT_EQ(TSL_ParmGetParmCount(nullptr), -1);
  EXPECT_EQ(TSL_ParmFindParmIdx(list.get(), ""), -1);
  EXPECT_EQ(TSL_ParmFindParmIdx(list.get(), nullptr), -1);
  EXPECT_EQ(TSL_ParmFindParmIdx(nullptr, "NAME"), -1);
  EXPECT_EQ(TSL_ParmFree(nullptr), 0);

  // Null text gives an empty list and not a null one, so the result can be used and freed like any
  // other.
  ListPtr fromNull(TSL_ParmAlloc(nullptr));
  ASSERT_NE(fromNull, nullptr);
  EXPECT_EQ(TSL_ParmGetParmCount(fromNull.get()), 0);
}

// Reads everything after the = as one value instead of splitting it at commas. The result is the
// length plus one: "p,w1" gives 5, and " a;b, " from inside its braces gives 7. Blanks inside the
// braces are kept here, while TSL_ParmGetVal trims them. "PWD=" gives 1 for an empty value, but
// "PWD" without the = gives -1.
TEST(ParmList, WholeValuesKeepTheirCommasAndWhatTheirBracesHold) {
  const struct {
    const char* text;
    const char* name;
    long rc;
    const char* whole;
  } cases[] = {
      {"PWD=p,w1;X=1", "pwd", 5, "p,w1"},
      {"PWD= a b ;X=1", "PWD", 4, "a b"},
      {"PWD={ a;b, };X=1", "PWD", 7, " a;b, "},
      {"PWD={a{b}c};X", "PWD", 6, "a{b}c"},
      {"PWD={a}b;X=1", "PWD", 5, "{a}b"},  // braces that do not enclose it stay
      {"PWD=;X=1", "PWD", 1, ""},
      {"PWD;X=1", "PWD", -1, ""},
      {"X=1", "PWD", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ListPtr list = Parse(c.text);
    // Zeroed so that the rows expecting -1 can compare buf with "" even if the call leaves it
    // untouched.
    char buf[32] = {};
    EXPECT_EQ(TSL_ParmGetWholeVal(list.get(), c.name, buf, sizeof buf), c.rc);
    EXPECT_STREQ(buf, c.whole);
  }
  ListPtr list = Parse("PWD=abcdef");
  char small[4];
  // The result is the size the whole value needs, 6 characters plus the terminator, so a caller
  // can detect the cut by comparing it with the buffer size.
  EXPECT_EQ(TSL_ParmGetWholeVal(list.get(), "PWD", small, sizeof small), 7);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(TSL_ParmGetWholeVal(nullptr, "PWD", small, sizeof small), -1);
}

// The first list is contained in the second when its names occur there and its values match at the
// same positions, ignoring case. So "a=X" is in "A=x,y" but "A=y" is not, and a bare name matches
// whatever values the other side has.
TEST(ParmList, Subset) {
  struct Case {
    const char* p;
    const char* q;
    long subset;
  } cases[] = {
      {"", "A=1", 1},
      {"", "", 1},
      {"a", "A=1;B=2", 1},
      {"a=X", "A=x,y;B=2", 1},
      {"A=y", "A=x,y", 0},
      {"A=1", "A", 0},
      {"A=1;C", "A=1;B", 0},
  };
  for (const auto& c : cases) {
    ListPtr p = Parse(c.p), q = Parse(c.q);
    EXPECT_EQ(TSL_ParmIsSubsetOfParm(p.get(), q.get()), c.subset) << c.p << " in " << c.q;
  }
}

// A look-up that knows the names "K" (a long value), "N", and every name of 255 or more
// characters.
long TestLookup(const char* name, char* buffer, void* context, long size) {
  const std::string& value = *static_cast<std::string*>(context);
  if (std::strcmp(name, "K") == 0) {
    // Leaves room for the terminator: with a size of 1025, the 5000-character value is cut to
    // 1024.
    const size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return 0;
  }
  if (std::strcmp(name, "N") == 0) {
    std::strcpy(buffer, "n");
    return 0;
  }
  // Also answers for names that are too long, so the test can tell that a 256-character name never
  // gets this far: it would otherwise come back as "L".
  if (std::strlen(name) >= 255) {
    std::strcpy(buffer, "L");
    return 0;
  }
  // A negative result marks the name as unknown, and the placeholder then stays in the text.
  return -1;
}

TEST(ParmPlaceholders, BoundsOfNamesValuesAndBuffers) {
  std::string value(5000, 'v');
  // A value is read within the look-up's 1,025-byte buffer.
  tsl::TStringPtr s(TString_newWithInit("[@K@]", 0));
  ASSERT_EQ(TSL_ReplaceParmsTString(s.get(), &value, TestLookup), 0);
  EXPECT_EQ(std::string(s->data), "[" + std::string(1024, 'v') + "]");
  EXPECT_EQ(s->length, 1026);

  // Names of up to 255 characters close; a longer one is no placeholder.
  const std::string n255(255, 'x'), n256(256, 'x');
  // Three placeholders in a row: the 255-character name becomes "L", @N@ becomes "n", and the
  // 256-character name stays with both its @ signs.
  tsl::TStringPtr names(TString_newWithInit(("@" + n255 + "@@N@ @" + n256 + "@").c_str(), 0));
  ASSERT_EQ(TSL_ReplaceParmsTString(names.get(), &value, TestLookup), 0);
  EXPECT_EQ(std::string(names->data), "Ln @" + n256 + "@");

  // In a fixed buffer the result is cut to size-1 characters.
  char buf[8] = "ab@K@cd";
  EXPECT_EQ(TSL_ReplaceParms(buf, sizeof buf, &value, TestLookup), 7);
  EXPECT_STREQ(buf, "abvvvvv");
  char small[8] = "@N@";
  EXPECT_EQ(TSL_ReplaceParms(small, sizeof small, &value, TestLookup), 1);
  EXPECT_STREQ(small, "n");
  EXPECT_EQ(TSL_ReplaceParms(small, 0, &value, TestLookup), -1);
  EXPECT_EQ(TSL_ReplaceParmsTString(nullptr, &value, TestLookup), -1);

  ListPtr list = Parse("X=12");
  char fixed[16] = "<@X@>";
  EXPECT_EQ(TSL_ParmReplaceParms(list.get(), fixed, sizeof fixed), 4);
  EXPECT_STREQ(fixed, "<12>");
  tsl::TStringPtr t(TString_newWithInit("@X@@X@", 0));
  // The list version returns the new length, 4 for "1212", while TSL_ReplaceParmsTString returns 0
  // on success.
  EXPECT_EQ(TSL_ParmReplaceParmsTString(list.get(), t.get()), 4);
  EXPECT_STREQ(t->data, "1212");
}

}  // namespace

// Every value that passes the brace test comes back as itself, and its neighbours stay.
TEST(ParmList, ValuesThatFitTheirBracesCannotReachOtherParameters) {
  // Holds the characters that mean something to the parser plus two plain letters. It is a list of
  // characters and not a string, so sizeof is exactly the number of choices, 9, with no terminator
  // among them.
  const char alphabet[] = {'{', '}', '"', ';', ',', '=', ' ', 'a', 'B'};
  // The fixed seed makes every run try the same values, so a failure can be repeated.
  std::mt19937 rng(2718);
  int fitting = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string v;
    // Lengths run from 0 to 8, so the empty value is tried too.
    const size_t n = rng() % 9;
    for (size_t k = 0; k < n; ++k) v += alphabet[rng() % sizeof alphabet];
    if (!TSL_ParmValueFitsBraces(v.c_str())) continue;
    ++fitting;
    const std::string text = "A={" + v + "};B={next};";
    TPARMLIST* list = TSL_ParmAlloc(text.c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TSL_ParmGetParmCount(list), 2) << text;
    char a[64] = {}, b[64] = {};
    TSL_ParmGetVal(list, "A", 0, a, sizeof a);
    TSL_ParmGetVal(list, "B", 0, b, sizeof b);
    // The parser trims blanks inside the pair, so the value comes back without its outer blanks;
    // everything else, commas included, must survive as one value.
    std::string trimmed = v;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    EXPECT_EQ(a, trimmed) << text;
    EXPECT_STREQ(b, "next") << text;
    TSL_ParmFree(list);
  }
  // Guards the loop itself: if the check rejected nearly everything, the expectations above would
  // hardly ever run and the test would pass without proving much.
  EXPECT_GT(fitting, 1000);
  // Equal numbers of braces are not enough: "}{" closes before it opens. A quoted brace does not
  // count, so "\"}\"" fits, but a lone quote does not.
  struct Case {
    const char* value;
    long fits;
  } cases[] = {{"plain; text, with = signs", 1}, {"{nested}", 1}, {"a}b", 0}, {"}{", 0},
               {"{", 0},                          {"\"", 0},        {"\"}\"", 1}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(TSL_ParmValueFitsBraces(c.value), c.fits) << (c.value ? c.value : "(null)");
}
