#include "vzkmon/standard_template_dlg.h"

CTarnEditorKind CTarnStandardTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = 929;
  k.caption = "Standard Template";
  k.helpTopic = "Alerter Template Standard";
  k.firstId = 9292;
  k.tabId = 9294;
  k.generalFirst = 9295;
  k.delayFirst = 9299;
  k.helpId = 9317;
  return k;
}

CTarnStandardTemplateDlg::CTarnStandardTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnStandardFields>()) {}
