#pragma once
// An edit control's full definition: the common part, its data objects and its metrics.
#include <memory>

#include "vzkmon/metric_def_array.h"
#include "vzkmon/ctl_def.h"
#include "vzkmon/data_ob_mgr_def_array.h"

class CTarnCCtlDefEdit : public CTarnCCtlDef {
  VZK_DECLARE_DYNCREATE(CTarnCCtlDefEdit)

 public:
  CTarnCCtlDefEdit();
  // The common part only.
  void Serialize(vzk::ui::Archive& ar) override { CTarnCCtlDef::Serialize(ar); }

  // 1, or 0 with the definition as a new one.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control);

  CTarnCDataObMgrDefArray* GetDataObMgrDefArray() { return dataObjects_.get(); }
  CTarnCMetricDefArray* GetMetricDefArray() { return metrics_.get(); }

 private:
  void Reset();

  std::unique_ptr<CTarnCDataObMgrDefArray> dataObjects_;
  std::unique_ptr<CTarnCMetricDefArray> metrics_;
};
