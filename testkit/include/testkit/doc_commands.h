#pragma once
// The command lines that a page of docs/ shows, for a test that runs the page itself (see
// docs/README.md): every line of its fenced blocks marked "sh", in order, but comments (a
// line ending in "\" goes on with the next).
#include <fstream>
#include <string>
#include <vector>

namespace testkit {

inline std::vector<std::string> DocCommands(const std::string& page) {
  std::ifstream in(page);
  std::vector<std::string> out;
  std::string line, pending;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      inside = !inside && line == "```sh";
      continue;
    }
    if (!inside || line.empty() || line[0] == '#') continue;
    if (line.back() == '\\') {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    out.push_back(pending + line);
    pending.clear();
  }
  return out;
}

// Each occurrence of `from` in text replaced by `to`.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace testkit
