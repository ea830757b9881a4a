#pragma once
// The QOR data file: one line per known QOR (status, name, domain, id, connect string),
// shared by several processes under whole-file locks.
#include "qorfiles/qorinfo.h"
#include "qorfiles/vector.h"

struct TQORDATA;

// Creates the file with its comment header when it does not exist. NULL on failure.
TQORDATA* TQORDATA_create(const char* path);
void TQORDATA_destroy(TQORDATA* data);

// A new info object of the QOR of that name, NULL when there is none or on failure.
TQORINFO* TQORDATA_getQorInfo(TQORDATA* data, const char* name);
// Vectors of info objects (the vector owns copies); the caller destroys them. NULL on failure.
TVECTOR* TQORDATA_getQorInfoListByDomain(TQORDATA* data, const char* domain);
TVECTOR* TQORDATA_getQorInfoList(TQORDATA* data);

// Adds the QOR or replaces its line; a QOR is known by its name alone. 0 or -1.
int TQORDATA_putQorInfo(TQORDATA* data, const TQORINFO* info);
// Removes every line of the name and packs the file. 0 or -1.
int TQORDATA_deleteQorInfo(TQORDATA* data, const char* name);

// 0 and *current (1 when the first line begins with "#"), or -1.
int TQORDATA_isCurrentFormat(const char* path, int* current);
// Puts every QOR of an old binary file (144-byte records) into the file at newPath. 0 or -1.
int TQORDATA_convertOldFile(const char* oldPath, const char* newPath);
