/*
 * Reads the wall clock, subtracts and formats times, turns interval and date text into seconds,
 * and converts message words between host and network byte order. The text parsers cut their input
 * into words, hand each to the small helpers at the top, and give up at the first word that does
 * not fit. Interval parsing also reports its failures through TSL_PushStatus; the other functions
 * signal failure by their return value alone. The byte-order functions convert in place or by
 * value and do nothing to the bytes on a big-endian host. The one buffer kept between calls
 * belongs to the calling thread.
 */
#include "tsl/times.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "tsl/status.h"

namespace {

// Lower case is required here: IsPrefixOf folds the case of its first argument only. The index is
// the month number that struct tm uses, 0 for January.
constexpr const char* kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// True when unit is a non-empty beginning of word, case ignored.
bool IsPrefixOf(std::string_view unit, std::string_view word) {
  if (unit.size() > word.size()) return false;
  for (size_t i = 0; i < unit.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(unit[i])) != word[i]) return false;
  return true;
}

// The leading decimal integer of s, as atol reads it, but never beyond the range of long.
bool LeadingLong(std::string_view s, long* value) {
  // strtol needs a terminated string, which a view into a longer text is not. Text without leading
  // digits reads as 0 and still succeeds.
  std::string copy(s);
  // strtol sets errno only on failure, so a stale ERANGE would otherwise be taken for an overflow.
  errno = 0;
  long v = std::strtol(copy.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  *value = v;
  return true;
}

// An unsigned decimal number filling the whole word.
bool WholeNumber(const char* word, long* value) {
  if (*word == '\0') return false;
  long v = 0;
  for (const char* p = word; *p != '\0'; ++p) {
    // The bound is tested before the digit is added, so v never exceeds 100000 * 10 + 9 and cannot
    // overflow. Signs and blanks are refused as non-digits.
    if (*p < '0' || *p > '9' || v > 100000) return false;
    v = v * 10 + (*p - '0');
  }
  *value = v;
  return true;
}

bool InRange(const char* word, long lo, long hi, long* value) {
  return WholeNumber(word, value) && *value >= lo && *value <= hi;
}

// Reverses the four bytes: 0x01020304 becomes 0x04030201. Applying it twice gives the value back.
uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void SwapWords(int32_t* w, size_t n) {
  for (size_t i = 0; i < n; ++i) w[i] = static_cast<int32_t>(Swap32(static_cast<uint32_t>(w[i])));
}

// These words are present in a message even when its count is 0 or 1, so they can be converted
// before the count is known.
constexpr size_t kFixedWords = TSL_MSGHDR_WORDS + 3;  // the header and the first triple

}  // namespace

TSL_TIME* TSL_Time(TSL_TIME* out) {
  if (out == nullptr) return nullptr;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  out->seconds = static_cast<long>(ts.tv_sec);
  out->milliseconds = ts.tv_nsec / 1000000;
  return out;
}

// Positive when t2 is the later one. From 10 s 900 ms to 12 s 100 ms it gives 2 * 1000 - 800 =
// 1200.
int32_t TSL_MSecTimeDiff(const TSL_TIME* t1, const TSL_TIME* t2) {
  if (t1 == nullptr || t2 == nullptr) return 0;
  long long ms = (static_cast<long long>(t2->seconds) - t1->seconds) * 1000 +
                 (static_cast<long long>(t2->milliseconds) - t1->milliseconds);
  return static_cast<int32_t>(ms);  // wraps beyond about 24 days, as a 32-bit count does
}

double TSL_SecTimeDiff(const TSL_TIME* t1, const TSL_TIME* t2) {
  if (t1 == nullptr || t2 == nullptr) return 0;
  long long sec = static_cast<long long>(t2->seconds) - t1->seconds;
  long long ms = static_cast<long long>(t2->milliseconds) - t1->milliseconds;
  // Borrows a second so that the fraction is not negative: 10 s 900 ms to 12 s 100 ms starts as 2
  // s and -800 ms, and becomes 1 s and 200 ms, that is 1.2.
  if (ms < 0) {
    sec -= 1;
    ms += 1000;
  }
  return static_cast<double>(sec) + static_cast<double>(ms) / 1000.0;
}

int TSL_ConvertMSecToTimeval(long milliseconds, struct timeval* out) {
  if (out == nullptr) return -1;
  out->tv_sec = milliseconds / 1000;
  out->tv_usec = (milliseconds % 1000) * 1000;
  return 0;
}

// Accepts "5 min" as one text when unit is NULL, or the number and the unit apart; both give 300.
// A unit may be shortened down to one letter, since the four words begin differently. Failures
// return -1, except that a negative number is returned as it is.
long TSL_ConvertTimeToSeconds(const char* text, const char* unit) {
  if (text == nullptr) {
    TSL_PushStatus(1100020, -1, 0, "Invalid time interval %s", "(null)");
    return -1;
  }
  std::string_view numberText;
  std::string_view unitText;
  // Without a separate unit, the first blank ends the number and the trimmed rest is the unit.
  if (unit == nullptr) {
    std::string_view all = Trim(text);
    size_t end = 0;
    while (end < all.size() && !IsBlank(all[end])) ++end;
    numberText = all.substr(0, end);
    unitText = Trim(all.substr(end));
  } else {
    numberText = Trim(text);
    unitText = Trim(unit);
  }

  long number = 0;
  if (!LeadingLong(numberText, &number)) {
    TSL_PushStatus(1100020, -1, 0, "Invalid time interval %s", std::string(text));
    return -1;
  }
  if (number < 0) {
    TSL_PushStatus(1100010, -1, 0, "Nonnegative value must be specified");
    return number;
  }

  struct Unit {
    std::string_view word;
    long factor;
  };
  static constexpr Unit kUnits[] = {{"seconds", 1}, {"minutes", 60}, {"hours", 3600},
                                    {"days", 86400}};
  // 0 means that no unit has matched yet. An empty unit is settled as seconds here, before the
  // table is searched.
  long factor = unitText.empty() ? 1 : 0;
  for (const Unit& u : kUnits) {
    if (factor != 0) break;
    if (IsPrefixOf(unitText, u.word)) factor = u.factor;
  }
  if (factor == 0) {
    TSL_PushStatus(1100020, -1, 0, "Invalid time interval %s", std::string(unitText));
    return -1;
  }
  // Dividing the limit instead of multiplying the number finds the overflow before it can happen.
  if (number > LONG_MAX / factor) {
    TSL_PushStatus(1100020, -1, 0, "Invalid time interval %s", std::string(text));
    return -1;
  }
  return number * factor;
}

const char* TSL_strtime() {
  static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMon[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The returned text stays valid until the same thread calls again; other threads have their own
  // buffer.
  thread_local char buf[64];
  time_t now = time(nullptr);
  struct tm tm {};
  if (localtime_r(&now, &tm) == nullptr) {
    buf[0] = '\0';
    return buf;
  }
  // The C library's date text, without its line end and without regard to the locale.
  std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[tm.tm_wday % 7],
                kMon[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                1900 + tm.tm_year);
  return buf;
}

// Gives 0 to 11, or -1. The length test is needed because the prefix test alone would accept "j"
// or "ju".
int TSL_IsValidStrMon(const char* name) {
  if (name == nullptr || std::strlen(name) != 3) return -1;
  for (int i = 0; i < 12; ++i)
    if (IsPrefixOf(name, kMonths[i])) return i;
  return -1;
}

// Reads the layout that TSL_strtime writes. "Tue Mar 5 14:07:09 2024" splits at blanks and colons
// into seven words: the weekday, which is not checked, then month, day, hour, minute, second and
// year. Words after the seventh are ignored. The result is in seconds since the epoch, taken as
// local time.
long TSL_ValidateStrDateTime(const char* text) {
  if (text == nullptr) return -1;
  char copy[256];
  // strtok_r writes into its input, so it works on a copy; text beyond 255 characters is cut off.
  std::snprintf(copy, sizeof copy, "%s", text);
  const char* words[32];
  int count = 0;
  char* save = nullptr;
  for (char* w = strtok_r(copy, " :\n\t\r", &save); w != nullptr && count < 32;
       w = strtok_r(nullptr, " :\n\t\r", &save))
    words[count++] = w;
  if (count < 7) return -1;

  int month = TSL_IsValidStrMon(words[1]);
  long day, hour, minute, second, year;
  if (month < 0 || !InRange(words[2], 1, 31, &day) || !InRange(words[3], 0, 24, &hour) ||
      !InRange(words[4], 0, 59, &minute) || !InRange(words[5], 0, 59, &second) ||
      !InRange(words[6], 0, 2100, &year))
    return -1;

  struct tm tm {};
  tm.tm_mon = month;
  tm.tm_mday = static_cast<int>(day);
  tm.tm_hour = static_cast<int>(hour);
  tm.tm_min = static_cast<int>(minute);
  tm.tm_sec = static_cast<int>(second);
  tm.tm_year = static_cast<int>(year) - 1900;
  // Let the calendar decide whether daylight saving applies, so that a text made in summer
  // reads back as the moment it names.
  tm.tm_isdst = -1;
  return static_cast<long>(mktime(&tm));
}

int TSL_BigEndian() { return std::endian::native == std::endian::big ? 1 : 0; }

int16_t TSL_EndSwap2(int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  return static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
}

int32_t TSL_EndSwap4(int32_t v) { return static_cast<int32_t>(Swap32(static_cast<uint32_t>(v))); }

double TSL_EndSwap8(double v) {
  uint64_t u = std::bit_cast<uint64_t>(v);
  uint64_t r = 0;
  // Byte i moves to place 7 - i: the lowest byte goes up by 56 bits, the highest down to 0.
  for (int i = 0; i < 8; ++i) r |= ((u >> (8 * i)) & 0xFFu) << (56 - 8 * i);
  return std::bit_cast<double>(r);
}

uint32_t TSL_htonl(uint32_t v) { return TSL_BigEndian() ? v : Swap32(v); }
uint32_t TSL_ntohl(uint32_t v) { return TSL_BigEndian() ? v : Swap32(v); }

int TSL_htonMsgHdr(int32_t* header, size_t maxWords) {
  if (header == nullptr || maxWords < kFixedWords) return -1;
  // The last header word counts the triples, and must be read before the swap changes it. With a
  // count of 4 the message has the header and 12 more words; below 2 it has the fixed words only.
  // When the total exceeds maxWords, nothing has been changed.
  const long long n = header[TSL_MSGHDR_WORDS - 1];
  const unsigned long long words = n < 2 ? kFixedWords : TSL_MSGHDR_WORDS + 3ULL * n;
  if (words > maxWords) return -1;
  if (!TSL_BigEndian()) SwapWords(header, static_cast<size_t>(words));
  return 0;
}

int TSL_ntohMsgHdr(int32_t* header, size_t maxWords) {
  if (header == nullptr || maxWords < kFixedWords) return -1;
  if (TSL_BigEndian()) {
    const long long n = header[TSL_MSGHDR_WORDS - 1];
    return n >= 2 && TSL_MSGHDR_WORDS + 3ULL * n > maxWords ? -1 : 0;
  }
  // The count arrives in network order, so the fixed words are converted first to make it
  // readable. If it then proves too large for maxWords, they stay converted although the call
  // returns -1.
  SwapWords(header, kFixedWords);
  const long long n = header[TSL_MSGHDR_WORDS - 1];
  if (n < 2) return 0;
  const unsigned long long words = TSL_MSGHDR_WORDS + 3ULL * n;
  if (words > maxWords) return -1;
  // Starts after the words already converted, since a second swap would undo the first.
  SwapWords(header + kFixedWords, static_cast<size_t>(words - kFixedWords));
  return 0;
}

int TSL_ObjIsNull(const int32_t* triple) {
  if (triple == nullptr) return 1;
  return triple[0] == 0 && triple[1] == 0 && triple[2] == 0 ? 1 : 0;
}

int TSL_ObjPathIsEqual(const int32_t* a, const int32_t* b) {
  // Two null pointers are equal, but a null pointer differs from a triple of zeros, although
  // TSL_ObjIsNull treats both as null.
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] ? 1 : 0;
}
