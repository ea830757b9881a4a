/*
 * Checks a display format against a type code and prints a cell's value with it. Check sorts the
 * type into a Kind, has Scan split the format into conversions and accepts at most one, which Fits
 * must allow for that kind. CTarnFormatValue runs the same Check before it touches the cell, then
 * lets CTarnCellText confirm the cell's size, and only after both reads the value and hands it to
 * snprintf. That order is what keeps the argument passed in step with the conversion in the
 * format.
 */
#include "vzkmon/value_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vzkmon/value_type.h"

namespace {

enum class Kind { kNone, kInteger, kFloating, kText };

struct Conversion {
  size_t begin = 0, end = 0;  // the conversion's text in the format
  std::string length;         // "", "h", "hh", "l", "ll"
  char conv = 0;
};

// Codes in range that are not listed fall to kText, so a new numeric type must be added here or it
// will accept only "%s".
Kind KindOf(long type) {
  switch (type) {
    case kTarnTypeShort:
    case kTarnTypeUShort:
    case kTarnTypeLong:
    case kTarnTypeULong:
    case kTarnTypeChar:
    case kTarnTypeUChar: return Kind::kInteger;
    case kTarnTypeFloat:
    case kTarnTypeDouble: return Kind::kFloating;
    default: return type >= 0 && type < kTarnTypeCount ? Kind::kText : Kind::kNone;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The conversions of the format; false when one is incomplete or of a form not allowed.
bool Scan(const std::string& f, std::vector<Conversion>* out) {
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (i + 1 < f.size() && f[i + 1] == '%') {
      ++i;
      continue;
    }
    Conversion c;
    c.begin = i;
    size_t p = i + 1;
    while (p < f.size() && std::strchr("-+ #0'", f[p]) != nullptr) ++p;
    while (p < f.size() && IsDigit(f[p])) ++p;
    if (p < f.size() && f[p] == '.') {
      ++p;
      while (p < f.size() && IsDigit(f[p])) ++p;
    }
    if (p < f.size() && (f[p] == 'h' || f[p] == 'l')) {
      // A doubled letter is taken as one length: "%lld" gives "ll" and "%hd" gives "h".
      c.length = f.substr(p, p + 1 < f.size() && f[p + 1] == f[p] ? 2 : 1);
      p += c.length.size();
    }
    if (p >= f.size()) return false;
    // Whatever stands here is taken as the conversion, and Fits judges it later: "%*d" yields '*',
    // "%1$d" yields '$' and "%Lf" yields 'L', none of which it accepts.
    c.conv = f[p];
    c.end = p + 1;
    out->push_back(c);
    i = p;
  }
  return true;
}

bool Fits(const Conversion& c, Kind kind) {
  switch (kind) {
    case Kind::kInteger:
      // "%lc" would expect a wide character argument, while PrintInteger passes an int for 'c'.
      if (c.conv == 'c') return c.length.empty();
      return std::strchr("diouxX", c.conv) != nullptr;
    case Kind::kFloating:
      return std::strchr("fFeEgGaA", c.conv) != nullptr && (c.length.empty() || c.length == "l");
    case Kind::kText: return c.conv == 's' && c.length.empty();
    default: return false;
  }
}

bool Check(const std::string& format, long type, std::vector<Conversion>* convs) {
  const Kind kind = KindOf(type);
  // The NUL test must come before Scan and Fits: strchr also finds the terminator of its list, so
  // a NUL character would pass as a flag or a conversion.
  if (kind == Kind::kNone || format.find('\0') != std::string::npos) return false;
  // One value is passed to snprintf, so a second conversion would read an argument that is not
  // there.
  if (!Scan(format, convs) || convs->size() > 1) return false;
  return convs->empty() || Fits(convs->front(), kind);
}

template <class... A>
std::string Print(const std::string& format, A... args) {
  // The first call only measures; the second writes into a buffer with one extra byte for the
  // terminator, which the resize then drops.
  const int n = std::snprintf(nullptr, 0, format.c_str(), args...);
  if (n < 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The argument's type must match the length in the format. "h" and "hh" need no case of their own,
// since such arguments are passed as int and printf narrows them itself.
std::string PrintInteger(const std::string& format, const Conversion& c, long long value) {
  const bool isSigned = c.conv == 'd' || c.conv == 'i' || c.conv == 'c';
  if (c.length == "ll") return isSigned ? Print(format, value) : Print(format, static_cast<unsigned long long>(value));
  if (c.length == "l") return isSigned ? Print(format, static_cast<long>(value)) : Print(format, static_cast<unsigned long>(value));
  return isSigned ? Print(format, static_cast<int>(value)) : Print(format, static_cast<unsigned>(value));
}

}  // namespace

bool CTarnFormatFitsType(const std::string& format, long typeCode) {
  std::vector<Conversion> convs;
  return Check(format, typeCode, &convs);
}

std::string CTarnFormatValue(const std::string& format, long type, const unsigned char* cell, long size) {
  std::vector<Conversion> convs;
  if (!Check(format, type, &convs)) return {};
  std::string text;
  // This call also guards the reads below: it fails for a null or too short cell of a numeric or
  // character type. The text it makes is used for the text kind alone.
  if (!CTarnCellText(type, cell, size, &text)) return {};
  if (convs.empty()) {
    std::string plain;
    // snprintf is not used here, so "%%" is folded by hand: "50%% full" becomes "50% full".
    for (size_t i = 0; i < format.size(); ++i) {
      plain += format[i];
      if (format[i] == '%') ++i;  // "%%"
    }
    return plain;
  }
  const Conversion& c = convs.front();
  switch (KindOf(type)) {
    case Kind::kText: return Print(format, text.c_str());
    case Kind::kFloating: {
      double v = 0;
      if (type == kTarnTypeFloat) {
        float f = 0;
        std::memcpy(&f, cell, 4);
        v = f;
      } else {
        std::memcpy(&v, cell, 8);
      }
      return Print(format, v);
    }
    default: {
      // Character cells are read directly because CTarnReadNumber returns 0 for their codes. The
      // other integers pass through a double, which holds all 32-bit values exactly.
      const long long v = type == kTarnTypeChar ? static_cast<signed char>(cell[0])
                          : type == kTarnTypeUChar ? static_cast<unsigned char>(cell[0])
                                                   : static_cast<long long>(CTarnReadNumber(type, cell));
      return PrintInteger(format, c, v);
    }
  }
}
