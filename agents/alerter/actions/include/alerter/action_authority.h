#pragma once
// Who decides what program an action runs and which files it touches.
//
// An action type (which only an administrator may write) names the program, its files, its
// pipe and its templates. The action data of a definition or an event action (which the
// config capability may write) can carry the same keys, and each present key is read over
// the type's setting. Those keys are the program and path keys:
//
//   CMDLINE, INPATH, OUTPATH, INTEMPL, OUTTEMPL, PIPENAME, IPC
//
// as far as the data's kind reads them over the type (EXTERNAL all seven, NAMEDPIPE
// INTEMPL, OUTTEMPL and PIPENAME, EMAIL INTEMPL). They may differ from the type's only in a
// definition that an administrator wrote (its SETBYADMIN entry, alerter/config_store.h):
// a configuration command from anyone else is refused ("... may be set only by an
// administrator"), a stored definition without the mark whose keys differ is not run (logged
// once), and an action of a definition without the mark runs with the type's own program and
// path settings whatever its data holds.
//
// The kind is read with the same parser that runs the action (alerter/action_data.h), so
// what is compared is exactly what would run.
#include <string>

#include "alerter/alerter.h"
#include "alerter/config_store.h"

// The action data kind that carries the settings of a type: its own name when that is a
// kind, else NAMEDPIPE for interface 4 and EXTERNAL for any other.
std::string TALERTER_TypeDataKind(const TALERTER_ACTIONTYPE& type);

// Whether the program and path keys of def's DATA (its hidden values revealed) differ from
// those of its action type (a type that cannot be read counts as one with all of them empty;
// an internal type runs no program). 0 the same, or no such key; 1 one differs: *key names
// the first, *typeName the type; -1 for missing arguments.
int TALERTER_ProgramKeysDiffer(ALERTSTRUCT* alert, const TALERTER_ACTIONDEF* def, std::string* key,
                               std::string* typeName);

// Puts the type's program and path settings back into settings, over what action data wrote.
void TALERTER_KeepTypeProgramKeys(TALERTER_ACTIONTYPE* settings, const TALERTER_ACTIONTYPE& type);
