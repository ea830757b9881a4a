// The trap encoder: BER cases as byte vectors written by hand, buffer bounds, and whole traps
// sent on a socket, captured by the test and decoded strictly by Debian's pysnmp.
#include "alerter/snmp_trap.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "testkit/smtp_sink.h"
#include "tsl/clock.h"
#include "tsl/status.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string Hex(const Bytes& b) {
  std::string out;
  char buf[4];
  for (unsigned char c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string StatusTexts() {
  std::string out;
  for (const TSL_STATUS& s : tsl::StatusEntries()) out += std::string(s.text) + "\n";
  TSL_ResetStatus(0);
  return out;
}

struct ListFree {
  void operator()(TSNMP_VARBINDLIST* l) const { TSNMP_freeVarBindList(l); }
};
using List = std::unique_ptr<TSNMP_VARBINDLIST, ListFree>;

const unsigned char kAgent[4] = {192, 0, 2, 7};

// A trap with one binding; the binding is the datagram's last part, so its value ends it.
Bytes TrapWith(int32_t type, const std::string& value, const char* oid = "1.3.6.1.4.1.99") {
  List list(TSNMP_newVarBindList());
  EXPECT_EQ(TSNMP_addVarBind(list.get(), oid, type, value.c_str()), 0);
  Bytes out;
  EXPECT_EQ(TSNMP_encodeTrap("public", nullptr, 6, 1, 0, kAgent, list.get(), &out), 0) << StatusTexts();
  return out;
}

std::string Tail(const Bytes& b, size_t n) { return Hex(Bytes(b.end() - static_cast<long>(std::min(n, b.size())), b.end())); }

TEST(SnmpTrapBer, ValuesAreEncodedAsWrittenByHand) {
  struct Case {
    int32_t type;
    std::string value, bytes;
  } cases[] = {
      {2, "-1", "02 01 FF"},
      {2, "128", "02 02 00 80"},
      {2, "-2147483648", "02 04 80 00 00 00"},
      {2, "", "05 00"},
      {67, "", "05 00"},
      {5, "anything", "05 00"},
      {4, "a;b", "04 03 61 3B 62"},
      {64, "10.1.2.3", "40 04 0A 01 02 03"},
      {6, "1.3.6.1.4.200", "06 06 2B 06 01 04 81 48"},
      // 1 day, 2 hours, 3 minutes, 4 seconds and 5 hundredths: 9,378,405 = 0x8F1A65.
      {67, "1d 2:3:4.5", "43 04 00 8F 1A 65"},
      {67, "123abc", "43 01 7B"},
      // Unsigned types keep values of 2^31 and more positive with a leading 00.
      {65, "5", "41 01 05"},
      {65, "2147483648", "41 05 00 80 00 00 00"},
      {66, "4294967295", "42 05 00 FF FF FF FF"},
      {71, "3000000000", "47 05 00 B2 D0 5E 00"},
  };
  for (const Case& c : cases) {
    const Bytes trap = TrapWith(c.type, c.value);
    const size_t n = (c.bytes.size() + 1) / 3;
    EXPECT_EQ(Tail(trap, n), c.bytes) << "type " << c.type << " value «" << c.value << "»";
  }
}

TEST(SnmpTrapBer, ObjectIdsAndLengths) {
  unsigned char buf[64];
  auto encode = [&](const char* oid) {
    long count = 0;
    unsigned char* end = BER_encodeObjectId(buf, buf + sizeof buf, &count, oid);
    return end == nullptr ? std::string("failed: ") + BER_lastError() : Hex(Bytes(buf, end));
  };
  EXPECT_EQ(encode(".1.3.6.1.4.200"), encode("1.3.6.1.4.200"));
  EXPECT_EQ(encode("1.3.6.1.4.200"), "06 06 2B 06 01 04 81 48");
  // 40 x 2 + 999 = 1079 does not fit one byte: it is written in base 128 too.
  EXPECT_EQ(encode("2.999.3"), "06 03 88 37 03");
  EXPECT_EQ(encode(""), "failed: OBJECT IDENTIFIER of length 0");
  EXPECT_EQ(encode("1 3 6"), "06 02 2B 06");  // any non-digit separates
  EXPECT_EQ(encode("1.3.4294967296"), "failed: Object id number too large!");

  auto length = [&](long n) {
    long count = 0;
    unsigned char* end = BER_encodeLength(buf, buf + sizeof buf, &count, n);
    return end == nullptr ? std::string("failed: ") + BER_lastError() : Hex(Bytes(buf, end));
  };
  EXPECT_EQ(length(127), "7F");
  EXPECT_EQ(length(200), "81 C8");
  EXPECT_EQ(length(300), "82 01 2C");
  EXPECT_EQ(length(70000), "failed: failed to encode very long ASN1 length");

  long count = 5;
  unsigned char* end = BER_encodeNull(buf, buf + sizeof buf, &count);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(BER_encodeNull(nullptr, buf + sizeof buf, &count), nullptr);  // a failure is passed on
}

TEST(SnmpTrapBer, NothingIsWrittenPastTheBuffer) {
  unsigned char buf[8];
  std::memset(buf, 0xEE, sizeof buf);
  const unsigned char text[5] = {'h', 'e', 'l', 'l', 'o'};
  long count = 0;
  EXPECT_EQ(BER_encodeOctetString(buf, buf + 6, &count, 4, text, 5), nullptr);
  EXPECT_EQ(BER_lastError(), "Trap does not fit its buffer");
  EXPECT_EQ(count, 0);
  for (unsigned char c : buf) EXPECT_EQ(c, 0xEE);
  ASSERT_NE(BER_encodeOctetString(buf, buf + 7, &count, 4, text, 5), nullptr);
  EXPECT_EQ(buf[7], 0xEE);

  // Twenty bindings of 127 bytes do not fit the trap's 2,024 bytes: refused, not cut.
  List list(TSNMP_newVarBindList());
  for (int i = 0; i < 20; ++i) ASSERT_EQ(TSNMP_addVarBind(list.get(), nullptr, 4, std::string(127, 'x').c_str()), 0);
  Bytes out;
  EXPECT_EQ(TSNMP_encodeTrap(nullptr, nullptr, 6, 1, 0, kAgent, list.get(), &out), -1);
  const std::string why = StatusTexts();
  EXPECT_NE(why.find("Trap does not fit its buffer"), std::string::npos) << why;
  EXPECT_NE(why.find("Failed to encode message!"), std::string::npos) << why;
  EXPECT_TRUE(out.empty());
}

TEST(SnmpTrapBer, RefusalsHaveTheirTexts) {
  EXPECT_EQ(TSNMP_addVarBind(nullptr, nullptr, 2, "1"), -1);
  EXPECT_NE(StatusTexts().find("Null variable bind list handle!"), std::string::npos);
  List list(TSNMP_newVarBindList());
  ASSERT_EQ(TSNMP_addVarBind(list.get(), nullptr, 1, "1"), 0);  // the executor lets type 1 through
  Bytes out;
  EXPECT_EQ(TSNMP_encodeTrap(nullptr, nullptr, 6, 1, 0, kAgent, list.get(), &out), -1);
  const std::string why = StatusTexts();
  EXPECT_NE(why.find("Unknown variable type!"), std::string::npos) << why;
  EXPECT_EQ(TSNMP_encodeTrap(nullptr, "x", 6, 1, 0, kAgent, nullptr, &out), -1);
  EXPECT_NE(StatusTexts().find("Object Id is invalid!"), std::string::npos);
  EXPECT_EQ(TSNMP_sendTrap(-1, nullptr, nullptr, 6, 1, 1, nullptr), -1);
  EXPECT_NE(StatusTexts().find("Bad HTIPC passed!"), std::string::npos);
}

// A UDP socket of the test on loopback and one connected to it.
struct Capture {
  int in = -1, out = -1;
  Capture() {
    in = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(in, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(in, reinterpret_cast<sockaddr*>(&a), &len);
    out = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    connect(out, reinterpret_cast<sockaddr*>(&a), sizeof a);
    timeval tv{30, 0};
    setsockopt(in, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Capture() {
    close(in);
    close(out);
  }
  Bytes Receive() {
    Bytes b(4096);
    const ssize_t n = recv(in, b.data(), b.size(), 0);
    b.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return b;
  }
};

// Decodes a datagram as an SNMPv1 Trap-PDU with pysnmp, refusing anything left over, and
// prints its fields one per line.
constexpr const char* kDecoder = R"PY(
import sys
from pyasn1.codec.ber import decoder
from pysnmp.proto import api
data = bytes.fromhex(sys.argv[1])
if api.decodeMessageVersion(data) != api.protoVersion1:
    sys.exit("not SNMPv1")
p = api.protoModules[api.protoVersion1]
msg, rest = decoder.decode(data, asn1Spec=p.Message())
if rest:
    sys.exit("bytes left over: %d" % len(rest))
pdu = p.apiMessage.getPDU(msg)
if not pdu.isSameTypeWith(p.TrapPDU()):
    sys.exit("not a Trap-PDU")
t = p.apiTrapPDU
print("community=%s" % p.apiMessage.getCommunity(msg).asOctets().hex())
print("enterprise=%s" % t.getEnterprise(pdu).prettyPrint())
print("agent=%s" % t.getAgentAddr(pdu).prettyPrint())
print("generic=%s" % int(t.getGenericTrap(pdu)))
print("specific=%s" % int(t.getSpecificTrap(pdu)))
print("stamp=%s" % int(t.getTimeStamp(pdu)))
for oid, val in t.getVarBinds(pdu):
    v = val.getComponent(True) if hasattr(val, 'getComponent') else val
    while hasattr(v, 'getComponent'):
        try:
            v = v.getComponent()
        except Exception:
            break
    if hasattr(v, 'asOctets') and v.__class__.__name__ in ('OctetString',):
        shown = v.asOctets().hex()
    else:
        shown = v.prettyPrint()
    print("var=%s %s %s" % (oid.prettyPrint(), v.__class__.__name__, shown))
)PY";

// The first IPv4 address of this host's name, as a dotted text.
std::string HostAddress() {
  char host[65] = {};
  gethostname(host, 64);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return "unresolved";
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr, text, sizeof text);
  freeaddrinfo(list);
  return text;
}

std::string Decode(const Bytes& datagram) {
  std::string hex;
  char buf[3];
  for (unsigned char c : datagram) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    hex += buf;
  }
  const testkit::ProgramResult r = testkit::RunProgram({testkit::kDebianPython, "-c", kDecoder, hex});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(SnmpTrapSend, PysnmpDecodesTheDatagramStrictly) {
  struct Case {
    int32_t type;
    std::string value, shown;
  } cases[] = {
      {2, "-5", "Integer -5"},
      {4, "a\"b;c}\n\xE9", "OctetString 6122623b637d0ae9"},
      {5, "", "Null "},
      {6, ".1.3.6.1.2.1.1.3.0", "ObjectIdentifier 1.3.6.1.2.1.1.3.0"},
      {64, "10.1.2.3", "IpAddress 10.1.2.3"},
      {65, "4294967295", "Counter 4294967295"},
      {66, "2147483648", "Gauge 2147483648"},
      {67, "1d 2:3:4.5", "TimeTicks 9378405"},
  };
  for (const Case& c : cases) {
    Capture cap;
    List list(TSNMP_newVarBindList());
    ASSERT_EQ(TSNMP_addVarBind(list.get(), "1.3.6.1.4.1.4242.1", c.type, c.value.c_str()), 0);
    const int64_t before = TSL_ClockNow();
    ASSERT_EQ(TSNMP_sendTrap(cap.out, "privé", "1.3.6.1.4.1.4242", 6, 17, 1, list.get()), 0) << StatusTexts();
    const int64_t after = TSL_ClockNow();
    const std::string out = Decode(cap.Receive());
    EXPECT_NE(out.find("community=70726976c3a9\n"), std::string::npos) << out;
    EXPECT_NE(out.find("enterprise=1.3.6.1.4.1.4242\n"), std::string::npos) << out;
    EXPECT_NE(out.find("generic=6\nspecific=17\n"), std::string::npos) << out;
    EXPECT_NE(out.find("var=1.3.6.1.4.1.4242.1 " + c.shown + "\n"), std::string::npos) << c.type << "\n" << out;
    // Now x 100 - 1, kept to 32 bits: a value of 2^31 and more, which pysnmp takes unsigned.
    const size_t at = out.find("stamp=");
    ASSERT_NE(at, std::string::npos);
    const uint64_t stamp = std::stoull(out.substr(at + 6));
    const uint32_t low = static_cast<uint32_t>(before * 100 - 1), high = static_cast<uint32_t>(after * 100 - 1);
    EXPECT_TRUE(stamp >= low && stamp <= high) << stamp << " not in " << low << ".." << high;
    EXPECT_NE(out.find("agent=" + HostAddress() + "\n"), std::string::npos) << out;
  }
}

TEST(SnmpTrapSend, EmptyTextsTakeTheirDefaults) {
  Capture cap;
  List list(TSNMP_newVarBindList());
  ASSERT_EQ(TSNMP_addVarBind(list.get(), "", 4, ""), 0);
  ASSERT_EQ(TSNMP_sendTrap(cap.out, "", "", 0, 0, 0, list.get()), 0) << StatusTexts();
  const std::string out = Decode(cap.Receive());
  EXPECT_NE(out.find("community=7075626c6963\n"), std::string::npos) << out;
  EXPECT_NE(out.find("enterprise=1.3.6.1.4.1.1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("stamp=0\n"), std::string::npos) << out;  // time base 0
  EXPECT_NE(out.find("var=1.3.6.1.4.1 Null"), std::string::npos) << out;
}

// A host whose name does not resolve still sends its traps, with the address the datagram
// leaves from as the agent address. The child renames its host in a namespace of its own.
TEST(SnmpTrapSend, AHostNameThatDoesNotResolveGivesTheSocketsAddress) {
  Capture cap;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char name[] = "vzk-no-such-host.invalid";
    if (unshare(CLONE_NEWUTS) != 0 || sethostname(name, sizeof name - 1) != 0) _exit(2);
    List list(TSNMP_newVarBindList());
    TSNMP_addVarBind(list.get(), nullptr, 2, "1");
    _exit(TSNMP_sendTrap(cap.out, nullptr, nullptr, 6, 1, 1, list.get()) == 0 ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st));
  ASSERT_EQ(WEXITSTATUS(st), 0) << "2: no UTS namespace for the test; 1: the trap was not sent";
  const std::string out = Decode(cap.Receive());
  EXPECT_NE(out.find("agent=127.0.0.1\n"), std::string::npos) << out;
}

}  // namespace
