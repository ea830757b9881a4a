// Action types: ALERTER/ACTIONTYPES/<name>, and the built-in ones that live in no store.
#include <strings.h>

#include <cstring>

#include "config_internal.h"
#include "tsl/status.h"

using namespace talerter;

namespace {

constexpr const char* kBuiltIn[] = {"LOG", "STANDARD", "FORWARD", "SNMPTRAP", "SYSTEMLOG", "EMAIL_USING_SMTP"};

const char* BuiltIn(const char* name) {
  if (name == nullptr) return nullptr;
  for (const char* b : kBuiltIn)
    if (strcasecmp(b, name) == 0) return b;
  return nullptr;
}

}  // namespace

int TALERTER_IsBuiltInActionType(const char* name) { return BuiltIn(name) != nullptr ? 1 : 0; }

int TALERTER_GetActionType(ALERTSTRUCT* alert, const char* name, TALERTER_ACTIONTYPE* out) {
  if (out == nullptr) {
    TSL_PushStatus(Loc(130, 1), -1, 0, "No record to read an action type into");
    return -1;
  }
  std::memset(out, 0, sizeof *out);
  if (const char* builtIn = BuiltIn(name)) {
    CopyField(out->name, builtIn);
    out->interface = TALERTER_INTERFACE_INTERNAL;
    return 0;
  }
  if (!CheckAlert(alert, Loc(130, 2)) || !CheckName(name, sizeof out->name, "action type", Loc(130, 3))) return -1;
  CopyField(out->name, name);
  const std::string key = std::string(kActionTypesKey) + "/" + name;
  const int rc = ReadRequiredLong(alert->cfg, key, "INTERFACE", &out->interface);
  if (rc == -3) {
    TSL_PushStatus(Loc(130, 10), -3, 0, "Action Type %s not found", name);
    return -3;
  }
  if (rc < 0) return -1;
  ReadString(alert->cfg, key, "CMDLINE", out->cmdLine, "");
  ReadString(alert->cfg, key, "INPATH", out->inPath, "");
  ReadString(alert->cfg, key, "OUTPATH", out->outPath, "");
  ReadString(alert->cfg, key, "INTEMPL", out->inTempl, "");
  ReadString(alert->cfg, key, "OUTTEMPL", out->outTempl, "");
  out->ipc = ReadLong(alert->cfg, key, "IPC", 0);
  ReadString(alert->cfg, key, "PIPENAME", out->pipeName, "");
  out->timeout = ReadLong(alert->cfg, key, "TIMEOUT", 0);
  out->multiple = ReadLong(alert->cfg, key, "MULTIPLE", 0);
  out->minimized = ReadLong(alert->cfg, key, "MINIMIZED", 0);
  return 0;
}

int TALERTER_PutActionType(ALERTSTRUCT* alert, const TALERTER_ACTIONTYPE* type) {
  if (type == nullptr) {
    TSL_PushStatus(Loc(140, 1), -1, 0, "No action type to write");
    return -1;
  }
  char name[sizeof type->name + 1] = {};
  std::memcpy(name, type->name, sizeof type->name);
  if (BuiltIn(name) != nullptr) {
    TSL_PushStatus(Loc(140, 10), -1, 0, "Action Type %s cannot be altered", std::string(name));
    return -1;
  }
  if (!CheckAlert(alert, Loc(140, 2)) || !CheckName(name, sizeof type->name, "action type", Loc(140, 3))) return -1;
  CfgChange change(alert->cfg, std::string(kActionTypesKey) + "/" + name);
  if (!change.Long("INTERFACE", type->interface) || !change.Text("CMDLINE", type->cmdLine, sizeof type->cmdLine) ||
      !change.Text("INPATH", type->inPath, sizeof type->inPath) ||
      !change.Text("OUTPATH", type->outPath, sizeof type->outPath) ||
      !change.Text("INTEMPL", type->inTempl, sizeof type->inTempl) ||
      !change.Text("OUTTEMPL", type->outTempl, sizeof type->outTempl) || !change.Long("IPC", type->ipc) ||
      !change.Text("PIPENAME", type->pipeName, sizeof type->pipeName) || !change.Long("TIMEOUT", type->timeout) ||
      !change.Long("MULTIPLE", type->multiple) || !change.Long("MINIMIZED", type->minimized)) {
    change.Undo();
    TSL_PushStatus(Loc(140, 20), -1, 0, "Could not write action type %s; it was left as it was", std::string(name));
    return -1;
  }
  return 0;
}

int TALERTER_DeleteActionType(ALERTSTRUCT* alert, const char* name) {
  if (BuiltIn(name) != nullptr) {
    TSL_PushStatus(Loc(150, 10), -1, 0, "Action Type %s cannot be altered", name);
    return -1;
  }
  if (!CheckAlert(alert, Loc(150, 2)) || !CheckName(name, TALERTER_NAME_WIDTH, "action type", Loc(150, 3))) return -1;
  const long rc = DeleteKey(alert->cfg, kActionTypesKey, name);
  if (rc == -3) {
    TSL_PushStatus(Loc(150, 20), -3, 0, "Action Type %s not found", name);
    return -3;
  }
  if (rc < 0) {
    TSL_PushStatus(Loc(150, 30), -1, 0, "Could not delete action type %s", name);
    return -1;
  }
  return 0;
}
