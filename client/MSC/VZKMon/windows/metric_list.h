#pragma once
// What the lists of metric definitions (metrics, points, markers, series) share: loading one
// definition per name listed below a key, binding all of them and dropping the optional ones
// that failed, and finding the highest value over the rows of a data source.
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/cfg_read.h"
#include "vzkmon/data_src.h"
#include "vzkmon/def_paths.h"
#include "vzkmon/object_array.h"
#include "vzkmon/program_path.h"
#include "tsl/parms.h"

namespace vzkmon_def {

// What TSL_CfgRead returned is a read error (not a size, an absent entry or another type).
inline bool IsReadError(long rc) { return rc < 0 && rc != -3 && rc != -8; }

// Empties list, then loads one definition per entry name below listPath, in the database's
// order, with load(definition, name). The number loaded; whenEmpty when there are none; 0 when
// the names cannot be read or a definition fails (it is dropped, the ones before it stay and
// the later slots stay empty).
// LoadListWith reads the names through a database the caller holds open.
template <class T, class LoadOne>
long LoadListWith(HCFG h, CTarnObArray<T>& list, const std::string& listPath, long whenEmpty, LoadOne load) {
  list.RemoveAll();
  std::vector<std::string> names;
  if (!vzkmon_cfg::ReadNames(h, listPath, T_ANY, &names)) return 0;
  if (names.empty()) return whenEmpty;
  list.SetSize(static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    auto def = std::make_unique<T>();
    if (!load(*def, names[i])) return 0;
    list.SetAtGrow(static_cast<int>(i), std::move(def));
  }
  return static_cast<long>(names.size());
}

template <class T, class LoadOne>
long LoadList(CTarnObArray<T>& list, const std::string& cfgFile, const std::string& listPath, long whenEmpty,
              LoadOne load) {
  list.RemoveAll();
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
  if (!db.ok()) return 0;
  return LoadListWith(db.get(), list, listPath, whenEmpty, load);
}

// Whether the key at path holds an entry of that name, of any type: 1, 0, or -1 on a read
// error (a placeholder entry standing in for a list).
inline int HasEntry(HCFG h, const std::string& path, const char* name) {
  const long rc = TSL_CfgRead(h, path.c_str(), name, T_KEY, 0, nullptr, nullptr, nullptr);
  if (IsReadError(rc)) return -1;
  return rc == -3 ? 0 : 1;
}

// Binds every definition; a failing required one ends the bind with -1 at once. Otherwise the
// optional ones that failed are removed, last to first, each with its entry, and the result is
// their number.
template <class T>
long BindList(CTarnObArray<T>& list, const CTarnDataSrc* source, CTarnCErrorArray* errors, const std::string& location,
              const std::string& noun) {
  long count = 0;
  for (int i = 0; i < list.GetSize(); ++i) {
    T* def = list.GetAt(i);
    if (def == nullptr || def->Bind(source, errors) == 0) continue;
    CTarnRecordError(errors, location, "Bind failed!");
    if (def->GetRequired()) return -1;
    ++count;
  }
  if (count == 0) return 0;
  for (int i = list.GetSize() - 1; i >= 0; --i) {
    T* def = list.GetAt(i);
    if (def == nullptr || def->GetRequired() || !def->GetBindFailed()) continue;
    CTarnRecordError(errors, location, "Removing optional " + noun + " (Name: " + def->GetMetric() + ") which failed bind!");
    list.RemoveAt(i);
  }
  list.FreeExtra();
  return count;
}

// The highest value over the rows: of each row's sum with sum set, else of every single
// value; never below 0.0. 0 with *highest set, or -1 with *highest unchanged.
template <class T>
int AutoScaleList(const CTarnObArray<T>& list, const CTarnDataSrc* source, double* highest, bool sum,
                  CTarnCErrorArray* errors, const std::string& location, bool emptyFails) {
  if (source == nullptr || source->GetRowCount() < 1) {
    *highest = 0.0;
    return 0;
  }
  if (list.GetSize() == 0) {
    if (!emptyFails) {
      *highest = 0.0;
      return 0;
    }
    CTarnRecordError(errors, location, "Array is empty!");
    return -1;
  }
  double top = 0.0;
  for (long row = 0; row < source->GetRowCount(); ++row) {
    double total = 0.0;
    for (int i = 0; i < list.GetSize(); ++i) {
      const T* def = list.GetAt(i);
      if (def == nullptr) {
        CTarnRecordError(errors, location, "NULL Metric definition!");
        return -1;
      }
      double v = 0.0;
      if (def->GetMetricDoubleValue(source, row, &v, errors) != 0) {
        CTarnRecordError(errors, location, "GetMetricDoubleValue failed!");
        return -1;
      }
      if (sum) total += v;
      else if (v > top) top = v;
    }
    if (sum && total > top) top = total;
  }
  *highest = top;
  return 0;
}

// The values of a parameter of a run-time parameter string, in order; false when the string
// does not name it or a value cannot be read.
inline bool RuntimeValues(const std::string& runtimeParms, const char* parameter, std::vector<std::string>* values) {
  values->clear();
  if (runtimeParms.find(parameter) == std::string::npos) return false;
  TPARMLIST* list = TSL_ParmAlloc(runtimeParms.c_str());
  if (list == nullptr) return false;
  const long count = TSL_ParmGetValCount(list, parameter);
  bool ok = count >= 0;
  for (long i = 0; ok && i < count; ++i) {
    const long n = TSL_ParmGetVal(list, parameter, i, nullptr, 0);
    std::string buf(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    ok = n >= 0 && TSL_ParmGetVal(list, parameter, i, buf.data(), static_cast<long>(buf.size())) >= 0;
    if (ok) values->push_back(buf.c_str());
  }
  TSL_ParmFree(list);
  return ok;
}

// A list kept below the control key (listName) or, when the control key holds the entry
// "@<parameter>@", in that parameter of the run-time parameter string: the stored
// definitions loaded with loadOne(definition, name), or one per run-time value made with
// fromValue(definition, value, index). Their number, or 0 (a run-time string that does not
// give the parameter, a value refused).
template <class T, class LoadOne, class FromValue>
long LoadStoredOrRuntime(CTarnObArray<T>& list, const std::string& cfgFile, const std::string& controlPath,
                         const std::string& listName, const std::string& parameter, const std::string* runtimeParms,
                         LoadOne loadOne, FromValue fromValue) {
  list.RemoveAll();
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    const int placeholder = HasEntry(db.get(), controlPath, ("@" + parameter + "@").c_str());
    if (placeholder < 0) return 0;
    if (placeholder == 0) return LoadListWith(db.get(), list, controlPath + "/" + listName, 0, loadOne);
  }
  std::vector<std::string> values;
  if (runtimeParms == nullptr || !RuntimeValues(*runtimeParms, parameter.c_str(), &values)) return 0;
  list.SetSize(static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    auto def = std::make_unique<T>();
    if (!fromValue(*def, values[i], i)) return 0;
    list.SetAtGrow(static_cast<int>(i), std::move(def));
  }
  return static_cast<long>(values.size());
}

}  // namespace vzkmon_def
