// One message of a session: routing by its first destination and, for messages to the
// server itself, handling by type.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server_sessions_internal.h"
#include "tqor/server_commands.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

using tqor::Name;

namespace {

bool AllowedBeforeLogin(long type) {
  switch (type) {
    case TMSG_TYPE_AGENTLOGIN:
    case TMSG_TYPE_QORLOGIN:
    case TMSG_TYPE_QORLOGIN_RTN:
    case TMSG_TYPE_LOGIN:
    case TMSG_TYPE_LOGOFF:
    case TMSG_TYPE_STATUS:
    case TMSG_TYPE_QORPING:
    case TMSG_TYPE_CONNECT:
    case TMSG_TYPE_ENCRYPT:
    case TMSG_TYPE_DISCONNECT:
      return true;
    default:
      return false;
  }
}

// The session is removed for it; the removal writes the reason.
int NotLoggedIn(HTQOR q, long location, const char* text) {
  (void)q;
  TSL_PushStatus(location, -1, 0, "%s", text);
  return -1;
}

// The status record of a 120 as text for the log ("lRc = %ld: %s").
void LogStatus(HTQOR q, TIPC_MSG* msg) {
  TMSG_ConvertData(TMSG_GetHeader(msg));
  long length = 0;
  const unsigned char* data = tqor::Data(msg, &length);
  if (data == nullptr || length < TMSG_STATUS_BYTES) return;
  int32_t rc = 0;
  std::memcpy(&rc, data + 4, 4);
  TSL_LogWrite(q->log, 2, "lRc = %ld: %s", static_cast<long>(rc),
               tqor::Text(reinterpret_cast<const char*>(data + 12), 128));
}

// A message addressed to another session of this server: sent on to it unchanged.
int ForwardLocal(HTQOR q, TQOR_SESSION* s, TMSG* m, const TMSG_HEADER& hd, const TMSG_TRIPLE& to) {
  (void)s;
  const long slot = TQOR_FindSessionById(q, to.w[1]);
  TQOR_SESSION* target = tqor::LiveSession(q, slot);
  if (target == nullptr) {
    if (hd.type != TMSG_TYPE_STATUS)
      TSL_PushStatus(15240040, -1, 0, "Could not find session with message (%ld) from qor (%ld)!",
                     static_cast<long>(hd.type), static_cast<long>(hd.sender.w[0]));
    return 0;
  }
  const std::string targetName = Name(target);
  if (TQOR_SendMessage(q, target, m, nullptr, 1000) <= 0)
    TSL_PushStatus(15240050, -1, 0, "Could not forward message (%ld) from qor (%ld) to session %s!",
                   static_cast<long>(hd.type), static_cast<long>(hd.sender.w[0]), targetName);
  return 0;
}

// An agent asks the QOR of a remote sender who that sender is (600, the sender's triple as
// data): it may, without a virtual login of its own, when the sender talks to this server
// through one.
bool ResolvesVisitingUser(HTQOR q, const TQOR_SESSION* s, TIPC_MSG* msg, const TMSG_HEADER& hd, const TMSG_TRIPLE& to) {
  if (hd.type != TMSG_TYPE_USERRESOLVE || s->kind != TQOR_KIND_AGENT || to.w[1] != 0) return false;
  long length = 0;
  const unsigned char* d = tqor::Data(msg, &length);
  if (d == nullptr || length < 12) return false;
  const int32_t w[2] = {tsl::LoadOrdered32(d, 0, hd.byteOrder == 1), tsl::LoadOrdered32(d, 4, hd.byteOrder == 1)};
  return w[0] == to.w[0] && TQOR_FindVLoginFrom(q, w[1], w[0]) >= 0;
}

// A message addressed to another QOR: sent on over the session to that QOR.
int ForwardRemote(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG* m, const TMSG_HEADER& hd, const TMSG_TRIPLE& to,
                  TMSG** reply) {
  const bool isStatus = hd.type == TMSG_TYPE_STATUS || hd.type == TMSG_TYPE_STATUSARRAY;
  char qorName[32] = {};
  const auto sendRelease = [&]() {
    if (tqor::SendRelease(q, s, to, hd.sender, &hd.cmdId) != 0)
      TSL_LogWrite(q->log, 2, "Error sending release message to session %s", Name(s));
  };
  if (TQOR_GetQorNameById(q, to.w[0], qorName) != 0) {
    if (!isStatus) sendRelease();
    return 0;
  }
  const std::string other = tqor::Text(qorName, sizeof qorName);
  if (TQOR_PingQorSession(q, qorName) != 0) {
    if (isStatus) return 0;
    const int link = TQOR_LoginQorFor(q, s, qorName);
    // Under way: the message is handled again when the login ended.
    if (link == 1) return 0;
    if (link != 0) {
      TSL_LogWrite(q->log, 2, "Request for qor connection with %s failed.", other);
      sendRelease();
      const std::string text = "Request for " + tqor::Text(q->qorName, sizeof q->qorName) + "-" + other +
                               " qor connection failed.";
      TQOR_PrepareStatus(q, s, msg, reply, -1, text.c_str());
      return 0;
    }
  }
  if (TQOR_FindVLoginTo(q, hd.sender.w[1], to.w[0]) < 0 && TQOR_FindVLoginFrom(q, to.w[1], to.w[0]) < 0 &&
      !ResolvesVisitingUser(q, s, msg, hd, to)) {
    if (TQOR_AutoVLogin(q, s, msg, reply) != 0 && *reply != nullptr)
      TSL_PushStatus(15240060, -1, 0, "TQOR_ProcessMessage: Unable to send msg");
    return 0;
  }
  tqor::SetWord(m, tqor::kWordSenderQor, static_cast<int32_t>(q->qorId));
  tqor::SetWord(m, tqor::kWordSenderSession, s->sessionId);
  char name[32] = {};
  if (TQOR_GetQorNameById(q, to.w[0], name) != 0) {
    TSL_PushStatus(15240070, -1, 0, "Destination qor's ID not resolved!");
    const std::string text = "Qor (" + std::to_string(to.w[0]) + ") not available";
    TQOR_PrepareStatus(q, s, msg, reply, -1, text.c_str());
    return 0;
  }
  const std::string text = "Qor (" + tqor::Text(name, sizeof name) + ", " + std::to_string(to.w[0]) + ") not available";
  TQOR_SESSION* link = tqor::LiveSession(q, TQOR_FindQorSession(q, name));
  if (link == nullptr) {
    TSL_PushStatus(15240080, -1, 0, "InterQOR session not found by name!");
    TQOR_PrepareStatus(q, s, msg, reply, -1, text.c_str());
    return 0;
  }
  // What an answer needs is kept: the header goes out in network order.
  TMSG_HEADER sent = hd;
  sent.sender.w[0] = static_cast<int32_t>(q->qorId);
  sent.sender.w[1] = s->sessionId;
  if (TMSG_SendMessage(link->queue, m, 1000) <= 0) {
    TSL_PushStatus(15240090, -1, 0, "TQOR_ProcessMessage: Unable to send message!");
    link->bad = 1;
    const TMSG_TRIPLE own{{static_cast<int32_t>(q->qorId), 0, 0}};
    *reply = tqor::BuildStatusMessage(TMSG_TYPE_STATUS, &hd.cmdId, own, sent.sender, -1, text);
  }
  return 0;
}

// 118: a remote session has gone.
void HandleVLogout(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  if (s->kind != TQOR_KIND_QOR) {
    TSL_LogWrite(q->log, 2, "VLOGOUT from %s session %s ignored: only another QOR may send it",
                 TQOR_KindWord(s->kind), Name(s));
    return;
  }
  long length = 0;
  const unsigned char* data = tqor::Data(msg, &length);
  if (data == nullptr || length <= 12) return;
  const std::string text = tqor::Text(reinterpret_cast<const char*>(data + 12), static_cast<size_t>(length - 12));
  long remoteQor = 0, remoteSession = 0;
  if (std::sscanf(text.c_str(), "%ld:%ld", &remoteQor, &remoteSession) != 2) return;
  if (remoteQor != s->peerQorId) {
    TSL_LogWrite(q->log, 2, "VLOGOUT from qor %s for qor (%ld) ignored", Name(s), remoteQor);
    return;
  }
  if (TQOR_HandleVLogout(q, remoteQor, remoteSession) != 0)
    TSL_LogWrite(q->log, 2, "Failed in removing virtual login from qor (%ld)!", remoteQor);
  const TMSG_TRIPLE from{{static_cast<int32_t>(remoteQor), static_cast<int32_t>(remoteSession), 0}};
  bool failed = false;
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    TQOR_SESSION* r = tqor::LiveSession(q, i);
    if (r == nullptr || r->kind == TQOR_KIND_QOR || !r->loggedIn) continue;
    const TMSG_TRIPLE to{{static_cast<int32_t>(q->qorId), r->sessionId, 0}};
    if (tqor::SendRelease(q, r, from, to, nullptr) != 0) failed = true;
  }
  if (failed)
    TSL_LogWrite(q->log, 2, "Failed in releasing sessions of remote session (%ld,%ld)!", remoteQor, remoteSession);
}

// 999: the session ends.
void HandleDisconnect(HTQOR q, TQOR_SESSION* s) {
  const std::string name = Name(s);
  if (TQOR_SendReleaseNotices(q, s) != 0 || TQOR_RemoveSession(q, s, 0) != 0)
    TSL_LogWrite(q->log, 2, "Failed in removing session (%s)!", name);
}

}  // namespace

int TQOR_ProcessMessage(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  if (q == nullptr || s == nullptr) return -1;
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &hd) != 0) {
    TSL_PushStatus(15240010, -1, 0, "Could not get Msg Pointer from Msg Handle!");
    TSL_PrintStatusToLog(q->log, 1, 1);
    return -1;
  }
  const TMSG_TRIPLE to = tqor::FirstDestination(m);
  if (to.w[0] < 0 || hd.sender.w[0] < 0) {
    TSL_PushStatus(to.w[0] < 0 ? 15240020 : 15240030, -1, 0,
                   to.w[0] < 0 ? "Bad 'To' object received processing session %s!"
                               : "Bad 'From' object received processing session %s!",
                   Name(s));
    TSL_PrintStatusToLog(q->log, 1, 1);
    return 0;
  }
  // The sender is who the connection is: a client or agent speaks only for itself, another
  // QOR only with its own id.
  if (s->kind == TQOR_KIND_QOR && s->loggedIn) {
    if (hd.sender.w[0] != s->peerQorId) {
      TSL_LogWrite(q->log, 1, "Message (%ld) from qor session %s with the QorID %ld of another QOR dropped",
                   static_cast<long>(hd.type), Name(s), static_cast<long>(hd.sender.w[0]));
      return 0;
    }
  } else {
    hd.sender.w[0] = static_cast<int32_t>(q->qorId);
    hd.sender.w[1] = s->sessionId;
    tqor::SetWord(m, tqor::kWordSenderQor, hd.sender.w[0]);
    tqor::SetWord(m, tqor::kWordSenderSession, hd.sender.w[1]);
  }
  const long type = hd.type;
  const bool here = to.w[0] == 0 || to.w[0] == static_cast<int32_t>(q->qorId);
  TMSG* reply = nullptr;
  int rc = 0;
  bool loggedOff = false;

  if (here && to.w[1] != 0 && to.w[1] != hd.sender.w[1]) {
    if (!s->loggedIn) return NotLoggedIn(q, 15240320, "Disconnect: Not logged in and sent pass through message!");
    return ForwardLocal(q, s, m, hd, to);
  }
  // Every other handler may give sessions work that no descriptor reports (messages read
  // and queued during an exchange with another QOR, a link marked bad): the loop then
  // looks at every session before it waits. A message passed on above gives none: its
  // answer comes through the target's connection, and a target that failed is removed,
  // which asks for the same look.
  q->wait.activity = true;
  // (Not made for the messages passed through above: they are most of the traffic.)
  const std::string name = Name(s);
  if (!here) {
    if (!s->loggedIn) return NotLoggedIn(q, 15240320, "Disconnect: Not logged in and sent pass through message!");
    ForwardRemote(q, s, msg, m, hd, to, &reply);
  } else if (to.w[1] != 0) {
    // A message to itself comes back to it.
    if (!s->loggedIn) return NotLoggedIn(q, 15240320, "Disconnect: Not logged in and sent pass through message!");
    if (type == TMSG_TYPE_STATUS) TMSG_ConvertData(m);
    if (TQOR_SendMessage(q, s, m, nullptr, 1000) <= 0) TSL_PushStatus(15240340, -1, 0, "Error on TQOR_SendMessage!");
    return 0;
  } else {
    if (!s->loggedIn && !AllowedBeforeLogin(type)) {
      switch (type) {
        case TMSG_TYPE_ENUMOBJNAMES:
          return NotLoggedIn(q, 15240190, "Disconnect: Not logged in and sent EnumObjNames message type!");
        case TMSG_TYPE_RESOLVE:
          return NotLoggedIn(q, 15240170, "Disconnect: Not logged in, sent ResolveObject message type!");
        case TMSG_TYPE_SHUTDOWN:
          return NotLoggedIn(q, 15240110, "Disconnect: Not logged in and sent Shutdown message type!");
        default:
          return NotLoggedIn(q, 15240310, "Disconnected Session: Not logged in and sent bad message type!");
      }
    }
    switch (type) {
      case TMSG_TYPE_AGENTLOGIN:
      case TMSG_TYPE_LOGIN: {
        const int login = LoginSession(q, s, msg, &reply);
        // Its password is checked off the loop: the login is handled again with the verdict.
        if (login == 0 && s->parkRequest) break;
        if (login != 0) {
          TSL_PushStatus(15240210, -1, 0, "Disconnect: Error on LoginSession for Session %s!", Name(s));
          TSL_PrintStatusToLog(q->log, 1, 1);
          rc = -1;
        } else if (!s->loggedIn) {
          TSL_PushStatus(15240220, -1, 0, "Disconnect: Login Failed for %s!", Name(s));
          TSL_PrintStatusToLog(q->log, 1, 1);
          rc = -1;
        } else {
          TSL_PushStatus(15240230, 0, 0, "Login for %s %s!", TQOR_KindWord(s->kind), Name(s));
          TSL_PrintStatusToLog(q->log, 4, 1);
        }
        break;
      }
      case TMSG_TYPE_QORLOGIN:
        return tqor::HandleQorLogin(q, s, msg);
      case TMSG_TYPE_QORLOGIN_RTN:
        TMSG_ConvertData(m);
        break;
      case TMSG_TYPE_LOGOFF: {
        TSL_PushStatus(15240270, 0, 0, "Logoff for %s %s!", TQOR_KindWord(s->kind), name);
        TSL_PrintStatusToLog(q->log, 5, 1);
        if (s->kind != TQOR_KIND_QOR && TQOR_EndSessionVLogins(q, s) != 0) {
          TSL_PushStatus(15240280, -1, 0, "Disconnect: Error in removing virtual logins for session %s", name);
          rc = -1;
          break;
        }
        if (PrepareLogoffRtnMsg(q, s, msg, &reply) != 0) {
          TSL_PushStatus(15240290, -1, 0, "Disconnect:Error on LoginSession for %s!", name);
          rc = -1;
          break;
        }
        if (s->loggedIn) {
          TSL_PushStatus(15240300, -1, 0, "Disconnect:Logoff Failed for %s!", name);
          rc = -1;
          break;
        }
        loggedOff = true;
        break;
      }
      case TMSG_TYPE_AUTOVLOGIN:
        TQOR_HandleAutoVLogin(q, s, msg, &reply);
        break;
      case TMSG_TYPE_AUTOVLOGIN_RTN:
        if (s->kind == TQOR_KIND_QOR) TQOR_HandleAutoVLoginRtn(q, s, msg);
        else TSL_LogWrite(q->log, 2, "Got a TMSG_TYPE_AUTOVLOGIN_RTN msg for a non-InterQOR session!!!");
        break;
      case TMSG_TYPE_CREDENTIALS_RTN:
        if (s->kind == TQOR_KIND_CLIENT) TQOR_HandleCredentialsRtn(q, s, msg);
        break;
      case TMSG_TYPE_VLOGIN:
        TQOR_HandleVLogin(q, s, msg, &reply);
        break;
      case TMSG_TYPE_VLOGIN_RTN:
        TQOR_RelayVLoginRtn(q, s, msg);
        break;
      case TMSG_TYPE_VLOGOUT:
        HandleVLogout(q, s, msg);
        break;
      case TMSG_TYPE_STATUS:
        LogStatus(q, msg);
        break;
      case TMSG_TYPE_ENUMOBJNAMES:
        if (EnumObjNames(q, s, msg, &reply) != 0) {
          TSL_PushStatus(15240200, -1, 0, "Disconnect: Error on EnumObjNames for Session %s!", name);
          rc = -1;
        }
        break;
      case TMSG_TYPE_QORPING:
        break;
      case TMSG_TYPE_PING_RTN:
        if (s->kind == TQOR_KIND_AGENT) TQOR_AgentPingReturn(q, s);
        break;
      case TMSG_TYPE_RESOLVE:
        if (ResolveObject(q, s, msg, &reply) != 0) {
          TSL_PushStatus(15240180, -1, 0, "Disconnect: Error on ResolveObject for Session %s!", name);
          rc = -1;
        }
        break;
      case TMSG_TYPE_CONNECT:
        return tqor::HandleConnect(q, s, msg);
      case TMSG_TYPE_ENCRYPT:
        return tqor::HandleEncrypt(q, s, msg);
      case TMSG_TYPE_SHUTDOWN:
        if (TQOR_Shutdown(q, s, msg, &reply) != 0) rc = -1;
        break;
      case TMSG_TYPE_RCOMMAND:
        TQOR_RelayRCommandStatus(q, s, msg);
        break;
      case TMSG_TYPE_COMMAND:
        TQOR_DispatchCommand(q, s, msg, &reply);
        // A parked command is logged when it is handled again.
        if (!s->parkRequest) TQOR_LogAdminCommand(q, s, msg, reply);
        break;
      case TMSG_TYPE_USERRESOLVE:
        TQOR_HandleUserResolve(q, s, msg, &reply);
        break;
      case TMSG_TYPE_INSTALLSERVER:
        tqor::HandleInstallServer(q, s, msg, &reply);
        break;
      case TMSG_TYPE_INSTALLSERVER_RTN:
        TSL_LogWrite(q->log, 2, "Received INSTALLSERVER_RTN msg from %s", name);
        break;
      case TMSG_TYPE_INSTALLCANCEL:
        tqor::HandleInstallCancel(q, s, msg, &reply);
        break;
      case TMSG_TYPE_INSTALLCANCEL_RTN:
        TSL_LogWrite(q->log, 2, "Received INSTALLCANCEL_RTN msg from %s", name);
        break;
      case TMSG_TYPE_REQUESTINSTALL_RTN:
        tqor::HandleRequestInstallRtn(q, s, msg);
        break;
      case TMSG_TYPE_DISCONNECT:
        HandleDisconnect(q, s);
        return 0;
      default:
        break;
    }
  }
  if (reply != nullptr) {
    const int sent = s->inUse ? TQOR_SendMessage(q, s, reply, nullptr, 1000) : -1;
    TMSG_Free(reply);
    if (sent <= 0 && rc == 0) {
      TSL_PushStatus(15240350, -1, 0, "Error on TQOR_SendMessage for result message!");
      return -1;
    }
  }
  if (rc != 0) return -1;
  if (loggedOff && s->inUse) {
    if (TQOR_SendReleaseNotices(q, s) != 0) {
      TSL_PushStatus(15240360, -1, 0, "Error Notifying Agents of Session %s removal!", name);
      return -1;
    }
    if (TQOR_RemoveSession(q, s, 0) != 0) {
      TSL_PushStatus(15240370, -1, 0, "Disconnect:Logoff Failed for Session %s!", name);
      return -1;
    }
    TSL_PushStatus(15240380, 0, 0, "Disconnect:Logoff Succeeded for Session %s!", name);
    TSL_PrintStatusToLog(q->log, 2, 1);
  }
  return 0;
}
