#pragma once
// Connection strings of SQLDriverConnect: the values read from one ("KEY=value;…", a value
// in braces keeping its ";" and ","), and the completed string given back, which reads back
// as the same values wherever the braces and quotes of each value pair up. No platform
// calls: the fuzz target runs these alone.
#include <string>

namespace tarnodbc {

struct Dbc;

// The longest values a connection keeps.
inline constexpr size_t kDsnMax = 127;
inline constexpr size_t kUidMax = 31;
inline constexpr size_t kPwdMax = 31;
inline constexpr size_t kConnectMax = 127;

std::string Trim(const std::string& s);
// A whole number of digits (after an optional sign) as a value; 0 for anything else.
long ToNumber(const std::string& s);

// The driver-connect values of one call: each call has its own, so that two threads
// connecting at once never see each other's user, password or address.
struct DriverConnectValues {
  std::string driver, dsn, uid, pwd, connect, loginTimeout;
  bool driverGiven = false, dsnGiven = false;
  Dbc* dbc = nullptr;
};

// The values of a connection string; false when memory ran out.
bool ParseConnectString(const std::string& text, DriverConnectValues& v);
// The completed connection string of the values.
std::string ComposeConnectString(const DriverConnectValues& v);

}  // namespace tarnodbc
