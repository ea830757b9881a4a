#pragma once
// The rows of a form control, in their order; the array owns them.
#include "vzkmon/form_row_def.h"
#include "vzkmon/object_array.h"

class CTarnCFormRowDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCFormRowDef> {
  VZK_DECLARE_DYNCREATE(CTarnCFormRowDefArray)

 public:
  // The rows below Controls/<control>/Rows: their number (at least 1), or 0.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control);
  int GetCount() const { return GetSize(); }
  // Deletes the rows; 0.
  int Clear() {
    RemoveAll();
    return 0;
  }
};
