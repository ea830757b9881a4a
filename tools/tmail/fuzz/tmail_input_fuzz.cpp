// tmail's input as a sequence of messages (server mode): every line is read once, no body
// line is ".", and a message takes a recipient or a subject from its lines only when an
// empty line ends its header lines: one line of text, or lines none of which is empty,
// leave what the command line gave.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tmail/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool withId = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t at = 0;
  size_t lines = 0;
  const tmail::LineSource next = [&](std::string* line) {
    if (at >= text.size()) return false;
    const size_t nl = text.find('\n', at);
    const size_t end = nl == std::string::npos ? text.size() : nl + 1;
    *line = text.substr(at, end - at);
    at = end;
    ++lines;
    return true;
  };
  for (int guard = 0; guard < 100000; ++guard) {
    const size_t from = at;
    tmail::Input m;
    m.to = "given@example.org";
    m.subject = "given";
    bool ended = false;
    const bool got = tmail::ReadMessage(next, &m, withId, &ended);
    const std::string own = text.substr(from, at - from);
    // Its lines, trailing blanks gone: is one of them empty?
    bool emptyLine = false;
    for (size_t b = 0; b < own.size();) {
      size_t e = own.find('\n', b);
      if (e == std::string::npos) e = own.size();
      std::string l = own.substr(b, e - b);
      while (!l.empty() && l.back() != '\0' && std::strchr(" \t\r\v\f", l.back()) != nullptr) l.pop_back();
      if (l.empty()) emptyLine = true;
      b = e + 1;
    }
    if (!emptyLine && (m.to != "given@example.org" || m.subject != "given" || !m.cc.empty() || !m.bcc.empty() ||
                       m.hasActionId))
      __builtin_trap();
    if (m.hasActionId && !withId) __builtin_trap();
    if (("\n" + m.body + "\n").find("\n.\n") != std::string::npos) __builtin_trap();
    for (const std::string* f : {&m.to, &m.cc, &m.bcc, &m.subject})
      if (f->find('\n') != std::string::npos) __builtin_trap();
    if (ended || !got) break;
    if (at == from) __builtin_trap();  // a message that read nothing but did not end
  }
  if (at != text.size()) __builtin_trap();
  return 0;
}
