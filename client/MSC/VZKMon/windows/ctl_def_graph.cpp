#include "vzkmon/ctl_def_graph.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCCtlDefGraph, CTarnCCtlDef, 0)

CTarnCCtlDefGraph::CTarnCCtlDefGraph() { Reset(); }

void CTarnCCtlDefGraph::Reset() {
  ResetCommon();
  dataObjects_ = std::make_unique<CTarnCDataObMgrDefArray>();
  numberIntervals_ = 200;
  style_ = 1;
  lineWidth_ = 1;
  low_ = 0.0;
  high_ = 5.0;
  minimum_ = 0.0;
  maximum_ = kNewMaximum;
  autoScale_ = 1;
  series_ = std::make_unique<CTarnCSeriesDefArray>();
}

void CTarnCCtlDefGraph::Serialize(vzk::ui::Archive& ar) {
  CTarnCCtlDef::Serialize(ar);
  int32_t* longs[] = {&numberIntervals_, &style_, &lineWidth_};
  double* doubles[] = {&low_, &high_, &minimum_, &maximum_};
  if (ar.IsStoring()) {
    for (const int32_t* v : longs) ar.WriteInt32(*v);
    for (const double* v : doubles) ar.WriteDouble(*v);
    ar.WriteInt32(autoScale_);
    return;
  }
  int32_t l[3] = {}, autoScale = 0;
  double d[4] = {};
  for (int32_t& v : l) ar.ReadInt32(v);
  for (double& v : d) ar.ReadDouble(v);
  ar.ReadInt32(autoScale);
  if (!ar.ok()) return;
  for (size_t i = 0; i < 3; ++i) *longs[i] = l[i];
  for (size_t i = 0; i < 4; ++i) *doubles[i] = d[i];
  autoScale_ = autoScale;
}

int CTarnCCtlDefGraph::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                            const std::string& version, const std::string& control, const std::string* runtimeParms) {
  if (LoadTyped(cfgFile, entity, window, version, control, runtimeParms)) return 1;
  Reset();
  return 0;
}

int CTarnCCtlDefGraph::LoadTyped(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                                 const std::string& version, const std::string& control,
                                 const std::string* runtimeParms) {
  using vzkmon_def::IsReadError;
  if (!CTarnCCtlDef::Load(cfgFile, entity, window, version, control, 0)) return 0;
  const std::string path = CTarnControlPath(entity, window, version, control);
  int32_t intervals = 200, style = 1, lineWidth = 1, autoScale = 1;
  double low = 0.0, high = 5.0, minimum = 0.0, maximum = kDefaultMaximum;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    for (auto [name, v] :
         {std::pair{"NumberIntervals", &intervals}, std::pair{"Style", &style}, std::pair{"LineWidth", &lineWidth}})
      if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, name, v))) return 0;
    for (auto [name, v] : {std::pair{"Low", &low}, std::pair{"High", &high}, std::pair{"Minimum", &minimum},
                           std::pair{"Maximum", &maximum}})
      if (IsReadError(vzkmon_cfg::ReadDouble(db.get(), path + "/Scale", name, v))) return 0;
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path + "/Scale", "AutoScale", &autoScale))) return 0;
  }
  SetNumberIntervals(intervals);
  SetStyle(style);
  SetLineWidth(lineWidth);
  SetLow(low);
  SetHigh(high);
  SetMinimum(minimum);
  SetMaximum(maximum);
  SetAutoScale(autoScale);
  return dataObjects_->Load(cfgFile, entity, window, version, control, runtimeParms) &&
                 series_->Load(cfgFile, entity, window, version, control, runtimeParms)
             ? 1
             : 0;
}
