#pragma once
// The saved-settings sets of one window version, by their names in capitals; the map owns
// them.
#include <map>
#include <memory>
#include <string>

#include "vzkmon/saved_settings_def.h"

class CTarnCSavedSettingsDefMap : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCSavedSettingsDefMap)

 public:
  // Every set below path (the MapToSavedSettings key): their number; 1 when there are none;
  // 0 on a failure (the sets read before it stay).
  int Load(const std::string& cfgFile, const std::string& path);
  // The set stored under that name, or nullptr.
  CTarnCSavedSettingsDef* GetSavedSettings(const std::string& key) const;
  // Enters set under the key (in capitals), replacing one there; 0 for no set.
  int SetAt(const std::string& key, std::unique_ptr<CTarnCSavedSettingsDef> set);
  // Removes and deletes the set under the key; 0 when there is none.
  int RemoveKey(const std::string& key);
  void RemoveAll() { sets_.clear(); }
  int GetCount() const { return static_cast<int>(sets_.size()); }

 private:
  std::map<std::string, std::unique_ptr<CTarnCSavedSettingsDef>> sets_;
};
