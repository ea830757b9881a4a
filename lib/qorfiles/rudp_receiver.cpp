// Reliable UDP received step by step: each datagram advances its sender's transfer and is
// answered at once, so that a caller serving many peers on one thread never waits for one.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "qorfiles/rudp.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSendReq = "P_SEND_REQ";
constexpr const char* kAckReq = "P_ACK_REQ";
constexpr const char* kSendPart = "P_SEND_PART";
constexpr const char* kAckPart = "P_ACK_PART";
constexpr const char* kSendMsg = "P_SEND_MSG";
constexpr const char* kAckMsg = "P_ACK_MSG";
constexpr TRELIABLEUDP_ID kRequestId{314, 0};

// A repeated request finds its transfer by peer and transferId, a part by peer and receiverId, the
// id this side made up and sent back in its first answer.
struct Transfer {
  std::string peer;
  std::string host;
  TRELIABLEUDP_ID transferId;
  TRELIABLEUDP_ID receiverId;
  int32_t protocol = 0;  // 0: one message in one packet
  int32_t partCount = 0;
  int32_t lastPartSize = 0;
  int32_t messageSize = 0;
  // Number of the last accepted part, counting from 1. Parts are taken strictly in sequence, so
  // this alone tells a repeat from the next part.
  int32_t received = 0;
  // Set once the message has been handed out. The entry then has an empty body, no longer counts
  // against the limits and waits for its deadline.
  bool done = false;
  std::vector<unsigned char> body;
  std::vector<unsigned char> answer;  // what we sent last, sent again when asked
  // Fixed when the request is accepted and not extended by parts, so it bounds the whole transfer;
  // completion replaces it with a short one.
  Clock::time_point deadline;
  Clock::time_point nextResend;
  long resends = 0;
};

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The first field of a packet, as the parser reads it.
std::string FirstField(const TIPC_MSG* m) {
  // Leading separators are skipped and a zero byte ends the scan, so ", P_SEND_PART 7" yields
  // "P_SEND_PART". The length test stops at 33 characters, which keeps an ordinary payload from
  // being copied whole.
  std::string f;
  for (int32_t i = 0; i < m->size; ++i) {
    const char c = static_cast<char>(m->data[i]);
    if (c == ' ' || c == ',' || c == '\t') {
      if (f.empty()) continue;
      break;
    }
    if (c == '\0' || f.size() > 32) break;
    f.push_back(c);
  }
  return f;
}

// Wants exactly n comma-separated numbers: with n = 3, "2,5,200" gives 2, 5 and 200, while "2,5"
// and "2,5,200,1" fail. On failure out may already hold the leading numbers.
bool ParseNumbers(const std::string& text, int32_t* out, int n) {
  size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    const size_t comma = text.find(',', pos);
    // A comma has to be missing at the last field and present at the others, so too few and too
    // many fields are both refused here.
    if ((comma == std::string::npos) != (i == n - 1)) return false;
    const std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // Eleven characters are enough for "-2147483648", the longest 32-bit value.
    if (part.empty() || part.size() > 11) return false;
    char* end = nullptr;
    const long v = std::strtol(part.c_str(), &end, 10);
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out[i] = static_cast<int32_t>(v);
    pos = comma == std::string::npos ? text.size() : comma + 1;
  }
  return true;
}

// The text ends at the first zero byte or at the end of the data, so a sender may leave out the
// terminator.
std::string DataText(const std::vector<unsigned char>& d) {
  const char* p = reinterpret_cast<const char*>(d.data());
  return d.empty() ? std::string() : std::string(p, strnlen(p, d.size()));
}

// The port is left out so that several sockets of one host share the perSender limit. A peer
// string with fewer than three commas is returned whole and so counts as a host of its own.
std::string HostOf(const std::string& peer) {
  // "SOCKET,DGRAM,PEER,host,port": the fourth field.
  size_t pos = 0;
  for (int i = 0; i < 3 && pos != std::string::npos; ++i) {
    pos = peer.find(',', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos) return peer;
  const size_t end = peer.find(',', pos);
  return peer.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

}  // namespace

struct TRELIABLEUDP_RECEIVER {
  HTIPC handle = nullptr;
  long perSender = 1;
  long total = 1;
  long retries = 1;
  long readTimeoutMs = 1000;
  long deadlineMs = 1000;
  int32_t counter = 0;
  std::vector<Transfer> transfers;

  // Changes the peer address of the shared handle and leaves it changed; receiverTake puts it back
  // through restore before returning.
  void Send(Transfer& t, int times) {
    TIPC_SetAddress(handle, TIPC_PEER, t.peer.c_str(), static_cast<long>(t.peer.size()));
    for (int i = 0; i < times; ++i)
      TIPC_Writemsg(handle, t.answer.data(), static_cast<long>(t.answer.size()), 10);
  }
  // Builds the packet into t.answer, replacing the previous one, so a later Send repeats the
  // newest answer. A failed build sends nothing and leaves nextResend alone.
  bool Answer(Transfer& t, const char* command, TRELIABLEUDP_ID id, TRELIABLEUDP_ID num, bool shortForm,
              const void* data, unsigned long size, int times) {
    if (TRELIABLEUDP_constructControlPacket(command, id, num, shortForm ? 1 : 0, data, size, &t.answer) != 0)
      return false;
    Send(t, times);
    t.nextResend = Clock::now() + std::chrono::milliseconds(readTimeoutMs);
    return true;
  }
  // A stored second number of 0 matches whatever the packet carries there, as transfers of
  // protocol 0 or 1 have no counter in their id. The pointer goes into the vector and is invalid
  // after the next insertion or erasure.
  Transfer* Find(const std::string& from, TRELIABLEUDP_ID receiverId) {
    for (auto& t : transfers)
      if (t.peer == from && t.receiverId.first == receiverId.first &&
          (t.receiverId.second == 0 || t.receiverId.second == receiverId.second))
        return &t;
    return nullptr;
  }
  // t must point into transfers. Later entries move down, so t must not be used afterwards.
  void Drop(const Transfer* t) {
    transfers.erase(transfers.begin() + (t - transfers.data()));
  }
};

TRELIABLEUDP_RECEIVER* TRELIABLEUDP_receiverCreate(HTIPC handle, long perSender, long total, long retries,
                                                    long readTimeoutMs) {
  if (TIPC_IsBadPointer(handle) || perSender <= 0 || total <= 0 || retries <= 0 || readTimeoutMs <= 0) return nullptr;
  auto* r = new (std::nothrow) TRELIABLEUDP_RECEIVER;
  if (r == nullptr) return nullptr;
  r->handle = handle;
  r->perSender = perSender;
  r->total = total;
  r->retries = retries;
  r->readTimeoutMs = readTimeoutMs;
  // The deadline a blocking receive of the same retries and time-out would have.
  TRELIABLEUDP* probe = TRELIABLEUDP_create(handle, retries, 1000, readTimeoutMs);
  // Without a probe the deadline is the plain product: 5 retries of 1000 ms give 5000 ms.
  r->deadlineMs = probe != nullptr ? TRELIABLEUDP_receiveDeadline(probe) : retries * readTimeoutMs;
  if (probe != nullptr) TRELIABLEUDP_destroy(probe);
  return r;
}

void TRELIABLEUDP_receiverDestroy(TRELIABLEUDP_RECEIVER* r) { delete r; }

// Finished transfers still waiting for their deadline count here, unlike in receiverOpen, so this
// can be false while that returns 0.
bool TRELIABLEUDP_receiverEmpty(const TRELIABLEUDP_RECEIVER* r) { return r == nullptr || r->transfers.empty(); }

long TRELIABLEUDP_receiverOpen(const TRELIABLEUDP_RECEIVER* r) {
  if (r == nullptr) return 0;
  long n = 0;
  for (const auto& t : r->transfers) n += t.done ? 0 : 1;
  return n;
}

// Takes over m on every path: it is freed, or handed back through out when it is not protocol
// traffic. A result of 1 means out holds a message, with reliable telling an assembled one from a
// plain one. A result of 0 with why empty means the datagram was handled and nothing is complete
// yet.
int TRELIABLEUDP_receiverTake(TRELIABLEUDP_RECEIVER* r, TIPC_MSG* m, const std::string& from, TIPC_MSG** out,
                              int* reliable, std::string* why) {
  if (out != nullptr) *out = nullptr;
  if (reliable != nullptr) *reliable = 0;
  std::string reason;
  // The code below also reads why to see whether a request was accepted, so it needs a string even
  // when the caller passes none.
  if (why == nullptr) why = &reason;
  why->clear();
  if (r == nullptr || TIPC_IsBadPointer(m) || out == nullptr || reliable == nullptr) {
    TIPC_FreeMsg(m);
    *why = "invalid arguments";
    return 0;
  }
  const std::string word = FirstField(m);
  // Only the beginning is compared, so a longer word such as "P_SEND_REQX" is treated as protocol
  // traffic and not handed on as a plain message. The exact comparison follows below before a
  // transfer is opened.
  const bool request = word.size() >= std::strlen(kSendReq) && strncasecmp(word.c_str(), kSendReq, std::strlen(kSendReq)) == 0;
  const bool part = Same(word, kSendPart);
  const bool single = Same(word, kSendMsg);
  int result = 0;
  auto restore = [&] { TIPC_SetAddress(r->handle, TIPC_PEER, from.c_str(), static_cast<long>(from.size())); };
  if (!request && !part && !single) {
    *out = m;
    restore();
    return 1;
  }
  TRELIABLEUDP_CONTROL c;
  const std::string bad = TRELIABLEUDP_checkControlPacket(m->data, m->size, single ? 1 : 0, &c);
  // The datagram is gone from here on; what follows works from c and from.
  TIPC_FreeMsg(m);
  const auto now = Clock::now();
  if (!bad.empty()) {
    *why = bad;
  } else if (request) {
    Transfer* existing = nullptr;
    for (auto& t : r->transfers)
      if (t.peer == from && t.transferId.first == c.num.first && t.transferId.second == c.num.second) existing = &t;
    if (existing != nullptr) {
      // Our acknowledgement was lost: the same answer again.
      r->Send(*existing, 1);
    } else if (!Same(c.command, kSendReq) || c.id.first != kRequestId.first || c.id.second != kRequestId.second) {
      *why = "bad initial control packet";
    } else {
      const std::string host = HostOf(from);
      // Finished transfers are skipped, so entries kept just to repeat an acknowledgement do not
      // use up either limit.
      long fromHost = 0, open = 0;
      for (const auto& t : r->transfers) {
        if (t.done) continue;
        ++open;
        fromHost += t.host == host ? 1 : 0;
      }
      Transfer t;
      t.peer = from;
      t.host = host;
      t.transferId = c.num;
      const std::string text = DataText(c.data);
      int32_t v[3] = {0, 0, 0};
      if (fromHost >= r->perSender) {
        *why = "too many open transfers from " + host;
      } else if (open >= r->total) {
        *why = "too many open transfers";
      } else if (text.empty()) {
        t.protocol = 0;
        t.partCount = 1;
      } else if (!ParseNumbers(text, v, 3) || v[0] <= 0 || v[1] <= 0 || v[2] <= 0 ||
                 v[2] > TRELIABLEUDP_PART_SIZE) {
        *why = "invalid initial data";
      } else {
        // All parts but the last are full: 3 parts with a last one of 200 bytes announce 2 *
        // TRELIABLEUDP_PART_SIZE + 200. The product is taken in 64 bits because a large part count
        // would overflow 32, and it is checked against the limit before being narrowed.
        const long long announced = static_cast<long long>(v[1] - 1) * TRELIABLEUDP_PART_SIZE + v[2];
        if (announced > TRELIABLEUDP_maxMessageSize()) {
          *why = "announced message of " + std::to_string(announced) + " bytes is over the limit";
        } else {
          t.protocol = v[0];
          t.partCount = v[1];
          t.lastPartSize = v[2];
          t.messageSize = static_cast<int32_t>(announced);
        }
      }
      // An empty reason means that no check above refused the request.
      if (why->empty()) {
        const int32_t seconds = static_cast<int32_t>(std::time(nullptr));
        // The counter skips 0 because Find reads a stored 0 as "match any". The first transfer of
        // protocol 2 gets {seconds, 1}, one of protocol 0 or 1 gets {seconds, 0}.
        t.receiverId = t.protocol > 1 ? TRELIABLEUDP_ID{seconds, ++r->counter == 0 ? ++r->counter : r->counter}
                                      : TRELIABLEUDP_ID{seconds, 0};
        t.deadline = now + std::chrono::milliseconds(r->deadlineMs);
        static const char kOwn[] = "2";
        // Stored before answering, so that the packet is built in the entry that later resends
        // read; a failed build takes the entry out again.
        r->transfers.push_back(std::move(t));
        Transfer& added = r->transfers.back();
        if (!r->Answer(added, kAckReq, added.transferId, added.receiverId, false, kOwn, sizeof kOwn, 1)) {
          r->transfers.pop_back();
          *why = "the acknowledgement could not be built";
        }
      }
    }
  } else {
    Transfer* t = r->Find(from, c.id);
    // A single message fits only a transfer opened without numbers, and a part only one opened
    // with them.
    if (t == nullptr || (t->protocol == 0) != single) {
      *why = "no transfer of this sender";
    } else if (t->done) {
      // The sender missed our last acknowledgement.
      r->Send(*t, 1);
    } else {
      // A single message counts as part 1 of 1, so the sequence and completion tests below serve
      // both forms.
      const int32_t number = single ? 1 : c.num.first;
      const long size = static_cast<long>(c.data.size());
      // With 3 parts received, part 3 is a repeat and gets the last answer again, part 4 is
      // accepted, and parts 2 or 5 are refused while the transfer stays open.
      if (number == t->received) {
        r->Send(*t, 1);
      } else if (number != t->received + 1) {
        *why = "part " + std::to_string(number) + " out of order";
      } else {
        bool sizeOk;
        if (single) {
          sizeOk = size > 0 && size <= TRELIABLEUDP_PART_SIZE;
        } else {
          const long expected = number == t->partCount ? t->lastPartSize : TRELIABLEUDP_PART_SIZE;
          sizeOk = size == expected;
        }
        if (!sizeOk) {
          *why = "part " + std::to_string(number) + " of " + std::to_string(size) + " bytes has the wrong size";
          // A wrong size ends the whole transfer, so its later parts find no transfer.
          r->Drop(t);
        } else {
          // Plain appending gives the right order because only the next part in sequence gets this
          // far.
          t->body.insert(t->body.end(), c.data.begin(), c.data.end());
          t->received = number;
          const bool last = number == t->partCount;
          // Each accepted part brings a fresh allowance of resends.
          t->resends = 0;
          // The final acknowledgement goes out twice, since the tick does not resend for finished
          // transfers; after this it is repeated only when the sender sends its last part again.
          if (single)
            r->Answer(*t, kAckMsg, t->transferId, TRELIABLEUDP_ID{1, 0}, true, nullptr, 0, 2);
          else
            r->Answer(*t, kAckPart, t->transferId, TRELIABLEUDP_ID{number, 0}, false, nullptr, 0, last ? 2 : 1);
          if (last) {
            auto* msg = new (std::nothrow) TIPC_MSG{0, nullptr};
            // Accepted last parts and single messages are at least one byte long, so this does not
            // ask for zero bytes and a null result means memory ran out.
            if (msg != nullptr) msg->data = static_cast<unsigned char*>(std::malloc(t->body.size()));
            if (msg == nullptr || msg->data == nullptr) {
              delete msg;
              *why = "no memory for the message";
              r->Drop(t);
            } else {
              std::memcpy(msg->data, t->body.data(), t->body.size());
              msg->size = static_cast<int32_t>(t->body.size());
              t->done = true;
              t->body.clear();
              // Kept a little while to acknowledge a repeated last part.
              t->deadline = now + std::chrono::milliseconds(2 * r->readTimeoutMs);
              *out = msg;
              *reliable = 1;
              result = 1;
            }
          }
        }
      }
    }
  }
  restore();
  return result;
}

// Receiving does not expire anything, so this has to be called regularly for silent senders to be
// resent to and dropped. Peers are appended to expired, which is not cleared first.
void TRELIABLEUDP_receiverTick(TRELIABLEUDP_RECEIVER* r, std::vector<std::string>* expired) {
  if (r == nullptr || r->transfers.empty()) return;
  const auto now = Clock::now();
  for (size_t i = 0; i < r->transfers.size();) {
    Transfer& t = r->transfers[i];
    if (now >= t.deadline) {
      // Only unfinished transfers are reported; finished ones end quietly. The peer is copied
      // before the erasure, which invalidates t.
      if (!t.done && expired != nullptr) expired->push_back(t.peer);
      r->transfers.erase(r->transfers.begin() + static_cast<long>(i));
      continue;
    }
    // With 3 retries and a time-out of 1000 ms, an unanswered acknowledgement is repeated up to
    // three times, at least a second apart; then the transfer waits silently for its deadline.
    if (!t.done && now >= t.nextResend && t.resends < r->retries) {
      ++t.resends;
      r->Send(t, 1);
      t.nextResend = now + std::chrono::milliseconds(r->readTimeoutMs);
    }
    ++i;
  }
}
