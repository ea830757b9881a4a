/*
 * Checks the TString functions for length, capacity and text after each kind of change, along with
 * their answers to null, empty and out-of-range arguments. Strings are held in TStringPtr, so the
 * tests read fields through the pointer and pass get() to the C-style functions. ExpectInvariant
 * is the shared check that the stored length, the text and the capacity still agree after an
 * operation. Expected return values are 0 for success, including appends that add nothing, and -1
 * or a null pointer for refused arguments.
 */
#include "tsl/tstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using tsl::TStringPtr;

// A string without a buffer must have length 0. Otherwise capacity counts the terminator too, so
// "abc" has length 3 and needs a capacity of at least 4.
void ExpectInvariant(const TString* s) {
  if (s->data == nullptr) {
    EXPECT_EQ(s->length, 0);
    return;
  }
  EXPECT_EQ(static_cast<long>(std::strlen(s->data)), s->length);
  EXPECT_LE(s->length + 1, s->capacity);
}

TEST(TString, GrowthSteps) {
  struct Case {
    long initial;
    std::string appended;
    long capacity;
  } cases[] = {
      {16, std::string(20, 'x'), 32},  // 16 + 16 holds 21 bytes
      {16, std::string(40, 'x'), 57},  // 16 + 16 is too small: 16 + 41
      {0, "abc", 4},                   // no step: exactly what is needed
      {16, "abc", 16},
  };
  for (const auto& c : cases) {
    TStringPtr s(TString_new(c.initial));
    // ASSERT rather than EXPECT, because the following lines dereference the pointer.
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(TString_append(s.get(), c.appended.c_str()), 0);
    EXPECT_EQ(s->capacity, c.capacity) << c.initial << " + " << c.appended.size();
    EXPECT_EQ(s->length, static_cast<long>(c.appended.size()));
    EXPECT_STREQ(s->data, c.appended.c_str());
    ExpectInvariant(s.get());
  }
}

TEST(TString, NewAndAppendForms) {
  TStringPtr empty(TString_create());
  EXPECT_EQ(empty->data, nullptr);
  EXPECT_EQ(empty->capacity, 0);

  TStringPtr zeroed(TString_new(8));
  EXPECT_EQ(zeroed->growBy, 8);
  EXPECT_STREQ(zeroed->data, "");

  TStringPtr init(TString_newWithInit("hello", 10));
  EXPECT_STREQ(init->data, "hello");
  EXPECT_EQ(init->capacity, 10);
  TStringPtr fromNull(TString_newWithInit(nullptr, 10));
  ASSERT_NE(fromNull, nullptr);
  EXPECT_EQ(fromNull->length, 0);

  TStringPtr sub(TString_newWithInitSubstr("abcdef", 3, 0));
  EXPECT_STREQ(sub->data, "abc");
  EXPECT_EQ(TString_newWithInitSubstr(nullptr, 3, 0), nullptr);

  // A null or empty source and a count of 0 are successes that add nothing, while a null source
  // with a positive count or a negative count is refused.
  EXPECT_EQ(TString_append(sub.get(), nullptr), 0);
  EXPECT_EQ(TString_append(sub.get(), ""), 0);
  EXPECT_EQ(TString_appendSubstr(sub.get(), "xyz", 0), 0);
  EXPECT_EQ(TString_appendSubstr(sub.get(), nullptr, 2), -1);
  EXPECT_EQ(TString_appendSubstr(sub.get(), "xyz", -1), -1);
  EXPECT_EQ(TString_append(nullptr, "x"), -1);
  EXPECT_EQ(TString_appendTString(sub.get(), init.get()), 0);
  EXPECT_EQ(TString_appendTString(sub.get(), nullptr), 0);
  // Also proves that none of the earlier calls left a trace: "abc" is followed directly by
  // "hello".
  EXPECT_STREQ(sub->data, "abchello");
  ExpectInvariant(sub.get());
}

TEST(TString, CountPastSourceEndCopiesOnlyTheSource) {
  // The length must stay the length of the text, and nothing past "ab" may be read.
  TStringPtr s(TString_newWithInit("x", 0));
  const char src[] = {'a', 'b', '\0'};
  ASSERT_EQ(TString_appendSubstr(s.get(), src, 50), 0);
  EXPECT_STREQ(s->data, "xab");
  ExpectInvariant(s.get());
  // A second append shows where the string believes it ends. Had the length grown by the requested
  // 50, "c" would land beyond the terminator and the text would still read "xab".
  ASSERT_EQ(TString_append(s.get(), "c"), 0);
  EXPECT_STREQ(s->data, "xabc");
}

TEST(TString, EraseAssignAndSubstr) {
  TStringPtr s(TString_new(16));
  TString_append(s.get(), "abcdef");
  TString_erase(s.get());
  EXPECT_EQ(s->data, nullptr);
  EXPECT_EQ(s->capacity, 0);
  EXPECT_EQ(s->growBy, 0);
  TString_append(s.get(), "abcdef");
  EXPECT_EQ(s->capacity, 7);  // grows to exactly what is needed after an erase

  // A count past the end is cut to what is left, here 4 of 10 characters. A start equal to the
  // length, 6 below, yields null instead of an empty string.
  TStringPtr part(TString_substr(s.get(), 2, 10));
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part->data, "cdef");
  TStringPtr two(TString_substr(s.get(), 1, 2));
  EXPECT_STREQ(two->data, "bc");
  EXPECT_EQ(TString_substr(s.get(), 6, 1), nullptr);
  EXPECT_EQ(TString_substr(s.get(), -1, 1), nullptr);

  TString* target = s.get();
  EXPECT_EQ(TString_assign(&target, s.get()), 0);  // itself: unchanged
  EXPECT_STREQ(s->data, "abcdef");
  // The result is read back through s, so the assignment has to fill the existing object and leave
  // target pointing at it.
  EXPECT_EQ(TString_assign(&target, part.get()), 0);
  EXPECT_STREQ(s->data, "cdef");
  EXPECT_EQ(s->length, 4);
  ExpectInvariant(s.get());
  TString* none = nullptr;
  EXPECT_EQ(TString_assign(&none, part.get()), -1);
  EXPECT_EQ(TString_assign(nullptr, part.get()), -1);

  EXPECT_EQ(TSTRING_assign_cstr(s.get(), "xy"), 0);
  EXPECT_STREQ(s->data, "xy");
  EXPECT_EQ(TSTRING_assign_cstr(s.get(), nullptr), -1);
  EXPECT_EQ(TSTRING_assign_cstr(s.get(), ""), 0);
  EXPECT_EQ(s->length, 0);
  EXPECT_EQ(TString_destroy(nullptr), 0);
  EXPECT_EQ(TString_erase(nullptr), 0);
}

TEST(TString, Whitespace) {
  TStringPtr s(TString_newWithInit(" \t a b \r\n", 0));
  EXPECT_EQ(TSTRING_stripWhitespace(s.get()), s.get());
  EXPECT_STREQ(s->data, "a b");
  EXPECT_EQ(s->length, 3);
  EXPECT_EQ(TSTRING_stripWhitespace(nullptr), nullptr);

  // Arrays rather than literals, so that the function may write into the text it is given.
  char blanks[] = "   ";
  EXPECT_STREQ(TSTRING_cstr_stripWhitespace(blanks), "");
  char inner[] = "\tx y\n";
  EXPECT_STREQ(TSTRING_cstr_stripWhitespace(inner), "x y");

  EXPECT_EQ(TSTRING_cstr_startsWith("abc", "ab"), 1);
  EXPECT_EQ(TSTRING_cstr_startsWith("abc", ""), 1);
  EXPECT_EQ(TSTRING_cstr_startsWith("abc", "AB"), 0);
  EXPECT_EQ(TSTRING_cstr_startsWith("ab", "abc"), 0);
  EXPECT_EQ(TSTRING_cstr_startsWith(nullptr, "a"), 0);
}

}  // namespace
