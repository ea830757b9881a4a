#pragma once
// Plain-text helpers: comparison, trimming, tokens, patterns, escapes.
//
// All work on NUL-terminated byte strings and push no status. Character classes are
// those of the C library (toupper, isspace) in the current locale.

// Converts backslash escapes in place; 1 when a line feed or carriage return was produced.
int TSL_StrFormatChars(char* s);

// ---- Comparison -------------------------------------------------------------------

// Compares two values of a column type: -1, 0 or 1. LONG (3) and TIME_T (10) as signed
// 32-bit integers, SHORT (1) / USHORT (2) / ULONG (4) as their integers when size fits
// them, FLOAT (5) and DOUBLE (6) as floating point (unordered values are equal), STRING
// (11) as at most size characters of text, anything else as size unsigned bytes.
// Values are read byte by byte, so they need not be aligned. A NULL side compares equal.
int TSL_Compare(const void* a, const void* b, long type, long size);

// Case-blind comparison (both sides as capitals): -1, 0 or 1. A NULL side compares equal;
// at most 1,000,000 characters are examined.
int TSL_strcmpi(const char* a, const char* b);
int TSL_strncmpi(const char* a, const char* b, long n);

// First place in text where part occurs, case ignored; text itself for an empty part;
// NULL when either is NULL or part does not occur.
const char* TSL_stristr(const char* text, const char* part);
char* TSL_stristr(char* text, const char* part);

// qsort-style comparisons over an array of string pointers (each argument points at a
// const char*): byte order ascending, case-blind ascending, byte order descending,
// case-blind descending.
int TSL_ptrstrcmp(const void* a, const void* b);
int TSL_ptrstrcmpi(const void* a, const void* b);
int TSL_ptrstrcmpd(const void* a, const void* b);
int TSL_ptrstrcmpdi(const void* a, const void* b);

// ---- Changing texts in place --------------------------------------------------------

char* TSL_StrUp(char* s);
char* TSL_StrDown(char* s);

// Removes blanks at both ends; the new length (-1 for NULL).
long TSL_TrimSpaces(char* s);

// Removes characters of set from both ends; 0.
int TSL_TrimWS(char* s, const char* set);

// For a decimal number with a point: removes trailing "0" and blanks, then a point left
// at the end (12.500 -> 12.5, 12.000 -> 12). Texts with an exponent are left alone. 0.
int TSL_StripZeroes(char* s);

// Exactly width characters, right-aligned (trailing blanks dropped, blanks added on the
// left, leftmost characters dropped when too long). s must hold width + 1 bytes.
// -1 for NULL or a negative width, else 0.
int TSL_RJust(char* s, long width);

// Exactly width characters, left-aligned (leading blanks dropped, blanks added on the
// right, cut at width). s must hold width + 1 bytes. -1 for NULL or a width below 1.
int TSL_LJust(char* s, long width);

// Every carriage return and line feed becomes a blank. -1 for NULL, else 0.
int TSL_StripCRLFFromString(char* s);

// While s begins with "{" and ends with "}", removes both; the new length (-1 for NULL).
long TSL_StripCurlyBraces(char* s);

// Turns the path separators of s into this system's ("/"): every backslash of the text
// becomes a slash. size is the caller's buffer size; bytes after the terminator are not
// text and are left alone. 0.
int TSL_ConvertPathSlashes(char* s, long size);

// n rounded up to a multiple of 4.
long TSL_WordAlignSize(long n);

// ---- Tokens -------------------------------------------------------------------------

// Skips delimiters, copies the next token into token (at most size-1 characters; the rest
// of a longer token is skipped), skips the delimiters after it and returns where the next
// token begins. A NULL text, the value (const char*)-1 or an empty text give an empty
// token and are returned as they are.
const char* TSL_StrGetTok(const char* text, char* token, const char* delimiters, long size);

// As TSL_StrGetTok, and *start (when start is not NULL) receives where the token began.
// The part of an over-long token that did not fit is returned as the next token's start.
const char* TSL_StrGetTokEx(const char* text, char* token, const char* delimiters, long size,
                            const char** start);

// The token with that index (0 first); returns where the token after it begins.
const char* TSL_StrGetTokIdx(long index, const char* text, char* token, const char* delimiters,
                             long size);

// Skips delimiters and returns the length of the next token, at most max.
long TSL_StrGetTokLength(const char* text, const char* delimiters, long max);

// Looks back from p over at most count-1 characters (p[-1], p[-2], ...) and returns the
// nearest that is not a delimiter, or NULL.
const char* TSL_FindPreviousNonTokenChar(const char* p, const char* delimiters, long count);

// ---- Patterns -----------------------------------------------------------------------

// SQL LIKE-style match ("%" any run, "_" one character, backslash escapes "%", "_" and
// itself; a backslash before anything else matches nothing). After a "%" only the first
// occurrence of the following literal run is tried. 1 for a match, else 0.
int TSL_StringMatchesPattern(const char* text, const char* pattern, int caseSensitive);

// The same with "*" and "?"; "%" and "_" are ordinary characters.
int TSL_FilenameMatchesPattern(const char* text, const char* pattern, int caseSensitive);

// ---- Lists --------------------------------------------------------------------------

inline constexpr long TSL_SORT_MAX_STRINGS = 1024;
inline constexpr long TSL_SORT_MAX_BYTES = 32000;

// Sorts a NUL-separated list of at most length bytes (ended early by an empty string) in
// place: order 0 or 1 ascending, else descending; caseSensitive 0 ignores case. Equal
// strings keep their order. Only the first 1,024 strings that lie wholly within the first
// 32,000 bytes are sorted; strings after them, and a last string without a terminator
// within length, stay where they are. 0.
int TSL_SortStringList(char* list, long length, long order, long caseSensitive);

// 1 when dir equals, case ignored, one of the folders of the PATH environment variable
// (split at ":", double quotes removed), else 0 (also when PATH is not set).
int TSL_DirInPath(const char* dir);
