#pragma once
// The data objects of a display control, in their order; the array owns them.
#include "vzkmon/data_ob_mgr_def.h"
#include "vzkmon/object_array.h"

class CTarnCDataObMgrDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCDataObMgrDef> {
  VZK_DECLARE_DYNCREATE(CTarnCDataObMgrDefArray)

 public:
  // The control's data objects below DataObjects, or, when the control key holds the
  // placeholder entry "@LIST_DATA_OBJECT_STRUCT@", the values of LIST_DATA_OBJECT_STRUCT in
  // the run-time parameter string (nullptr: none). Their number (at least 1), or 0.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string* runtimeParms);
  int GetCount() const { return GetSize(); }
};

