#include "vzkmon/page_action_dlg.h"

CTarnEditorKind CTarnPageActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = kPageActionDlgId;
  k.caption = "Page Action";
  k.helpTopic = "Alerter Action Page";
  k.firstId = 9364;
  k.tabId = 9370;
  k.generalFirst = 9371;
  k.delayFirst = 9386;
  k.helpId = 9404;
  return k;
}

CTarnPageActionDlg::CTarnPageActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnPageFields>()) {}
