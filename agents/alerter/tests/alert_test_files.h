#pragma once
// What the alerter tests read back from files: whole files, the alert records of the test
// agent (hex data) and the 540-byte rows of the event-log store.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testkit/data_words.h"

namespace alerttest {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

using testkit::Word;

// The event-log row (540 bytes) whose text begins with text, from the store's files.
inline std::string EventLogRow(const std::string& storeDir, const std::string& text) {
  std::error_code ec;
  if (!std::filesystem::exists(storeDir, ec)) return {};
  for (const auto& f : std::filesystem::recursive_directory_iterator(storeDir)) {
    const std::string bytes = ReadAll(f.path().string());
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
      if (at >= 412) return bytes.substr(at - 412, 540);
  }
  return {};
}

inline std::string Field(const std::string& row, size_t offset, size_t width) {
  return std::string(row.c_str() + offset, strnlen(row.c_str() + offset, width));
}

}  // namespace alerttest
