#pragma once
// What the condition-list text form can carry, shared by the condition makers and the parser.
#include <cstring>

#include "tsl/cond/condlist.h"

namespace tsl::cond {

inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Characters that the grammar reads inside a string (and, but for "@", a parameter).
inline bool IsStringChar(unsigned char c) {
  return c > ' ' && c < 0x7F && !std::strchr("\"'[]{}", c);
}
inline bool IsParmChar(unsigned char c) { return IsStringChar(c) && c != '@'; }

inline const char* const kWeekdayWords[10] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri",
                                              "Sat", "Everyday", "Weekdays", "Weekend"};

}  // namespace tsl::cond
