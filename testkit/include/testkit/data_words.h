#pragma once
// A 32-bit word of a message's data in host order, 0 where the data ends before it: how a
// test reads a reply that it does not trust to be long enough.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tsl/bytes.h"

namespace testkit {

inline int32_t Word(const std::string& d, size_t at) { return at + 4 <= d.size() ? tsl::Load32(d.data(), at) : 0; }

}  // namespace testkit
