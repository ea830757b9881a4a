// Profile reads and writes go through unixODBC's installer library, which knows where the
// user's and the system's odbc.ini are.
#include "profile.h"

#include <sql.h>
#include <odbcinst.h>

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

}  // namespace tarnodbc
