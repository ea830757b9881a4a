// The asynchronous ping of a heartbeat partner's host: one echo request per visit of the
// partner, polled without waiting, up to 15 requests a round.
#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "server_hb_util.h"
#include "tqor/icmp_echo.h"
#include "tsl/signals.h"
#include "tsl/sysinfo.h"

using namespace tqor::hb;

namespace {

// Each request takes the next pair of numbers and stores it in the partner, so CompleteAsyncPing
// asks ReadReply about that request and not an earlier one. The counters are shared by all
// partners and wrap from 65535 to 0.
uint16_t g_ident = 1;
uint16_t g_sequence = 1;

// The steady clock keeps the elapsed time right when the wall clock is set.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Leaves pingTries alone: the caller decides whether the round goes on.
void EndOutstanding(TQOR_HBPARTNER* p) {
  TQOR_HBClosePing(p);
  p->pingSent = 0;
  p->pingSentMs = 0;
}

}  // namespace

// The -1 makes a second call harmless; 0 would be a valid descriptor.
void TQOR_HBClosePing(TQOR_HBPARTNER* p) {
  if (p == nullptr) return;
  if (p->pingSocket >= 0) ::close(p->pingSocket);
  p->pingSocket = -1;
}

// With continueRound 0 a round of 15 tries starts, unless one is pending, whose remaining count is
// returned with nothing sent. Otherwise the count stays as it is, since only CompleteAsyncPing
// takes tries off.
int StartAsyncPingByAddress(HTQOR q, int continueRound, TQOR_HBPARTNER* p) {
  if (q == nullptr || p == nullptr) return -1;
  const std::string name = Bounded(p->name, sizeof p->name);
  if (continueRound) {
    DebugPrint("\nStartAsyncPingByAddress %s [ %d ]", name, static_cast<int>(p->pingTries));
  } else {
    if (p->pingTries > 0) {
      DebugPrint("\nStartAsyncPingByAddress PING retrys pending %s [ %d ]", name, static_cast<int>(p->pingTries));
      return p->pingTries;
    }
    p->pingTries = 15;
  }
  if (TSL_highRider(nullptr) < 0) {
    p->pingTries = 0;
    return -1;
  }
  // The descriptor of an earlier request would be lost when pingSocket is overwritten.
  TQOR_HBClosePing(p);
  tqor::icmp::Kind kind = tqor::icmp::Kind::kNone;
  const int fd = tqor::icmp::Open(&kind);
  if (fd < 0) {
    TSL_LogWrite(q->log, 1, "No ICMP socket for the ping of %s (errno %d).", name, errno);
    p->pingTries = 0;
    EndOutstanding(p);
    return -1;
  }
  p->pingSocket = fd;
  const std::string host = ConnectField(Bounded(p->connect, sizeof p->connect), 4);
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) != 1) {
    EndOutstanding(p);
    p->pingTries = 0;
    return -1;
  }
  // A nonzero pingSent marks a request as outstanding. It is set before the send and not taken
  // back if SendEcho fails, so such a request still runs into its timeout.
  p->pingSent = Now();
  p->pingSentMs = NowMs();
  TSL_lowRider(nullptr);
  p->pingIdent = g_ident++;
  p->pingSequence = g_sequence++;
  return static_cast<int>(tqor::icmp::SendEcho(fd, host, p->pingIdent, p->pingSequence));
}

int CompleteAsyncPing(HTQOR q, TQOR_HBPARTNER* p) {
  if (q == nullptr || p == nullptr) return -1;
  if (p->pingSent == 0 || p->pingSocket < 0 || p->pingTries == 0) return TQOR_PING_NONE;
  if (TSL_highRider(nullptr) < 0) {
    EndOutstanding(p);
    p->pingTries = 0;
    return -1;
  }
  const std::string host = ConnectField(Bounded(p->connect, sizeof p->connect), 4);
  const std::string name = Bounded(p->name, sizeof p->name);
  const int r = tqor::icmp::ReadReply(p->pingSocket, host, p->pingIdent, p->pingSequence);
  if (r == 0) {
    // A request is given its time before it counts as unanswered, so a distant host is
    // not taken for a dead one because the loop visits the partner quickly.
    if (NowMs() - p->pingSentMs < q->hb.pingTimeoutMs) return TQOR_PING_WAITING;
    // The first timeout of a round takes 15 to 14 and returns 14, and the last takes 1 to 0 and
    // returns TQOR_PING_ROUND_FAILED. Nothing is sent again here.
    --p->pingTries;
    EndOutstanding(p);
    TSL_lowRider(nullptr);
    if (p->pingTries > 0) {
      DebugPrint("\nCompleteAsyncPing: %s PING TIMEOUT [%d]", name, static_cast<int>(p->pingTries));
      return p->pingTries;
    }
    DebugPrint("\nCompleteAsyncPing: %s PING TIMEOUT", name);
    return TQOR_PING_ROUND_FAILED;
  }
  EndOutstanding(p);
  p->pingTries = 0;
  TSL_lowRider(nullptr);
  return r == 1 ? 0 : -1;
}
