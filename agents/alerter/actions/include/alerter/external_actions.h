#pragma once
// Actions whose action type has an external interface: a program started from the type's
// command line (or the one already serving the type) gets the action's input through a
// file (IPC 1), anonymous pipes (IPC 2) or a named pipe (IPC 3, interface 4: a program that
// serves the pipe); its output is split into records at the output template's delimiter and
// each record is judged by the template's script. Without an output template the program's
// exit code ends the actions.
//
// The command line is split into words first (blanks separate, double quotes group) and
// each placeholder is filled inside its own word, so a bound value stays one argument of
// the program, whatever it holds; no shell is involved.
//
// Named pipes are Unix stream sockets in the folder that "Agents/<name>/NamedPipeFolder"
// names (default "../pipe", from bin/); a pipe name keeps only its last part after "\" or
// "/".
//
// Templates: "Alerter/Templates/<input|output>/<name>" with SOURCETYPE (1 file bound, 2 file
// unchanged, 3 SOURCEDATA text bound), DELIMITER and SOURCEDATA; a file template is read from
// "../template/<kind>/<SOURCEDATA>", a plain file name.
//
// Status locations (module 12): running 450, entries 330/420/430/440, polling 460, clean-up
// file 470/480/490, output 500/560, templates 510/520/530/570, binding 580, time-out 400,
// kill 540.
#include <cstdint>
#include <string>

#include "alerter/alerter.h"
#include "alerter/events.h"

inline constexpr int32_t TALERTER_INTERFACE_NAMEDPIPE = 4;
inline constexpr const char* TALERTER_OUTPUT_WORK_FILE = "VZKEXTST.DAT";

// One template as the store holds it.
struct TALERTER_TEMPLATE {
  long length;         // of data
  char* data;          // malloc'd; the caller frees it
  int32_t sourceType;  // 1, 2 or 3
  char delimiter[256]; // with its escapes
};

int TALERTER_RunExternalAction(ALERTSTRUCT* alert, TALERTER_ACTIONQ_ENTRY* entry);
int TALERTER_PollExternalActions(ALERTSTRUCT* alert);
void TALERTER_KillExternalProcesses(ALERTSTRUCT* alert);
void TALERTER_FreeExternalProcesses(ALERTSTRUCT* alert);
// Entries in use (for tests and the shut-down).
int TALERTER_ExternalEntriesInUse(const ALERTSTRUCT* alert);

// kind: "input" or "output". Get: 0, -3 when the template does not exist, -1.
int TALERTER_GetTemplateConfig(ALERTSTRUCT* alert, const char* name, const char* kind, TALERTER_TEMPLATE* out);
int TALERTER_PutTemplateConfig(ALERTSTRUCT* alert, const char* name, const char* kind, const TALERTER_TEMPLATE* in);
int TALERTER_DeleteTemplateConfig(ALERTSTRUCT* alert, const char* name, const char* kind);
// The template's text (its delimiter appended) and its unescaped delimiter; source types
// 1 and 3 still to be bound. 0 or -1.
int TALERTER_ReadTemplate(ALERTSTRUCT* alert, const char* name, const char* kind, std::string* text,
                          std::string* delimiter, int32_t* sourceType);

// The clean-up file's records (alerter/cleanup_file.h).
int TALERTER_AddCleanupEntry(const char* path);
int TALERTER_RemoveCleanupEntry(const char* path);
