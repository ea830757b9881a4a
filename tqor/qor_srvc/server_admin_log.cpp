// The administrator's trail in the log: one line for each command text that changes users,
// groups, capabilities, agents or known QORs, with who sent it and what it answered.
#include <strings.h>

#include <cstring>
#include <string>

#include "tqor/server_commands.h"
#include "tqor/server_state.h"
#include "tqor/server_vlogin.h"
#include "tsl/log.h"

namespace {

bool StartsWith(const std::string& text, const char* word) {
  const size_t b = text.find_first_not_of(" \t\r\n");
  return b != std::string::npos && strncasecmp(text.c_str() + b, word, std::strlen(word)) == 0;
}

// Commands that only read (DESCRIBE, SHOW) or only echo (LOGON, LOGOFF, CONNECT, DISCONNECT)
// leave no trail; every other command of the language changes something.
bool Administrative(const std::string& text) {
  const int code = TQOR_ClassifyCommand(text.c_str());
  if ((code >= 12 && code <= 21) || code == 23 || code == 24) return true;
  if (code != TQOR_CMD_LANGUAGE) return false;
  for (const char* w : {"CREATE", "ALTER", "DELETE", "START", "STOP", "SUSPEND", "RESUME"}) {
    if (StartsWith(text, w)) return true;
  }
  // A text of several commands counts when any of them changes something.
  const size_t semi = text.find(';');
  return semi != std::string::npos && Administrative(text.substr(semi + 1));
}

std::string Result(const TMSG* reply) {
  TMSG_HEADER h{};
  if (reply == nullptr || TMSG_ReadHeader(const_cast<TMSG*>(reply), &h) != 0) return "no answer";
  if (h.type == TMSG_TYPE_RESULTDICT) return "a listing";
  const unsigned char* d = TMSG_GetDataPtr(const_cast<TMSG*>(reply));
  if (h.type != TMSG_TYPE_STATUS || d == nullptr || h.dataLength < TMSG_STATUS_BYTES) {
    return "answer of type " + std::to_string(h.type);
  }
  int32_t rc = 0;
  std::memcpy(&rc, d + 4, 4);
  std::string text(reinterpret_cast<const char*>(d + 12), strnlen(reinterpret_cast<const char*>(d + 12), 127));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return (rc == 0 ? "done: " : "failed (" + std::to_string(rc) + "): ") + text;
}

}  // namespace

void TQOR_LogAdminCommand(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, const TMSG* reply) {
  if (q == nullptr || s == nullptr || msg == nullptr) return;
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER h{};
  if (m == nullptr || TMSG_ReadHeader(m, &h) != 0 || h.type != TMSG_TYPE_COMMAND) return;
  const unsigned char* d = TMSG_GetDataPtr(m);
  if (d == nullptr || h.dataLength <= 0) return;
  const std::string text(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), static_cast<size_t>(h.dataLength)));
  if (!Administrative(text)) return;
  char user[32] = {};
  std::string who = TQOR_RequestUser(q, s, msg, user) == 0 ? std::string(user, strnlen(user, sizeof user)) : "?";
  if (s->kind == TQOR_KIND_QOR) who += " (through QOR " + std::string(s->name, strnlen(s->name, sizeof s->name)) + ")";
  std::string shown = TQOR_MaskCommandText(text);
  for (char& c : shown) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (shown.size() > 300) shown = shown.substr(0, 300) + "...";
  TSL_LogWrite(q->log, 2, "Administrative command from %s: %s => %s", who, shown, Result(reply));
}
