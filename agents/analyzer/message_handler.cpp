// The analyzer's message handler: its data objects' messages, GETVERSION and RELEASE, the
// entity commands and the RULE language, with the sender check of every command that
// changes something.
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rule_command_internal.h"
#include "tagent/sender.h"
#include "tanalyze/collections.h"
#include "tsl/cfgschema.h"
#include "tsl/entity.h"

namespace tanalyze {
namespace {

// Takes the messages that reach the analyzer, runs the commands among them and sends the answers.
// TANALYZE_HandleMessage offers a message to the data-object layer first, then checks its
// destination and type, deals with GETVERSION and RELEASE itself, and has the sender checked
// before a command it classes as a change. Entity commands go on to TANALYZE_EntityCommand, the
// others to TANALYZE_RunRuleCommand, which parses the text and calls the action of its statement
// kind. Both only fill reply records; the handler logs successful changes, sends the replies and
// frees the request. Failures gather on the shared status stack.
constexpr int32_t kVersion[4] = {2, 0, 8, 21};

// Whether word is kw or a beginning of it of at least three letters.
bool Abbreviates(const std::string& word, const char* kw) {
  const size_t n = std::strlen(kw);
  // For RELEASE, "rel" matches, "re" is too short and "RELEASED" too long.
  return word.size() >= 3 && word.size() <= n && strncasecmp(word.c_str(), kw, word.size()) == 0;
}

// The words of text split at any of seps.
std::vector<std::string> Split(const std::string& text, const char* seps, size_t maxWords, std::string* rest) {
  // A run of separators counts as one, so no word is empty. *rest starts at the separator after
  // the last word taken: three words of "CREATE ENTITY E1 TYPE=1" leave " TYPE=1".
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < maxWords) {
    i = text.find_first_not_of(seps, i);
    if (i == std::string::npos) break;
    const size_t end = text.find_first_of(seps, i);
    words.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end == std::string::npos ? text.size() : end;
  }
  if (rest != nullptr) *rest = i < text.size() ? text.substr(i) : std::string();
  return words;
}

TANALYZE_REPLY StatusOf(const TSL_STATUS& s) {
  TANALYZE_REPLY r;
  r.type = TMSG_TYPE_STATUS;
  // The zero fill ends the text, which is copied below without its terminator.
  r.data.assign(TMSG_STATUS_BYTES, 0);
  std::memcpy(r.data.data() + 0, &s.location, 4);
  std::memcpy(r.data.data() + 4, &s.rc, 4);
  std::memcpy(r.data.data() + 8, &s.errorNo, 4);
  std::memcpy(r.data.data() + 12, s.text, strnlen(s.text, sizeof s.text - 1));
  return r;
}

// The trail of changes: a change that was made (its status 0) is logged with the user who
// asked for it, by the command's first three words ("APPLY RULE R1") and the answer. The
// rest of the text stays out of the log: an entity's options may hold a password.
void Audit(TANALYZE* a, const std::string& text, const std::vector<TANALYZE_REPLY>& replies, const TAGENT_USER& user) {
  // Only a single status record tells whether a change was made; the size check covers the reads
  // at offsets 4 and 12.
  if (replies.size() != 1 || replies[0].type != TMSG_TYPE_STATUS || replies[0].data.size() < TMSG_STATUS_BYTES) return;
  int32_t rc = -1;
  std::memcpy(&rc, replies[0].data.data() + 4, 4);
  if (rc != 0) return;
  const char* answer = reinterpret_cast<const char*>(replies[0].data.data() + 12);
  std::string what;
  for (const std::string& w : Split(text, " \t\r\n;=", 3, nullptr)) what += (what.empty() ? "" : " ") + w;
  const std::string who(user.name, strnlen(user.name, sizeof user.name));
  TSL_LogWrite(a->log, 2, "%s by %s: %s", what, who.empty() ? std::string("an unnamed sender") : who,
               std::string(answer, strnlen(answer, 128)));
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// The rule list of an entity type (every rule of its expert modules), or none with the
// failure logged.
std::vector<std::string> TypeRules(TANALYZE* a, long type) {
  std::vector<std::string> rules;
  const char* name = TANALYZE_TypeName(type);
  if (name == nullptr) return rules;
  TSL_RULE_SUMMARY* raw = nullptr;
  const long n = TSL_GetAgentRules(a->cfg, name, 0, 0, &raw);
  // The list is the caller's to free, and it was not allocated with new, hence the deleter that
  // calls free.
  std::unique_ptr<TSL_RULE_SUMMARY, FreeDeleter> list(n > 0 ? raw : nullptr);
  if (n < 0) {
    const long location = type == 2 ? 11070037 : type == 1 ? 11070038 : 11070039;
    Note(a, 2, location, -1, "Error retrieving rules for %s!  Rules will not be processed for %s", std::string(name),
         std::string(name));
    return rules;
  }
  TSL_ResetStatus(0);
  for (long i = 0; i < n; ++i) rules.emplace_back(raw[i].name, strnlen(raw[i].name, sizeof raw[i].name));
  return rules;
}

// Stops every rule that runs on the entity.
void StopEntity(TANALYZE* a, const std::string& path) {
  // The names are copied first, so the walk over entries and slots is over before StopRunningRule
  // can alter them.
  std::vector<std::string> names;
  for (const TANALYZE_COLLENTRY& e : a->collections.entries) {
    if (e.inUse == 0 || !EqualNoCase(e.entityPath, path)) continue;
    for (const TANALYZE_RULESLOT& s : e.slots)
      if (s.inUse != 0) names.push_back(s.name);
  }
  for (const std::string& rule : names) StopRunningRule(a, rule, path, "");
}

int32_t Setting(TANALYZE* a, const char* name, int32_t def) {
  // The setting is read from the agent's own key, "Agents/<agent name>". The status stack is reset
  // after the read, so statuses that must last may not be pending here.
  const int32_t v = ReadLong(a->cfg, "Agents/" + a->agentName, name, def);
  TSL_ResetStatus(0);
  // Zero and negative values give the default too, so a timeout is never 0 as long as def is
  // positive.
  return v > 0 ? v : def;
}

int Send(TANALYZE* a, const TMSG_HEADER& h, const TMSG_TRIPLE& to0, const TANALYZE_REPLY& r, long timeoutMs) {
  // The reply carries the command id of the request, which lets the requester match the two.
  TMSG* m = TMSG_BuildMessage(r.type, &h.cmdId, nullptr, &to0, 1, &h.sender, static_cast<long>(r.data.size()),
                              r.data.data());
  if (m == nullptr) {
    TSL_PushStatus(11000020, -1, 0, "PARSECMD - Invalid Message pointer resulted from TMSG_BuildMessage!");
    return -1;
  }
  return TSESS_SendBuiltMessage(a->session, m, timeoutMs) > 0 ? 0 : -1;
}

}  // namespace
}  // namespace tanalyze

using namespace tanalyze;

// 0 says only that there was a text: a refused command and a failed action also return 0, with the
// outcome in the reply. The sender's capability is not looked at here; TANALYZE_HandleMessage does
// that before the call.
int TANALYZE_RunRuleCommand(TANALYZE* a, const char* text, TANALYZE_REPLY* reply) {
  TRULECMD cmd;
  TANALYZE_REPLY r;
  const int parsed = TANALYZE_ParseRuleText(text, &cmd, &r);
  if (parsed < 0) return -1;
  // When the parser refused the text (1), r already holds its status reply and no action runs.
  if (parsed == 0) {
    using Action = int (*)(TANALYZE*, const TRULECMD*, TANALYZE_REPLY*);
    Action act = nullptr;
    switch (cmd.kind) {
      case TRULECMD_CREATE: act = TANALYZE_RuleCreate; break;
      case TRULECMD_ALTER: act = TANALYZE_RuleAlter; break;
      case TRULECMD_DELETE: act = TANALYZE_RuleDelete; break;
      case TRULECMD_COPY: act = TANALYZE_RuleCopy; break;
      case TRULECMD_RENAME: act = TANALYZE_RuleRename; break;
      case TRULECMD_APPLY: act = TANALYZE_RuleApply; break;
      case TRULECMD_REMOVE: act = TANALYZE_RuleRemove; break;
      case TRULECMD_LISTALL: act = TANALYZE_RuleListAll; break;
      case TRULECMD_LISTENTITY: act = TANALYZE_RuleListEntity; break;
      case TRULECMD_PARMSRULE: act = TANALYZE_ParmListRule; break;
      case TRULECMD_PARMSRULEENTITY: act = TANALYZE_ParmListRuleEntity; break;
      case TRULECMD_PARMSENTITY: act = TANALYZE_ParmListEntity; break;
      case TRULECMD_DESCRIBE: act = TANALYZE_RuleDescribe; break;
      default: break;
    }
    try {
      // The action's return value is not needed, since it fills the reply on failure as well.
      if (act != nullptr) act(a, &cmd, &r);
    } catch (const std::bad_alloc&) {
      // Turned into a status reply, so that the requester gets an answer even then.
      r = TANALYZE_StatusReply(-1, "Out of memory");
    }
  }
  if (reply != nullptr) *reply = std::move(r);
  return 0;
}

int TANALYZE_ParseRuleCommand(TANALYZE* a, TIPC_MSG* request, const char* text, TMSG** reply) {
  if (reply != nullptr) *reply = nullptr;
  TANALYZE_REPLY r;
  // The command runs before the request's header is read: with an unreadable header it has still
  // been carried out, only without a reply.
  if (TANALYZE_RunRuleCommand(a, text, &r) < 0) return -1;
  TMSG_HEADER h{};
  TMSG_TRIPLE to0{};
  TMSG* m = TSESS_GetMessageHeader(request);
  if (r.type == 0 || TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &h) != 0) return 0;
  TMSG_GetDestination(m, 0, &to0);
  TMSG* built = TMSG_BuildMessage(r.type, &h.cmdId, nullptr, &to0, 1, &h.sender, static_cast<long>(r.data.size()),
                                  r.data.data());
  if (built == nullptr) {
    TSL_PushStatus(11000020, -1, 0, "PARSECMD - Invalid Message pointer resulted from TMSG_BuildMessage!");
    return 0;
  }
  // The built message passes to the caller, who then owns it.
  if (reply != nullptr) *reply = built;
  else TMSG_Free(built);
  return 0;
}

int TANALYZE_EntityCommand(TANALYZE* a, const char* text, std::vector<TANALYZE_REPLY>* replies) {
  replies->clear();
  std::string rest;
  // At most the verb, the keyword and the entity are split off; the options stay as written in
  // rest and go to TSL_MaintainEntity.
  const std::vector<std::string> words = Split(text != nullptr ? text : "", " ;\t=", 3, &rest);
  if (!words.empty() && strcasecmp(words[0].c_str(), "LIST") == 0) {
    TANALYZE_REPLY d, r;
    d.type = TMSG_TYPE_DICT;
    r.type = TMSG_TYPE_RESULT;
    if (TANALYZE_ListEntities(a->cfg, a->serverName.c_str(), &d.data, &r.data) != 0) return -1;
    // The dictionary goes ahead of the result, and the handler sends them in this order.
    replies->push_back(std::move(d));
    replies->push_back(std::move(r));
    return 0;
  }
  const std::string verb = words.empty() ? "" : words[0];
  const std::string second = words.size() > 1 ? words[1] : "";
  const std::string entity = words.size() > 2 ? words[2] : "";
  // A command that is not an entity command changes nothing.
  if (!Abbreviates(second, "ENTITY") && strcasecmp(second.c_str(), "ENTITY") != 0) {
    TSL_PushStatus(11070030, -1, 0, "Error: Expected ENTITY but got %s", second);
    // The status just pushed is read back, so that the reply and the log carry the same text.
    TSL_STATUS s{};
    TSL_GetLastStatus(&s);
    TSL_PrintStatusToLog(a->log, 2, 1);
    replies->push_back(StatusOf(s));
    return -1;
  }
  const long id = TSL_ParseCommandID(verb.c_str(), nullptr);

  // The entity's path and type as they are now: its running rules are stopped and started
  // again from them.
  std::string path;
  // An entity whose path does not resolve is looked up under the name as typed, and none of its
  // rules are stopped or started.
  const bool known = !entity.empty() && CheckPath(a, entity, path, nullptr) == 0;
  const std::string key = known ? EntityName(path) : entity;
  long type = 0;
  if (TSL_CfgRead(a->cfg, ("ENTITIES/" + key).c_str(), "TYPE", T_LONG, 4, nullptr, &type, nullptr) < 0) {
    type = 0;
    // A type that cannot be read is only logged and counts as 0; the command goes on.
    Note(a, 2, 11070035, -1, "Error entity %s type", entity);
  } else if (type != 1 && type != 2 && TANALYZE_TypeName(type) == nullptr) {
    Note(a, 2, 11070036, -1, "Error entity %s type is invalid", entity);
  }
  // Read before the change: an ALTER may give the entity another type, and the rules to stop are
  // those of the old one.
  const std::vector<std::string> rules = TypeRules(a, type);
  // 70 is CREATE, 80 ALTER and 90 DELETE, as the answers at the end show.
  const bool restart = known && (id == 70 || id == 80);
  if (restart) {
    for (const std::string& rule : rules) StopRunningRule(a, rule, path, "");
  } else if (known && id == 90) {
    // For a DELETE the slots themselves tell what runs, so rules that are not in the list of the
    // entity's type are stopped too.
    StopEntity(a, path);
  }

  if (TSL_MaintainEntity(a->cfg, entity.c_str(), id, rest.c_str()) < 0) {
    TSL_STATUS s{};
    // The cause that TSL_MaintainEntity left is saved before the general status goes on top of it,
    // so the requester sees the cause. Only when there is none does the reply carry the general
    // text.
    const bool have = TSL_GetLastStatus(&s) == 0 && TSL_GetStatusCount() > 0;
    TSL_PushStatus(11070041, -1, 0, "Error in entity maintenenance function.");
    if (!have) TSL_GetLastStatus(&s);
    TSL_PrintStatusToLog(a->log, 2, 1);
    // What ran before stays running.
    if (known && id != 70) {
      for (const std::string& rule : rules) TANALYZE_ActivateRule(a, path.c_str(), rule.c_str(), 0);
    }
    replies->push_back(StatusOf(s));
    return -1;
  }
  if (restart) {
    std::string now;
    // Resolved again, because the change may have altered the path or the type.
    CheckPath(a, entity, now, nullptr);
    const long newType = ReadLong(a->cfg, "ENTITIES/" + EntityName(now), "TYPE", 0);
    // With an unchanged type the old list serves again. After a change from type 1 to type 2, the
    // rules of type 1 were stopped above and those of type 2 are started here.
    const std::vector<std::string> start = newType == type ? rules : TypeRules(a, newType);
    for (const std::string& rule : start) {
      // A rule that does not start is logged and the next one is tried; the command is still
      // answered as successful, since the entity itself was changed.
      if (TANALYZE_ActivateRule(a, now.c_str(), rule.c_str(), 0) < 0 || TANALYZE_LastFailure(a, nullptr) != 0) {
        TSL_ResetStatus(0);
        Note(a, 2, 11070043, -1, "Error starting rule %s for entity %s!", rule, entity);
      }
    }
  }
  TSL_ResetStatus(0);
  std::string done;
  if (id == 70) done = "CREATE " + entity + " successfull!";
  else if (id == 80) done = "ALTER " + entity + " successfull!";
  else if (id == 90) done = "DELETE " + entity + " successfull!";
  else done = "Command " + verb + " " + entity + " successfull!";
  replies->push_back(TANALYZE_StatusReply(0, done));
  return 0;
}

int TANALYZE_HandleMessage(TANALYZE* a, TIPC_MSG* msg) {
  if (a == nullptr || TIPC_IsBadPointer(msg)) return 0;
  // Comes first, because the data-object layer has then taken the message and it must not be
  // touched here any more.
  if (TDATA_ProcessMessage(a->session, msg) > 0) return 1;
  TMSG* m = TSESS_GetMessageHeader(msg);
  TMSG_HEADER h{};
  TMSG_TRIPLE to0{};
  const TMSG_TRIPLE* own = TSESS_GetOwnAddress(a->session);
  if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &h) != 0) return 0;
  // The first two words of the destination must be those of this session's own address; otherwise
  // the sender gets the status stack and the message is freed unread.
  if (h.destCount < 1 || TMSG_GetDestination(m, 0, &to0) != 0 || TIPC_IsBadPointer(own) || to0.w[0] != own->w[0] ||
      to0.w[1] != own->w[1]) {
    TSL_PushStatus(11020010, -1, 0, "Invalid message delivery, bad objpathTo");
    TSESS_SendStatusStack(a->session, msg, nullptr, 0);
    TSESS_FreeMessage(msg);
    return -1;
  }
  switch (h.type) {
    // Results and synchs of a collection closed a moment ago.
    case TMSG_TYPE_DICT:
    case TMSG_TYPE_RESULTDICT:
    case TMSG_TYPE_RESULT:
    case TMSG_TYPE_BEGINSYNCH:
    case TMSG_TYPE_ENDSYNCH:
      // Dropped without an answer: no data object claimed them above.
      TSESS_FreeMessage(msg);
      return 1;
    case TMSG_TYPE_COMMAND:
      break;
    default:
      // Not freed here, as the frame still has to answer it.
      return 0;
  }
  const unsigned char* d = TSESS_GetMessageData(msg);
  // The text ends at the first zero byte or at dataLength, whichever comes first, so data without
  // a terminator is not read past its end.
  const std::string text = d != nullptr && h.dataLength > 0
                               ? std::string(reinterpret_cast<const char*>(d),
                                             strnlen(reinterpret_cast<const char*>(d), static_cast<size_t>(h.dataLength)))
                               : std::string();
  const std::vector<std::string> words = Split(text, " \t\n;", 2, nullptr);
  const std::string first = words.empty() ? "" : words[0];
  int result = 1;
  if (Abbreviates(first, "GETVERSION")) {
    unsigned char data[16];
    // The data is the four numbers one after the other, 4 bytes each in the byte order of this
    // machine.
    for (int i = 0; i < 4; ++i) std::memcpy(data + 4 * i, &kVersion[i], 4);
    TANALYZE_REPLY r;
    r.type = TMSG_TYPE_VERSION;
    r.data.assign(data, data + sizeof data);
    if (Send(a, h, to0, r, 1000) != 0) {
      TSL_PushStatus(11004111, -1, 0, "Error sending agent version to user");
      result = -1;
    }
    TSESS_FreeMessage(msg);
    return result;
  }
  if (Abbreviates(first, "RELEASE")) {
    // Handled ahead of the capability check: a release concerns only the entries fed by its own
    // sender.
    TANALYZE_ReleaseAgent(a, &h.sender);
    TSESS_FreeMessage(msg);
    return 1;
  }

  std::string second = words.size() > 1 ? words[1] : "";
  if (second.size() > 31) second.resize(31);
  const bool entityCommand = Abbreviates(second, "ENTITY") || Abbreviates(second, "ENTITIES");
  bool changes;
  TRULECMD cmd;
  if (entityCommand) {
    // Any first word but LIST counts as a change, so an unknown or shortened verb needs the
    // capability as well.
    changes = strcasecmp(first.c_str(), "LIST") != 0;
  } else {
    // A trial parse that runs nothing and serves only to learn the statement kind. A text that
    // does not parse is no change; TANALYZE_RunRuleCommand parses it again and produces the
    // refusal.
    changes = TANALYZE_ParseRuleText(text.c_str(), &cmd, nullptr) == 0 && TANALYZE_RuleKindChanges(cmd.kind);
  }
  TAGENT_USER user{};
  // Only an answer of 1 lets the command run. The check may wait for as long as the two timeouts
  // allow, and it fills user for the log entry below.
  if (changes && TAGENT_CheckSender(a->session, msg, TAGENT_CAP_CONFIG, Setting(a, "MessageTimeoutMS", 1000),
                                    Setting(a, "ReplyTimeoutMS", 10000), &user) != 1) {
    TAGENT_RefuseRequest(a->session, msg);
    TSESS_FreeMessage(msg);
    return 1;
  }
  std::vector<TANALYZE_REPLY> replies;
  if (entityCommand) {
    TANALYZE_EntityCommand(a, text.c_str(), &replies);
  } else {
    TANALYZE_REPLY r;
    if (TANALYZE_RunRuleCommand(a, text.c_str(), &r) < 0) {
      // An empty text gets no reply, only a log entry.
      TSL_PushStatus(11020020, -1, 0, "Empty command");
      TSL_PrintStatusToLog(a->log, 1, 1);
    } else if (r.type != 0) {
      replies.push_back(std::move(r));
    }
  }
  // Logged before the answer is sent, so a change that was made is on record even when the answer
  // cannot be delivered.
  if (changes) Audit(a, text, replies, user);
  // More than one reply means the dictionary and result of LIST ENTITIES, which get the longer
  // timeout.
  const long timeout = replies.size() > 1 ? 5000 : 1000;
  for (const TANALYZE_REPLY& r : replies) {
    if (Send(a, h, to0, r, timeout) != 0) {
      TSL_PushStatus(replies.size() > 1 ? 11070010 : 11020030, -1, 0, "Error sending return message to user");
      // Once the dictionary has failed, the result that depends on it is not sent.
      break;
    }
  }
  TSESS_FreeMessage(msg);
  // Whatever the command or a failed send left on the stack is written to the log here, under a
  // heading status of its own.
  if (TSL_GetStatusCount() > 0) {
    TSL_PushStatus(11020999, -1, 0, "ProcessMessage is dumping Status Array contents prior to continuing.");
    TSL_PrintStatusToLog(a->log, 2, 1);
  }
  return result;
}
