#pragma once
// One heartbeat partner of a QOR as the console's administration objects hold it: a QOR this
// QOR monitors, one that monitors it, or one it knows and could monitor. The three periods
// count in their units (1 seconds, 2 minutes, 3 hours); entries read from a QOR are in
// seconds, and only the user's edits change a unit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct QorMonitorEntry {
  std::string name;
  std::string domain;
  std::string connect;
  int32_t serial = 0;
  int32_t beatRate = 0;
  int32_t overdue = 0;
  int32_t expiration = 0;
  int32_t status = 0;
  int32_t duration = 0;
  int32_t beatRateUnit = 1;
  int32_t overdueUnit = 1;
  int32_t expirationUnit = 1;
};

// An ordered list of owned entries; names are compared exactly.
using QorMonitorList = std::vector<std::unique_ptr<QorMonitorEntry>>;

// A period in seconds: minutes (2) and hours (3) multiplied out, any other unit as it is.
inline int64_t QorMonitorSeconds(int32_t value, int32_t unit) {
  return unit == 2 ? int64_t{value} * 60 : unit == 3 ? int64_t{value} * 3600 : int64_t{value};
}
