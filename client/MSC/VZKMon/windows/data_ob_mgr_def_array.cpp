#include "vzkmon/data_ob_mgr_def_array.h"

#include "metric_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCDataObMgrDefArray, Object)

int CTarnCDataObMgrDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                                  const std::string& version, const std::string& control,
                                  const std::string* runtimeParms) {
  return static_cast<int>(vzkmon_def::LoadStoredOrRuntime(
      *this, cfgFile, CTarnControlPath(entity, window, version, control), "DataObjects", "LIST_DATA_OBJECT_STRUCT",
      runtimeParms,
      [&](CTarnCDataObMgrDef& d, const std::string& name) { return d.Load(cfgFile, entity, window, version, control, name); },
      [](CTarnCDataObMgrDef& d, const std::string& value, size_t) {
        std::string name, type, parms;
        return CTarnCDataObMgrDef::SplitRuntimeValue(value, &name, &type, &parms) && d.Set(name, type, parms);
      }));
}
