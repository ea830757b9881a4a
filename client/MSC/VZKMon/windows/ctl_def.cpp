/*
 * Holds what every control of a window has in common and reads it from the configuration database.
 * A full load reads the common keys, then the control's procedures and actions, and finally adds
 * built-in menu entries that depend on the window's settings and on the help topic. A load with
 * commonOnly set stops after the common keys. When any step fails, Load resets the common fields
 * and drops both arrays.
 */
#include "vzkmon/ctl_def.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCCtlDef, Object, 0)

CTarnCCtlDef::CTarnCCtlDef() : location_(CTarnWholeClientArea()) {}

// Procedures, actions and the small mode flag are not archived. Reading goes through locals, so a
// short archive changes nothing, and its order has to match the writing above it.
void CTarnCCtlDef::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    for (const std::string* s : {&id_, &type_, &helpFile_, &helpId_}) ar.WriteString(*s);
    location_.Serialize(ar);
    ar.WriteInt32(displayTitle_);
    ar.WriteString(titleText_);
    ar.WriteInt32(displayBorder_);
    return;
  }
  std::string texts[4], title;
  CTarnCRect location;
  int32_t displayTitle = 0, displayBorder = 0;
  for (std::string& s : texts) ar.ReadString(s);
  location.Serialize(ar);
  ar.ReadInt32(displayTitle);
  ar.ReadString(title);
  ar.ReadInt32(displayBorder);
  if (!ar.ok()) return;
  id_ = std::move(texts[0]);
  type_ = std::move(texts[1]);
  helpFile_ = std::move(texts[2]);
  helpId_ = std::move(texts[3]);
  location_ = location;
  displayTitle_ = displayTitle;
  titleText_ = std::move(title);
  displayBorder_ = displayBorder;
}

int CTarnCCtlDef::SetLocation(const CTarnCRect* rect) {
  // A null rectangle stands for the whole client area, the same default as in a new definition.
  location_.SetRect(rect != nullptr ? *rect : CTarnWholeClientArea());
  return 1;
}

CTarnCActionDef* CTarnCCtlDef::GetDefaultAction() const {
  // The array is missing until a full load has made it, so a definition that was never loaded
  // answers null.
  return actions_ != nullptr ? actions_->GetDefaultAction() : nullptr;
}

CTarnCProcedureDef* CTarnCCtlDef::FindProcedureDef(const std::string& name) const {
  return procedures_ != nullptr ? procedures_->FindProcedureDef(name) : nullptr;
}

void CTarnCCtlDef::ResetCommon() {
  id_.clear();
  type_.clear();
  helpFile_.clear();
  helpId_.clear();
  location_ = CTarnWholeClientArea();
  displayTitle_ = 0;
  titleText_.clear();
  displayBorder_ = 0;
  procedures_.reset();
  actions_.reset();
  smallModeAvailable_ = 0;
}

int CTarnCCtlDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                       const std::string& version, const std::string& control, long commonOnly) {
  if (LoadCommon(cfgFile, entity, window, version, control, commonOnly)) return 1;
  ResetCommon();
  return 0;
}

// Adds a procedure and a menu action that refers to it by name; the same word serves as the
// procedure's name and type. Both arrays must exist already. If the type is refused, nothing has
// been added.
int CTarnCCtlDef::AddBuiltIn(const char* procedure, const char* menuText) {
  auto p = std::make_unique<CTarnCProcedureDef>();
  p->SetName(procedure);
  if (!p->SetType(procedure)) return 0;
  auto a = std::make_unique<CTarnCActionDef>();
  a->SetDefault(0);
  a->SetShowInMenu(1);
  a->SetMenuText(menuText);
  a->GetProcedureNames().push_back(procedure);
  procedures_->Add(std::move(p));
  actions_->Add(std::move(a));
  return 1;
}

int CTarnCCtlDef::LoadCommon(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                             const std::string& version, const std::string& control, long commonOnly) {
  using vzkmon_def::IsReadError;
  if (!commonOnly) {
    // The arrays are made before anything is read because the loads and AddBuiltIn below use them
    // without a check.
    procedures_ = std::make_unique<CTarnCProcedureDefArray>();
    actions_ = std::make_unique<CTarnCActionDefArray>();
  }
  const std::string path = CTarnControlPath(entity, window, version, control);
  const std::string versionPath = CTarnVersionPath(entity, window, version);
  std::string type, helpFile, helpId, title;
  CTarnCRect location = CTarnWholeClientArea();
  int32_t displayTitle = 0, displayBorder = 0, saveSettings = 1, smallMode = 0;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    long rc = vzkmon_cfg::ReadText(db.get(), path, "Type", 254, &type);
    // Type is the one key a control must have.
    if (IsReadError(rc) || rc == -3) return 0;
    if (IsReadError(vzkmon_cfg::ReadText(db.get(), path + "/Help", "File", 254, &helpFile))) return 0;
    if (IsReadError(vzkmon_cfg::ReadText(db.get(), path + "/Help", "ID", 254, &helpId))) return 0;
    // A help file and a help ID belong together: one without the other fails the load, neither is
    // fine.
    if (helpFile.empty() != helpId.empty()) return 0;
    const char* edges[] = {"Top", "Left", "Bottom", "Right"};
    std::string values[4];
    bool all = true;
    // The loop stops at the first edge that is missing. With Top, Left and Bottom stored but no
    // Right, the three values are dropped and the control takes the whole client area.
    for (int i = 0; i < 4 && all; ++i) {
      rc = vzkmon_cfg::ReadText(db.get(), path + "/Location", edges[i], 254, &values[i]);
      if (IsReadError(rc)) return 0;
      all = rc != -3;
    }
    if (all)
      location.SetRect(CTarnLocationValue(CTarnEdge::kLeft, values[1]), CTarnLocationValue(CTarnEdge::kTop, values[0]),
                       CTarnLocationValue(CTarnEdge::kRight, values[3]),
                       CTarnLocationValue(CTarnEdge::kBottom, values[2]));
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path + "/Title", "DisplayTitle", &displayTitle))) return 0;
    if (IsReadError(vzkmon_cfg::ReadText(db.get(), path + "/Title", "Text", 254, &title))) return 0;
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, "DisplayBorder", &displayBorder))) return 0;
    if (!commonOnly) {
      // These two belong to the window version, not to the control, and only decide on built-in
      // entries and small mode, so a common load leaves them out.
      if (IsReadError(vzkmon_cfg::ReadLong(db.get(), versionPath + "/SavedSettings", "SaveSettings", &saveSettings)))
        return 0;
      if (IsReadError(vzkmon_cfg::ReadLong(db.get(), versionPath, "SmallModeAvailable", &smallMode))) return 0;
    }
  }
  SetID(control);
  SetType(type);
  SetHelpTopicFile(helpFile);
  SetHelpID(helpId);
  SetLocation(&location);
  SetDisplayTitle(displayTitle);
  SetTitleText(title);
  SetDisplayBorder(displayBorder);
  SetSmallModeAvailable(commonOnly ? 0 : smallMode);
  if (commonOnly) return 1;
  if (!procedures_->Load(cfgFile, path) || !actions_->Load(cfgFile, path)) return 0;
  // SaveSettings counts as 1 when it is absent. A control without help in a window without small
  // mode thus gets two built-in entries, Save Settings and Properties.
  if (saveSettings != 0 && !AddBuiltIn("SAVEWINDOWSETTINGS", "Save Settings")) return 0;
  if (smallMode != 0 && !AddBuiltIn("TOGGLESMALLMODE", "Small Window Toggle")) return 0;
  if (!helpFile.empty() && !helpId.empty() && !AddBuiltIn("QUICKHELP", "Help...")) return 0;
  // Properties is added to each fully loaded control, after the configured actions and the other
  // built-ins.
  return AddBuiltIn("PROPERTIES", "Properties...");
}
