#include "tarnctl/error_log.h"

#include "tsl/log.h"

namespace tarnctl {

std::string ErrorsHeader(const CTarnCErrorArray& errors) {
  return "Errors - " + errors.GetWindowID() + " <" + errors.GetEntity() + "> - " + errors.GetCtlID();
}

int WriteErrorsToLog(const CTarnCErrorArray& errors, const std::string& logFile) {
  TSL_LOG* log = TSL_LogOpenEx(nullptr, logFile.c_str(), 1, 0);
  if (log == nullptr || log == reinterpret_cast<TSL_LOG*>(-1)) return 0;
  // Texts from definitions and data are written as they are, never read as formats.
  TSL_LogWrite(log, 0, "%s", ErrorsHeader(errors));
  for (int i = 0; i < errors.GetCount(); ++i) {
    const CTarnCError* e = errors.GetAt(i);
    if (e == nullptr) continue;
    TSL_LogWrite(log, 0, "%s", e->GetLocation() + " - " + e->GetMessage());
  }
  TSL_LogClose(log);
  return 1;
}

}  // namespace tarnctl
