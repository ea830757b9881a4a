#pragma once
// Loopback connections for the tests: pairs of IPC handles and raw sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tmsg/ipc.h"

namespace tmsgtest {

inline std::string Field(const std::string& s, int field) {
  int i = 0;
  size_t p = 0;
  while (p < s.size()) {
    while (p < s.size() && (s[p] == ',' || s[p] == ' ' || s[p] == '\t')) ++p;
    const size_t start = p;
    while (p < s.size() && s[p] != ',' && s[p] != ' ' && s[p] != '\t') ++p;
    if (++i == field) return s.substr(start, p - start);
  }
  return {};
}

inline std::string Address(HTIPC h, int selector) {
  char buf[256] = {};
  TIPC_GetAddress(h, selector, buf, sizeof buf);
  return buf;
}

inline int PortOf(HTIPC h) { return std::stoi(Field(Address(h, TIPC_HOST), 5)); }

// A SERVER handle listening on a free loopback port.
inline HTIPC Listener(const char* sub = "STREAM") {
  HTIPC s = TIPC_Allocate((std::string("SOCKET,") + sub + ",SERVER,127.0.0.1,0").c_str());
  if (TIPC_IsBadPointer(s) || TIPC_Open(s) != 0) return nullptr;
  if (std::string(sub) == "STREAM") {
    HTIPC none = nullptr;
    TIPC_Accept(s, &none, 0);  // the first accept starts listening
  }
  return s;
}

struct Pair {
  HTIPC listener = nullptr;
  HTIPC server = nullptr;  // accepted side
  HTIPC client = nullptr;
  ~Pair() {
    for (HTIPC h : {client, server, listener}) {
      if (h != nullptr) TIPC_Free(h);
    }
  }
};

// client connected to listener, server the accepted handle.
inline bool Connect(Pair& p) {
  p.listener = Listener();
  if (p.listener == nullptr) return false;
  const std::string cs = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(PortOf(p.listener));
  p.client = TIPC_Allocate(cs.c_str());
  if (TIPC_IsBadPointer(p.client) || TIPC_Open(p.client) != 0) return false;
  if (TIPC_Connect(p.client, nullptr, 2000) != 0) return false;
  return TIPC_Accept(p.listener, &p.server, 2000) > 0 && p.server != nullptr;
}

// Waits until `bytes` bytes lie in the receive queue of the TCP connection h, none of them
// read yet: the socket's low-water mark makes poll wake only then. False after timeoutMs.
inline bool WaitArrived(HTIPC h, int bytes, long timeoutMs = 30000) {
  const int fd = TIPC_GetDescriptor(h);
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) != 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int queued = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() < 0 || (poll(&p, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)) break;
    if (ioctl(fd, FIONREAD, &queued) != 0 || queued >= bytes) break;
  }
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
  return queued >= bytes;
}

// A raw TCP socket connected to the listener's port, for writing exact bytes.
inline int RawClient(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool WriteAll(int fd, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  while (n > 0) {
    const ssize_t w = write(fd, b, n);
    if (w <= 0) return false;
    b += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace tmsgtest
