#pragma once
// Display formats of metric definitions. A Format comes from a configuration database, so it
// is never handed to printf unless it fits the value's type: besides plain text and "%%" it
// holds at most one conversion, and that one takes what the type gives (an integer
// conversion d, i, o, u, x, X or c for SHORT to ULONG, CHAR and UCHAR, with the length h,
// hh, l or ll; a floating one f, F, e, E, g, G, a or A, plain or with l, for FLOAT and DOUBLE;
// s alone for TIME_T, STRING and the types shown as their "Type ..." text), with any flags,
// a width and a precision written as digits (no "*", no "n", no argument positions).
#include <string>

bool CTarnFormatFitsType(const std::string& format, long typeCode);

// The cell's value written with the format (the text of the cell for the s types); empty
// when the format does not fit the type or the cell (size bytes) is too small for its type.
std::string CTarnFormatValue(const std::string& format, long typeCode, const unsigned char* cell, long size);
