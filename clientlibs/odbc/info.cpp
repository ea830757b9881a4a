// What the driver tells about itself: SQLGetInfo, SQLGetFunctions and the connection
// options.
#include <cstdio>
#include <cstring>
#include <string>

#include "driver_handles.h"

namespace tarnodbc {
namespace {

// Answers an application's questions about the driver from fixed tables, with only the data source
// and user names taken from the connection. Lookup turns an information type into an Answer, and
// SQLGetInfo writes it in the width its Kind calls for, then turns its Outcome into a return code.
// SQLGetFunctions reports which calls exist. The option calls store two settings on the connection
// and answer the rest with constants or errors.
enum class Kind { Text, Short, Long };
// Ok is a plain answer. Posted and Error both store a value and post S1C00, but Posted still
// returns SQL_SUCCESS while Error returns SQL_ERROR.
enum class Outcome { Ok, Posted, Error };

struct Answer {
  Kind kind = Kind::Text;
  std::string text;
  long number = 0;
  Outcome outcome = Outcome::Ok;
};

bool In(SQLUSMALLINT v, std::initializer_list<int> list) {
  for (int x : list)
    if (x == v) return true;
  return false;
}
bool Between(SQLUSMALLINT v, int lo, int hi) { return v >= lo && v <= hi; }

Answer Text(const std::string& t) { return Answer{Kind::Text, t, 0, Outcome::Ok}; }
Answer Short(long n, Outcome o = Outcome::Ok) { return Answer{Kind::Short, {}, n, o}; }
Answer Long(long n, Outcome o = Outcome::Ok) { return Answer{Kind::Long, {}, n, o}; }

// Expects t from 0 to 114, which SQLGetInfo checks first. Type 84, for example, passes the switch
// and the first sets and becomes a Short 0 with Posted: the caller gets two zero bytes,
// SQL_SUCCESS and a pending S1C00.
Answer Lookup(const Dbc* dbc, SQLUSMALLINT t) {
  switch (t) {
    case 2: return Text(dbc->dsn);
    case 6: return Text("libtarnodbc.so");
    case 7:
    case 18: return Text("02.02.0008");
    case 13:
    case 16:
    case 89: return Text("");
    case 14: return Text("\\");
    case 17: return Text("TARN");
    case 29: return Text(" ");
    case 47: return Text(dbc->uid);
    case 77: return Text("02.10");
    case 9:
    case 74: return Short(2);
    case 46: return Short(1);
    case 107: return Short(31);
    default: break;
  }
  if (In(t, {11, 21, 27, 36, 37, 38, 73, 103})) return Text("N");
  if (In(t, {19, 20, 25, 87, 90, 111, 113})) return Text("Y");
  if (In(t, {0, 1, 12, 15, 23, 24})) return Short(0);
  if (In(t, {43, 44, 78, 79})) return Long(1);
  if (Between(t, 48, 71) || t == 95) return Long(0);
  if (In(t, {22, 28, 84, 85, 88, 93, 106, 114}) || Between(t, 30, 35) || Between(t, 97, 101))
    return Short(0, Outcome::Posted);
  if (In(t, {3, 4, 5, 8, 26, 72, 76, 86, 91, 92, 96, 102, 104, 105, 108, 109, 110, 112}) || Between(t, 80, 83))
    return Long(0, Outcome::Error);
  // An empty text, not a number, so that the caller's buffer is still terminated when the call
  // returns SQL_ERROR.
  Answer a = Text("");
  a.outcome = Outcome::Error;
  return a;  // 10, 39 to 42, 45, 75, 94
}

}  // namespace
}  // namespace tarnodbc

using tarnodbc::Dbc;

extern "C" SQLRETURN SQL_API SQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                                        SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) {
  if (hdbc == nullptr) return SQL_INVALID_HANDLE;
  Dbc* dbc = static_cast<Dbc*>(hdbc);
  char text[64];
  // Types past the table are refused with S1096 before anything is written to the caller's
  // buffers.
  if (fInfoType > 114) {
    std::snprintf(text, sizeof text, "Unsupported info Type %u", static_cast<unsigned>(fInfoType));
    tarnodbc::PostDriverError(dbc, "S1096", text);
    return SQL_ERROR;
  }
  const tarnodbc::Answer a = tarnodbc::Lookup(dbc, fInfoType);
  switch (a.kind) {
    case tarnodbc::Kind::Text: {
      if (rgbInfoValue != nullptr && cbInfoValueMax > 0) {
        // The copy is cut to the buffer, but *pcbInfoValue gets the full length, which is how a
        // caller can notice the cut: "libtarnodbc.so" into 8 bytes gives "libtarn" and 14.
        const size_t n = std::min(a.text.size(), static_cast<size_t>(cbInfoValueMax - 1));
        std::memcpy(rgbInfoValue, a.text.data(), n);
        static_cast<char*>(rgbInfoValue)[n] = '\0';
      }
      if (pcbInfoValue != nullptr) *pcbInfoValue = static_cast<SQLSMALLINT>(a.text.size());
      break;
    }
    case tarnodbc::Kind::Short: {
      // Exactly two bytes are written and cbInfoValueMax is not consulted, so the caller's buffer
      // must hold them.
      const SQLUSMALLINT v = static_cast<SQLUSMALLINT>(a.number);
      if (rgbInfoValue != nullptr) std::memcpy(rgbInfoValue, &v, sizeof v);
      if (pcbInfoValue != nullptr) *pcbInfoValue = 2;
      break;
    }
    case tarnodbc::Kind::Long: {
      // Narrowed to four bytes before the copy, because long is eight bytes on 64-bit Linux.
      const SQLUINTEGER v = static_cast<SQLUINTEGER>(a.number);
      if (rgbInfoValue != nullptr) std::memcpy(rgbInfoValue, &v, sizeof v);
      if (pcbInfoValue != nullptr) *pcbInfoValue = 4;
      break;
    }
  }
  // The value is already stored by now; only the return code and the posted message still depend
  // on the outcome.
  if (a.outcome == tarnodbc::Outcome::Ok) return SQL_SUCCESS;
  std::snprintf(text, sizeof text, "Unsupported info Type %u", static_cast<unsigned>(fInfoType));
  tarnodbc::PostDriverError(dbc, "S1C00", text);
  return a.outcome == tarnodbc::Outcome::Posted ? SQL_SUCCESS : SQL_ERROR;
}

extern "C" SQLRETURN SQL_API SQLGetFunctions(SQLHDBC, SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists) {
  if (pfExists == nullptr) return SQL_SUCCESS;
  if (fFunction == SQL_API_ALL_FUNCTIONS) {
    // SQLSetPos (68), SQLSetCursorName (21) and SQLSetScrollOptions (69) are listed too: the
    // driver manager refuses every function the driver reports missing, so positioning would
    // never reach the driver, and naming a cursor or asking for scroll options in passing
    // would fail instead of succeeding with nothing to do.
    for (int i = 0; i < 100; ++i) {
      // The caller's array must have 100 entries. Numbers 68 and 69 lie outside the ranges, so
      // they are named one by one.
      const bool yes = (i >= 1 && i <= 16) || (i >= 18 && i <= 22) || (i >= 40 && i <= 54) || i == 59 ||
                       i == SQL_API_SQLSETPOS || i == SQL_API_SQLSETSCROLLOPTIONS || i == 71 || i == 72;
      pfExists[i] = yes ? SQL_TRUE : SQL_FALSE;
    }
    return SQL_SUCCESS;
  }
  const int f = fFunction;
  // The same table turned round, naming the missing functions. The two forms agree for 1 to 23 and
  // 40 to 72, so a function added or dropped there must be changed in both.
  const bool no = f == 17 || f == 23 || (f >= 55 && f <= 58) ||
                  (f >= 60 && f <= 70 && f != SQL_API_SQLSETPOS && f != SQL_API_SQLSETSCROLLOPTIONS);
  *pfExists = no ? SQL_FALSE : SQL_TRUE;
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLULEN vParam) {
  if (hdbc == nullptr) return SQL_INVALID_HANDLE;
  Dbc* dbc = static_cast<Dbc*>(hdbc);
  switch (fOption) {
    case SQL_ASYNC_ENABLE:
      if (vParam > 1) return SQL_ERROR;
      dbc->asyncEnable = static_cast<long>(vParam);
      return SQL_SUCCESS;
    // Accepted with either value and stored nowhere.
    case SQL_AUTOCOMMIT: return SQL_SUCCESS;
    case SQL_LOGIN_TIMEOUT:
      dbc->loginTimeout = static_cast<long>(vParam);
      return SQL_SUCCESS;
    default: break;
  }
  // These are options the driver knows but does not support, hence S1C00; any other number falls
  // through to S1009. SQL_ACCESS_MODE is 101, so the read-only mode reported by
  // SQLGetConnectOption cannot be changed.
  if (fOption == 101 || (fOption >= 104 && fOption <= 112)) {
    tarnodbc::PostDriverError(dbc, "S1C00", "Connect Option Not Supported");
    return SQL_ERROR;
  }
  tarnodbc::PostDriverError(dbc, "S1009", "Unknown Connect Option Specified");
  return SQL_ERROR;
}

extern "C" SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC, SQLUSMALLINT fOption, SQLPOINTER pvParam) {
  if (pvParam == nullptr) return SQL_ERROR;
  // The handle is not used: both supported options have the same answer for every connection.
  if (fOption == SQL_ACCESS_MODE) {
    const SQLUINTEGER v = SQL_MODE_READ_ONLY;
    std::memcpy(pvParam, &v, sizeof v);
    return SQL_SUCCESS;
  }
  if (fOption == SQL_CURRENT_QUALIFIER) {
    // Two bytes: a single blank and its terminator.
    std::memcpy(pvParam, " ", 2);
    return SQL_SUCCESS;
  }
  return SQL_ERROR;
}
