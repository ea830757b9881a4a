// The statement texts of an application's SQL and of the catalog calls.
#include "sql_text.h"

#include <strings.h>

#include <cctype>
#include <cstring>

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

bool IsQueryText(const std::string& sql) {
  const std::string text = StripOwner(sql);
  // White space and comments as the agent's parser skips them; an unended comment is no query.
  size_t i = 0;
  for (;;) {
    if (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      const size_t lf = text.find('\n', i + 2);
      if (lf == std::string::npos) return false;
      i = lf + 1;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) return false;
      i = end + 2;
    } else {
      break;
    }
  }
  const auto word = [&](const char* w) {
    const size_t n = std::strlen(w);
    return text.size() - i >= n && strncasecmp(text.c_str() + i, w, n) == 0 &&
           (i + n == text.size() || !NameChar(text[i + n]));
  };
  return word("SELECT") || word("LIST");
}

std::string ListTablesText(const std::string& tablePattern) { return "LIST TABLES " + tablePattern; }

std::string ListColumnsText(const std::string& columnPattern, const std::string& tablePattern) {
  return "LIST COLUMNS " + columnPattern + " FROM " + tablePattern;
}

}  // namespace tarnodbc
