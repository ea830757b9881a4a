// Running one queued action: the internal kinds (STANDARD, FORWARD, SYSTEMLOG, SNMPTRAP and
// EMAIL_USING_SMTP), the retry rule, and the state changes of actions.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alerter/action_data.h"
#include "alerter/action_workers.h"
#include "alerter/alert_popup.h"
#include "alerter/events.h"
#include "alerter/external_actions.h"
#include "alerter/forward_waits.h"
#include "alerter/mail_settings.h"
#include "alerter/notify_actions.h"
#include "alerter/system_log.h"
#include "alerter_internal.h"
#include "config_internal.h"
#include "talert/alert_message.h"
#include "talert/alert_proxy.h"
#include "tsl/clock.h"
#include "tsl/parms.h"
#include "tsl/paths.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/tstring.h"
#include "twin/twin.h"

using talerter::Loc;

namespace {

// Runs queued actions and moves them through their states. TALERTER_ExecuteAction counts the
// attempt, looks up type and incident, then either starts an external action or performs an
// internal one here. Work finished on the spot ends in TALERTER_CloseAction, which completes or
// reschedules the entry; a mail handed to a worker or a forward with an answer to come leaves it
// DISPATCHED. Failures of delivery go through TALERTER_RetryAction, while bad data returns -1 at
// once. Suspending parks the status in savedStatus, and resuming brings it back.
int32_t Now() { return static_cast<int32_t>(TSL_ClockNow()); }

// Lets a unique_ptr release records through the function that matches the parser's allocation, on
// whichever return the caller takes.
struct DataFree {
  void operator()(TALERTER_ACTIONDATA* d) const { TALERTER_FreeActionData(d); }
};
using DataPtr = std::unique_ptr<TALERTER_ACTIONDATA, DataFree>;

// Reads at most max characters of the key's first value. A missing key, an empty value and a
// failed allocation all come back as an empty string, so callers cannot tell them apart.
std::string DataValue(const char* data, const char* key, size_t max) {
  std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> list(TSL_ParmAlloc(data), TSL_ParmFree);
  if (!list) return {};
  std::vector<char> buf(max + 1, '\0');
  if (TSL_ParmGetVal(list.get(), key, 0, buf.data(), static_cast<long>(buf.size())) < 0) return {};
  return buf.data();
}

// A retry that could be scheduled counts as success for the caller: 0 means the entry waits for
// another run, -1 that its retries are used up.
int RetryRule(TALERTER_ACTIONQ_ENTRY* entry) { return TALERTER_RetryAction(entry) == 0 ? 0 : -1; }

// The offset is stored before the text is added, so it points at the text's first byte, counted
// from the start of the message. The fixed header must already have its full size; offsets are
// then never 0, and a 0 left in the header marks an absent text.
void AppendText(std::vector<unsigned char>* data, size_t offsetField, const std::string& text) {
  tsl::Store32(data->data(), offsetField, static_cast<int32_t>(data->size()));
  data->insert(data->end(), text.begin(), text.end());
  data->push_back(0);
}

// The chain of forwarders with this alerter appended, or false when it would not fit.
bool ExtendChain(const ALERTSTRUCT* alert, const char* chain, std::string* out) {
  const std::string link = std::string(alert->qorName) + "." + alert->agentName;
  *out = (chain == nullptr || *chain == '\0') ? link : std::string(chain) + "," + link;
  // Counts the whole chain including commas. A chain of 57 characters takes a link of 5, as 57 + 1
  // + 5 = 63; one of 58 does not.
  return out->size() <= 63;
}

}  // namespace

// Returns 0 when the alert was sent or shown locally, -3 when the object cannot be resolved and is
// not of this server, and -1 for missing arguments or a failed send. Without a session the name
// counts as unresolved, which leaves only the local desktop.
int TALERTER_SendStandardAlert(ALERTSTRUCT* alert, int32_t incidentId, const char* objectName,
                               const char* eventObject, const char* message, int32_t priority) {
  if (alert == nullptr || objectName == nullptr) return -1;
  TMSG_TRIPLE to{};
  const bool resolved = alert->session != nullptr &&
                        TSESS_ResolveObject(alert->session, objectName, &to, alert->replyTimeoutMs) == 0;
  if (!resolved) {
    std::string name(objectName, strnlen(objectName, 255));
    const size_t dot = name.find('.');
    // An unresolved name is kept only when it has a dot and the part before it is this server's
    // own name; a name without a dot is refused.
    if (dot == std::string::npos || TSL_strcmpi(name.substr(0, dot).c_str(), alert->qorName) != 0) {
      TSL_PushStatus(Loc(390, 10), -3, 0, "Error resolving object %s", std::string(objectName));
      return -3;
    }
  }
  // The header takes 24 bytes: incident, priority and time, then the offsets of event object,
  // sender and message at 12, 16 and 20. With the event object ABC, its offset is 24, it fills 4
  // bytes with the terminator, and the sender starts at 28.
  std::vector<unsigned char> data(24, 0);
  tsl::Store32(data.data(), 0, incidentId);
  tsl::Store32(data.data(), 4, priority);
  tsl::Store32(data.data(), 8, Now());
  if (eventObject != nullptr && *eventObject != '\0') AppendText(&data, 12, eventObject);
  AppendText(&data, 16, std::string(alert->qorName) + "." + alert->agentName);
  if (message != nullptr && *message != '\0') AppendText(&data, 20, message);
  // An object of this server that nobody serves: the alert is for this host's desktop.
  if (!resolved) return TALERTER_ShowLocalAlert(alert, data.data(), static_cast<long>(data.size()));
  TMSG_CMDID id{};
  // The session cannot be null here, because an unresolved object has already returned above. A
  // result of 0 counts as failure too.
  if (TSESS_SendMessage(alert->session, TMSG_TYPE_ALERT, &id, nullptr, 1, &to, static_cast<long>(data.size()),
                        data.data(), alert->messageTimeoutMs) <= 0) {
    TSL_PushStatus(Loc(390, 20), -1, 0, "Unable to send alert message");
    return -1;
  }
  return 0;
}

namespace {

// The answer to a forwarded event, waited for here: 0 for "OK" from the other alerter, -1
// for a refusal or no answer within the reply time-out. Other messages stay queued meanwhile.
int ForwardAnswer(ALERTSTRUCT* alert, const TMSG_CMDID& id, const char* objectName) {
  // Blocks the calling thread for up to the reply time-out. Selecting by command id pairs the
  // answer with this forward and no other.
  TIPC_MSG* answer = TSESS_GetMessage(alert->session, TMSGQ_BY_CMDID, &id, 1, 1, alert->replyTimeoutMs);
  if (TIPC_IsBadPointer(answer)) {
    TSL_PushStatus(Loc(380, 30), -1, 0, "No answer from %s to the forwarded event", std::string(objectName));
    return -1;
  }
  // The status is read out of the answer before the message is freed.
  const int rc = TALERTER_ForwardAnswerStatus(answer, objectName);
  TSESS_FreeMessage(answer);
  return rc;
}

// The forward itself: 0 sent (by UDP, or through the session without an answer to wait
// for), 1 sent through the session with its answer to come (the message's id in *sent),
// -1 or -3 with the reasons on the status stack.
int Forward(ALERTSTRUCT* alert, const TALERTER_EVENT* event, const char* objectName, int useUdp, TMSG_CMDID* sent);

}  // namespace

// The waiting form of a forward: it returns only once the answer is in. TALERTER_ExecuteAction
// calls Forward directly instead, so that its loop is not held up by a slow server.
int TALERTER_ForwardEvent(ALERTSTRUCT* alert, const TALERTER_EVENT* event, const char* objectName, int useUdp) {
  TMSG_CMDID id{0, 0};
  const int r = Forward(alert, event, objectName, useUdp, &id);
  return r == 1 ? ForwardAnswer(alert, id, objectName) : r;
}

namespace {

int Forward(ALERTSTRUCT* alert, const TALERTER_EVENT* event, const char* objectName, int useUdp, TMSG_CMDID* sent) {
  if (alert == nullptr || event == nullptr || objectName == nullptr) return -1;
  std::string chain;
  // Checked before the transport is chosen, so the limit holds for UDP and session alike. It also
  // ends a loop of forwarders, since the chain grows with each hop until it no longer fits.
  if (!ExtendChain(alert, event->forwardedBy, &chain)) {
    TSL_PushStatus(Loc(380, 100), -1, 0, "Event %s of %s not forwarded: its chain of forwarders %s is full",
                   std::string(event->eventId), std::string(event->objectName), std::string(event->forwardedBy));
    TSL_PrintStatusToLog(alert->log, 2, 1);
    return -1;
  }
  if (useUdp != 0) {
    const char* name = objectName;
    while (*name == '.') ++name;
    // Keeps the server part of the name only: leading dots are skipped and the text up to the next
    // dot is taken, so .Q2.ALERT gives Q2, and Q2 alone stays Q2.
    std::string qor(name, strnlen(name, 128));
    qor = qor.substr(0, qor.find('.'));
    // Sending to this server would hand the event back to the alerter it comes from. A name with
    // no server part is refused the same way.
    if (qor.empty() || TSL_strcmpi(qor.c_str(), alert->qorName) == 0) {
      TSL_PushStatus(Loc(380, 190), -1, 0, "Cannot forward event to the Alerter which created it; msg=%s",
                     std::string(event->eventText));
      return -1;
    }
    tsl::TStringPtr path(TString_create());
    if (!path) {
      TSL_PushStatus(Loc(380, 250), -1, 0, "Could not create QOR data path string.");
      return -1;
    }
    if (TSL_MakePathUsingExistingPath(alert->configPath.c_str(), "qordata.txt", path.get()) != 0 ||
        path->data == nullptr) {
      TSL_PushStatus(Loc(380, 300), -1, 0, "Could not make QOR Data path using config file path.");
      return -1;
    }
    // Carries the extended chain, not event->forwardedBy, so the receiver sees this alerter as the
    // last link.
    std::unique_ptr<TALERTMESSAGE, int (*)(TALERTMESSAGE*)> message(
        TALERTMESSAGE_create(event->eventText, event->objectName, event->eventId, event->notifyType,
                             event->notifyTime, event->eventKeys, chain.c_str()),
        TALERTMESSAGE_destroy);
    if (!message) {
      TSL_PushStatus(Loc(380, 350), -1, 0, "Could not create forward event message for alert proxy.");
      return -1;
    }
    std::unique_ptr<TALERTPROXY, int (*)(TALERTPROXY*)> proxy(TALERTPROXY_create(qor.c_str(), path->data),
                                                              TALERTPROXY_destroy);
    if (!proxy) {
      TSL_PushStatus(Loc(380, 400), -1, 0, "Could not create alert proxy.");
      return -1;
    }
    TALERTPROXY_setLocalPort(proxy.get(), alert->alertRelUdpPort);
    if (TALERTPROXY_send(proxy.get(), message.get()) != 0) {
      TSL_PushStatus(Loc(380, 450), -1, 0, "Could not send event message through alert proxy.");
      return -1;
    }
    // On this path 0 means only that the proxy reported the send as done; no answer from the other
    // alerter is awaited.
    return 0;
  }
  TMSG_TRIPLE to{};
  if (alert->session == nullptr || TSESS_ResolveObject(alert->session, objectName, &to, alert->replyTimeoutMs) != 0) {
    TSL_PushStatus(Loc(380, 10), -3, 0, "Error resolving object %s", std::string(objectName));
    return -3;
  }
  // The own server's alerter would drop the event (its chain names this server), and the
  // wait for its answer would be a wait for this very alerter.
  TMSG_TRIPLE own{};
  if (TSESS_CopyOwnAddress(alert->session, &own) == 0 && to.w[0] == own.w[0]) {
    TSL_PushStatus(Loc(380, 15), -1, 0, "Cannot forward event to the Alerter which created it; msg=%s",
                   std::string(event->eventText));
    return -1;
  }
  // The header takes 32 bytes: type and time of the event, the request for an answer at 8, the
  // chain's offset at 12, and four text offsets from 16 on.
  std::vector<unsigned char> data(32, 0);
  tsl::Store32(data.data(), 0, event->notifyType);
  tsl::Store32(data.data(), 4, event->notifyTime);
  // An answer is asked for and waited for: a refusal on the way (an automatic virtual login
  // that the other server refused, say) comes back as a status, and the action fails into
  // its retries instead of completing while the event never arrived.
  tsl::Store32(data.data(), 8, 1);
  AppendText(&data, 12, chain);
  // The order decides the header place: object name at 16, event id at 20, keys at 24, text at 28.
  // The pointers are read without a null test, so the event must supply at least an empty string
  // for each; an empty one leaves its offset 0.
  const char* texts[4] = {event->objectName, event->eventId, event->eventKeys, event->eventText};
  for (int i = 0; i < 4; ++i)
    if (*texts[i] != '\0') AppendText(&data, 16 + 4 * static_cast<size_t>(i), texts[i]);
  // From the alerter's own address: the server takes no message from one session in another's
  // name, and the chain of forwarders says where the event came from.
  TMSG_CMDID id{0, 0};
  if (TSESS_SendMessage(alert->session, TMSG_TYPE_EVENT, &id, nullptr, 1, &to, static_cast<long>(data.size()),
                        data.data(), alert->messageTimeoutMs) <= 0) {
    TSL_PushStatus(Loc(380, 20), -1, 0, "Unable to send event message");
    return -1;
  }
  *sent = id;
  // Tells the caller that *sent is set and an answer is due; on the other results *sent is not
  // written.
  return 1;
}

}  // namespace

// Types other than 0 and 1 are logged as information. A null alert is accepted and gives an empty
// log file name, and a null message becomes an empty text.
int TALERTER_LogSystemEvent(ALERTSTRUCT* alert, int32_t type, const char* message) {
  const char* texts[2] = {message != nullptr ? message : "", nullptr};
  const long eventType = type == 0 ? TWIN_EVENT_ERROR : type == 1 ? TWIN_EVENT_WARNING : 2;
  const std::string file = alert != nullptr ? alert->systemLogFile : std::string();
  if (TWIN_logEvent(eventType, TALERTER_EVENT_SOURCE, file.c_str(), 0x40020001L, texts) != 0) {
    TSL_PushStatus(Loc(640, 500), -1, 0, "Error logging event with type %s and msg=%s",
                   std::string(type == 0 ? "ERROR" : type == 1 ? "WARNING" : "INFO"), std::string(texts[0]));
    return -1;
  }
  return 0;
}

// A result of 0 does not mean the action is done: the entry may be complete, pending again,
// waiting for a retry or a worker, or dispatched. The status field tells which. -1 means it failed
// without a further try being scheduled here.
int TALERTER_ExecuteAction(ALERTSTRUCT* alert, TALERTER_ACTIONQ_ENTRY* entry) {
  if (alert == nullptr || entry == nullptr) {
    TSL_PushStatus(Loc(320, 50), -1, 0, "Invalid function arguments. %p %p", static_cast<const void*>(alert),
                   static_cast<const void*>(entry));
    return -1;
  }
  // Counted before any check, so a run that fails on a missing type or incident is an attempt as
  // well.
  ++entry->attempts;
  entry->timeLastRun = Now();
  TALERTER_ACTIONTYPE type{};
  if (TALERTER_GetActionType(alert, entry->actionType, &type) != 0) {
    TSL_PushStatus(Loc(320, 100), -1, 0, "Cannot retrieve action type information");
    return -1;
  }
  // The incident supplies the event for the STANDARD and FORWARD kinds, and its absence stops the
  // other kinds too.
  TALERTER_INCIDENT* incident = TALERTER_FindIncident(alert, entry->incidentId);
  if (incident == nullptr) {
    TSL_PushStatus(Loc(320, 150), -1, 0, "Cannot find Incident %ld", static_cast<long>(entry->incidentId));
    return -1;
  }
  // Types that are not internal are passed on whole; neither the status nor the retry rule is
  // applied to them in this function.
  if (type.interface != TALERTER_INTERFACE_INTERNAL) {
    if (TALERTER_RunExternalAction(alert, entry) < 0) {
      TSL_PushStatus(Loc(320, 400), -1, 0, "Could not run external action for actiontype %s",
                     std::string(entry->actionType));
      return -1;
    }
    return 0;
  }
  auto is = [entry](const char* n) { return TSL_strcmpi(entry->actionType, n) == 0; };
  if (is("STANDARD")) {
    const std::string object = DataValue(entry->actionData, "OBJECTNAME", 127);
    // Faults in the data skip the retry rule, as another run would read the same data.
    if (object.empty()) {
      TSL_PushStatus(Loc(320, 200), -1, 0, "Object name not found for standard alert; action id = %ld",
                     static_cast<long>(entry->actionId));
      return -1;
    }
    if (TALERTER_SendStandardAlert(alert, entry->incidentId, object.c_str(), incident->event.objectName,
                                   entry->messageText, entry->priority) != 0) {
      // The reasons are logged at this point because RetryRule may turn the failure into a 0,
      // after which the caller sees no error.
      TSL_PushStatus(Loc(320, 220), -1, 0, "Could not send standard alert");
      TSL_PrintStatusToLog(alert->log, 2, 1);
      return RetryRule(entry);
    }
  } else if (is("FORWARD")) {
    const std::string object = DataValue(entry->actionData, "OBJECTNAME", 127);
    if (object.empty()) {
      TSL_PushStatus(Loc(320, 240), -1, 0, "Object name not found for forward alert; action id = %ld",
                     static_cast<long>(entry->actionId));
      return -1;
    }
    const std::string udp = DataValue(entry->actionData, "USEUDP", 15);
    // UDP is the default: only a USEUDP that is present and reads as 0 selects the session.
    const int useUdp = udp.empty() ? 1 : (std::strtol(udp.c_str(), nullptr, 10) != 0 ? 1 : 0);
    TMSG_CMDID id{0, 0};
    const int r = Forward(alert, &incident->event, object.c_str(), useUdp, &id);
    if (r == 1) {
      // The answer comes to the loop, which goes on meanwhile (alerter/forward_waits.h).
      TALERTER_AwaitForward(alert, entry->actionId, id, object.c_str());
      // Returning here keeps the entry from being closed below; the action is not complete until
      // the other alerter has answered.
      entry->status = TALERTER_DISPATCHED;
      return 0;
    }
    if (r != 0) {
      TSL_PushStatus(Loc(320, 260), -1, 0, "Could not forward event");
      TSL_PrintStatusToLog(alert->log, 2, 1);
      return RetryRule(entry);
    }
  } else if (is("SYSTEMLOG")) {
    TALERTER_ACTIONDATA* raw = nullptr;
    // Null settings are fine for this kind, as its reader touches only the record. If parsing
    // fails, raw is still null and there is nothing to free.
    if (TALERTER_ParseActionData("SYSTEMLOG", entry->actionData, entry->messageText, nullptr, &raw) != 0 ||
        raw == nullptr) {
      TSL_PushStatus(Loc(320, 280), -1, 0, "Could not parse info for actiontype SYSTEMLOG.");
      return -1;
    }
    DataPtr record(raw);
    if (TALERTER_LogSystemEvent(alert, record->systemLog.type, record->systemLog.message) != 0) {
      TSL_PushStatus(Loc(320, 300), -1, 0, "Could not log event (%s) to System Event Log.",
                     std::string(entry->messageText));
      TSL_PrintStatusToLog(alert->log, 2, 1);
      return RetryRule(entry);
    }
  } else if (is("EMAIL_USING_SMTP")) {
    TALERTER_ACTIONDATA* raw = nullptr;
    if (TALERTER_ParseActionData("EMAIL_USING_SMTP", entry->actionData, entry->messageText, nullptr, &raw) != 0 ||
        raw == nullptr) {
      TSL_PushStatus(Loc(320, 270), -1, 0, "Could not parse info for actiontype EMAIL_USING_SMTP.");
      return -1;
    }
    DataPtr record(raw);
    // Shared ownership, because the worker's function and the outcome it returns both use the job
    // after this call has returned.
    auto job = std::make_shared<TALERTER_MAILJOB>();
    if (TALERTER_PrepareMail(&record->smtp, TALERTER_SmtpTimeoutSeconds(alert), job.get()) != 0) {
      TSL_PushStatus(Loc(320, 275), -1, 0, "Could not send SMTP e-mail.");
      TSL_PrintStatusToLog(alert->log, 2, 1);
      return RetryRule(entry);
    }
    // The dialogue with the server runs on a worker; a later pass takes its outcome back.
    const bool handed = TALERTER_SubmitJob(alert, entry->actionId, [job]() -> TALERTER_OUTCOME {
      // Filled by the worker and read later by the outcome function, so it too has to outlive the
      // worker's own scope.
      auto why = std::make_shared<std::string>();
      const int32_t rc = TALERTER_RunMail(*job, why.get());
      // Nothing is pushed on the status stack while the mail runs; the returned function does that
      // when it is called. It captures neither the entry nor the alert, only the job, result and
      // reason.
      return [job, rc, why] {
        if (TALERTER_MailOutcome(*job, rc, *why) == 0) return 0;
        TSL_PushStatus(Loc(320, 275), -1, 0, "Could not send SMTP e-mail.");
        return -1;
      };
    });
    // No worker took the job. The entry is left to TALERTER_WaitForWorker, and this does not count
    // as a failed delivery.
    if (!handed) {
      TALERTER_WaitForWorker(entry);
      return 0;
    }
    entry->status = TALERTER_DISPATCHED;
    return 0;
  } else if (is("SNMPTRAP")) {
    TALERTER_ACTIONDATA* raw = nullptr;
    if (TALERTER_ParseActionData("SNMPTRAP", entry->actionData, entry->messageText, nullptr, &raw) != 0) {
      TSL_PushStatus(Loc(320, 320), -1, 0, "Could not parse action info for SNMP trap.");
      return -1;
    }
    if (raw == nullptr) {
      TSL_PushStatus(Loc(320, 340), -1, 0, "Null pointer returned by parsing action info for SNMP trap.");
      return -1;
    }
    DataPtr record(raw);
    const TALERTER_SNMPTRAPDATA& t = record->snmpTrap;
    // SNMP version 1 defines the generic trap types 0 to 6, with 6 for enterprise-specific traps.
    if (t.trapType < 0 || t.trapType > 6) {
      TSL_PushStatus(Loc(320, 360), -1, 0, "Invalid SNMP trap type %ld", static_cast<long>(t.trapType));
      return -1;
    }
    // An explicit list, since the accepted numbers have gaps: 2 and 4 pass, 3 does not.
    static constexpr int32_t kVarTypes[] = {1, 2, 4, 5, 6, 64, 65, 66, 67, 71};
    if (std::find(std::begin(kVarTypes), std::end(kVarTypes), t.varType) == std::end(kVarTypes)) {
      TSL_PushStatus(Loc(320, 380), -1, 0, "Invalid SNMP trap variable type %ld", static_cast<long>(t.varType));
      return -1;
    }
    const int sent = TALERTER_SendSnmpTrap(alert, &t);
    // -1 ends the action without a retry; other non-zero results fall to the retry rule below.
    if (sent == -1) return -1;
    if (sent != 0) {
      TSL_PushStatus(Loc(320, 500), -1, 0, "Could not send SNMP trap");
      TSL_PrintStatusToLog(alert->log, 2, 1);
      return RetryRule(entry);
    }
  } else {
    // Reached for an internal type whose name is none of the five above, even if the parser knows
    // its kind, such as PAGE.
    TSL_PushStatus(Loc(320, 700), -1, 0, "Invalid internal actiontype %s specified", std::string(entry->actionType));
    return -1;
  }
  // Only work that finished successfully during this call gets here; retried, dispatched and
  // external actions have returned earlier.
  TALERTER_CloseAction(alert, entry, TALERTER_COMPLETE, nullptr);
  return 0;
}

// Ends an action with the given state, or sets it up for its next repeat. name is only passed on
// to CloseIncident. A second close is refused with -1, which keeps the incident's count from being
// lowered twice for one action.
int TALERTER_CloseAction(ALERTSTRUCT* alert, TALERTER_ACTIONQ_ENTRY* entry, int32_t state, const char* name) {
  if (alert == nullptr || entry == nullptr) return -1;
  if (entry->status == TALERTER_COMPLETE || entry->status == TALERTER_CANCELLED) {
    TSL_PushStatus(Loc(590, 10), -1, 0, "Action %ld cannot be %s; it is already completed or cancelled.\n",
                   static_cast<long>(entry->actionId), std::string(state == TALERTER_CANCELLED ? "cancelled" : "closed"));
    return -1;
  }
  TALERTER_INCIDENT* incident = TALERTER_FindIncident(alert, entry->incidentId);
  // Without its incident the entry keeps its present status, and the result is still 0.
  if (incident == nullptr) {
    TSL_PushStatus(Loc(590, 20), -1, 0, "Could not find Incident %ld when closing Action %ld",
                   static_cast<long>(entry->incidentId), static_cast<long>(entry->actionId));
    return 0;
  }
  entry->status = state;
  if (state == TALERTER_COMPLETE) {
    ++entry->completes;
    // completes was just raised, so repeatCount is the number of extra runs: with 2, the first and
    // second completion schedule another run and the third closes the action, three runs in total.
    // Once the incident is no longer open the repeats stop.
    if (entry->repeatCount >= entry->completes && incident->status == TALERTER_OPEN) {
      entry->timeNextRun = Now() + entry->repeatInterval;
      entry->status = TALERTER_PENDING;
      // The next repeat starts with its full number of retries. The return leaves queuedActions
      // alone, because the action still belongs to the incident's open work.
      entry->retries = 0;
      return 0;
    }
  }
  entry->timeNextRun = 0;
  // Guards the decrement below from taking the counter under zero; the action itself is already
  // closed by then.
  if (incident->queuedActions <= 0) {
    TSL_PushStatus(Loc(590, 30), -1, 0,
                   "Was closing Action %ld when Incident %ld, its parent, reported no more actions open.",
                   static_cast<long>(entry->actionId), static_cast<long>(incident->incidentId));
    return 0;
  }
  // The count is lowered in either case; the incident closes along with its last action only if it
  // was set to do so.
  if (--incident->queuedActions == 0 && incident->closeAfterLastAction != 0)
    CloseIncident(alert, incident, name, 0, 0);
  return 0;
}

// Schedules another run or reports that none is left. On refusal the entry's status and times stay
// as they were, so the caller decides what becomes of it.
int TALERTER_RetryAction(TALERTER_ACTIONQ_ENTRY* entry) {
  if (entry == nullptr) {
    TSL_PushStatus(Loc(681, 50), -1, 0, "Invalid function arguments. %p", static_cast<const void*>(entry));
    return -1;
  }
  // With a retryCount of 3, entries at 0, 1 or 2 retries are scheduled again and one at 3 is
  // refused; a retryCount of 0 allows none.
  if (entry->retries < entry->retryCount) {
    entry->status = TALERTER_PENDINGRETRY;
    entry->timeNextRun = Now() + entry->retryInterval;
    return 0;
  }
  TSL_PushStatus(Loc(681, 500), -1, 0, "Too many retries on action id %ld.", static_cast<long>(entry->actionId));
  return -1;
}

int TALERTER_SuspendAction(TALERTER_ACTIONQ_ENTRY* entry) {
  if (entry == nullptr) return -1;
  // Suspending twice succeeds without change. Going on would store HOLD in savedStatus and lose
  // the status to return to.
  if (entry->status == TALERTER_HOLD) return 0;
  if (entry->status == TALERTER_COMPLETE || entry->status == TALERTER_CANCELLED) {
    TSL_PushStatus(Loc(610, 10), -1, 0, "Action %ld cannot be suspended; it is completed or cancelled.\n",
                   static_cast<long>(entry->actionId));
    return -1;
  }
  entry->savedStatus = entry->status;
  entry->status = TALERTER_HOLD;
  return 0;
}

// An entry that is not on hold, or a null one, is left alone and still gives 0. timeNextRun is not
// moved, so a run time that passed during the hold remains in the past.
int TALERTER_ResumeAction(TALERTER_ACTIONQ_ENTRY* entry) {
  if (entry == nullptr || entry->status != TALERTER_HOLD) return 0;
  // An action held while in PENDINGRETRY returns to PENDINGRETRY. If no usable status was saved,
  // it becomes PENDING, so it cannot resume into HOLD.
  entry->status = entry->savedStatus == TALERTER_HOLD || entry->savedStatus == 0 ? TALERTER_PENDING : entry->savedStatus;
  entry->savedStatus = 0;
  return 0;
}
