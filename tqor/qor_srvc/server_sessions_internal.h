#pragma once
// Helpers shared by the session, routing, login, service and resolution sources.
#include <cstdint>
#include <cstring>
#include <string>

#include "tqor/server_state.h"
#include "tsl/bytes.h"

namespace tqor {

// Header words of a message whose header is in host order (word i at byte 4 * i).
inline int32_t Word(const TMSG* m, int i) { return tsl::Load32(m, 4 * size_t(i)); }
inline void SetWord(TMSG* m, int i, int32_t v) { tsl::Store32(m, 4 * size_t(i), v); }

inline constexpr int kWordType = 3;
inline constexpr int kWordSenderQor = 10;
inline constexpr int kWordSenderSession = 11;
inline constexpr int kWordSenderObject = 12;

// A bounded field as text.
inline std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
inline std::string Text(const unsigned char* field, size_t width) {
  return Text(reinterpret_cast<const char*>(field), width);
}
inline std::string Name(const TQOR_SESSION* s) { return Text(s->name, sizeof s->name); }

// The connection backlog of a stream listener: a few waiting connections would be dropped by
// the kernel under a burst of connects, and their peers wait a second to try again.
inline constexpr int kListenBacklog = 512;

// Case-blind comparison of two texts.
bool SameName(const std::string& a, const std::string& b);
std::string Lower(std::string s);
std::string Upper(std::string s);
// The n-th (1-based) field of a text split at any of seps (runs count as one); "" past the end.
std::string Field(const std::string& s, int n, const char* seps);

// The 140-byte status record (host order) and a status message of any type carrying it.
void EncodeStatus(unsigned char* out, long location, long rc, long errorNo, const std::string& text);
TMSG* BuildStatusMessage(long type, const TMSG_CMDID* cmdId, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to,
                         long rc, const std::string& text);

// The service loop's wait set: a session's connection is added with the session (slot,
// record) and taken out before its connection closes; MarkReady puts a session on the list
// of sessions with work (once).
void WatchSession(HTQOR q, long slot, TQOR_SESSION* s);
void UnwatchSession(HTQOR q, TQOR_SESSION* s);
void MarkReady(HTQOR q, TQOR_SESSION* s);
// Ends the loop's wait now; safe from any thread.
void WakeLoop(HTQOR q);

// Whether a session has something to be served for: input, queued messages, a bad mark.
inline bool HasWork(const TQOR_SESSION* s) {
  // A session held by a login delay is given back to the loop when the delay ends, one
  // with a parked message when its work ends; a login to another QOR reads its own session.
  if (s->guard.holdUntilMs != 0 || s->waiting || s->outgoingLogin) return s->bad != 0;
  return s->parked != nullptr || s->queued > 0 || s->readable || s->bad ||
         (s->ipc != nullptr && TIPC_HasBufferedInput(s->ipc));
}

// A handler whose answer needs work outside the pass parks the message it handles: it
// returns at once without a reply, and the message is handled again (s->resuming set, the
// outcome in the session) when the work ended. Resume gives such a session back to the
// loop; Unpark drops what a removed session had parked.
void Park(TQOR_SESSION* s);
void Resume(HTQOR q, TQOR_SESSION* s);
void Unpark(TQOR_SESSION* s);

// The session record of a slot in use, or NULL.
TQOR_SESSION* LiveSession(HTQOR q, long slot);

// The message's data and its length (0 without data).
unsigned char* Data(TIPC_MSG* msg, long* length);

// The first destination triple (zeros when the message has none).
TMSG_TRIPLE FirstDestination(TMSG* m);

// Sends the 8-byte "RELEASE" command from `from` to `to` through s. 0 or -1.
int SendRelease(HTQOR q, TQOR_SESSION* s, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to, const TMSG_CMDID* cmdId);

// Installation relay of 700, 702 and 705 (answers through *reply or directly).
int HandleInstallServer(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
int HandleInstallCancel(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
int HandleRequestInstallRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);

}  // namespace tqor

namespace tqor {
int HandleQorLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);
int HandleConnect(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);
int HandleEncrypt(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);
}  // namespace tqor
