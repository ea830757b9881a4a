#pragma once
// The configuration database: a tree of typed entries addressed by a parent path and a
// name, kept in one keyed file. Functions push status entries and answer -1 (error),
// -3 (absent) or -8 (other type); nothing is thrown.
#include <cstdint>

struct TCFG;
using HCFG = TCFG*;

// Entry type codes (the same numbering as result columns). T_ANY is accepted by reads
// and name lists only and is never stored.
inline constexpr long T_LONG = 3;
inline constexpr long T_DOUBLE = 6;
inline constexpr long T_UCHAR = 8;
inline constexpr long T_STRING = 11;
inline constexpr long T_BLOB = 14;
inline constexpr long T_KEY = 98;
inline constexpr long T_ANY = 99;

inline constexpr long TSL_CFG_MAXVALUE = 29000;  // largest value in bytes
inline constexpr long TSL_CFG_MAXNAME = 239;     // longest parent path or name

// Open flags: bit 1 read/write, bit 2 exclusive (callers pass 0, 1 or 3).
inline constexpr long TSL_CFG_READWRITE = 1;
inline constexpr long TSL_CFG_EXCLUSIVE = 2;

// NULL or -99..-1 (what a failed open returns) is no handle.
inline bool TSL_CfgBadHandle(HCFG h) {
  auto v = reinterpret_cast<intptr_t>(h);
  return h == nullptr || (v >= -99 && v <= -1);
}

// Opens (creating when missing) a database; the value -1 on failure.
HCFG TSL_CfgOpen(const char* name, long flags);
int TSL_CfgClose(HCFG h);
// Adds or replaces one entry, creating missing ancestors as KEY entries. Returns the
// bytes stored (0 for a KEY) or a negative code.
long TSL_CfgWrite(HCFG h, const char* parent, const char* name, long type, long size, const void* value);
// Reads one entry into buffer (size bytes); def stands in for a missing entry. An empty
// name reads the name list under parent. Returns a byte count, -3, -8 or -1.
long TSL_CfgRead(HCFG h, const char* parent, const char* name, long type, long size, const void* def,
                 void* buffer, long* typeOut);
// Deletes an entry; a KEY with children only when recursive (then with its subtree).
// Returns the entries deleted, 0 when a KEY with children was kept, -3 absent, or < 0.
long TSL_CfgDelete(HCFG h, const char* parent, const char* name, long recursive);
// Deletes one entry: 1 deleted, 0 not found, -1 error.
long TSL_CfgDeleteEntry(HCFG h, const char* parent, const char* name);
// The NUL-separated names under parent of the type (T_ANY for all), closed by one more
// NUL. Returns its length, 0 for none, size + 1 when cut, -1 on error.
long TSL_CfgBldNameList(HCFG h, const char* parent, long type, long size, char* buffer);
// A number that changes with every change of the database, made through this handle or
// by another process, so that what a caller derived from it can be kept until it changes.
// 0 with *counter set, or -1.
int TSL_CfgChangeCounter(HCFG h, uint32_t* counter);
// Checks and repairs a closed database file: entries out of order are moved into the
// file of the database's name with the extension ".chk" (which must not exist). 0 when
// sound, -13 when entries were moved, else a negative code; not 0: a status entry.
int TSL_CfgCheck(const char* fileName);
// Builds a fresh database file from every leaf of an old one; 0 or a negative code.
int TSL_CfgRebuild(const char* oldFile, const char* newFile);
// Flushes the database and sets the engine's file mode (0 to 4); 0.
int TSL_CfgSetTransLevel(HCFG h, long level);
