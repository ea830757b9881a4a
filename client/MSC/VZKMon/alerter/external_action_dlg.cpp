#include "vzkmon/external_action_dlg.h"

CTarnEditorKind CTarnExternalActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = 941;
  k.caption = "External Action";
  k.helpTopic = "Alerter Action External";
  k.firstId = 9520;
  k.tabId = 9526;
  k.generalFirst = 9527;
  k.delayFirst = 9549;
  k.helpId = 9567;
  k.finalPoints = true;
  return k;
}

CTarnExternalActionDlg::CTarnExternalActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnExternalFields>()) {}
