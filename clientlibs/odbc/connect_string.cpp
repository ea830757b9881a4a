// Connection strings: reading their values and writing the completed string back.
#include "connect_string.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tsl/parms.h"

namespace tarnodbc {
namespace {

std::string ParmValue(const TPARMLIST* list, const char* name, long index, size_t max) {
  char buf[256] = {};
  if (TSL_ParmGetVal(list, name, index, buf, sizeof buf) < 0) return std::string();
  std::string v = Trim(buf);
  // Trimmed again after the cut: a blank the cut leaves at the end would not read back.
  if (v.size() > max) v = Trim(v.substr(0, max));
  return v;
}

// A value as it goes back into a connection string: in braces when it holds what would end
// or split it (a ";", a brace, a quote, an "=", more commas than the key reads as one value,
// a blank beside a comma) or has blanks at its ends (which a bare value loses). A value
// whose braces or quotes do not pair cannot stand in braces and goes as it is.
std::string Out(const std::string& value, size_t bareCommas) {
  const auto edge = [](char c) { return c == ' ' || c == '\t'; };
  size_t commas = 0;
  bool blankBesideComma = false;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != ',') continue;
    ++commas;
    blankBesideComma = blankBesideComma || (i > 0 && edge(value[i - 1])) || (i + 1 < value.size() && edge(value[i + 1]));
  }
  const bool plain = value.find_first_of(";{}\"=") == std::string::npos && commas <= bareCommas &&
                     (commas == 0 || bareCommas == std::string::npos || !blankBesideComma) &&
                     (value.empty() || (!edge(value.front()) && !edge(value.back())));
  if (plain || TSL_ParmValueFitsBraces(value.c_str()) != 1) return value;
  return "{" + value + "}";
}

}  // namespace

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

long ToNumber(const std::string& s) {
  if (s.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || errno != 0 || v > INT_MAX || v < INT_MIN) return 0;
  return v;
}

bool ParseConnectString(const std::string& text, DriverConnectValues& v) {
  std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> list(TSL_ParmAlloc(text.c_str()), TSL_ParmFree);
  if (!list) return false;
  v.driverGiven = TSL_ParmGetVal(list.get(), "DRIVER", 0, nullptr, 0) >= 0;
  v.driver = ParmValue(list.get(), "DRIVER", 0, 127);
  v.dsnGiven = TSL_ParmGetVal(list.get(), "DSN", 0, nullptr, 0) >= 0;
  v.dsn = ParmValue(list.get(), "DSN", 0, kDsnMax);
  v.connect = ParmValue(list.get(), "CONNECT", 0, kConnectMax);
  if (TSL_ParmGetVal(list.get(), "CONNECT", 1, nullptr, 0) >= 0)
    v.connect = Trim((v.connect + "," + ParmValue(list.get(), "CONNECT", 1, kConnectMax)).substr(0, kConnectMax));
  v.loginTimeout = ParmValue(list.get(), "LOGINTIMEOUT", 0, 31);
  // UID and PWD are taken whole: a password may hold a comma.
  std::vector<char> raw(1024, '\0');
  if (TSL_ParmGetWholeVal(list.get(), "UID", raw.data(), static_cast<long>(raw.size())) >= 0)
    v.uid = std::string(raw.data()).substr(0, kUidMax);
  if (TSL_ParmGetWholeVal(list.get(), "PWD", raw.data(), static_cast<long>(raw.size())) >= 0)
    v.pwd = std::string(raw.data()).substr(0, kPwdMax);
  std::fill(raw.begin(), raw.end(), '\0');
  return true;
}

std::string ComposeConnectString(const DriverConnectValues& v) {
  std::string out;
  if (v.driverGiven) out += "DRIVER={" + v.driver + "};";
  // A DSN given empty still reads back as given.
  // UID and PWD are read whole, commas and all; CONNECT joins its first two values with a
  // comma; the others take their first value.
  constexpr size_t kWhole = std::string::npos;
  if (v.dsnGiven) out += "DSN=" + (v.dsn.empty() ? std::string("{}") : Out(v.dsn, 0)) + ";";
  out += "UID=" + Out(v.uid, kWhole) + ";";
  out += "PWD=" + Out(v.pwd, kWhole) + ";";
  out += "CONNECT=" + Out(v.connect, 1) + ";";
  if (!v.loginTimeout.empty()) out += "LOGINTIMEOUT=" + Out(v.loginTimeout, 0) + ";";
  return out;
}

}  // namespace tarnodbc
