// Patterns come from rule and filter definitions, texts from collected data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tsl/strings.h"

namespace {
std::string Escaped(const std::string& text, const std::string& specials) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || specials.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // text, a NUL, then the pattern
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string text = input.substr(0, cut);
  const std::string pattern = cut == std::string::npos ? text : input.substr(cut + 1);
  for (int cs = 0; cs <= 1; ++cs) {
    TSL_StringMatchesPattern(text.c_str(), pattern.c_str(), cs);
    TSL_FilenameMatchesPattern(text.c_str(), pattern.c_str(), cs);
  }
  // Every text matches itself escaped, and the lone "many" wildcard.
  if (!TSL_StringMatchesPattern(text.c_str(), Escaped(text, "%_").c_str(), 1)) __builtin_trap();
  if (!TSL_FilenameMatchesPattern(text.c_str(), Escaped(text, "*?").c_str(), 0)) __builtin_trap();
  if (!TSL_StringMatchesPattern(text.c_str(), "%", 1)) __builtin_trap();
  if (!TSL_FilenameMatchesPattern(text.c_str(), "*", 1)) __builtin_trap();
  return 0;
}
