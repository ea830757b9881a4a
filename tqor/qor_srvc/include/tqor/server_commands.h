#pragma once
// The server's command texts: classification, dispatch (the command language itself is
// qorfiles/command_language.h), and the agent and QOR administration commands.
#include <cstdint>
#include <string>
#include <vector>

#include "qorfiles/command_language.h"
#include "qorfiles/security.h"
#include "tmsg/message.h"
#include "tqor/server.h"

struct TQOR_SESSION;

// Command codes of the classification.
inline constexpr int TQOR_CMD_UNKNOWN = -1;
inline constexpr int TQOR_CMD_LANGUAGE = 9;

int TQOR_ClassifyCommand(const char* command);
int TQOR_UnknownCommand(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_DispatchCmd(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);

// The listing text of a DESCRIBE (lines of words in angle brackets, with "TYPE=...") as the
// data of a 310 reply: the result offset, the dictionary, the result. Empty on failure.
std::string TQOR_ListingToResultDict(const std::string& text);

// The command text as the log may show it: every word that may be a password masked.
std::string TQOR_MaskCommandText(const std::string& text);
// Writes one log line for a command message that changes users, groups, capabilities,
// agents or known QORs: the user who sent it, the masked text and the reply's result.
void TQOR_LogAdminCommand(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, const TMSG* reply);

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
