// tmail's input format: header lines, the empty line that ends them, body lines.
#include "tmail/input.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace tmail {
namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The field a header line sets (nullptr for one that sets none); false for no header line.
bool HeaderField(Input* m, const std::string& line, bool withId, std::string** field, size_t* valueAt) {
  const struct {
    const char* prefix;
    std::string* field;
  } headers[] = {{"Subject: ", &m->subject}, {"To: ", &m->to}, {"Cc: ", &m->cc}, {"Bcc: ", &m->bcc},
                 {"From: ", nullptr}};
  for (const auto& h : headers) {
    if (!StartsWith(line, h.prefix)) continue;
    *field = h.field;
    *valueAt = std::strlen(h.prefix);
    return true;
  }
  if (withId && StartsWith(line, "X-ActionID: ")) {
    *field = nullptr;
    *valueAt = 12;
    return true;
  }
  return false;
}

}  // namespace

bool ReadMessage(const LineSource& next, Input* m, bool withId, bool* ended) {
  bool any = false, inHeaders = true, firstBody = true;
  std::vector<std::string> held;  // header lines not yet ended by an empty line
  std::string line;
  *ended = false;
  const auto addBody = [&](const std::string& l) {
    if (!firstBody) m->body += '\n';
    m->body += l;
    firstBody = false;
  };
  // No empty line ended them: what looked like header lines is the body's beginning.
  const auto heldAreBody = [&] {
    for (const std::string& l : held) addBody(l);
    held.clear();
    inHeaders = false;
  };
  while (next(&line)) {
    any = true;
    while (!line.empty() && line.back() != '\0' && std::strchr(" \t\r\n\v\f", line.back()) != nullptr) line.pop_back();
    if (line == ".") {
      if (inHeaders) heldAreBody();
      return true;
    }
    if (inHeaders) {
      std::string* field = nullptr;
      size_t at = 0;
      if (HeaderField(m, line, withId, &field, &at)) {
        held.push_back(line);
        continue;
      }
      if (line.empty() && !held.empty()) {
        for (const std::string& h : held) {
          HeaderField(m, h, withId, &field, &at);
          if (field != nullptr) {
            *field = h.substr(at);
          } else if (StartsWith(h, "X-ActionID: ")) {
            m->actionId = std::strtol(h.c_str() + at, nullptr, 10);
            m->hasActionId = true;
          }  // "From: " is taken and sets nothing: the login is the command line's
        }
        held.clear();
        inHeaders = false;
        continue;
      }
      heldAreBody();
    }
    addBody(line);
  }
  *ended = true;
  if (inHeaders) heldAreBody();
  return any;
}

}  // namespace tmail
