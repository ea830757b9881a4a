#pragma once
// The four process-wide library locks and watched worker threads.

inline constexpr int TSL_LOCK_STATUS = 1;   // guards the status stack
inline constexpr int TSL_LOCK_THREADS = 2;  // guards the count of ended threads

void TSL_InitLocks();
void TSL_DeleteLocks();
void TSL_Lock(int index);
void TSL_Unlock(int index);
