// Placeholders for the session table and routing until they land; they let the server
// start and end cleanly. The sessions work replaces this file.
#include "tqor/server_state.h"

// Stands in for the session layer with fixed results, so that code calling it links and runs
// without sessions. Only the slot access and the removal touch q->sessions; the rest ignore their
// arguments, apart from the path splitter, which empties its outputs. Adding, finding and sending
// report -1, while the service steps report 0, so a loop calling them simply finds nothing to do.
long TQOR_SessionSlots(HTQOR q) { return static_cast<long>(q->sessions.size()); }
// Null for an index out of range and also for an empty slot, so callers walking the slots must
// test each result.
TQOR_SESSION* TQOR_SessionAt(HTQOR q, long slot) {
  if (slot < 0 || slot >= TQOR_SessionSlots(q)) return nullptr;
  return q->sessions[static_cast<size_t>(slot)].get();
}
// Destroys the sessions but keeps the slots, so the slot count does not change and indexes stay in
// range.
int TQOR_RemoveAllSessions(HTQOR q) {
  for (auto& s : q->sessions) s.reset();
  return 0;
}
long TQOR_AddSession(HTQOR, const char*, HTIPC, long) { return -1; }
int TQOR_RemoveSession(HTQOR, TQOR_SESSION*, int) { return 0; }
long FindSessionByName(HTQOR, const char*) { return -1; }
long TQOR_FindSessionById(HTQOR, long) { return -1; }
int TQOR_ProcessMessage(HTQOR, TQOR_SESSION*, TIPC_MSG*) { return 0; }
int TQOR_SendMessage(HTQOR, TQOR_SESSION*, TMSG*, TMSG**, long) { return -1; }
int TQOR_SendToSession(HTQOR, TQOR_SESSION*, long, TMSG_CMDID*, const TMSG_TRIPLE*, long, const TMSG_TRIPLE*, long,
                       const void*, long) {
  return -1;
}
// Leaves the reply pointer untouched, so a caller gets -1 and no message.
int TQOR_PrepareStatus(HTQOR, TQOR_SESSION*, TIPC_MSG*, TMSG**, long, const char*) { return -1; }
int TQOR_SendReleaseNotices(HTQOR, TQOR_SESSION*) { return 0; }
int TQOR_CheckLogin(HTQOR, TQOR_SESSION*, const unsigned char*) { return 0; }
long TQOR_ChooseMethod(long, long, long, long, long, const long*, long, const long*) { return -1; }
int TQOR_ServiceSessions(HTQOR) { return 0; }
int TQOR_ServiceSession(HTQOR, TQOR_SESSION*) { return 0; }
int TQOR_ServiceListeners(HTQOR) { return 0; }
int TQOR_ServiceDatagramPort(HTQOR, long) { return 0; }
int TQOR_BroadcastQorReply(HTQOR, long) { return 0; }
int TQOR_NotifyAlerter(HTQOR, const char*, long, long, const char*, const char*, const char*, const char*, int,
                       TMSG_CMDID*) {
  return -1;
}
int ResolveObject(HTQOR, TQOR_SESSION*, TIPC_MSG*, TMSG**) { return 0; }
int EnumObjNames(HTQOR, TQOR_SESSION*, TIPC_MSG*, TMSG**) { return 0; }
void TQOR_SplitObjectPath(const char*, char* a, char* b, char* c) { *a = *b = *c = 0; }
