/*
 * Loads a column's markers, binds them to a data source and finds their highest value, in each
 * case by passing this list to the shared templates of metric_list.h.
 */
#include "vzkmon/marker_def_array.h"

#include "bar_metric.h"
#include "metric_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCMarkerDefArray, Object)

int CTarnCMarkerDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                            const std::string& version, const std::string& control, const std::string& column) {
  const std::string path = vzkmon_def::BarMetricListPath(entity, window, version, control, column, "Markers");
  // With whenEmpty at 1, a column without markers still loads successfully, so 1 means none or one
  // and 0 means failure.
  return static_cast<int>(vzkmon_def::LoadList(*this, cfgFile, path, 1, [&](CTarnCMarkerDef& d, const std::string& name) {
    return d.Load(cfgFile, entity, window, version, control, column, name);
  }));
}

int CTarnCMarkerDefArray::BindMarkerDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  return static_cast<int>(
      vzkmon_def::BindList(*this, source, errors, "CTarnCMarkerDefArray::BindMarkerDefArray", "marker"));
}

int CTarnCMarkerDefArray::AutoScaleMetricDefArray(const CTarnDataSrc* source, double* highest, long sum,
                                               CTarnCErrorArray* errors) {
  // The last argument makes an empty list succeed with 0.0.
  return vzkmon_def::AutoScaleList(*this, source, highest, sum != 0, errors,
                                   "CTarnCMarkerDefArray::AutoScaleMetricDefArray", false);
}
