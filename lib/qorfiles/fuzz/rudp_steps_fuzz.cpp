// Reliable-UDP steps from strangers: datagrams of four senders, in any order and of any
// content, go through the receiver a listener uses, with its timer ticks in between. The
// receiver's answers are read back, so that a sender can name the transfer it was given
// ("@R@" in an input datagram stands for its last receiver id), as a real sender does.
// Whatever comes: a plain datagram is handed back unchanged, a completed message is never
// larger than the receive limit, and open transfers never pass their bounds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tmsg/ipc.h"
#include "qorfiles/rudp.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

constexpr long kPerSender = 2;
constexpr long kTotal = 3;
constexpr long kMaxMessage = 2000;
constexpr int kSenders = 4;

struct Sender {
  int fd = -1;
  std::string peer;      // the connect-string text the receiver answers to
  std::string receiver;  // "first:second" of its last acknowledged request
};

HTIPC gListener = nullptr;
Sender gSenders[kSenders];

void Setup() {
  TSL_InitLocks();
  TRELIABLEUDP_setMaxReceiveSize(kMaxMessage);
  gListener = TIPC_Allocate("SOCKET,DGRAM,SERVER,127.0.0.1,0");
  if (TIPC_IsBadPointer(gListener) || TIPC_Open(gListener) != 0) __builtin_trap();
  for (int i = 0; i < kSenders; ++i) {
    Sender& s = gSenders[i];
    s.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Two senders share a host, so that the bound per host is reached.
    inet_pton(AF_INET, i < 2 ? "127.0.0.1" : (i == 2 ? "127.0.0.2" : "127.0.0.3"), &a.sin_addr);
    if (bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) __builtin_trap();
    socklen_t len = sizeof a;
    getsockname(s.fd, reinterpret_cast<sockaddr*>(&a), &len);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    s.peer = std::string("SOCKET,DGRAM,PEER,") + ip + "," + std::to_string(ntohs(a.sin_port));
  }
}

// What the receiver sent a sender: the receiver id of its last acknowledged request.
void ReadAnswers(Sender& s) {
  unsigned char buf[2048];
  for (;;) {
    const ssize_t n = recv(s.fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    if (n <= 8) continue;
    TRELIABLEUDP_CONTROL c;
    if (TRELIABLEUDP_checkControlPacket(buf + 8, n - 8, 0, &c).empty() && c.command == "P_ACK_REQ")
      s.receiver = std::to_string(c.num.first) + ":" + std::to_string(c.num.second);
  }
}

std::string Substituted(std::string text, const Sender& s) {
  for (size_t p = text.find("@R@"); p != std::string::npos; p = text.find("@R@", p + s.receiver.size()))
    text.replace(p, 3, s.receiver);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  TRELIABLEUDP_RECEIVER* r = TRELIABLEUDP_receiverCreate(gListener, kPerSender, kTotal, 3, 1000);
  if (r == nullptr) __builtin_trap();
  for (auto& s : gSenders) s.receiver = "0:0";
  // Records: a byte whose low bits name the sender (bit 7: a tick first), a length of two
  // bytes (low first, at most 600), then that many bytes of datagram.
  size_t p = 0;
  while (p + 3 <= size) {
    const uint8_t head = data[p];
    const size_t want = std::min<size_t>(data[p + 1] | (size_t{data[p + 2]} << 8), 600);
    const size_t n = std::min<size_t>(want, size - p - 3);
    Sender& s = gSenders[head % kSenders];
    const std::string text = Substituted(std::string(reinterpret_cast<const char*>(data + p + 3), n), s);
    p += 3 + n;
    if (head & 0x80) TRELIABLEUDP_receiverTick(r);
    auto* m = new TIPC_MSG{static_cast<int32_t>(text.size()), nullptr};
    m->data = static_cast<unsigned char*>(std::malloc(text.size() + 1));
    std::memcpy(m->data, text.data(), text.size());
    TIPC_MSG* out = nullptr;
    int reliable = 0;
    std::string why;
    const int got = TRELIABLEUDP_receiverTake(r, m, s.peer, &out, &reliable, &why);
    if (got == 1) {
      if (out == nullptr) __builtin_trap();
      if (reliable == 0 && (out->size != static_cast<int32_t>(text.size()) ||
                            std::memcmp(out->data, text.data(), text.size()) != 0))
        __builtin_trap();
      if (reliable == 1 && out->size > kMaxMessage) __builtin_trap();
      TIPC_FreeMsg(out);
    } else if (out != nullptr) {
      __builtin_trap();
    }
    if (TRELIABLEUDP_receiverOpen(r) > kTotal) __builtin_trap();
    ReadAnswers(s);
  }
  TRELIABLEUDP_receiverDestroy(r);
  TSL_ResetStatus(0);
  return 0;
}
