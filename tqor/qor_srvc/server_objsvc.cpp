// Object services: ATTACH, DETACH and SET passed on to the agent that owns the object, the
// LIST commands over the server's own tables, the capability check of the command language,
// the remote-command status relay, user resolution and the keyword lookup.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "server_q2q.h"
#include "tqor/server_commands.h"
#include "tsl/bytes.h"
#include "tsl/result.h"
#include "tsl/status.h"

using q2q::Text;

namespace {

struct Path {
  std::string qor, agent, object;
};

// "qor.agent.object" (the object keeps its further points).
Path SplitPath(const std::string& p) {
  Path out;
  const size_t a = p.find('.');
  out.qor = p.substr(0, a);
  if (a == std::string::npos) return out;
  const size_t b = p.find('.', a + 1);
  out.agent = p.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  if (b != std::string::npos) out.object = p.substr(b + 1);
  return out;
}

// A copy of a received message that a send may change (its header goes out in network order).
TMSG* CopyMessage(TIPC_MSG* msg) {
  TMSG_HEADER h{};
  if (!q2q::Header(msg, &h) || h.totalLength <= 0 || h.totalLength > msg->size) return nullptr;
  auto* m = static_cast<TMSG*>(std::malloc(static_cast<size_t>(h.totalLength)));
  if (m != nullptr) std::memcpy(m, TMSG_GetHeader(msg), static_cast<size_t>(h.totalLength));
  return m;
}

void Put(TMSG** reply, TMSG* m) {
  if (reply == nullptr) {
    TMSG_Free(m);
    return;
  }
  if (*reply != nullptr) TMSG_Free(*reply);
  *reply = m;
}

// A 501 for an agent: the request's command id and sender, to the agent's session.
TMSG* AgentCommand(HTQOR q, TIPC_MSG* request, long type, const TQOR_SESSION* agent, const std::string& text) {
  TMSG_HEADER h{};
  if (!q2q::Header(request, &h)) return nullptr;
  const TMSG_TRIPLE to = q2q::Triple(static_cast<int32_t>(q->qorId), agent->sessionId, 0);
  return TMSG_BuildMessage(type, &h.cmdId, nullptr, &h.sender, 1, &to, static_cast<long>(text.size() + 1),
                           text.c_str());
}

struct Column {
  const char* name;
  long type, size, width;
};

// A 310 (dictionary and one block of rows) answering the request.
class Listing {
 public:
  Listing(std::vector<Column> cols) : cols_(std::move(cols)) {
    for (const auto& c : cols_) rowLength_ += static_cast<size_t>(c.size);
  }
  unsigned char* NewRow() {
    rows_.resize(rows_.size() + rowLength_, 0);
    ++count_;
    return rows_.data() + rows_.size() - rowLength_;
  }
  long Offset(size_t col) const {
    long o = 0;
    for (size_t i = 0; i < col; ++i) o += cols_[i].size;
    return o;
  }
  void Text(unsigned char* row, size_t col, const std::string& v) const {
    q2q::PutText(row + Offset(col), static_cast<size_t>(cols_[col].size), v);
  }
  // A cell filled to its whole width (no terminating zero when the text is that long).
  void Cut(unsigned char* row, size_t col, const std::string& v) const {
    const size_t width = static_cast<size_t>(cols_[col].size);
    std::memset(row + Offset(col), 0, width);
    std::memcpy(row + Offset(col), v.data(), std::min(v.size(), width));
  }
  void Long(unsigned char* row, size_t col, int32_t v) const { tsl::Store32(row, Offset(col), v); }

  TMSG* Build(HTQOR q, TIPC_MSG* request) const {
    TMSG_HEADER h{};
    if (!q2q::Header(request, &h)) return nullptr;
    const size_t dictSize = tsl::DictSize(static_cast<long>(cols_.size()));
    const size_t resultOffset = 4 + dictSize;
    std::vector<unsigned char> data(resultOffset + tsl::kResultHeaderSize + tsl::kBlockHeaderSize + rows_.size(), 0);
    tsl::Store32(data.data(), 0, static_cast<int32_t>(resultOffset));
    auto* dict = reinterpret_cast<TDICT*>(data.data() + 4);
    tsl::Store32(data.data(), 4, static_cast<int32_t>(cols_.size()));
    long offset = 0;
    for (size_t i = 0; i < cols_.size(); ++i) {
      const Column& c = cols_[i];
      TSL_SetDictCol(tsl::DictColumn(dict, static_cast<long>(i)), c.type, 0, 0, c.size, c.width, 0, 0, offset, c.name,
                     c.name, 0);
      offset += c.size;
    }
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    unsigned char* result = data.data() + resultOffset;
    tsl::Store32(result, 0, 1);
    tsl::Store32(result, 4, now);
    tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(result + tsl::kResultHeaderSize), 0, static_cast<long>(count_),
                        static_cast<long>(rowLength_), now, 0);
    if (!rows_.empty())
      std::memcpy(result + tsl::kResultHeaderSize + tsl::kBlockHeaderSize, rows_.data(), rows_.size());
    const TMSG_TRIPLE from = q2q::Own(q);
    return TMSG_BuildMessage(TMSG_TYPE_RESULTDICT, &h.cmdId, nullptr, &from, 1, &h.sender,
                             static_cast<long>(data.size()), data.data());
  }

 private:
  std::vector<Column> cols_;
  size_t rowLength_ = 0;
  size_t count_ = 0;
  std::vector<unsigned char> rows_;
};

constexpr long S = TSL_TYPE_STRING, L = TSL_TYPE_LONG, T = TSL_TYPE_TIME_T;

Listing AgentListing(bool listAgents) {
  return Listing({{"AgentName", S, 32, 16},
                  {"Type", S, 16, 14},
                  {"AutoStart", L, 4, 11},
                  {"PGMFile", S, 128, 32},
                  {"CFGFile", S, 128, 32},
                  {"Connect", S, 64, 40},
                  {"TerminateIntervalSEC", L, 4, 23},
                  {"Status", S, 16, 12},
                  {"MultiInstance", L, 4, listAgents ? 13 : 23}});
}

void AgentRow(Listing& l, const TQOR_AGENT& a) {
  unsigned char* r = l.NewRow();
  l.Text(r, 0, Text(a.name, sizeof a.name));
  l.Text(r, 1, Text(a.type, sizeof a.type));
  l.Long(r, 2, a.autoStart);
  l.Text(r, 3, Text(a.pgmFile, sizeof a.pgmFile));
  l.Text(r, 4, Text(a.cfgFile, sizeof a.cfgFile));
  l.Text(r, 5, Text(a.connectString, sizeof a.connectString));
  l.Long(r, 6, a.terminateIntervalSec);
  const char* status = a.state == TQOR_AGENT_RUNNING       ? "Running"
                       : a.state == TQOR_AGENT_KILLPENDING ? "KillPending"
                       : a.state == TQOR_AGENT_LOSTCONN    ? "LostConn"
                                                           : "Stopped";
  l.Text(r, 7, status);
  l.Long(r, 8, a.multiInstance);
}

int32_t StateOfWord(const std::string& w) {
  if (q2q::Same(w, "KILLPENDING")) return TQOR_AGENT_KILLPENDING;
  if (q2q::Same(w, "STOPPED")) return TQOR_AGENT_STOPPED;
  if (q2q::Same(w, "LOSTCONN")) return TQOR_AGENT_LOSTCONN;
  return TQOR_AGENT_RUNNING;
}

// The word after the first "=" of a text.
std::string AfterEquals(const std::string& c) {
  const size_t eq = c.find('=');
  const auto w = q2q::Split(c.substr(eq + 1), " \t", 63);
  return w.empty() ? std::string() : w[0];
}

// The QOR data file's QORs (all, or of one domain), in the file's order; false without a list.
bool QorDataList(HTQOR q, const std::string* domain, std::vector<const TQORINFO*>* out, TVECTOR** v) {
  *v = q->qorData == nullptr ? nullptr
       : domain != nullptr   ? TQORDATA_getQorInfoListByDomain(q->qorData, domain->c_str())
                             : TQORDATA_getQorInfoList(q->qorData);
  if (*v == nullptr) return false;
  TVECTORITER* it = TVECTOR_begin(*v);
  TVECTORITER* end = TVECTOR_end(*v);
  for (; it != nullptr && end != nullptr && !it->equals(it, end); it->next(it))
    if (const auto* info = static_cast<const TQORINFO*>(it->get(it)); info != nullptr) out->push_back(info);
  if (it != nullptr) it->destroy(it);
  if (end != nullptr) end->destroy(end);
  return true;
}

// The capability rules for one user of the store, applied to the statements the language
// makes of the text.
int CheckUser(HTQOR q, const std::string& user, const char* command) {
  TSEC_USER u{};
  TQOR_CopyField(u.name, sizeof u.name, user.c_str());
  if (q->security == nullptr || TSEC_Get(q->security, TSEC_KIND_USER, &u) != 0) {
    TSL_PushStatus(15300010, -1, 0, "User %s not found!", user);
    return -1;
  }
  explicit_bzero(u.password, sizeof u.password);
  std::vector<TQOR_STATEMENT> statements;
  if (TQOR_PlanCommandText(command, &statements) < 0) return -1;
  return TQOR_CheckStatements(statements, TQOR_CALLER{user, u.mask});
}

}  // namespace

int TQOR_CmdAttach(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  const std::string c(command != nullptr ? command : "");
  const std::string tail = c.size() > 7 ? c.substr(7) : std::string();
  size_t p = tail.find_first_not_of(" \t");
  std::string pathText, rest;
  if (p != std::string::npos) {
    const size_t e = tail.find_first_of(" \t", p);
    pathText = tail.substr(p, std::min<size_t>(e == std::string::npos ? tail.size() - p : e - p, 255));
    if (e != std::string::npos) {
      const size_t r = tail.find_first_not_of(" \t", e);
      if (r != std::string::npos) rest = tail.substr(r);
    }
  }
  Path path = SplitPath(pathText);
  if (!path.qor.empty() && TQOR_FindAgent(q, path.qor.c_str()) >= 0) path = SplitPath("." + pathText);
  const std::string own = q2q::OwnName(q);
  char text[256];
  if (!path.qor.empty() && !q2q::Same(path.qor, own)) {
    TQOR_SESSION* peer = q2q::Live(q, TQOR_FindQorSession(q, path.qor.c_str()));
    if (peer == nullptr) {
      std::snprintf(text, sizeof text, "%s: Unable to find InterQOR session %s!", own.c_str(), path.qor.c_str());
      return q2q::Answer(q, s, msg, reply, -1, text, 0, 15092010);
    }
    TMSG* copy = CopyMessage(msg);
    const bool sent = copy != nullptr && q2q::Send(q, peer, copy, 1000);
    std::free(copy);
    if (!sent) {
      std::snprintf(text, sizeof text, "Unable to send message to qor %s!", path.qor.c_str());
      return q2q::Answer(q, s, msg, reply, -1, text, 0, 15092020);
    }
    if (!path.agent.empty()) return 0;
    std::snprintf(text, sizeof text, "%s: No object specified on attach request!", own.c_str());
    return q2q::Answer(q, s, msg, reply, -1, text, 0, 15092030);
  }
  if (path.qor.empty() && path.agent.empty()) return q2q::Answer(q, s, msg, reply, -1, "No object name provided", 0, 15092040);
  TQOR_SESSION* agent = q2q::Live(q, FindSessionByName(q, path.agent.c_str()));
  const TQOR_AGENT* record = TQOR_AgentAt(q, TQOR_FindAgent(q, path.agent.c_str()));
  if (agent == nullptr) {
    if (record == nullptr || !record->multiInstance) {
      std::snprintf(text, sizeof text, "Error in finding agent %s", path.agent.c_str());
      TSL_LogWrite(q->log, 1, "Unable to find agent (%s) session", path.agent);
      return q2q::Answer(q, s, msg, reply, -1, text, 0, 15092050);
    }
    TMSG_HEADER h{};
    q2q::Header(msg, &h);
    const long base = TQOR_FindAgent(q, path.agent.c_str());
    long slot = TQOR_FindAgentInstance(q, path.agent.c_str(), &h.sender);
    if (slot < 0 || slot == base) {
      char reason[256] = {};
      slot = TQOR_StartAgentInstance(q, base, &h.sender, reason);
      if (slot < 0) {
        const std::string why = Text(reason, sizeof reason);
        if (why.rfind("Error adding agent", 0) == 0) {
          std::snprintf(text, sizeof text, "%s", why.c_str());
          TSL_LogWrite(q->log, 1, "Unable to find agent (%s) session", path.agent);
        } else {
          std::snprintf(text, sizeof text, "Error starting agent %s. %s", path.agent.c_str(), why.c_str());
          TSL_LogWrite(q->log, 1, "Error starting agent %s.%s", path.agent, why);
        }
        return q2q::Answer(q, s, msg, reply, -1, text, 0, 15092060);
      }
    }
    record = TQOR_AgentAt(q, slot);
    path.agent = record != nullptr ? Text(record->name, sizeof record->name) : path.agent;
    agent = q2q::Live(q, FindSessionByName(q, path.agent.c_str()));
  }
  if (agent == nullptr || record == nullptr || !record->connected) {
    std::snprintf(text, sizeof text, "Agent %s is not started", path.agent.c_str());
    TSL_LogWrite(q->log, 1, "Unable to find agent (%s) session", path.agent);
    return q2q::Answer(q, s, msg, reply, -1, text, 0, 15092070);
  }
  const std::string out = "attach " + path.object + (rest.empty() ? "" : " " + rest);
  TMSG* m = AgentCommand(q, msg, TMSG_TYPE_COMMAND, agent, out);
  if (m == nullptr) {
    TSL_PushStatus(15092090, -1, 0, "Error in preparing status msg for session %s (%ld)", q2q::Name(s),
                   static_cast<long>(s->sessionId));
    TSL_LogWrite(q->log, 1, "Error in building RESOLVEOBJECT message");
    return -1;
  }
  const bool sent = q2q::Send(q, agent, m, 1000);
  TMSG_Free(m);
  if (sent) return 0;
  std::snprintf(text, sizeof text, "Error in sending ATTACH message to agent %s", path.agent.c_str());
  return q2q::Answer(q, s, msg, reply, -1, text, 0, 15092100);
}

namespace {

// DETACH (set == false) and SET.
int PassOn(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply, bool set) {
  const std::string c(command != nullptr ? command : "");
  const auto w = q2q::Split(c, " \t", 63);
  const std::string path = w.size() > 1 ? w[1] : "";
  std::vector<std::string> parts;
  for (size_t p = 0;;) {
    const size_t e = path.find('.', p);
    parts.push_back(path.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (e == std::string::npos) break;
    p = e + 1;
  }
  size_t agentPart = 0;
  if (parts.size() > 1 && q2q::Same(parts[0], q2q::OwnName(q))) agentPart = 1;
  const std::string agentName = parts[agentPart];
  const TQOR_AGENT* record = TQOR_AgentAt(q, TQOR_FindAgent(q, agentName.c_str()));
  if (record == nullptr || agentName.empty()) {
    TSL_LogWrite(q->log, 1, set ? "Didn't find dest object!" : "Didn't find detach obj!");
    return q2q::Answer(q, s, msg, reply, -1, "No or Invalid object name provided!", 15215060, 15215060);
  }
  if (!record->connected) return 0;
  TQOR_SESSION* agent = q2q::Live(q, FindSessionByName(q, agentName.c_str()));
  if (agent == nullptr) {
    TSL_PushStatus(15215020, -1, 0, "Error on FindAgentSessionByName for Agent %s!", agentName);
    TSL_PrintStatusToLog(q->log, 1, 1);
    return -1;
  }
  std::string text;
  if (set) {
    // The rest of the command after the path.
    const size_t at = c.find(path, c.find_first_not_of(" \t") + w[0].size());
    const size_t r = at == std::string::npos ? std::string::npos : c.find_first_not_of(" \t", at + path.size());
    text = "set " + (r == std::string::npos ? std::string() : c.substr(r));
  } else {
    std::string after;
    for (size_t i = agentPart + 1; i < parts.size(); ++i) after += (after.empty() ? "" : ".") + parts[i];
    text = "DETACH " + after;
  }
  TMSG_HEADER h{};
  q2q::Header(msg, &h);
  TMSG* m = AgentCommand(q, msg, h.type, agent, text);
  if (m == nullptr) {
    TSL_LogWrite(q->log, 1, set ? "Set Build message Failed" : "Detach Build message Failed");
    TSL_PushStatus(15215040, 0, 0, "Error on BuildMsg for Session (%d) %s!", static_cast<int>(agent->sessionId),
                   q2q::Name(agent));
    return 0;
  }
  const bool sent = q2q::Send(q, agent, m, 1000, reply);
  TMSG_Free(m);
  if (!sent)
    TSL_PushStatus(15215030, -1, 0,
                   set ? "Error on SendMessage for Session (%d) %s!" : "Error on WriteMsg for Session (%d) %s!",
                   static_cast<int>(agent->sessionId), q2q::Name(agent));
  return 0;
}

}  // namespace

int TQOR_CmdDetach(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  return PassOn(q, s, command, msg, reply, false);
}

int TQOR_CmdSet(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  return PassOn(q, s, command, msg, reply, true);
}

int TQOR_CmdList(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  const std::string c(command != nullptr ? command : "");
  const auto w = q2q::Split(c, " \t", 31);
  const std::string what = w.size() > 1 ? w[1] : "";
  const bool equals = c.find('=') != std::string::npos;
  std::optional<Listing> l;
  const int32_t now = static_cast<int32_t>(std::time(nullptr));
  if (q2q::Same(what, "AGENT") || q2q::Same(what, "AGENTS")) {
    const bool one = q2q::Same(what, "AGENT");
    // LIST AGENTS alone has the narrow MultiInstance column; LIST AGENT and LIST AGENTS =
    // status have the wide one.
    l.emplace(AgentListing(!one && !equals));
    const std::string name = w.size() > 2 ? w[2] : "";
    const std::string state = equals ? AfterEquals(c) : "";
    for (const auto& a : q->agents) {
      if (!a.inUse) continue;
      const std::string an = Text(a.name, sizeof a.name);
      if (one) {
        if (!q2q::Same(an, name)) continue;
      } else {
        if (q2q::Same(an, "installer")) continue;
        if (equals && a.state != StateOfWord(state)) continue;
      }
      AgentRow(*l, a);
    }
  } else if (q2q::Same(what, "QORS") || q2q::Same(what, "DOMAINS")) {
    const bool domains = q2q::Same(what, "DOMAINS");
    const std::string domain = equals && !domains ? AfterEquals(c) : "";
    std::vector<const TQORINFO*> infos;
    TVECTOR* v = nullptr;
    if (!QorDataList(q, equals && !domains ? &domain : nullptr, &infos, &v)) {
      if (domains)
        TSL_PushStatus(15363200, -1, 0, "Could not get list of all QOR's from QOR Data.");
      else if (equals)
        TSL_PushStatus(15175100, -1, 0, "Could not get list of QOR's in domain %s from QOR Data.", domain);
      else
        TSL_PushStatus(15315100, -1, 0, "Could not get list of QOR's from QOR Data object.");
      TSL_PrintStatusToLog(q->log, 1, 1);
      return q2q::Answer(q, s, msg, reply, -1, "Could not get list of QOR's from QOR Data object.", 0, 15230020);
    }
    if (domains) {
      l.emplace(Listing({{"DomainName", S, 32, 32}}));
      std::vector<std::string> seen;
      for (const TQORINFO* info : infos) {
        const std::string d = TQORINFO_getDomain(info);
        bool dup = false;
        for (const auto& x : seen) dup = dup || q2q::Same(x, d);
        if (dup) continue;
        seen.push_back(d);
        l->Text(l->NewRow(), 0, d);
      }
    } else {
      l.emplace(Listing({{"Serial#", L, 4, 12},
                         {"QorName", S, 32, 14},
                         {"DomainName", S, 32, 14},
                         {"Connect", S, 48, 40},
                         {"Origin", L, 4, 8},
                         {"Status", L, 4, 8},
                         {"Time", T, 4, 27}}));
      for (const TQORINFO* info : infos) {
        unsigned char* r = l->NewRow();
        l->Long(r, 0, static_cast<int32_t>(TQORINFO_getID(info)));
        l->Text(r, 1, TQORINFO_getName(info));
        l->Text(r, 2, TQORINFO_getDomain(info));
        l->Cut(r, 3, TQORINFO_getConnectString(info));
        l->Long(r, 4, 0);
        l->Long(r, 5, 1);
        l->Long(r, 6, now);
      }
      // QORs known only from enumeration replies follow with status 0: not logged in to
      // until an administrator names them.
      for (const auto& e : q->qors) {
        if (!e.inUse || !e.discovered) continue;
        if (equals && !q2q::Same(Text(e.domainName, sizeof e.domainName), domain)) continue;
        unsigned char* r = l->NewRow();
        l->Long(r, 0, e.qorId);
        l->Text(r, 1, Text(e.qorName, sizeof e.qorName));
        l->Text(r, 2, Text(e.domainName, sizeof e.domainName));
        l->Cut(r, 3, Text(e.connectString, sizeof e.connectString));
        l->Long(r, 4, 0);
        l->Long(r, 5, 0);
        l->Long(r, 6, static_cast<int32_t>(e.seen));
      }
    }
    TVECTOR_destroy(v);
  } else if (q2q::Same(what, "SESSIONS")) {
    l.emplace(Listing({{"SessionName", S, 32, 30}, {"Type", S, 16, 14}, {"StartTime", T, 4, 27}}));
    for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
      const TQOR_SESSION* x = q2q::Live(q, i);
      if (x == nullptr || !x->loggedIn) continue;
      unsigned char* r = l->NewRow();
      l->Text(r, 0, q2q::Name(x));
      l->Text(r, 1, x->kind == TQOR_KIND_CLIENT ? "Client" : x->kind == TQOR_KIND_AGENT ? "Agent"
                                                         : x->kind == TQOR_KIND_QOR     ? "Qor"
                                                                                        : "  ?  ");
      l->Long(r, 2, x->sessionId);
    }
  } else if (q2q::Same(what, "VLOGINS")) {
    l.emplace(Listing({{"Name", S, 32, 20}, {"From", S, 32, 14}, {"To", S, 32, 14}}));
    const std::string own = q2q::OwnName(q);
    for (const auto& e : q->vlogins) {
      if (!e.inUse || !e.active) continue;
      unsigned char* r = l->NewRow();
      char other[32] = {};
      const bool outgoing = e.qorId == static_cast<int32_t>(q->qorId);
      TQOR_GetQorNameById(q, outgoing ? e.key : e.qorId, other);
      l->Text(r, 0, q2q::LoginId(e.credentials));
      l->Text(r, 1, outgoing ? own : Text(other, 32));
      l->Text(r, 2, outgoing ? Text(other, 32) : own);
    }
  } else {
    if (q2q::Answer(q, s, msg, reply, -1, "Unrecognized list command", 0, 15230030) != 0) {
      TSL_LogWrite(q->log, 1, "Error in preparing status msg for session %s", q2q::Name(s));
      return -1;
    }
    return 0;
  }
  TMSG* m = l->Build(q, msg);
  if (m == nullptr) {
    TSL_PushStatus(15230010, -1, 0, "Error allocating return msg for List Cmd!");
    TSL_PrintStatusToLog(q->log, 1, 1);
    return -1;
  }
  Put(reply, m);
  return 0;
}

int TQOR_CheckCommandCapability(HTQOR q, TQOR_SESSION* s, const char* command) {
  if (q == nullptr || s == nullptr) return -1;
  if (s->kind == TQOR_KIND_QOR) {
    // A command from another QOR acts for one of its sessions; without the request there is
    // no telling which user that is.
    TSL_PushStatus(15300040, -1, 0, "Command from QOR session %s has no user to check", q2q::Name(s));
    return -1;
  }
  return CheckUser(q, q2q::Name(s), command);
}

int TQOR_CheckRequestCapability(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg) {
  if (q == nullptr || s == nullptr) return -1;
  char user[32] = {};
  if (TQOR_RequestUser(q, s, msg, user) != 0) {
    TSL_PushStatus(15300040, -1, 0, "Command from QOR session %s has no virtual login to check", q2q::Name(s));
    return -1;
  }
  return CheckUser(q, Text(user, sizeof user), command);
}

int TQOR_RelayRCommandStatus(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  TMSG_HEADER h{};
  long len = 0;
  const unsigned char* d = q2q::Data(msg, &len);
  if (!q2q::Header(msg, &h) || d == nullptr || len < 36) return -1;
  // Only an agent that ran a remote command reports one.
  if (s == nullptr || s->kind != TQOR_KIND_AGENT) {
    TSL_LogWrite(q->log, 1, "RCOMMAND status from a session that is not an agent ignored");
    return -1;
  }
  const long id = std::strtol(Text(d, 32).c_str(), nullptr, 10);
  const long rc = std::strtol(Text(d + 32, 4).c_str(), nullptr, 10);
  const std::string text = Text(d + 36, static_cast<size_t>(std::min<long>(len - 36, 127)));
  TQOR_SESSION* client = q2q::SessionById(q, id);
  if (client == nullptr) {
    TSL_LogWrite(q->log, 1, "Error Finding RCOMMAND client by ID");
    return -1;
  }
  int result = 0;
  const TMSG_TRIPLE zero = q2q::Triple(0, 0, 0);
  TMSG* m = q2q::StatusTo(q, TMSG_TYPE_STATUS, h.cmdId, zero, zero, rc, text);
  if (m == nullptr || !q2q::Send(q, client, m, 1000)) {
    TSL_LogWrite(q->log, 1, "Error sending RCOMMAND status to client");
    result = -1;
  }
  if (m != nullptr) TMSG_Free(m);
  if (TQOR_DisconnectAgentSession(q, s) != 0) {
    TSL_LogWrite(q->log, 1, "*** Failed in sending disconnect message to %s", q2q::Name(s));
    return -1;
  }
  return result;
}

int TQOR_HandleUserResolve(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  TMSG_HEADER h{};
  long len = 0;
  const unsigned char* d = q2q::Data(msg, &len);
  if (!q2q::Header(msg, &h) || d == nullptr || len < 8) return -1;
  const long qorId = tsl::LoadOrdered32(d, 0, h.byteOrder == 1);
  const long sessionId = tsl::LoadOrdered32(d + 4, 0, h.byteOrder == 1);
  std::string text;
  TQOR_SESSION* target = q2q::SessionById(q, sessionId);
  if (target == nullptr) {
    TSL_LogWrite(q->log, 2, "Unable to find session by ID (%ld)", sessionId);
    text = "Session (" + std::to_string(sessionId) + ") not found; ";
  }
  if (qorId != static_cast<long>(q->qorId)) text += "QorID unknown";
  if (!text.empty()) {
    if (q2q::Answer(q, s, msg, reply, -1, text, 0, 15130010) != 0) {
      TSL_LogWrite(q->log, 1, "Unable to prepare status message for session %s", q2q::Name(s));
      return -1;
    }
    return 0;
  }
  // After the two names, the capability mask of the session's user record, so that an
  // agent can check a sender's rights; agents and other QORs have no user record here.
  unsigned char data[68];
  q2q::PutText(data, 32, q2q::OwnName(q));
  q2q::PutText(data + 32, 32, q2q::Name(target));
  uint32_t mask = 0;
  if (target->kind == TQOR_KIND_CLIENT && q->security != nullptr) {
    TSEC_USER u{};
    TQOR_CopyField(u.name, sizeof u.name, q2q::Name(target).c_str());
    if (TSEC_Get(q->security, TSEC_KIND_USER, &u) == 0) mask = u.mask;
  }
  std::memcpy(data + 64, &mask, 4);
  const TMSG_TRIPLE from = q2q::Own(q);
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_USERRESOLVE_RTN, &h.cmdId, nullptr, &from, 1, &h.sender, sizeof data, data);
  if (m == nullptr) {
    TSL_LogWrite(q->log, 1, "Unable to build message (resolve user name) for session %s", q2q::Name(s));
    return -1;
  }
  Put(reply, m);
  return 0;
}

int TQOR_GetOptionValue(const char* text, char* keyword, char* value, long valueSize) {
  if (value != nullptr && valueSize > 0) value[0] = '\0';
  if (text == nullptr || keyword == nullptr || *text == '\0' || *keyword == '\0') return 0;
  for (char* k = keyword; *k != '\0'; ++k)
    if (*k >= 'A' && *k <= 'Z') *k = static_cast<char>(*k - 'A' + 'a');
  std::string lower(text);
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::string key(keyword);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  size_t found = std::string::npos;
  for (size_t at = lower.find(key, 1); at != std::string::npos; at = lower.find(key, at + 1)) {
    const size_t after = at + key.size();
    if (!blank(lower[at - 1])) continue;
    if (after < lower.size() && !blank(lower[after]) && lower[after] != '=') continue;
    found = at;
  }
  if (found == std::string::npos) return 0;
  size_t p = found + key.size();
  while (p < lower.size() && blank(text[p])) ++p;
  if (p >= lower.size() || text[p] != '=') return 1;
  ++p;
  while (p < lower.size() && blank(text[p])) ++p;
  size_t e = p;
  while (e < lower.size() && !blank(text[e])) ++e;
  if (value != nullptr && valueSize > 0) {
    const size_t n = std::min(e - p, static_cast<size_t>(valueSize - 1));
    std::memcpy(value, text + p, n);
    value[n] = '\0';
  }
  return 2;
}
