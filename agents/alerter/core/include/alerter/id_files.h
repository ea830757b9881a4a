#pragma once
// The files that carry the last incident and action ids over a restart: "incidentid.txt"
// and "actionid.txt" beside the configuration database, each holding the last id as "%d\n".
// Status locations: module 12, function 205.
#include <cstdint>

inline constexpr const char* TALERTER_INCIDENT_ID_FILE = "incidentid.txt";
inline constexpr const char* TALERTER_ACTION_ID_FILE = "actionid.txt";

// Reads the id of the file fileName beside the database at cfgPath under a read lock. A
// file that does not exist gives def and 0; a file that cannot be read or holds no number,
// -1 with the reason.
int TALERTER_ReadIdFile(const char* cfgPath, const char* fileName, int32_t* id, int32_t def);
// Writes id as "%d\n" through a new file that is synced and renamed over the old one. 0, or
// -1 with the reason (the callers log it at level 1).
int TALERTER_WriteIdFile(const char* cfgPath, const char* fileName, int32_t id);
