/*
 * Loads one procedure: its type, its parameter text and an optional map from names to parameter
 * texts. The type words fall into two sets, those a configuration may store and those built in,
 * and SetType accepts either in any case.
 */
#include "vzkmon/procedure_def.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCProcedureDef, Object, 0)

namespace {
constexpr const char* kStorable[] = {"CREATEWINDOW", "EXTERNAL",  "TDATA_NOW", "TDATA_SUSPEND",
                                     "TDATA_RESUME", "TSESS_CMD", "QUICKHELP"};
constexpr const char* kBuiltIn[] = {"SAVEWINDOWSETTINGS", "TOGGLESMALLMODE", "PROPERTIES"};
constexpr long kParmsMax = 1023;  // a 1024-byte buffer
}  // namespace

bool CTarnCProcedureDef::IsStorableType(const std::string& upperType) {
  for (const char* t : kStorable)
    if (upperType == t) return true;
  return false;
}

// Wider than IsStorableType: TOGGLESMALLMODE passes here but not there. The text must already be
// in upper case, since the comparison is exact.
bool CTarnCProcedureDef::IsProcedureType(const std::string& upperType) {
  if (IsStorableType(upperType)) return true;
  for (const char* t : kBuiltIn)
    if (upperType == t) return true;
  return false;
}

// An unknown word returns 0 and keeps the previous type.
int CTarnCProcedureDef::SetType(const std::string& text) {
  const std::string upper = CTarnUpper(text);
  if (!IsProcedureType(upper)) return 0;
  type_ = upper;
  return 1;
}

int CTarnCProcedureDef::Load(const std::string& cfgFile, const std::string& path, const std::string& name) {
  using vzkmon_def::IsReadError;
  std::string type, parms;
  std::map<std::string, std::string> map;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    long rc = vzkmon_cfg::ReadText(db.get(), path, "Type", 254, &type);
    // A result of -3 fails the load for Type, but Parms below is let through with it.
    if (IsReadError(rc) || rc == -3) return 0;
    if (IsReadError(vzkmon_cfg::ReadText(db.get(), path, "Parms", kParmsMax, &parms))) return 0;
    std::vector<std::string> names;
    if (!vzkmon_cfg::ReadNames(db.get(), path + "/MapToParms", T_ANY, &names)) return 0;
    for (const std::string& n : names) {
      std::string text;
      rc = vzkmon_cfg::ReadText(db.get(), path + "/MapToParms/" + n, "Parms", 254, &text);
      if (IsReadError(rc) || rc == -3) return 0;
      map[n] = text;
    }
    // No names under MapToParms means no map at all, so a reload also drops the map of an earlier
    // load.
    if (!names.empty()) mapToParms_ = std::make_unique<std::map<std::string, std::string>>(std::move(map));
    else mapToParms_.reset();
  }
  SetName(name);
  // The map and the name are already replaced at this point, so a 0 from here does not leave the
  // object unchanged.
  if (!SetType(type)) return 0;
  SetParms(parms);
  return 1;
}
