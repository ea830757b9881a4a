#include "vzkmon/error.h"

#include "tsl/log.h"
#include "vzkmon/program_path.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCError, Object)

void CTarnCError::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(location_);
    ar.WriteString(message_);
    return;
  }
  std::string location, message;
  ar.ReadString(location);
  ar.ReadString(message);
  if (!ar.ok()) return;
  location_ = std::move(location);
  message_ = std::move(message);
}

int CTarnCError::SetLocation(const std::string& text) {
  location_ = text;
  return 1;
}

int CTarnCError::SetMessage(const std::string& text) {
  message_ = text;
  return 1;
}

int CTarnCError::Set(const std::string& location, const std::string& message) {
  const int a = SetLocation(location);
  const int b = SetMessage(message);
  return a == 1 && b == 1 ? 1 : 0;
}

int CTarnCErrorArray::WriteToLog(const std::string& logFile) const {
  const std::string path = CTarnResolvePath(logFile);
  TSL_LOG* log = TSL_LogOpenEx(nullptr, path.c_str(), 1, 0);
  if (log == nullptr || log == reinterpret_cast<TSL_LOG*>(-1)) return 0;
  if (!windowId_.empty() || !entity_.empty() || !ctlId_.empty())
    TSL_LogWrite(log, 1, "%s", "Errors - " + windowId_ + " <" + entity_ + "> - " + ctlId_);
  else
    TSL_LogWrite(log, 1, "%s", "Errors - VZKMON");
  for (int i = 0; i < GetSize(); ++i) {
    const CTarnCError* e = GetAt(i);
    if (e == nullptr) continue;
    TSL_LogWrite(log, 1, "%s", e->GetLocation() + " - " + e->GetMessage());
  }
  TSL_LogClose(log);
  return 1;
}
