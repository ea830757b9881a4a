#pragma once
// The QOR server state and its start-up, listeners, known-QOR list and orderly end.
// One state per process; everything runs on the service thread.
#include <cstdint>

#include "tsl/log.h"

struct TQOR;
using HTQOR = TQOR*;

inline constexpr const char* TQOR_VERSION = "02.00.08";
inline constexpr const char* TQOR_BUILD_SUFFIX = ":29";
inline constexpr long TQOR_MAX_LISTENERS = 8;
inline constexpr long TQOR_LISTENER_ENUM = 100;
inline constexpr long TQOR_LISTENER_CLIENT = 200;
inline constexpr long TQOR_MAX_QORS = 1024;
inline constexpr long TQOR_DEFAULT_HB_PORT = 12205;

// The configuration database path that TQOR_Alloc opens (set by the service shell).
void TQOR_SetConfigPath(const char* path);
const char* TQOR_GetConfigPath();

HTQOR TQOR_Alloc();
int TQOR_Begin(HTQOR q);
int TQOR_RequestStop(HTQOR q);
TSL_LOG* TQOR_GetLog(HTQOR q);
int TQOR_End(HTQOR q);
int TQOR_Free(HTQOR q);

// names: NUL-terminated names closed by an empty one. 0, or -1 when the socket of a client
// listener (one whose name holds no "ENUM") could not be opened, its port being taken; the
// others are opened all the same.
int TQOR_AddListenerFromConfig(HTQOR q, const char* names);
// 0; -2 when the socket could not be opened (bound), -1 for other failures.
int TQOR_OpenListener(HTQOR q, const char* name, const char* connectString);
int AddListener(HTQOR q, struct TIPC_HANDLE* ipc, const char* name, const char* connectString);
int AddQorToList(HTQOR q, const char* description);

// One pass of the service loop: 0 go on, 1 orderly stop, -1 critical error.
int TQOR_ServiceLoop(HTQOR q);
int TQOR_CheckStopTimer(HTQOR q);
