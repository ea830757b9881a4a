// The line format shared by the QOR data file and the QOR monitor file.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "qorfiles/qordata_internal.h"
#include "tsl/status.h"

namespace {

constexpr long Loc(long fn, long site) { return 33000000L + fn * 1000L + site; }
constexpr long kParseLine = 6, kNextToken = 7;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(const std::string& s, size_t* pos) {
  while (*pos < s.size() && IsBlank(s[*pos])) ++*pos;
}

const char* TokenErrorText(tqor::TokenError e) {
  switch (e) {
    case tqor::TokenError::NullText: return "Tried to parse null string into tokens.";
    case tqor::TokenError::NoBeginQuote: return "Missing begin quote on token.";
    case tqor::TokenError::NoEndQuote: return "Missing end quote on token.";
    case tqor::TokenError::NoDelimiter: return "No delimiter after token.";
    case tqor::TokenError::None: break;
  }
  return "";
}

}  // namespace

namespace tqor {

TokenError NextToken(const std::string& line, size_t* pos, std::string* token) {
  size_t p = *pos;
  SkipBlanks(line, &p);
  if (p >= line.size() || line[p] != '"') return TokenError::NoBeginQuote;
  const size_t begin = ++p;
  while (p < line.size() && !(line[p] == '"' && line[p - 1] != '\\')) ++p;
  if (p >= line.size()) return TokenError::NoEndQuote;
  token->assign(line, begin, p - begin);
  ++p;
  SkipBlanks(line, &p);
  if (p < line.size()) {
    if (line[p] != ',') return TokenError::NoDelimiter;
    ++p;
    SkipBlanks(line, &p);
  }
  *pos = p;
  return TokenError::None;
}

bool SplitTokens(const std::string& line, size_t max, std::vector<std::string>* tokens,
                 TokenError* error) {
  tokens->clear();
  *error = TokenError::None;
  size_t pos = 0;
  while (tokens->size() < max) {
    SkipBlanks(line, &pos);
    if (pos >= line.size()) break;
    std::string token;
    TokenError e = NextToken(line, &pos, &token);
    if (e != TokenError::None) {
      *error = e;
      return false;
    }
    tokens->push_back(std::move(token));
  }
  return true;
}

bool IsCommentLine(const std::string& line) {
  for (char c : line) {
    if (c == '#') return true;
    if (!IsBlank(c) && c != '\n' && c != '\r') return false;
  }
  return true;
}

std::string StripLineEnd(const std::string& line) {
  size_t n = line.size();
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
  return line.substr(0, n);
}

}  // namespace tqor

const char* TQORDATA_nextToken(const char* text, std::string* token) {
  if (text == nullptr || token == nullptr) {
    TSL_PushStatus(Loc(kNextToken, 50), -1, 0, TokenErrorText(tqor::TokenError::NullText));
    return nullptr;
  }
  const std::string line(text);
  size_t pos = 0;
  tqor::TokenError e = tqor::NextToken(line, &pos, token);
  if (e != tqor::TokenError::None) {
    TSL_PushStatus(Loc(kNextToken, 100 + static_cast<long>(e)), -1, 0, TokenErrorText(e));
    return nullptr;
  }
  return text + pos;
}

int TQORDATA_hasBadCharacters(const char* text) {
  if (text == nullptr) return 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n' || *p == '\r' || *p == '"' || *p == '\\') return 1;
  }
  return 0;
}

TQORINFO* TQORDATA_parseLine(const char* line, long* status) {
  if (line == nullptr) {
    TSL_PushStatus(Loc(kParseLine, 50), -1, 0, TokenErrorText(tqor::TokenError::NullText));
    return nullptr;
  }
  const std::string text = tqor::StripLineEnd(line);
  std::vector<std::string> t;
  tqor::TokenError e;
  if (!tqor::SplitTokens(text, 5, &t, &e)) {
    TSL_PushStatus(Loc(kNextToken, 100 + static_cast<long>(e)), -1, 0, TokenErrorText(e));
    return nullptr;
  }
  if (t.size() < 5) {
    TSL_PushStatus(Loc(kParseLine, 100), -1, 0, "Insufficient number of tokens (should be 5 fields).");
    return nullptr;
  }
  long st;
  if (t[0] == "P") {
    st = TQORDATA_STATUS_P;
  } else if (t[0] == "U") {
    st = TQORDATA_STATUS_U;
  } else if (t[0] == "D") {
    st = TQORDATA_STATUS_D;
  } else {
    TSL_PushStatus(Loc(kParseLine, 200), -1, 0, "Invalid QOR entry type in field #1.");
    return nullptr;
  }
  // Read as atol does, but an id beyond the 32 bits of an address word is refused rather
  // than wrapped.
  errno = 0;
  long id = std::strtol(t[3].c_str(), nullptr, 10);
  if (id < 0 || id > INT32_MAX || errno == ERANGE) {
    TSL_PushStatus(Loc(kParseLine, 300), -1, 0, "Invalid QOR ID in field #2.");
    return nullptr;
  }
  if (t[1].empty()) {
    TSL_PushStatus(Loc(kParseLine, 400), -1, 0, "Invalid QOR name in field #3.");
    return nullptr;
  }
  if (t[2].empty()) {
    TSL_PushStatus(Loc(kParseLine, 500), -1, 0, "Invalid QOR domain in field #4.");
    return nullptr;
  }
  if (t[4].empty()) {
    TSL_PushStatus(Loc(kParseLine, 600), -1, 0, "Invalid connect string in field #5.");
    return nullptr;
  }
  TQORINFO* info = TQORINFO_create(id, t[1].c_str(), t[2].c_str(), t[4].c_str());
  if (info && status) *status = st;
  return info;
}
