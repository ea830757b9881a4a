#pragma once
// Actions: named operating-system commands kept per entity type in
// "../cfg/Actions/<type word>/<name>.act", maintained by CREATE, ALTER and DELETE ACTION and
// run on an entity by EXECUTE ACTION; and EXECUTECMD, a one-off command on an entity through
// a private connection.
//
// Status locations: module 10, functions 290 (execute), 360 (list), 370 (action files).
#include <string>
#include <vector>

#include "nuv/collector.h"
#include "nuvlang/action_stmt.h"
#include "tsl/cfg.h"
#include "tsl/status.h"

inline constexpr long TNUV_ACTION_CREATE = 70, TNUV_ACTION_ALTER = 80, TNUV_ACTION_DELETE = 90;

// Whether a name may name an action file: 1 to 63 letters, digits, "_" and "-".
bool TNUV_ValidActionName(const std::string& name);

// The file text of an action whose fields read back unchanged through the action statement
// parser; false (with the refusal pushed) when a field cannot be written so.
bool TNUV_ActionFileText(const TNUV_ACTIONDEF& action, std::string* text);

// Maintains the file of an action statement (which must name an ENTITY, to find the type):
// entry is the reply in every case; 0, or -1 when it is a refusal.
int TNUV_MaintainAction(HCFG system, long command, const char* text, TSL_STATUS* entry);

// Runs the action name on entity; reply: location 10290050, return code 0 when the command
// ran (whatever its exit status), -1 when it did not. 0 with the reply, or -1 when the action
// file does not parse (then the status stack holds the reason).
int TNUV_ExecuteAction(HCFG system, const char* name, const char* entity, long timeoutSec, TSL_STATUS* reply);

// 1 when version lies in [start, end] by byte order (an empty bound: no bound; an empty
// version: always), 0 when not or when version is NULL.
int TNUV_VersionInRange(const char* version, const char* start, const char* end);

// The actions of entity's type, each named after its file; files that cannot be read or
// parsed are left out. The count, or -1 with the status pushed.
long TNUV_ListActions(HCFG system, const char* entity, std::vector<TNUV_ACTIONDEF>* actions);

// EXECUTECMD: USER=, PASSWORD= and CMD= options on entity, run on a private connection that
// is released afterwards. 0 with the reply's type and data, or -1 with the status pushed.
int TNUV_ExecuteCmd(COLLDATA* data, const int32_t sender[3], const char* entity, const char* options, long* type,
                    std::vector<unsigned char>* reply);
