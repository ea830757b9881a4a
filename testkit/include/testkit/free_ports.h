#pragma once
// Free ports for servers that tests start: a client port whose next two ports are free as
// well (a server's enumeration and alert port, then its heartbeat port), on every address.
// They are taken below the kernel's ephemeral range, so that no outgoing connection of
// another process takes a port between the test finding it free and its server binding it,
// and each is claimed for the process that found it, so that no other test process (nor a
// second search of this one) is given it too: a console's enumeration asks a window of 20
// ports, and any local server answering in it would be taken for the test's own.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <set>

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

// The lock file of the claims, and the lock (F_WRLCK) or unlock (F_UNLCK) of the bytes of
// ports from .. from + n - 1 through a description fd of it; without the file, true.
inline const char* PortClaimFile() { return "/tmp/vzk-test-ports.lock"; }
inline bool LockPortBytes(int fd, short type, int from, int n) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = from;
  l.l_len = n;
  return fd < 0 || fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// Claims ports first .. first + count - 1 for this process, or claims none and says false when
// one of them is claimed already. Across processes a claim is a lock on bytes of one shared
// file (an open-file-description lock: children do not drop it by their exit, the process's
// end does); within the process a set, since a process never conflicts with its own locks.
// A program running many cases gives its oldest claims back once it holds kMostClaimed ports:
// by then the servers they were for have ended, and the range would run out.
inline bool ClaimPorts(int first, int count) {
  constexpr size_t kMostClaimed = 400;
  static std::mutex mutex;
  static std::set<int> mine;
  static std::deque<std::pair<int, int>> order;
  static const int fd = open(PortClaimFile(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  const auto lock = [](short type, int from, int n) { return LockPortBytes(fd, type, from, n); };
  const std::lock_guard<std::mutex> hold(mutex);
  for (int k = 0; k < count; ++k)
    if (mine.count(first + k) != 0) return false;
  if (!lock(F_WRLCK, first, count)) return false;
  for (int k = 0; k < count; ++k) mine.insert(first + k);
  order.emplace_back(first, count);
  while (mine.size() > kMostClaimed && order.size() > 1) {
    const auto [from, n] = order.front();
    order.pop_front();
    lock(F_UNLCK, from, n);
    for (int k = 0; k < n; ++k) mine.erase(from + k);
  }
  return true;
}

// A random port p of the range below the ephemeral one, with p + span - 1 still in it.
inline int RandomServerPort(int span) {
  static std::mt19937 rng(static_cast<unsigned>(getpid() * 7919 + time(nullptr)));
  int low = 0, high = 0;
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  // Without the file, or with an ephemeral range reaching down this far, the usual default.
  if (!(range >> low >> high) || low < 12000) low = 32768;
  constexpr int kFirst = 10000;
  return kFirst + static_cast<int>(rng() % static_cast<unsigned>(low - kFirst - span));
}

// A TCP port p with UDP ports p + 1 and p + 2 free too, or 0.
inline int FreePortTriple() {
  for (int i = 0; i < 200; ++i) {
    const int p = RandomServerPort(3);
    if (PortIsFree(SOCK_STREAM, p) && PortIsFree(SOCK_DGRAM, p + 1) && PortIsFree(SOCK_DGRAM, p + 2) &&
        ClaimPorts(p, 3))
      return p;
  }
  return 0;
}

// The first of count ports that are free for TCP and UDP alike, or 0.
inline int FreePortRun(int count) {
  for (int i = 0; i < 200; ++i) {
    const int p = RandomServerPort(count);
    bool ok = true;
    for (int k = 0; k < count && ok; ++k) ok = PortIsFree(SOCK_STREAM, p + k) && PortIsFree(SOCK_DGRAM, p + k);
    if (ok && ClaimPorts(p, count)) return p;
  }
  return 0;
}

// A port of `type` (SOCK_STREAM, SOCK_DGRAM) that nobody holds: a port with no server
// behind it, for a server of the test to take. 0 when none could be had.
inline int UnusedPort(int type) {
  for (int i = 0; i < 200; ++i) {
    const int p = RandomServerPort(1);
    if (PortIsFree(type, p) && ClaimPorts(p, 1)) return p;
  }
  return 0;
}

}  // namespace testkit
