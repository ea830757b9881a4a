// Event sources in the registry and events in the system log.
#include "twin_internal.h"
#include "vzk/eventlog/eventlog.h"
#include "vzk/registry/registry.h"

using twin::Loc;

namespace {

constexpr const char* kApplicationLog = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
constexpr long kTypesSupported = 7;

}  // namespace

int TWIN_verifyEventLogSource(const char* source, const char* messageFile) {
  if (source == nullptr || *source == '\0' || messageFile == nullptr) {
    TSL_PushStatus(Loc(36, 10), -1, 0, "Invalid method arguments. %p %p", static_cast<const void*>(source),
                   static_cast<const void*>(messageFile));
    return -1;
  }
  if (!twin::RequireNT(Loc(36, 15))) return -1;
  const std::string key = std::string(kApplicationLog) + source;
  std::string file;
  long types = 0;
  if (VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "EventMessageFile", &file) == VZKREG_OK &&
      file == messageFile && VZKREG_GetDword(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "TypesSupported", &types) == VZKREG_OK &&
      types == kTypesSupported)
    return 0;
  const std::string value = messageFile;
  if (VZKREG_SetValue(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "EventMessageFile", VZKREG_EXPAND_SZ, value.c_str(),
                      static_cast<long>(value.size() + 1)) != VZKREG_OK ||
      VZKREG_SetDword(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "TypesSupported", kTypesSupported) != VZKREG_OK) {
    TSL_PushStatus(Loc(36, 20), -1, 0, "Could not write the event log source %s to the registry.", source);
    return -1;
  }
  return 0;
}

int TWIN_logEvent(long type, const char* source, const char* messageFile, long eventId, const char* const* texts) {
  if (TWIN_verifyEventLogSource(source, messageFile) != 0) {
    TSL_PushStatus(Loc(37, 10), -1, 0, "Could not verify the event log source %s.", source != nullptr ? source : "(null)");
    return -1;
  }
  VZKEVT_SOURCE* src = VZKEVT_RegisterEventSource(source);
  if (src == nullptr) {
    TSL_PushStatus(Loc(37, 20), -1, 0, "Could not register the event source %s.", source);
    return -1;
  }
  const long kind = type == TWIN_EVENT_ERROR     ? VZKEVT_ERROR_TYPE
                    : type == TWIN_EVENT_WARNING ? VZKEVT_WARNING_TYPE
                                                 : VZKEVT_INFORMATION_TYPE;
  const bool sent = VZKEVT_ReportEvent(src, kind, 0, eventId, texts != nullptr && texts[0] != nullptr ? 1 : 0, texts) == 1;
  VZKEVT_DeregisterEventSource(src);
  if (!sent) {
    TSL_PushStatus(Loc(37, 30), -1, 0, "Could not report an event of source %s to the system log.", source);
    return -1;
  }
  return 0;
}
