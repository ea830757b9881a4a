#include "vzkmon/system_log_action_dlg.h"

CTarnEditorKind CTarnSystemLogActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = 950;
  k.caption = "System Log Action";
  k.helpTopic = "Alerter Action System Log";
  k.firstId = 9753;
  k.tabId = 9759;
  k.generalFirst = 9760;
  k.delayFirst = 9766;
  k.helpId = 9784;
  return k;
}

CTarnSystemLogActionDlg::CTarnSystemLogActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnSystemLogFields>()) {}
