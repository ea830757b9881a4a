/*
 * Fills the list of graph series from the stored configuration, from runtime parameters or
 * straight from the columns of a data source, and binds it to a source. The two lambdas in Load
 * turn one stored name or one runtime value into a series, while the shared helper picks between
 * them and walks the list.
 */
#include "vzkmon/series_def_array.h"

#include <cstdio>

#include "metric_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCSeriesDefArray, Object)

int CTarnCSeriesDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                               const std::string& version, const std::string& control,
                               const std::string* runtimeParms) {
  return static_cast<int>(vzkmon_def::LoadStoredOrRuntime(
      *this, cfgFile, CTarnControlPath(entity, window, version, control), "Series", "CFGCTL_GRAPH_LIST_ID_SERIES",
      runtimeParms,
      [&](CTarnCSeriesDef& s, const std::string& name) { return s.Load(cfgFile, entity, window, version, control, name); },
      [](CTarnCSeriesDef& s, const std::string& value, size_t i) {
        std::string metric, type, color, pattern, label;
        if (!CTarnCSeriesDef::SplitRuntimeValue(value, &metric, &type, &color, &pattern, &label)) return false;
        char id[32];
        // Runtime values carry no name, so the id comes from the position: 3 gives Series_03.
        std::snprintf(id, sizeof id, "Series_%02ld", static_cast<long>(i));
        return s.Set(id, metric, type, color, pattern, label) == 1;
      }));
}

int CTarnCSeriesDefArray::BindSeriesDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  return static_cast<int>(
      vzkmon_def::BindList(*this, source, errors, "CTarnCSeriesDefArray::BindSeriesDefArray", "series"));
}

// Makes one series per source column, in column order. The old list goes first, so a null source
// leaves the array empty.
int CTarnCSeriesDefArray::BuildFromDataSource(const CTarnDataSrc* source) {
  RemoveAll();
  if (source == nullptr) return 0;
  const CTarnDataSrcColArray& cols = source->GetColumns();
  for (int i = 0; i < cols.GetSize(); ++i) {
    auto s = std::make_unique<CTarnCSeriesDef>();
    // Series added before the failing column stay in the array although 0 is returned.
    if (cols.GetAt(i) == nullptr || !s->BuildFromDataSourceColumn(*cols.GetAt(i), i)) return 0;
    Add(std::move(s));
  }
  // A source without columns also gives 0, the same value as a failure.
  return cols.GetSize();
}
