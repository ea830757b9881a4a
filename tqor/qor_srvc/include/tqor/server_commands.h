#pragma once
// The server's command texts: classification, the command language and its actions (users,
// groups, capabilities and the echo commands), and the agent and QOR administration
// commands.
#include <cstdint>
#include <string>
#include <vector>

#include "tmsg/message.h"
#include "tqor/security.h"
#include "tqor/server.h"

struct TQOR_SESSION;

// Command codes of the classification.
inline constexpr int TQOR_CMD_UNKNOWN = -1;
inline constexpr int TQOR_CMD_LANGUAGE = 9;

int TQOR_ClassifyCommand(const char* command);
int TQOR_UnknownCommand(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_DispatchCmd(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);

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

// The listing text of a DESCRIBE (lines of words in angle brackets, with "TYPE=...") as the
// data of a 310 reply: the result offset, the dictionary, the result. Empty on failure.
std::string TQOR_ListingToResultDict(const std::string& text);

// The command text as the log may show it: every word that may be a password masked.
std::string TQOR_MaskCommandText(const std::string& text);
// Writes one log line for a command message that changes users, groups, capabilities,
// agents or known QORs: the user who sent it, the masked text and the reply's result.
void TQOR_LogAdminCommand(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, const TMSG* reply);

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

// Agent and QOR administration (codes 12 to 21).
int TQOR_CmdStartAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdStopAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdCreateAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdAlterAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdDeleteAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdCreateQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdAlterQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdDeleteQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdStartQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdStopQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);

// The user a request acts as (see TQOR_RequestIsAdmin) and its mask: 0, or -1 with the
// reason pushed (no such user, no virtual login behind a request of another QOR).
int TQOR_RequestCaller(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TQOR_CALLER* caller);

// 1 when the user a request acts as (the session's user, or for a request over an inter-QOR
// session the user of its sender's virtual login) holds the admin bit in its own mask.
// msg may be NULL: the session's own user; an inter-QOR session then has none.
int TQOR_RequestIsAdmin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);
