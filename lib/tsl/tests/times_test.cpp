#include "tsl/times.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

class TimeIntervalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
  }
  void TearDown() override { TSL_ResetStatus(1); }
};

TEST_F(TimeIntervalTest, NumbersWithUnits) {
  struct Case {
    const char* text;
    const char* unit;
    long seconds;
  } cases[] = {
      {"30 sec", nullptr, 30},
      {"2", "Hours", 7200},
      {"45", nullptr, 45},          // no unit: seconds
      {"45", "", 45},
      {"1 MINUTE", nullptr, 60},
      {"60 seconds", nullptr, 60},
      {"1 Day", nullptr, 86400},
      {"3 m", nullptr, 180},        // m is a beginning of minutes
      {"5 h", nullptr, 18000},
      {"2 s", nullptr, 2},
      {"  7   min  ", nullptr, 420},  // blanks around
      {"0 days", nullptr, 0},
      {"10", " d ", 864000},
      {"12345678 sec", nullptr, 12345678},  // a long number is read whole
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TSL_ConvertTimeToSeconds(c.text, c.unit), c.seconds)
        << "'" << c.text << "' unit '" << (c.unit ? c.unit : "(none)") << "'";
  }
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

TEST_F(TimeIntervalTest, BadUnitsAndNegativeNumbersArePushed) {
  struct Case {
    const char* text;
    const char* unit;
    long result;
    int32_t location;
    const char* status;
  } cases[] = {
      {"1", "weeks", -1, 1100020, "Invalid time interval weeks"},
      {"1 secondss", nullptr, -1, 1100020, "Invalid time interval secondss"},
      {"30 sec extra", nullptr, -1, 1100020, "Invalid time interval sec extra"},
      {"-5", nullptr, -5, 1100010, "Nonnegative value must be specified"},
      {"-2 hours", nullptr, -2, 1100010, "Nonnegative value must be specified"},
      {"99999999999999999999 sec", nullptr, -1, 1100020,
       "Invalid time interval 99999999999999999999 sec"},
      {"999999999999999999 days", nullptr, -1, 1100020,
       "Invalid time interval 999999999999999999 days"},  // the product overflows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TSL_ResetStatus(1);
    EXPECT_EQ(TSL_ConvertTimeToSeconds(c.text, c.unit), c.result);
    ASSERT_EQ(TSL_GetStatusCount(), 1);
    TSL_STATUS s;
    TSL_GetLastStatus(&s);
    EXPECT_EQ(s.location, c.location);
    EXPECT_EQ(s.rc, -1);
    EXPECT_STREQ(s.text, c.status);
  }
}

TEST(TimeDiffTest, MillisecondsAndSeconds) {
  struct Case {
    TSL_TIME t1, t2;
    int32_t ms;
    double sec;
  } cases[] = {
      {{100, 900}, {101, 100}, 200, 0.2},
      {{101, 100}, {100, 900}, -200, -0.2},
      {{100, 0}, {100, 0}, 0, 0.0},
      {{0, 0}, {86400, 1}, 86400001, 86400.001},
      {{1000, 999}, {1003, 0}, 2001, 2.001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TSL_MSecTimeDiff(&c.t1, &c.t2), c.ms) << c.t1.seconds << " " << c.t2.seconds;
    EXPECT_NEAR(TSL_SecTimeDiff(&c.t1, &c.t2), c.sec, 1e-9);
  }
  // Beyond about 24 days the 32-bit count wraps.
  TSL_TIME a{0, 0}, b{25L * 86400, 0};
  EXPECT_EQ(TSL_MSecTimeDiff(&a, &b), static_cast<int32_t>(25LL * 86400 * 1000 - (1LL << 32)));
}

TEST(TimeDiffTest, NowAndTimeval) {
  TSL_TIME t{};
  EXPECT_EQ(TSL_Time(&t), &t);
  long now = time(nullptr);
  EXPECT_LE(std::labs(t.seconds - now), 1);
  EXPECT_GE(t.milliseconds, 0);
  EXPECT_LE(t.milliseconds, 999);

  struct timeval tv {};
  EXPECT_EQ(TSL_ConvertMSecToTimeval(2345, &tv), 0);
  EXPECT_EQ(tv.tv_sec, 2);
  EXPECT_EQ(tv.tv_usec, 345000);
}

class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? tz : "";
    had_ = tz != nullptr;
  }
  void TearDown() override {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(DateTextTest, StrtimeIsTheCLibraryText) {
  time_t before = time(nullptr);
  std::string text = TSL_strtime();
  time_t after = time(nullptr);
  ASSERT_EQ(text.size(), 24u) << text;
  char a[32], b[32];
  ctime_r(&before, a);
  ctime_r(&after, b);
  // ctime's text without its line end, for one of the two seconds around the call.
  EXPECT_TRUE(text == std::string(a, 24) || text == std::string(b, 24)) << text;
}

TEST_F(DateTextTest, StrtimeBufferBelongsToTheThread) {
  const char* mine = TSL_strtime();
  const char* other = nullptr;
  std::thread([&] { other = TSL_strtime(); }).join();
  EXPECT_NE(mine, other);
}

TEST_F(DateTextTest, Months) {
  struct Case {
    const char* name;
    int month;
  } cases[] = {{"JAN", 0}, {"jan", 0}, {"Feb", 1}, {"dec", 11}, {"janu", -1},
               {"ja", -1}, {"", -1},   {"xyz", -1}, {nullptr, -1}};
  for (const Case& c : cases) EXPECT_EQ(TSL_IsValidStrMon(c.name), c.month) << (c.name ? c.name : "NULL");
}

TEST_F(DateTextTest, ParsesTextsInRange) {
  SetZone("UTC0");
  struct Case {
    const char* text;
    long expected;
  } cases[] = {
      {"Thu Jan  1 00:00:00 1970", 0},
      {"Wed Jun 30 21:49:08 1993", 741476948},
      {"xxx jun 30 21:49:08 1993", 741476948},      // the weekday is not checked
      {"Wed Jun 30 24:00:00 1993", 741484800},      // hour 24 is the next midnight
      {"Wed\tJun\n30 21 49 08\r1993 trailing", 741476948},
      {"Wed Jun 32 21:49:08 1993", -1},
      {"Wed Jun 0 21:49:08 1993", -1},
      {"Wed Jun 30 25:49:08 1993", -1},
      {"Wed Jun 30 21:60:08 1993", -1},
      {"Wed Jun 30 21:49:60 1993", -1},
      {"Wed Jun 30 21:49:08 2101", -1},
      {"Wed Jux 30 21:49:08 1993", -1},
      {"Wed Jun 30 21:49 1993", -1},                // six words
      {"Wed Jun 3x 21:49:08 1993", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(TSL_ValidateStrDateTime(c.text), c.expected) << c.text;
  EXPECT_EQ(TSL_ValidateStrDateTime(nullptr), -1);
}

TEST_F(DateTextTest, ReadsBackWhatCtimeWroteAlsoInSummer) {
  // A zone with daylight saving: a summer text must read back as the moment it names.
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  for (time_t t : {time_t{741476948}, time_t{1700000000}, time_t{1719835200}}) {
    char text[32];
    ctime_r(&t, text);
    EXPECT_EQ(TSL_ValidateStrDateTime(text), static_cast<long>(t)) << text;
  }
}

TEST(HostByteOrderTest, Swaps) {
  EXPECT_EQ(TSL_BigEndian(), 0);
  EXPECT_EQ(TSL_EndSwap2(0x1234), 0x3412);
  EXPECT_EQ(TSL_EndSwap2(static_cast<int16_t>(0x80FF)), static_cast<int16_t>(0xFF80));
  EXPECT_EQ(TSL_EndSwap4(0x12345678), 0x78563412);
  EXPECT_EQ(TSL_EndSwap4(-2), static_cast<int32_t>(0xFEFFFFFF));
  // The C library's conversions are the reference for network order.
  for (uint32_t v : {0u, 1u, 0x12345678u, 0xFFFFFFFEu}) {
    EXPECT_EQ(TSL_htonl(v), htonl(v));
    EXPECT_EQ(TSL_ntohl(v), ntohl(v));
  }
  double d = 1234.5678;
  unsigned char in[8], out[8];
  std::memcpy(in, &d, 8);
  double swapped = TSL_EndSwap8(d);
  std::memcpy(out, &swapped, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], in[7 - i]);
  EXPECT_EQ(TSL_EndSwap8(swapped), d);
}

// A header of 14 words and n triples with distinct words, n in host order.
std::vector<int32_t> Header(int32_t n, size_t words) {
  std::vector<int32_t> h(words + 4);
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<int32_t>(0x01020304 * (i + 1));
  h[13] = n;
  return h;
}

TEST(HostByteOrderTest, MessageHeaderRoundTrips) {
  struct Case {
    int32_t n;
    size_t words;  // converted words
  } cases[] = {{0, 17}, {1, 17}, {3, 23}, {2, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<int32_t> h = Header(c.n, c.words);
    const std::vector<int32_t> original = h;
    ASSERT_EQ(TSL_htonMsgHdr(h.data()), 0);
    for (size_t i = 0; i < h.size(); ++i) {
      int32_t expect = i < c.words ? static_cast<int32_t>(htonl(static_cast<uint32_t>(original[i])))
                                   : original[i];  // slot word and data untouched
      EXPECT_EQ(h[i], expect) << "word " << i;
    }
    ASSERT_EQ(TSL_ntohMsgHdr(h.data()), 0);
    EXPECT_EQ(h, original);
  }
}

TEST(HostByteOrderTest, HeaderTriplesMustFitTheBuffer) {
  // A received count that claims more triples than the buffer holds converts nothing past
  // the fixed part.
  std::vector<int32_t> h = Header(1000, 17);
  h[13] = static_cast<int32_t>(htonl(1000));
  const std::vector<int32_t> received = h;
  EXPECT_EQ(TSL_ntohMsgHdr(h.data(), 20), -1);
  EXPECT_EQ(h[13], 1000);  // the fixed part was converted, so the count can be reported
  for (size_t i = 17; i < h.size(); ++i) EXPECT_EQ(h[i], received[i]);

  std::vector<int32_t> out = Header(3, 23);
  const std::vector<int32_t> before = out;
  EXPECT_EQ(TSL_htonMsgHdr(out.data(), 22), -1);
  EXPECT_EQ(out, before);
  EXPECT_EQ(TSL_htonMsgHdr(out.data(), 16), -1);
  EXPECT_EQ(TSL_ntohMsgHdr(out.data(), 16), -1);
  EXPECT_EQ(out, before);
  EXPECT_EQ(TSL_htonMsgHdr(out.data(), 23), 0);
  EXPECT_EQ(TSL_ntohMsgHdr(out.data(), 23), 0);
  EXPECT_EQ(out, before);
}

TEST(AddressTripleTest, NullAndEqual) {
  const int32_t zero[3] = {0, 0, 0};
  const int32_t a[3] = {1, 2, 3};
  const int32_t b[3] = {1, 2, 3};
  const int32_t c[3] = {1, 2, 4};
  const int32_t d[3] = {0, 0, 1};
  EXPECT_EQ(TSL_ObjIsNull(zero), 1);
  EXPECT_EQ(TSL_ObjIsNull(a), 0);
  EXPECT_EQ(TSL_ObjIsNull(d), 0);
  EXPECT_EQ(TSL_ObjPathIsEqual(a, b), 1);
  EXPECT_EQ(TSL_ObjPathIsEqual(a, c), 0);
  EXPECT_EQ(TSL_ObjPathIsEqual(zero, d), 0);
}

}  // namespace
