#include "vzkmon/ctl_def_edit.h"

#include "vzkmon/def_paths.h"

VZK_IMPLEMENT_SERIAL(CTarnCCtlDefEdit, CTarnCCtlDef, 0)

CTarnCCtlDefEdit::CTarnCCtlDefEdit() { Reset(); }

void CTarnCCtlDefEdit::Reset() {
  ResetCommon();
  dataObjects_ = std::make_unique<CTarnCDataObMgrDefArray>();
  metrics_ = std::make_unique<CTarnCMetricDefArray>();
}

int CTarnCCtlDefEdit::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                          const std::string& version, const std::string& control) {
  if (CTarnCCtlDef::Load(cfgFile, entity, window, version, control, 0) &&
      dataObjects_->Load(cfgFile, entity, window, version, control, nullptr) &&
      metrics_->Load(cfgFile, entity, window, version, control))
    return 1;
  Reset();
  return 0;
}
