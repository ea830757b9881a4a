/*
 * Loads one window definition from the configuration database and keeps it as fields, a map of
 * saved-settings sets and an array of controls. Load first picks the version that suits the
 * entity, then reads the window's keys into locals, passes them through the setters, and last lets
 * the sets and the controls load themselves. Any failure on the way resets the whole object, so a
 * caller sees either a full definition or a new one. Serialize carries the plain fields only.
 */
#include "vzkmon/wnd_def.h"

#include <algorithm>
#include <vector>

#include "vzkmon/cfg_read.h"
#include "vzkmon/def_paths.h"
#include "vzkmon/program_path.h"

VZK_IMPLEMENT_SERIAL(CTarnCWndDef, Object, 0)

namespace {
// The codes -3 and -8 do not stop a load. On -3 the text reader in LoadAll goes back to its
// default; on -8 the value is used as it was read.
bool IsReadError(long rc) { return rc < 0 && rc != -3 && rc != -8; }
}  // namespace

CTarnCWndDef::CTarnCWndDef() { Reset(); }

void CTarnCWndDef::Reset() {
  windowName_.clear();
  version_.clear();
  obsolete_ = 0;
  name_.clear();
  class_.clear();
  description_.clear();
  icon_.clear();
  saveSettings_ = 1;
  savedSettingsKey_.clear();
  savedSettings_ = std::make_unique<CTarnCSavedSettingsDefMap>();
  smallModeAvailable_ = 0;
  windowHeight_ = -1;
  windowWidth_ = -1;
  interval_ = -1;
  toolbarType_ = "NONE";
  toolbarVisible_ = 0;
  statusbarVisible_ = 0;
  saveWithWorkspace_ = 0;
  controls_ = std::make_unique<CTarnCCtlDefArray>();
}

// Writing and reading must keep the same field order, as the archive holds no names. The
// saved-settings key, the sets and the controls are not written.
void CTarnCWndDef::Serialize(vzk::ui::Archive& ar) {
  std::string* texts1[] = {&windowName_, &version_};
  std::string* texts2[] = {&name_, &class_, &description_, &icon_};
  int32_t* longs1[] = {&saveSettings_, &smallModeAvailable_, &windowHeight_, &windowWidth_, &interval_};
  int32_t* longs2[] = {&toolbarVisible_, &statusbarVisible_, &saveWithWorkspace_};
  if (ar.IsStoring()) {
    for (const std::string* s : texts1) ar.WriteString(*s);
    ar.WriteInt32(obsolete_);
    for (const std::string* s : texts2) ar.WriteString(*s);
    for (const int32_t* v : longs1) ar.WriteInt32(*v);
    ar.WriteString(toolbarType_);
    for (const int32_t* v : longs2) ar.WriteInt32(*v);
    return;
  }
  // Everything is read into locals first, so an archive that ends early leaves the object as it
  // was.
  std::string t1[2], t2[4], type;
  int32_t obsolete = 0, l1[5] = {}, l2[3] = {};
  for (std::string& s : t1) ar.ReadString(s);
  ar.ReadInt32(obsolete);
  for (std::string& s : t2) ar.ReadString(s);
  for (int32_t& v : l1) ar.ReadInt32(v);
  ar.ReadString(type);
  for (int32_t& v : l2) ar.ReadInt32(v);
  if (!ar.ok()) return;
  for (size_t i = 0; i < 2; ++i) *texts1[i] = std::move(t1[i]);
  obsolete_ = obsolete;
  for (size_t i = 0; i < 4; ++i) *texts2[i] = std::move(t2[i]);
  for (size_t i = 0; i < 5; ++i) *longs1[i] = l1[i];
  toolbarType_ = std::move(type);
  for (size_t i = 0; i < 3; ++i) *longs2[i] = l2[i];
}

int CTarnCWndDef::SetIcon(const std::string& v) {
  icon_ = CTarnUpper(v);
  // The result depends on the class at this moment: a class set later does not change the icon.
  if (icon_ == "NULL.ICO") icon_ = CTarnUpper(class_) == "GRAPH" ? "GRAPHS.ICO" : "DEFAULT.ICO";
  return 1;
}

int CTarnCWndDef::SetSavedSettingsKey(const std::string& v) {
  if (v.find('/') != std::string::npos) return 0;
  savedSettingsKey_ = CTarnUpper(v);
  return 1;
}

int CTarnCWndDef::SetActivitiesToolbarType(const std::string& v) {
  const std::string upper = CTarnUpper(v);
  toolbarType_ = upper == "STANDARD" || upper == "NOW" || upper == "NONE" ? upper : "NONE";
  return 1;
}

std::string CTarnCWndDef::PickVersion(const std::string& cfgFile, const CTarnCEntity& entity,
                                      const std::string& windowName) {
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
  if (!db.ok()) return {};
  std::vector<std::string> versions;
  if (!vzkmon_cfg::ReadNames(db.get(), CTarnWindowPath(entity, windowName) + "/Versions", T_ANY, &versions)) return {};
  std::sort(versions.begin(), versions.end());  // byte by byte, as unsigned bytes
  const std::string mine = entity.GetVersion();
  // Walks down from the highest version. The comparison is by text, not by number: "10.2" is below
  // "9.0", so an entity 10.2 gets nothing when only 9.0 and 9.5 are stored.
  for (auto it = versions.rbegin(); it != versions.rend(); ++it)
    if (it->compare(mine) <= 0) return *it;
  return {};
}

int CTarnCWndDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& windowName) {
  if (LoadAll(cfgFile, entity, windowName)) return 1;
  Reset();
  return 0;
}

int CTarnCWndDef::LoadAll(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& windowName) {
  const std::string version = PickVersion(cfgFile, entity, windowName);
  if (version.empty()) return 0;
  const std::string window = CTarnWindowPath(entity, windowName);
  const std::string v = CTarnVersionPath(entity, windowName, version);
  int32_t obsolete = 0, saveSettings = 1, smallMode = 0, height = -1, width = -1, interval = -1, toolbarVisible = 0,
          statusbarVisible = 0, saveWithWorkspace = 1;
  std::string name, cls = "PRIMARY", description, icon = "DEFAULT.ICO", toolbarType = "STANDARD";
  {
    // The block closes the database before the sets and the controls are loaded, which are given
    // the file name and not this handle.
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    const auto text = [&](const std::string& at, const char* key, std::string* out) {
      // The value passed in is the default, put back on -3 whatever the read left in it.
      const std::string fallback = *out;
      const long rc = vzkmon_cfg::ReadText(db.get(), at, key, 254, out);
      if (rc == -3) *out = fallback;
      return rc;
    };
    const auto number = [&](const std::string& at, const char* key, int32_t* out) {
      return !IsReadError(vzkmon_cfg::ReadLong(db.get(), at, key, out));
    };
    if (!number(v, "Obsolete", &obsolete)) return 0;
    long rc = text(v, "Name", &name);
    // Name is the one key of the window itself that must exist; the others have defaults.
    if (IsReadError(rc) || rc == -3) return 0;
    if (IsReadError(text(window, "Class", &cls))) return 0;
    // The name is the default description, so it has to be read first.
    description = name;
    if (IsReadError(text(v, "Description", &description))) return 0;
    if (IsReadError(text(v, "Icon", &icon))) return 0;
    if (!number(v + "/SavedSettings", "SaveSettings", &saveSettings) || !number(v, "SmallModeAvailable", &smallMode) ||
        !number(v, "WindowHeight", &height) || !number(v, "WindowWidth", &width) || !number(v, "Interval", &interval))
      return 0;
    rc = text(v + "/Toolbars/ActivitiesToolbar", "Type", &toolbarType);
    if (IsReadError(rc)) return 0;
    // Visible only counts when the toolbar has a Type; otherwise the toolbar stays hidden, even
    // with Visible stored as 1.
    if (rc != -3 && !number(v + "/Toolbars/ActivitiesToolbar", "Visible", &toolbarVisible)) return 0;
    if (!number(v + "/Toolbars/Statusbar", "Visible", &statusbarVisible) ||
        !number(v, "SaveWithWorkspace", &saveWithWorkspace))
      return 0;
    toolbarType = CTarnUpper(toolbarType);
    // NOW overrides a stored interval, for example 90 becomes 0.
    if (toolbarType == "NOW") interval = 0;
  }
  // SetClass has to come before SetIcon, which chooses GRAPHS.ICO or DEFAULT.ICO by the class.
  if (!SetWindowName(windowName) || !SetVersion(version) || !SetObsolete(obsolete) || !SetName(name) ||
      !SetClass(cls) || !SetDescription(description) || !SetIcon(icon) || !SetSaveSettings(saveSettings) ||
      !SetSmallModeAvailable(smallMode) || !SetWindowHeight(height) || !SetWindowWidth(width) ||
      !SetInterval(interval) || !SetActivitiesToolbarType(toolbarType) ||
      !SetActivitiesToolbarVisible(toolbarVisible) || !SetStatusbarVisible(statusbarVisible) ||
      !SetSaveWithWorkspace(saveWithWorkspace))
    return 0;
  if (saveSettings_ && !savedSettings_->Load(cfgFile, v + "/SavedSettings/MapToSavedSettings")) return 0;
  // Only the common part of each control is loaded. If the controls fail, the window fails with
  // them.
  return controls_->Load(cfgFile, entity, windowName, version, 1) ? 1 : 0;
}
