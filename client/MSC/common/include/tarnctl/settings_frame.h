#pragma once
// The frame of the display controls' settings strings: CFGCTL_<KIND>_STRUCT={pairs}, whose
// pairs begin with CFGCTL_ID_CONTROL (the control's name) and CFGCTL_ID_CTLTYPE (its kind
// word). A control's SetCtlStruct takes the pairs alone, as a parameter list.
#include <memory>
#include <string>

#include "tsl/parms.h"

class QWidget;

namespace tarnctl {

// A settings text parsed as a parameter list, whose values are read cut to a width (the
// buffers the values were read into).
class SettingsList {
 public:
  SettingsList(const std::string& text, size_t width);
  bool ok() const { return list_ != nullptr; }
  const TPARMLIST* get() const { return list_.get(); }
  size_t width() const { return width_; }

  bool Has(const std::string& key) const;
  long ValueCount(const std::string& key) const;
  // Value index of key, cut to the width; false when the key or that value is missing.
  bool Value(const std::string& key, long index, std::string* out) const;

 private:
  struct Free {
    void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
  };
  std::unique_ptr<TPARMLIST, Free> list_;
  size_t width_;
};

// "Failed to parse <settingsKey>!"
std::string ParseFailure(const std::string& settingsKey);
// "Failed to parse <settingsKey>,\n<what>"
std::string ParseFailure(const std::string& settingsKey, const std::string& what);

// A failure's message box (OK button) over owner.
void ShowSettingsMessage(QWidget* owner, const std::string& text);

// CFGCTL_ID_CONTROL must name control and CFGCTL_ID_CTLTYPE be kind (both without regard to
// case); false after the message of the first check that failed.
bool CheckSettingsFrame(const SettingsList& list, const std::string& settingsKey, const std::string& control,
                        const std::string& kind, QWidget* owner);

// "<settingsKey>={CFGCTL_ID_CONTROL=<control>;CFGCTL_ID_CTLTYPE=<kind>": the head the keys
// of the kind follow (each with its ";"), then "}".
std::string SettingsHead(const std::string& settingsKey, const std::string& control, const std::string& kind);

}  // namespace tarnctl
