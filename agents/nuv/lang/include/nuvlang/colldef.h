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

// One bind variable: its values lie one after the other in a buffer of maxArray × size
// bytes, valueCount of them.
struct TNUV_BINDVAR {
  char name[32] = {};
  int32_t bindMethod = 1;  // 1: a change of its values prepares the command again
  int32_t varType = 1;     // 1 scalar, 2 array
  int32_t dataType = 11;   // 3 long, 6 double, 11 string
  int32_t size = 32;       // bytes of one value
  int32_t maxArray = 32;   // 1 for a scalar
  int32_t valueCount = 0;
  std::vector<unsigned char> values;
};

// Refresh options of a joined collection.
inline constexpr int32_t TNUV_JOIN_ONMERGECHANGE = 1, TNUV_JOIN_ONFIRSTINTERVAL = 2, TNUV_JOIN_ONEACHINTERVAL = 3;

// A collection of the same entity joined to this one; the attach and the first execution
// fill the fields after the definition's own.
struct TNUV_JOINDEF {
  char collection[32] = {};
  int32_t refreshOption = TNUV_JOIN_ONMERGECHANGE;
  char joinBy[128] = {};  // "ROWNUMBER" or joined-column=master-column pairs
  char output[128] = {};  // "ALL" or output-name=joined-column pairs
  int32_t objectId = 0;   // the join object, once attached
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
  std::vector<TNUV_BINDVAR> bindVars;
  std::vector<TNUV_COLUMNOVERRIDE> overrides;
  std::vector<TNUV_JOINDEF> joins;
  std::string command;
};

// Command types of the collection statement's TYPE section.
inline constexpr int32_t TNUV_CMDTYPE_QUERY = 1, TNUV_CMDTYPE_LOGFILE = 10, TNUV_CMDTYPE_FILEGROUP = 11,
                         TNUV_CMDTYPE_PROCMON = 12, TNUV_CMDTYPE_EXECSCRIPT = 14;
