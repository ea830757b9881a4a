#pragma once
// Values and name lists of ".INI"-style profile files.
//
// A section begins with a line whose first character after blanks is "["; inside it each
// line key=value defines a key. Names are compared without regard to case, and only the
// first section of a name is searched.

// section NULL: the names of all sections; key NULL: the keys of the section. Either list
// is NUL-separated and ended by an empty name; names that do not fit into size bytes are
// left out; the result is the list's length with its final terminator, or 0 when there is
// nothing to list.
// Both given: the key's value (or default, when the key, the section or the file is
// missing) cut to size - 1 characters; the result is its length + 1, or 0 with an empty
// buffer when there is no value and no default.
// With a NULL buffer nothing is written and the result is the size that would hold all.
long TSL_GetProfileString(const char* section, const char* key, const char* defaultValue,
                          char* buffer, long size, const char* file);

// The key's value as a decimal integer; defaultValue when it is missing or empty; 0 when
// section or key is NULL.
long TSL_GetProfileLong(const char* section, const char* key, long defaultValue,
                        const char* file);
