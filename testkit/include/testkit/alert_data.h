#pragma once
// Alert records as a sender lays them out: the six words, then the texts with their zeros
// (an empty text leaves its offset 0), and local message handles of them.
#include <cstdint>
#include <cstring>
#include <string>

#include "tmsg/message.h"
#include "tsl/bytes.h"

namespace testkit::alerts {

inline std::string AlertData(int32_t incident, int32_t priority, int32_t time, const std::string& eventObject,
                             const std::string& alertObject, const std::string& message) {
  std::string d(24, '\0');
  tsl::Store32(d.data(), 0, incident);
  tsl::Store32(d.data(), 4, priority);
  tsl::Store32(d.data(), 8, time);
  const std::string* texts[] = {&eventObject, &alertObject, &message};
  for (int i = 0; i < 3; ++i) {
    if (texts[i]->empty()) continue;
    tsl::Store32(d.data(), 12 + 4 * static_cast<size_t>(i), static_cast<int32_t>(d.size()));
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
