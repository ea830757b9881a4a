#include "tsl/profile.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// The file's lines; carriage returns and line feeds both end a line.
std::optional<std::vector<std::string>> ReadLines(const char* file) {
  if (file == nullptr) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string cur;
  char c;
  while (in.get(c)) {
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

// The section name of a section line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  size_t close = line.find(']');
  return Trim(line.substr(0, close));
}

struct KeyLine {
  std::string_view key, value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

// Builds a NUL-separated list ended by an empty name in buffer; names that do not fit are
// left out.
long BuildList(const std::vector<std::string_view>& names, char* buffer, long size) {
  if (names.empty()) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  long used = 0;
  if (buffer == nullptr) {
    for (std::string_view n : names) used += static_cast<long>(n.size()) + 1;
    return used + 1;
  }
  if (size < 1) return 0;
  for (std::string_view n : names) {
    long need = static_cast<long>(n.size()) + 1;
    if (used + need + 1 > size) continue;
    std::memcpy(buffer + used, n.data(), n.size());
    buffer[used + static_cast<long>(n.size())] = '\0';
    used += need;
  }
  buffer[used] = '\0';
  return used + 1;
}

// Copies text cut to size - 1 characters; its copied length + 1.
long CopyValue(std::string_view text, char* buffer, long size) {
  if (buffer == nullptr) return static_cast<long>(text.size()) + 1;
  if (size < 1) return 0;
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<long>(n) + 1;
}

}  // namespace

long TSL_GetProfileString(const char* section, const char* key, const char* defaultValue,
                          char* buffer, long size, const char* file) {
  auto lines = ReadLines(file);

  if (section == nullptr) {
    std::vector<std::string_view> names;
    if (lines)
      for (const std::string& l : *lines)
        if (auto name = SectionName(l)) names.push_back(*name);
    return BuildList(names, buffer, size);
  }

  // The lines of the first section of that name.
  std::vector<std::string_view> body;
  bool found = false;
  if (lines) {
    bool inside = false;
    for (const std::string& l : *lines) {
      if (auto name = SectionName(l)) {
        if (inside) break;
        inside = SameName(*name, section);
        found = found || inside;
        continue;
      }
      if (inside) body.push_back(l);
    }
  }

  if (key == nullptr) {
    std::vector<std::string_view> keys;
    for (std::string_view l : body)
      if (auto kl = ParseKeyLine(l)) keys.push_back(kl->key);
    return BuildList(keys, buffer, size);
  }

  if (found) {
    for (std::string_view l : body) {
      auto kl = ParseKeyLine(l);
      if (kl && SameName(kl->key, key)) return CopyValue(kl->value, buffer, size);
    }
  }
  if (defaultValue != nullptr) return CopyValue(defaultValue, buffer, size);
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return 0;
}

long TSL_GetProfileLong(const char* section, const char* key, long defaultValue,
                        const char* file) {
  if (section == nullptr || key == nullptr) return 0;
  char value[256];
  long n = TSL_GetProfileString(section, key, nullptr, value, sizeof value, file);
  if (n <= 1) return defaultValue;
  return std::strtol(value, nullptr, 10);
}
