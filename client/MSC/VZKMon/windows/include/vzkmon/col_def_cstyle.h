#pragma once
// A text column: the values of its metrics written one after the other under a heading.
#include "vzkmon/col_def.h"
#include "vzkmon/col_hdg_def.h"
#include "vzkmon/metric_def_array.h"

class CTarnCColDefCStyle : public CTarnCColDef {
  VZK_DECLARE_DYNCREATE(CTarnCColDefCStyle)

 public:
  // What the base writes; metrics, heading and MultiLine are not part of it.
  void Serialize(vzk::ui::Archive& ar) override;

  int SetMultiLine(long v) { return multiLine_ = v != 0, 1; }
  long IsMultiLine() const { return multiLine_; }
  CTarnCMetricDefArray* GetMetricDefArray() { return &metrics_; }
  const CTarnCMetricDefArray* GetMetricDefArray() const { return &metrics_; }
  CTarnCColHdgDef* GetColHdgDef() { return &heading_; }
  // "RIGHT" for the numeric types 1 to 6, "LEFT" for the others; 0 for a code outside 0-13.
  int SetAlignmentByType(long type);
  // A column "COLUMN_<index>" showing one metric built from the data-source column.
  int BuildFromDataSourceColumn(const CTarnDataSrcCol& column, long index);

  // The base part, the metrics (at least one), the heading; 1 or 0.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string& column, long form) override;

 private:
  int32_t multiLine_ = 0;
  CTarnCMetricDefArray metrics_;
  CTarnCColHdgDef heading_;
};
