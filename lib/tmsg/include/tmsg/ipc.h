#pragma once
// IPC handles named by connect strings: "class,subclass,role,host,port" (delimiters comma,
// tab and blank; a run of them counts as one). Only the class SOCKET is implemented.
#include <cstdint>

struct TIPC_HANDLE;
using HTIPC = TIPC_HANDLE*;

// A received frame payload. Created by TIPC_Readmsg, released with TIPC_FreeMsg.
struct TIPC_MSG {
  int32_t size;         // bytes in data
  unsigned char* data;  // owned (malloc'd)
};

inline constexpr long TIPC_CLASS_SOCKET = 1;
inline constexpr long TIPC_CLASS_PIPE = 2;
inline constexpr long TIPC_CLASS_SHMEM = 3;
inline constexpr long TIPC_SUBCLASS_STREAM = 1;
inline constexpr long TIPC_SUBCLASS_DGRAM = 2;
inline constexpr long TIPC_SUBCLASS_INPUT = 3;
inline constexpr long TIPC_SUBCLASS_OUTPUT = 4;
inline constexpr long TIPC_SUBCLASS_DUPLEX = 5;
inline constexpr long TIPC_ROLE_SERVER = 1;
inline constexpr long TIPC_ROLE_CLIENT = 2;
inline constexpr long TIPC_ROLE_PEER = 3;

inline constexpr int TIPC_PEER = 0;  // address selectors
inline constexpr int TIPC_HOST = 1;

inline constexpr long TIPC_DEFAULT_PORT = 12203;
inline constexpr uint32_t TIPC_FRAME_MAGIC = 0x2071D9B3u;
inline constexpr long TIPC_FRAME_PREFIX = 8;
inline constexpr long TIPC_DEFAULT_MAX_FRAME = 64L * 1024 * 1024;

// Name tables: the code or -1; the upper-case word into buf (size bytes) and 0, or -1.
long TIPC_ClassFromName(const char* name);
long TIPC_SubClassFromName(const char* name);
long TIPC_RoleFromName(const char* name);
int TIPC_ClassToName(long code, char* buf, long size);
int TIPC_SubClassToName(long code, char* buf, long size);
int TIPC_RoleToName(long code, char* buf, long size);

HTIPC TIPC_Allocate(const char* connectString);  // the handle, or (HTIPC)-1
int TIPC_Free(HTIPC h);
int TIPC_GetDefaultPort(HTIPC h, long* port);
int TIPC_Open(HTIPC h);
int TIPC_Close(HTIPC h);
// 0, -1, -2 time-out, -5 connection refused.
int TIPC_Connect(HTIPC h, const char* peerConnectString, long timeoutMs);
// A stream client's connect that never waits, for a caller that serves others meanwhile:
// the first call starts it, later calls (the connect string may then be NULL) look whether
// it ended. 0 connected, 1 still under way, -5 refused, -1 failed (status pushed). The
// caller keeps its own deadline and closes the handle when it passes.
int TIPC_ConnectStep(HTIPC h, const char* peerConnectString);
int TIPC_IsRemote(HTIPC h);
int TIPC_SetMethod(HTIPC h, long method);
long TIPC_GetMethod(HTIPC h);
int TIPC_GetAddress(HTIPC h, int selector, char* buf, long size);
int TIPC_SetAddress(HTIPC h, int selector, const char* bytes, long length);
// A new list (free with free()): a 32-bit count, then one 64-byte dotted text per address.
int TIPC_GetHostAddressList(const char* connectString, unsigned char** list);
long TIPC_GetClass(HTIPC h);
int TIPC_GetClientConnectString(HTIPC h, char* buf, long size);
// The socket (positive), 0 when the time-out passed, or -1.
long TIPC_Accept(HTIPC h, HTIPC* newHandle, long timeoutMs);
// A new record, NULL when no whole frame arrived in time, or (TIPC_MSG*)-1.
TIPC_MSG* TIPC_Readmsg(HTIPC h, long* rawSize, long timeoutMs);
// Payload bytes written, 0 when the socket took nothing in time, or -1.
long TIPC_Writemsg(HTIPC h, const void* bytes, long length, long timeoutMs);
int TIPC_FreeMsg(TIPC_MSG* msg);
unsigned char* TIPC_GetMsgData(TIPC_MSG* msg);
long TIPC_GetMsgSize(TIPC_MSG* msg);
int TIPC_GetRecordMode(HTIPC h);
// For a caller that waits on many handles with one poll: the socket descriptor (-1 for a
// bad or closed handle), and whether bytes already taken from the socket wait in the
// handle's buffer (1), which a poll on the descriptor would not report.
int TIPC_GetDescriptor(HTIPC h);
int TIPC_HasBufferedInput(HTIPC h);
// Waits up to timeoutMs (-1: no limit) for input a read could take: 1 when the handle's
// buffer holds bytes the last read left unlooked at, or the descriptor is readable, hung up
// or failed (the read then tells which); 0 when the time passed; -1 when there is no
// descriptor to wait on (bad or closed handle), and the caller must wait some other way.
// Pushes no status.
int TIPC_WaitReadable(HTIPC h, long timeoutMs);
// A limit of this connection's own below the process's frame limit (0 lifts it): a frame
// that announces more closes the connection. A server bounds what a peer may send before
// it logged in.
int TIPC_SetFrameLimit(HTIPC h, long bytes);
// Bytes that the handle holds of frames not yet whole (the partial frame's buffer and the
// input bytes taken from the socket and not yet handed out).
long TIPC_GetBufferedBytes(HTIPC h);
// The dotted address a server sets for sockets bound to any address; NULL or "" clears it.
int TIPC_SetLocalAddress(const char* dotted);

// The largest frame payload accepted or sent. Read once from VZK_MAXFRAMEBYTES (default
// 64 MiB); a call here overrides it for the process. Values below 1024 are refused (-1).
int TIPC_SetMaxFrameLength(long bytes);
long TIPC_GetMaxFrameLength();

// True for NULL and the error values -1 to -99 that stand in for handles.
template <class P>
inline bool TIPC_IsBadPointer(P* p) {
  const auto v = reinterpret_cast<intptr_t>(p);
  return p == nullptr || (v >= -99 && v <= -1);
}
