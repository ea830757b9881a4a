#pragma once
// The analyzer's commands (501 texts): GETVERSION, RELEASE, the entity commands (CREATE,
// ALTER, DELETE and LIST ENTITY/ENTITIES) and the RULE language, which creates, changes,
// copies, renames and deletes rule definitions in the expert modules, applies rules to
// entities and removes them, lists rules and parameters and describes one rule.
//
// Statements that change something need a sender whose user holds the config (or admin)
// capability; LIST, describe and GETVERSION are open to every session.
//
// Replies: 120 status records (140 bytes: 0, return code, 0, 128-byte text), 310 result
// objects for the LIST statements (one data block), 300 + 320 for LIST ENTITIES.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tanalyze/analyzer.h"
#include "tmsg/message.h"
#include "tmsg/session.h"

// Statement kinds.
inline constexpr int32_t TRULECMD_CREATE = 1, TRULECMD_ALTER = 2, TRULECMD_DELETE = 3, TRULECMD_COPY = 7,
                         TRULECMD_RENAME = 8, TRULECMD_APPLY = 9, TRULECMD_REMOVE = 10, TRULECMD_LISTALL = 11,
                         TRULECMD_LISTENTITY = 12, TRULECMD_PARMSRULE = 13, TRULECMD_PARMSRULEENTITY = 14,
                         TRULECMD_PARMSENTITY = 15, TRULECMD_DESCRIBE = 17;

// Names, strings, clause and declaration texts hold at most this many characters.
inline constexpr size_t TRULECMD_MAXTEXT = 2047;
// An ENTTYPE value holds at most 15 characters.
inline constexpr size_t TRULECMD_MAXENTTYPE = 15;

// One parsed command. The optional texts are empty when their clause was not given; a later
// clause of a kind replaces an earlier one.
struct TRULECMD {
  std::string text;  // normalised: a ";" appended unless the text ends in ";" and blanks
  int32_t kind = 0;
  int32_t active = 0;     // 1 ACTIVE, -1 INACTIVE, 0 not given
  int32_t noDeclare = 0;  // 1 NODECLARE
  int32_t stdRule = 0;    // 1 STDRULE = 1/TRUE, -1 STDRULE = 0/FALSE, 0 not given
  std::string ruleName;
  std::string secondName;  // COPY/RENAME target, APPLY/REMOVE object path, LIST entity path
  std::optional<std::string> collection, where, perform, condition, eventId, message, description, data, entType;
  std::string declarations;  // "name = value ; " for each parameter of the last DECLARE
};

// A reply: its message type (0 none) and data.
struct TANALYZE_REPLY {
  long type = 0;
  std::vector<unsigned char> data;
};

// A 120 status record with the text cut to 127 characters.
TANALYZE_REPLY TANALYZE_StatusReply(long rc, const std::string& text);

// Parses one command text without acting: 0 with *out filled; 1 when it is refused, with
// the status reply (unknown command, or syntax error) in *error; -1 for an empty text.
int TANALYZE_ParseRuleText(const char* text, TRULECMD* out, TANALYZE_REPLY* error);

// Parses and runs one command: 0 with the reply (or none) in *reply, -1 for an empty text.
int TANALYZE_RunRuleCommand(TANALYZE* analyzer, const char* text, TANALYZE_REPLY* reply);

// Parses and runs one command of request: 0 with the built reply message (or NULL) in
// *reply, -1 for an empty text (no reply).
int TANALYZE_ParseRuleCommand(TANALYZE* analyzer, TIPC_MSG* request, const char* text, TMSG** reply);

// The actions of the statements: 0 success, -1 failure; the reply is filled in both cases.
int TANALYZE_RuleCreate(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_RuleAlter(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_RuleDelete(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_RuleCopy(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_RuleRename(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_RuleApply(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_RuleRemove(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_RuleListAll(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_RuleListEntity(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_ParmListRule(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_ParmListRuleEntity(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_ParmListEntity(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);
int TANALYZE_RuleDescribe(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply);

// Whether the statement kind changes something (and so needs the config capability).
bool TANALYZE_RuleKindChanges(int32_t kind);

// The entity commands: LIST ENTITIES into *replies (300 then 320), the others into one 120
// status. 0 or -1.
int TANALYZE_EntityCommand(TANALYZE* a, const char* text, std::vector<TANALYZE_REPLY>* replies);
// The dictionary and the result (one block of 240-byte rows) of the entities under ENTITIES.
int TANALYZE_ListEntities(HCFG db, const char* serverName, std::vector<unsigned char>* dict,
                          std::vector<unsigned char>* result);
