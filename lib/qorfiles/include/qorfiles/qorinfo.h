#pragma once
// One QOR's descriptor: its id, name, domain and connect string.

struct TQORINFO;

// The texts are stored upper-cased. NULL for a negative id, a NULL text or no memory.
TQORINFO* TQORINFO_create(long id, const char* name, const char* domain, const char* connectString);
void TQORINFO_destroy(TQORINFO* info);
// A copy that keeps the texts as they are.
TQORINFO* TQORINFO_dup(const TQORINFO* info);
// 1 when the ids are equal and the texts are equal without regard to case, else 0.
int TQORINFO_isEqual(const TQORINFO* a, const TQORINFO* b);

long TQORINFO_getID(const TQORINFO* info);
// The texts belong to the object.
const char* TQORINFO_getName(const TQORINFO* info);
const char* TQORINFO_getDomain(const TQORINFO* info);
const char* TQORINFO_getConnectString(const TQORINFO* info);
