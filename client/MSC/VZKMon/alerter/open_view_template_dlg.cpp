#include "vzkmon/open_view_template_dlg.h"

CTarnEditorKind CTarnOpenViewTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = 954;
  k.caption = "Open View Template";
  k.helpTopic = "Alerter Template Open View";
  k.firstId = 9783;
  k.tabId = 9785;
  k.generalFirst = 9786;
  k.delayFirst = 9792;
  k.helpId = 9810;
  return k;
}

CTarnOpenViewTemplateDlg::CTarnOpenViewTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnOpenViewFields>()) {}
