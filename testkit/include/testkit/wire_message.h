#pragma once
// A message as it travels on a stream connection, for programs that speak to a server over
// a plain socket: the frame prefix (magic and length), then the header and the destination
// triples in network order, the data as built (in this host's order, which its flag names).
#include <cstdint>
#include <cstring>
#include <string>

#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tsl/bytes.h"

namespace testkit {

inline std::string WireMessage(long type, TMSG_TRIPLE to, const void* data, long length, TMSG_CMDID id = {1, 1}) {
  const TMSG_TRIPLE from{};
  TMSG* m = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, length, data);
  const auto* b = reinterpret_cast<const unsigned char*>(m);
  const int32_t total = tsl::Load32(b, 8);
  std::string out(8 + static_cast<size_t>(total), '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  tsl::StoreBE32(o, 0, static_cast<int32_t>(TIPC_FRAME_MAGIC));
  tsl::StoreBE32(o, 4, total);
  std::memcpy(o + 8, b, static_cast<size_t>(total));
  // The 14 header words and the one destination triple.
  for (size_t w = 0; w < 14 + 3; ++w) tsl::StoreBE32(o, 8 + 4 * w, tsl::Load32(b, 4 * w));
  TMSG_Free(m);
  return out;
}

}  // namespace testkit
