// SNMPv1 traps: BER encoding of the trap's types, variable bindings, the Trap-PDU.
#include "alerter/snmp_trap.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tsl/clock.h"
#include "tsl/status.h"

// Builds an SNMPv1 trap from the inside out and sends it as one datagram. The content of a value
// is first encoded into a byte vector, and Tlv then puts tag and length before it, so a length is
// known when it is written. The same internal helpers serve the whole trap and the single BER
// steps, which copy their result into the caller's buffer through Place. A helper that fails
// leaves its reason in lastError and returns false; TSNMP_encodeTrap and TSNMP_sendTrap turn
// failures into status stack entries.
struct TSNMP_VARBIND {
  std::string objectId;
  int32_t type = 0;
  std::string value;
};

struct TSNMP_VARBINDLIST {
  std::vector<TSNMP_VARBIND> binds;
};

namespace {

using Bytes = std::vector<unsigned char>;

// One text per thread, so that encoders running in parallel do not overwrite each other's reason.
// Success does not clear it: it means something only right after a failure.
thread_local std::string lastError;

bool Fail(const char* text) {
  lastError = text;
  return false;
}

// Lengths below 128 take one byte, larger ones a count byte and then the length, high byte first:
// 100 gives 64, 200 gives 81 C8, 300 gives 82 01 2C (hex). Content of 65536 bytes or more is
// refused.
bool Length(Bytes* out, size_t length) {
  if (length < 128) {
    out->push_back(static_cast<unsigned char>(length));
  } else if (length < 256) {
    out->push_back(0x81);
    out->push_back(static_cast<unsigned char>(length));
  } else if (length < 65536) {
    out->push_back(0x82);
    out->push_back(static_cast<unsigned char>(length >> 8));
    out->push_back(static_cast<unsigned char>(length & 0xFF));
  } else {
    return Fail("failed to encode very long ASN1 length");
  }
  return true;
}

// When the length is refused the tag already stands in out, so callers must drop the buffer on
// false. The content must be another vector than out, as a vector cannot insert its own range.
bool Tlv(Bytes* out, unsigned char tag, const Bytes& content) {
  out->push_back(tag);
  if (!Length(out, content.size())) return false;
  out->insert(out->end(), content.begin(), content.end());
  return true;
}

bool IsUnsignedTag(unsigned char tag) { return tag == 65 || tag == 66 || tag == 67 || tag == 71; }

// Two's complement, high byte first, with the fewest bytes that keep the sign: a signed
// 32-bit value for INTEGER, an unsigned 32-bit one (up to five bytes) for the other tags.
bool Integer(Bytes* out, unsigned char tag, int64_t value) {
  // The value is cut to 32 bits before anything else, so the tag decides its meaning: 4294967295
  // stays as it is for a Gauge but becomes -1 as an INTEGER.
  const int64_t v = IsUnsignedTag(tag) ? static_cast<int64_t>(static_cast<uint32_t>(value))
                                       : static_cast<int64_t>(static_cast<int32_t>(value));
  Bytes content;
  for (int shift = 32; shift >= 0; shift -= 8) content.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
  size_t first = 0;
  // A leading byte goes only when the next one still shows the same sign: 200 shrinks from 00 00
  // 00 00 C8 to 00 C8, -1 to a single FF. The last byte stays, so 0 is written as 00.
  while (first + 1 < content.size() &&
         ((content[first] == 0x00 && (content[first + 1] & 0x80) == 0) ||
          (content[first] == 0xFF && (content[first + 1] & 0x80) != 0)))
    ++first;
  return Tlv(out, tag, Bytes(content.begin() + static_cast<long>(first), content.end()));
}

// Seven bits a byte, with the high bit set on every byte but the last: 311 is 2 x 128 + 55 and
// gives 82 37 (hex). Zero still gives one byte, because the loop runs before it tests.
void Base128(Bytes* out, uint64_t n) {
  unsigned char groups[10];
  int count = 0;
  do {
    groups[count++] = static_cast<unsigned char>(n & 0x7F);
    n >>= 7;
  } while (n != 0);
  while (count > 0) {
    --count;
    out->push_back(static_cast<unsigned char>(groups[count] | (count > 0 ? 0x80 : 0)));
  }
}

bool ObjectId(Bytes* out, const char* text) {
  std::vector<uint32_t> n;
  if (BER_parseObjectId(text, &n) != 0) return false;
  if (n.empty()) return Fail("OBJECT IDENTIFIER of length 0");
  Bytes content;
  if (n.size() == 1) {
    Base128(&content, n[0]);
  } else {
    // The 64-bit factor keeps the product from wrapping when the first number is large; for 1.3
    // the joined number is 43.
    Base128(&content, 40ull * n[0] + n[1]);
    for (size_t i = 2; i < n.size(); ++i) Base128(&content, n[i]);
  }
  return Tlv(out, 6, content);
}

bool Octets(Bytes* out, unsigned char tag, const unsigned char* bytes, size_t length) {
  return Tlv(out, tag, Bytes(bytes, bytes + length));
}

// The leading decimal digits of a text (blanks before them skipped), kept to 32 bits.
uint32_t Decimal32(const std::string& text) {
  return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

bool Value(Bytes* out, const TSNMP_VARBIND& b) {
  if (b.value.empty()) return Tlv(out, 5, {});
  switch (b.type) {
    case 2:
      return Integer(out, 2, static_cast<int32_t>(std::strtoll(b.value.c_str(), nullptr, 10)));
    case 4:
      return Octets(out, 4, reinterpret_cast<const unsigned char*>(b.value.data()), b.value.size());
    case 5:
      return Tlv(out, 5, {});
    case 6:
      return ObjectId(out, b.value.c_str());
    case 64: {
      in_addr a{};
      if (inet_pton(AF_INET, b.value.c_str(), &a) != 1) return Fail("IpAddress value is not a dotted address!");
      return Octets(out, 64, reinterpret_cast<const unsigned char*>(&a.s_addr), 4);
    }
    case 65:
    case 66:
    case 71:
      return Integer(out, static_cast<unsigned char>(b.type), Decimal32(b.value));
    case 67: {
      int d = 0, h = 0, m = 0, s = 0, c = 0;
      uint64_t ticks;
      // All five fields must be read for the day form to count: 1d 2:03:04.05 gives 8640000 +
      // 720000 + 18000 + 400 + 5 = 9378405 hundredths. Other texts are taken by their leading
      // number.
      if (std::sscanf(b.value.c_str(), "%dd %d:%d:%d.%d", &d, &h, &m, &s, &c) == 5)
        ticks = static_cast<uint64_t>(static_cast<int64_t>(d) * 8640000 + static_cast<int64_t>(h) * 360000 +
                                      static_cast<int64_t>(m) * 6000 + static_cast<int64_t>(s) * 100 + c);
      else
        ticks = Decimal32(b.value);
      return Integer(out, 67, static_cast<uint32_t>(ticks));
    }
    default:
      return Fail("Unknown variable type!");
  }
}

unsigned char* Place(unsigned char* pos, const unsigned char* end, long* count, bool ok, const Bytes& bytes) {
  if (pos == nullptr || !ok) return nullptr;
  // The order of the tests matters: a pos beyond end would make the difference negative, and the
  // cast would turn that into a huge room. Nothing is copied or counted unless all the bytes fit.
  if (end == nullptr || pos > end || bytes.size() > static_cast<size_t>(end - pos)) {
    Fail("Trap does not fit its buffer");
    return nullptr;
  }
  std::memcpy(pos, bytes.data(), bytes.size());
  if (count != nullptr) *count += static_cast<long>(bytes.size());
  return pos + bytes.size();
}

void Push(const std::string& text) { TSL_PushStatus(0, -1, 0, "%s", text); }

// This host's first IPv4 address by its name, or false.
bool HostAddress(unsigned char out[4]) {
  // One byte more than gethostname is given, so the text stays terminated even when a long name is
  // cut.
  char host[65] = {};
  if (gethostname(host, 64) != 0 || host[0] == '\0') std::strcpy(host, "localhost");
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
  const auto* a = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  std::memcpy(out, &a->sin_addr.s_addr, 4);
  freeaddrinfo(list);
  return true;
}

// On a connected socket this is the address the system chose for reaching the peer. Sockets of
// another family are refused, as the trap has room for four address bytes only.
bool LocalAddress(int fd, unsigned char out[4]) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return false;
  std::memcpy(out, &a.sin_addr.s_addr, 4);
  return true;
}

}  // namespace

TSNMP_VARBINDLIST* TSNMP_newVarBindList() { return new (std::nothrow) TSNMP_VARBINDLIST(); }

// The type is stored unchecked; an unknown one makes the encoding fail later, in Value, unless the
// value text is empty.
int TSNMP_addVarBind(TSNMP_VARBINDLIST* list, const char* objectId, int32_t type, const char* value) {
  if (list == nullptr) {
    TSL_PushStatus(0, -1, 0, "Null variable bind list handle!");
    return -1;
  }
  try {
    TSNMP_VARBIND b;
    b.objectId = objectId != nullptr && *objectId != '\0' ? objectId : TSNMP_DEFAULT_VAR_OBJECTID;
    b.type = type;
    b.value = value != nullptr ? value : "";
    list->binds.push_back(std::move(b));
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(0, -1, 0, "Could not allocate variable!");
    return -1;
  }
  return 0;
}

int TSNMP_freeVarBindList(TSNMP_VARBINDLIST* list) {
  if (list == nullptr) return -1;
  delete list;
  return 0;
}

int BER_parseObjectId(const char* text, std::vector<uint32_t>* numbers) {
  numbers->clear();
  if (text == nullptr) return 0;
  const char* p = text;
  if (*p == '.') ++p;
  while (*p != '\0') {
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
      ++p;
      continue;
    }
    uint64_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      n = n * 10 + static_cast<uint64_t>(*p - '0');
      // Tested after each digit, so n is at most 2^32 - 1 before the next multiplication and
      // cannot overflow its 64 bits.
      if (n > 0xFFFFFFFFull) {
        Fail("Object id number too large!");
        return -1;
      }
      ++p;
    }
    if (numbers->size() >= 128) {
      Fail("Object id has more than 128 numbers!");
      return -1;
    }
    numbers->push_back(static_cast<uint32_t>(n));
  }
  return 0;
}

unsigned char* BER_encodeLength(unsigned char* pos, const unsigned char* end, long* count, long length) {
  Bytes b;
  const bool ok = length >= 0 && Length(&b, static_cast<size_t>(length));
  return Place(pos, end, count, ok, b);
}

unsigned char* BER_encodeInteger(unsigned char* pos, const unsigned char* end, long* count, unsigned char tag,
                                 int64_t value) {
  Bytes b;
  const bool ok = Integer(&b, tag, value);
  return Place(pos, end, count, ok, b);
}

unsigned char* BER_encodeObjectId(unsigned char* pos, const unsigned char* end, long* count, const char* text) {
  Bytes b;
  const bool ok = ObjectId(&b, text);
  return Place(pos, end, count, ok, b);
}

unsigned char* BER_encodeOctetString(unsigned char* pos, const unsigned char* end, long* count, unsigned char tag,
                                     const unsigned char* bytes, long length) {
  Bytes b;
  const bool ok = length >= 0 && (bytes != nullptr || length == 0) && Octets(&b, tag, bytes, static_cast<size_t>(length));
  return Place(pos, end, count, ok, b);
}

unsigned char* BER_encodeNull(unsigned char* pos, const unsigned char* end, long* count) {
  Bytes b;
  const bool ok = Tlv(&b, 5, {});
  return Place(pos, end, count, ok, b);
}

std::string BER_lastError() { return lastError; }

int TSNMP_encodeTrap(const char* community, const char* enterprise, int32_t genericTrap, int32_t specificTrap,
                     uint32_t timeStamp, const unsigned char agentAddress[4], const TSNMP_VARBINDLIST* list,
                     std::vector<unsigned char>* out) {
  if (out == nullptr) return -1;
  out->clear();
  try {
    const std::string comm = community != nullptr && *community != '\0' ? community : TSNMP_DEFAULT_COMMUNITY;
    const char* ent = enterprise != nullptr && *enterprise != '\0' ? enterprise : TSNMP_DEFAULT_ENTERPRISE;
    Bytes pdu;
    // Encoded apart from the rest, as a failure here gets a closing status text of its own.
    if (!ObjectId(&pdu, ent)) {
      Push(lastError);
      Push("Object Id is invalid!");
      return -1;
    }
    Bytes binds;
    // The fields must follow in this order, as the receiver tells them apart by position. Each &&
    // stops at the first failure, so lastError still holds that one's reason.
    bool ok = Octets(&pdu, 0x40, agentAddress, 4) && Integer(&pdu, 2, genericTrap) &&
              Integer(&pdu, 2, specificTrap) && Integer(&pdu, 0x43, timeStamp);
    if (list != nullptr) {
      for (const TSNMP_VARBIND& b : list->binds) {
        if (!ok) break;
        Bytes one;
        ok = ObjectId(&one, b.objectId.c_str()) && Value(&one, b) && Tlv(&binds, 0x30, one);
      }
    }
    Bytes message;
    // The bindings' sequence is written even with no bindings, as 30 00, so a null list and an
    // empty one give the same trap.
    ok = ok && Tlv(&pdu, 0x30, binds) && Integer(&message, 2, 0) &&
         Octets(&message, 4, reinterpret_cast<const unsigned char*>(comm.data()), comm.size());
    Bytes trap;
    ok = ok && Tlv(&message, 0xA4, pdu) && Tlv(&trap, 0x30, message);
    // The limit counts the finished datagram with all its headers; exactly 2024 bytes still pass.
    if (ok && trap.size() > static_cast<size_t>(TSNMP_BUFFER_SIZE)) ok = Fail("Trap does not fit its buffer");
    if (!ok) {
      Push(lastError);
      Push("Failed to encode message!");
      return -1;
    }
    *out = std::move(trap);
  } catch (const std::bad_alloc&) {
    // Running out of memory sets no encoding error, so lastError is not pushed here; it could be
    // an older one.
    Push("Failed to encode message!");
    return -1;
  }
  return 0;
}

int TSNMP_sendTrap(int socketFd, const char* community, const char* enterprise, int32_t genericTrap,
                   int32_t specificTrap, int64_t timeBase, const TSNMP_VARBINDLIST* list) {
  if (socketFd < 0) {
    Push("Bad HTIPC passed!");
    return -1;
  }
  unsigned char agent[4] = {};
  // A host whose name does not resolve still sends: its address toward the station.
  if (!HostAddress(agent) && !LocalAddress(socketFd, agent)) {
    Push("Could not get host by name!");
    return -1;
  }
  // The time base is in hundredths of a second: with the clock at 1000, a base of 99500 gives
  // 100000 - 99500 = 500, five seconds.
  const uint32_t stamp =
      timeBase == 0 ? 0u : static_cast<uint32_t>(static_cast<int64_t>(TSL_ClockNow()) * 100 - timeBase);
  std::vector<unsigned char> datagram;
  if (TSNMP_encodeTrap(community, enterprise, genericTrap, specificTrap, stamp, agent, list, &datagram) != 0)
    return -1;
  ssize_t n;
  do {
    n = ::send(socketFd, datagram.data(), datagram.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(datagram.size())) {
    TSL_PushStatus(0, -1, errno, "Could not send the trap: %s", std::string(n < 0 ? std::strerror(errno) : "cut short"));
    return -1;
  }
  return 0;
}
