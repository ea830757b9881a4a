#include "vzkmon/form_row_def.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCFormRowDef, Object, 0)

void CTarnCFormRowDef::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    ar.WriteInt32(hdgHeight_);
    ar.WriteInt32(dataHeight_);
    return;
  }
  std::string name;
  int32_t hdg = 0, data = 0;
  ar.ReadString(name);
  ar.ReadInt32(hdg);
  ar.ReadInt32(data);
  if (!ar.ok()) return;
  name_ = std::move(name);
  hdgHeight_ = hdg;
  dataHeight_ = data;
}

int CTarnCFormRowDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                           const std::string& version, const std::string& control, const std::string& row) {
  using vzkmon_def::IsReadError;
  const std::string path = CTarnControlPath(entity, window, version, control) + "/Rows/" + row;
  int32_t hdg = 26, data = 26;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, "HdgHeight", &hdg))) return 0;
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, "DataHeight", &data))) return 0;
  }
  SetHdgHeight(hdg);
  SetDataHeight(data);
  if (!columns_.Load(cfgFile, entity, window, version, control, row, 1)) return 0;
  return actions_.Load(cfgFile, path) ? 1 : 0;
}
