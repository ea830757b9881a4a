#include "vzkmon/form_row_def_array.h"

#include "metric_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCFormRowDefArray, Object)

int CTarnCFormRowDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                                const std::string& version, const std::string& control) {
  const std::string path = CTarnControlPath(entity, window, version, control) + "/Rows";
  return static_cast<int>(vzkmon_def::LoadList(*this, cfgFile, path, 0, [&](CTarnCFormRowDef& r, const std::string& name) {
    return r.Load(cfgFile, entity, window, version, control, name);
  }));
}
