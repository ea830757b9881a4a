// Connection strings of SQLDriverConnect: every value read keeps within its length, and the
// completed string the driver gives back (which applications keep to connect again) reads
// back as the very same values, whenever each value's braces and quotes pair up (a value
// whose braces do not pair cannot stand in braces).
#include <cstddef>
#include <cstdint>
#include <string>

#include "connect_string.h"
#include "tsl/parms.h"
#include "tsl/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));  // the driver reads it as a C string
  tarnodbc::DriverConnectValues v;
  if (!tarnodbc::ParseConnectString(text, v)) return 0;
  if (v.driver.size() > 127 || v.dsn.size() > tarnodbc::kDsnMax || v.uid.size() > tarnodbc::kUidMax ||
      v.pwd.size() > tarnodbc::kPwdMax || v.connect.size() > tarnodbc::kConnectMax || v.loginTimeout.size() > 31)
    __builtin_trap();
  for (const std::string* f : {&v.driver, &v.dsn, &v.uid, &v.pwd, &v.connect, &v.loginTimeout})
    if (TSL_ParmValueFitsBraces(f->c_str()) != 1) return 0;
  const std::string out = tarnodbc::ComposeConnectString(v);
  tarnodbc::DriverConnectValues again;
  if (!tarnodbc::ParseConnectString(out, again)) __builtin_trap();
  if (again.uid != v.uid || again.pwd != v.pwd || again.connect != v.connect || again.dsnGiven != v.dsnGiven ||
      (v.dsnGiven && again.dsn != v.dsn) || again.driverGiven != v.driverGiven ||
      (v.driverGiven && again.driver != v.driver) || again.loginTimeout != v.loginTimeout)
    __builtin_trap();
  TSL_ResetStatus(0);
  return 0;
}
