// The handle table and the collection slots of connections.
#include "handle_table.h"

#include <array>

#include "bad_pointer.h"
#include "last_status.h"

namespace qelif {
namespace {

struct Entry {
  int32_t number = 0;  // 0: free
  int32_t type = 0;
  void* record = nullptr;
};

// Taken into use by the first handle handed out, never given up: records that callers
// still hold stay reachable to the end of the process.
std::array<Entry, kHandleSlots> g_entries{};
std::array<Entry, kHandleSlots>* g_table = nullptr;
int32_t g_next = kFirstHandle;

}  // namespace

int32_t AddHandle(void* record, int32_t type) {
  if (!g_table) g_table = &g_entries;
  for (Entry& e : *g_table) {
    if (e.number != 0) continue;
    e.number = g_next++;
    e.type = type;
    e.record = record;
    return e.number;
  }
  TQEL_SetError(-1, "Error finding a slot for a new handle in the Handle Table!");
  return -1;
}

int32_t LookupHandle(int32_t number, void** record, int32_t* type) {
  if (!g_table) {
    TQEL_SetError(-1, "Invalid handle %ld. Handle table currently unallocated!", static_cast<long>(number));
    return -1;
  }
  if (IsBadPointer(record)) {
    TQEL_SetError(-1, "Passed invalid return Handle buffer!");
    return -1;
  }
  if (IsBadPointer(type)) {
    TQEL_SetError(-1, "Passed invalid return HandleType buffer!");
    return -1;
  }
  if (number != 0) {
    for (const Entry& e : *g_table) {
      if (e.number != number) continue;
      *record = e.record;
      *type = e.type;
      return 0;
    }
  }
  TQEL_SetError(-1, "Handle %ld not found in the Handle Table!", static_cast<long>(number));
  return -1;
}

int32_t FindHandleNumber(const void* record) {
  if (!g_table) {
    TQEL_SetError(-1, "Invalid handle pointer. Handle table currently unallocated!");
    return -1;
  }
  for (const Entry& e : *g_table) {
    if (e.number != 0 && e.record == record) return e.number;
  }
  TQEL_SetError(-1, "Pointer %lu not found in the Handle Table!",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(record)));
  return -1;
}

int32_t RemoveHandle(int32_t number) {
  if (!g_table) {
    TQEL_SetError(-1, "Invalid handle %ld. Handle table currently unallocated!", static_cast<long>(number));
    return -1;
  }
  for (Entry& e : *g_table) {
    if (e.number == number) e = Entry{};
  }
  return 0;
}

QEL_CONNSTRUCT* LookupConnection(int32_t connection, const char* prefix, const char* badRecordText) {
  void* record = nullptr;
  int32_t type = 0;
  if (LookupHandle(connection, &record, &type) != 0) {
    TQEL_SetError(-1, "%s: %s", prefix, LastStatusText().c_str());
    return nullptr;
  }
  if (type != QEL_HANDLE_CONNECTION) {
    TQEL_SetError(-1, "Incorrect Handle type (%ld)!", static_cast<long>(type));
    return nullptr;
  }
  if (IsBadPointer(record)) {
    TQEL_SetError(-1, "%s", badRecordText);
    return nullptr;
  }
  return static_cast<QEL_CONNSTRUCT*>(record);
}

namespace {

QEL_CONNSTRUCT* SlotOwner(int32_t connection) {
  ResetStatus();
  return LookupConnection(connection, "Connect handle", "Invalid QEL_CONNSTRUCT pointer!");
}

}  // namespace

int32_t AddCollectionSlot(int32_t connection, QEL_COLLSTRUCT* collection) {
  QEL_CONNSTRUCT* c = SlotOwner(connection);
  if (c == nullptr) return -1;
  for (QEL_COLLSTRUCT*& slot : c->collections) {
    if (slot != nullptr) continue;
    slot = collection;
    return 0;
  }
  TQEL_SetError(-1, "Could not find an available slot out of 128 to add CollHandle to array");
  return -1;
}

int32_t RemoveCollectionSlot(int32_t connection, QEL_COLLSTRUCT* collection) {
  QEL_CONNSTRUCT* c = SlotOwner(connection);
  if (c == nullptr) return -1;
  for (QEL_COLLSTRUCT*& slot : c->collections) {
    if (slot != collection) continue;
    slot = nullptr;
    return 0;
  }
  TQEL_SetError(-1, "Could not find requested handle in CollHandle array");
  return -1;
}

void CallCallback(TQEL_CALLBACK callback, int32_t handle, int32_t type, int32_t event) {
  if (callback != nullptr) callback(handle, type, event);
}

}  // namespace qelif
