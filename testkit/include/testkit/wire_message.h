#pragma once
// A message as it travels on a stream connection, for programs that speak to a server over
// a plain socket: the frame prefix (magic and length), then the header and the destination
// triples in network order, the data as built (in this host's order, which its flag names).
#include <cstdint>
#include <cstring>
#include <string>

#include "tmsg/ipc.h"
#include "tmsg/message.h"

namespace testkit {

inline std::string WireMessage(long type, TMSG_TRIPLE to, const void* data, long length, TMSG_CMDID id = {1, 1}) {
  const TMSG_TRIPLE from{};
  TMSG* m = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, length, data);
  const auto* b = reinterpret_cast<const unsigned char*>(m);
  int32_t total = 0;
  std::memcpy(&total, b + 8, 4);
  std::string out(8 + static_cast<size_t>(total), '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const auto put = [](unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
  };
  put(o, TIPC_FRAME_MAGIC);
  put(o + 4, static_cast<uint32_t>(total));
  std::memcpy(o + 8, b, static_cast<size_t>(total));
  // The 14 header words and the one destination triple.
  for (int w = 0; w < 14 + 3; ++w) {
    uint32_t v;
    std::memcpy(&v, b + 4 * w, 4);
    put(o + 8 + 4 * w, v);
  }
  TMSG_Free(m);
  return out;
}

}  // namespace testkit
