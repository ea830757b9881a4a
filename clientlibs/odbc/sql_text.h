#pragma once
// The statement texts the driver sends the query agent for an application's SQL and for
// the catalog calls. No platform calls: the fuzz target runs these alone.
#include <string>

namespace tarnodbc {

// "admin." turned into blanks where a name begins, outside quoted text.
std::string StripOwner(const std::string& text);
// What SQLPrepare sends for the application's statement.
std::string PrepareText(const std::string& sql);
// Whether the application's statement is one the agent prepares (a SELECT or a listing):
// anything else would be run by the agent for the attachment (SET, RELEASE ...) and never
// answer the dictionary a prepare waits for.
bool IsQueryText(const std::string& sql);
// The listings of SQLTables and SQLColumns (sent through PrepareText).
std::string ListTablesText(const std::string& tablePattern);
std::string ListColumnsText(const std::string& columnPattern, const std::string& tablePattern);

}  // namespace tarnodbc
