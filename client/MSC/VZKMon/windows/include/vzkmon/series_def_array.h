#pragma once
// The series of a graph, in their order; the array owns them.
#include "vzkmon/object_array.h"
#include "vzkmon/series_def.h"

class CTarnCSeriesDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCSeriesDef> {
  VZK_DECLARE_DYNCREATE(CTarnCSeriesDefArray)

 public:
  // The graph's series below Series, or, when the control key holds the placeholder entry
  // "@CFGCTL_GRAPH_LIST_ID_SERIES@", the values of CFGCTL_GRAPH_LIST_ID_SERIES in the run-time
  // parameter string (nullptr: none), named Series_00, Series_01 ... Their number (at least
  // 1), or 0.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string* runtimeParms);
  // -1 when a required series failed, else the number of series that failed and were removed.
  int BindSeriesDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  // One series per data-source column: their number, or 0.
  int BuildFromDataSource(const CTarnDataSrc* source);
  int GetCount() const { return GetSize(); }
};
