#pragma once
// The markers of a bar-graph column, in their order; the array owns them.
#include "vzkmon/marker_def.h"
#include "vzkmon/object_array.h"

class CTarnCMarkerDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCMarkerDef> {
  VZK_DECLARE_DYNCREATE(CTarnCMarkerDefArray)

 public:
  // The markers of a column: their number; 1 when there are none, 0 on failure.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string& column);
  // -1 when a required marker failed, else the number of optional ones removed.
  int BindMarkerDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  // The highest value over the rows (of each row's sum with sum set); 0 or -1.
  int AutoScaleMetricDefArray(const CTarnDataSrc* source, double* highest, long sum, CTarnCErrorArray* errors);
  int GetCount() const { return GetSize(); }
};
