#pragma once
// The value type codes of data-source columns and metric definitions (0 NULL ... 13 VOID),
// their names, default display formats, and how many bytes a numeric value of a type takes.
#include <string>

enum : long {
  kTarnTypeNull = 0,
  kTarnTypeShort = 1,
  kTarnTypeUShort = 2,
  kTarnTypeLong = 3,
  kTarnTypeULong = 4,
  kTarnTypeFloat = 5,
  kTarnTypeDouble = 6,
  kTarnTypeChar = 7,
  kTarnTypeUChar = 8,
  kTarnTypeTime = 9,
  kTarnTypeTimeT = 10,
  kTarnTypeString = 11,
  kTarnTypeStrFloat = 12,
  kTarnTypeVoid = 13,
  kTarnTypeCount = 14,
};

// "NULL" ... "VOID", or nullptr for a code outside 0 to 13.
const char* CTarnTypeName(long code);
// The code of an upper-case name compared exactly, or -1.
long CTarnTypeCode(const std::string& name);
// "%d", "%.1lf" ...; "Undefined" for the types that are not shown by a format; nullptr
// outside 0 to 13.
const char* CTarnDefaultFormat(long code);
// Codes 1 to 6.
inline bool CTarnIsNumericType(long code) { return code >= kTarnTypeShort && code <= kTarnTypeDouble; }
// The bytes a numeric value of the type occupies (2, 4 or 8); 0 for the other types.
size_t CTarnNumericWidth(long code);
// Reads the numeric value of the type at cell (which holds at least CTarnNumericWidth
// bytes, in host byte order, any alignment).
double CTarnReadNumber(long code, const unsigned char* cell);

// The text of a cell of the type as a data source shows it ("%d" of a SHORT, the local time
// of a TIME_T in ctime form, a STRING up to its first zero byte or the cell's size, "Type
// VOID" ...). The cell holds size bytes. false, *out untouched, when the cell is too small
// for its type.
bool CTarnCellText(long code, const unsigned char* cell, long size, std::string* out);
