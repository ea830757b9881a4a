#pragma once
// Paths and folders. The path delimiter is "/"; a backslash is an ordinary character of
// a name.
#include <string>
#include <vector>

struct TString;

// Buffer sizes that TSL_SplitPath fills, terminator included; longer parts are cut.
inline constexpr int TSL_MAX_DRIVE = 3;
inline constexpr int TSL_MAX_DIR = 256;
inline constexpr int TSL_MAX_FNAME = 256;
inline constexpr int TSL_MAX_EXT = 256;

// Splits path into drive (always empty here), folder (up to and including the last "/"),
// name and extension (from the last "." of the name on). 0; -1 for a NULL or empty path,
// -2 to -5 for a NULL drive, folder, name or extension buffer.
int TSL_SplitPath(const char* path, char* drive, char* folder, char* name, char* extension);

// The folder part of path; size must be at least 256. 0, or -1.
int TSL_GetDirectoryFromPath(const char* path, char* out, long size);

// out becomes the part of path up to and including its last "/", followed by name. 0, or -1.
int TSL_MakePathUsingExistingPath(const char* path, const char* name, TString* out);

// Removes one trailing "/" (a lone "/", the root, is kept). Returns path.
char* TSL_ChopTrailingPathDelimiter(char* path);

// Creates one folder level; an existing folder is success. 0, or -1 with status 1240100.
int TSL_MakeDirectory(const char* path);

inline constexpr long TSL_DIR_KIND_FOLDER = 1;
inline constexpr long TSL_DIR_KIND_FILE = 2;
inline constexpr long TSL_DIR_FILES_ONLY = 2;  // mode that leaves folders out

struct TSL_DIRENTRY {
  std::string name;
  long kind;  // TSL_DIR_KIND_FOLDER or TSL_DIR_KIND_FILE
};

struct TSL_DIRSTRUCT {
  long count;
  std::vector<TSL_DIRENTRY> entries;  // count of them, in name order
};

// Lists the names in folder that match the wildcard pattern (fnmatch(3); "*.*" matches
// every name, as the system's callers expect). "." and ".." are never listed. On success
// *out holds a new table for TSL_FreeDirStruct and the result is 0; -1 for NULL
// arguments or a folder that cannot be read (*out is then NULL).
int TSL_EnumDirectoryFiles(const char* folder, const char* pattern, long mode,
                           TSL_DIRSTRUCT** out);
void TSL_FreeDirStruct(TSL_DIRSTRUCT* table);
