#include "vzkmon/ctl_def_form.h"

#include "vzkmon/def_paths.h"

VZK_IMPLEMENT_SERIAL(CTarnCCtlDefForm, CTarnCCtlDef, 0)

CTarnCCtlDefForm::CTarnCCtlDefForm() { Reset(); }

void CTarnCCtlDefForm::Reset() {
  ResetCommon();
  dataObjects_ = std::make_unique<CTarnCDataObMgrDefArray>();
  rows_ = std::make_unique<CTarnCFormRowDefArray>();
}

int CTarnCCtlDefForm::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                          const std::string& version, const std::string& control) {
  if (CTarnCCtlDef::Load(cfgFile, entity, window, version, control, 0) &&
      dataObjects_->Load(cfgFile, entity, window, version, control, nullptr) &&
      rows_->Load(cfgFile, entity, window, version, control))
    return 1;
  Reset();
  return 0;
}
