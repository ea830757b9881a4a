#include "vzkmon/ctl_def_edit.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCCtlDefEdit, CTarnCCtlDef, 0)

CTarnCCtlDefEdit::CTarnCCtlDefEdit() { Reset(); }

void CTarnCCtlDefEdit::Reset() {
  ResetCommon();
  dataObjects_ = std::make_unique<CTarnCDataObMgrDefArray>();
  metrics_ = std::make_unique<CTarnCMetricDefArray>();
}

namespace {

// Whether the control names metrics: 1, 0, or -1 when the list cannot be read.
int NamesMetrics(const std::string& cfgFile, const std::string& metricsPath) {
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
  std::vector<std::string> names;
  if (!db.ok() || !vzkmon_cfg::ReadNames(db.get(), metricsPath, T_ANY, &names)) return -1;
  return names.empty() ? 0 : 1;
}

}  // namespace

int CTarnCCtlDefEdit::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                          const std::string& version, const std::string& control) {
  if (CTarnCCtlDef::Load(cfgFile, entity, window, version, control, 0) &&
      dataObjects_->Load(cfgFile, entity, window, version, control, nullptr)) {
    // An edit control that names no metrics shows every column of its data.
    const int named = NamesMetrics(cfgFile, CTarnControlPath(entity, window, version, control) + "/Metrics");
    if (named == 0 || (named == 1 && metrics_->Load(cfgFile, entity, window, version, control))) return 1;
  }
  Reset();
  return 0;
}
