// Agent and QOR administration commands: start, stop, create, alter and delete agents of
// this server, create, alter and delete entries of the QOR data file, and start or stop a
// server on another host through the installer agent. Each answers one status.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorfiles/qordata.h"
#include "tqor/server_commands.h"
#include "tqor/server_state.h"
#include "tsl/status.h"

namespace {

std::string Field(const char* s, size_t size) { return std::string(s, strnlen(s, size)); }

std::string Upper(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The word with that index (0 first), separators blank and tab, at most 31 characters.
std::string WordAt(const std::string& text, int index) {
  size_t i = 0;
  for (int n = 0;; ++n) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t e = i;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t') ++e;
    if (i >= text.size()) return {};
    if (n == index) return text.substr(i, std::min<size_t>(e - i, 31));
    i = e;
  }
}

// An option of the capitalised copy: the keyword as a word of its own (after a blank or tab,
// before "=", a blank or a tab), so that a keyword inside a path or a name is not taken. The
// value is the next word (separators "=", blank and tab), cut to width; *at is where it
// begins, so that a case-keeping value can be read from the text as received.
bool Option(const std::string& upper, const char* keyword, size_t width, std::string* value, size_t* at = nullptr) {
  const size_t n = std::strlen(keyword);
  for (size_t k = upper.find(keyword); k != std::string::npos; k = upper.find(keyword, k + 1)) {
    if (k > 0 && upper[k - 1] != ' ' && upper[k - 1] != '\t') continue;
    const size_t after = k + n;
    if (after < upper.size() && upper[after] != '=' && upper[after] != ' ' && upper[after] != '\t') continue;
    size_t i = after;
    while (i < upper.size() && (upper[i] == '=' || upper[i] == ' ' || upper[i] == '\t')) ++i;
    size_t e = i;
    while (e < upper.size() && upper[e] != '=' && upper[e] != ' ' && upper[e] != '\t') ++e;
    if (e == i) continue;
    *value = upper.substr(i, std::min(e - i, width));
    if (at != nullptr) *at = i;
    return true;
  }
  return false;
}

// The case-keeping value at the same place of the text as received.
std::string Original(const std::string& text, size_t at, size_t width) {
  size_t e = at;
  while (e < text.size() && text[e] != '=' && text[e] != ' ' && text[e] != '\t') ++e;
  return text.substr(at, std::min(e - at, width));
}

bool Terminate(const std::string& upper, std::string* value) {
  return Option(upper, "TERMINATEINTERVALSEC", 15, value) || Option(upper, "TERMINATE", 15, value);
}

long Number(const std::string& v) { return std::strtol(v.c_str(), nullptr, 10); }

int Answer(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply, long rc, const std::string& text,
           long location) {
  std::string t = text;
  if (t.size() > 127) t.resize(127);
  if (TQOR_PrepareStatus(q, s, msg, reply, rc, t.c_str()) != 0) {
    if (location != 0) TSL_PushStatus(location, -1, 0, "Error allocating return msg!");
    return -1;
  }
  return rc == 0 ? 0 : -1;
}

long WriteString(HTQOR q, const std::string& parent, const char* key, const char* value) {
  return TSL_CfgWrite(q->cfg, parent.c_str(), key, T_STRING, static_cast<long>(std::strlen(value) + 1), value);
}
long WriteLong(HTQOR q, const std::string& parent, const char* key, int32_t value) {
  return TSL_CfgWrite(q->cfg, parent.c_str(), key, T_LONG, 4, &value);
}

int StartOrStopQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply, bool start) {
  const std::string text = command != nullptr ? command : "";
  const char* verb = start ? "start" : "stop";
  static const char* const kKeys[] = {"host_type", "ip_address", "vzkbasedir", "user", "password"};
  std::string values[5];
  for (int i = 0; i < 5; ++i) {
    char key[16] = {};
    char value[128] = {};
    TQOR_CopyField(key, sizeof key, kKeys[i]);
    const int found = TQOR_GetOptionValue(text.c_str(), key, value, sizeof value);
    values[i] = std::string(value, strnlen(value, sizeof value));
    explicit_bzero(value, sizeof value);
    if (found != 2 || values[i].empty()) {
      return Answer(q, s, msg, reply, -1,
                    std::string("Use:  ") + verb + " qor host_type=  ip_address=  vzkbasedir=  user=  password=",
                    15095010);
    }
  }
  const long slot = TQOR_FindAgent(q, "installer");
  TQOR_AGENT* inst = TQOR_AgentAt(q, slot);
  if (inst == nullptr) {
    TSL_LogWrite(q->log, 2, "*** Unable to find Installer agent");
  } else {
    char reason[250] = {};
    if (CreateAgent1(q, inst, reason, 0) != 0) {
      TSL_LogWrite(q->log, 2, "*** Unable to start Installer agent");
    } else {
      inst->connected = 1;
      inst->state = TQOR_AGENT_RUNNING;
      inst->retryCount = 0;
      TSL_LogWrite(q->log, 2, "*** Installer agent started");
    }
  }
  bool sent = false;
  const long ss = FindSessionByName(q, "installer");
  TQOR_SESSION* is = ss < 0 ? nullptr : TQOR_SessionAt(q, ss);
  if (is == nullptr) {
    TSL_LogWrite(q->log, 2, "Error in finding installer session");
  } else {
    unsigned char data[272] = {};
    auto put = [&](size_t off, size_t width, const std::string& v) {
      std::memcpy(data + off, v.data(), std::min(v.size(), width - 1));
    };
    put(0, 64, std::string(verb) + " qor");
    put(64, 32, std::to_string(static_cast<long>(s != nullptr ? s->sessionId : 0)));
    put(96, 16, values[0]);
    put(112, 32, values[1]);
    put(144, 64, values[2]);
    put(208, 32, values[3]);
    put(240, 32, values[4]);
    TMSG_HEADER h{};
    TMSG* req = TMSG_GetHeader(msg);
    if (req != nullptr) TMSG_ReadHeader(req, &h);
    const TMSG_TRIPLE me{{static_cast<int32_t>(q->qorId), 0, 0}};
    TMSG* m = TMSG_BuildMessage(TMSG_TYPE_STARTQOR, &h.cmdId, nullptr, &me, 1, &me, sizeof data, data);
    if (m != nullptr && is->queue != nullptr && TMSG_SendMessage(is->queue, m, 1000) > 0) {
      sent = true;
    } else {
      TSL_LogWrite(q->log, 2, "Error in sending message to installer");
    }
    if (m != nullptr) TMSG_Free(m);
    std::memset(data, 0, sizeof data);
  }
  if (sent)
    return Answer(q, s, msg, reply, 0, std::string(verb) + " qor command submitted to agent ... one moment ...",
                  15095010);
  return Answer(q, s, msg, reply, -1, std::string("Unable to submit ") + verb + " qor command to agent", 15095010);
}

}  // namespace

int TQOR_CmdStartAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  const std::string name = WordAt(command != nullptr ? command : "", 2);
  long rc = -1;
  std::string text;
  const long slot = name.empty() ? -1 : TQOR_FindAgent(q, name.c_str());
  TQOR_AGENT* a = TQOR_AgentAt(q, slot);
  if (name.empty()) {
    text = "syntax: start agent <agent_name>";
  } else if (a == nullptr) {
    text = "Agent " + name + " not found";
  } else if (a->state == TQOR_AGENT_RUNNING) {
    text = "Agent " + name + " is already running";
  } else {
    char reason[250] = {};
    if (CreateAgent1(q, a, reason, 0) != 0) {
      text = "Error starting agent " + name + ": " + Field(reason, sizeof reason);
    } else {
      a->connected = 1;
      a->state = TQOR_AGENT_RUNNING;
      a->retryCount = 0;
      rc = 0;
      text = "Agent " + name + " started";
    }
  }
  if (TQOR_PrepareStatus(q, s, msg, reply, rc, text.substr(0, 127).c_str()) != 0) {
    TSL_LogWrite(q->log, 1, "TQOR_CmdStartAgent: Failed in TMSG_BuildMessage");
    return -1;
  }
  return rc == 0 ? 0 : -1;
}

int TQOR_CmdStopAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  const std::string name = WordAt(command != nullptr ? command : "", 2);
  long rc = -1;
  std::string text;
  TQOR_AGENT* a = name.empty() ? nullptr : TQOR_AgentAt(q, TQOR_FindAgent(q, name.c_str()));
  if (name.empty()) {
    text = "syntax: stop agent <agent_name>";
  } else if (a == nullptr) {
    text = "Agent " + name + " not found.";
  } else if (TQOR_StopAgent1(q, a) != 0) {
    text = "Error in stopping agent " + name + ".";
  } else {
    rc = 0;
    text = "Agent " + name + " notified to stop (Disconnect)!";
  }
  if (TQOR_PrepareStatus(q, s, msg, reply, rc, text.substr(0, 127).c_str()) != 0) {
    TSL_LogWrite(q->log, 1, "TQOR_CmdStopAgent: Failed in TMSG_BuildMessage");
    return -1;
  }
  return rc == 0 ? 0 : -1;
}

int TQOR_CmdCreateAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  static const char* kSyntax =
      "syntax: create agent <agent_name> type=<> autostart=<> pgmfile=<> cfgfile=<> connect=<> multiinstance=<> "
      "TerminateIntervalSEC=<>";
  const std::string text = command != nullptr ? command : "";
  if (text.size() > 255) return Answer(q, s, msg, reply, -1, kSyntax, 15095010);
  const std::string upper = Upper(text);
  const std::string name = WordAt(upper, 2);
  if (name.empty()) return Answer(q, s, msg, reply, -1, kSyntax, 15095010);
  if (TQOR_FindAgent(q, name.c_str()) >= 0)
    return Answer(q, s, msg, reply, -1, "***Error: Agent " + name + " previously created", 15095010);
  TQOR_AGENT a;
  a.inUse = 1;
  TQOR_CopyField(a.name, sizeof a.name, name.c_str());
  TQOR_CopyField(a.type, sizeof a.type, "PRIMARY");
  TQOR_CopyField(a.password, sizeof a.password, " ");
  a.killTime = 0;
  std::string v;
  size_t at = 0;
  if (Option(upper, "TYPE", 15, &v)) TQOR_CopyField(a.type, sizeof a.type, v.c_str());
  if (Option(upper, "AUTOSTART", 15, &v)) {
    const long n = Number(v);
    a.autoStart = static_cast<int32_t>(n < 0 || n > 2 ? 0 : n);
  }
  if (Option(upper, "PGMFILE", 127, &v, &at)) TQOR_CopyField(a.pgmFile, sizeof a.pgmFile, Original(text, at, 127).c_str());
  if (Option(upper, "CFGFILE", 127, &v, &at)) TQOR_CopyField(a.cfgFile, sizeof a.cfgFile, Original(text, at, 127).c_str());
  if (Option(upper, "CONNECT", 63, &v)) TQOR_CopyField(a.connectString, sizeof a.connectString, v.c_str());
  if (Terminate(upper, &v)) {
    const long n = Number(v);
    a.terminateIntervalSec = static_cast<int32_t>(n < 0 ? 10 : n);
  }
  if (Option(upper, "MULTIINSTANCE", 15, &v)) {
    const long n = Number(v);
    a.multiInstance = static_cast<int32_t>(n < 0 || n > 2 ? 0 : n);
  }
  for (auto& slot : q->agents) {
    if (slot.inUse) continue;
    slot = a;
    return Answer(q, s, msg, reply, 0, "Agent " + name + " added to Qor's list", 15095010);
  }
  return Answer(q, s, msg, reply, -1, "Error adding agent " + name + ".  Agent list is full", 15095010);
}

int TQOR_CmdAlterAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  static const char* kSyntax =
      "syntax: alter agent <agent_name> type=<> autostart=<> pgmfile=<> cfgfile=<> connect=<> "
      "terminateIntervalSEC=<> multiinstance=<>";
  const std::string text = command != nullptr ? command : "";
  if (text.size() > 511) return Answer(q, s, msg, reply, -1, kSyntax, 15095010);
  const std::string upper = Upper(text);
  const std::string name = WordAt(upper, 2);
  if (name.empty()) return Answer(q, s, msg, reply, -1, kSyntax, 15095010);
  TQOR_AGENT* a = TQOR_AgentAt(q, TQOR_FindAgent(q, name.c_str()));
  if (a == nullptr) return Answer(q, s, msg, reply, -1, "Agent " + name + " not found!", 15095010);
  const std::string parent = "AGENTS/" + name;
  bool failed = false;
  std::string v;
  size_t at = 0;
  if (Option(upper, "TYPE", 15, &v)) {
    TQOR_CopyField(a->type, sizeof a->type, v.c_str());
    failed |= WriteString(q, parent, "Type", Field(a->type, sizeof a->type).c_str()) < 0;
  }
  if (Option(upper, "AUTOSTART", 15, &v)) {
    const long n = Number(v);
    a->autoStart = a->autoRestart = static_cast<int32_t>(n < 0 || n > 2 ? 0 : n);
    failed |= WriteLong(q, parent, "AutoStart", a->autoStart) < 0;
  }
  if (Option(upper, "PGMFILE", 127, &v, &at)) {
    TQOR_CopyField(a->pgmFile, sizeof a->pgmFile, Original(text, at, 127).c_str());
    failed |= WriteString(q, parent, "PGMFile", Field(a->pgmFile, sizeof a->pgmFile).c_str()) < 0;
  }
  if (Option(upper, "CFGFILE", 127, &v, &at)) {
    TQOR_CopyField(a->cfgFile, sizeof a->cfgFile, Original(text, at, 127).c_str());
    failed |= WriteString(q, parent, "CFGFile", Field(a->cfgFile, sizeof a->cfgFile).c_str()) < 0;
  }
  if (Option(upper, "CONNECT", 63, &v)) {
    TQOR_CopyField(a->connectString, sizeof a->connectString, v.c_str());
    failed |= WriteString(q, parent, "ConnectString", Field(a->connectString, sizeof a->connectString).c_str()) < 0;
  }
  if (Terminate(upper, &v)) {
    const long n = Number(v);
    a->terminateIntervalSec = static_cast<int32_t>(n < 0 ? 10 : n);
    failed |= WriteLong(q, parent, "TerminateIntervalSEC", a->terminateIntervalSec) < 0;
  }
  if (Option(upper, "MULTIINSTANCE", 15, &v)) {
    const long n = Number(v);
    a->multiInstance = static_cast<int32_t>(n < 0 ? 0 : n);
    failed |= WriteLong(q, parent, "MultiInstance", a->multiInstance) < 0;
  }
  if (failed)
    return Answer(q, s, msg, reply, -1, "Error writing Agent " + name + " information to config file during alter!",
                  15095010);
  return Answer(q, s, msg, reply, 0, "Agent " + name + " altered!", 15095010);
}

int TQOR_CmdDeleteAgent(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  const std::string text = command != nullptr ? command : "";
  if (text.size() > 255) return Answer(q, s, msg, reply, -1, "syntax: delete agent <agent_name>", 15095010);
  const std::string name = WordAt(Upper(text), 2);
  if (name.empty()) return Answer(q, s, msg, reply, -1, "syntax: delete agent <agent_name>", 15095010);
  TQOR_AGENT* a = TQOR_AgentAt(q, TQOR_FindAgent(q, name.c_str()));
  if (a == nullptr) return Answer(q, s, msg, reply, -1, "Agent " + name + " not found!", 15095010);
  if (a->state != TQOR_AGENT_STOPPED)
    return Answer(q, s, msg, reply, -1, "Agent " + name + " is running -- not deleted!", 15095010);
  TQOR_FreeAgentSlot(q, a);
  return Answer(q, s, msg, reply, 0, "Agent " + name + " deleted!", 15095010);
}

int TQOR_CmdCreateQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  static const char* kSyntax =
      "syntax: create qor <qor_name> connect=<connect_string> [ qorid = <qorID> domain = <domain_name> ]";
  const std::string text = command != nullptr ? command : "";
  if (text.size() > 255) return Answer(q, s, msg, reply, -1, kSyntax, 15095010);
  const std::string upper = Upper(text);
  const std::string name = WordAt(upper, 2);
  std::string domain = Field(q->domainName, sizeof q->domainName);
  long id = 0;
  std::string cs, v;
  Option(upper, "CONNECT", 63, &cs);
  if (Option(upper, "QORID", 31, &v)) id = Number(v);
  if (Option(upper, "DOMAIN", 31, &v)) domain = v;
  if (name.empty() || cs.empty() || q->qorData == nullptr) return Answer(q, s, msg, reply, -1, kSyntax, 15095010);
  TQORINFO* existing = TQORDATA_getQorInfo(q->qorData, name.c_str());
  if (existing != nullptr) {
    TQORINFO_destroy(existing);
    return Answer(q, s, msg, reply, -1, "Error: Qor " + name + " PREVIOUSLY created!", 15095010);
  }
  if (TQOR_PutQorInfo(q, id, name.c_str(), domain.c_str(), cs.c_str()) != 0)
    return Answer(q, s, msg, reply, -1, kSyntax, 15095010);
  return Answer(q, s, msg, reply, 0, "OK", 15095010);
}

int TQOR_CmdAlterQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  static const char* kSyntax =
      "syntax: alter qor <qor_name> [ connect=<connect_string> ] [ qorid=<qorID> ] [ domain=<domain> ]\n(Check "
      "parameters.)";
  const std::string text = command != nullptr ? command : "";
  if (text.size() > 255) return Answer(q, s, msg, reply, -1, kSyntax, 15090010);
  const std::string upper = Upper(text);
  const std::string name = WordAt(upper, 2);
  if (name.empty() || q->qorData == nullptr) return Answer(q, s, msg, reply, -1, kSyntax, 15090010);
  TQORINFO* info = TQORDATA_getQorInfo(q->qorData, name.c_str());
  if (info == nullptr) return Answer(q, s, msg, reply, -1, "Qor " + name + " not found", 15090010);
  long id = TQORINFO_getID(info);
  std::string domain = TQORINFO_getDomain(info) != nullptr ? TQORINFO_getDomain(info) : "";
  std::string cs = TQORINFO_getConnectString(info) != nullptr ? TQORINFO_getConnectString(info) : "";
  TQORINFO_destroy(info);
  std::string v;
  if (Option(upper, "CONNECT", 63, &v)) cs = v;
  if (Option(upper, "QORID", 31, &v)) id = Number(v);
  if (Option(upper, "DOMAIN", 31, &v)) domain = v;
  if (TQOR_PutQorInfo(q, id, name.c_str(), domain.c_str(), cs.c_str()) != 0)
    return Answer(q, s, msg, reply, -1, kSyntax, 15090010);
  return Answer(q, s, msg, reply, 0, "OK", 15090010);
}

int TQOR_CmdDeleteQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  const std::string name = Upper(WordAt(command != nullptr ? command : "", 2));
  if (name.empty() || q->qorData == nullptr)
    return Answer(q, s, msg, reply, -1, "syntax: delete qor <qor_name>", 15100010);
  TQORINFO* info = TQORDATA_getQorInfo(q->qorData, name.c_str());
  if (info == nullptr) return Answer(q, s, msg, reply, -1, "Qor " + name + " not found.", 15100010);
  TQORINFO_destroy(info);
  const bool deleted = TQORDATA_deleteQorInfo(q->qorData, name.c_str()) == 0;
  const int r = Answer(q, s, msg, reply, deleted ? 0 : -1, deleted ? "OK" : "syntax: delete qor <qor_name>", 15100010);
  // The known-QOR list forgets the name too.
  for (auto& e : q->qors)
    if (e.inUse && strcasecmp(Field(e.qorName, sizeof e.qorName).c_str(), name.c_str()) == 0) e = TQOR_QORENTRY{};
  return r;
}

int TQOR_CmdStartQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  return StartOrStopQor(q, s, command, msg, reply, true);
}

int TQOR_CmdStopQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  return StartOrStopQor(q, s, command, msg, reply, false);
}
