// Reliable UDP: a stop-and-wait transfer of one message in parts over a datagram handle.
#include "qorfiles/rudp.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tsl/format.h"
#include "tsl/log.h"
#include "tsl/recorder.h"
#include "tsl/status.h"

namespace {

constexpr long Loc(long f, long site) { return 34000000 + 1000 * f + site; }

// Function numbers of the status locations.
constexpr long kCreate = 1, kDestroy = 2, kReceive = 3, kSend = 4, kTransact = 5, kConstruct = 6,
               kParse = 7, kR1 = 10, kFirstPart = 11, kR2 = 12, kLeaveR = 13,
               kS1 = 14, kS2 = 15, kSn = 16;

constexpr const char* kSendReq = "P_SEND_REQ";
constexpr const char* kAckReq = "P_ACK_REQ";
constexpr const char* kSendPart = "P_SEND_PART";
constexpr const char* kAckPart = "P_ACK_PART";
constexpr const char* kSendMsg = "P_SEND_MSG";
constexpr const char* kAckMsg = "P_ACK_MSG";
constexpr TRELIABLEUDP_ID kRequestId{314, 0};
constexpr size_t kFieldMax = 512;
constexpr const char* kLogName = "RELIABLEUDP";

std::atomic<long> gVerbose{0};

using Clock = std::chrono::steady_clock;

// The receive bounds: what the environment says (read once), and the setters' overrides.
std::once_flag gEnvOnce;
long gEnvMaxReceive = TRELIABLEUDP_DEFAULT_MAX_RECEIVE;
long gEnvDeadlineMs = 0;
std::atomic<long> gMaxReceiveOverride{0};
std::atomic<long> gDeadlineOverride{-1};

bool EnvNumber(const char* name, long low, long high, long* out) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (errno != 0 || end == v || *end != '\0' || n < low || n > high) return false;
  *out = n;
  return true;
}

void ReadEnvironment() {
  std::call_once(gEnvOnce, [] {
    long n = 0;
    if (EnvNumber("VZK_RUDPMAXBYTES", 1, INT32_MAX, &n)) gEnvMaxReceive = n;
    if (EnvNumber("VZK_RUDPDEADLINEMS", 0, INT32_MAX, &n)) gEnvDeadlineMs = n;
  });
}

// The transfer state of one side; zeroed at the start of each transfer.
struct TransferState {
  int32_t state = 0;
  int32_t lastPart = 0;
  int32_t messageSize = 0;
  int32_t partCount = 0;
  int32_t lastPartSize = 0;
  int32_t protocol = 0;      // sender: own number; receiver: the sender's
  int32_t peerProtocol = 0;  // sender: the receiver's number
  TRELIABLEUDP_ID transferId;
  TRELIABLEUDP_ID receiverId;
};

}  // namespace

struct TRELIABLEUDP {
  HTIPC handle = nullptr;
  long retries = 0;
  long writeTimeoutMs = 0;
  long readTimeoutMs = 0;
  int recorded = 0;
  TransferState st;
  // The address every packet of the current transfer must come from; empty until the
  // sender's first answer names it.
  std::string transferPeer;
  // When the current receive must be over; none for a send.
  std::optional<Clock::time_point> deadline;
  bool deadlinePassed = false;
};

namespace {

long NowSeconds(const TRELIABLEUDP* r) { return TSL_RecTime(nullptr, r->recorded, nullptr); }

template <class... A>
void Trace(const TRELIABLEUDP* r, const char* fmt, const A&... a) {
  if (gVerbose.load() == 0) return;
  const time_t now = static_cast<time_t>(r != nullptr ? NowSeconds(r) : std::time(nullptr));
  tm local{};
  localtime_r(&now, &local);
  char stamp[64] = {};
  std::strftime(stamp, sizeof stamp, "%x %X", &local);
  const tsl::FmtArg args[sizeof...(A) + 1] = {tsl::MakeFmtArg(a)...};
  const std::string text = tsl::FormatOrLiteral(fmt, std::span(args, sizeof...(A)));
  std::printf("RELIABLEUDP, %s: %s\n", stamp, text.c_str());
  std::fflush(stdout);
}

std::string FormatId(TRELIABLEUDP_ID id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%ld", static_cast<long>(id.first), static_cast<long>(id.second));
  return buf;
}

bool IdsEqual(TRELIABLEUDP_ID a, TRELIABLEUDP_ID b) { return a.first == b.first && a.second == b.second; }

bool ParseLong32(std::string_view text, int32_t* out) {
  if (text.empty() || text.size() > 20) return false;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || end == s.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// "first[:second]"; a number without ':' has 0 as its second word.
bool ParseId(std::string_view text, TRELIABLEUDP_ID* id) {
  const size_t colon = text.find(':');
  TRELIABLEUDP_ID v;
  if (colon == std::string_view::npos) {
    if (!ParseLong32(text, &v.first)) return false;
  } else if (!ParseLong32(text.substr(0, colon), &v.first) ||
             !ParseLong32(text.substr(colon + 1), &v.second)) {
    return false;
  }
  *id = v;
  return true;
}

bool IsDelimiter(unsigned char c) { return c == ' ' || c == ',' || c == '\t'; }

// The next field from *pos; *pos ends on the byte after it. False when none is left.
bool NextField(const unsigned char* bytes, long size, long* pos, std::string* field) {
  long p = *pos;
  while (p < size && IsDelimiter(bytes[p])) ++p;
  if (p >= size) return false;
  field->clear();
  while (p < size && !IsDelimiter(bytes[p])) {
    if (field->size() < kFieldMax) field->push_back(static_cast<char>(bytes[p]));
    ++p;
  }
  *pos = p;
  return true;
}

// The parse without status entries: an empty text, or why the packet is refused.
std::string ParsePacket(const unsigned char* bytes, long size, bool shortForm, TRELIABLEUDP_CONTROL* out,
                        long* site) {
  long pos = 0;
  TRELIABLEUDP_CONTROL c;
  if (bytes == nullptr || size <= 0 || !NextField(bytes, size, &pos, &c.command)) {
    *site = 200;
    return "Invalid command in control packet in reliable UDP conversation.";
  }
  std::string field;
  if (!NextField(bytes, size, &pos, &field)) {
    *site = 300;
    return "Null pointer.";
  }
  if (!ParseId(field, &c.id)) {
    *site = 310;
    return "Invalid id in control packet in reliable UDP conversation.";
  }
  if (!shortForm) {
    if (!NextField(bytes, size, &pos, &field)) {
      *site = 400;
      return "Null pointer.";
    }
    if (!ParseId(field, &c.num)) {
      *site = 410;
      return "Invalid num in control packet in reliable UDP conversation.";
    }
  }
  // The data begins after the one separator that follows the last field.
  if (pos < size) ++pos;
  c.data.assign(bytes + pos, bytes + size);
  *out = std::move(c);
  return {};
}

// n comma-separated numbers.
bool ParseNumberList(std::string_view text, int32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const size_t comma = text.find(',');
    if ((comma == std::string_view::npos) != (i == n - 1)) return false;
    if (!ParseLong32(text.substr(0, comma), &out[i])) return false;
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  return true;
}

// A data text of the wire up to its zero: at most its own length.
std::string DataText(const std::vector<unsigned char>& data) {
  if (data.empty()) return {};
  const char* p = reinterpret_cast<const char*>(data.data());
  return std::string(p, strnlen(p, data.size()));
}

std::string PeerText(HTIPC h) {
  char buf[512] = {};
  if (TIPC_GetAddress(h, TIPC_PEER, buf, sizeof buf) != 0) return {};
  return buf;
}

struct Expect {
  const char* command;
  TRELIABLEUDP_ID id;
  bool shortForm;  // of the answer; the packet sent has its own form
  bool expectNum;
  TRELIABLEUDP_ID num;
};

// Sends the packet and waits for its answer, retrying. 0 with the answer, -1 when the
// packet cannot be built, -2 after the last try.
int Transact(TRELIABLEUDP* r, const char* command, TRELIABLEUDP_ID id, TRELIABLEUDP_ID num, bool shortForm,
             const void* data, unsigned long dataSize, const Expect& want, TRELIABLEUDP_CONTROL* reply) {
  std::vector<unsigned char> packet;
  if (TRELIABLEUDP_constructControlPacket(command, id, num, shortForm ? 1 : 0, data, dataSize, &packet) != 0) {
    TSL_PushStatus(Loc(kTransact, 100), -1, 0, "Could not construct control packet for transaction with cmd=%s.",
                   command);
    return -1;
  }
  Trace(r, "Starting reliable UDP transaction");
  const long limitSeconds = r->readTimeoutMs / 1000;
  // What is left of the transfer's deadline, in ms; LONG_MAX without one.
  auto left = [&]() -> long {
    if (!r->deadline) return LONG_MAX;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*r->deadline - Clock::now()).count();
    return ms > 0 ? static_cast<long>(ms) : 0;
  };
  auto pastDeadline = [&] {
    r->deadlinePassed = true;
    Trace(r, "Deadline of the reliable UDP transfer passed");
    return -2;
  };
  for (long attempt = 0; attempt < r->retries; ++attempt) {
    if (left() == 0) return pastDeadline();
    Trace(r, "Retry #%d", attempt);
    if (TIPC_Writemsg(r->handle, packet.data(), static_cast<long>(packet.size()), r->writeTimeoutMs) <= 0) {
      Trace(r, "Could not write message on retry #%d", attempt);
      continue;
    }
    const long start = NowSeconds(r);
    // Every dropped frame counts against the same limit, so a stream of strangers' datagrams
    // cannot hold the transfer open.
    auto timedOut = [&] { return NowSeconds(r) - start > limitSeconds; };
    for (;;) {
      char saved[512] = {};
      if (TIPC_GetAddress(r->handle, TIPC_PEER, saved, sizeof saved) != 0) break;
      const long wait = std::min(r->readTimeoutMs, left());
      if (wait == 0) return pastDeadline();
      Trace(r, "Starting reliable UDP read");
      TIPC_MSG* m = TIPC_Readmsg(r->handle, nullptr, wait);
      const std::string from = PeerText(r->handle);
      if (TIPC_SetAddress(r->handle, TIPC_PEER, saved, static_cast<long>(std::strlen(saved))) != 0) {
        Trace(r, "Could not reset peer address.");
        TIPC_FreeMsg(m);
        if (timedOut()) break;
        continue;
      }
      if (TIPC_IsBadPointer(m)) {
        Trace(r, "Did not read message");
        if (timedOut()) {
          Trace(r, "Read timeout (%d milliseconds)", r->readTimeoutMs);
          break;
        }
        Trace(r, "Retrying read");
        continue;
      }
      Trace(r, "Read message");
      TRELIABLEUDP_CONTROL got;
      long site = 0;
      std::string why;
      if (!r->transferPeer.empty() && from != r->transferPeer) {
        Trace(r, "Packet from %s is not part of this transfer", from);
        why = "other sender";
      } else {
        why = ParsePacket(m->data, m->size, want.shortForm, &got, &site);
        if (!why.empty()) Trace(r, "Could not parse control packet");
      }
      TIPC_FreeMsg(m);
      if (why.empty()) {
        Trace(r, "cmd: recd = %s, expected = %s", got.command, want.command);
        Trace(r, "id: recd = (%d,%d), expected = (%d,%d)", got.id.first, got.id.second, want.id.first,
              want.id.second);
        const bool cmdOk = strcasecmp(got.command.c_str(), want.command) == 0;
        const bool idOk = got.id.first == want.id.first && (want.id.second == 0 || got.id.second == want.id.second);
        if (!cmdOk || !idOk) {
          Trace(r, "Bad control packet");
        } else if (want.expectNum && !want.shortForm && !IdsEqual(got.num, want.num)) {
          Trace(r, "num: recd = (%d,%d), expected(%s) = (%d,%d)", got.num.first, got.num.second, "true",
                want.num.first, want.num.second);
          Trace(r, "Got bad num; expected %d:%d, but got %d:%d", want.num.first, want.num.second, got.num.first,
                got.num.second);
        } else {
          if (want.expectNum && !want.shortForm)
            Trace(r, "Got good num: expected %d:%d, and got %d:%d", want.num.first, want.num.second, got.num.first,
                  got.num.second);
          if (r->transferPeer.empty()) r->transferPeer = from;
          *reply = std::move(got);
          Trace(r, "Successfully completed transaction");
          return 0;
        }
      }
      if (timedOut()) {
        Trace(r, "Read timeout (%d milliseconds)", r->readTimeoutMs);
        break;
      }
    }
  }
  Trace(r, "Timeout (%d retries) on reliable UDP transaction", r->retries);
  return -2;
}

bool GenerateId(const TRELIABLEUDP* r, TRELIABLEUDP_ID* id) {
  int32_t tv[2] = {0, 0};
  if (TSL_RecGetTimeOfDay(tv, r->recorded, nullptr) != 0) return false;
  id->first = tv[0];
  id->second = tv[1] + 1;
  return true;
}

void InitState(TRELIABLEUDP* r) {
  r->st = TransferState{};
  r->transferPeer.clear();
  r->deadline.reset();
  r->deadlinePassed = false;
}

// ---- sender ----

int EnterStateS1(TRELIABLEUDP* r) {
  Trace(r, "Entering state S1");
  if (r->st.state != 0) {
    TSL_PushStatus(Loc(kS1, 10), -1, 0, "Cannot enter state S1 from state %d in reliable UDP.", r->st.state);
    Trace(r, "Failed entering state S1");
    return -1;
  }
  r->st.state = 3;
  Trace(r, "Entered state S%d", 1);
  return 0;
}

int EnterStateS2(TRELIABLEUDP* r, unsigned long size) {
  Trace(r, "Entering state S2");
  TransferState& s = r->st;
  if (s.state != 3) {
    TSL_PushStatus(Loc(kS2, 10), -1, 0, "Cannot enter state S2 from state (%d,%d) in reliable UDP.", s.state,
                   s.lastPart);
    Trace(r, "Failed entering state S2");
    return -1;
  }
  s.protocol = static_cast<int32_t>(TRELIABLEUDP_PROTOCOL);
  s.messageSize = static_cast<int32_t>(size);
  s.partCount = static_cast<int32_t>((size + TRELIABLEUDP_PART_SIZE - 1) / TRELIABLEUDP_PART_SIZE);
  s.lastPartSize = static_cast<int32_t>(size - static_cast<unsigned long>(s.partCount - 1) * TRELIABLEUDP_PART_SIZE);
  if (!GenerateId(r, &s.transferId)) {
    TSL_PushStatus(Loc(kS2, 20), -1, 0, "Could not generate receiver ID.");
    Trace(r, "Failed entering state S2");
    return -1;
  }
  char data[64];
  const int n = std::snprintf(data, sizeof data, "%ld,%ld,%ld", static_cast<long>(s.protocol),
                              static_cast<long>(s.partCount), static_cast<long>(s.lastPartSize));
  TRELIABLEUDP_CONTROL reply;
  const Expect want{kAckReq, TRELIABLEUDP_ID{s.transferId.first, 0}, false, false, {}};
  if (Transact(r, kSendReq, kRequestId, s.transferId, false, data, static_cast<unsigned long>(n) + 1, want, &reply) != 0) {
    TSL_PushStatus(Loc(kS2, 30), -1, 0, "Transaction failed on SEND-REQ / ACK-REQ in reliable UDP conversation.");
    Trace(r, "Failed entering state S2");
    return -1;
  }
  s.receiverId = reply.num;
  const std::string number = DataText(reply.data);
  if (number.empty()) {
    s.peerProtocol = 0;
  } else if (!ParseLong32(number, &s.peerProtocol) || s.peerProtocol < 0) {
    TSL_PushStatus(Loc(kS2, 40), -1, 0, "Invalid data sent by receiver in reliable UDP conversation.");
    Trace(r, "Failed entering state S2");
    return -1;
  }
  if (s.peerProtocol < 2) s.transferId.second = 0;
  s.state = 4;
  Trace(r, "Entered state S%d", 2);
  return 0;
}

int EnterStateSn(TRELIABLEUDP* r, int32_t part, const unsigned char* bytes) {
  TransferState& s = r->st;
  Trace(r, "Entering state S%d", part + 2);
  if (part < 1 || part > s.partCount) {
    TSL_PushStatus(Loc(kSn, 10), -1, 0, "Trying to enter an invalid state in reliable UDP. [%d] [%d]", part,
                   s.partCount);
    Trace(r, "Failed entering state S%d", part + 2);
    return -1;
  }
  if (!(s.state == 4 || (s.state == 5 && part == s.lastPart + 1))) {
    TSL_PushStatus(Loc(kSn, 20), -1, 0, "Cannot enter state S%d from state (%d,%d) in reliable UDP.", part + 2,
                   s.state, s.lastPart);
    Trace(r, "Failed entering state S%d", part + 2);
    return -1;
  }
  TRELIABLEUDP_CONTROL reply;
  int rc;
  if (s.peerProtocol == 0) {
    if (s.messageSize > TRELIABLEUDP_PART_SIZE) {
      TSL_PushStatus(Loc(kSn, 30), -1, 0, "Package size is too big for receiver in reliable UDP. [%u]",
                     static_cast<unsigned>(s.messageSize));
      Trace(r, "Failed entering state S%d", part + 2);
      return -1;
    }
    const Expect want{kAckMsg, s.transferId, true, false, {}};
    rc = Transact(r, kSendMsg, s.receiverId, {}, true, bytes, static_cast<unsigned long>(s.messageSize), want, &reply);
  } else {
    const long offset = static_cast<long>(part - 1) * TRELIABLEUDP_PART_SIZE;
    const long size = part == s.partCount ? s.lastPartSize : TRELIABLEUDP_PART_SIZE;
    const Expect want{kAckPart, s.transferId, false, true, TRELIABLEUDP_ID{part, 0}};
    rc = Transact(r, kSendPart, s.receiverId, TRELIABLEUDP_ID{part, 0}, false, bytes + offset,
                  static_cast<unsigned long>(size), want, &reply);
  }
  if (rc != 0) {
    TSL_PushStatus(Loc(kSn, 40), -1, 0, "Transaction failed on SEND-PART / ACK-PART in reliable UDP conversation.");
    Trace(r, "Failed entering state S%d", part + 2);
    return -1;
  }
  s.state = 5;
  s.lastPart = part;
  Trace(r, "Entered state S%d", part + 2);
  return 0;
}

// ---- receiver ----

int EnterStateR1(TRELIABLEUDP* r, const TIPC_MSG* m) {
  TransferState& s = r->st;
  if (s.state != 0) {
    TSL_PushStatus(Loc(kR1, 10), -1, 0, "Cannot enter state R1 in reliable UDP protocol from state %d.", s.state);
    return -1;
  }
  TRELIABLEUDP_CONTROL req;
  if (TRELIABLEUDP_parseControlPacket(m->data, m->size, 0, &req) != 0) {
    TSL_PushStatus(Loc(kR1, 20), -1, 0, "Could not parse initial control packet in reliable UDP conversation.");
    return -1;
  }
  if (req.command != kSendReq || !IdsEqual(req.id, kRequestId)) {
    TSL_PushStatus(Loc(kR1, 30), -1, 0, "Bad initial control packet in reliable UDP conversation. [%s] [%d:%d]",
                   req.command, req.id.first, req.id.second);
    return -1;
  }
  s.transferId = req.num;
  const std::string text = DataText(req.data);
  if (text.empty()) {
    s.protocol = 0;  // single-message mode: one part of the size that arrives
    s.partCount = 1;
  } else {
    // "protocol,parts,last size": three numbers and nothing else.
    int32_t v[3] = {0, 0, 0};
    if (!ParseNumberList(text, v, 3)) {
      TSL_PushStatus(Loc(kR1, 40), -1, 0, "Invalid initial data sent by sender in reliable UDP conversation.");
      return -1;
    }
    if (v[0] <= 0 || v[1] <= 0 || v[2] < 0) {
      TSL_PushStatus(Loc(kR1, 50), -1, 0,
                     "One or more data items is invalid in initial packet of reliable UDP conversation. [%d] [%d] [%d]",
                     v[0], v[1], v[2]);
      return -1;
    }
    // What the sender announces is checked against the limit before anything is kept for it.
    const long long announced = static_cast<long long>(v[1] - 1) * TRELIABLEUDP_PART_SIZE + v[2];
    if (v[2] > TRELIABLEUDP_PART_SIZE || announced > TRELIABLEUDP_maxMessageSize()) {
      TSL_PushStatus(Loc(kR1, 60), -1, 0,
                     "Announced reliable UDP message of %lld bytes in %d parts (last %d) is refused; the limit is %ld "
                     "bytes.",
                     announced, v[1], v[2], TRELIABLEUDP_maxMessageSize());
      return -1;
    }
    s.protocol = v[0];
    s.partCount = v[1];
    s.lastPartSize = v[2];
    s.messageSize = static_cast<int32_t>(announced);
  }
  s.state = 1;
  return 0;
}

int SizeError(const TransferState& s, long first) {
  TSL_PushStatus(Loc(kFirstPart, 50), -1, 0,
                 "One or more invalid sizes detected in a reliable UDP packet. [%d] [%d] [%d] [%d]", s.messageSize,
                 s.partCount, s.lastPartSize, first);
  return -1;
}

int AcceptFirstPart(TRELIABLEUDP* r, std::vector<unsigned char>* body) {
  TransferState& s = r->st;
  if (s.state != 1) {
    TSL_PushStatus(Loc(kFirstPart, 10), -1, 0, "Cannot enter state R1 in reliable UDP protocol from state %d.",
                   s.state);
    return -1;
  }
  const bool single = s.protocol == 0;
  if (s.protocol > 1) {
    if (!GenerateId(r, &s.receiverId)) {
      TSL_PushStatus(Loc(kFirstPart, 20), -1, 0, "Could not generate sender ID.");
      return -1;
    }
  } else {
    s.receiverId = TRELIABLEUDP_ID{static_cast<int32_t>(NowSeconds(r)), 0};
  }
  static const char kOwn[] = "2";  // with its zero, as the sender's request carries it
  const Expect want{single ? kSendMsg : kSendPart, s.receiverId, single, true, TRELIABLEUDP_ID{1, 0}};
  TRELIABLEUDP_CONTROL part;
  if (Transact(r, kAckReq, s.transferId, s.receiverId, false, kOwn, sizeof kOwn, want, &part) != 0) {
    TSL_PushStatus(Loc(kFirstPart, 30), -1, 0, "Transaction failed on ACK-REQ / SEND-PART in reliable UDP conversation.");
    return -1;
  }
  const long got = static_cast<long>(part.data.size());
  if (single) {
    s.messageSize = static_cast<int32_t>(got);
    s.lastPartSize = static_cast<int32_t>(got);
    if (got == 0 || got > TRELIABLEUDP_PART_SIZE) return SizeError(s, got);
  } else {
    // Every part must be exactly as long as announced, or the message would hold gaps.
    const long expected = s.partCount == 1 ? s.lastPartSize : TRELIABLEUDP_PART_SIZE;
    if (s.messageSize == 0 || s.lastPartSize <= 0) return SizeError(s, got);
    if (got > s.messageSize) {
      TSL_PushStatus(Loc(kFirstPart, 60), -1, 0, "First packet size larger than expected. [%d] [%d]", got,
                     s.messageSize);
      return -1;
    }
    if (got != expected) return SizeError(s, got);
  }
  // The buffer grows with the parts that really arrive, never ahead of them.
  try {
    body->assign(part.data.begin(), part.data.end());
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(kFirstPart, 40), -1, 0, "Could not allocate %u bytes for incoming package buffer in reliable UDP.",
                   static_cast<unsigned>(s.messageSize));
    return -1;
  }
  s.state = 2;
  s.lastPart = 1;
  return 0;
}

int EnterStateR2(TRELIABLEUDP* r, int32_t part, std::vector<unsigned char>* body) {
  TransferState& s = r->st;
  if (part < 2 || part > s.partCount) {
    TSL_PushStatus(Loc(kR2, 10), -1, 0, "Trying to enter an invalid state in reliable UDP. [%d] [%d]", part,
                   s.partCount);
    return -1;
  }
  if (s.state != 2 || s.lastPart != part - 1) {
    TSL_PushStatus(Loc(kR2, 20), -1, 0, "Cannot enter state R%d from state (%d,%d) in reliable UDP.", part + 1,
                   s.state, s.lastPart);
    return -1;
  }
  const Expect want{kSendPart, s.receiverId, false, true, TRELIABLEUDP_ID{part, 0}};
  TRELIABLEUDP_CONTROL got;
  if (Transact(r, kAckPart, s.transferId, TRELIABLEUDP_ID{part - 1, 0}, false, nullptr, 0, want, &got) != 0) {
    TSL_PushStatus(Loc(kR2, 30), -1, 0, "Transaction failed on ACK-PART / SEND-PART in reliable UDP conversation.");
    return -1;
  }
  const long size = static_cast<long>(got.data.size());
  const bool last = part == s.partCount;
  if (!last && size != TRELIABLEUDP_PART_SIZE) {
    TSL_PushStatus(Loc(kR2, 40), -1, 0,
                   "Detected one or more invalid sizes inside a reliable UDP packet. [%d] [%d] [%d]", part, size,
                   s.partCount);
    return -1;
  }
  if (last && size != s.lastPartSize) {
    TSL_PushStatus(Loc(kR2, 50), -1, 0,
                   "TRELIABLEUDP_enterStateR2: bad message size, reply_body.data_size: %d,inout_new_msg->lMsgSize: %d ",
                   size, s.messageSize);
    return -1;
  }
  try {
    body->insert(body->end(), got.data.begin(), got.data.end());
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(kR2, 60), -1, 0, "Could not allocate %u bytes for incoming package buffer in reliable UDP.",
                   static_cast<unsigned>(s.messageSize));
    return -1;
  }
  s.lastPart = part;
  return 0;
}

int LeaveStateR(TRELIABLEUDP* r) {
  TransferState& s = r->st;
  if (s.state != 2 || s.lastPart != s.partCount) {
    TSL_PushStatus(Loc(kLeaveR, 10), -1, 0, "Cannot leave state R(1+m) from state (%d,%d) in reliable UDP. [%d]",
                   s.state, s.lastPart, s.partCount);
    return -1;
  }
  const bool single = s.protocol == 0;
  std::vector<unsigned char> packet;
  if (TRELIABLEUDP_constructControlPacket(single ? kAckMsg : kAckPart, s.transferId,
                                          TRELIABLEUDP_ID{s.partCount, 0}, single ? 1 : 0, nullptr, 0,
                                          &packet) != 0) {
    TSL_PushStatus(Loc(kLeaveR, 20), -1, 0,
                   "Could not construct control packet for ACK-PART response in reliable UDP conversation.");
    return -1;
  }
  // Sent twice without waiting: the sender's last wait is the only one nobody retries for.
  for (int i = 0; i < 2; ++i)
    TIPC_Writemsg(r->handle, packet.data(), static_cast<long>(packet.size()), r->writeTimeoutMs);
  s.state = 0;
  return 0;
}

void LogAndClearStatus() {
  TSL_LOG* log = TSL_LogOpenEx(nullptr, kLogName, 1, 1);
  const bool usable = !TIPC_IsBadPointer(log);
  TSL_PrintStatusToLog(usable ? log : nullptr, 1, 1);
  if (usable) TSL_LogClose(log);
}

int FailReceive() {
  LogAndClearStatus();
  return -1;
}

bool IsRequest(const TIPC_MSG* m) {
  long pos = 0;
  std::string first;
  if (!NextField(m->data, m->size, &pos, &first)) return false;
  const size_t n = std::strlen(kSendReq);
  return first.size() >= n && strncasecmp(first.c_str(), kSendReq, n) == 0;
}

}  // namespace

int TRELIABLEUDP_setMaxReceiveSize(long bytes) {
  if (bytes < 0 || bytes > INT32_MAX) return -1;
  gMaxReceiveOverride.store(bytes);
  return 0;
}

long TRELIABLEUDP_maxMessageSize() {
  const long o = gMaxReceiveOverride.load();
  if (o > 0) return o;
  ReadEnvironment();
  return gEnvMaxReceive;
}

int TRELIABLEUDP_setReceiveDeadline(long milliseconds) {
  if (milliseconds < 0 || milliseconds > INT32_MAX) return -1;
  gDeadlineOverride.store(milliseconds == 0 ? -1 : milliseconds);
  return 0;
}

long TRELIABLEUDP_receiveDeadline(const TRELIABLEUDP* rudp) {
  long fixed = gDeadlineOverride.load();
  if (fixed < 0) {
    ReadEnvironment();
    fixed = gEnvDeadlineMs;
  }
  if (fixed > 0 || rudp == nullptr) return fixed;
  const long long oneTry = rudp->readTimeoutMs + 1000LL * (rudp->readTimeoutMs / 1000 + 1);
  const long long derived = (static_cast<long long>(rudp->retries) + 1) * oneTry;
  return derived > INT32_MAX ? INT32_MAX : static_cast<long>(derived);
}

void TRELIABLEUDP_setVerbose(long flag) { gVerbose.store(flag); }

int TRELIABLEUDP_constructControlPacket(const char* command, TRELIABLEUDP_ID id, TRELIABLEUDP_ID num,
                                        int shortForm, const void* data, unsigned long dataSize,
                                        std::vector<unsigned char>* out) {
  if (command == nullptr || *command == '\0' || (dataSize > 0 && data == nullptr) || out == nullptr) {
    TSL_PushStatus(Loc(kConstruct, 75), -1, 0, "Invalid method subarguments. %p %u %p", command,
                   static_cast<unsigned>(dataSize), data);
    return -1;
  }
  std::string header = std::string(command) + "," + FormatId(id) + ",";
  if (shortForm == 0) header += FormatId(num) + ",";
  const unsigned long total = header.size() + dataSize;
  if (total > static_cast<unsigned long>(TRELIABLEUDP_MAX_PACKET)) {
    TSL_PushStatus(Loc(kConstruct, 200), -1, 0, "Packet too large to be reliably transmitted over UDP. %u",
                   static_cast<unsigned>(total));
    return -1;
  }
  out->assign(header.begin(), header.end());
  const auto* d = static_cast<const unsigned char*>(data);
  if (dataSize > 0) out->insert(out->end(), d, d + dataSize);
  return 0;
}

std::string TRELIABLEUDP_checkControlPacket(const unsigned char* bytes, long size, int shortForm,
                                            TRELIABLEUDP_CONTROL* out) {
  if (out == nullptr) return "Null pointer.";
  long site = 0;
  return ParsePacket(bytes, size, shortForm != 0, out, &site);
}

int TRELIABLEUDP_parseControlPacket(const unsigned char* bytes, long size, int shortForm, TRELIABLEUDP_CONTROL* out) {
  if (out == nullptr) {
    TSL_PushStatus(Loc(kParse, 100), -1, 0, "Null pointer.");
    return -1;
  }
  long site = 0;
  const std::string why = ParsePacket(bytes, size, shortForm != 0, out, &site);
  if (!why.empty()) {
    TSL_PushStatus(Loc(kParse, site), -1, 0, why.c_str());
    return -1;
  }
  return 0;
}

TRELIABLEUDP* TRELIABLEUDP_create(HTIPC handle, long retries, long writeTimeoutMs, long readTimeoutMs) {
  if (TIPC_IsBadPointer(handle) || retries <= 0 || writeTimeoutMs <= 0 || readTimeoutMs <= 0) {
    TSL_PushStatus(Loc(kCreate, 50), -1, 0, "Invalid method arguments. %p %ld %ld %ld", static_cast<void*>(handle),
                   retries, writeTimeoutMs, readTimeoutMs);
    return nullptr;
  }
  auto* r = new (std::nothrow) TRELIABLEUDP;
  if (r == nullptr) {
    TSL_PushStatus(Loc(kCreate, 100), -1, 0, "Could not allocate %u bytes for Reliable UDP object.",
                   static_cast<unsigned>(sizeof(TRELIABLEUDP)));
    return nullptr;
  }
  r->handle = handle;
  r->retries = retries;
  r->writeTimeoutMs = writeTimeoutMs;
  r->readTimeoutMs = readTimeoutMs;
  r->recorded = TIPC_GetRecordMode(handle) != 0 ? 1 : 0;
  return r;
}

int TRELIABLEUDP_destroy(TRELIABLEUDP* rudp) {
  if (rudp == nullptr) {
    TSL_PushStatus(Loc(kDestroy, 50), -1, 0, "Invalid method arguments. %p", static_cast<void*>(rudp));
    return -1;
  }
  delete rudp;
  return 0;
}

int TRELIABLEUDP_send(TRELIABLEUDP* rudp, const void* bytes, unsigned long size) {
  if (rudp == nullptr || bytes == nullptr || size == 0) {
    TSL_PushStatus(Loc(kSend, 50), -1, 0, "Invalid method arguments. %p %p %u", static_cast<void*>(rudp), bytes,
                   static_cast<unsigned>(size));
    return -1;
  }
  if (size > static_cast<unsigned long>(TIPC_GetMaxFrameLength())) {
    TSL_PushStatus(Loc(kSend, 60), -1, 0, "Message of %lu bytes exceeds the reliable UDP limit of %ld bytes.", size,
                   TIPC_GetMaxFrameLength());
    return -1;
  }
  Trace(rudp, "Sending reliable UDP message of size %d", static_cast<long>(size));
  InitState(rudp);
  if (EnterStateS1(rudp) != 0) {
    TSL_PushStatus(Loc(kSend, 210), -1, 0, "Could not enter state S1 in reliable UDP.");
    return -1;
  }
  if (EnterStateS2(rudp, size) != 0) {
    TSL_PushStatus(Loc(kSend, 310), -1, 0, "Could not enter state S2 in reliable UDP.");
    InitState(rudp);
    return -1;
  }
  const auto* b = static_cast<const unsigned char*>(bytes);
  const int32_t parts = rudp->st.peerProtocol == 0 ? 1 : rudp->st.partCount;
  for (int32_t i = 1; i <= parts; ++i) {
    if (EnterStateSn(rudp, i, b) != 0) {
      TSL_PushStatus(Loc(kSend, 410), -1, 0, "Could not enter state S%d in reliable UDP. [%d]", i + 2, i);
      InitState(rudp);
      return -1;
    }
  }
  InitState(rudp);
  Trace(rudp, "Successfully sent reliable UDP message of size %d", static_cast<long>(size));
  return 0;
}

int TRELIABLEUDP_receive(TRELIABLEUDP* rudp, TIPC_MSG** message, int* reliable) {
  if (rudp == nullptr || message == nullptr || reliable == nullptr) {
    TSL_PushStatus(Loc(kReceive, 50), -1, 0, "Invalid method arguments. %p %p %p", static_cast<void*>(rudp),
                   static_cast<void*>(message), static_cast<void*>(reliable));
    return FailReceive();
  }
  *message = nullptr;
  *reliable = 0;
  TIPC_MSG* m = TIPC_Readmsg(rudp->handle, nullptr, rudp->readTimeoutMs);
  if (TIPC_IsBadPointer(m)) {
    TSL_PushStatus(Loc(kReceive, 100), -1, 0, "Error reading message. %ld", m == nullptr ? 0L : -1L);
    return FailReceive();
  }
  if (!IsRequest(m)) {
    *message = m;
    return 0;
  }
  Trace(rudp, "Starting reliable UDP read");
  auto* out = new (std::nothrow) TIPC_MSG{0, nullptr};
  if (out == nullptr) {
    TIPC_FreeMsg(m);
    TSL_PushStatus(Loc(kReceive, 300), -1, 0, "Could not allocate %u bytes for new TIPC msg.",
                   static_cast<unsigned>(sizeof(TIPC_MSG)));
    return FailReceive();
  }
  InitState(rudp);
  rudp->transferPeer = PeerText(rudp->handle);
  const long deadlineMs = TRELIABLEUDP_receiveDeadline(rudp);
  rudp->deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
  auto fail = [&](long site, const char* text, long part) {
    if (part < 0)
      TSL_PushStatus(Loc(kReceive, site), -1, 0, text);
    else
      TSL_PushStatus(Loc(kReceive, site), -1, 0, text, part + 1, part);
    if (rudp->deadlinePassed)
      TSL_PushStatus(Loc(kReceive, 900), -1, 0, "Reliable UDP receive did not complete within its deadline of %ld ms.",
                     deadlineMs);
    TIPC_FreeMsg(out);
    InitState(rudp);
    return FailReceive();
  };
  const int r1 = EnterStateR1(rudp, m);
  TIPC_FreeMsg(m);
  if (r1 != 0) return fail(510, "Could not enter state R1 in reliable UDP.", -1);
  std::vector<unsigned char> body;
  if (AcceptFirstPart(rudp, &body) != 0) return fail(610, "Could not enter state R2 in reliable UDP.", -1);
  for (int32_t i = 2; i <= rudp->st.partCount; ++i) {
    if (EnterStateR2(rudp, i, &body) != 0) return fail(710, "Could not enter state R%d in reliable UDP. [%d]", i);
  }
  if (LeaveStateR(rudp) != 0) {
    TSL_PushStatus(Loc(kReceive, 810), -1, 0, "Could not leave state R%d in reliable UDP.", rudp->st.partCount + 1);
    TIPC_FreeMsg(out);
    InitState(rudp);
    return FailReceive();
  }
  out->data = static_cast<unsigned char*>(std::malloc(body.size()));
  if (out->data == nullptr) {
    return fail(300, "Could not allocate bytes for new TIPC msg.", -1);
  }
  std::memcpy(out->data, body.data(), body.size());
  out->size = static_cast<int32_t>(body.size());
  InitState(rudp);
  *message = out;
  *reliable = 1;
  return 0;
}
