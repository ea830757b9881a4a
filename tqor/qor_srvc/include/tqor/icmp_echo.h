#pragma once
// ICMP echo over an unprivileged ICMP socket where the kernel allows one
// (net.ipv4.ping_group_range), else over a raw socket. Sockets are non-blocking.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tqor::icmp {

enum class Kind { kNone = 0, kDatagram = 1, kRaw = 2 };

inline constexpr size_t kEchoRequestBytes = 45;

// A socket (kind set), or -1 with errno kept.
int Open(Kind* kind);
// The kind of an open ICMP socket.
Kind KindOf(int fd);
// The Internet checksum (RFC 1071).
uint16_t Checksum(const uint8_t* data, size_t length);
// Type 8, code 0, checksum, identifier, sequence, five zero bytes, then 32, 33, ..., 63.
std::vector<uint8_t> EchoRequest(uint16_t ident, uint16_t sequence);
// Bytes sent, or -1. dottedHost must be a dotted IPv4 address.
long SendEcho(int fd, const std::string& dottedHost, uint16_t ident, uint16_t sequence);
// Reads every packet waiting on the socket: 1 when one is the echo reply from host to that
// request, 0 when none is (yet), -1 on a socket error. Other ICMP traffic that a raw
// socket sees (our own request on loopback, other programs' pings) is passed over.
int ReadReply(int fd, const std::string& dottedHost, uint16_t ident, uint16_t sequence);

}  // namespace tqor::icmp
