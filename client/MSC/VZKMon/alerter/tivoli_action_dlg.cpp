/*
 * Sets up the shared action editor frame as the Tivoli action editor, giving it this variant's
 * ids, caption and help topic together with the Tivoli fields.
 */
#include "vzkmon/tivoli_action_dlg.h"

CTarnEditorKind CTarnTivoliActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = 955;
  k.caption = "Tivoli Action";
  k.helpTopic = "Alerter Action Tivoli";
  k.firstId = 9753;
  k.tabId = 9759;
  k.generalFirst = 9760;
  k.delayFirst = 9775;
  k.helpId = 9793;
  return k;
}

CTarnTivoliActionDlg::CTarnTivoliActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnTivoliFields>()) {}
