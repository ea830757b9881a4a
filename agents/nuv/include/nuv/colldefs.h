#pragma once
// Collection definitions: read for a collection name and an entity, from the agent database
// (Collections/<type word>/<name>) or from a user-defined ".COL" file, into a definition
// record that the attach turns into an object.
//
// Status locations: module 10, functions 39 (user-defined files) and 40 (the database).
#include "nuvlang/colldef.h"
#include "tsl/entity.h"

// 0; -3 when the collection or a version for the entity does not exist; -1 on other
// failures. The entity supplies the type, the version and ATTRIBUTES. On failure the
// record is freed.
int TNUV_ReadCollectionDef(const char* name, const TSL_ENTITY* entity, TNUV_COLLDEF* def);

// 0; -3 when no such file exists (or a VUV agent may not read them); -1 on failure. The
// files lie in "../cfg/Collections/<agent type word>".
int TNUV_ReadUserCollection(const char* name, const TSL_ENTITY* entity, TNUV_COLLDEF* def);

// Frees every owned part and zeroes the counts; 0.
int TNUV_FreeCollectionDef(TNUV_COLLDEF* def);

// The largest value buffer (MAXARRAY × SIZE bytes) that one bind variable may have
// (MaxBindBufferBytes under Agents/<name>, default 1 MiB).
inline constexpr long TNUV_DEFAULT_MAXBINDBUFFER = 1048576;
long TNUV_GetMaxBindBufferBytes();
void TNUV_SetMaxBindBufferBytes(long bytes);
