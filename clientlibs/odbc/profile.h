#pragma once
// The data sources' entries in "ODBC.INI", read and written through unixODBC's installer.
#include <string>

#include "connect_string.h"

namespace tarnodbc {

inline constexpr const char* kOdbcIni = "ODBC.INI";

// The entry's value (at most size - 1 characters), or def when it is missing.
std::string ReadProfile(const std::string& dsn, const char* key, const char* def, int size);
bool WriteProfile(const std::string& dsn, const char* key, const char* value);

}  // namespace tarnodbc
