#pragma once
// The command language over a security store: its parse, the capability check of what a
// text runs, and the actions on users, groups and capabilities (the other statements are
// echoed). The server runs it for its sessions, secadmin on a store directly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qorfiles/security.h"

// The answer of one parse: the text (at most 511 characters, the last write wins) and
// whether the command that wrote it was refused or failed.
struct TQOR_ANSWER {
  std::string text;
  bool failed = false;
  void Set(const std::string& t, bool isFailure);
};
inline constexpr size_t TQOR_ANSWER_MAX = 511;
inline constexpr size_t TQOR_COMMAND_MAX = 510;

// 0 parsed to the end (with or without syntax errors), 1 the parse gave up, -1 empty text.
// *answer is a new text for free().
int TQOR_ParseCommand(TSEC_CONTEXT* sec, const char* command, char** answer);
int TQOR_ParseCommandText(TSEC_CONTEXT* sec, const char* command, TQOR_ANSWER* answer);

// The capability checks of the language read the statements that its parser runs, in the
// order it runs them, from the same parse: a text is split into statements by nothing else.
enum class TQOR_NEED {
  Admin,        // the administrator capability
  User,         // the user capability (DESCRIBE)
  OwnPassword,  // the user capability, and the subject is the caller (ALTER USER with one PASSWORD only)
};
struct TQOR_STATEMENT {
  TQOR_NEED need = TQOR_NEED::Admin;
  std::string command;  // "ALTER USER", ...; for a syntax error its message
  std::string subject;  // the name the command acts on
  bool runs = false;    // false: a syntax error, which runs nothing
};
// Who a text acts for: the user's name and the mask of its own record.
struct TQOR_CALLER {
  std::string user;
  uint32_t mask = 0;
};
// The steps of a text in run order (the result as TQOR_ParseCommandText).
int TQOR_PlanCommandText(const char* command, std::vector<TQOR_STATEMENT>* statements);
// 0 when the caller may run every step; -1 with "Capability lacking ..." pushed. An
// administrator may run everything; anyone else only whole statements within his rights.
int TQOR_CheckStatements(const std::vector<TQOR_STATEMENT>& statements, const TQOR_CALLER& caller);
// Parses once, checks every step against caller (NULL: no check) and runs the text only
// when all pass; TQOR_PARSE_REFUSED (nothing ran, the answer says so) when one does not.
inline constexpr int TQOR_PARSE_REFUSED = -2;
int TQOR_ParseCommandAs(TSEC_CONTEXT* sec, const char* command, const TQOR_CALLER* caller, TQOR_ANSWER* answer);
void TQOR_SyntaxError(TQOR_ANSWER* answer, const char* message, const std::string& last);

// Users, groups and capabilities. Names are lowered; the answer gets the reply text.
int TQOR_CreateUser(TSEC_CONTEXT* sec, const char* name, const char* password, const char* options, TQOR_ANSWER* a);
int TQOR_AlterUser(TSEC_CONTEXT* sec, const char* name, const char* options, TQOR_ANSWER* a);
int TQOR_DeleteUser(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a);
int TQOR_DescribeUser(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a);
int TQOR_ListUsers(TSEC_CONTEXT* sec, TQOR_ANSWER* a);
int TQOR_CreateGroup(TSEC_CONTEXT* sec, const char* name, const char* caps, TQOR_ANSWER* a);
int TQOR_AlterGroup(TSEC_CONTEXT* sec, const char* name, const char* caps, TQOR_ANSWER* a);
int TQOR_DeleteGroup(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a);
int TQOR_DescribeGroup(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a);
int TQOR_ListGroups(TSEC_CONTEXT* sec, TQOR_ANSWER* a);
int TQOR_CreateCap(TSEC_CONTEXT* sec, const char* name, long bit, TQOR_ANSWER* a);
int TQOR_AlterCap(TSEC_CONTEXT* sec, const char* name, long bit, TQOR_ANSWER* a);
int TQOR_DeleteCap(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a);
int TQOR_DescribeCap(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a);
int TQOR_DescribeCapBit(TSEC_CONTEXT* sec, long bit, TQOR_ANSWER* a);
int TQOR_ListCaps(TSEC_CONTEXT* sec, TQOR_ANSWER* a);
// 0 and the mask; otherwise the failing lookup's result (1 not found, -1), *badWord the word.
int TSEC_CapMask(TSEC_CONTEXT* sec, const char* list, uint32_t* mask, std::string* badWord = nullptr);
