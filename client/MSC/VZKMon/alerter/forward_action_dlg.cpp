/*
 * Sets up the shared frame to edit a forward action, pairing the kAction descriptor with forward
 * fields that use the action dialog's own UDP check box id.
 */
#include "vzkmon/forward_action_dlg.h"

CTarnEditorKind CTarnForwardActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = 927;
  k.caption = "Forward Action";
  k.helpTopic = "Alerter Action Forward";
  k.firstId = 9316;
  k.tabId = 9322;
  k.generalFirst = 9323;
  k.delayFirst = 9325;
  k.helpId = 9343;
  return k;
}

CTarnForwardActionDlg::CTarnForwardActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnForwardFields>(kForwardActionUdp)) {}
