#include "vzkmon/ctl_def_grid.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCCtlDefGrid, CTarnCCtlDef, 0)

CTarnCCtlDefGrid::CTarnCCtlDefGrid() { Reset(); }

void CTarnCCtlDefGrid::Reset() {
  ResetCommon();
  dataObjects_ = std::make_unique<CTarnCDataObMgrDefArray>();
  numberIntervals_ = 0;
  filter_ = 0;
  drillDown_ = 0;
  hdgHeight_ = 26;
  dataHeight_ = 26;
  rowDef_ = std::make_unique<CTarnCRowDef>();
  columns_ = std::make_unique<CTarnCColDefArray>();
}

void CTarnCCtlDefGrid::Serialize(vzk::ui::Archive& ar) {
  CTarnCCtlDef::Serialize(ar);
  int32_t* values[] = {&numberIntervals_, &filter_, nullptr, &drillDown_, &hdgHeight_, &dataHeight_};
  if (ar.IsStoring()) {
    for (const int32_t* v : values) ar.WriteInt32(v != nullptr ? *v : 0);
    return;
  }
  int32_t read[6] = {};
  for (int32_t& v : read) ar.ReadInt32(v);
  if (!ar.ok()) return;
  for (size_t i = 0; i < 6; ++i)
    if (values[i] != nullptr) *values[i] = read[i];
}

int CTarnCCtlDefGrid::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                           const std::string& version, const std::string& control) {
  if (LoadTyped(cfgFile, entity, window, version, control)) return 1;
  Reset();
  return 0;
}

int CTarnCCtlDefGrid::LoadTyped(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                                const std::string& version, const std::string& control) {
  if (!CTarnCCtlDef::Load(cfgFile, entity, window, version, control, 0)) return 0;
  const std::string path = CTarnControlPath(entity, window, version, control);
  int32_t intervals = 1, filter = 0, sort = 0, drill = 0, hdg = 26, data = 26;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    for (auto [name, v] : {std::pair{"NumberIntervals", &intervals}, std::pair{"Filter", &filter},
                           std::pair{"Sort", &sort}, std::pair{"DrillDown", &drill}, std::pair{"HdgHeight", &hdg},
                           std::pair{"DataHeight", &data}})
      if (vzkmon_def::IsReadError(vzkmon_cfg::ReadLong(db.get(), path, name, v))) return 0;
  }
  SetNumberIntervals(intervals);
  SetFilter(filter);
  SetDrillDown(drill);
  SetHdgHeight(hdg);
  SetDataHeight(data);
  return dataObjects_->Load(cfgFile, entity, window, version, control, nullptr) &&
                 rowDef_->Load(cfgFile, entity, window, version, control) &&
                 columns_->Load(cfgFile, entity, window, version, control, "", 0)
             ? 1
             : 0;
}
