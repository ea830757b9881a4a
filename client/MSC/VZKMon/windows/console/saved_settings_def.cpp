/*
 * Moves one set of saved window settings between the object and an archive, or reads it from the
 * configuration database. Both ways of reading gather the values in locals first and assign the
 * members only when everything was read, so a failure leaves the set as it was.
 */
#include "vzkmon/saved_settings_def.h"

#include "vzkmon/cfg_read.h"
#include "vzkmon/program_path.h"

VZK_IMPLEMENT_SERIAL(CTarnCSavedSettingsDef, Object, 0)

namespace {
// The codes -3 and -8 are let through, so Load goes on to the next entry; another negative code
// makes it return 0.
bool IsReadError(long rc) { return rc < 0 && rc != -3 && rc != -8; }
}  // namespace

void CTarnCSavedSettingsDef::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    ar.WriteInt32(interval_);
    ar.WriteInt32(toolbarVisible_);
    ar.WriteInt32(statusbarVisible_);
    ar.WriteString(listCtlStruct_);
    return;
  }
  // The reads must keep the order of the writes above: name, three integers, control settings.
  std::string name, list;
  int32_t v[3] = {};
  ar.ReadString(name);
  for (int32_t& x : v) ar.ReadInt32(x);
  ar.ReadString(list);
  if (!ar.ok()) return;
  name_ = std::move(name);
  interval_ = v[0];
  toolbarVisible_ = v[1];
  statusbarVisible_ = v[2];
  listCtlStruct_ = std::move(list);
}

int CTarnCSavedSettingsDef::HasListCtlStruct() const {
  // " \r\n" gives 0, while ";" alone gives 1.
  return listCtlStruct_.find_first_not_of(" \t\r\n") != std::string::npos ? 1 : 0;
}

int CTarnCSavedSettingsDef::Load(const std::string& cfgFile, const std::string& parentPath, const std::string& name) {
  const std::string path = parentPath + "/" + name;
  // These are the values the set gets for entries that supply none, even if it held others before.
  int32_t interval = -1, toolbar = 0, statusbar = 0;
  std::string list;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    for (auto [key, v] : {std::pair{"Interval", &interval}, std::pair{"ActivitiesToolbarVisible", &toolbar},
                          std::pair{"StatusbarVisible", &statusbar}})
      if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, key, v))) return 0;
    if (IsReadError(vzkmon_cfg::ReadText(db.get(), path, "ListCtlStruct", kTarnListCtlStructMax, &list))) return 0;
  }
  SetName(name);
  SetInterval(interval);
  // The setter reduces the flag to 0 or 1, so a stored 5 is kept as 1.
  SetActivitiesToolbarVisible(toolbar);
  SetStatusbarVisible(statusbar);
  SetListCtlStruct(list);
  return 1;
}
