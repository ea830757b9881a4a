#pragma once
// Sessions: one program's login to a QOR, and the calls by which a logged-in session talks
// (send, wait, resolve, commands, status replies, events, the message trace).
//
// Every call checks its session first: NULL and -99..-1 are no session.
#include <cstdint>

#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tsl/cfg.h"
#include "tsl/log.h"
#include "tsl/status.h"

struct TSESS_HANDLE;
using HTSESS = TSESS_HANDLE*;

inline constexpr long TSESS_FIELD = 32;  // each field of the login record
inline constexpr long TSESS_LOGIN_CLIENT = 1;
inline constexpr long TSESS_LOGIN_AGENT = 2;
inline constexpr long TSESS_DEFAULT_WAIT = 5000;
inline constexpr long TSESS_EVENT_MAX = 1024;
inline constexpr long TSESS_STATUS_REPORT_BYTES = 152;
inline constexpr long TSESS_GETMSG_NO_STATUSARRAY_CALLBACK = 2;  // flag of TSESS_GetMessageEx

// The login record: three zero-terminated texts of 32 bytes (the data of 90 and 100).
struct TSESS_LOGIN {
  char loginId[TSESS_FIELD];
  char password[TSESS_FIELD];
  char extra[TSESS_FIELD];  // the console puts up to 16 characters here
};

// kind 1: data is a TSL_STATUS (a STATUS message), length 140.
// kind 2: data is the STATUSARRAY data in host order (count, flag, entries), length bytes.
using TSESS_STATUS_CALLBACK = void (*)(void* callbackData, long kind, const void* data, long length);

// Lifetime and settings.
HTSESS TSESS_Allocate();  // the session, or (HTSESS)-1
int TSESS_Free(HTSESS s);
int TSESS_SetTimeout(HTSESS s, long ms);
long TSESS_GetTimeout(HTSESS s);
int TSESS_SetEncryption(HTSESS s, long methodRequest, const char* methodList);
int TSESS_SetConfig(HTSESS s, HCFG cfg);
// Binds the trace log and reads MSGTRACE and MSGTRACEBYTES under LOGFILE/<log name>, then
// LOGFILE/DEFAULT, from the configuration set with TSESS_SetConfig.
int TSESS_SetTraceLog(HTSESS s, TSL_LOG* log);
int TSESS_SetName(HTSESS s, const char* text);
int TSESS_RegisterCallback(HTSESS s, TSESS_STATUS_CALLBACK fn, void* callbackData);
int TSESS_RetryWait(HTSESS s);
// After a DISCONNECT (999) that did not come from its server, the session reads on. 0 or -1.
int TSESS_ResumeReading(HTSESS s);

// Login and logoff. loginType 1 sends LOGIN (100), any other AGENTLOGIN (90).
// 0 logged in; -1, -2 for a time-out, or the connection's failure value.
int TSESS_Login(HTSESS s, const char* connectName, const TSESS_LOGIN* login, long loginType,
                long timeoutMs);
int TSESS_LoginEx(HTSESS s, const char* connectName, const TSESS_LOGIN* login, long loginType,
                  long timeoutMs);
int TSESS_Logoff(HTSESS s, long timeoutMs);
int TSESS_LogoffEx(HTSESS s, long timeoutMs);
int TSESS_IsLoggedIn(HTSESS s);

// Without a buffer or with size 0: the size needed. Otherwise the text cut to size - 1
// characters and the count copied with its zero. -1 for a bad session.
long TSESS_GetLoginID(HTSESS s, char* buf, long size);
long TSESS_GetPassword(HTSESS s, char* buf, long size);
long TSESS_GetLoginExtra(HTSESS s, char* buf, long size);
long TSESS_GetConnectString(HTSESS s, char* buf, long size);
// The QOR's login acceptance text (cut to size - 1); its length + 1, or -1.
long TSESS_GetLoginReply(HTSESS s, char* buf, long size);

// The connect string for a connect name, from VZKMAIN.INI section VZK_ADDRESSES (the name
// itself when it has no entry). *out becomes a new text for free(). 0 or -1.
// The file is $VZK_MAININI, else VZKMAIN.INI in the cfg folder beside the program's folder.
int TSESS_GetHostAddress(const char* connectName, char** out);
// The address book file that TSESS_GetHostAddress reads.
const char* TSESS_AddressBookFile();

// The own triple given by the QOR at login, or (TMSG_TRIPLE*)-1.
const TMSG_TRIPLE* TSESS_GetOwnAddress(HTSESS s);
int TSESS_CopyOwnAddress(HTSESS s, TMSG_TRIPLE* out);

// Sending. A NULL or zero command id gets a new one (written back when cmdId is given); a
// NULL sender is the own triple. Results: the bytes written, 0 when nothing was taken in
// time, or -1.
long TSESS_SendMessage(HTSESS s, long type, TMSG_CMDID* cmdId, const TMSG_TRIPLE* from, long n,
                       const TMSG_TRIPLE* to, long dataLength, const void* data, long timeoutMs);
// Traces, sends and frees msg (also when the send fails).
long TSESS_SendBuiltMessage(HTSESS s, TMSG* msg, long timeoutMs);
// A RESULT (320) of blockCount blocks that lie in blocksLength bytes.
long TSESS_SendResult(HTSESS s, TMSG_CMDID* cmdId, const TMSG_TRIPLE* from, long n,
                      const TMSG_TRIPLE* to, long blockCount, const void* blocks, long blocksLength,
                      long value, long timeoutMs);
// The same RESULT, with the blocks in pieces taken back to back (TMSG_BuildResultMessagePieces).
long TSESS_SendResultPieces(HTSESS s, TMSG_CMDID* cmdId, const TMSG_TRIPLE* from, long n, const TMSG_TRIPLE* to,
                            long blockCount, const TMSG_PIECE* pieces, long pieceCount, long value, long timeoutMs);

// Waiting. The next message (the caller frees it when removed), NULL when timeoutMs is 0 and
// there is none, (TIPC_MSG*)-2 when the time-out passed, (TIPC_MSG*)-1 on a queue failure.
// timeoutMs -1 waits without limit.
TIPC_MSG* TSESS_GetMessage(HTSESS s, int method, const TMSG_CMDID* cmdId, int remove, int refresh,
                           long timeoutMs);
TIPC_MSG* TSESS_GetMessageEx(HTSESS s, int method, const TMSG_CMDID* cmdId, int remove, int refresh,
                             long timeoutMs, long flags);
// The first queued message of that type, without waiting (refresh: after reading what has
// arrived), traced and handed to the status callback as TSESS_GetMessage hands one out; the
// messages before it stay queued in order. NULL when there is none, (TIPC_MSG*)-1 on a queue
// failure.
TIPC_MSG* TSESS_GetMessageOfType(HTSESS s, long type, int remove, int refresh);
// Waits up to timeoutMs (-1: no limit) for input on the session's connection, for a caller
// that polls with TSESS_GetMessage and a time-out of 0: 1 when a read may find a message, 0
// when the time passed, -1 when there is nothing to wait on (no connection or descriptor,
// or reading stopped after a DISCONNECT), and the caller must wait some other way.
int TSESS_WaitForInput(HTSESS s, long timeoutMs);
// 1 when a message is queued or has arrived (what has arrived is read into the queue,
// without waiting), else 0. Hands nothing out: the message stays first in the queue.
int TSESS_MessageWaiting(HTSESS s);

// Message handles.
int TSESS_FreeMessage(TIPC_MSG* msg);
TMSG* TSESS_GetMessageHeader(TIPC_MSG* msg);
unsigned char* TSESS_GetMessageData(TIPC_MSG* msg);  // NULL without data
const TMSG_TRIPLE* TSESS_GetMessageFrom(TIPC_MSG* msg);  // or (TMSG_TRIPLE*)-1
long TSESS_GetMessageType(TIPC_MSG* msg);  // or -1
// Without a dictionary the type conversion; with one the result conversion.
int TSESS_ConvertMessage(TIPC_MSG* msg, const void* dict, long dictLength);
// The sum of the column sizes of the dictionary's columns after the first.
long TSESS_GetDictRowLength(const void* dict, long dictLength);

// Resolve an object path to its address: 0; -1; -2 when timeoutMs is 0 and no answer is
// there.
int TSESS_ResolveObject(HTSESS s, const char* objectPath, TMSG_TRIPLE* out, long timeoutMs);
// The ENUMOBJNAMES reply (the caller frees it), (TIPC_MSG*)-1, or (TIPC_MSG*)-2.
TIPC_MSG* TSESS_EnumObjNames(HTSESS s, const TMSG_TRIPLE* to, const char* pattern, long timeoutMs);
// Runs a command: 0, -1, or the wait's failure value. A list reply hands out copies of the
// dictionary and the result data (free() them) when the caller asks for them.
int TSESS_ExecuteCommand(HTSESS s, const TMSG_TRIPLE* to, const char* command, long timeoutMs,
                         unsigned char** dict, long* dictLength, unsigned char** result,
                         long* resultLength);

// Answers to a request message (to its sender, with its command id). NULL from: own triple.
int TSESS_SendStatus(HTSESS s, TIPC_MSG* request, const TSL_STATUS* entry, const TMSG_TRIPLE* from);
int TSESS_SendStatusStack(HTSESS s, TIPC_MSG* request, const TMSG_TRIPLE* from, long flag);
// The same one-entry answer to a request already freed, from its command id and sender.
int TSESS_SendStatusTo(HTSESS s, const TMSG_CMDID* cmdId, const TMSG_TRIPLE* to, const TSL_STATUS* entry,
                       const TMSG_TRIPLE* from);
int TSESS_SendStatusStackTo(HTSESS s, long n, const TMSG_TRIPLE* to, const TMSG_TRIPLE* from,
                            TMSG_CMDID* cmdId, long flag);
int TSESS_SendStatusReport(HTSESS s, TIPC_MSG* request, const void* report,
                           const TMSG_TRIPLE* from);

// Raises an event for the ALERTER. timeoutMs 0: do not wait for its answer; -1 waits
// without limit. 0, -1, or -2 when the alerter did not answer in time.
int TSESS_SendAlertEvent(HTSESS s, const char* eventObject, long notifyType, long time,
                         const char* eventId, const char* eventKeys, const char* eventText,
                         long timeoutMs, TMSG_CMDID* cmdId);

// Writes the trace lines of msg (header in host order) when tracing is on; 0.
int TSESS_TraceMessage(HTSESS s, const TMSG* msg, const char* direction);

// A command text as it may be shown or traced: every password in it (after PASSWORD, and
// after the "+" of a LOGON or AS pair, the third word after VLOGINTO) replaced by a mask. Copies at most size - 1
// characters and a NUL into out; returns the length of the whole masked text.
long TSESS_MaskPasswords(const char* text, char* out, long size);
