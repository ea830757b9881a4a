// A STANDARD alert for an object of the alerter's own server that nobody serves: shown on
// this host's desktop in the alert popup, or kept in the logs where no window can show it.
#include <string>

#include "alerter/alert_popup.h"
#include "alerter/events.h"
#include "alerter_internal.h"
#include "tmsg/alert_record.h"
#include "tmsg/message.h"
#include "tmsg/session.h"
#include "tsl/status.h"

using talerter::Loc;

namespace {

// Nothing is dropped unseen: the alert goes to the log and, as a warning, to the system log.
void KeepInLogs(ALERTSTRUCT* alert, const void* data, long length) {
  talertdg::AlertRecord r;
  if (!talertdg::DecodeAlert(static_cast<const unsigned char*>(data), length, &r)) return;
  std::string text = "Alert of incident " + std::to_string(r.incident) + " (priority " + std::to_string(r.priority) +
                     ") not shown, no alert popup window on this host: event object " + r.eventObject +
                     ", alert object " + r.alertObject + ", message " + r.message;
  TSL_LogWrite(alert->log, 1, "%s", text);
  if (TALERTER_LogSystemEvent(alert, 1, text.c_str()) != 0) TSL_PrintStatusToLog(alert->log, 1, 1);
}

}  // namespace

int TALERTER_ShowLocalAlert(ALERTSTRUCT* alert, const void* data, long length) {
  if (alert == nullptr) return -1;
  TALERTDG_SetLog(alert->log);
  const TMSG_TRIPLE* own = alert->session != nullptr ? TSESS_GetOwnAddress(alert->session) : nullptr;
  if (TIPC_IsBadPointer(own)) {
    TSL_PushStatus(Loc(390, 30), -1, 0, "Unable to retrieve object path for alert dialog");
    return -1;
  }
  TMSG* built = TMSG_BuildMessage(TMSG_TYPE_ALERT, nullptr, nullptr, own, 1, own, length, data);
  if (TIPC_IsBadPointer(built)) {
    TSL_PushStatus(Loc(390, 40), -1, 0, "Unable to build alert message for alert dialog");
    return -1;
  }
  TIPC_MSG* message = TMSG_WrapMessage(built);
  if (TIPC_IsBadPointer(message)) {
    TMSG_Free(built);
    TSL_PushStatus(Loc(390, 50), -1, 0, "Unable to convert alert message to handle for alert dialog");
    return -1;
  }
  bool started = false;
  if (TALERTDG_Exists() == 0) {
    if (TALERTDG_StartThread() != 0) {
      TSESS_FreeMessage(message);
      TSL_PushStatus(Loc(390, 60), -1, 0, "Unable to create alert mechanism");
      return -1;
    }
    started = true;
  }
  if (TALERTDG_AddAlert(message) != 0) {
    TSESS_FreeMessage(message);
    TSL_PushStatus(Loc(390, started ? 70 : 80), -1, 0, "Unable to add alert to alert mechanism");
    return -1;
  }
  if (TALERTDG_LastAddShown() != 0) return 0;  // the popup owns it now
  KeepInLogs(alert, data, length);
  TSESS_FreeMessage(message);
  return 0;
}
