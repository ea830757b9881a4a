#pragma once
// Free ports for servers that tests start: a client port whose next two ports are free as
// well (a server's enumeration and alert port, then its heartbeat port), on every address.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <random>

namespace testkit {

inline bool PortIsFree(int type, int port) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A TCP port p with UDP ports p + 1 and p + 2 free too, or 0.
inline int FreePortTriple() {
  static std::mt19937 rng(static_cast<unsigned>(getpid() * 7919 + time(nullptr)));
  for (int i = 0; i < 200; ++i) {
    const int p = 20000 + static_cast<int>(rng() % 30000);
    if (PortIsFree(SOCK_STREAM, p) && PortIsFree(SOCK_DGRAM, p + 1) && PortIsFree(SOCK_DGRAM, p + 2)) return p;
  }
  return 0;
}

// A loopback port of `type` (SOCK_STREAM, SOCK_DGRAM) that the system just handed out and
// nobody holds any more: a port with no server behind it. 0 when none could be had.
inline int UnusedPort(int type) {
  const int fd = socket(AF_INET, type, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  close(fd);
  return ok ? ntohs(a.sin_port) : 0;
}

}  // namespace testkit
