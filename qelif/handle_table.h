#pragma once
// The handle table: the numbers that callers hold, each standing for a record of the
// library, and the services over it. Used inside the library lock only.
#include <cstdint>

#include "qelif.h"
#include "records.h"

namespace qelif {

inline constexpr int kHandleSlots = 256;
inline constexpr int32_t kFirstHandle = 100001;

// A new handle number for the record (numbers are never reused), or -1.
int32_t AddHandle(void* record, int32_t type);
// 0 with the record and type of the number, or -1.
int32_t LookupHandle(int32_t number, void** record, int32_t* type);
// The number that stands for the record, or -1.
int32_t FindHandleNumber(const void* record);
// Clears every entry with the number. 0, or -1 without a table.
int32_t RemoveHandle(int32_t number);

// The connection record of a connection handle, or nullptr with the failure recorded as
// "<prefix>: <lookup text>", "Incorrect Handle type (%ld)!" or badRecordText.
QEL_CONNSTRUCT* LookupConnection(int32_t connection, const char* prefix, const char* badRecordText);

// The collection slots of a connection: the first free one takes the collection; removal
// clears the slot that holds it. 0 or -1.
int32_t AddCollectionSlot(int32_t connection, QEL_COLLSTRUCT* collection);
int32_t RemoveCollectionSlot(int32_t connection, QEL_COLLSTRUCT* collection);

// Calls the callback unless it is null.
void CallCallback(TQEL_CALLBACK callback, int32_t handle, int32_t type, int32_t event);

}  // namespace qelif
