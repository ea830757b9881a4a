#include "grid_expr_check.h"

#include <strings.h>

#include <cctype>
#include <vector>

#include "tmsg/filter_expr.h"

namespace {

bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '$'; }
bool NameChar(char c) { return NameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

bool Valid(const std::string& name, const std::string* fields) {
  if (fields == nullptr) return true;
  size_t start = 0;
  if (fields->empty()) return false;
  while (start <= fields->size()) {
    const size_t comma = fields->find(',', start);
    const std::string f = Trim(fields->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (strcasecmp(f.c_str(), name.c_str()) == 0) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

// The columns that a text of valid syntax reads, in text order: plain names that stand as
// operands and the column part of key.column. The arguments of SUM and AVG are not checked,
// nor the key part of a reference.
std::vector<std::string> ColumnsNamed(const std::string& t) {
  static const char* const kKeywords[] = {"AND", "OR", "NOT", "LIKE", "CONTAINS", "IN"};
  std::vector<std::string> out;
  size_t i = 0;
  int aggregate = 0;  // depth of parentheses inside SUM or AVG
  std::vector<bool> parenIsAggregate;
  auto skipBlank = [&] {
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  };
  auto suffix = [&]() -> bool {  // ". name" after a name or a string
    size_t j = i;
    while (j < t.size() && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
    if (j >= t.size() || t[j] != '.' || (j + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[j + 1]))))
      return false;
    ++j;
    while (j < t.size() && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
    const size_t s = j;
    while (j < t.size() && NameChar(t[j])) ++j;
    if (aggregate == 0) out.push_back(t.substr(s, j - s));
    i = j;
    return true;
  };
  bool pendingAggregate = false;
  while (i < t.size()) {
    skipBlank();
    if (i >= t.size()) break;
    const char c = t[i];
    if (c == '\'' || c == '"') {
      const size_t close = t.find(c, i + 1);
      i = close == std::string::npos ? t.size() : close + 1;
      suffix();
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[i + 1])))) {
      while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.')) ++i;
    } else if (NameStart(c)) {
      if (i + 3 <= t.size() && (strncasecmp(t.c_str() + i, "SUM", 3) == 0 || strncasecmp(t.c_str() + i, "AVG", 3) == 0)) {
        i += 3;
        pendingAggregate = true;
        continue;
      }
      const size_t s = i;
      while (i < t.size() && NameChar(t[i])) ++i;
      const std::string name = t.substr(s, i - s);
      bool keyword = false;
      for (const char* k : kKeywords) keyword = keyword || strcasecmp(k, name.c_str()) == 0;
      if (keyword) continue;
      if (!suffix() && aggregate == 0) out.push_back(name);
    } else if (c == '(') {
      parenIsAggregate.push_back(pendingAggregate);
      if (pendingAggregate) ++aggregate;
      pendingAggregate = false;
      ++i;
    } else if (c == ')') {
      if (!parenIsAggregate.empty()) {
        if (parenIsAggregate.back()) --aggregate;
        parenIsAggregate.pop_back();
      }
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace

int GridExprCheck(const std::string& text, const std::string* fields, std::string* message) {
  int marks = 0;
  std::string error;
  if (tmsg::RecogniseFilter(text.c_str(), &marks, &error) != 0) {
    if (message != nullptr) *message = error.substr(0, 127);
    return -1;
  }
  for (const std::string& name : ColumnsNamed(text)) {
    if (!Valid(name, fields)) {
      if (message != nullptr) *message = ("Invalid Column: " + name).substr(0, 127);
      return -1;
    }
  }
  return 0;
}
