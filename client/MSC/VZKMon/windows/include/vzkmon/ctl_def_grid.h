#pragma once
// A grid control's full definition: the common part, its data objects, intervals, filter and
// drill-down flags, row heights, the row definition and the columns.
#include <memory>

#include "vzkmon/col_def_array.h"
#include "vzkmon/ctl_def.h"
#include "vzkmon/data_ob_mgr_def_array.h"
#include "vzkmon/row_def.h"

class CTarnCCtlDefGrid : public CTarnCCtlDef {
  VZK_DECLARE_DYNCREATE(CTarnCCtlDefGrid)

 public:
  CTarnCCtlDefGrid();
  // The common part, then NumberIntervals, Filter, 0, DrillDown, HdgHeight, DataHeight.
  void Serialize(vzk::ui::Archive& ar) override;

  // 1, or 0 with the definition as a new one.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control);

  long GetNumberIntervals() const { return numberIntervals_; }
  int SetNumberIntervals(long v) { return numberIntervals_ = static_cast<int32_t>(v), 1; }
  long GetFilter() const { return filter_; }
  int SetFilter(long v) { return filter_ = static_cast<int32_t>(v), 1; }
  long GetDrillDown() const { return drillDown_; }
  int SetDrillDown(long v) { return drillDown_ = static_cast<int32_t>(v), 1; }
  long GetHdgHeight() const { return hdgHeight_; }
  int SetHdgHeight(long v) { return hdgHeight_ = static_cast<int32_t>(v), 1; }
  long GetDataHeight() const { return dataHeight_; }
  int SetDataHeight(long v) { return dataHeight_ = static_cast<int32_t>(v), 1; }
  CTarnCDataObMgrDefArray* GetDataObMgrDefArray() { return dataObjects_.get(); }
  CTarnCRowDef* GetRowDef() { return rowDef_.get(); }
  CTarnCColDefArray* GetColDefArray() { return columns_.get(); }
  // 1 when a BARGRAPH column scales itself.
  int HasAutoScaleColumn() const { return columns_ != nullptr ? columns_->HasAutoScaleColumn() : 0; }

 private:
  int LoadTyped(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                const std::string& version, const std::string& control);
  void Reset();

  std::unique_ptr<CTarnCDataObMgrDefArray> dataObjects_;
  int32_t numberIntervals_ = 0, filter_ = 0, drillDown_ = 0, hdgHeight_ = 26, dataHeight_ = 26;
  std::unique_ptr<CTarnCRowDef> rowDef_;
  std::unique_ptr<CTarnCColDefArray> columns_;
};
