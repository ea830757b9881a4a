// The loop's waits for the answers to events forwarded through the session.
#include "alerter/forward_waits.h"

#include <chrono>
#include <cstring>
#include <string>

#include "alerter_internal.h"
#include "tsl/status.h"

using talerter::Loc;

namespace {

// Keeps a list of forwarded events that wait for an answer, and turns each ended wait into an
// outcome to be run later. A wait is added with a deadline, marked answered when a message with
// the same session and sequence arrives, and taken out once it is answered or late. These steps
// share alert->forwardWaits and take no lock. An answer already in hand is judged directly,
// without the list.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A status (120), or a status array (122: count, flag, newest entry first), as the other
// alerter answers: false when the message is neither.
bool ReadAnswer(TIPC_MSG* answer, int32_t* rc, std::string* text) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(answer), &h) != 0 ||
      (h.type != TMSG_TYPE_STATUS && h.type != TMSG_TYPE_STATUSARRAY))
    return false;
  *rc = -1;
  // From here on the message counts as an answer: if it cannot be converted or is too short, rc
  // stays -1 and reads as a refusal.
  if (TSESS_ConvertMessage(answer, nullptr, 0) != 0) return true;
  const unsigned char* d = TSESS_GetMessageData(answer);
  // An array's count and flag fill 8 bytes, so its newest entry has rc at 12 and text at 20,
  // against 4 and 12 in a plain status.
  const long at = h.type == TMSG_TYPE_STATUS ? 0 : 8;
  if (d != nullptr && h.dataLength >= at + TMSG_STATUS_BYTES && (at == 0 || tsl::Load32(d, 0) > 0)) {
    *rc = tsl::Load32(d, static_cast<size_t>(at) + 4);
    const char* t = reinterpret_cast<const char*>(d + at + 12);
    text->assign(t, strnlen(t, 128));
  }
  return true;
}

void PushRefusal(const std::string& objectName, const std::string& text) {
  TSL_PushStatus(Loc(380, 40), -1, 0, "Forwarded event refused on its way to %s: %s", objectName, text);
}

}  // namespace

int TALERTER_ForwardAnswerStatus(TIPC_MSG* answer, const char* objectName) {
  int32_t rc = -1;
  std::string text;
  // The result can be ignored: a message of another type leaves rc at -1, so it is reported as
  // refused with an empty text.
  ReadAnswer(answer, &rc, &text);
  if (rc == 0) return 0;
  PushRefusal(objectName != nullptr ? objectName : "", text);
  return -1;
}

void TALERTER_AwaitForward(ALERTSTRUCT* alert, int32_t actionId, const TMSG_CMDID& id, const char* objectName) {
  if (alert == nullptr) return;
  TALERTER_FORWARDWAIT w;
  w.id = id;
  w.actionId = actionId;
  w.deadlineMs = SteadyMs() + alert->replyTimeoutMs;
  w.objectName = objectName != nullptr ? objectName : "";
  alert->forwardWaits.push_back(std::move(w));
}

int TALERTER_TakeForwardAnswer(ALERTSTRUCT* alert, TIPC_MSG* msg) {
  if (alert == nullptr || msg == nullptr || alert->forwardWaits.empty()) return 0;
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h) != 0) return 0;
  for (TALERTER_FORWARDWAIT& w : alert->forwardWaits) {
    // Skipping answered waits means a repeated answer is not taken and cannot overwrite the first.
    if (w.answered || w.id.session != h.cmdId.session || w.id.sequence != h.cmdId.sequence) continue;
    if (!ReadAnswer(msg, &w.rc, &w.text)) return 0;
    w.answered = true;
    return 1;
  }
  return 0;
}

std::vector<TALERTER_FINISHED> TALERTER_TakeEndedForwards(ALERTSTRUCT* alert) {
  std::vector<TALERTER_FINISHED> out;
  if (alert == nullptr) return out;
  const int64_t now = SteadyMs();
  auto& waits = alert->forwardWaits;
  for (auto it = waits.begin(); it != waits.end();) {
    if (!it->answered && now < it->deadlineMs) {
      ++it;
      continue;
    }
    // Copied out because the erase below destroys the entry before the outcome runs.
    const std::string object = it->objectName, text = it->text;
    const bool answered = it->answered;
    const int32_t rc = it->rc;
    out.push_back({it->actionId, [=]() -> int {
                     if (answered && rc == 0) return 0;
                     if (answered)
                       PushRefusal(object, text);
                     else
                       TSL_PushStatus(Loc(380, 30), -1, 0, "No answer from %s to the forwarded event", object);
                     TSL_PushStatus(Loc(320, 260), -1, 0, "Could not forward event");
                     return -1;
                   }});
    it = waits.erase(it);
  }
  return out;
}
