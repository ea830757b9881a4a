#include "vzkmon/standard_action_dlg.h"

CTarnEditorKind CTarnStandardActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = 926;
  k.caption = "Standard Action";
  k.helpTopic = "Alerter Action Standard";
  k.firstId = 9264;
  k.tabId = 9270;
  k.generalFirst = 9271;
  k.delayFirst = 9275;
  k.helpId = 9293;
  return k;
}

CTarnStandardActionDlg::CTarnStandardActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnStandardFields>()) {}
