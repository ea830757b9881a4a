// Frame reassembly on bytes from a peer: stream (in arbitrary pieces) or datagrams.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "../ipc_internal.h"
#include "tsl/status.h"

namespace {

// Reads messages until none is ready, an error occurs or the handle closes. The cap keeps one
// input from spinning here for long.
void Drain(TIPC_HANDLE* h) {
  for (int i = 0; i < 1000 && h->open; ++i) {
    MallocBytes payload;
    long len = 0;
    if (tmsg::Readmsgskt(h, &payload, &len, 0) <= 0) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    TIPC_SetMaxFrameLength(1 << 20);
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  // The first byte is the setup: its lowest bit picks datagrams, the other seven give pieces of 1
  // to 128 bytes. 7 means datagrams of 4 bytes.
  const bool dgram = (data[0] & 1) != 0;
  const size_t piece = 1 + (data[0] >> 1);  // bytes per write
  ++data;
  --size;
  int sv[2];
  if (socketpair(AF_UNIX, (dgram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK, 0, sv) != 0) return 0;
  auto h = tmsg::AllocSkt(dgram ? "SOCKET,DGRAM,PEER" : "SOCKET,STREAM,PEER");
  h->fd = sv[0];
  h->open = true;
  h->connected = true;
  h->rcvSize = h->sndSize = dgram ? 65536 : 4096;
  h->rcvBuf.assign(static_cast<size_t>(h->rcvSize), 0);
  for (size_t off = 0; off < size; off += piece) {
    const size_t n = size - off < piece ? size - off : piece;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a fatal SIGPIPE.
    if (send(sv[1], data + off, n, MSG_NOSIGNAL) < 0) break;
    Drain(h.get());
  }
  // Closed before the last Drain so that the reader also meets the end of the stream.
  close(sv[1]);
  Drain(h.get());
  if (h->open) {
    tmsg::CloseSkt(h.get());
  } else {
    close(sv[0]);
  }
  TSL_ResetStatus(0);
  return 0;
}
