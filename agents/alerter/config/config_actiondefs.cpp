// Action definitions: ALERTER/ACTIONS/<name>.
#include <cstring>

#include "config_internal.h"
#include "tsl/status.h"

using namespace talerter;

int TALERTER_GetActionDef(ALERTSTRUCT* alert, const char* name, TALERTER_ACTIONDEF* out) {
  if (out == nullptr) {
    TSL_PushStatus(Loc(90, 1), -1, 0, "No record to read action definition %s into", name != nullptr ? name : "");
    return -1;
  }
  std::memset(out, 0, sizeof *out);
  if (!CheckAlert(alert, Loc(90, 2)) || !CheckName(name, sizeof out->name, "action definition", Loc(90, 3))) return -1;
  CopyField(out->name, name);
  const std::string key = std::string(kActionsKey) + "/" + name;
  const int rc = ReadRequiredString(alert->cfg, key, "TYPE", out->type, sizeof out->type);
  if (rc == -3) {
    TSL_PushStatus(Loc(90, 10), -3, 0, "Action %s not found", name);
    return -3;
  }
  if (rc < 0) {
    TSL_PushStatus(Loc(90, 20), -1, 0, "Could not read action definition %s", name);
    return -1;
  }
  ReadActionEntries(alert->cfg, key, out);
  return 0;
}

int TALERTER_PutActionDef(ALERTSTRUCT* alert, const TALERTER_ACTIONDEF* def) {
  if (def == nullptr) {
    TSL_PushStatus(Loc(91, 1), -1, 0, "No action definition to write");
    return -1;
  }
  char name[sizeof def->name + 1] = {};
  std::memcpy(name, def->name, sizeof def->name);
  if (!CheckAlert(alert, Loc(91, 2)) || !CheckName(name, sizeof def->name, "action definition", Loc(91, 3))) return -1;
  CfgChange change(alert->cfg, std::string(kActionsKey) + "/" + name);
  if (!WriteActionEntries(change, def)) {
    change.Undo();
    TSL_PushStatus(Loc(91, 10), -1, 0, "Could not write action definition %s; it was left as it was", std::string(name));
    return -1;
  }
  return 0;
}

int TALERTER_DeleteActionDef(ALERTSTRUCT* alert, const char* name) {
  if (!CheckAlert(alert, Loc(92, 2)) || !CheckName(name, TALERTER_NAME_WIDTH, "action definition", Loc(92, 3)))
    return -1;
  const long rc = DeleteKey(alert->cfg, kActionsKey, name);
  if (rc == -3) {
    TSL_PushStatus(Loc(92, 10), -3, 0, "Action %s not found", name);
    return -3;
  }
  if (rc < 0) {
    TSL_PushStatus(Loc(92, 20), -1, 0, "Could not delete action definition %s", name);
    return -1;
  }
  return 0;
}
