#pragma once
// The statement record of the query language and its parser.
//
// A client's command text becomes one TQRY_STATEMENT: make it with TQRY_NewStatement (the
// text is copied), fill it with TQRY_ParseStatement, read its fields, free it with
// TQRY_FreeStatement. The parser checks the whole statement and acts on nothing.
//
// TQRY_ParseStatement answers 0, or -1 after pushing its diagnostic (location 22110020:
// "Syntax Error(%s): Near '%s'.", "Syntax Error(%s): Incomplete request!" or "Duplicate table
// or alias name %s"; 22110021 a statement nested too deeply; 22110030 a statement beyond the
// record's limits below) and freeing the record, which the caller must not touch then. A
// NULL record gives -1 with nothing pushed. Nothing is thrown. The parser keeps no state
// between calls and may be called from one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t TQRY_CMD_RELEASE = 10, TQRY_CMD_LIST = 20, TQRY_CMD_SET = 30, TQRY_CMD_ATTACH = 140,
                         TQRY_CMD_DETACH = 150, TQRY_CMD_CLOSE = 160, TQRY_CMD_EXECUTE = 190, TQRY_CMD_FETCH = 200,
                         TQRY_CMD_SELECT = 210;
inline constexpr int32_t TQRY_LIST_TABLES = 1, TQRY_LIST_COLUMNS = 2;
inline constexpr int32_t TQRY_ORDER_ASC = 1, TQRY_ORDER_DESC = 2;

// What one record holds at most; a statement beyond them is refused.
inline constexpr size_t TQRY_MAX_TABLES = 8, TQRY_MAX_SELECT = 128, TQRY_MAX_ORDERBY = 8, TQRY_MAX_GROUPBY = 8;
inline constexpr size_t TQRY_MAX_EXPRESSION = 511, TQRY_MAX_ALIAS = 31, TQRY_MAX_OPTION = 255,
                        TQRY_MAX_TOKEN = 2047;

struct TQRY_STATEMENT {
  std::string commandText;  // as received; the parser appends ";" when it does not end in one
  int32_t commandCode = 0;
  int32_t listKind = 0;
  int32_t objectNumber = 0;
  // FROM list in order (LIST: the table pattern in slot 0); an empty alias is none.
  std::vector<std::string> tableNames;
  std::vector<std::string> tableAliases;
  int32_t tableCount = 0;
  // Select list, each expression rebuilt without white space (LIST COLUMNS: the column
  // pattern in slot 0); an empty alias is none.
  std::vector<std::string> selectExpressions;
  std::vector<std::string> selectAliases;
  int32_t selectCount = 0;
  int32_t fetchRowCount = 0;
  bool hasWhere = false;
  std::string whereText;  // runs of white space made one blank
  std::vector<std::string> orderByNames;
  std::vector<int32_t> orderByDirections;
  int32_t orderByCount = 0;
  std::vector<std::string> groupByNames;
  int32_t groupByCount = 0;
  int32_t prepareFlag = 0;
  std::string optionName;   // SET
  std::string optionValue;  // SET, as written
};

// A new record holding a copy of text, or NULL when it cannot be allocated (status pushed).
TQRY_STATEMENT* TQRY_NewStatement(const char* text);
int TQRY_ParseStatement(TQRY_STATEMENT* statement);
void TQRY_FreeStatement(TQRY_STATEMENT* statement);
