/*
 * Checks the translation between a schedule record and its run state, include text and exclude
 * text. Record and Window build the input, Encode runs the encoder on buffers of a chosen length,
 * and ExpectSameRecord compares a decoded record with the one it came from. The tests cover round
 * trips, texts understood only in part, the window limit and encodings that fail.
 */
#include "tsl/cond/condcodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cond_values.h"
#include "tsl/locks.h"
#include "tsl/status.h"

using namespace condtest;

namespace {

// The status is reset on both sides of a test, so messages do not carry over from one to the next.
class CodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
  }
  void TearDown() override { TSL_ResetStatus(1); }
};

TCONDWINDOW Window(int d1, int m1, int d2, int m2) { return {Time(d1, m1), Time(d2, m2)}; }

// Windows are appended without a bound check, so a caller may pass at most TCOND_MAX_WINDOWS of
// each kind.
TCONDSCHEDULE Record(int enabled, int set, int reset, int std, std::vector<TCONDWINDOW> inc = {},
                     std::vector<TCONDWINDOW> exc = {}) {
  TCONDSCHEDULE r{};
  r.enabled = enabled;
  r.set = set;
  r.reset = reset;
  r.std = std;
  for (const TCONDWINDOW& w : inc) r.include[r.includeCount++] = w;
  for (const TCONDWINDOW& w : exc) r.exclude[r.excludeCount++] = w;
  return r;
}

struct Encoded {
  int rc;
  long runState;
  std::string include, exclude;
};

Encoded Encode(const TCONDSCHEDULE& r, long length = 1024) {
  // The filler makes a missing terminator visible as trailing x characters, and strnlen keeps the
  // read inside the buffer.
  std::vector<char> inc(size_t(length), 'x'), exc(size_t(length), 'x');
  Encoded e{};
  e.rc = TCONDLIST_encodeIncludeExclude(&r, &e.runState, inc.data(), length, exc.data(), length);
  e.include = std::string(inc.data(), strnlen(inc.data(), inc.size()));
  e.exclude = std::string(exc.data(), strnlen(exc.data(), exc.size()));
  return e;
}

void ExpectSameRecord(const TCONDSCHEDULE& a, const TCONDSCHEDULE& b) {
  EXPECT_EQ(a.enabled, b.enabled);
  EXPECT_EQ(a.set, b.set);
  EXPECT_EQ(a.reset, b.reset);
  EXPECT_EQ(a.std, b.std);
  // The counts are asserted because the loops below index both records by them. Windows past the
  // count are not compared.
  ASSERT_EQ(a.includeCount, b.includeCount);
  ASSERT_EQ(a.excludeCount, b.excludeCount);
  for (int i = 0; i < a.includeCount; ++i)
    EXPECT_EQ(std::memcmp(&a.include[i], &b.include[i], sizeof(TCONDWINDOW)), 0) << "include " << i;
  for (int i = 0; i < a.excludeCount; ++i)
    EXPECT_EQ(std::memcmp(&a.exclude[i], &b.exclude[i], sizeof(TCONDWINDOW)), 0) << "exclude " << i;
}

// Each record encodes to its texts, and the texts decode to the same record.
TEST_F(CodecTest, ShapesAndRoundTrips) {
  const std::string window = "[wday]{int}in[1..5]&[min]{int}in[480..1020]";
  const TCONDWINDOW w = Window(1, 480, 5, 1020);
  // The marks sit on opposite corners, the start's weekday and the end's minute, so swapping start
  // and end or day and minute would change the expected text.
  TCONDWINDOW parmWindow = Window(0, 0, 6, 1439);
  std::strcpy(parmWindow.start.data.time.weekday.parm, "FIRST_DAY");
  parmWindow.start.data.time.weekdayIsParm = 1;
  std::strcpy(parmWindow.end.data.time.minute.parm, "LAST_MIN");
  parmWindow.end.data.time.minuteIsParm = 1;
  struct Case {
    const char* what;
    TCONDSCHEDULE record;
    long runState;
    std::string include, exclude;
  };
  // States are written in one of two ways. Without windows the include text names the states that
  // are on; with an include window the exclude text names those that are off. An enabled record
  // with all states and no window needs no text, while a disabled one still lists all three.
  const Case cases[] = {
      {"always", Record(1, 1, 1, 1), TCOND_RUN_ALWAYS, "", ""},
      {"no state", Record(1, 0, 0, 0), TCOND_RUN_CONDITIONAL, "", ""},
      {"two states", Record(1, 1, 0, 1), TCOND_RUN_CONDITIONAL,
       "[state]{string}=[\"set\"];[state]{string}=[\"std\"]", ""},
      {"one window", Record(1, 1, 1, 1, {w}), TCOND_RUN_CONDITIONAL, window, ""},
      {"window without reset", Record(1, 1, 0, 1, {w}), TCOND_RUN_CONDITIONAL, window,
       "[state]{string}=[\"reset\"]"},
      {"disabled keeps its texts", Record(0, 0, 1, 1, {w}, {Window(0, 0, 0, 60)}), TCOND_RUN_NEVER,
       window, "[wday]{int}in[0..0]&[min]{int}in[0..60];[state]{string}=[\"set\"]"},
      {"disabled, all states", Record(0, 1, 1, 1), TCOND_RUN_NEVER,
       "[state]{string}=[\"set\"];[state]{string}=[\"reset\"];[state]{string}=[\"std\"]", ""},
      {"only an exclude window", Record(1, 1, 1, 1, {}, {w}), TCOND_RUN_CONDITIONAL, "", window},
      {"parameter marks", Record(1, 1, 1, 1, {parmWindow}), TCOND_RUN_CONDITIONAL,
       "[wday]{int}in[@FIRST_DAY@..6]&[min]{int}in[0..@LAST_MIN@]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Encoded e = Encode(c.record);
    EXPECT_EQ(e.rc, 0);
    EXPECT_EQ(e.runState, c.runState);
    EXPECT_EQ(e.include, c.include);
    EXPECT_EQ(e.exclude, c.exclude);
    TCONDSCHEDULE back;
    // The pattern exposes a compared field that the decoder forgets to set, which zeroed memory
    // could hide.
    std::memset(&back, 0x5A, sizeof back);
    EXPECT_EQ(TCONDLIST_decodeIncludeExclude(e.runState, e.include.c_str(), e.exclude.c_str(), &back), 0);
    ExpectSameRecord(back, c.record);
  }
}

TEST_F(CodecTest, DecodingKeepsWhatItUnderstood) {
  TCONDSCHEDULE r{};
  // Of the five expressions two survive: the first window and the last, whose names are in
  // capitals. An unknown name, an unknown state and a weekday compared with = instead of in are
  // passed over, and the result becomes -1.
  const char* include =
      "[wday]{int}in[1..5]&[min]{int}in[480..1020];[colour]{string}=[\"red\"];"
      "[state]{string}=[\"bogus\"];[wday]{int}=[1..2]&[min]{int}in[0..1];"
      "[WDAY]{int}in[6..6]&[MIN]{int}in[0..10]";
  EXPECT_EQ(TCONDLIST_decodeIncludeExclude(TCOND_RUN_CONDITIONAL, include, "[state]{string}=[\"STD\"]", &r), -1);
  EXPECT_EQ(r.enabled, 1);
  ASSERT_EQ(r.includeCount, 2);
  EXPECT_EQ(r.include[0].end.data.time.minute.number, 1020);
  EXPECT_EQ(r.include[1].start.data.time.weekday.number, 6);
  EXPECT_EQ(r.set, 1);
  EXPECT_EQ(r.reset, 1);
  EXPECT_EQ(r.std, 0);

  // A text that does not parse leaves the record as it was.
  TCONDSCHEDULE untouched;
  std::memset(&untouched, 0x33, sizeof untouched);
  TCONDSCHEDULE copy = untouched;
  EXPECT_EQ(TCONDLIST_decodeIncludeExclude(0, "[wday", "", &untouched), -1);
  EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
  // A run state of 5 and a null text are refused as well.
  EXPECT_EQ(TCONDLIST_decodeIncludeExclude(5, "", "", &untouched), -1);
  EXPECT_EQ(TCONDLIST_decodeIncludeExclude(0, nullptr, "", &untouched), -1);
}

TEST_F(CodecTest, NoMoreWindowsThanTheRecordHolds) {
  std::string text;
  for (int i = 0; i < 31; ++i) {
    if (i) text += ";";
    text += "[wday]{int}in[0..6]&[min]{int}in[" + std::to_string(i) + ".." + std::to_string(i + 1) + "]";
  }
  TCONDSCHEDULE r{};
  EXPECT_EQ(TCONDLIST_decodeIncludeExclude(TCOND_RUN_CONDITIONAL, "", text.c_str(), &r), -1);
  EXPECT_EQ(r.excludeCount, TCOND_MAX_WINDOWS);
  // Window i starts at minute i, so index 29 holding 29 shows that the first thirty were kept in
  // order and the 31st was dropped.
  EXPECT_EQ(r.exclude[29].start.data.time.minute.number, 29);

  // A record that claims more windows than it has room for writes only the ones it holds.
  TCONDSCHEDULE big = Record(1, 1, 1, 1);
  for (int i = 0; i < TCOND_MAX_WINDOWS; ++i) big.include[i] = Window(0, i, 6, i + 1);
  // Set by hand to one more than the array holds; the encoder must not read include[30].
  big.includeCount = 31;
  const Encoded e = Encode(big, 4096);
  EXPECT_EQ(e.rc, -1);
  TCONDSCHEDULE back{};
  EXPECT_EQ(TCONDLIST_decodeIncludeExclude(e.runState, e.include.c_str(), e.exclude.c_str(), &back), 0);
  EXPECT_EQ(back.includeCount, TCOND_MAX_WINDOWS);
}

TEST_F(CodecTest, EncodingFailures) {
  // A marked window stops the windows; the others still go out.
  TCONDSCHEDULE r = Record(1, 1, 1, 1, {Window(1, 0, 1, 10), Window(2, 0, 2, 10)}, {Window(3, 0, 3, 10)});
  // The mark is on the second window, so the first include window and the exclude window are still
  // expected.
  r.includeMarks[1] = 1;
  Encoded e = Encode(r);
  EXPECT_EQ(e.rc, -1);
  EXPECT_EQ(e.include, "[wday]{int}in[1..1]&[min]{int}in[0..10]");
  EXPECT_EQ(e.exclude, "[wday]{int}in[3..3]&[min]{int}in[0..10]");

  // The console's buffers hold 1,023 characters.
  TCONDSCHEDULE many = Record(1, 1, 1, 1);
  // One window takes 43 characters here, so 29 of them with 28 separators need 1,275: too many for
  // 1,024 bytes, but not for 2,048. The text that does not fit comes out empty, not cut.
  for (int i = 0; i < 29; ++i) many.include[many.includeCount++] = Window(0, 100 + i, 6, 1000 + i);
  e = Encode(many);
  EXPECT_EQ(e.rc, -1);
  EXPECT_EQ(e.include, "");
  EXPECT_EQ(Encode(many, 2048).rc, 0);

  // A parameter mark that the text cannot carry.
  TCONDSCHEDULE bad = Record(1, 1, 1, 1, {Window(1, 0, 1, 10)});
  bad.include[0].start.data.time.weekdayIsParm = 1;
  // The space is what the text cannot carry.
  std::strcpy(bad.include[0].start.data.time.weekday.parm, "A B");
  EXPECT_EQ(Encode(bad).rc, -1);

  long run = 0;
  char buf[4];
  EXPECT_EQ(TCONDLIST_encodeIncludeExclude(nullptr, &run, buf, 4, buf, 4), -1);
}

}  // namespace
