/*
 * Reads values out of a parsed parameter list and checks that a settings string is meant for a
 * given control. CheckSettingsFrame looks up the control id and then the control type through
 * SettingsList and shows the first failure in a message box. SettingsHead writes the same two keys
 * at the start of a settings string.
 */
#include "tarnctl/settings_frame.h"

#include "tsl/strings.h"
#include "vzk/ui/notifier.h"

namespace tarnctl {

SettingsList::SettingsList(const std::string& text, size_t width) : list_(TSL_ParmAlloc(text.c_str())), width_(width) {}

bool SettingsList::Has(const std::string& key) const { return TSL_ParmFindParmIdx(list_.get(), key.c_str()) >= 0; }

long SettingsList::ValueCount(const std::string& key) const { return TSL_ParmGetValCount(list_.get(), key.c_str()); }

bool SettingsList::Value(const std::string& key, long index, std::string* out) const {
  // The extra byte holds the terminating zero; assigning from c_str() drops the unused tail.
  std::string buf(width_ + 1, '\0');
  if (TSL_ParmGetVal(list_.get(), key.c_str(), index, buf.data(), static_cast<long>(buf.size())) < 0) return false;
  out->assign(buf.c_str());
  return true;
}

std::string ParseFailure(const std::string& settingsKey) { return "Failed to parse " + settingsKey + "!"; }

std::string ParseFailure(const std::string& settingsKey, const std::string& what) {
  return "Failed to parse " + settingsKey + ",\n" + what;
}

void ShowSettingsMessage(QWidget* owner, const std::string& text) {
  vzk::ui::MessageBox(owner, text, "", vzk::ui::kMbOk);
}

bool CheckSettingsFrame(const SettingsList& list, const std::string& settingsKey, const std::string& control,
                        const std::string& kind, QWidget* owner) {
  const struct {
    const char* key;
    const std::string& expected;
  } checks[] = {{"CFGCTL_ID_CONTROL", control}, {"CFGCTL_ID_CTLTYPE", kind}};
  for (const auto& c : checks) {
    const std::string key = c.key;
    std::string value;
    std::string why;
    // The order picks the message: key missing, key without a value, wrong value. Case is ignored,
    // so "graph" passes for "GRAPH".
    if (!list.Has(key)) why = key + " not found!";
    else if (!list.Value(key, 0, &value)) why = key + " value not found!";
    else if (TSL_strcmpi(value.c_str(), c.expected.c_str()) != 0) why = "invalid " + key + " value!";
    if (!why.empty()) {
      ShowSettingsMessage(owner, ParseFailure(settingsKey, why));
      return false;
    }
  }
  return true;
}

// The text ends inside the open brace and without a ";", so the caller adds the separator, its own
// keys and the closing brace.
std::string SettingsHead(const std::string& settingsKey, const std::string& control, const std::string& kind) {
  return settingsKey + "={CFGCTL_ID_CONTROL=" + control + ";CFGCTL_ID_CTLTYPE=" + kind;
}

}  // namespace tarnctl
