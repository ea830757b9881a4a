#include "vzkmon/toolbar_cmd.h"

#include "vzkmon/cfg_read.h"
#include "vzkmon/program_path.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCCmd, Object)
VZK_IMPLEMENT_DYNCREATE(CTarnCCmdWindow, CTarnCCmd)
VZK_IMPLEMENT_DYNCREATE(CTarnCCmdCommand, CTarnCCmd)

namespace {

constexpr long kTextMax = 255;

std::string VersionsPath(const CTarnCEntity& entity) { return "Toolbars/" + entity.GetType() + "/Versions"; }

// Reads one text of a definition into *out; false when missing (unless optional) or failed.
bool ReadEntry(HCFG h, const std::string& path, const char* entry, bool optional, std::string* out) {
  const long rc = vzkmon_cfg::ReadText(h, path, entry, kTextMax, out);
  if (rc >= 0) return true;
  return optional && rc == -3;
}

}  // namespace

CTarnCCmd::CTarnCCmd() { SetAttributes(""); }
CTarnCCmd::~CTarnCCmd() = default;

void CTarnCCmd::Serialize(vzk::ui::Archive& ar) { SerializeWith(ar, nullptr); }

void CTarnCCmd::SerializeWith(vzk::ui::Archive& ar, std::string* extra) {
  if (ar.IsStoring()) {
    ar.WriteString(type_);
    ar.WriteString(bitmap_);
    ar.WriteString(tooltip_);
    ar.WriteInt32(imageIndex_);
    ar.WriteString(attributes_);
    if (extra != nullptr) ar.WriteString(*extra);
    return;
  }
  std::string type, bitmap, tooltip, attributes, text;
  int32_t index = 0;
  ar.ReadString(type);
  ar.ReadString(bitmap);
  ar.ReadString(tooltip);
  ar.ReadInt32(index);
  ar.ReadString(attributes);
  if (extra != nullptr) ar.ReadString(text);
  if (!ar.ok()) return;
  type_ = std::move(type);
  bitmap_ = std::move(bitmap);
  tooltip_ = std::move(tooltip);
  imageIndex_ = index;
  attributes_ = std::move(attributes);
  if (extra != nullptr) *extra = std::move(text);
}

int CTarnCCmd::SetType(const std::string& text) {
  type_ = CTarnUpper(text);
  return 1;
}
int CTarnCCmd::SetBitmap(const std::string& text) {
  bitmap_ = text;
  return 1;
}
int CTarnCCmd::SetTooltip(const std::string& text) {
  tooltip_ = text;
  return 1;
}
int CTarnCCmd::SetImageIndex(int32_t index) {
  imageIndex_ = index;
  return 1;
}
int CTarnCCmd::SetAttributes(const std::string& text) {
  attributes_ = text;
  parms_.reset(TSL_ParmAlloc(text.c_str()));
  return parms_ != nullptr ? 1 : 0;
}

int CTarnCCmd::IsApplicable(const TPARMLIST* entityParms) const {
  if (entityParms != nullptr) return TSL_ParmIsSubsetOfParm(parms_.get(), entityParms) == 1 ? 1 : 0;
  std::unique_ptr<TPARMLIST, ParmFree> none(TSL_ParmAlloc(""));
  return TSL_ParmIsSubsetOfParm(parms_.get(), none.get()) == 1 ? 1 : 0;
}

std::string CTarnCCmd::DefinitionPath(const CTarnCEntity& entity, const std::string& version,
                                      const std::string& name) {
  return VersionsPath(entity) + "/" + version + "/" + name;
}

int CTarnCCmd::Load(const std::string& configFile, const CTarnCEntity& entity, const std::string& version,
                    const std::string& name) {
  std::string type, bitmap, tooltip, attributes;
  {
    vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile), 0);
    if (!cfg.ok()) return 0;
    const std::string path = DefinitionPath(entity, version, name);
    if (!ReadEntry(cfg.get(), path, "Cmd_Type", false, &type) || !ReadEntry(cfg.get(), path, "Bitmap", false, &bitmap) ||
        !ReadEntry(cfg.get(), path, "Tooltip_Text", false, &tooltip) ||
        !ReadEntry(cfg.get(), path, "Attributes", true, &attributes))
      return 0;
  }
  if (SetType(type) == 0 || SetBitmap(bitmap) == 0 || SetTooltip(tooltip) == 0 || SetImageIndex(-1) == 0 ||
      SetAttributes(attributes) == 0)
    return 0;
  return 1;
}

int CTarnCCmd::LoadWith(const std::string& configFile, const CTarnCEntity& entity, const std::string& version,
                        const std::string& name, const char* entry, std::string* out) {
  if (CTarnCCmd::Load(configFile, entity, version, name) == 0) return 0;
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile), 0);
  std::string text;
  if (!cfg.ok() || !ReadEntry(cfg.get(), DefinitionPath(entity, version, name), entry, false, &text)) return 0;
  *out = CTarnUpper(text);
  return 1;
}

void CTarnCCmdWindow::Serialize(vzk::ui::Archive& ar) { SerializeWith(ar, &window_); }

int CTarnCCmdWindow::Load(const std::string& configFile, const CTarnCEntity& entity, const std::string& version,
                          const std::string& name) {
  return LoadWith(configFile, entity, version, name, "Window", &window_);
}

void CTarnCCmdCommand::Serialize(vzk::ui::Archive& ar) { SerializeWith(ar, &command_); }

int CTarnCCmdCommand::Load(const std::string& configFile, const CTarnCEntity& entity, const std::string& version,
                           const std::string& name) {
  return LoadWith(configFile, entity, version, name, "Command", &command_);
}

std::string CTarnCCmdArray::PickToolbarVersion(const std::string& configFile, const CTarnCEntity& entity) {
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile), 0);
  if (!cfg.ok()) return {};
  std::vector<std::string> versions;
  if (!vzkmon_cfg::ReadNames(cfg.get(), VersionsPath(entity), T_KEY, &versions)) return {};
  const std::string mine = entity.GetVersion();
  std::string best;
  bool found = false;
  for (const std::string& v : versions) {
    if (v.compare(mine) > 0) continue;
    if (!found || v.compare(best) > 0) best = v;
    found = true;
  }
  return best;
}

int CTarnCCmdArray::Load(const std::string& configFile, const CTarnCEntity& entity) {
  RemoveAll();
  const std::string version = PickToolbarVersion(configFile, entity);
  if (version.empty()) return 0;
  std::vector<std::string> names;
  std::vector<std::string> types;
  {
    vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile), 0);
    if (!cfg.ok()) return 0;
    const std::string base = VersionsPath(entity) + "/" + version;
    if (!vzkmon_cfg::ReadNames(cfg.get(), base, T_KEY, &names)) return 0;
    for (const std::string& n : names) {
      std::string type;
      if (!ReadEntry(cfg.get(), base + "/" + n, "Cmd_Type", false, &type)) return 0;
      types.push_back(CTarnUpper(type));
    }
  }
  SetSize(static_cast<int>(names.size()));
  int kept = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    std::unique_ptr<CTarnCCmd> cmd;
    if (types[i] == "WINDOW")
      cmd = std::make_unique<CTarnCCmdWindow>();
    else if (types[i] == "COMMAND")
      cmd = std::make_unique<CTarnCCmdCommand>();
    else
      return 0;
    if (cmd->Load(configFile, entity, version, names[i]) == 0) return 0;
    if (cmd->IsApplicable(entity.GetParms()) != 1) continue;
    SetAtGrow(kept++, std::move(cmd));
  }
  return kept;
}
