#pragma once
// The statement languages of EXECSCRIPT, LOGFILE and PROCMON command texts, and the
// process-group language of a PROCMON group's first assignment.
//
// Each statement language turns a command text into a definition set: entries made of a
// few header statements and condition blocks, each block a condition text (what follows
// WHERE) and assignment texts ("SET " and the phrase), which the OS data driver hands to
// the expression languages.
//
//   script:          { EXEC|EXECSCRIPT phrase ; APPNAME phrase ; [SCRIPTNAME phrase ;] block { block } }
//   log file:        { PATH phrase ; APPNAME phrase ; [FILESTART phrase ;] block { block } }
//   process monitor: { APPNAME phrase ; block { block } }
//   block:           WHERE phrase ; | WHERE phrase { SET phrase ; { SET phrase ; } } [;]
//
// The header statements after the first come in either order. Status locations of a failed
// parse: 35400010 script, 35100010 log file, 35300010 process monitor, 35350010 group name.
#include <cstdint>
#include <string>
#include <vector>

// Limits of one entry; a text beyond them is refused.
inline constexpr size_t TNUV_MAXBLOCKS = 128;      // condition blocks per entry
inline constexpr size_t TNUV_MAXASSIGNMENTS = 32;  // assignments per block

// Field widths; a longer value is refused rather than cut (a cut command runs another
// program, a cut path reads another file).
inline constexpr size_t TNUV_COMMANDLINE_MAX = 63;
inline constexpr size_t TNUV_APPNAME_MAX = 63;
inline constexpr size_t TNUV_SCRIPTNAME_MAX = 63;
inline constexpr size_t TNUV_LOGPATH_MAX = 255;

struct TNUV_CONDBLOCK {
  std::string condition;                // the WHERE phrase
  std::vector<std::string> assignments;  // "SET " followed by the phrase, in text order
};

struct TNUV_SCRIPTENTRY {
  std::string commandLine;
  std::string appName;
  std::string scriptName;
  std::vector<TNUV_CONDBLOCK> blocks;
};

struct TNUV_LOGFILEENTRY {
  std::string path;
  std::string appName;
  // Before the first scan: 1 to start at the end of the file, 0 at its beginning; the
  // driver keeps the file size of the last scan here afterwards.
  int64_t position = 1;
  std::vector<TNUV_CONDBLOCK> blocks;
};

struct TNUV_PROCMONENTRY {
  std::string appName;
  std::vector<TNUV_CONDBLOCK> blocks;  // the process groups
};

struct TNUV_SCRIPTDEF {
  std::vector<TNUV_SCRIPTENTRY> entries;
};
struct TNUV_LOGFILEDEF {
  std::vector<TNUV_LOGFILEENTRY> entries;
};
struct TNUV_PROCMONDEF {
  std::vector<TNUV_PROCMONENTRY> entries;
};

// Parses text into a new set in *set: 0, or -1 with the message pushed on the status stack
// ("%s" at the language's location) and *set left NULL. An empty text fails at once.
int TNUV_ParseScriptStatement(const char* text, TNUV_SCRIPTDEF** set);
int TNUV_ParseLogFileStatement(const char* text, TNUV_LOGFILEDEF** set);
int TNUV_ParseProcMonStatement(const char* text, TNUV_PROCMONDEF** set);

// Free a set and clear the pointer; a NULL set is ignored.
void TNUV_FreeScriptDef(TNUV_SCRIPTDEF** set);
void TNUV_FreeLogFileDef(TNUV_LOGFILEDEF** set);
void TNUV_FreeProcMonDef(TNUV_PROCMONDEF** set);

// The group name that a stored assignment ("SET PROCGROUP = 'name'") gives: 0, with the
// string's first 63 characters in name (64 bytes) when the assignment is to PROCGROUP and
// name unchanged otherwise, or -1 after a syntax error (message pushed, name unchanged). An
// empty text or a NULL name answers 0 and leaves name alone.
int TNUV_ProcessGroupName(const char* text, char* name);
