// The statement texts of an application's SQL and of the catalog calls.
#include "sql_text.h"

#include <strings.h>

#include <cctype>

namespace tarnodbc {
namespace {

bool NameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$' || c == '#';
}

}  // namespace

std::string StripOwner(const std::string& text) {
  std::string out = text;
  char quote = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if ((i == 0 || !NameChar(out[i - 1])) && out.size() - i > 6 && strncasecmp(out.c_str() + i, "admin.", 6) == 0) {
      out.replace(i, 6, 6, ' ');
      i += 5;
    }
  }
  return out;
}

std::string PrepareText(const std::string& sql) { return "PREPARE " + StripOwner(sql); }

std::string ListTablesText(const std::string& tablePattern) { return "LIST TABLES " + tablePattern; }

std::string ListColumnsText(const std::string& columnPattern, const std::string& tablePattern) {
  return "LIST COLUMNS " + columnPattern + " FROM " + tablePattern;
}

}  // namespace tarnodbc
