#pragma once
// Helpers shared by the QOR-to-QOR sources (known QORs, QOR logins, virtual logins and the
// object services).
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "server_sessions_internal.h"
#include "tqor/server_state.h"

namespace q2q {

using tqor::Name;
using tqor::Text;
inline std::string OwnName(HTQOR q) { return Text(q->qorName, sizeof q->qorName); }
inline bool Same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Words of a text split at any of seps (runs count as one), each cut to keep characters.
std::vector<std::string> Split(const std::string& text, const char* seps, size_t keep);

// Bounded text into a zeroed field of width bytes (at most width - 1 characters).
void PutText(unsigned char* out, size_t width, const std::string& text);

bool HostBigEndian();

// The header (host order) and data of a received message; false when it has none.
bool Header(TIPC_MSG* msg, TMSG_HEADER* h);
unsigned char* Data(TIPC_MSG* msg, long* length);
TMSG_TRIPLE FirstDestination(TIPC_MSG* msg);
inline TMSG_TRIPLE Triple(int32_t a, int32_t b, int32_t c) { return TMSG_TRIPLE{{a, b, c}}; }
inline TMSG_TRIPLE Own(HTQOR q) { return Triple(static_cast<int32_t>(q->qorId), 0, 0); }

// The 140-byte status entry in host order.
void EncodeStatus(unsigned char* out, long location, long rc, const std::string& text);
// A status reply (type, normally 120) to the request's sender with its command id, from
// {own id, 0, 0}. NULL when it cannot be built.
TMSG* StatusReply(HTQOR q, TIPC_MSG* request, long rc, const std::string& text, long location = 0,
                  long type = TMSG_TYPE_STATUS);
TMSG* StatusTo(HTQOR q, long type, const TMSG_CMDID& cmdId, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to,
               long rc, const std::string& text, long location = 0);
// Status answer into *reply; -1 with the pushed and logged texts when it cannot be built.
int Answer(HTQOR q, TQOR_SESSION* s, TIPC_MSG* request, TMSG** reply, long rc, const std::string& text,
           long location = 0, long failLocation = 0);

// Writes a built message on a session; true when it went out. The message stays the caller's.
bool Send(HTQOR q, TQOR_SESSION* s, TMSG* msg, long timeoutMs, TMSG** statusReply = nullptr);

// The live session of a slot, or NULL.
TQOR_SESSION* Live(HTQOR q, long slot);
TQOR_SESSION* SessionById(HTQOR q, long sessionId);

// The login id of the credentials (first 32 bytes).
inline std::string LoginId(const unsigned char* credentials) { return Text(credentials, 32); }

}  // namespace q2q
