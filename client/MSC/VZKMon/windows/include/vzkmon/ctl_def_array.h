#pragma once
// The controls of one window version, in their order; the array owns them.
#include "vzkmon/ctl_def.h"
#include "vzkmon/object_array.h"

class CTarnCCtlDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCCtlDef> {
  VZK_DECLARE_DYNCREATE(CTarnCCtlDefArray)

 public:
  // The controls below Controls of the version: the common part of each (commonOnly set, as
  // the console reads them), or the typed definition of its Type. Their number, or 0 when
  // there are none or one fails (those before it stay, the later slots stay empty).
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, long commonOnly);
  int GetCount() const { return GetSize(); }
};
