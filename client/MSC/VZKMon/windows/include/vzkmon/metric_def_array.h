#pragma once
// The metric definitions of a CSTYLE column or of a tree or edit control, in their order; the
// array owns them.
#include "vzkmon/metric_def.h"
#include "vzkmon/object_array.h"

class CTarnCMetricDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCMetricDef> {
  VZK_DECLARE_DYNCREATE(CTarnCMetricDefArray)

 public:
  // The column metrics of a column, and the control metrics of a control: the number read
  // (at least 1), or 0 on failure or when there are none.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string& column);
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control);
  // One definition built from the column; 1 or 0.
  int BuildFromDataSourceColumn(const CTarnDataSrcCol& column, long index);
  // One definition per column of the data source: their number, or 0.
  int BuildFromDataSource(const CTarnDataSrc* source);
  // -1 when a required definition failed, else the number of optional ones removed.
  int BindMetricDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  // The highest value over the rows (of each row's sum with sum set); 0 or -1.
  int AutoScaleMetricDefArray(const CTarnDataSrc* source, double* highest, long sum, CTarnCErrorArray* errors);
  // 1 when a Format holds a carriage return followed by a line feed.
  int HasMultiLineFormat() const;
  int GetCount() const { return GetSize(); }
};
