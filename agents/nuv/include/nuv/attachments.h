#pragma once
// Users, collection objects and attachments of COLLDATA: ATTACH / RESOLVE find or make the
// entity connection and the prepared object (shared between users unless private or
// exclusive), DETACH and RELEASE take them away, and the options REFRESH, SUSPEND and
// PERSIST, SET SYNCH / REFRESH, NOW, SUSPEND, RESUME and ALTER COLLECTION change them.
//
// Status locations: module 10, functions 90 (users), 100 (attach), 120 (dictionary),
// 130 (attachments), 140 (names), 160 to 190 (commands), 250 (ALTER).
#include <cstdint>

#include "nuv/collector.h"

// TNUV_AttachCollection's answer for a list word (ACTIVE, USERS, ATTACHMENTS, ENTITIES,
// SYNCH), which names no object.
inline constexpr long TNUV_LISTWORD = -2;

// The user of the sender (first two words), made when new; its options (SYNCH) applied.
// The user's index, or -1.
long TNUV_AttachUser(COLLDATA* data, const int32_t sender[3], const char* options);

// Finds or makes the object of the name for the user and adds an inactive attachment of it.
// The object's index; TNUV_LISTWORD; -5 when the entity's version changed while connecting
// (retry); -4 or -1 on failure.
long TNUV_AttachCollection(COLLDATA* data, const char* name, long user, const int32_t sender[3],
                           const char* options, HTSESS session, TIPC_MSG* message);

// Adds (or reuses the inactive) attachment of the sender to the object; with activate set it
// gets its sort/merge state and its join attachments and becomes active. The index or -1.
long TNUV_AddAttachment(COLLDATA* data, long object, long user, const int32_t sender[3], const TMSG_CMDID* commandId,
                        const char* options, long activate);

// The index of the object whose id is the triple's third word, or -1.
long TNUV_FindObject(COLLDATA* data, const int32_t triple[3]);

// The object id of the sender's attachment to the object named "[QOR.]ENTITY.COLLECTION";
// -3 when there is none, -1 for a malformed name.
long TNUV_FindObjectByName(COLLDATA* data, const int32_t sender[3], const char* name);

// Detaches the matching attachments (and, unless the from triple names an object, removes
// the matching users); with release set they are freed, else kept inactive for a later
// attach. Null triples match everything. The number of attachments and users removed.
long TNUV_Detach(COLLDATA* data, const int32_t user[3], const int32_t from[3], long release);

// The command operations; 0 or -1.
int TNUV_SetSynch(COLLDATA* data, const int32_t sender[3], const char* number, const char* unit);
int TNUV_SetRefresh(COLLDATA* data, const int32_t sender[3], long objectId, const char* number, const char* unit);
int TNUV_CollectNow(COLLDATA* data, const int32_t sender[3], long objectId);
int TNUV_Suspend(COLLDATA* data, const int32_t sender[3], long objectId);
int TNUV_Resume(COLLDATA* data, const int32_t sender[3], long objectId);
// ALTER COLLECTION: the object by the from triple's id or, when it is 0, by name; the
// assignments of text applied, and the object prepared again when a variable asks for it.
int TNUV_AlterObject(COLLDATA* data, const int32_t sender[3], const int32_t from[3], const char* name,
                     const char* text);
