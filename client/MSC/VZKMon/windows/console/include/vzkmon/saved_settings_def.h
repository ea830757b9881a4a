#pragma once
// One named set of saved settings of a window: the refresh interval, whether the activities
// toolbar and the status bar show, and the settings strings of its controls joined by ";".
#include <cstdint>
#include <string>

#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

// The longest control settings text a set keeps: a whole configuration entry with its zero.
inline constexpr long kTarnListCtlStructMax = 28999;

class CTarnCSavedSettingsDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCSavedSettingsDef)

 public:
  // Name, interval, the two flags, the control settings.
  void Serialize(vzk::ui::Archive& ar) override;

  // The set <parentPath>/<name>: 1, or 0 on a read error.
  int Load(const std::string& cfgFile, const std::string& parentPath, const std::string& name);

  std::string GetName() const { return name_; }
  int SetName(const std::string& v) { return name_ = v, 1; }
  long GetInterval() const { return interval_; }
  int SetInterval(long v) { return interval_ = static_cast<int32_t>(v), 1; }
  long GetActivitiesToolbarVisible() const { return toolbarVisible_; }
  int SetActivitiesToolbarVisible(long v) { return toolbarVisible_ = v != 0, 1; }
  long GetStatusbarVisible() const { return statusbarVisible_; }
  int SetStatusbarVisible(long v) { return statusbarVisible_ = v != 0, 1; }
  std::string GetListCtlStruct() const { return listCtlStruct_; }
  int SetListCtlStruct(const std::string& v) { return listCtlStruct_ = v, 1; }
  // Whether the control settings hold more than blanks, tabs and line ends.
  int HasListCtlStruct() const;

 private:
  std::string name_;
  int32_t interval_ = -1, toolbarVisible_ = 0, statusbarVisible_ = 0;
  std::string listCtlStruct_;
};
