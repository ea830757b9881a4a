// Placeholders of MESSAGE and DATA texts filled from a result, and event object names.
#include <algorithm>
#include <cstring>
#include <string>

#include "tanalyze/evaluation.h"
#include "tsl/parms.h"
#include "tsl/result.h"

namespace {

constexpr size_t kMaxPlaceholders = 64;
constexpr size_t kContentMax = 63;
constexpr size_t kValueMax = 127;
constexpr size_t kOutputMax = 1023;
constexpr long kCellBuffer = 256;

std::string Unquote(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// Column and key of a placeholder: split at the first point outside double quotes.
void Split(const std::string& content, std::string* key, std::string* column, bool* ownKey) {
  bool quoted = false;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '"') quoted = !quoted;
    else if (content[i] == '.' && !quoted) {
      *key = Unquote(content.substr(0, i));
      *column = Unquote(content.substr(i + 1));
      *ownKey = true;
      return;
    }
  }
  *column = Unquote(content);
  *ownKey = false;
}

std::string CellText(HTDATA data, const std::string& column, const std::string& key) {
  char buffer[kCellBuffer] = {};
  if (TDATA_GetValue(data, 0, column.c_str(), key.c_str(), buffer, TSL_TYPE_STRING, kCellBuffer) <= 0) return "NULL";
  return std::string(buffer, strnlen(buffer, std::min<size_t>(kValueMax, kCellBuffer - 1)));
}

// A value that keeps the parameter list it is put into as it was.
std::string ProtectValue(std::string v, bool insideBraces) {
  if (TSL_ParmValueFitsBraces(v.c_str()) == 0) {
    for (char& c : v) {
      if (c == '{') c = '(';
      else if (c == '}') c = ')';
      else if (c == '"') c = '\'';
    }
  }
  if (!insideBraces && v.find_first_of(";=,{}") != std::string::npos) v = "{" + v + "}";
  return v;
}

// The brace depth of a parameter-list text after it (double quotes suspend counting).
struct Depth {
  int depth = 0;
  bool quoted = false;
  void Over(const std::string& s, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const char c = s[i];
      if (c == '"') quoted = !quoted;
      else if (!quoted && c == '{') ++depth;
      else if (!quoted && c == '}' && depth > 0) --depth;
    }
  }
};

}  // namespace

int TANALYZE_ExpandText(const char* text, HTDATA data, const char* rowKey, std::string* out, int parmList) {
  if (out == nullptr) return 0;
  out->clear();
  if (text == nullptr) return 0;
  const std::string t = text;
  const std::string defaultKey = rowKey != nullptr ? rowKey : "";
  std::string result;
  Depth depth;
  size_t at = 0;
  for (size_t found = 0; found < kMaxPlaceholders; ++found) {
    const size_t open = t.find('@', at);
    if (open == std::string::npos) break;
    const size_t close = t.find('@', open + 1);
    // An unclosed "@" is text; an empty placeholder ends the search.
    if (close == std::string::npos || close == open + 1) break;
    result.append(t, at, open - at);
    depth.Over(t, at, open);
    std::string key, column;
    bool ownKey = false;
    Split(t.substr(open + 1, std::min(close - open - 1, kContentMax)), &key, &column, &ownKey);
    std::string value = CellText(data, column, ownKey ? key : defaultKey);
    if (parmList != 0) value = ProtectValue(value, depth.depth > 0);
    result += value;
    at = close + 1;
  }
  result.append(t, std::min(at, t.size()), std::string::npos);
  if (result.size() > kOutputMax) result.resize(kOutputMax);
  *out = std::move(result);
  return 0;
}

std::string TANALYZE_KeyToObjectName(const std::string& key) {
  std::string s = key;
  std::replace(s.begin(), s.end(), '.', '^');
  return s;
}
