#pragma once
// Alert records as a sender lays them out: the six words, then the texts with their zeros
// (an empty text leaves its offset 0), and local message handles of them.
#include <cstdint>
#include <cstring>
#include <string>

#include "tmsg/message.h"

namespace testkit::alerts {

inline void Put32(std::string& d, size_t at, int32_t v) { std::memcpy(d.data() + at, &v, 4); }

inline std::string AlertData(int32_t incident, int32_t priority, int32_t time, const std::string& eventObject,
                             const std::string& alertObject, const std::string& message) {
  std::string d(24, '\0');
  Put32(d, 0, incident);
  Put32(d, 4, priority);
  Put32(d, 8, time);
  const std::string* texts[] = {&eventObject, &alertObject, &message};
  for (int i = 0; i < 3; ++i) {
    if (texts[i]->empty()) continue;
    Put32(d, 12 + 4 * static_cast<size_t>(i), static_cast<int32_t>(d.size()));
    d += *texts[i];
    d += '\0';
  }
  return d;
}

// A message of type with data, made here as a received one would be (the caller frees it).
inline TIPC_MSG* LocalMessage(long type, const std::string& data) {
  const TMSG_TRIPLE to{{7, 1, 0}};
  return TMSG_WrapMessage(TMSG_BuildMessage(type, nullptr, nullptr, nullptr, 1, &to, static_cast<long>(data.size()),
                                            data.data()));
}

// 2023-11-14 22:13:20 UTC.
inline constexpr int32_t kTime = 1700000000;

}  // namespace testkit::alerts
