/*
 * Describes the value types by code and turns raw cells into numbers or text. The table kTypes
 * gives name, default format and width for a code. CTarnReadNumber loads a number without knowing
 * the cell's size, so a caller has to check the size first, as CTarnCellText does before it loads
 * anything.
 */
#include "vzkmon/value_type.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

struct TypeInfo {
  const char* name;
  const char* format;
  size_t width;
};

// The index is the type code, so rows must stay in the order of the codes. CHAR and UCHAR have
// width 0 here although CTarnCellText needs one byte for them.
constexpr TypeInfo kTypes[kTarnTypeCount] = {
    {"NULL", "Undefined", 0}, {"SHORT", "%d", 2},       {"USHORT", "%u", 2},    {"LONG", "%d", 4},
    {"ULONG", "%u", 4},       {"FLOAT", "%.1f", 4},     {"DOUBLE", "%.1lf", 8}, {"CHAR", "%c", 0},
    {"UCHAR", "%c", 0},       {"TIME", "Undefined", 0}, {"TIME_T", "%s", 0},    {"STRING", "%s", 0},
    {"STRFLOAT", "Undefined", 0}, {"VOID", "Undefined", 0},
};

// Cells may start at any address; memcpy avoids the alignment that reading through a cast pointer
// would need.
template <class T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

const char* CTarnTypeName(long code) { return code >= 0 && code < kTarnTypeCount ? kTypes[code].name : nullptr; }

// The match is exact, including case, and -1 is a code that the other functions here reject as out
// of range.
long CTarnTypeCode(const std::string& name) {
  for (long i = 0; i < kTarnTypeCount; ++i)
    if (name == kTypes[i].name) return i;
  return -1;
}

const char* CTarnDefaultFormat(long code) {
  return code >= 0 && code < kTarnTypeCount ? kTypes[code].format : nullptr;
}

size_t CTarnNumericWidth(long code) { return CTarnIsNumericType(code) ? kTypes[code].width : 0; }

// A double represents signed and unsigned 32-bit integers exactly, so one return type serves them
// all. Codes without a number give 0.0, which looks the same as a stored zero.
double CTarnReadNumber(long code, const unsigned char* cell) {
  switch (code) {
    case kTarnTypeShort: return Load<int16_t>(cell);
    case kTarnTypeUShort: return Load<uint16_t>(cell);
    case kTarnTypeLong: return Load<int32_t>(cell);
    case kTarnTypeULong: return Load<uint32_t>(cell);
    case kTarnTypeFloat: return Load<float>(cell);
    case kTarnTypeDouble: return Load<double>(cell);
    default: return 0.0;
  }
}

namespace {

// A double in "%f" takes up to 317 characters (-1.8e308 and six decimals).
std::string Fixed(double v) {
  char buf[320];
  const int n = std::snprintf(buf, sizeof buf, "%f", v);
  // snprintf returns the length it wanted to write, which is cut to what the buffer can hold. On
  // an error the text is empty.
  return n < 0 ? std::string() : std::string(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
}

}  // namespace

bool CTarnCellText(long code, const unsigned char* cell, long size, std::string* out) {
  if (code < 0 || code >= kTarnTypeCount) return false;
  // A negative size counts as zero; converted directly to size_t it would become huge and pass the
  // checks.
  const size_t have = size > 0 ? static_cast<size_t>(size) : 0;
  auto fits = [&](size_t n) { return cell != nullptr && have >= n; };
  switch (code) {
    case kTarnTypeShort:
    case kTarnTypeUShort:
    case kTarnTypeLong:
    case kTarnTypeULong:
      if (!fits(CTarnNumericWidth(code))) return false;
      *out = code == kTarnTypeShort || code == kTarnTypeLong
                 ? std::to_string(static_cast<long long>(CTarnReadNumber(code, cell)))
                 : std::to_string(static_cast<unsigned long long>(CTarnReadNumber(code, cell)));
      return true;
    case kTarnTypeFloat:
      if (!fits(4)) return false;
      *out = Fixed(static_cast<double>(Load<float>(cell)));
      return true;
    case kTarnTypeDouble:
      if (!fits(8)) return false;
      *out = Fixed(Load<double>(cell));
      return true;
    case kTarnTypeChar:
    case kTarnTypeUChar:
      if (!fits(1)) return false;
      *out = std::string(1, static_cast<char>(cell[0]));
      return true;
    case kTarnTypeTimeT: {
      if (!fits(4)) return false;
      // The cell holds 32-bit signed seconds, widened to time_t and shown in local time.
      const time_t t = Load<int32_t>(cell);
      struct tm tm {};
      char buf[64];
      // A time that cannot be converted still counts as success, with a text that says so.
      if (localtime_r(&t, &tm) == nullptr || asctime_r(&tm, buf) == nullptr) {
        *out = "Invalid Time";
        return true;
      }
      // asctime_r ends its text with a line break, which is removed for display.
      std::string text(buf);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      *out = text;
      return true;
    }
    case kTarnTypeString:
      // An empty cell is allowed and gives an empty text. The strnlen bound covers strings that
      // fill the cell without a NUL.
      if (cell == nullptr) return false;
      *out = std::string(reinterpret_cast<const char*>(cell), strnlen(reinterpret_cast<const char*>(cell), have));
      return true;
    // The cell is not looked at, so null is fine here: a void type gives "Type VOID".
    default:
      *out = std::string("Type ") + kTypes[code].name;
      return true;
  }
}
