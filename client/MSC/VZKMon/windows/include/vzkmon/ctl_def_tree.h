#pragma once
// A tree control's full definition: the common part, its data objects, its metrics and the
// actions of its nodes.
#include <memory>

#include "vzkmon/action_def_array.h"
#include "vzkmon/metric_def_array.h"
#include "vzkmon/ctl_def.h"
#include "vzkmon/data_ob_mgr_def_array.h"

class CTarnCCtlDefTree : public CTarnCCtlDef {
  VZK_DECLARE_DYNCREATE(CTarnCCtlDefTree)

 public:
  CTarnCCtlDefTree();
  // The common part only.
  void Serialize(vzk::ui::Archive& ar) override { CTarnCCtlDef::Serialize(ar); }

  // 1, or 0 with the definition as a new one.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control);

  CTarnCDataObMgrDefArray* GetDataObMgrDefArray() { return dataObjects_.get(); }
  CTarnCMetricDefArray* GetMetricDefArray() { return metrics_.get(); }
  // The node actions; GetActionDefArray gives the control's own.
  CTarnCActionDefArray* GetNodeActionDefArray() { return nodeActions_.get(); }

 private:
  void Reset();

  std::unique_ptr<CTarnCDataObMgrDefArray> dataObjects_;
  std::unique_ptr<CTarnCMetricDefArray> metrics_;
  std::unique_ptr<CTarnCActionDefArray> nodeActions_;
};
