// Text helpers for signal handlers: no allocation, no locale, no library formatting.
#include "tsl/signals.h"

namespace {

// Builds text in buffers the caller owns with plain loops and arithmetic, so that a signal handler
// can use it. Every size is the whole buffer with its terminator, which leaves size - 1 characters
// for text. The number, pointer and time functions make their text in a local array first and hand
// it to AppendWhole, while TSL_signal_strcat cuts what it adds to the room left.
constexpr char kDigits[] = "0123456789ABCDEF";

// Appends the terminated text add to dst only when it fits whole.
int AppendWhole(char* dst, const char* add, long size) {
  if (dst == nullptr || add == nullptr || size < 1) return -1;
  // A dst with no terminator in its size bytes counts as size - 1 characters used, so nothing is
  // read past it.
  long used = TSL_signal_strlen(dst, size);
  long n = TSL_signal_strlen(add, size);
  if (used + n > size - 1) return -1;
  for (long i = 0; i < n; ++i) dst[used + i] = add[i];
  dst[used + n] = '\0';
  return 0;
}

}  // namespace

long TSL_signal_strlen(const char* s, long size) {
  if (s == nullptr || size < 1) return 0;
  long n = 0;
  while (n < size - 1 && s[n] != '\0') ++n;
  return n;
}

char* TSL_signal_strcpy(char* dst, const char* src, long size) {
  if (dst == nullptr || size < 1) return dst;
  // Ending dst first leaves an empty string when src is null or only the terminator fits.
  dst[0] = '\0';
  if (size < 2 || src == nullptr) return dst;
  long n = 0;
  while (n < size - 1 && src[n] != '\0') {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = '\0';
  return dst;
}

char* TSL_signal_strcat(char* dst, const char* src, long size) {
  if (dst == nullptr || size < 1) return dst;
  long used = TSL_signal_strlen(dst, size);
  long i = 0;
  if (src != nullptr) {
    // With size 6 and "abc" in dst, adding "xyz" stores x and y and keeps the last byte for the
    // terminator.
    while (used + i < size - 1 && src[i] != '\0') {
      dst[used + i] = src[i];
      ++i;
    }
  }
  dst[used + i] = '\0';
  return dst;
}

int TSL_signal_itoa(long value, char* out, int base, long size) {
  if (out == nullptr || size < 1) return -1;
  out[0] = '\0';
  if (base < 2 || base > 16 || size < 2) return -1;
  // The magnitude as unsigned, so that the most negative value converts too.
  unsigned long mag = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                : static_cast<unsigned long>(value);
  // Base 2 is the longest case: 64 digits and a sign for a 64-bit long.
  char rev[72];
  int n = 0;
  // Digits come lowest first, and the test at the end gives 0 its one digit. For -255 in base 16,
  // rev holds F, F, - and is copied out backwards as -FF.
  do {
    rev[n++] = kDigits[mag % static_cast<unsigned long>(base)];
    mag /= static_cast<unsigned long>(base);
  } while (mag != 0);
  if (value < 0) rev[n++] = '-';
  if (n > size - 1) return -1;
  for (int i = 0; i < n; ++i) out[i] = rev[n - 1 - i];
  out[n] = '\0';
  return 0;
}

int TSL_signal_fromhexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int TSL_signal_strcatlong(char* dst, long value, long size) {
  char num[72];
  if (TSL_signal_itoa(value, num, 10, sizeof num) != 0) return -1;
  return AppendWhole(dst, num, size);
}

int TSL_signal_strcatptr(char* dst, long value, long size) {
  char text[19] = "0x";
  unsigned long long v = static_cast<unsigned long long>(value);
  // The highest four bits come first and zeroes are kept, so 255 gives 0x00000000000000FF.
  for (int i = 0; i < 16; ++i) text[2 + i] = kDigits[(v >> (60 - 4 * i)) & 0xF];
  text[18] = '\0';
  return AppendWhole(dst, text, size);
}

int TSL_signal_strcattime(char* dst, long seconds, long size) {
  // The remainder keeps the sign of seconds: -1 becomes 86399 below, which prints as 11:59:59 P.M.
  long day = seconds % 86400;
  if (day < 0) day += 86400;  // before 1970: still a time of day
  long hour = day / 3600;
  long minute = day % 3600 / 60;
  long second = day % 60;
  const bool pm = hour >= 12;
  hour %= 12;
  char text[] = "hh:mm:ss A.M. GMT";
  const long parts[3] = {hour, minute, second};
  for (int i = 0; i < 3; ++i) {
    // Fields start at 0, 3 and 6, so the colons of the pattern stay.
    text[i * 3] = static_cast<char>('0' + parts[i] / 10);
    text[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  if (pm) text[9] = 'P';
  return AppendWhole(dst, text, size);
}
