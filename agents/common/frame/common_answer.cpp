// The answer every agent gives to the server's own messages.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frame_state.h"
#include "tsl/status.h"

namespace tagent {
namespace {

// An answer without data to the request's sender, with its command id, whatever that is:
// the server's own requests come with the id 0,0, which a send would replace by a new one.
bool Acknowledge(HTSESS s, long type, const TMSG_HEADER& h) {
  TMSG_TRIPLE own{};
  if (TSESS_CopyOwnAddress(s, &own) != 0) return false;
  TMSG* reply = TMSG_BuildMessage(type, &h.cmdId, nullptr, &own, 1, &h.sender, 0, nullptr);
  return reply != nullptr && TSESS_SendBuiltMessage(s, reply, TSESS_GetTimeout(s)) > 0;
}

// Only the agent's own server speaks as {its id, 0, 0}: it sets the sender of every
// message that a client, agent or other QOR sends through it.
bool FromOwnServer(HTSESS s, const TMSG_HEADER& h) {
  TMSG_TRIPLE own{};
  if (TSESS_CopyOwnAddress(s, &own) != 0) return false;
  return h.sender.w[0] == own.w[0] && h.sender.w[1] == 0 && h.sender.w[2] == 0;
}

int Stop(FrameState& st, TIPC_MSG* msg, const TMSG_HEADER& h) {
  HTSESS s = st.session;
  if (!FromOwnServer(s, h)) {
    TSL_STATUS e{};
    TSL_FillStatus(&e, Loc(4, 120), -1, 0, "%s (%ld) from %ld.%ld.%ld refused: only the agent's own server may stop it",
                   std::string(h.type == TMSG_TYPE_SHUTDOWN ? "Shutdown" : "Disconnect"), static_cast<long>(h.type),
                   static_cast<long>(h.sender.w[0]), static_cast<long>(h.sender.w[1]),
                   static_cast<long>(h.sender.w[2]));
    TSL_PushStatus(e.location, e.rc, 0, "%s", std::string(e.text));
    // The session stops reading at a 999; a refused one must not silence the agent.
    if (h.type == TMSG_TYPE_DISCONNECT) TSESS_ResumeReading(s);
    return TSESS_SendStatus(s, msg, &e, nullptr) == 0 ? 0 : -1;
  }
  return StopNow(st, h);
}

// The number at character `at` of a version text ("02.00.08"), 0 when there is none.
int32_t VersionPart(const char* text, size_t at) {
  if (text == nullptr || std::strlen(text) <= at) return 0;
  return static_cast<int32_t>(std::strtol(text + at, nullptr, 10));
}

}  // namespace

int AnswerServerVersions(FrameState& st, TIPC_MSG* msg) {
  if (msg == nullptr || st.program == nullptr || TIPC_IsBadPointer(st.session)) return 0;
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER h{};
  if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &h) != 0 || h.type != TMSG_TYPE_COMMAND) return 0;
  const unsigned char* d = TMSG_GetDataPtr(m);
  if (d == nullptr || h.dataLength <= 0) return 0;
  std::string text(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), static_cast<size_t>(h.dataLength)));
  const size_t b = text.find_first_not_of(" \t\r\n");
  const size_t e = text.find_last_not_of(" \t\r\n");
  text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  if (strcasecmp(text.c_str(), "GETVERSIONS") != 0 || !FromOwnServer(st.session, h)) return 0;
  const TAGENT_PROGRAM& p = *st.program;
  const char* suffix = p.buildSuffix != nullptr && p.buildSuffix[0] != '\0' ? p.buildSuffix + 1 : "";
  const int32_t words[4] = {VersionPart(p.version, 0), VersionPart(p.version, 3), VersionPart(p.version, 6),
                            VersionPart(suffix, 0)};
  unsigned char data[16];
  for (int i = 0; i < 4; ++i) std::memcpy(data + 4 * i, &words[i], 4);
  TMSG_TRIPLE own{};
  TSESS_CopyOwnAddress(st.session, &own);
  // The server waits for its own command id (0,0), which a plain send would replace.
  TMSG* reply = TMSG_BuildMessage(TMSG_TYPE_VERSION, &h.cmdId, nullptr, &own, 1, &h.sender, sizeof data, data);
  if (reply == nullptr || TSESS_SendBuiltMessage(st.session, reply, TSESS_GetTimeout(st.session)) <= 0)
    TSL_PushStatus(Loc(4, 111), -1, 0, "Error sending agent version to user");
  TSESS_FreeMessage(msg);
  return 1;
}

int StopNow(FrameState& st, const TMSG_HEADER& request) {
  int rc = 0;
  if (!Acknowledge(st.session, TMSG_TYPE_DISCONNECT, request)) {
    TSL_PushStatus(Loc(4, 106), -1, 0, "Error sending disconnect ack message");
    rc = -1;
  }
  // The session is freed after the program's stop step, which may still hold handles on it
  // (data objects that it closes).
  st.stop = 1;
  return rc;
}

}  // namespace tagent

int TAGENT_StopOnRequest(TIPC_MSG* request) {
  using namespace tagent;
  FrameState& st = State();
  TMSG* m = TMSG_GetHeader(request);
  TMSG_HEADER h{};
  if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &h) != 0 || TIPC_IsBadPointer(st.session)) return -1;
  return StopNow(st, h);
}

int TAGENT_HandleCommonMessage(TIPC_MSG* msg) {
  using namespace tagent;
  if (msg == nullptr) return 0;
  FrameState& st = State();
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER h{};
  int rc = 0;
  if (!TIPC_IsBadPointer(m) && TMSG_ReadHeader(m, &h) == 0 && !TIPC_IsBadPointer(st.session)) {
    switch (h.type) {
      case TMSG_TYPE_PING:
        if (!Acknowledge(st.session, TMSG_TYPE_PING_RTN, h)) {
          TSL_PushStatus(Loc(4, 106), -1, 0, "Error sending Ping return message");
          rc = -1;
        }
        break;
      case TMSG_TYPE_STATUS:
      case TMSG_TYPE_STATUSARRAY:
      case TMSG_TYPE_COMMAND:
        if (st.program != nullptr && st.program->reportUnhandledReplies != 0) {
          TSL_PushStatus(Loc(4, 116), -1, 0, "Invalid message type %d", static_cast<int>(h.type));
          if (st.program->unknownTypeFails != 0) rc = -1;
        }
        break;
      case TMSG_TYPE_SHUTDOWN:
      case TMSG_TYPE_DISCONNECT:
        rc = Stop(st, msg, h);
        break;
      default:
        TSL_PushStatus(Loc(4, 116), -1, 0, "Invalid message type %d", static_cast<int>(h.type));
        if (st.program != nullptr && st.program->unknownTypeFails != 0) rc = -1;
        break;
    }
  }
  TSESS_FreeMessage(msg);
  return rc;
}
