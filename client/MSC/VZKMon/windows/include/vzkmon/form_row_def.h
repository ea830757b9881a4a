#pragma once
// One row of a form control: the heights of its heading and data lines, its columns and its
// actions.
#include "vzkmon/action_def_array.h"
#include "vzkmon/col_def_array.h"

class CTarnCFormRowDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCFormRowDef)

 public:
  // The name, HdgHeight and DataHeight.
  void Serialize(vzk::ui::Archive& ar) override;

  virtual int SetName(const std::string& v) { return name_ = v, 1; }
  virtual std::string GetName() const { return name_; }
  virtual int SetHdgHeight(long v) { return hdgHeight_ = static_cast<int32_t>(v), 1; }
  virtual long GetHdgHeight() const { return hdgHeight_; }
  virtual int SetDataHeight(long v) { return dataHeight_ = static_cast<int32_t>(v), 1; }
  virtual long GetDataHeight() const { return dataHeight_; }
  virtual CTarnCColDefArray* GetColDefArray() { return &columns_; }
  virtual CTarnCFormRowDef* GetFormRowDef() { return this; }
  // Controls/<control>/Rows/<row>: its heights, columns (at least one) and actions; 1 or 0.
  // The name is not set.
  virtual int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                   const std::string& version, const std::string& control, const std::string& row);

  CTarnCActionDefArray* GetActionDefArray() { return &actions_; }
  CTarnCActionDef* GetDefaultAction() const { return actions_.GetDefaultAction(); }

 private:
  std::string name_;
  int32_t hdgHeight_ = 26, dataHeight_ = 26;
  CTarnCColDefArray columns_;
  CTarnCActionDefArray actions_;
};
