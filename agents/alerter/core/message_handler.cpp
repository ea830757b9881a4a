// The alerter's message handler: the delivery check, the command words and the replies of
// GETVERSION and SHUTDOWN.
#include <cstdlib>
#include <cstring>
#include <string>

#include "alerter/admin.h"
#include "alerter/alerter.h"
#include "alerter/events.h"
#include "alerter/forward_waits.h"
#include "alerter_internal.h"
#include "tagent/frame.h"
#include "tagent/sender.h"
#include "tsl/entity.h"
#include "tsl/status.h"

using talerter::Loc;

namespace {

constexpr long kRelease = 10;
constexpr long kList = 20;
constexpr long kSet = 30;
constexpr long kNow = 40;
constexpr long kAttach = 140;
constexpr long kDetach = 150;
constexpr long kResolve = 200;
constexpr long kSuspend = 50;
constexpr long kResume = 60;
constexpr long kClose = 160;
constexpr long kCancel = 170;
constexpr long kGetVersion = 220;
constexpr long kShutdown = 990;
// Event-log rows written together at most (the message queue's own read batch).
constexpr long kEventLogBatch = 64;

std::string CommandText(TIPC_MSG* msg, const TMSG_HEADER& h) {
  const unsigned char* d = TSESS_GetMessageData(msg);
  if (d == nullptr || h.dataLength <= 0) return {};
  const char* text = reinterpret_cast<const char*>(d);
  return std::string(text, strnlen(text, static_cast<size_t>(h.dataLength)));
}

int SendVersion(HTSESS session, const TMSG_HEADER& h, const ALERTSTRUCT* alert) {
  unsigned char data[16];
  for (int i = 0; i < 4; ++i) tsl::Store32(data, 4 * static_cast<size_t>(i), TALERTER_VERSION_WORDS[i]);
  TMSG_TRIPLE own{};
  TSESS_CopyOwnAddress(session, &own);
  // The request's command id exactly: a send would replace the server's own id of 0,0.
  TMSG* reply = TMSG_BuildMessage(TMSG_TYPE_VERSION, &h.cmdId, nullptr, &own, 1, &h.sender, sizeof data, data);
  const long timeout = alert != nullptr ? alert->messageTimeoutMs : TSESS_GetTimeout(session);
  if (reply == nullptr || TSESS_SendBuiltMessage(session, reply, timeout) <= 0) {
    TSL_PushStatus(Loc(30, 200), -1, 0, "Error sending agent version to user");
    return -1;
  }
  return 1;
}

// Stopping the agent is for its own server and for users with the admin capability.
int Shutdown(HTSESS session, TIPC_MSG* msg, const TMSG_HEADER& h, ALERTSTRUCT* alert) {
  TMSG_TRIPLE own{};
  TSESS_CopyOwnAddress(session, &own);
  const bool ownServer = h.sender.w[0] == own.w[0] && h.sender.w[1] == 0 && h.sender.w[2] == 0;
  TAGENT_USER user{};
  if (!ownServer) {
    const long sendMs = alert != nullptr ? alert->messageTimeoutMs : 1000;
    const long replyMs = alert != nullptr ? alert->replyTimeoutMs : 10000;
    if (TAGENT_CheckSender(session, msg, TAGENT_CAP_ADMIN, sendMs, replyMs, &user) != 1) {
      TAGENT_RefuseRequest(session, msg);
      return 1;
    }
  }
  TSL_LogWrite(alert != nullptr ? alert->log : nullptr, 2, "Shutdown requested by %s",
               ownServer ? std::string("the server") : std::string(user.name));
  if (alert != nullptr) alert->session = nullptr;
  return TAGENT_StopOnRequest(msg) == 0 ? 1 : -1;
}

int SendOk(HTSESS session, TIPC_MSG* msg, long location) {
  TSL_STATUS ok{};
  TSL_FillStatus(&ok, location, 0, 0, "OK");
  return TSESS_SendStatus(session, msg, &ok, nullptr);
}

// An event: dropped when it has come back along its chain of forwarders, else processed
// and, when it asks for one, answered once it was processed.
int HandleEvent(HTSESS session, TIPC_MSG* msg, ALERTSTRUCT* alert) {
  TALERTER_EVENT* event = TALERTER_MakeEvent(msg);
  if (event == nullptr) {
    TSESS_SendStatusStack(session, msg, nullptr, 0);
    TSL_PrintStatusToLog(alert != nullptr ? alert->log : nullptr, 7, 1);
    return 1;
  }
  if (event->forwardedBy[0] != '\0' && alert != nullptr && TALERTER_ChainNamesQor(event->forwardedBy, alert->qorName)) {
    TSL_PushStatus(Loc(30, 6), -1, 0, "Received forwarded event created by this Alerter; msg=%s",
                   std::string(event->eventText));
    // A sender that asked for an answer learns that the event was dropped.
    if (event->replyFlag != 0) TSESS_SendStatusStack(session, msg, nullptr, 0);
    TSL_PrintStatusToLog(alert->log, 7, 1);
    TALERTER_FreeEvent(event);
    return 1;
  }
  // Its event-log row waits for the rows of the events queued behind it (or for the next
  // other message, or the dispatcher), and its "OK" for the row.
  const bool defer = alert != nullptr && alert->session == session;
  if (defer) TALERTER_DeferEventLog(alert, true);
  const int r = TALERTER_ProcessEvent(alert, event);
  if (defer) TALERTER_DeferEventLog(alert, false);
  if (r == 0) {
    if (event->replyFlag != 0 && !(defer && TALERTER_DeferAnswer(alert, event) == 1)) SendOk(session, msg, Loc(30, 10));
  } else {
    if (event->replyFlag != 0) TSESS_SendStatusStack(session, msg, nullptr, 0);
    TSL_PrintStatusToLog(alert != nullptr ? alert->log : nullptr, 7, 1);
  }
  TALERTER_FreeEvent(event);
  const long waiting = defer ? TALERTER_EventLogRowsWaiting(alert) : 0;
  if (waiting > 0 && (waiting >= kEventLogBatch || TSESS_MessageWaiting(session) == 0)) TALERTER_FlushEventLog(alert);
  return 1;
}

// A configuration change, after the sender's user was found to hold the capability it needs.
int ConfigCommand(HTSESS session, TIPC_MSG* msg, ALERTSTRUCT* alert, long command, const char* rest) {
  TAGENT_USER user{};
  const int capability = TALERTER_ConfigCapability(rest);
  if (capability >= 0 && alert != nullptr &&
      TAGENT_CheckSender(session, msg, capability, alert->messageTimeoutMs, alert->replyTimeoutMs, &user) != 1) {
    TAGENT_RefuseRequest(session, msg);
    return 1;
  }
  const bool admin = user.hasMask != 0 && TAGENT_HasCapability(user.mask, TAGENT_CAP_ADMIN) == 1;
  if (TALERTER_ConfigCommand(alert, command, rest, user.name, admin) == 0) {
    TSL_ResetStatus(0);
    SendOk(session, msg, Loc(30, 131));
    return 1;
  }
  TSESS_SendStatusStack(session, msg, nullptr, 0);
  TSL_PrintStatusToLog(alert != nullptr ? alert->log : nullptr, 7, 1);
  return 1;
}

int List(HTSESS session, TIPC_MSG* msg, const TMSG_HEADER& h, ALERTSTRUCT* alert, const char* rest) {
  const char* p = rest != nullptr ? rest : "";
  while (*p == ' ' || *p == '\t') ++p;
  const char* e = p;
  while (*e != '\0' && *e != ' ' && *e != '\t') ++e;
  const std::string word(p, static_cast<size_t>(e - p));
  TDICT* dict = nullptr;
  TRESULT* result = nullptr;
  unsigned dictSize = 0, resultSize = 0;
  int r = TALERTER_List(alert, word.c_str(), e, &dict, &dictSize, &result, &resultSize) < 0 ? -1 : 0;
  if (r == 0) {
    TMSG_TRIPLE own{};
    TSESS_CopyOwnAddress(session, &own);
    TMSG_CMDID id = h.cmdId;
    if (TSESS_SendMessage(session, TMSG_TYPE_DICT, &id, &own, 1, &h.sender, static_cast<long>(dictSize), dict,
                          alert->messageTimeoutMs) <= 0) {
      TSL_PushStatus(Loc(30, 140), -1, 0, "Error sending return message to user");
      r = -1;
    } else {
      id = h.cmdId;
      if (TSESS_SendMessage(session, TMSG_TYPE_RESULT, &id, &own, 1, &h.sender, static_cast<long>(resultSize), result,
                            alert->messageTimeoutMs) <= 0) {
        TSL_PushStatus(Loc(30, 141), -1, 0, "Error sending return message to user");
        r = -1;
      }
    }
    if (r != 0) TSL_PrintStatusToLog(alert->log, 7, 1);
  } else {
    TSESS_SendStatusStack(session, msg, nullptr, 0);
    TSL_PrintStatusToLog(alert != nullptr ? alert->log : nullptr, 7, 1);
  }
  std::free(dict);
  std::free(result);
  return 1;
}

}  // namespace

int TALERTER_HandleMessage(HTSESS session, TIPC_MSG* msg, ALERTSTRUCT* alert) {
  if (msg == nullptr) return 1;
  TMSG* m = TSESS_GetMessageHeader(msg);
  TMSG_HEADER h{};
  if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &h) != 0) {
    TSL_PushStatus(Loc(30, 2), -1, 0, "Could not read the message's header");
    return -1;
  }
  TMSG_TRIPLE to{}, own{};
  if (h.destCount < 1 || TMSG_GetDestination(m, 0, &to) != 0 || TSESS_CopyOwnAddress(session, &own) != 0 ||
      to.w[0] != own.w[0] || to.w[1] != own.w[1]) {
    TSL_PushStatus(Loc(30, 1), -1, 0, "Invalid message delivery, bad objpathTo");
    TSESS_SendStatusStack(session, msg, nullptr, 0);
    return -1;
  }
  TSESS_ConvertMessage(msg, nullptr, 0);
  if (h.type == TMSG_TYPE_EVENT) return HandleEvent(session, msg, alert);
  // Whatever another message does or shows comes after the events received before it.
  TALERTER_FlushEventLog(alert);
  if (h.type == TMSG_TYPE_RESOLVE || h.type == TMSG_TYPE_ATTACH || h.type == TMSG_TYPE_DETACH) {
    const std::string data = CommandText(msg, h);
    if (TALERTER_HandleUserMessage(alert, msg, 0, data.c_str()) == 1) return 1;
    return 0;
  }
  // The answer to an event this alerter forwarded, which its loop waits for.
  if ((h.type == TMSG_TYPE_STATUS || h.type == TMSG_TYPE_STATUSARRAY) && TALERTER_TakeForwardAnswer(alert, msg) == 1)
    return 1;
  if (h.type != TMSG_TYPE_COMMAND) return 0;

  const std::string text = CommandText(msg, h);
  const char* rest = nullptr;
  const long command = TSL_ParseCommandID(text.c_str(), &rest);
  switch (command) {
    case kGetVersion:
      return SendVersion(session, h, alert);
    case kShutdown:
      return Shutdown(session, msg, h, alert);
    case kClose:
    case kCancel:
      if (TALERTER_IncidentCommand(alert, msg, command, rest) != 1) return 1;
      break;
    case kSuspend:
    case kResume:
    case kNow:
      if (TALERTER_IncidentCommand(alert, msg, command, rest) != 1) return 1;
      if (TALERTER_HandleUserMessage(alert, msg, command, rest) == 1) return 1;
      break;
    case kResolve:
    case kAttach:
    case kDetach:
    case kRelease:
    case kSet:
      if (TALERTER_HandleUserMessage(alert, msg, command, rest) == 1) return 1;
      break;
    case TALERTER_CMD_CREATE:
    case TALERTER_CMD_ALTER:
    case TALERTER_CMD_DELETE:
      return ConfigCommand(session, msg, alert, command, rest);
    case kList:
      return List(session, msg, h, alert, rest);
    default:
      break;
  }
  TSL_PushStatus(Loc(30, 999), -1, 0, "  Invalid Command: %s", text);
  TSESS_SendStatusStack(session, msg, nullptr, 0);
  TSL_PrintStatusToLog(alert != nullptr ? alert->log : nullptr, 7, 1);
  return 1;
}
