// The other process of the two-process tests.
//   tmsg_peer echo-tcp PORT METHOD   connect, echo every frame until "quit"
//   tmsg_peer echo-udp PORT METHOD   say "hello" to PORT, echo datagrams until "quit"
//   tmsg_peer stall PORT TIMEOUT_MS  write 1 MiB frames to a reader that never reads; print
//                                    how the writer gave up
//   tmsg_peer queue PORT             send messages 1..3 and a DISCONNECT through a queue
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tsl/status.h"

namespace {

HTIPC Client(const std::string& port) {
  HTIPC h = TIPC_Allocate(("SOCKET,STREAM,CLIENT,127.0.0.1," + port).c_str());
  if (TIPC_IsBadPointer(h) || TIPC_Open(h) != 0 || TIPC_Connect(h, nullptr, 5000) != 0) {
    TSL_PrintStatus(stderr);
    std::exit(2);
  }
  return h;
}

int Echo(HTIPC h) {
  for (;;) {
    TIPC_MSG* m = TIPC_Readmsg(h, nullptr, 10000);
    if (m == nullptr) continue;
    if (TIPC_IsBadPointer(m)) {
      TSL_PrintStatus(stderr);
      return 3;
    }
    const bool quit = m->size == 4 && std::memcmp(m->data, "quit", 4) == 0;
    if (TIPC_Writemsg(h, m->data, m->size, 10000) != m->size) {
      TSL_PrintStatus(stderr);
      return 4;
    }
    TIPC_FreeMsg(m);
    if (quit) return 0;
  }
}

int CountEntries(const char* fragment) {
  int n = 0;
  for (const TSL_STATUS& s : tsl::StatusEntries()) n += std::strstr(s.text, fragment) != nullptr;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const std::string mode = argv[1];
  const std::string port = argv[2];
  if (mode == "echo-tcp" && argc == 4) {
    HTIPC h = Client(port);
    TIPC_SetMethod(h, std::atol(argv[3]));
    const int rc = Echo(h);
    TIPC_Free(h);
    return rc;
  }
  if (mode == "echo-udp" && argc == 4) {
    HTIPC h = TIPC_Allocate("SOCKET,DGRAM,PEER,127.0.0.1,0");
    if (TIPC_IsBadPointer(h) || TIPC_Open(h) != 0) return 2;
    TIPC_SetMethod(h, std::atol(argv[3]));
    TIPC_Connect(h, ("SOCKET,DGRAM,PEER,127.0.0.1," + port).c_str(), 0);
    if (TIPC_Writemsg(h, "hello", 5, 1000) != 5) return 4;
    const int rc = Echo(h);
    TIPC_Free(h);
    return rc;
  }
  if (mode == "stall" && argc == 4) {
    HTIPC h = Client(port);
    std::vector<unsigned char> big(1 << 20, 0x5A);
    long r = 0;
    // Zero results count frame by frame: keep only what the last write pushed (a frame may
    // still get through after some, as the reader's system takes in a little more).
    for (int i = 0; i < 64 && r >= 0; ++i) {
      TSL_ResetStatus(0);
      r = TIPC_Writemsg(h, big.data(), static_cast<long>(big.size()), std::atol(argv[3]));
    }
    std::printf("result=%ld zeros=%d failed=%d\n", r, CountEntries("Operation would block after"),
                CountEntries("Writemsgskt failed after retrying"));
    TIPC_Free(h);
    return 0;
  }
  if (mode == "settings") {
    // The notes of the first allocation, as the environment set them.
    HTIPC h = TIPC_Allocate("SOCKET,STREAM,CLIENT,127.0.0.1,1");
    for (const TSL_STATUS& s : tsl::StatusEntries()) std::printf("%d %d %s\n", s.location, s.rc, s.text);
    TIPC_Free(h);
    return 0;
  }
  if (mode == "queue") {
    HTIPC h = Client(port);
    HTMSGQ q = TMSGQ_Create(10);
    TMSGQ_AttachIPC(q, h);
    const TMSG_TRIPLE to{{1, 2, 3}};
    for (int i = 1; i <= 4; ++i) {
      const TMSG_CMDID id{99, i};
      const long type = i == 4 ? TMSG_TYPE_DISCONNECT : TMSG_TYPE_COMMAND;
      TMSG* m = TMSG_BuildMessage(type, &id, nullptr, nullptr, 1, &to, 6, "hello");
      if (TMSG_SendMessage(q, m, 5000) <= 0) return 4;
      TMSG_Free(m);
    }
    // Wait for the other side to close, so nothing is lost in flight.
    TIPC_MSG* m = TIPC_Readmsg(h, nullptr, 10000);
    if (!TIPC_IsBadPointer(m)) TIPC_FreeMsg(m);
    TMSGQ_Free(q, 1);
    TIPC_Free(h);
    return 0;
  }
  return 1;
}
