// Users of the alerter and their attachments to EVENTS, ACTIVE and ACTIONS: RESOLVE, ATTACH,
// DETACH, RELEASE, SET, and NOW, SUSPEND and RESUME of attachments and users.
#include <cstring>
#include <string>

#include "admin_internal.h"
#include "alerter/admin.h"
#include "alerter_internal.h"
#include "tagent/sender.h"
#include "tsl/log.h"
#include "tsl/parms.h"
#include "tsl/status.h"
#include "tsl/times.h"

using talerter::KeywordFits;
using talerter::Loc;
using talerter::NextWord;

namespace {

constexpr long kRelease = 10, kSet = 30, kNow = 40, kSuspend = 50, kResume = 60, kAttach = 140, kDetach = 150,
               kResolve = 200;

bool SameTwo(const int32_t* a, const TMSG_TRIPLE& b) { return a[0] == b.w[0] && a[1] == b.w[1]; }
bool SameThree(const int32_t* a, const TMSG_TRIPLE& b) { return SameTwo(a, b) && a[2] == b.w[2]; }
bool UserUsed(const TALERTER_USER& u) { return u.address[0] != 0 || u.address[1] != 0; }

TALERTER_ATTACHMENT* ByHandle(ALERTSTRUCT* alert, int32_t handle) {
  if (handle == 0) return nullptr;
  for (TALERTER_ATTACHMENT& a : alert->attachments)
    if (a.handle == handle) return &a;
  return nullptr;
}

TALERTER_USER* OwnerOf(ALERTSTRUCT* alert, const TALERTER_ATTACHMENT& a) {
  if (a.ownerIndex < 0 || static_cast<size_t>(a.ownerIndex) >= alert->users.size()) return nullptr;
  TALERTER_USER& u = alert->users[static_cast<size_t>(a.ownerIndex)];
  return UserUsed(u) ? &u : nullptr;
}

// An attachment with an interval of its own (above 0) is steered itself; one that follows
// its user's synch through its user.
bool OwnInterval(const TALERTER_ATTACHMENT& a) { return a.refreshInterval > 0; }

// The seconds of a time text ("10 sec"); below 0 when it does not convert.
long Seconds(const std::string& text) { return TSL_ConvertTimeToSeconds(text.c_str(), nullptr); }

void ForgetStatus() { TSL_ResetStatus(0); }

// Fills the user's name (and nothing else) from the sender's QOR. Without an answer the name
// stays empty and the user has no rights until a later try resolves it.
void ResolveName(ALERTSTRUCT* alert, TALERTER_USER* u, const TMSG_TRIPLE& sender) {
  TAGENT_USER who{};
  if (TAGENT_ResolveUser(alert->session, &sender, alert->messageTimeoutMs, alert->replyTimeoutMs, &who) != 0 ||
      who.name[0] == '\0') {
    TSL_PushStatus(Loc(50, 40), -1, 0, "Error receivng resolve username return message");
    TSL_PrintStatusToLog(alert->log, 2, 1);
    return;
  }
  std::memset(u->name, 0, sizeof u->name);
  std::memcpy(u->name, who.name, strnlen(who.name, sizeof u->name - 1));
}

// The options of an attachment that REFRESH and SUSPEND steer; false (with a message) for
// another option when others are refused.
bool AttachOptions(TALERTER_ATTACHMENT* a, TALERTER_USER* u, const char* options, bool refuseOthers,
                   bool apply) {
  TPARMLIST* list = TSL_ParmAlloc(options);
  if (list == nullptr) {
    TSL_PushStatus(Loc(220, 45), -1, 0, "Out of memory reading the options of an attach");
    return false;
  }
  bool ok = true;
  char name[64], value[256];
  for (long i = 0; ok && i < TSL_ParmGetParmCount(list); ++i) {
    if (TSL_ParmGetParmName(list, i, name, sizeof name) < 0) continue;
    value[0] = '\0';
    TSL_ParmGetValByIdx(list, i, 0, value, sizeof value);
    const std::string n = name;
    if (KeywordFits(n, "REFRESH", 3)) {
      const long s = Seconds(value);
      if (s < 0) ForgetStatus();
      if (apply && s >= 0) a->refreshInterval = s > 0 ? static_cast<int32_t>(s) : -1;
    } else if (KeywordFits(n, "SUSPEND", 3)) {
      if (apply) {
        if (OwnInterval(*a)) a->suspended = 1;
        else if (u != nullptr) u->suspended = 1;
        a->now = 0;
      }
    } else if (refuseOthers && KeywordFits(n, "SYNCH INTERVAL", 3)) {
      const long s = Seconds(value);
      if (s < 0) ForgetStatus();
      if (apply && s >= 0 && u != nullptr) u->synchInterval = static_cast<int32_t>(s);
    } else if (refuseOthers) {
      TSL_PushStatus(Loc(220, 40), -1, 0, "Invalid parameter %s while trying to attach to %s", n,
                     std::string(a->objectName));
      ok = false;
    }
  }
  TSL_ParmFree(list);
  return ok;
}

bool IsLiveObject(const std::string& name) {
  return TSL_strcmpi(name.c_str(), "EVENTS") == 0 || TSL_strcmpi(name.c_str(), "ACTIVE") == 0 ||
         TSL_strcmpi(name.c_str(), "ACTIONS") == 0;
}

// Frees an attachment, taking it off its user's count when it was attached.
void Free(ALERTSTRUCT* alert, TALERTER_ATTACHMENT* a) {
  if (a->attached != 0)
    if (TALERTER_USER* u = OwnerOf(alert, *a); u != nullptr && u->attachCount > 0) --u->attachCount;
  *a = TALERTER_ATTACHMENT{};
}

int Answer(ALERTSTRUCT* alert, TIPC_MSG* msg, int result, long okLocation) {
  if (result == 0) {
    ForgetStatus();
    TSL_STATUS ok{};
    TSL_FillStatus(&ok, okLocation, 0, 0, "OK");
    TSESS_SendStatus(alert->session, msg, &ok, nullptr);
  } else {
    TSESS_SendStatusStack(alert->session, msg, nullptr, 0);
    TSL_PrintStatusToLog(alert->log, 7, 1);
  }
  return 1;
}

int ResolveOrAttach(ALERTSTRUCT* alert, TIPC_MSG* msg, const TMSG_HEADER& h, const TMSG_TRIPLE& to, bool resolve,
                    const char* text) {
  const int user = TALERTER_RegisterUser(alert, &h.sender, text);
  if (user < 0) return Answer(alert, msg, -1, 0);
  const char* p = text;
  std::string object = NextWord(&p, ";=");
  const char* options = p;
  // Addressed to a handle, the text may hold the options alone.
  if (to.w[2] != 0 && !IsLiveObject(object)) options = text;
  TMSG_TRIPLE address = to;
  if (to.w[2] == 0) {
    if (object.empty() || TSL_strcmpi(object.c_str(), "SYNCH") == 0) return Answer(alert, msg, 0, Loc(30, 111));
    const int handle = TALERTER_CreateAttachment(alert, object.c_str(), user, &h.sender, options);
    if (handle < 0) return Answer(alert, msg, -1, 0);
    address.w[2] = handle;
    if (resolve) {
      TMSG_TRIPLE from{};
      TSESS_CopyOwnAddress(alert->session, &from);
      from.w[2] = handle;
      TMSG_CMDID id = h.cmdId;
      if (TSESS_SendMessage(alert->session, TMSG_TYPE_RESOLVERTN, &id, &from, 1, &h.sender, 0, nullptr,
                            alert->messageTimeoutMs) <= 0) {
        TSL_PushStatus(22030112, -1, 0, "Error sending return message to user");
        TSL_PrintStatusToLog(alert->log, 2, 1);
      }
      return 1;
    }
  }
  const int r = TALERTER_Attach(alert, &h.sender, &address, &h.cmdId, user, options);
  return Answer(alert, msg, r, Loc(30, 113));
}

int Set(ALERTSTRUCT* alert, TIPC_MSG* msg, const TMSG_HEADER& h, const TMSG_TRIPLE& to, const char* text) {
  const char* p = text;
  const std::string word = NextWord(&p);
  const bool synch = KeywordFits(word, "SYNCH", 3), refresh = KeywordFits(word, "REFRESH", 3);
  if (!synch && !refresh) {
    TSL_PushStatus(Loc(30, 42), -1, 0, "Invalid set option %s", word);
    return Answer(alert, msg, -1, 0);
  }
  const char* q = p;
  if (const std::string next = NextWord(&q); !next.empty() && KeywordFits(next, "INTERVAL", 1)) p = q;
  const std::string time = talerter::Trimmed(p);
  if (synch) {
    TALERTER_USER* u = TALERTER_FindUser(alert, &h.sender);
    if (u == nullptr) {
      TSL_PushStatus(Loc(260, 10), -1, 0, "User object is not connected");
      return Answer(alert, msg, -1, 0);
    }
    const long s = Seconds(time);
    if (s < 0) return Answer(alert, msg, -1, 0);
    u->synchInterval = static_cast<int32_t>(s);
    return Answer(alert, msg, 0, Loc(30, 180));
  }
  if (to.w[2] == 0) {
    TSL_PushStatus(Loc(270, 10), -1, 0, "Invalid object handle specified");
    return Answer(alert, msg, -1, 0);
  }
  TALERTER_ATTACHMENT* a = ByHandle(alert, to.w[2]);
  if (a == nullptr || !SameThree(a->owner, h.sender)) {
    TSL_PushStatus(Loc(270, 20), -1, 0, "Object ID not found");
    return Answer(alert, msg, -1, 0);
  }
  // A refresh interval of 0 would never come due.
  const long s = Seconds(time);
  if (s <= 0) {
    ForgetStatus();
    TSL_PushStatus(Loc(270, 30), -1, 0, "Invalid time period specified");
    return Answer(alert, msg, -1, 0);
  }
  a->refreshInterval = static_cast<int32_t>(s);
  return Answer(alert, msg, 0, Loc(30, 181));
}

int SetObjectState(ALERTSTRUCT* alert, TIPC_MSG* msg, const TMSG_HEADER& h, const TMSG_TRIPLE& to, long command) {
  int32_t* nowFlag = nullptr;
  int32_t* suspended = nullptr;
  if (to.w[2] != 0) {
    TALERTER_ATTACHMENT* a = ByHandle(alert, to.w[2]);
    if (a == nullptr) {
      TSL_PushStatus(Loc(240, 10), -1, 0, "Invalid Object ID %ld", static_cast<long>(to.w[2]));
      return Answer(alert, msg, -1, 0);
    }
    if (!SameThree(a->owner, h.sender)) {
      TSL_PushStatus(Loc(240, 20), -1, 0, "From Object Path is not the owner");
      return Answer(alert, msg, -1, 0);
    }
    TALERTER_USER* u = OwnInterval(*a) ? nullptr : OwnerOf(alert, *a);
    nowFlag = u != nullptr ? &u->now : &a->now;
    suspended = u != nullptr ? &u->suspended : &a->suspended;
  } else {
    TALERTER_USER* u = TALERTER_FindUser(alert, &h.sender);
    if (u == nullptr) {
      TSL_PushStatus(Loc(240, 30), -1, 0, "User Object not found %d.%d", static_cast<long>(h.sender.w[0]),
                     static_cast<long>(h.sender.w[1]));
      return Answer(alert, msg, -1, 0);
    }
    nowFlag = &u->now;
    suspended = &u->suspended;
  }
  if (command == kNow) *nowFlag = 1;
  if (command == kSuspend) *suspended = 1;
  if (command == kResume) *suspended = 0;
  return Answer(alert, msg, 0, Loc(30, 170));
}

}  // namespace

TALERTER_USER* TALERTER_FindUser(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender) {
  if (alert == nullptr || sender == nullptr) return nullptr;
  for (TALERTER_USER& u : alert->users)
    if (UserUsed(u) && SameTwo(u.address, *sender)) return &u;
  return nullptr;
}

int TALERTER_RegisterUser(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender, const char* text) {
  if (alert == nullptr || sender == nullptr) {
    TSL_PushStatus(Loc(50, 1), -1, 0, "Invalid function arguments");
    return -1;
  }
  if (TALERTER_USER* u = TALERTER_FindUser(alert, sender)) {
    if (u->name[0] == '\0') ResolveName(alert, u, *sender);
    return static_cast<int>(u - alert->users.data());
  }
  size_t i = 0;
  while (i < alert->users.size() && UserUsed(alert->users[i])) ++i;
  if (i == alert->users.size()) {
    try {
      alert->users.resize(alert->users.size() + 10);
    } catch (...) {
      TSL_PushStatus(Loc(50, 20), -1, 0, "Error increasing User Array size");
      return -1;
    }
  }
  TALERTER_USER& u = alert->users[i];
  u = TALERTER_USER{};
  u.address[0] = sender->w[0];
  u.address[1] = sender->w[1];
  u.synchInterval = alert->defaultSynchInterval;
  ResolveName(alert, &u, *sender);
  if (TPARMLIST* list = TSL_ParmAlloc(text)) {
    char name[64], value[256];
    for (long k = 0; k < TSL_ParmGetParmCount(list); ++k) {
      if (TSL_ParmGetParmName(list, k, name, sizeof name) < 0 || !KeywordFits(name, "SYNCH INTERVAL", 3)) continue;
      value[0] = '\0';
      TSL_ParmGetValByIdx(list, k, 0, value, sizeof value);
      const long s = Seconds(value);
      if (s >= 0) u.synchInterval = static_cast<int32_t>(s);
      else ForgetStatus();
    }
    TSL_ParmFree(list);
  }
  TSL_LogWrite(alert->log, 2, "User %ld.%ld (%s) registered", static_cast<long>(u.address[0]),
               static_cast<long>(u.address[1]), std::string(u.name[0] != '\0' ? u.name : "name not resolved"));
  return static_cast<int>(i);
}

int TALERTER_RemoveUser(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender) {
  if (alert == nullptr || sender == nullptr) return -1;
  // A server's whole address ({id, 0, 0}) stands for every user of that server.
  const bool wholeServer = sender->w[1] == 0;
  auto mine = [&](const int32_t* address) {
    return address[0] == sender->w[0] && (wholeServer || address[1] == sender->w[1]);
  };
  for (TALERTER_ATTACHMENT& a : alert->attachments)
    if (a.handle != 0 && mine(a.owner)) Free(alert, &a);
  for (TALERTER_USER& u : alert->users)
    if (UserUsed(u) && mine(u.address)) u = TALERTER_USER{};
  return 0;
}

int TALERTER_CreateAttachment(ALERTSTRUCT* alert, const char* objectName, int userIndex, const TMSG_TRIPLE* sender,
                              const char* options) {
  const std::string name = objectName != nullptr ? objectName : "";
  for (TALERTER_ATTACHMENT& a : alert->attachments)
    if (a.handle != 0 && SameThree(a.owner, *sender) && TSL_strcmpi(a.objectName, name.c_str()) == 0) return a.handle;
  if (!IsLiveObject(name)) {
    TSL_PushStatus(Loc(210, 20), -1, 0, "Invalid object to attach to %s", name);
    return -1;
  }
  size_t i = 0;
  while (i < alert->attachments.size() && alert->attachments[i].handle != 0) ++i;
  if (i == alert->attachments.size()) {
    try {
      alert->attachments.resize(alert->attachments.size() + 10);
    } catch (...) {
      TSL_PushStatus(Loc(210, 10), -1, 0, "Error resizing attachments list");
      return -1;
    }
  }
  TALERTER_ATTACHMENT& a = alert->attachments[i];
  a = TALERTER_ATTACHMENT{};
  for (int k = 0; k < 3; ++k) a.owner[k] = sender->w[k];
  a.ownerIndex = userIndex;
  for (size_t k = 0; k < name.size() && k < sizeof a.objectName - 1; ++k)
    a.objectName[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
  a.refreshInterval = -1;
  a.now = 1;
  TALERTER_USER* u = userIndex >= 0 && static_cast<size_t>(userIndex) < alert->users.size()
                         ? &alert->users[static_cast<size_t>(userIndex)]
                         : nullptr;
  AttachOptions(&a, u, options, false, true);
  a.handle = ++alert->lastAttachHandle;
  return a.handle;
}

int TALERTER_Attach(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender, const TMSG_TRIPLE* address, const TMSG_CMDID* cmdId,
                    int userIndex, const char* options) {
  TALERTER_ATTACHMENT* a = ByHandle(alert, address->w[2]);
  if (a == nullptr) {
    TSL_PushStatus(Loc(220, 10), -1, 0, "Error,object %ld not found to attach to ", static_cast<long>(address->w[2]));
    return -1;
  }
  if (!SameThree(a->owner, *sender)) {
    TSL_PushStatus(Loc(220, 20), -1, 0, "Error, user attempting to attach is not the same as resolved");
    return -1;
  }
  if (a->attached != 0) {
    TSL_PushStatus(Loc(220, 30), -1, 0, "Error, already attached to this object");
    return -1;
  }
  TALERTER_USER* u = userIndex >= 0 && static_cast<size_t>(userIndex) < alert->users.size()
                         ? &alert->users[static_cast<size_t>(userIndex)]
                         : nullptr;
  // The options are checked before anything changes.
  if (!AttachOptions(a, u, options, true, false)) return -1;
  AttachOptions(a, u, options, true, true);
  a->attached = 1;
  a->cmdId = *cmdId;
  a->ownerIndex = userIndex;
  if (u != nullptr) ++u->attachCount;
  if (TSL_strcmpi(a->objectName, "EVENTS") == 0 && alert->eventLogDict != nullptr) {
    TMSG_TRIPLE from{};
    TSESS_CopyOwnAddress(alert->session, &from);
    from.w[2] = a->handle;
    TMSG_TRIPLE to{{a->owner[0], a->owner[1], a->owner[2]}};
    TMSG_CMDID id = a->cmdId;
    if (TSESS_SendMessage(alert->session, TMSG_TYPE_DICT, &id, &from, 1, &to, static_cast<long>(alert->eventLogDictSize),
                          alert->eventLogDict, alert->messageTimeoutMs) <= 0) {
      TSL_PushStatus(Loc(220, 50), -1, 0, "Error sending dictionary message during attach");
      return -1;
    }
  }
  return 0;
}

int TALERTER_Detach(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender, const TMSG_TRIPLE* address, const char* objectName,
                    int release) {
  TALERTER_ATTACHMENT* a = nullptr;
  if (address != nullptr && address->w[2] != 0) {
    a = ByHandle(alert, address->w[2]);
    if (a == nullptr || !SameTwo(a->owner, *sender)) {
      TSL_PushStatus(Loc(230, 10), -1, 0, "Invalid object id %ld specified", static_cast<long>(address->w[2]));
      return -1;
    }
  } else {
    for (TALERTER_ATTACHMENT& x : alert->attachments)
      if (x.handle != 0 && SameTwo(x.owner, *sender) && TSL_strcmpi(x.objectName, objectName) == 0) a = &x;
    if (a == nullptr) {
      TSL_PushStatus(Loc(230, 20), -1, 0, "Invalid object name %s specified", std::string(objectName));
      return -1;
    }
  }
  if (release != 0) {
    Free(alert, a);
    return 0;
  }
  if (a->attached != 0)
    if (TALERTER_USER* u = OwnerOf(alert, *a); u != nullptr && u->attachCount > 0) --u->attachCount;
  a->attached = 0;
  return 0;
}

int TALERTER_HandleUserMessage(ALERTSTRUCT* alert, TIPC_MSG* msg, long command, const char* text) {
  TMSG* m = TSESS_GetMessageHeader(msg);
  TMSG_HEADER h{};
  TMSG_TRIPLE to{};
  if (alert == nullptr || TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &h) != 0 || TMSG_GetDestination(m, 0, &to) != 0)
    return 0;
  if (h.type == TMSG_TYPE_RESOLVE) command = kResolve;
  if (h.type == TMSG_TYPE_ATTACH) command = kAttach;
  if (h.type == TMSG_TYPE_DETACH) command = kDetach;
  switch (command) {
    case kResolve:
    case kAttach:
      return ResolveOrAttach(alert, msg, h, to, command == kResolve, text);
    case kDetach:
    case kRelease: {
      const char* p = text;
      const std::string object = NextWord(&p, ";=");
      if (to.w[2] != 0 || !object.empty()) {
        const int r = TALERTER_Detach(alert, &h.sender, &to, object.c_str(), command == kRelease);
        return Answer(alert, msg, r, Loc(30, 120));
      }
      TALERTER_RemoveUser(alert, &h.sender);
      return Answer(alert, msg, 0, Loc(30, 121));
    }
    case kSet:
      return Set(alert, msg, h, to, text);
    case kNow:
    case kSuspend:
    case kResume: {
      const char* p = text;
      const std::string next = NextWord(&p);
      if (TSL_strcmpi(next.c_str(), "INCIDENT") == 0 || TSL_strcmpi(next.c_str(), "ACTION") == 0) return 0;
      return SetObjectState(alert, msg, h, to, command);
    }
    default:
      return 0;
  }
}
