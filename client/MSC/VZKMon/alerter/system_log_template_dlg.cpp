#include "vzkmon/system_log_template_dlg.h"

CTarnEditorKind CTarnSystemLogTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = 951;
  k.caption = "System Log Template";
  k.helpTopic = "Alerter Template System Log";
  k.firstId = 9783;
  k.tabId = 9785;
  k.generalFirst = 9786;
  k.delayFirst = 9792;
  k.helpId = 9810;
  return k;
}

CTarnSystemLogTemplateDlg::CTarnSystemLogTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnSystemLogFields>()) {}
