#pragma once
// The definition of a collection as the agent reads it: from the agent database or from a
// user-defined collection file, whose collection statement fills the parts below.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One column whose type the definition overrides.
struct TNUV_COLUMNOVERRIDE {
  char name[32] = {};
  int32_t columnType = 0;
  int32_t precision = 0;
  int32_t decimalDigits = 0;
  int32_t length = 0;
};

// The merge part: results are merged interval by interval by their keys.
struct TNUV_MERGEDEF {
  std::string keys;    // key columns separated by "," or ";"
  std::string derive;  // derived columns "NAME=postfix" joined by ";"
  int32_t presorted = 1;
  int32_t keepDeleted = 0;
};

struct TNUV_COLLDEF {
  int32_t entityType = 0;
  char name[32] = {};
  char version[32] = {};
  int32_t connectionType = 1;
  int32_t exclusivity = 1;
  int32_t orientation = 1;
  int32_t invertScalarsToRows = 0;
  int32_t variability = 2;
  int32_t commandType = 1;
  int32_t commandLength = 0;  // the command's length + 1
  std::string rowId;          // row-id columns separated by ","; empty: none
  std::optional<TNUV_MERGEDEF> merge;
  std::vector<TNUV_COLUMNOVERRIDE> overrides;
  std::string command;
};

// Command types of the collection statement's TYPE section.
inline constexpr int32_t TNUV_CMDTYPE_QUERY = 1, TNUV_CMDTYPE_LOGFILE = 10, TNUV_CMDTYPE_FILEGROUP = 11,
                         TNUV_CMDTYPE_PROCMON = 12, TNUV_CMDTYPE_EXECSCRIPT = 14;
