/*
 * Loads the points of one bar column and applies binding and auto-scaling to the whole list. The
 * shared list helpers do the looping; the code here supplies the path, the loader for one point
 * and the names used in error texts.
 */
#include "vzkmon/point_def_array.h"

#include "bar_metric.h"
#include "metric_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCPointDefArray, Object)

int CTarnCPointDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                            const std::string& version, const std::string& control, const std::string& column) {
  const std::string path = vzkmon_def::BarMetricListPath(entity, window, version, control, column, "Points");
  // A column without points yields 0, which the column tests expect as a failure; an empty marker
  // list yields 1 there.
  return static_cast<int>(vzkmon_def::LoadList(*this, cfgFile, path, 0, [&](CTarnCPointDef& d, const std::string& name) {
    return d.Load(cfgFile, entity, window, version, control, column, name);
  }));
}

int CTarnCPointDefArray::BindPointDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  return static_cast<int>(
      vzkmon_def::BindList(*this, source, errors, "CTarnCPointDefArray::BindPointDefArray", "point"));
}

int CTarnCPointDefArray::AutoScaleMetricDefArray(const CTarnDataSrc* source, double* highest, long sum,
                                               CTarnCErrorArray* errors) {
  // Any nonzero sum counts as true.
  return vzkmon_def::AutoScaleList(*this, source, highest, sum != 0, errors,
                                   "CTarnCPointDefArray::AutoScaleMetricDefArray", true);
}
