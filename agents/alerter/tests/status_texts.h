#pragma once
// The texts of the alerter's answers as the tests read them.
#include <cstring>
#include <string>
#include <vector>

#include "testkit/install_tree.h"

namespace alerttest {

// The texts of an answer, first to last: the one text of a status (120), or those of a status
// array (122), as a failed command answers with its reasons.
inline std::vector<std::string> StatusTexts(const testkit::Reply& r) {
  if (r.type == TMSG_TYPE_STATUS) return {r.text};
  std::vector<std::string> out;
  if (r.type != TMSG_TYPE_STATUSARRAY || r.data.size() < 8) return out;
  int32_t count = 0;
  std::memcpy(&count, r.data.data(), 4);
  for (int32_t i = 0; i < count && 8 + TMSG_STATUS_BYTES * (i + 1) <= static_cast<long>(r.data.size()); ++i) {
    const char* text = r.data.data() + 8 + TMSG_STATUS_BYTES * i + 12;
    out.emplace_back(text, strnlen(text, 128));
  }
  return out;
}
// Whether one of the answer's texts is text.
inline bool Says(const testkit::Reply& r, const std::string& text) {
  for (const std::string& t : StatusTexts(r))
    if (t == text) return true;
  return false;
}

}  // namespace alerttest
