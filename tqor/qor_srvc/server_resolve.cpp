// Object resolution (200), name enumeration (160) and the installation relay (700-705).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server_sessions_internal.h"
#include "tqor/server_commands.h"
#include "tsl/status.h"

using tqor::Name;

namespace {

constexpr size_t kQorPart = 31;
constexpr size_t kAgentPart = 31;
constexpr size_t kObjectPart = 119;
constexpr size_t kMaxListed = 20;

// The first word of a text (up to 255 characters), ended by any of seps.
std::string FirstWord(const std::string& text, const char* seps, size_t* end = nullptr) {
  size_t p = 0;
  while (p < text.size() && std::strchr(seps, text[p]) != nullptr) ++p;
  size_t e = p;
  while (e < text.size() && std::strchr(seps, text[e]) == nullptr) ++e;
  if (end != nullptr) *end = e;
  std::string w = text.substr(p, e - p);
  if (w.size() > 255) w.resize(255);
  return w;
}

std::string DataText(TIPC_MSG* msg) {
  long length = 0;
  const unsigned char* data = tqor::Data(msg, &length);
  if (data == nullptr) return "";
  return tqor::Text(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
}

TMSG_TRIPLE Own(HTQOR q, int32_t session = 0) { return TMSG_TRIPLE{{static_cast<int32_t>(q->qorId), session, 0}}; }

std::string QorName(HTQOR q) { return tqor::Text(q->qorName, sizeof q->qorName); }

TQOR_AGENT* AgentOf(HTQOR q, long slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= q->agents.size()) return nullptr;
  return &q->agents[static_cast<size_t>(slot)];
}

int Status(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply, const std::string& text, long location) {
  if (TQOR_PrepareStatus(q, s, msg, reply, -1, text.c_str()) != 0) {
    TSL_PushStatus(location, -1, 0, "Error in preparing status msg for session %s (%ld)", Name(s),
                   static_cast<long>(s->sessionId));
    TSL_LogWrite(q->log, 2, "Error in preparing status message");
    return -1;
  }
  return 0;
}

int ResolveReply(HTQOR q, TQOR_SESSION* s, const TMSG_HEADER& hd, const TMSG_TRIPLE& from,
                 const std::vector<TMSG_TRIPLE>& list, TMSG** reply, long location) {
  std::vector<int32_t> words;
  for (const auto& t : list) words.insert(words.end(), {t.w[0], t.w[1], t.w[2]});
  *reply = TMSG_BuildMessage(TMSG_TYPE_RESOLVERTN, &hd.cmdId, nullptr, &from, 1, &hd.sender,
                             static_cast<long>(words.size() * 4), words.empty() ? nullptr : words.data());
  if (TIPC_IsBadPointer(*reply)) {
    *reply = nullptr;
    TSL_PushStatus(location, -1, 0, "Error in preparing RESOLVOBJECT_RTN msg --> session %s (%ld)", Name(s),
                   static_cast<long>(s->sessionId));
    TSL_LogWrite(q->log, 2, "Error in preparing RESOLVEOBJECT_RTN message");
    return -1;
  }
  return 0;
}

// The requester's outgoing virtual login to QOR otherId, so that the other QOR takes the
// answers of its agents to the requester. An active one is kept as it is: asking again
// would only repeat the round trip and overwrite the credentials of a VLOGINTO still
// waiting for its answer. 0, or -1 when no entry could be added.
int EnsureVLogin(HTQOR q, TQOR_SESSION* s, long otherId) {
  if (TQOR_FindVLoginTo(q, s->sessionId, otherId) >= 0) return 0;
  unsigned char credentials[96] = {};
  TQOR_CopyField(reinterpret_cast<char*>(credentials), 32, Name(s).c_str());
  const TMSG_TRIPLE who = Own(q, s->sessionId);
  const long index = TQOR_AddVLoginTo(q, &who, credentials, otherId);
  if (index < 0 || static_cast<size_t>(index) >= q->vlogins.size()) return -1;
  q->vlogins[static_cast<size_t>(index)].active = 1;
  if (TQOR_RequestAutoVLogin(q, s, otherId, index, -1) != 0) {
    // Nothing went to the other QOR: an entry marked active would let later messages pass
    // without the login they need, so it waits for their own automatic login instead.
    TSL_PrintStatusToLog(q->log, 1, 1);
    TSL_LogWrite(q->log, 2, "Automatic virtual login of %s to qor (%ld) for resolving object not requested", Name(s),
                 otherId);
    if (static_cast<size_t>(index) < q->vlogins.size()) q->vlogins[static_cast<size_t>(index)].active = 0;
  }
  return 0;
}

int ResolveRemote(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply, const std::string& other) {
  const std::string failed = "Request for " + QorName(q) + "-" + other + " qor connection failed.";
  const int login = TQOR_LoginQorFor(q, s, other.c_str());
  // Under way: the request is handled again when the login ended.
  if (login == 1) return 0;
  if (login != 0) {
    TSL_LogWrite(q->log, 2, "%s", failed);
    return Status(q, s, msg, reply, failed, 15215010);
  }
  long otherId = 0;
  if (TQOR_GetQorIdByName(q, other.c_str(), &otherId) != 0) {
    const std::string text = "Could not find ID for QOR name " + other;
    TSL_LogWrite(q->log, 2, "%s", text);
    return Status(q, s, msg, reply, text, 15215020);
  }
  if (EnsureVLogin(q, s, otherId) != 0) {
    const std::string text = "Could not add virtual login " + QorName(q) + "-" + other;
    TSL_PrintStatusToLog(q->log, 1, 1);
    TSL_LogWrite(q->log, 2, "%s", text);
    return Status(q, s, msg, reply, text, 15215025);
  }
  TQOR_SESSION* link = tqor::LiveSession(q, TQOR_FindQorSession(q, other.c_str()));
  if (link == nullptr)
    return Status(q, s, msg, reply, QorName(q) + ": Unable to find InterQOR session " + other + "!", 15215030);
  // The other QOR resolves the path itself and answers the requester.
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  TMSG_ReadHeader(m, &hd);
  unsigned char* base = reinterpret_cast<unsigned char*>(m);
  const int32_t zero = 0;
  std::memcpy(base + 56, &zero, 4);
  if (TMSG_SendMessage(link->queue, m, 1000) <= 0) {
    const std::string text = "Unable to send message to qor " + other + "!";
    const TMSG_TRIPLE own = Own(q);
    *reply = tqor::BuildStatusMessage(TMSG_TYPE_STATUS, &hd.cmdId, own, hd.sender, -1, text);
    link->bad = 1;
  }
  return 0;
}

}  // namespace

void TQOR_SplitObjectPath(const char* path, char* qorPart, char* agentPart, char* objectPart) {
  if (qorPart != nullptr) *qorPart = 0;
  if (agentPart != nullptr) *agentPart = 0;
  if (objectPart != nullptr) *objectPart = 0;
  if (path == nullptr || qorPart == nullptr || agentPart == nullptr || objectPart == nullptr) return;
  const std::string text = FirstWord(std::string(path, strnlen(path, 4096)), " \t");
  const size_t p1 = text.find('.');
  const std::string qor = text.substr(0, p1);
  std::string agent, object;
  if (p1 != std::string::npos) {
    const size_t p2 = text.find('.', p1 + 1);
    agent = text.substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1);
    if (p2 != std::string::npos) object = text.substr(p2 + 1);
  }
  // Parts are cut to their widths.
  TQOR_CopyField(qorPart, kQorPart + 1, qor.c_str());
  TQOR_CopyField(agentPart, kAgentPart + 1, agent.c_str());
  TQOR_CopyField(objectPart, kObjectPart + 1, object.c_str());
}

int ResolveObject(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  *reply = nullptr;
  if (!s->loggedIn) {
    TSL_PushStatus(15240170, -1, 0, "Disconnect: Not logged in, sent ResolveObject message type!");
    return -1;
  }
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  TMSG_ReadHeader(m, &hd);
  const std::string path = FirstWord(DataText(msg), " \t");
  char qp[kQorPart + 1], ap[kAgentPart + 1], op[kObjectPart + 1];
  TQOR_SplitObjectPath(path.c_str(), qp, ap, op);
  std::string qor = qp, agent = ap, object = op;
  if (!qor.empty() && TQOR_FindAgent(q, qor.c_str()) >= 0) {
    TQOR_SplitObjectPath(("." + path).c_str(), qp, ap, op);
    qor = qp;
    agent = ap;
    object = op;
  }
  const bool namedThis = !qor.empty() && tqor::SameName(qor, QorName(q));
  if (namedThis) qor.clear();
  if (!qor.empty()) return ResolveRemote(q, s, msg, reply, qor);
  if (agent.empty()) {
    if (!namedThis) return Status(q, s, msg, reply, "No object name provided", 15215050);
    return ResolveReply(q, s, hd, Own(q), {}, reply, 15215080);
  }
  // Client sessions logged in under that name.
  std::vector<TMSG_TRIPLE> clients;
  for (long i = 0; i < TQOR_SessionSlots(q) && clients.size() < kMaxListed; ++i) {
    const TQOR_SESSION* c = tqor::LiveSession(q, i);
    if (c != nullptr && c->kind == TQOR_KIND_CLIENT && c->loggedIn && tqor::SameName(Name(c), agent))
      clients.push_back(Own(q, c->sessionId));
  }
  if (!clients.empty()) return ResolveReply(q, s, hd, clients[0], clients, reply, 15215038);

  TQOR_SESSION* as = tqor::LiveSession(q, FindSessionByName(q, agent.c_str()));
  if (as == nullptr) {
    TQOR_AGENT* rec = AgentOf(q, TQOR_FindAgent(q, agent.c_str()));
    if (rec == nullptr || !rec->multiInstance) {
      TSL_LogWrite(q->log, 2, "Unable to find agent (%s) session", agent);
      return Status(q, s, msg, reply, "Error in finding agent " + agent, 15215060);
    }
    char reason[256] = {};
    const long slot = TQOR_StartAgentInstance(q, TQOR_FindAgent(q, agent.c_str()), &hd.sender, reason);
    TQOR_AGENT* inst = AgentOf(q, slot);
    if (inst == nullptr) {
      const std::string why = tqor::Text(reason, sizeof reason);
      const std::string text = why.find("list is full") != std::string::npos
                                   ? "Error adding agent " + agent + ".  Agent list is full"
                                   : "Error starting agent " + agent + ": " + why;
      TSL_LogWrite(q->log, 2, "%s", text);
      return Status(q, s, msg, reply, text, 15215070);
    }
    agent = tqor::Text(inst->name, sizeof inst->name);
    as = tqor::LiveSession(q, FindSessionByName(q, agent.c_str()));
  }
  if (as == nullptr || !as->loggedIn) {
    TSL_LogWrite(q->log, 2, "Unable to find agent (%s) session", agent);
    return Status(q, s, msg, reply, "Agent " + agent + " is not started", 15215100);
  }
  if (object.empty()) return ResolveReply(q, s, hd, Own(q, as->sessionId), {}, reply, 15215040);
  const TMSG_TRIPLE to = Own(q, as->sessionId);
  TMSG* fwd = TMSG_BuildMessage(TMSG_TYPE_RESOLVE, &hd.cmdId, nullptr, &hd.sender, 1, &to,
                                static_cast<long>(object.size() + 1), object.c_str());
  if (TIPC_IsBadPointer(fwd)) {
    TSL_PushStatus(15215090, -1, 0, "Error in building RESOLVEOBJECT message");
    return -1;
  }
  const long sent = TMSG_SendMessage(as->queue, fwd, 1000);
  TMSG_Free(fwd);
  if (sent <= 0) return Status(q, s, msg, reply, "Error in sending RESOLVEOBJECT message to agent " + agent, 15215095);
  return 0;
}

int EnumObjNames(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  *reply = nullptr;
  if (!s->loggedIn) {
    TSL_PushStatus(15240190, -1, 0, "Disconnect: Not logged in and sent EnumObjNames message type!");
    return -1;
  }
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  TMSG_ReadHeader(m, &hd);
  long length = 0;
  tqor::Data(msg, &length);
  const std::string text = DataText(msg);
  std::string names;
  const TMSG_TRIPLE own = Own(q);
  const auto answer = [&](const std::string& block) {
    *reply = TMSG_BuildMessage(TMSG_TYPE_ENUMOBJNAMES_RTN, &hd.cmdId, nullptr, &own, 1, &hd.sender,
                               static_cast<long>(block.size()), block.data());
    if (TIPC_IsBadPointer(*reply)) {
      *reply = nullptr;
      return -1;
    }
    return 0;
  };
  if (length == 0) {
    names = QorName(q);
    names.push_back('\0');
    names.push_back('\0');
    return answer(names);
  }
  size_t end = 0;
  const std::string first = FirstWord(text, ". \t", &end);
  if (!tqor::SameName(first, QorName(q))) return 0;
  const std::string rest = text.substr(end);
  size_t end2 = 0;
  const std::string agent = FirstWord(rest, ". \t", &end2);
  if (agent.empty()) {
    for (const auto& a : q->agents) {
      if (!a.inUse) continue;
      names += tqor::Text(a.name, sizeof a.name);
      names.push_back('\0');
    }
    names.push_back('\0');
    return answer(names);
  }
  if (TQOR_FindAgent(q, agent.c_str()) < 0) return 0;
  TQOR_SESSION* as = tqor::LiveSession(q, FindSessionByName(q, agent.c_str()));
  if (as == nullptr || !as->loggedIn) {
    TSL_PushStatus(15265095, -1, 0, "Agent %s not started!", agent);
    return TQOR_PrepareStatus(q, s, msg, reply, -1, ("Agent " + agent + " not started!").c_str());
  }
  const std::string after = rest.substr(end2);
  size_t end3 = 0;
  const std::string third = FirstWord(after, ". \t", &end3);
  std::string payload;
  if (third.empty()) {
    payload.assign(4, '\0');
  } else {
    payload = after.substr(end3);
    while (!payload.empty() && std::strchr(". \t", payload.front()) != nullptr) payload.erase(payload.begin());
    payload.push_back('\0');
  }
  const TMSG_TRIPLE to = Own(q, as->sessionId);
  if (TQOR_SendToSession(q, as, TMSG_TYPE_ENUMOBJNAMES, &hd.cmdId, &hd.sender, 1, &to,
                         static_cast<long>(payload.size()), payload.data(), 1000) != 0)
    TSL_PushStatus(15265090, -1, 0, "Error on SendMessage for Session (%d) %s!", static_cast<int>(as->sessionId),
                   Name(as));
  return 0;
}

namespace tqor {

namespace {

TQOR_SESSION* InstallerSession(HTQOR q) { return LiveSession(q, FindSessionByName(q, "installer")); }

// The installer runs programs on other hosts with the credentials inside the request: only
// an administrator may have it started, or its work cancelled.
bool InstallAllowed(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, const char* what) {
  if (TQOR_RequestIsAdmin(q, s, msg) == 1) return true;
  TSL_PushStatus(15300030, -1, 0, "Capability lacking for user %s to use command",
                 std::string(s->name, strnlen(s->name, sizeof s->name)));
  TSL_PrintStatusToLog(q->log, 1, 1);
  TSL_LogWrite(q->log, 2, "%s from %s refused: no administrator", what, Name(s));
  return false;
}

constexpr const char* kNoCapability = "Insufficient user capability for this command";

}  // namespace

int HandleInstallServer(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  TSL_LogWrite(q->log, 2, "Received INSTALLSERVER msg from %s", Name(s));
  if (!InstallAllowed(q, s, msg, "INSTALLSERVER")) return TQOR_PrepareStatus(q, s, msg, reply, -1, kNoCapability);
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  TMSG_ReadHeader(m, &hd);
  long length = 0;
  const unsigned char* data = Data(msg, &length);
  bool ok = false;
  if (data == nullptr || length < 504) {
    TSL_LogWrite(q->log, 2, "INSTALLSERVER request of %ld bytes refused: 504 are needed", length);
  } else {
    TQOR_AGENT* inst = AgentOf(q, TQOR_FindAgent(q, "installer"));
    TQOR_SESSION* is = InstallerSession(q);
    if (inst == nullptr) {
      TSL_LogWrite(q->log, 2, "*** Unable to find Installer agent");
    } else if (is == nullptr) {
      char reason[256] = {};
      if (CreateAgent1(q, inst, reason, 0) != 0) {
        TSL_LogWrite(q->log, 2, "*** Unable to start Installer agent");
      } else {
        TSL_LogWrite(q->log, 2, "*** Installer agent started");
        is = InstallerSession(q);
      }
    }
    if (inst != nullptr && is == nullptr) {
      TSL_LogWrite(q->log, 2, "Error in finding installer session");
    } else if (is != nullptr) {
      unsigned char body[520] = {};
      std::memcpy(body, data, 504);
      std::snprintf(reinterpret_cast<char*>(body + 504), 16, "%ld", static_cast<long>(s->sessionId));
      const TMSG_TRIPLE own = Own(q);
      TMSG_CMDID id = hd.cmdId;
      if (TQOR_SendToSession(q, is, TMSG_TYPE_REQUESTINSTALL, &id, &own, 1, &own, sizeof body, body, 1000) != 0) {
        TSL_LogWrite(q->log, 2, "Error in sending message to installer");
      } else {
        char installId[16] = {};
        std::snprintf(installId, sizeof installId, "%ld", static_cast<long>(s->sessionId));
        id = hd.cmdId;
        if (TQOR_SendToSession(q, s, TMSG_TYPE_INSTALLSERVER_RTN, &id, &own, 1, &hd.sender, sizeof installId,
                               installId, 1000) != 0)
          TSL_LogWrite(q->log, 2, "Error in sending message to client");
        ok = true;
      }
    }
  }
  if (!ok) return TQOR_PrepareStatus(q, s, msg, reply, -1, "Unable to find/start Installer Agent");
  return 0;
}

int HandleInstallCancel(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  TSL_LogWrite(q->log, 2, "Received INSTALLCANCEL msg from %s", Name(s));
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  TMSG_ReadHeader(m, &hd);
  if (!InstallAllowed(q, s, msg, "INSTALLCANCEL")) {
    *reply = BuildStatusMessage(TMSG_TYPE_INSTALLCANCEL_RTN, &hd.cmdId, Own(q), hd.sender, -1, kNoCapability);
    return *reply != nullptr ? 0 : -1;
  }
  const long installId = std::strtol(DataText(msg).c_str(), nullptr, 10);
  bool ok = false;
  if (installId != s->sessionId) {
    TSL_LogWrite(q->log, 2, "Incorrect InstallID (%ld) given", installId);
  } else {
    TQOR_SESSION* is = InstallerSession(q);
    if (is == nullptr) {
      TSL_LogWrite(q->log, 2, "Failed to find Installer session");
    } else {
      const TMSG_TRIPLE from{{static_cast<int32_t>(q->qorId), s->sessionId, 0}};
      const TMSG_TRIPLE to{};
      long length = 0;
      const unsigned char* data = Data(msg, &length);
      TMSG_CMDID id = hd.cmdId;
      if (TQOR_SendToSession(q, is, TMSG_TYPE_INSTALLCANCEL, &id, &from, 1, &to, length, data, 1000) != 0)
        TSL_LogWrite(q->log, 2, "Failed in sending message to Installer agent");
      else
        ok = true;
    }
  }
  if (ok) return 0;
  const TMSG_TRIPLE own = Own(q);
  *reply = BuildStatusMessage(TMSG_TYPE_INSTALLCANCEL_RTN, &hd.cmdId, own, hd.sender, -1,
                              "Error in cancelling installation");
  return *reply != nullptr ? 0 : -1;
}

int HandleRequestInstallRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  // Only the installer reports installations; anyone else could disconnect itself or fail
  // another session's request.
  if (s->kind != TQOR_KIND_AGENT || !SameName(Name(s), "installer")) {
    TSL_LogWrite(q->log, 2, "REQUESTINSTALL_RTN from %s ignored: only the installer sends it", Name(s));
    return 0;
  }
  long length = 0;
  const unsigned char* data = Data(msg, &length);
  if (data == nullptr || length < 17) return 0;
  const long installId = std::strtol(Text(reinterpret_cast<const char*>(data), 16).c_str(), nullptr, 10);
  const long status =
      std::strtol(Text(reinterpret_cast<const char*>(data + 16), static_cast<size_t>(length - 16)).c_str(), nullptr, 10);
  TSL_LogWrite(q->log, 2, "Received REQUESTINSTALL_RTN msg: status = %ld", status);
  if (TQOR_DisconnectAgentSession(q, s) > 0)
    TSL_LogWrite(q->log, 2, "Disconnect message sent to %s", Name(s));
  else
    TSL_LogWrite(q->log, 2, "*** Failed in sending disconnect message to %s", Name(s));
  if (status < 0) {
    TQOR_SESSION* client = LiveSession(q, TQOR_FindSessionById(q, installId));
    if (client == nullptr) {
      TSL_LogWrite(q->log, 2, "Failed to find session requesting server installation");
      return 0;
    }
    const TMSG_TRIPLE own = Own(q);
    const TMSG_TRIPLE to = Own(q, client->sessionId);
    TMSG* st = BuildStatusMessage(TMSG_TYPE_STATUS, nullptr, own, to, -1, "Error in server installation");
    if (st == nullptr || TQOR_SendMessage(q, client, st, nullptr, 1000) <= 0)
      TSL_LogWrite(q->log, 2, "Error in sending message to client");
    TMSG_Free(st);
  }
  return 0;
}

}  // namespace tqor
