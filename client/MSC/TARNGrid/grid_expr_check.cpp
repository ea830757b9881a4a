/*
 * Checks a filter text by handing it to RecogniseFilter together with a callback that looks a
 * column name up in the comma-joined list. The library's result becomes 0 or -1, and its error
 * text is copied out only on failure and only if the caller gave a place for it.
 */
#include "grid_expr_check.h"

#include <strings.h>

#include <cctype>

#include "tmsg/filter_expr.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// A field of the list, trimmed, equal to the name without regard to case.
bool Valid(const std::string& name, const std::string& fields) {
  size_t start = 0;
  // With <= an empty list or a trailing comma still gives a last, empty piece, which the f.empty()
  // test skips.
  while (start <= fields.size()) {
    const size_t comma = fields.find(',', start);
    const std::string f = Trim(fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!f.empty() && strcasecmp(f.c_str(), name.c_str()) == 0) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

}  // namespace

int GridExprCheck(const std::string& text, const std::string* fields, std::string* message) {
  tmsg::FilterColumnCheck check;
  // The lambda keeps the caller's pointer, so fields must stay valid until RecogniseFilter
  // returns.
  if (fields != nullptr) check = [fields](const std::string& name) { return Valid(name, *fields); };
  int marks = 0;
  std::string error;
  if (tmsg::RecogniseFilter(text.c_str(), check, &marks, &error) != 0) {
    if (message != nullptr) *message = error;
    return -1;
  }
  return 0;
}
