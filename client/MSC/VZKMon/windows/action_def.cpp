/*
 * Reads one action definition from the configuration database and tests its attributes against a
 * parameter list. Load gathers everything in locals and calls the setters after the last read, so
 * a failed read leaves the object as it was. The attributes are kept as text and as the parsed
 * list used for matching.
 */
#include "vzkmon/action_def.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCActionDef, Object, 0)

int CTarnCActionDef::SetAttributes(const std::string& text) {
  attributes_ = text;
  attributeList_.reset(TSL_ParmAlloc(text.c_str()));
  return attributeList_ != nullptr ? 1 : 0;
}

// An action without attributes matches any list, even a null one.
int CTarnCActionDef::MatchesAttributes(const TPARMLIST* list) const {
  if (attributeList_ == nullptr || attributes_.empty()) return 1;
  return TSL_ParmIsSubsetOfParm(attributeList_.get(), list) == 1 ? 1 : 0;
}

int CTarnCActionDef::Load(const std::string& cfgFile, const std::string& path) {
  using vzkmon_def::IsReadError;
  int32_t isDefault = 0, show = 1;
  std::string menuText, attributes;
  std::vector<std::string> procedures;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, "Default", &isDefault))) return 0;
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, "ShowInMenu", &show))) return 0;
    if (show != 0) {
      // Read only for an action shown in the menu; here a result of -3 fails the load too.
      const long rc = vzkmon_cfg::ReadText(db.get(), path, "MenuText", 254, &menuText);
      if (IsReadError(rc) || rc == -3) return 0;
    }
    if (IsReadError(vzkmon_cfg::ReadText(db.get(), path, "Attributes", 254, &attributes))) return 0;
    if (!vzkmon_cfg::ReadNames(db.get(), path + "/Procedures", T_ANY, &procedures) || procedures.empty()) return 0;
  }
  SetDefault(isDefault);
  SetShowInMenu(show);
  SetMenuText(menuText);
  if (!SetAttributes(attributes)) return 0;
  procedureNames_ = std::move(procedures);
  return 1;
}
