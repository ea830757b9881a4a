#pragma once
// The data sources' entries in "ODBC.INI", read and written through unixODBC's installer,
// and the small text helpers the connect calls share.
#include <string>

namespace tarnodbc {

inline constexpr const char* kOdbcIni = "ODBC.INI";

// The entry's value (at most size - 1 characters), or def when it is missing.
std::string ReadProfile(const std::string& dsn, const char* key, const char* def, int size);
bool WriteProfile(const std::string& dsn, const char* key, const char* value);

std::string Trim(const std::string& s);
// A whole number of digits (after an optional sign) as a value; 0 for anything else.
long ToNumber(const std::string& s);

}  // namespace tarnodbc
