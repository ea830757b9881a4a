/*
 * Turns the program's arguments into either a workspace file name or a set of connection options,
 * and blanks the password in the argument memory. The arguments are first joined by single blanks,
 * because both the parser and the blanking work on one text. A first token that starts with "-"
 * selects the options; otherwise the whole text is the workspace.
 */
#include "vzkmon/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "tsl/strings.h"
#include "tsl/sysinfo.h"

namespace {

constexpr size_t kMaxWorkspace = 255;
constexpr int kTokenSize = 128;
constexpr int kOptionCount = 7;
constexpr const char* kTokenDelimiters = " \n\r\t,";

// atoi's reading (leading blanks, a sign, digits), without its undefined overflow.
int32_t ReadPort(const std::string& text) {
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  // strtol saturates at the limits of long, and this narrows further to 32 bits: "3000000000"
  // gives 2147483647.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The writes go through a volatile pointer because the compiler could otherwise drop stores to
// memory that is not read again.
void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = '\0';
  s.clear();
}

}  // namespace

ConsoleCommandLine ParseConsoleCommandLine(const char* text) {
  ConsoleCommandLine line;
  if (text == nullptr || *text == '\0') return line;
  char token[kTokenSize];
  TSL_StrGetTok(text, token, kTokenDelimiters, kTokenSize);
  if (token[0] == '\0') return line;  // nothing but blanks
  if (token[0] != '-') {
    line.workspace.assign(text, strnlen(text, kMaxWorkspace));
    return line;
  }
  char value[kTokenSize];
  for (int i = 0; i < kOptionCount; ++i) {
    const char letter = TSL_StrGetOpt(text, i, value, kTokenSize);
    switch (letter) {
      case 'A':
      case 'a': {
        const char* comma = std::strchr(value, ',');
        // Without a comma the option is ignored: server, port and hasServer keep their defaults.
        if (comma == nullptr) break;
        line.server.assign(value, static_cast<size_t>(comma - value));
        line.portText = comma + 1;
        line.port = ReadPort(line.portText);
        line.hasServer = true;
        break;
      }
      case 'U':
      case 'u':
        line.user = value;
        break;
      case 'P':
      case 'p':
        line.password = value;
        break;
      case 'W':
      case 'w':
        line.workspace = value;
        break;
      default:  // -S and unknown letters
        break;
    }
  }
  // The buffer is reused for each option and may still hold the password.
  volatile char* v = value;
  for (int i = 0; i < kTokenSize; ++i) v[i] = '\0';
  return line;
}

std::string JoinCommandLine(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

void BlankPasswordArguments(int argc, char** argv) {
  // Where each character of the joined text lives in the argument memory (null for the
  // blanks that join them).
  std::vector<char*> where;
  // Built in step with JoinCommandLine, so both use the same positions: "-U" and "bob" give seven
  // entries, with null at index 2.
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    if (i > 1) where.push_back(nullptr);
    for (char* p = argv[i]; *p != '\0'; ++p) where.push_back(p);
  }
  auto at = [&](size_t k) { return where[k] != nullptr ? *where[k] : ' '; };
  // A command line that is a file name has no options to blank.
  std::string text = JoinCommandLine(argc, argv);
  char token[kTokenSize];
  TSL_StrGetTok(text.c_str(), token, kTokenDelimiters, kTokenSize);
  const bool options = token[0] == '-';
  Wipe(text);
  if (!options) return;
  // The options are found as the option reader finds them: a "-" that is not doubled.
  size_t i = 0;
  while (i < where.size()) {
    if (at(i) != '-') {
      ++i;
      continue;
    }
    if (i + 1 < where.size() && at(i + 1) == '-') {
      i += 2;
      continue;
    }
    const bool password = i + 1 < where.size() && (at(i + 1) == 'P' || at(i + 1) == 'p');
    // The option letter is skipped, so "-Pxy" keeps "-P" and loses only "xy".
    size_t j = i + 2;
    while (j < where.size()) {
      if (at(j) == '-') {
        if (j + 1 < where.size() && at(j + 1) == '-') {
          // A doubled "-" belongs to the value. Both pointers are non-null here, since a joining
          // blank reads as ' ' and not as '-'.
          if (password) *where[j] = *where[j + 1] = ' ';
          j += 2;
          continue;
        }
        break;
      }
      if (password && where[j] != nullptr) *where[j] = ' ';
      ++j;
    }
    i = j;
  }
}

ConsoleCommandLine ReadConsoleCommandLine(int argc, char** argv) {
  std::string text = JoinCommandLine(argc, argv);
  ConsoleCommandLine line = ParseConsoleCommandLine(text.c_str());
  // Must follow the parse, which needs the password still present in the joined text. The returned
  // line keeps its own copy.
  BlankPasswordArguments(argc, argv);
  Wipe(text);
  return line;
}
