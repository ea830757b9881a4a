// The exporter's date conversion and line writer on their own: local times in two zones,
// the forms a bound may take, and every column type as a field.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "export_fixture.h"
#include "storedump/storedump.h"
#include "testkit/run_program.h"

namespace {

using storedump::ConvertDateTime;

class Zone {
 public:
  explicit Zone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zone() {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

// Python's reading of a local time in the zone: seconds, or the text of its failure.
std::string PythonSeconds(const char* tz, const std::string& date, const std::string& time) {
  const auto r = testkit::RunProgram(
      {"env", std::string("TZ=") + tz, "python3", "-c",
       "import sys, time\nprint(int(time.mktime(time.strptime(sys.argv[1], '%Y/%m/%d %H:%M:%S'))))",
       date + " " + time});
  return r.status == 0 ? r.out.substr(0, r.out.size() - 1) : "failed";
}

TEST(StoreDumpDates, BoundsAreLocalTimesWithTheirDaylightSavingTime) {
  struct Case {
    const char* date;
    const char* time;
    const char* as;  // the same bound in the four-digit form for Python, or "" when it fails
  } const cases[] = {
      {"98/04/03", "10:00:00", "1998/04/03"}, {"2001/07/01", "12:00:00", "2001/07/01"},
      {"2021/03/28", "12:00:00", "2021/03/28"},  // the day summer time begins in Berlin
      {"2021/10/31", "23:59:59", "2021/10/31"},  // and the day it ends
      {"1999/12/31", "23:59:59", "1999/12/31"}, {"0001/01/01", "00:00:00", ""},
      {"0099/01/01", "00:00:00", ""},  // read as 1999/01/01: the text is not that day
      {"05/01/01", "00:00:00", ""},    // 1905, before 1970
      {"1999/02/29", "00:00:00", ""},  {"1999/02/30", "10:00:00", ""}, {"2000/02/29", "00:00:00", "2000/02/29"},
      {"1999/01/01", "24:00:00", ""},  {"1999/01/01", "23:60:00", ""}, {"1999/01/01", "23:00:60", ""},
      {"1999/01/01", "9:00:00", ""},   {"1999/1/01", "09:00:00", ""},  {"1999-01-01", "09:00:00", ""},
      {"99/01/1", "09:00:00", ""},     {"1999/01/01 ", "09:00:00", ""}, {"19a9/01/01", "09:00:00", ""},
      {"", "09:00:00", ""},            {"1999/01/01", "09.00.00", ""},
  };
  for (const char* tz : {"Europe/Berlin", "UTC"}) {
    Zone zone(tz);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(tz) + " " + c.date + " " + c.time);
      int64_t t = -7;
      const int rc = ConvertDateTime(c.date, c.time, &t);
      if (*c.as == '\0') {
        EXPECT_EQ(rc, -1) << t;
      } else {
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(std::to_string(t), PythonSeconds(tz, c.as, c.time));
      }
    }
    // The first second of 1970 exists only where the zone is not east of UTC.
    int64_t t = -7;
    EXPECT_EQ(ConvertDateTime("1970/01/01", "00:00:00", &t), std::string(tz) == "UTC" ? 0 : -1) << t;
  }
  // Noon of a summer day in Berlin is 10:00 UTC, not an hour off.
  Zone berlin("Europe/Berlin");
  int64_t summer = 0;
  ASSERT_EQ(ConvertDateTime("2001/07/01", "12:00:00", &summer), 0);
  struct tm utc {};
  utc.tm_year = 101;
  utc.tm_mon = 6;
  utc.tm_mday = 1;
  utc.tm_hour = 10;
  EXPECT_EQ(summer, static_cast<int64_t>(timegm(&utc)));
}

TEST(StoreDumpLines, SeparatorsAndTheHeader) {
  std::string end;
  EXPECT_TRUE(storedump::LineEnd("CRLF", &end));
  EXPECT_EQ(end, "\r\n");
  EXPECT_TRUE(storedump::LineEnd("lf", &end));
  EXPECT_EQ(end, "\n");
  for (const char* bad : {"CR", "", "LF ", "CRLFX"}) EXPECT_FALSE(storedump::LineEnd(bad, &end)) << bad;

  auto dict = dumptest::MakeDict();
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  ASSERT_EQ(storedump::WriteOutputHeader(f, dict.get(), "\r\n"), 0);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, size),
            "\"H\",\"Year\",\"Month\",\"Day\",\"Hour\",\"Min\",\"Sec\",\"Id\",\"Name\",\"Small\",\"USmall\",\"Flag\","
            "\"Raw\",\"Count\",\"Ratio\",\"Value\",\"When\",\"Stamp\",\"Text\",\"Number\",\"Nothing\","
            "\"Say \"\"hi\"\", you\",\"Null\"\r\n");
  std::free(buf);
}

TEST(StoreDumpLines, EveryTypeGivesOneFieldInTheCLocale) {
  Zone utc("UTC");
  auto field = [](int32_t type, const void* value, size_t available, int32_t size) {
    std::string line;
    storedump::AppendValue(&line, type, static_cast<const unsigned char*>(value), available, size);
    return line;
  };
  const int16_t s = -32768;
  const uint16_t us = 65535;
  const int32_t l = -2147483647 - 1;
  const uint32_t ul = 4294967295u;
  const float fl = 3.14159f;
  const double d = -0.005, big = 1e20;
  const int32_t tt = 315626635;  // 1980-01-02 02:03:55 UTC
  const int32_t tm9[9] = {55, 3, 2, 2, 0, 80, 3, 1, 0};
  const char text[8] = {'a', '"', 'b', ',', '\n', 'c', 'd', 'e'};  // no NUL within its 8 bytes
  const unsigned char raw[3] = {0x00, 0xAB, 0x7F};
  struct Case {
    int32_t type;
    const void* value;
    size_t available;
    int32_t size;
    const char* field;
  } const cases[] = {
      {TSL_TYPE_SHORT, &s, 2, 2, ",-32768"},
      {TSL_TYPE_USHORT, &us, 2, 2, ",65535"},
      {TSL_TYPE_LONG, &l, 4, 4, ",-2147483648"},
      {TSL_TYPE_ULONG, &ul, 4, 4, ",4294967295"},
      {TSL_TYPE_FLOAT, &fl, 4, 4, ",3.14"},
      {TSL_TYPE_DOUBLE, &d, 8, 8, ",-0.01"},
      {TSL_TYPE_DOUBLE, &big, 8, 8, ",100000000000000000000.00"},
      {TSL_TYPE_TIME_T, &tt, 4, 4, ",Wed Jan 02 02:03:55 1980"},
      {TSL_TYPE_TIME, tm9, 36, 36, ",Wed Jan 02 02:03:55 1980"},
      {TSL_TYPE_STRING, text, 8, 8, ",\"a\"\"b,\ncde\""},
      {TSL_TYPE_STRING, text, 8, 3, ",\"a\"\"b\""},
      {TSL_TYPE_STRING, "ab\0cd", 5, 5, ",\"ab\""},
      {TSL_TYPE_CHAR, "xy\0z", 4, 4, ",\"xy\""},
      {TSL_TYPE_STRFLOAT, "1.5", 4, 4, ",\"1.5\""},
      {TSL_TYPE_UCHAR, raw, 3, 3, ",\"00AB7F\""},
      {TSL_TYPE_VOID, raw, 3, 3, ","},
      {TSL_TYPE_NULL, raw, 3, 3, ","},
      {99, raw, 3, 3, ","},
      {TSL_TYPE_LONG, &l, 3, 4, ","},  // the row ends before the value does
      {TSL_TYPE_DOUBLE, nullptr, 0, 8, ","},
  };
  for (const Case& c : cases) EXPECT_EQ(field(c.type, c.value, c.available, c.size), c.field) << c.type;

  // A locale with a decimal comma does not reach the file.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the setup script generates de_DE.UTF-8";
  char local[16];
  std::snprintf(local, sizeof local, "%.2f", 3.14159);
  EXPECT_STREQ(local, "3,14");
  EXPECT_EQ(field(TSL_TYPE_FLOAT, &fl, 4, 4), ",3.14");
  EXPECT_EQ(field(TSL_TYPE_DOUBLE, &d, 8, 8), ",-0.01");
  std::setlocale(LC_ALL, "C");
}

TEST(StoreDumpLines, RowsOfEachBlockAndRecordsWithoutRows) {
  Zone utc("UTC");
  auto dict = dumptest::MakeDict();
  auto lines = [&](const TRESULT* r) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    std::string line;
    const int rc = storedump::WriteOutputDetail(f, r, dict.get(), "\n", &line);
    std::fclose(f);
    std::string out(buf, size);
    std::free(buf);
    return rc == 0 ? out : "failed";
  };
  dumptest::Record three{1000000000, {dumptest::MakeRow(1, 0), dumptest::MakeRow(1, 1), dumptest::MakeRow(1, 2)}};
  auto r3 = dumptest::MakeResult(three);
  const std::string out = lines(r3.get());
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3 + 3);  // each row's text holds a line end
  EXPECT_EQ(out.rfind("\"D\",2001,09,09,01,46,40,10,\"sixteen-chars-ab\",-32767,65528,\"abcd\",\"0100A0FF\",", 0), 0u)
      << out;
  EXPECT_NE(out.find(",\"say \"\"x\"\", y\nand more\",\"3.14\",,,\n\"D\",2001,09,09,01,46,40,11,"), std::string::npos)
      << out;

  dumptest::Record none{1000000000, {}};
  auto r0 = dumptest::MakeResult(none);
  EXPECT_EQ(lines(r0.get()), "");

  // A second block with fewer rows than the first: its columns are empty in the rows it lacks.
  TRESULT* raw = TRESULT_create(1000000000);
  const auto b0 = dumptest::BlockBytes(0, three.rows);
  const auto b1 = dumptest::BlockBytes(1, {three.rows[0]});
  TRESULT_addBlock(&raw, reinterpret_cast<const TDATABLOCK*>(b0.data()));
  TRESULT_addBlock(&raw, reinterpret_cast<const TDATABLOCK*>(b1.data()));
  dumptest::ResultPtr uneven(raw);
  const std::string u = lines(uneven.get());
  EXPECT_NE(u.find("\"D\",2001,09,09,01,46,40,12,\"sixteen-chars-ab\",-32767,65528,\"abcd\",\"0100A2FF\",,,,,,,,,,\n"),
            std::string::npos)
      << u;
}

}  // namespace
