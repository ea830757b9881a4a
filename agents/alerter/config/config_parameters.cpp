// User parameters: USERPARMS/<name>/VALUE.
#include <cstring>

#include "config_internal.h"
#include "tsl/status.h"

using namespace talerter;

int TALERTER_GetParameter(ALERTSTRUCT* alert, const char* name, TALERTER_PARAMETER* out) {
  if (out == nullptr) {
    TSL_PushStatus(Loc(155, 1), -1, 0, "No record to read a user parameter into");
    return -1;
  }
  std::memset(out, 0, sizeof *out);
  if (!CheckAlert(alert, Loc(155, 2)) || !CheckName(name, sizeof out->name, "user parameter", Loc(155, 3))) return -1;
  CopyField(out->name, name);
  return ReadRequiredString(alert->cfg, std::string(kUserParmsKey) + "/" + name, "VALUE", out->value,
                            sizeof out->value);
}

int TALERTER_PutParameter(ALERTSTRUCT* alert, const TALERTER_PARAMETER* parameter) {
  if (parameter == nullptr) {
    TSL_PushStatus(Loc(156, 1), -1, 0, "No user parameter to write");
    return -1;
  }
  char name[sizeof parameter->name + 1] = {};
  std::memcpy(name, parameter->name, sizeof parameter->name);
  if (!CheckAlert(alert, Loc(156, 2)) || !CheckName(name, sizeof parameter->name, "user parameter", Loc(156, 3)))
    return -1;
  CfgChange change(alert->cfg, std::string(kUserParmsKey) + "/" + name);
  if (!change.Text("VALUE", parameter->value, sizeof parameter->value)) {
    change.Undo();
    TSL_PushStatus(Loc(156, 10), -1, 0, "Could not write user parameter %s; it was left as it was", std::string(name));
    return -1;
  }
  return 0;
}

int TALERTER_DeleteParameter(ALERTSTRUCT* alert, const char* name) {
  if (!CheckAlert(alert, Loc(157, 2)) || !CheckName(name, TALERTER_NAME_WIDTH, "user parameter", Loc(157, 3)))
    return -1;
  const long rc = DeleteKey(alert->cfg, kUserParmsKey, name);
  if (rc == -3) return -3;
  if (rc < 0) {
    TSL_PushStatus(Loc(157, 10), -1, 0, "Could not delete user parameter %s", name);
    return -1;
  }
  return 0;
}
