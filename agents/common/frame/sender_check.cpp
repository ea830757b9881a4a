// Sender checks: the user resolve (600/601) to the sender's QOR and the capability tests.
#include "tagent/sender.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "frame_state.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

namespace {

using tagent::Loc;

constexpr long kNameField = 32;
constexpr long kMaskOffset = 64;

std::string Field(const unsigned char* p, long width) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), width));
}

std::string Show(const TMSG_TRIPLE& t) {
  return std::to_string(t.w[0]) + "." + std::to_string(t.w[1]) + "." + std::to_string(t.w[2]);
}

enum class Answer { Taken, Refused, Ignored };

// One message with the resolve's command id.
Answer Take(TIPC_MSG* m, const TMSG_TRIPLE& qor, const TMSG_TRIPLE& sender, TAGENT_USER* out) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0) return Answer::Ignored;
  // Only the QOR itself answers; a session that guessed the command id is not listened to.
  if (h.sender.w[0] != qor.w[0] || h.sender.w[1] != 0 || h.sender.w[2] != 0) return Answer::Ignored;
  const unsigned char* d = TSESS_GetMessageData(m);
  const long length = d != nullptr ? h.dataLength : 0;
  if (h.type == TMSG_TYPE_USERRESOLVE_RTN && length >= 2 * kNameField) {
    const std::string name = Field(d, kNameField) + "." + Field(d + kNameField, kNameField);
    std::snprintf(out->name, sizeof out->name, "%s", name.c_str());
    if (length >= kMaskOffset + 4) {
      out->mask = static_cast<uint32_t>(tsl::LoadOrdered32(d, kMaskOffset, h.byteOrder == 1));
      out->hasMask = 1;
    }
    return Answer::Taken;
  }
  if (h.type == TMSG_TYPE_STATUS && TSESS_ConvertMessage(m, nullptr, 0) == 0 && length >= TMSG_STATUS_BYTES) {
    TSL_PushStatus(Loc(5, 30), -1, 0, "The user of %s is not known to QOR %ld: %s", Show(sender),
                   static_cast<long>(qor.w[0]), Field(d + 12, 128));
    return Answer::Refused;
  }
  TSL_PushStatus(Loc(5, 35), -1, 0, "Unexpected answer (%ld) to the user resolve of %s", static_cast<long>(h.type),
                 Show(sender));
  return Answer::Refused;
}

}  // namespace

int TAGENT_ResolveUser(HTSESS session, const TMSG_TRIPLE* sender, long sendTimeoutMs, long replyTimeoutMs,
                       TAGENT_USER* out) {
  if (out == nullptr || sender == nullptr || TIPC_IsBadPointer(session)) {
    TSL_PushStatus(Loc(5, 5), -1, 0, "No session, sender or user record for the user resolve");
    return -1;
  }
  *out = TAGENT_USER{};
  out->sender = *sender;
  const TMSG_TRIPLE qor{{sender->w[0], 0, 0}};
  unsigned char data[12];
  std::memcpy(data, sender->w, sizeof data);
  TMSG_CMDID id{0, 0};
  if (TSESS_SendMessage(session, TMSG_TYPE_USERRESOLVE, &id, nullptr, 1, &qor, sizeof data, data, sendTimeoutMs) <= 0) {
    TSL_PushStatus(Loc(5, 10), -1, 0, "Error sending the user resolve of %s to QOR %ld", Show(*sender),
                   static_cast<long>(qor.w[0]));
    return -1;
  }
  // Polled without waiting inside the session, so that the time-out is kept to the
  // millisecond; only the answer's command id is taken from the queue.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs > 0 ? replyTimeoutMs : 0);
  for (;;) {
    TIPC_MSG* m = TSESS_GetMessage(session, TMSGQ_BY_CMDID, &id, 1, 1, 0);
    if (m == reinterpret_cast<TIPC_MSG*>(-1)) {
      TSL_PushStatus(Loc(5, 20), -1, 0, "Error receiving the answer to the user resolve of %s", Show(*sender));
      return -1;
    }
    if (!TIPC_IsBadPointer(m)) {
      const Answer a = Take(m, qor, *sender, out);
      TSESS_FreeMessage(m);
      if (a == Answer::Taken) return 0;
      if (a == Answer::Refused) {
        *out = TAGENT_USER{};
        out->sender = *sender;
        return -1;
      }
      continue;
    }
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  TSL_PushStatus(Loc(5, 40), -1, 0, "No answer from QOR %ld to the user resolve of %s within %ld ms",
                 static_cast<long>(qor.w[0]), Show(*sender), replyTimeoutMs);
  return -1;
}

int TAGENT_HasCapability(uint32_t mask, int capability) {
  if (capability < 0 || capability > 31) return 0;
  if ((mask & (1u << TAGENT_CAP_ADMIN)) != 0) return 1;
  return (mask & (1u << capability)) != 0 ? 1 : 0;
}

const char* TAGENT_CapabilityName(int capability, char* buf, long size) {
  if (buf == nullptr || size <= 0) return "";
  switch (capability) {
    case TAGENT_CAP_ADMIN: std::snprintf(buf, static_cast<size_t>(size), "admin"); break;
    case TAGENT_CAP_CONFIG: std::snprintf(buf, static_cast<size_t>(size), "config"); break;
    case TAGENT_CAP_USER: std::snprintf(buf, static_cast<size_t>(size), "user"); break;
    default: std::snprintf(buf, static_cast<size_t>(size), "bit %d", capability); break;
  }
  return buf;
}

int TAGENT_CheckSender(HTSESS session, TIPC_MSG* request, int capability, long sendTimeoutMs, long replyTimeoutMs,
                       TAGENT_USER* out) {
  TAGENT_USER user{};
  TMSG_HEADER h{};
  if (TIPC_IsBadPointer(request) || TMSG_ReadHeader(TSESS_GetMessageHeader(request), &h) != 0) {
    TSL_PushStatus(Loc(5, 50), -1, 0, "Command refused: no request to check");
    if (out != nullptr) *out = user;
    return 0;
  }
  int granted = 0;
  char cap[16];
  TAGENT_CapabilityName(capability, cap, sizeof cap);
  if (TAGENT_ResolveUser(session, &h.sender, sendTimeoutMs, replyTimeoutMs, &user) != 0) {
    TSL_PushStatus(Loc(5, 55), -1, 0, "Command refused: the user of %s could not be found", Show(h.sender));
  } else if (TAGENT_HasCapability(user.mask, capability) == 0) {
    TSL_PushStatus(Loc(5, 60), -1, 0, "Command refused: user %s lacks the %s capability", std::string(user.name),
                   std::string(cap));
  } else {
    granted = 1;
  }
  if (out != nullptr) *out = user;
  return granted;
}

int TAGENT_RefuseRequest(HTSESS session, TIPC_MSG* request) {
  TSL_STATUS e{};
  TSL_GetLastStatus(&e);
  if (e.rc >= 0) e.rc = -1;
  if (e.text[0] == '\0') std::snprintf(e.text, sizeof e.text, "Command refused");
  const int sent = TSESS_SendStatus(session, request, &e, nullptr);
  TSL_PrintStatusToLog(TAGENT_GetLog(), 2, 1);
  return sent == 0 ? 0 : -1;
}
