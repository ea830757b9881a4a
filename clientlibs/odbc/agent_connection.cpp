// A connection's link to the query agent: the login to the QOR, the resolve of VZKQRY and
// the attach, the wait for a command's reply, and the release at disconnect.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "driver_handles.h"
#include "tmsg/queue.h"
#include "tsl/status.h"

namespace tarnodbc {
namespace {

constexpr const char* kAgentObject = "VZKQRY";

void FreeSession(Dbc* dbc, bool logoff) {
  if (dbc->session == nullptr) return;
  if (logoff) TSESS_Logoff(dbc->session, dbc->commandTimeout * 1000);
  TSESS_Free(dbc->session);
  dbc->session = nullptr;
}

// The text a login failure reports: the second entry when the stack holds more than one
// (the first is the session layer's summary), else the first.
std::string LoginFailureText(bool* timedOut) {
  const std::vector<TSL_STATUS> entries = tsl::StatusEntries();
  for (const TSL_STATUS& e : entries) {
    std::string t(e.text, strnlen(e.text, sizeof e.text));
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t.find("timed out") != std::string::npos || t.find("timeout") != std::string::npos) *timedOut = true;
  }
  std::string text = "Unknown Cause";
  const TSL_STATUS* e = entries.size() > 1 ? &entries[1] : entries.empty() ? nullptr : &entries[0];
  if (e != nullptr) text.assign(e->text, strnlen(e->text, sizeof e->text));
  TSL_ResetStatus(0);
  return text;
}

// Sends "ATTACH" and takes its answer; 0 when the agent granted it.
int Attach(Dbc* dbc) {
  static const char kAttach[] = "ATTACH";
  TMSG_CMDID id{0, 0};
  const long sent = TSESS_SendMessage(dbc->session, TMSG_TYPE_COMMAND, &id, &dbc->own, 1, &dbc->agent,
                                      static_cast<long>(sizeof kAttach), kAttach, dbc->commandTimeout * 1000);
  if (sent <= 0) {
    PostDriverError(dbc, "08001", "Error on SendMessage for Attach: " + StatusText());
    return -1;
  }
  dbc->lastCmd = id;
  TIPC_MSG* msg = TSESS_GetMessage(dbc->session, TMSGQ_BY_CMDID, &id, 1, 1, dbc->commandTimeout * 5000);
  const intptr_t v = reinterpret_cast<intptr_t>(msg);
  if (v == -1) {
    PostDriverError(dbc, "08001", "Error on GetMessage for Attach: " + StatusText());
    return -1;
  }
  if (v <= 0 && v >= -200) {
    TSL_ResetStatus(0);
    PostDriverError(dbc, "S1T00", "Timed out on ATTACH to vzkqry");
    return -1;
  }
  int rc = -1;
  TMSG* header = TSESS_GetMessageHeader(msg);
  TMSG_HEADER h{};
  if (TIPC_IsBadPointer(header) || TMSG_ReadHeader(header, &h) != 0) {
    PostDriverError(dbc, "08001", "Invalid pointer from message! " + StatusText());
  } else if (h.type == TMSG_TYPE_STATUS && (h.cmdId.session != id.session || h.cmdId.sequence != id.sequence)) {
    PostDriverError(dbc, "08001", "Invalid cmdID returned! ");
  } else if (h.type == TMSG_TYPE_STATUS) {
    TSESS_ConvertMessage(msg, nullptr, 0);
    const unsigned char* data = TSESS_GetMessageData(msg);
    TSL_STATUS entry{};
    if (data != nullptr && h.dataLength >= TMSG_STATUS_BYTES) {
      std::memcpy(&entry.location, data, 4);
      std::memcpy(&entry.rc, data + 4, 4);
      std::memcpy(&entry.errorNo, data + 8, 4);
      tsl::SetStatusText(entry, std::string_view(reinterpret_cast<const char*>(data + 12),
                                                 strnlen(reinterpret_cast<const char*>(data + 12), 128)));
    } else {
      entry.rc = -1;
    }
    if (entry.rc == 0) {
      dbc->attached = true;
      rc = 0;
    } else {
      // The agent's own words say why it refused.
      if (entry.text[0] != '\0') tsl::PushStatusEntry(entry);
      PostDriverError(dbc, "08001", "VZKQRY Attach failed! " + StatusText());
    }
  } else {
    char text[80];
    std::snprintf(text, sizeof text, "Received invalid Message type!(%d). Expected STATUS", static_cast<int>(h.type));
    PostDriverError(dbc, "08001", text);
  }
  TSESS_FreeMessage(msg);
  return rc;
}

// Sends one message to the agent and, with wait, frees its answer unread; an answer that
// does not come leaves nothing for the application to read.
void Exchange(Dbc* dbc, long type, const void* data, long length, const char* label, bool wait) {
  TMSG_CMDID id{0, 0};
  const long sent = TSESS_SendMessage(dbc->session, type, &id, &dbc->own, 1, &dbc->agent, length, data,
                                      dbc->commandTimeout * 1000);
  if (sent <= 0 || !wait) return;
  ErrorSlot scratch;
  TIPC_MSG* reply = WaitAgentReply(scratch, dbc->session, id, dbc->commandTimeout * 1000, label);
  if (reply != nullptr) TSESS_FreeMessage(reply);
}

}  // namespace

TIPC_MSG* WaitAgentReply(ErrorSlot& slot, HTSESS session, const TMSG_CMDID& cmdId, long timeoutMs,
                         const char* label) {
  TIPC_MSG* msg = TSESS_GetMessage(session, TMSGQ_BY_CMDID, &cmdId, 1, 1, timeoutMs);
  const intptr_t v = reinterpret_cast<intptr_t>(msg);
  if (v == -1) {
    PostDriverError(slot, "08001", std::string("Error on GetMessage for ") + label + ": " + StatusText());
    return nullptr;
  }
  if (v <= 0 && v >= -200) {
    PostDriverError(slot, "S1T00", std::string("Timeout on GetMessage for ") + label + ": " + StatusText());
    return nullptr;
  }
  return msg;
}

int ConnectToAgent(Dbc* dbc, const std::string& connect, const std::string& uid, const std::string& pwd,
                   const std::string& dsn) {
  // A connect reads its failure texts from the status stack, which is the process's: a
  // connect on another thread would clear them in between, so connects run one at a time.
  static std::mutex connecting;
  const std::lock_guard<std::mutex> one(connecting);
  dbc->login = TSESS_LOGIN{};
  std::snprintf(dbc->login.loginId, sizeof dbc->login.loginId, "%s", uid.c_str());
  std::snprintf(dbc->login.password, sizeof dbc->login.password, "%s", pwd.c_str());
  TSL_ResetStatus(0);
  HTSESS s = TSESS_Allocate();
  if (TIPC_IsBadPointer(s)) {
    PostDriverError(dbc, "S1001", "TSESS_Allocate Failed!");
    std::memset(&dbc->login, 0, sizeof dbc->login);
    return -1;
  }
  dbc->session = s;
  const int login = TSESS_Login(s, connect.c_str(), &dbc->login, TSESS_LOGIN_CLIENT, dbc->loginTimeout * 1000);
  // The password is not kept once the QOR has answered.
  std::memset(dbc->login.password, 0, sizeof dbc->login.password);
  if (login < 0) {
    FreeSession(dbc, false);
    // A login that ran out of time says so by its state; every other failure is 08001.
    bool timedOut = login == -2;
    const std::string why = LoginFailureText(&timedOut);
    PostDriverError(dbc, timedOut ? "S1T00" : "08001", "Connection for " + uid + " failed: " + why);
    return -1;
  }
  TSESS_CopyOwnAddress(s, &dbc->own);
  if (TSESS_ResolveObject(s, kAgentObject, &dbc->agent, dbc->commandTimeout * 1000) != 0) {
    PostDriverError(dbc, "08001", "Error on ResolveObject: " + StatusText());
    FreeSession(dbc, true);
    return -1;
  }
  if (Attach(dbc) != 0) {
    FreeSession(dbc, true);
    return -1;
  }
  dbc->connected = true;
  dbc->uid = uid.substr(0, kUidMax);
  dbc->dsn = dsn.substr(0, kDsnMax);
  return 0;
}

}  // namespace tarnodbc

extern "C" SQLRETURN SQL_API SQLDisconnect(SQLHDBC hdbc) {
  if (hdbc == nullptr) return SQL_INVALID_HANDLE;
  auto* dbc = static_cast<tarnodbc::Dbc*>(hdbc);
  for (tarnodbc::Stmt*& st : dbc->stmts) {
    if (st != nullptr) tarnodbc::DropStatement(st);
    st = nullptr;
  }
  dbc->connected = false;
  if (dbc->session != nullptr) {
    if (dbc->attached) {
      // DETACH is answered; RELEASE (which also closes what this connection left open on
      // the agent) is not, so the driver does not wait out the command time-out for it
      // (the session and its queue go right after).
      tarnodbc::Exchange(dbc, TMSG_TYPE_DETACH, nullptr, 0, "Detach", true);
      static const char kRelease[] = "RELEASE";
      tarnodbc::Exchange(dbc, TMSG_TYPE_COMMAND, kRelease, sizeof kRelease, "Release", false);
    }
    dbc->attached = false;
    TSESS_Logoff(dbc->session, dbc->commandTimeout * 1000);
    TSESS_Free(dbc->session);
    dbc->session = nullptr;
  }
  TSL_ResetStatus(0);
  return SQL_SUCCESS;
}
