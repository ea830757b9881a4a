#pragma once
// The entity table of COLLDATA: connections to the entities of the agent's type, their
// versions, keep-alive pings, the ENTITY_DISCONNECT and ENTITY_DOWN events and reconnection.
//
// Status locations: module 10, functions 110 (connect), 280 (the monitors at start),
// 300 (state), 310 (keep-alive).
#include <cstdint>

#include "nuv/collector.h"
#include "tsl/entity.h"

inline constexpr long TNUV_CONNECT_PUBLIC = 1, TNUV_CONNECT_PRIVATE = 2;
inline constexpr int32_t TNUV_PERSIST_KEEPALIVE = 120;  // seconds, for an entity kept for persistent objects

// Connects the entities of the agent's type that are local and have a keep-alive
// interval. 0, or minus the number that failed.
int TNUV_StartEntityMonitors(COLLDATA* data);

// Connects one entity: mode 1 public (the entity's public user id and password), mode 2
// private to the owner triple with the given user id and password. With keep set an entry
// whose connect failed stays (not connected) for the keep-alive step. The index of the
// entry; -5 when connected but the entity's version changed (written back to the system
// database); -1 on failure. session, message and connectMode are the caller's and change
// nothing here.
long TNUV_ConnectEntity(COLLDATA* data, const TSL_ENTITY* entity, long mode, const char* userId,
                        const char* password, const int32_t owner[3], HTSESS session, TIPC_MSG* message, long keep,
                        long connectMode);

// The entry's state: the stored one (ping 0), or the connection's asked anew (ping 1).
long TNUV_EntityState(TNUV_ENTITYCONN* entry, long ping);

// Disconnects, frees and clears the entries that match the name (case ignored; NULL: any)
// and the owner (three words; NULL: any). The number released.
long TNUV_ReleaseConnections(COLLDATA* data, const char* entityName, const int32_t owner[3]);

// The release of one attachment: the object loses a reference and, at none, its command
// handle and its slot; then the attachment is cleared.
void TNUV_ReleaseAttachment(COLLDATA* data, long attachment);

// Prepares an object's command again on its command handle (after a reconnection): the
// command type, the command text and the column overrides. 0 or -1.
int TNUV_PrepareObject(COLLDATA* data, TNUV_OBJECT* object);
