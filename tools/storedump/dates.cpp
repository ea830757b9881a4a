// The bounds of an export: a date and a time of day as local time.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "storedump/storedump.h"

namespace storedump {

namespace {

// Digits everywhere but at the two separator positions, which hold sep.
bool Shaped(const char* text, size_t length, size_t first, size_t second, char sep) {
  if (std::strlen(text) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    const bool at = i == first || i == second;
    if (at ? text[i] != sep : std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  return true;
}

int Two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

}  // namespace

int ConvertDateTime(const char* date, const char* time, int64_t* seconds) {
  if (date == nullptr || time == nullptr || seconds == nullptr) return -1;
  struct tm t {};
  // mktime decides whether daylight saving time is in force on the day and at the hour.
  t.tm_isdst = -1;
  bool shortForm = false;
  if (Shaped(date, 8, 2, 5, '/')) {
    shortForm = true;
    t.tm_year = Two(date);
    t.tm_mon = Two(date + 3) - 1;
    t.tm_mday = Two(date + 6);
  } else if (Shaped(date, 10, 4, 7, '/')) {
    const int century = Two(date) == 0 ? 19 : Two(date);
    t.tm_year = century * 100 + Two(date + 2) - 1900;
    t.tm_mon = Two(date + 5) - 1;
    t.tm_mday = Two(date + 8);
  } else {
    return -1;
  }
  if (!Shaped(time, 8, 2, 5, ':')) return -1;
  if (mktime(&t) == static_cast<time_t>(-1)) return -1;
  // A day that does not exist was moved on by mktime: its text differs.
  char again[32] = {};
  if (strftime(again, sizeof again, shortForm ? "%y/%m/%d" : "%Y/%m/%d", &t) == 0 || std::strcmp(again, date) != 0)
    return -1;
  const int hours = Two(time), minutes = Two(time + 3), secs = Two(time + 6);
  if (hours > 23 || minutes > 59 || secs > 59) return -1;
  t.tm_hour = hours;
  t.tm_min = minutes;
  t.tm_sec = secs;
  t.tm_isdst = -1;
  const time_t r = mktime(&t);
  // Times before 1970 do not exist for the stores (and fail where the platform's own
  // conversion fails).
  if (r == static_cast<time_t>(-1) || r < 0) return -1;
  *seconds = static_cast<int64_t>(r);
  return 0;
}

bool LineEnd(const std::string& separator, std::string* end) {
  if (strcasecmp(separator.c_str(), "CRLF") == 0) {
    *end = "\r\n";
    return true;
  }
  if (strcasecmp(separator.c_str(), "LF") == 0) {
    *end = "\n";
    return true;
  }
  return false;
}

}  // namespace storedump
