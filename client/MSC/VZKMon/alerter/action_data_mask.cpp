#include "vzkmon/action_data_mask.h"

#include <strings.h>

#include <cctype>
#include <cstring>

bool TarnIsSecretActionKey(const std::string& key) {
  auto endsWith = [&](const char* suffix) {
    const size_t n = std::strlen(suffix);
    return key.size() >= n && strncasecmp(key.c_str() + key.size() - n, suffix, n) == 0;
  };
  return endsWith("PW") || endsWith("PASSWORD");
}

std::string TarnMaskActionData(const std::string& data) {
  const size_t n = data.size();
  auto isKey = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  std::string out;
  size_t i = 0;
  // A key starts the text or follows "{" or ";" (blanks between allowed).
  bool atKey = true;
  while (i < n) {
    const char c = data[i];
    if (c == '{' || c == ';') {
      out.push_back(c);
      atKey = true;
      ++i;
      continue;
    }
    if (atKey && (c == ' ' || c == '\t')) {
      out.push_back(c);
      ++i;
      continue;
    }
    if (!atKey || !isKey(c)) {
      out.push_back(c);
      atKey = false;
      ++i;
      continue;
    }
    size_t k = i;
    while (k < n && isKey(data[k])) ++k;
    const std::string key = data.substr(i, k - i);
    out.append(key);
    i = k;
    atKey = false;
    if (i >= n || data[i] != '=' || !TarnIsSecretActionKey(key)) continue;
    out.push_back('=');
    size_t v = ++i;
    if (v < n && data[v] == '{') {
      int depth = 0;
      for (; v < n; ++v) {
        if (data[v] == '{') ++depth;
        if (data[v] == '}' && --depth == 0) {
          ++v;
          break;
        }
      }
    } else {
      while (v < n && data[v] != ';' && data[v] != '}') ++v;
    }
    if (v > i) out.push_back('*');
    i = v;
  }
  return out;
}
