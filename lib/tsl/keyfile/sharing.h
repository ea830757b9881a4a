#pragma once
// Lock entries of index 20 through which processes sharing a file lock keys and records.
#include "engine.h"

namespace tsl::kf {

// Record locks (entries for index 19, the empty key and the record number).
int SetRecordLock(KFCB* fcb, int32_t recno);
int ClearRecordLock(KFCB* fcb, int32_t recno);
int TestRecordLock(KFCB* fcb, int32_t recno);

// Lock entries: lockKey is the counted key of index 20.
int msetsema(KFCB* fcb, const uint8_t* lockKey, int32_t recptr, int slot);
int mclrsema(KFCB* fcb, const uint8_t* lockKey, int32_t recptr);
int mtstsema(KFCB* fcb, const uint8_t* lockKey, int32_t recptr);
int mzapsema(KFCB* fcb);
// The lock key of an entry: false when the key is too long to lock.
bool mbldlock(int index, const uint8_t* key, int klen, uint8_t* out);
// Clear the key lock of an index when it is marked (every cursor move calls it).
int _mclrlck(KFCB* fcb, int index);

// Share slots.
int setshrbyte(FileState& f);
int clrshrbyte(FileState& f);
int testshrbyte(FileState& f, int slot);  // 0 alive, -1 gone

// Upper bound of every lock wait, in milliseconds.
void SetLockWaitMs(int ms);
int LockWaitMs();

}  // namespace tsl::kf
