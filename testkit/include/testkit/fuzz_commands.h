#pragma once
// Fuzz inputs read as a sequence of commands: one line each (up to a line feed), its first
// byte choosing how the command is sent, the rest its text; empty lines are skipped. And
// the message a session would send for one, as a handler receives it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tmsg/message.h"

namespace testkit {

struct FuzzCommand {
  unsigned char control = 0;
  std::string text;
};

inline std::vector<FuzzCommand> FuzzCommands(const uint8_t* data, size_t size, size_t most) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<FuzzCommand> out;
  size_t at = 0;
  while (out.size() < most && at < input.size()) {
    const size_t end = std::min(input.find('\n', at), input.size());
    const std::string line = input.substr(at, end - at);
    at = end + 1;
    if (!line.empty()) out.push_back({static_cast<unsigned char>(line[0]), line.substr(1)});
  }
  return out;
}

// A message of type from `from` to `to` holding text and its terminating zero, wrapped as a
// session hands it out (free it with TMSG_FreeMessage); NULL when it cannot be built.
inline TIPC_MSG* FuzzMessage(long type, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to, TMSG_CMDID id,
                             const std::string& text) {
  TMSG* m = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, static_cast<long>(text.size() + 1), text.c_str());
  return m == nullptr ? nullptr : TMSG_WrapMessage(m);
}

}  // namespace testkit
