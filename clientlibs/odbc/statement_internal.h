#pragma once
// What the statement, result and catalog calls share.
#include <string>
#include <vector>

#include "driver_handles.h"

namespace tarnodbc {

struct StatusAnswer {
  bool ok = false;
  long code = 0;
  std::string text;
};

// The code and text of a STATUS (120) or STATUSARRAY (122), converted first.
StatusAnswer ReadStatus(TIPC_MSG* msg, long type);
// Sends a command from the statement's address; 0, or -1 with 08001 posted.
int SendCommand(Stmt* st, const std::string& text, const char* label);
SQLRETURN CheckConnection(Stmt* st);
SQLRETURN Prepare(Stmt* st, const std::string& statement);
SQLRETURN Execute(Stmt* st);
void ResetStatement(Stmt* st);
void ReleaseResult(Stmt* st);
std::string TextArg(const SQLCHAR* text, SQLINTEGER length);
// Whether a dictionary's columns lie within its bytes.
bool DictFits(const std::vector<unsigned char>& dict);
// Checks a result's blocks against its length and records where they lie; false when one
// does not fit.
bool IndexBlocks(Stmt* st);

}  // namespace tarnodbc
