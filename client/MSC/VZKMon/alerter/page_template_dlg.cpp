#include "vzkmon/page_template_dlg.h"

CTarnEditorKind CTarnPageTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = kPageTemplateDlgId;
  k.caption = "Page Template";
  k.helpTopic = "Alerter Template Page";
  k.firstId = 9403;
  k.tabId = 9405;
  k.generalFirst = 9406;
  k.delayFirst = 9421;
  k.helpId = 9439;
  return k;
}

CTarnPageTemplateDlg::CTarnPageTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnPageFields>()) {}
