#pragma once
// Data stores: a time series of results kept on disk in partitions.
//
// Settings that every store of a process shares.
#include "store/tstore_types.h"

// Seconds a lock on a store file is waited for before the operation fails; 30 by default.
// A process started with VZK_STORE_LOCK_TIMEOUT=<seconds> in its environment begins with
// that value. 0, or -1 for a negative value.
int TSTORE_SetLockTimeout(long seconds);
long TSTORE_GetLockTimeout();
