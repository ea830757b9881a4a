#pragma once
// Parameter lists: texts of NAME=value,value;... parsed into a table of at most 32
// parameters of at most 32 values, and placeholders (@NAME@) filled from a look-up.
#include "tsl/tstring.h"

inline constexpr int TSL_PARM_MAX_PARMS = 32;
inline constexpr int TSL_PARM_MAX_VALUES = 32;
inline constexpr int TSL_PARM_NAME_MAX = 31;  // characters, without the terminator

struct TPARMLIST;

// Look-up for placeholders: fills buffer (size bytes) for name and returns 0 or more, or
// a negative value when it does not know the name.
using TSL_ParmLookupFn = long (*)(const char* name, char* buffer, void* context, long size);

// Parses text (NULL counts as empty); NULL when memory runs out. Parameters after the
// 32nd and values after the 32nd of a parameter are ignored; names are cut at 31
// characters.
TPARMLIST* TSL_ParmAlloc(const char* text);
int TSL_ParmFree(TPARMLIST* list);

long TSL_ParmGetParmCount(const TPARMLIST* list);
long TSL_ParmGetParmName(const TPARMLIST* list, long index, char* buffer, long size);
// Case-blind; a name longer than 31 characters is compared by its first 31, as stored.
long TSL_ParmFindParmIdx(const TPARMLIST* list, const char* name);
long TSL_ParmGetValCount(const TPARMLIST* list, const char* name);
long TSL_ParmGetValCountByIdx(const TPARMLIST* list, long index);
long TSL_ParmGetVal(const TPARMLIST* list, const char* name, long valueIndex, char* buffer,
                    long size);
long TSL_ParmGetValByIdx(const TPARMLIST* list, long index, long valueIndex, char* buffer,
                         long size);
// The whole value of the parameter as written after its "=", commas included: its outer
// blanks dropped and, when braces enclose it, what they hold exactly (blanks at its ends
// too). The length plus 1 (the text cut to size-1 characters), or -1 when the parameter
// is missing or has no "=".
long TSL_ParmGetWholeVal(const TPARMLIST* list, const char* name, char* buffer, long size);
long TSL_ParmIsSubsetOfParm(const TPARMLIST* p, const TPARMLIST* q);
// 1 when a value put into a list as NAME={value}; is read back as that value (less its
// outer blanks) and as nothing else: outside double quotes its braces never close more
// than they opened and balance at its end, and its double quotes pair up. 0 otherwise
// (NULL too): such a value could end its braces early and add or change parameters.
long TSL_ParmValueFitsBraces(const char* value);

long TSL_ReplaceParmsTString(TString* text, void* context, TSL_ParmLookupFn lookup);
long TSL_ReplaceParms(char* buffer, long size, void* context, TSL_ParmLookupFn lookup);
long TSL_ParmReplaceParms(const TPARMLIST* list, char* buffer, long size);
long TSL_ParmReplaceParmsTString(const TPARMLIST* list, TString* text);

// The look-up over a list (context is a const TPARMLIST*): all values of the parameter
// joined by ",", cut to size-1 characters. 0, or -1 when it is missing or has no values.
long TSL_ParmGetValue(const char* name, char* buffer, void* list, long size);
