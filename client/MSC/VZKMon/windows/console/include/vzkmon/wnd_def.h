#pragma once
// One kind of monitor window for an entity type: its title, class, icon, size, interval,
// toolbar and status bar, its saved-settings sets and the common part of its controls, read
// from Windows/<type>/<window>/Versions/<version> for the highest version not above the
// entity's (versions compare as plain bytes, so 10.0 is below 9.0).
#include <memory>
#include <string>

#include "vzkmon/ctl_def_array.h"
#include "vzkmon/entity.h"
#include "vzkmon/saved_settings_def_map.h"

class CTarnCWndDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCWndDef)

 public:
  CTarnCWndDef();
  // Window name, version, obsolete, name, class, description, icon, save settings, small
  // mode, height, width, interval, toolbar type, toolbar, status bar, save with workspace.
  void Serialize(vzk::ui::Archive& ar) override;

  // The whole definition of the window for the entity; 1, or 0 with the definition as a new
  // one (never half read).
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& windowName);
  // The version Load takes, or "" when none fits.
  static std::string PickVersion(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& windowName);

  std::string GetWindowName() const { return windowName_; }
  int SetWindowName(const std::string& v) { return windowName_ = v, 1; }
  std::string GetVersion() const { return version_; }
  int SetVersion(const std::string& v) { return version_ = v, 1; }
  long GetObsolete() const { return obsolete_; }
  int SetObsolete(long v) { return obsolete_ = static_cast<int32_t>(v), 1; }
  std::string GetName() const { return name_; }
  int SetName(const std::string& v) { return name_ = v, 1; }
  std::string GetClass() const { return class_; }
  int SetClass(const std::string& v) { return class_ = v, 1; }
  std::string GetDescription() const { return description_; }
  int SetDescription(const std::string& v) { return description_ = v, 1; }
  std::string GetIcon() const { return icon_; }
  // Upper-cased; "NULL.ICO" becomes "GRAPHS.ICO" for a GRAPH window and "DEFAULT.ICO" for
  // others (so set the class first): a window always asks for an icon on this system.
  int SetIcon(const std::string& v);
  long GetSaveSettings() const { return saveSettings_; }
  int SetSaveSettings(long v) { return saveSettings_ = v != 0, 1; }
  std::string GetSavedSettingsKey() const { return savedSettingsKey_; }
  // Upper-cased; 0, the key unchanged, for a text with a "/".
  int SetSavedSettingsKey(const std::string& v);
  CTarnCSavedSettingsDefMap* GetSavedSettingsMap() { return savedSettings_.get(); }
  long GetSmallModeAvailable() const { return smallModeAvailable_; }
  int SetSmallModeAvailable(long v) { return smallModeAvailable_ = v != 0, 1; }
  long GetWindowHeight() const { return windowHeight_; }
  int SetWindowHeight(long v) { return windowHeight_ = static_cast<int32_t>(v), 1; }
  long GetWindowWidth() const { return windowWidth_; }
  int SetWindowWidth(long v) { return windowWidth_ = static_cast<int32_t>(v), 1; }
  long GetInterval() const { return interval_; }
  // Below -1: -1.
  int SetInterval(long v) { return interval_ = static_cast<int32_t>(v < -1 ? -1 : v), 1; }
  std::string GetActivitiesToolbarType() const { return toolbarType_; }
  // Upper-cased; anything but "NONE", "STANDARD" or "NOW" is "NONE".
  int SetActivitiesToolbarType(const std::string& v);
  long GetActivitiesToolbarVisible() const { return toolbarVisible_; }
  int SetActivitiesToolbarVisible(long v) { return toolbarVisible_ = v != 0, 1; }
  long GetStatusbarVisible() const { return statusbarVisible_; }
  int SetStatusbarVisible(long v) { return statusbarVisible_ = v != 0, 1; }
  long GetSaveWithWorkspace() const { return saveWithWorkspace_; }
  int SetSaveWithWorkspace(long v) { return saveWithWorkspace_ = v != 0, 1; }
  CTarnCCtlDefArray* GetCtlDefArray() { return controls_.get(); }

 private:
  int LoadAll(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& windowName);
  void Reset();

  std::string windowName_, version_;
  int32_t obsolete_ = 0;
  std::string name_, class_, description_, icon_;
  int32_t saveSettings_ = 1;
  std::string savedSettingsKey_;
  std::unique_ptr<CTarnCSavedSettingsDefMap> savedSettings_;
  int32_t smallModeAvailable_ = 0, windowHeight_ = -1, windowWidth_ = -1, interval_ = -1;
  std::string toolbarType_ = "NONE";
  int32_t toolbarVisible_ = 0, statusbarVisible_ = 0, saveWithWorkspace_ = 0;
  std::unique_ptr<CTarnCCtlDefArray> controls_;
};
