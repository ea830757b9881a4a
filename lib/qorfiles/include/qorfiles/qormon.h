#pragma once
// The QOR monitor file: the heartbeat partners of this QOR with their intervals and last
// known state, one line per update of a partner; the last line of a QOR wins.
#include "qorfiles/vector.h"

struct TQORMONENTRY;  // one partner
struct TQORMON;       // the file

// Kinds of partner.
inline constexpr long TQORMON_MODE_BEAT = 1;
inline constexpr long TQORMON_MODE_MONITOR = 2;

// Texts are stored upper-cased. NULL for a negative id, a NULL text or no memory.
TQORMONENTRY* TQORMON_createEntry(long id, const char* name, const char* domain,
                                  const char* connectString, long mode, long pulseInterval,
                                  long timeOut, long resubscribeInterval, long state,
                                  long upSince, long downSince);
void TQORMON_destroyEntry(TQORMONENTRY* entry);
TQORMONENTRY* TQORMON_dupEntry(const TQORMONENTRY* entry);
// 1 when all eleven fields are equal (texts without regard to case), else 0.
int TQORMON_isEqualEntry(const TQORMONENTRY* a, const TQORMONENTRY* b);
// 1 when id, name, domain and connect string are equal (texts without regard to case).
int TQORMON_isSameQor(const TQORMONENTRY* a, const TQORMONENTRY* b);

long TQORMON_getId(const TQORMONENTRY* entry);
const char* TQORMON_getName(const TQORMONENTRY* entry);
const char* TQORMON_getDomain(const TQORMONENTRY* entry);
const char* TQORMON_getConnectString(const TQORMONENTRY* entry);
long TQORMON_getMode(const TQORMONENTRY* entry);
long TQORMON_getPulseInterval(const TQORMONENTRY* entry);
long TQORMON_getTimeOut(const TQORMONENTRY* entry);
long TQORMON_getResubscribeInterval(const TQORMONENTRY* entry);
long TQORMON_getState(const TQORMONENTRY* entry);
long TQORMON_getUpSince(const TQORMONENTRY* entry);
long TQORMON_getDownSince(const TQORMONENTRY* entry);
TQORMONENTRY* TQORMON_setMode(TQORMONENTRY* entry, long mode);
TQORMONENTRY* TQORMON_setState(TQORMONENTRY* entry, long state);

// Creates the file with its comment header when it does not exist. NULL on failure.
TQORMON* TQORMON_create(const char* path);
void TQORMON_destroy(TQORMON* mon);
// The result of removing the file; -1 when it does not exist.
int TQORMON_removeFile(TQORMON* mon);

// New entries (the caller destroys them), NULL when none or on failure.
TQORMONENTRY* TQORMON_getEntryByName(TQORMON* mon, const char* name);
TQORMONENTRY* TQORMON_getEntryById(TQORMON* mon, long id);
// Vectors owning copies of the entries; the caller destroys them. NULL on failure.
TVECTOR* TQORMON_getListByDomain(TQORMON* mon, const char* domain);  // latest of each QOR
TVECTOR* TQORMON_getList(TQORMON* mon);                             // every line, in order

// Validates (id not negative, texts present and free of line ends, double quotes and
// backslashes) and appends. 0 or -1.
int TQORMON_put(TQORMON* mon, const TQORMONENTRY* entry);
int TQORMON_append(TQORMON* mon, const TQORMONENTRY* entry);
// Rewrites the file without the entries of the id. 0, or -1 when there is none.
int TQORMON_removeById(TQORMON* mon, const char* name, long id);
// Replaces the whole file by its header and the entries, in order. The new file takes
// the old one's place only when it is complete, so a crash leaves one or the other. 0 or -1.
int TQORMON_rewrite(TQORMON* mon, const TVECTOR* entries);

// 1, or 0 when an out pointer is NULL. A negative duration gives all four 0.
int TQORMON_splitDuration(long seconds, long* days, long* hours, long* minutes, long* secs);
