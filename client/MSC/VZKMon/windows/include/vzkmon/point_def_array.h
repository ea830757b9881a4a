#pragma once
// The points of a bar-graph column, in their order; the array owns them.
#include "vzkmon/point_def.h"
#include "vzkmon/object_array.h"

class CTarnCPointDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCPointDef> {
  VZK_DECLARE_DYNCREATE(CTarnCPointDefArray)

 public:
  // The points of a column: their number; for points 0 on failure or when there are none.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string& column);
  // -1 when a required point failed, else the number of optional ones removed.
  int BindPointDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  // The highest value over the rows (of each row's sum with sum set); 0 or -1.
  int AutoScaleMetricDefArray(const CTarnDataSrc* source, double* highest, long sum, CTarnCErrorArray* errors);
  int GetCount() const { return GetSize(); }
};
