/*
 * Keeps saved-settings sets under upper-cased names and fills itself from the configuration
 * database. Every access by key goes through CTarnUpper, so "Night" and "NIGHT" mean the same set.
 */
#include "vzkmon/saved_settings_def_map.h"

#include <vector>

#include "vzkmon/cfg_read.h"
#include "vzkmon/entity.h"
#include "vzkmon/program_path.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCSavedSettingsDefMap, Object)

int CTarnCSavedSettingsDefMap::Load(const std::string& cfgFile, const std::string& path) {
  // Old sets go first, even if the database then fails to open.
  RemoveAll();
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
  if (!db.ok()) return 0;
  std::vector<std::string> names;
  if (!vzkmon_cfg::ReadNames(db.get(), path, T_ANY, &names)) return 0;
  // Keeps 0 for failures; a result of 1 therefore means one set or none, and GetCount tells which.
  if (names.empty()) return 1;
  for (const std::string& name : names) {
    auto set = std::make_unique<CTarnCSavedSettingsDef>();
    if (!set->Load(cfgFile, path, name)) return 0;
    // Names that differ only in case share a key: the later set replaces the earlier, and the
    // result is smaller than the number of names.
    sets_[CTarnUpper(name)] = std::move(set);
  }
  return GetCount();
}

// The pointer stays the map's and is dead once its set is replaced or removed, or the map is
// cleared or loaded again.
CTarnCSavedSettingsDef* CTarnCSavedSettingsDefMap::GetSavedSettings(const std::string& key) const {
  const auto it = sets_.find(CTarnUpper(key));
  return it == sets_.end() ? nullptr : it->second.get();
}

int CTarnCSavedSettingsDefMap::SetAt(const std::string& key, std::unique_ptr<CTarnCSavedSettingsDef> set) {
  if (set == nullptr) return 0;
  sets_[CTarnUpper(key)] = std::move(set);
  return 1;
}

int CTarnCSavedSettingsDefMap::RemoveKey(const std::string& key) { return sets_.erase(CTarnUpper(key)) > 0 ? 1 : 0; }
