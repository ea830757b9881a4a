// Small helpers of the QOR-to-QOR sources.
#include <bit>

#include "server_q2q.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

namespace q2q {

std::vector<std::string> Split(const std::string& text, const char* seps, size_t keep) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && std::strchr(seps, text[p]) != nullptr) ++p;
    size_t e = p;
    while (e < text.size() && std::strchr(seps, text[e]) == nullptr) ++e;
    if (e > p) out.push_back(text.substr(p, std::min(e - p, keep)));
    p = e;
  }
  return out;
}

void PutText(unsigned char* out, size_t width, const std::string& text) {
  std::memset(out, 0, width);
  if (width == 0) return;
  std::memcpy(out, text.data(), std::min(text.size(), width - 1));
}

bool HostBigEndian() { return std::endian::native == std::endian::big; }

bool Header(TIPC_MSG* msg, TMSG_HEADER* h) {
  if (TIPC_IsBadPointer(msg)) return false;
  TMSG* m = TMSG_GetHeader(msg);
  return m != nullptr && TMSG_ReadHeader(m, h) == 0;
}

unsigned char* Data(TIPC_MSG* msg, long* length) {
  *length = 0;
  TMSG_HEADER h{};
  if (!Header(msg, &h) || h.dataLength <= 0) return nullptr;
  unsigned char* d = TMSG_GetDataPtr(TMSG_GetHeader(msg));
  if (d != nullptr) *length = h.dataLength;
  return d;
}

TMSG_TRIPLE FirstDestination(TIPC_MSG* msg) {
  TMSG_TRIPLE t{};
  if (!TIPC_IsBadPointer(msg) && TMSG_GetHeader(msg) != nullptr) TMSG_GetDestination(TMSG_GetHeader(msg), 0, &t);
  return t;
}

void EncodeStatus(unsigned char* out, long location, long rc, const std::string& text) {
  std::memset(out, 0, TMSG_STATUS_BYTES);
  tsl::Store32(out, 0, static_cast<int32_t>(location));
  tsl::Store32(out, 4, static_cast<int32_t>(rc));
  PutText(out + 12, 128, text);
}

TMSG* StatusTo(HTQOR q, long type, const TMSG_CMDID& cmdId, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to, long rc,
               const std::string& text, long location) {
  (void)q;
  unsigned char st[TMSG_STATUS_BYTES];
  EncodeStatus(st, location, rc, text);
  return TMSG_BuildMessage(type, &cmdId, nullptr, &from, 1, &to, TMSG_STATUS_BYTES, st);
}

TMSG* StatusReply(HTQOR q, TIPC_MSG* request, long rc, const std::string& text, long location, long type) {
  TMSG_HEADER h{};
  if (!Header(request, &h)) return nullptr;
  return StatusTo(q, type, h.cmdId, Own(q), h.sender, rc, text, location);
}

int Answer(HTQOR q, TQOR_SESSION* s, TIPC_MSG* request, TMSG** reply, long rc, const std::string& text, long location,
           long failLocation) {
  TMSG* m = StatusReply(q, request, rc, text, location);
  if (m == nullptr) {
    TSL_PushStatus(failLocation, -1, 0, "Error in preparing status msg for session %s (%ld)",
                   s != nullptr ? Name(s) : std::string(), s != nullptr ? static_cast<long>(s->sessionId) : 0L);
    TSL_LogWrite(q->log, 1, "Error in preparing status message");
    return -1;
  }
  if (reply != nullptr) {
    if (*reply != nullptr) TMSG_Free(*reply);
    *reply = m;
  } else {
    TMSG_Free(m);
  }
  return 0;
}

bool Send(HTQOR q, TQOR_SESSION* s, TMSG* msg, long timeoutMs, TMSG** statusReply) {
  if (s == nullptr || msg == nullptr || !s->inUse) return false;
  TMSG* local = nullptr;
  const int r = TQOR_SendMessage(q, s, msg, statusReply != nullptr ? statusReply : &local, timeoutMs);
  if (local != nullptr) TMSG_Free(local);
  return r > 0;
}

TQOR_SESSION* Live(HTQOR q, long slot) {
  TQOR_SESSION* s = TQOR_SessionAt(q, slot);
  return s != nullptr && s->inUse ? s : nullptr;
}

TQOR_SESSION* SessionById(HTQOR q, long sessionId) { return Live(q, TQOR_FindSessionById(q, sessionId)); }

}  // namespace q2q
