#pragma once
// A form control's full definition: the common part, its data objects and its rows.
#include <memory>

#include "vzkmon/form_row_def_array.h"
#include "vzkmon/ctl_def.h"
#include "vzkmon/data_ob_mgr_def_array.h"

class CTarnCCtlDefForm : public CTarnCCtlDef {
  VZK_DECLARE_DYNCREATE(CTarnCCtlDefForm)

 public:
  CTarnCCtlDefForm();
  // The common part only.
  void Serialize(vzk::ui::Archive& ar) override { CTarnCCtlDef::Serialize(ar); }

  // 1, or 0 with the definition as a new one.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control);

  CTarnCDataObMgrDefArray* GetDataObMgrDefArray() { return dataObjects_.get(); }
  CTarnCFormRowDefArray* GetFormRowDefArray() { return rows_.get(); }

 private:
  void Reset();

  std::unique_ptr<CTarnCDataObMgrDefArray> dataObjects_;
  std::unique_ptr<CTarnCFormRowDefArray> rows_;
};
