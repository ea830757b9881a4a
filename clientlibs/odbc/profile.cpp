// Profile reads and writes go through unixODBC's installer library, which knows where the
// user's and the system's odbc.ini are.
#include "profile.h"

#include <sql.h>
#include <odbcinst.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace tarnodbc {

constexpr BOOL kFalse = 0;

std::string ReadProfile(const std::string& dsn, const char* key, const char* def, int size) {
  std::vector<char> buf(static_cast<size_t>(size) + 1, '\0');
  const int n = SQLGetPrivateProfileString(dsn.c_str(), key, def, buf.data(), size, kOdbcIni);
  if (n <= 0) return std::string();
  return std::string(buf.data());
}

bool WriteProfile(const std::string& dsn, const char* key, const char* value) {
  return SQLWritePrivateProfileString(dsn.c_str(), key, value, kOdbcIni) != kFalse;
}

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

}  // namespace tarnodbc
