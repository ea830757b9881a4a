// ICMP echo requests and replies.
#include "tqor/icmp_echo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tqor::icmp {

namespace {
// These errors tell of a host or network that did not answer, not of a broken socket, so ReadReply
// reads on after them.
bool Unreachable(int e) {
  return e == ECONNREFUSED || e == EHOSTUNREACH || e == ENETUNREACH || e == EHOSTDOWN || e == ENETDOWN;
}
}  // namespace

int Open(Kind* kind) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0) {
    if (kind != nullptr) *kind = Kind::kDatagram;
    return fd;
  }
  // Reached only when the datagram socket was refused; when this one fails too, errno is that of
  // the raw attempt.
  fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (kind != nullptr) *kind = fd >= 0 ? Kind::kRaw : Kind::kNone;
  return fd;
}

// Asks the kernel for the socket type, so ReadReply needs only the descriptor to know whether an
// IP header precedes each packet.
Kind KindOf(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return Kind::kNone;
  if (type == SOCK_DGRAM) return Kind::kDatagram;
  if (type == SOCK_RAW) return Kind::kRaw;
  return Kind::kNone;
}

uint16_t Checksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < length; i += 2) sum += (uint32_t{data[i]} << 8) | data[i + 1];
  // An odd last byte counts as the high half of a word padded with zero. The 45-byte request ends
  // this way: its last byte, 63, adds 0x3F00.
  if (i < length) sum += uint32_t{data[i]} << 8;
  while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum & 0xFFFF);
}

std::vector<uint8_t> EchoRequest(uint16_t ident, uint16_t sequence) {
  std::vector<uint8_t> p(kEchoRequestBytes, 0);
  p[0] = 8;
  p[1] = 0;
  p[4] = static_cast<uint8_t>(ident >> 8);
  p[5] = static_cast<uint8_t>(ident);
  p[6] = static_cast<uint8_t>(sequence >> 8);
  p[7] = static_cast<uint8_t>(sequence);
  // Fills bytes 13 to 44, the last of the 45; bytes 8 to 12 keep their zeros.
  for (size_t i = 0; i < 32; ++i) p[13 + i] = static_cast<uint8_t>(32 + i);
  // Summed once all other fields are set and while bytes 2 and 3 are still zero, since the
  // checksum covers its own field as zero.
  const uint16_t sum = Checksum(p.data(), p.size());
  p[2] = static_cast<uint8_t>(sum >> 8);
  p[3] = static_cast<uint8_t>(sum);
  return p;
}

long SendEcho(int fd, const std::string& dottedHost, uint16_t ident, uint16_t sequence) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  if (inet_pton(AF_INET, dottedHost.c_str(), &to.sin_addr) != 1) return -1;
  const std::vector<uint8_t> req = EchoRequest(ident, sequence);
  ssize_t n;
  do {
    n = ::sendto(fd, req.data(), req.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<long>(n);
}

int ReadReply(int fd, const std::string& dottedHost, uint16_t ident, uint16_t sequence) {
  in_addr want{};
  if (inet_pton(AF_INET, dottedHost.c_str(), &want) != 1) return -1;
  const Kind kind = KindOf(fd);
  if (kind == Kind::kNone) return -1;
  for (;;) {
    // A zero timeout makes this a check without waiting; the caller decides when to ask again.
    pollfd pfd{fd, POLLIN, 0};
    const int pr = ::poll(&pfd, 1, 0);
    if (pr < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (pr == 0) return 0;
    if ((pfd.revents & POLLNVAL) != 0) return -1;
    if ((pfd.revents & POLLERR) != 0 && (pfd.revents & POLLIN) == 0) {
      // An unreachable host or network shows as a pending socket error: no answer.
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      // Reading SO_ERROR cleared the pending error, so the next poll does not report it again.
      return 0;
    }
    uint8_t buf[321];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      // The failed receive took the error off the socket, so a reply queued behind it can still be
      // read.
      if (Unreachable(errno)) continue;
      return -1;
    }
    size_t off = 0;
    if (kind == Kind::kRaw) {
      // A raw socket hands over the IP header too; its length is in its first byte.
      if (n < 20) continue;
      // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
      off = static_cast<size_t>(buf[0] & 0x0F) * 4;
    }
    if (static_cast<size_t>(n) < off + 8) continue;
    const uint8_t* icmp = buf + off;
    // Type 0 is an echo reply. A packet that does not match is already consumed, so with two
    // requests outstanding on one socket, asking for one can discard the other's reply.
    if (icmp[0] != 0 || from.sin_addr.s_addr != want.s_addr) continue;
    const uint16_t seq = static_cast<uint16_t>((icmp[6] << 8) | icmp[7]);
    const uint16_t id = static_cast<uint16_t>((icmp[4] << 8) | icmp[5]);
    // The kernel gives an unprivileged socket's requests an identifier of its own.
    if (seq != sequence || (kind == Kind::kRaw && id != ident)) continue;
    return 1;
  }
}

}  // namespace tqor::icmp
