#include "vzkmon/ctl_def_tree.h"

#include "vzkmon/def_paths.h"

VZK_IMPLEMENT_SERIAL(CTarnCCtlDefTree, CTarnCCtlDef, 0)

CTarnCCtlDefTree::CTarnCCtlDefTree() { Reset(); }

void CTarnCCtlDefTree::Reset() {
  ResetCommon();
  dataObjects_ = std::make_unique<CTarnCDataObMgrDefArray>();
  metrics_ = std::make_unique<CTarnCMetricDefArray>();
  nodeActions_ = std::make_unique<CTarnCActionDefArray>();
}

int CTarnCCtlDefTree::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                          const std::string& version, const std::string& control) {
  if (CTarnCCtlDef::Load(cfgFile, entity, window, version, control, 0) &&
      dataObjects_->Load(cfgFile, entity, window, version, control, nullptr) &&
      metrics_->Load(cfgFile, entity, window, version, control) &&
      nodeActions_->Load(cfgFile, CTarnControlPath(entity, window, version, control) + "/Node"))
    return 1;
  Reset();
  return 0;
}
