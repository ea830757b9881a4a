/*
 * Holds the metric definitions of a control or of one of its columns, filled either from the
 * configuration or directly from a data source's columns. Configured metrics still have to be
 * bound before scaling; those built from columns carry their layout already. Loading, binding and
 * scaling run through the shared templates of metric_list.h.
 */
#include "vzkmon/metric_def_array.h"

#include "metric_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCMetricDefArray, Object)

int CTarnCMetricDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                               const std::string& version, const std::string& control, const std::string& column) {
  const std::string path = CTarnControlPath(entity, window, version, control) + "/Columns/" + column + "/Data/Metrics";
  // With whenEmpty at 0, a column that lists no metrics gives the same result as a failed load.
  return static_cast<int>(vzkmon_def::LoadList(*this, cfgFile, path, 0, [&](CTarnCMetricDef& d, const std::string& name) {
    return d.Load(cfgFile, entity, window, version, control, column, name);
  }));
}

int CTarnCMetricDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                               const std::string& version, const std::string& control) {
  const std::string path = CTarnControlPath(entity, window, version, control) + "/Metrics";
  return static_cast<int>(vzkmon_def::LoadList(*this, cfgFile, path, 0, [&](CTarnCMetricDef& d, const std::string& name) {
    return d.Load(cfgFile, entity, window, version, control, name);
  }));
}

// The old content goes first, so an unknown column type leaves the list empty.
int CTarnCMetricDefArray::BuildFromDataSourceColumn(const CTarnDataSrcCol& column, long index) {
  RemoveAll();
  auto def = std::make_unique<CTarnCMetricDef>();
  if (!def->BuildFromDataSourceColumn(column, index)) return 0;
  Add(std::move(def));
  return 1;
}

int CTarnCMetricDefArray::BuildFromDataSource(const CTarnDataSrc* source) {
  RemoveAll();
  if (source == nullptr) return 0;
  const CTarnDataSrcColArray& cols = source->GetColumns();
  SetSize(cols.GetSize());
  for (int i = 0; i < cols.GetSize(); ++i) {
    auto def = std::make_unique<CTarnCMetricDef>();
    // A null column or an unknown type ends the build with 0; definitions made so far stay and the
    // later slots are empty. Slot i always belongs to column i.
    if (cols.GetAt(i) == nullptr || !def->BuildFromDataSourceColumn(*cols.GetAt(i), i)) return 0;
    SetAtGrow(i, std::move(def));
  }
  return cols.GetSize();
}

int CTarnCMetricDefArray::BindMetricDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  return static_cast<int>(
      vzkmon_def::BindList(*this, source, errors, "CTarnCMetricDefArray::BindMetricDefArray", "metric"));
}

int CTarnCMetricDefArray::AutoScaleMetricDefArray(const CTarnDataSrc* source, double* highest, long sum,
                                                  CTarnCErrorArray* errors) {
  // The last argument makes an empty list an error, but a source without rows is tested earlier
  // and still succeeds with 0.0.
  return vzkmon_def::AutoScaleList(*this, source, highest, sum != 0, errors,
                                   "CTarnCMetricDefArray::AutoScaleMetricDefArray", true);
}

int CTarnCMetricDefArray::HasMultiLineFormat() const {
  for (int i = 0; i < GetSize(); ++i) {
    const CTarnCMetricDef* d = GetAt(i);
    // Only the pair "\r\n" counts; a lone "\n" does not.
    if (d != nullptr && d->GetFormat().find("\r\n") != std::string::npos) return 1;
  }
  return 0;
}
