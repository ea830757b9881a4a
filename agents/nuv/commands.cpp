// The NUV agent's commands: attach and resolve, detach and release, the schedule commands,
// entity maintenance, the version and the stop.
#include <strings.h>

#include <cstring>
#include <string>

#include "handler_internal.h"
#include "nuv/attachments.h"
#include "tagent/frame.h"
#include "tagent/sender.h"
#include "tsl/entity.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace tnuv {

namespace {

constexpr long kNow = 40, kSuspend = 50, kCreate = 70, kAlter = 80, kDelete = 90;

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// An attach whose entity changed its version while connecting (-5) is tried once more at
// once: the connection has the new version by then.
long AttachObject(Request& r, long user, const std::string& options) {
  long object = TNUV_AttachCollection(r.data, r.operand.c_str(), user, r.Sender(), options.c_str(), r.session, r.msg);
  if (object == -5) {
    TSL_PrintStatusToLog(r.data->log, 2, 1);
    object = TNUV_AttachCollection(r.data, r.operand.c_str(), user, r.Sender(), options.c_str(), r.session, r.msg);
  }
  return object;
}

}  // namespace

int Attach(Request& r, bool resolve) {
  int answer = 1;
  const long user = TNUV_AttachUser(r.data, r.Sender(), r.operand.c_str());
  if (user < 0) {
    TSL_PushStatus(10020010, -1, 0, "Error attaching user");
    answer = -1;
  }
  std::string options;
  const std::string word = FirstWord(r.operand, " \t;=", 255, &options);
  long object = -1;
  if (r.to.w[2] == 0) {
    if (word.empty() || Same(word, "SYNCH")) {
      ReplyOk(r, 10020011, r.own);
      return answer;
    }
    object = AttachObject(r, user, options);
    if (resolve) {
      if (object < 0 && object != TNUV_LISTWORD) {
        ReplyError(r, r.own);
        return answer;
      }
      // A list word names no object: its id is 0.
      const int32_t id = object >= 0 ? r.data->objects[static_cast<size_t>(object)].objectId : 0;
      if (!ReplyMessage(r, TMSG_TYPE_RESOLVERTN, r.OwnWith(id), nullptr, 0)) {
        TSL_PushStatus(10020013, -1, 0, "Error sending return message to user");
        return -1;
      }
      return answer;
    }
    if (object == TNUV_LISTWORD) {
      TSL_PushStatus(10020015, -1, 0, "%s names a list, not a collection object", word);
      return ReplyError(r, r.own);
    }
    if (object < 0) {
      ReplyError(r, r.own);
      return answer;
    }
  } else {
    object = TNUV_FindObject(r.data, r.to.w);
    if (object < 0) {
      TSL_PushStatus(10020014, -1, 0, "Invalid object handle %d", static_cast<long>(r.to.w[2]));
      ReplyError(r, r.own);
      return answer;
    }
  }
  const int32_t id = r.data->objects[static_cast<size_t>(object)].objectId;
  if (TNUV_AddAttachment(r.data, object, user, r.Sender(), &r.header.cmdId, options.c_str(), 1) < 0) {
    ReplyError(r, r.own);
    return answer;
  }
  ReplyOk(r, 10020017, r.OwnWith(id));
  return answer;
}

int Detach(Request& r, long release) {
  std::string name = r.operand;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  if (name.empty()) {
    // The server's release notice of a session that went comes this way.
    if (TNUV_Detach(r.data, r.Sender(), r.to.w, release) > 0 && release != 0)
      TSL_LogWrite(r.data->log, 2, "Attachments of %ld.%ld.%ld released", static_cast<long>(r.Sender()[0]),
                   static_cast<long>(r.Sender()[1]), static_cast<long>(r.Sender()[2]));
    return ReplyOk(r, 10020022, r.to);
  }
  const long id = TNUV_FindObjectByName(r.data, r.Sender(), name.c_str());
  if (id == -3) return ReplyOk(r, 10020026, r.own);  // no attachment of the sender's to it
  if (id < 0) {
    TSL_PushStatus(10020025, -1, 0, "Error detaching from object");
    return ReplyError(r, r.to);
  }
  const TMSG_TRIPLE from = r.OwnWith(static_cast<int32_t>(id));
  TNUV_Detach(r.data, r.Sender(), from.w, release);
  return ReplyOk(r, 10020026, from);
}

int Set(Request& r) {
  std::string rest;
  const std::string option = FirstWord(r.operand, " \t", 127, &rest);
  const bool synch = PrefixOf(option, "synch", 3);
  if (!synch && !PrefixOf(option, "refresh", 3)) {
    TSL_PushStatus(10020042, -1, 0, "Invalid set option %s", option);
    return ReplyError(r, r.to);
  }
  std::string after;
  std::string number = FirstWord(rest, " \t", 127, &after);
  if (PrefixOf(number, "interval", 0)) number = FirstWord(after, " \t", 127, &after);
  // No number at all is an interval of 0.
  if (number.empty()) number = "0";
  while (!after.empty() && (after.back() == ' ' || after.back() == '\t')) after.pop_back();
  const int rc = synch ? TNUV_SetSynch(r.data, r.Sender(), number.c_str(), after.c_str())
                       : TNUV_SetRefresh(r.data, r.Sender(), r.to.w[2], number.c_str(), after.c_str());
  if (rc != 0) return ReplyError(r, r.to);
  return ReplyOk(r, synch ? 10020040 : 10020041, r.to);
}

int Schedule(Request& r) {
  const long id = r.to.w[2];
  const int rc = r.command == kNow       ? TNUV_CollectNow(r.data, r.Sender(), id)
                 : r.command == kSuspend ? TNUV_Suspend(r.data, r.Sender(), id)
                                         : TNUV_Resume(r.data, r.Sender(), id);
  if (rc != 0) return ReplyError(r, r.to);
  return ReplyOk(r, r.command == kNow ? 10020050 : 10020060, r.to);
}

int Maintain(Request& r) {
  if (Same(FirstWord(r.operand, " \t", 255, nullptr), "ACTION")) {
    const char* word = r.command == kCreate ? "CREATE ACTION" : r.command == kAlter ? "ALTER ACTION" : "DELETE ACTION";
    return NotAvailable(r, word);
  }
  std::string rest;
  const std::string kind = FirstWord(r.operand, " \t=;+-", 255, &rest);
  if (PrefixOf(kind, "ENTITY", 3)) {
    std::string who;
    if (!SenderMay(r, TAGENT_CAP_CONFIG, &who)) return 1;
    // The entity name, then the options after the blanks, "=" or ";" that follow it.
    std::string options;
    const std::string name = FirstWord(rest, " \t=;", 63, &options);
    if (name.empty()) {
      TSL_PushStatus(10020072, -1, 0, "No entity name given");
      return ReplyError(r, r.to);
    }
    if (TSL_MaintainEntity(r.data->systemConfig, name.c_str(), r.command, options.c_str()) != 0) {
      TSL_PushStatus(10020073, -1, 0, "Error maintaining entity %s", name);
      return ReplyError(r, r.to);
    }
    TSL_LogWrite(r.data->log, 2, "Entity %s %s by %s", name,
                 std::string(r.command == kCreate ? "created" : r.command == kAlter ? "altered" : "deleted"), who);
    return ReplyOk(r, 10020071, r.to);
  }
  if (PrefixOf(kind, "COLLDEFINITION", 4)) return ReplyOk(r, 10020071, r.to);
  if (r.command != kAlter) {
    TSL_PushStatus(10250010, -1, 0, "Invalid command for this object type");
    return ReplyError(r, r.to);
  }
  // ALTER [COLLECTION] [name] assignments: the name only when no object id addresses it.
  std::string text = r.operand, name;
  std::string after;
  const std::string first = FirstWord(text, " \t;", 255, &after);
  if (PrefixOf(first, "COLLECTION", 4)) text = after;
  if (r.to.w[2] == 0) name = FirstWord(text, " \t;", 255, &text);
  if (TNUV_AlterObject(r.data, r.Sender(), r.to.w, name.empty() ? nullptr : name.c_str(), text.c_str()) != 0)
    return ReplyError(r, r.to);
  return ReplyOk(r, 10020071, r.to);
}

int Execute(Request& r) {
  const std::string word = FirstWord(r.operand, " \t", 31, nullptr);
  if (!Same(word, "ACTION")) {
    TSL_STATUS e{};
    TSL_FillStatus(&e, 10020081, -1, 0, "Unknown Execute objecttype %s. Valid obtypes are: ACTION", word);
    TSESS_SendStatus(r.session, r.msg, &e, &r.to);
    return -1;
  }
  return NotAvailable(r, "EXECUTE ACTION");
}

int Version(Request& r) {
  unsigned char data[16];
  const int32_t words[4] = {2, 0, 8, 24};
  for (size_t i = 0; i < 4; ++i) tsl::Store32(data, 4 * i, words[i]);
  if (!ReplyMessage(r, TMSG_TYPE_VERSION, r.to, data, sizeof data)) {
    TSL_PushStatus(10020082, -1, 0, "Error sending agent version to user");
    return -1;
  }
  return 1;
}

int Shutdown(Request& r) {
  std::string who;
  if (!SenderMay(r, TAGENT_CAP_ADMIN, &who)) return 1;
  TSL_LogWrite(r.data->log, 2, "Shutdown requested by %s", who);
  return TAGENT_StopOnRequest(r.msg) == 0 ? 1 : -1;
}

}  // namespace tnuv
