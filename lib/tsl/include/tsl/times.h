#pragma once
// Millisecond times, interval texts, date texts, byte order and address triples.
#include <cstddef>
#include <cstdint>
#include <sys/time.h>

// A time stamp: seconds since 1970 (UTC) and milliseconds 0-999.
struct TSL_TIME {
  long seconds;
  long milliseconds;
};

// Fills out with the current time; returns out.
TSL_TIME* TSL_Time(TSL_TIME* out);
// t2 - t1 in milliseconds, as a 32-bit value (exact below about 24 days).
int32_t TSL_MSecTimeDiff(const TSL_TIME* t1, const TSL_TIME* t2);
// t2 - t1 in seconds.
double TSL_SecTimeDiff(const TSL_TIME* t1, const TSL_TIME* t2);
int TSL_ConvertMSecToTimeval(long milliseconds, struct timeval* out);

// Seconds of an interval: the number text and a unit (a beginning of "seconds", "minutes",
// "hours" or "days", any case; empty means seconds), or with unit NULL one text holding
// the number, blanks and the unit. A negative number is pushed as an error and returned
// as it is; an unknown unit is pushed and gives -1.
long TSL_ConvertTimeToSeconds(const char* text, const char* unit);

// The current local time as the 24-character date text ("Wed Jun 30 21:49:08 1993"), in a
// buffer of the calling thread that its next call overwrites.
const char* TSL_strtime();
// 0 to 11 for "jan" to "dec" (any case, the whole text), else -1.
int TSL_IsValidStrMon(const char* name);
// The time of a date text read as local time, or -1.
long TSL_ValidateStrDateTime(const char* text);

int TSL_BigEndian();
int16_t TSL_EndSwap2(int16_t v);
int32_t TSL_EndSwap4(int32_t v);
double TSL_EndSwap8(double v);
uint32_t TSL_htonl(uint32_t v);
uint32_t TSL_ntohl(uint32_t v);

// A message header is fourteen 32-bit words, the 14th the number n of destination
// triples, followed by the triples; at least one triple is always present on the wire.
inline constexpr int TSL_MSGHDR_WORDS = 14;
inline constexpr size_t TSL_WORDS_UNBOUNDED = SIZE_MAX;

// Convert a header in place, given as its 32-bit words, between host and network order:
// the 14 words and max(n, 1) triples; the slot word and data are not touched. maxWords is
// how many words the buffer holds: when the header does not fit, -1 is returned, hton
// having converted nothing and ntoh only the first 17 words (so n can be read). 0 when done.
int TSL_htonMsgHdr(int32_t* header, size_t maxWords = TSL_WORDS_UNBOUNDED);
int TSL_ntohMsgHdr(int32_t* header, size_t maxWords = TSL_WORDS_UNBOUNDED);

// Address triples: three 32-bit words.
int TSL_ObjIsNull(const int32_t* triple);
int TSL_ObjPathIsEqual(const int32_t* a, const int32_t* b);
