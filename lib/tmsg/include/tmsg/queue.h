#pragma once
// Message queues: every message that arrives on one IPC connection, in arrival order,
// headers in host order, handed out first-come or by command id.
#include "tmsg/message.h"

inline constexpr int TMSGQ_OLDEST = 1;   // access methods of TMSG_GetMessage
inline constexpr int TMSGQ_NEXT = 2;
inline constexpr int TMSGQ_BY_CMDID = 3;

HTMSGQ TMSGQ_Create(long entries);  // NULL on failure
int TMSGQ_Resize(HTMSGQ q, long entries);
int TMSGQ_Free(HTMSGQ q, int freeMessages);
int TMSGQ_AttachIPC(HTMSGQ q, HTIPC connection);
int TMSGQ_DetachIPC(HTMSGQ q, int reset, int freeMessages);
int TMSGQ_Reset(HTMSGQ q, int freeMessages);
// Reads go on after a DISCONNECT (999) that its receiver refused; what is queued stays. 0 or -1.
int TMSGQ_ResumeReading(HTMSGQ q);
// 1 while reads stand still after a DISCONNECT (999), 0 while they go on, -1 for a bad queue.
int TMSGQ_ReadingStopped(HTMSGQ q);
// Messages added, or -1. wait: 0 do not wait, -1 without limit, else ms (10 ms steps).
// One call adds at most TMSGQ_READ_MAX messages, so that a peer that floods its connection
// neither holds the reader nor grows the queue without bound; the rest waits on the
// connection for the next call.
inline constexpr long TMSGQ_READ_MAX = 64;
long TMSGQ_Read(HTMSGQ q, long waitMs);
// A message handle (the caller owns it when removed), NULL when there is none, or -1.
TIPC_MSG* TMSG_GetMessage(HTMSGQ q, int method, const TMSG_CMDID* cmdId, int remove, int refresh);
// The first message of that type, as TMSG_GetMessage takes one; the messages before it stay
// in place and in order.
TIPC_MSG* TMSG_GetMessageOfType(HTMSGQ q, long type, int remove, int refresh);
long TMSGQ_GetCapacity(HTMSGQ q);
