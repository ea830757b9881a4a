/*
 * Describes the Named Pipe action editor to the shared frame and hands that frame a new set of
 * pipe fields to work with.
 */
#include "vzkmon/named_pipe_action_dlg.h"

CTarnEditorKind CTarnNamedPipeActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = 942;
  k.caption = "Named Pipe Action";
  k.helpTopic = "Alerter Action Named Pipes";
  k.firstId = 9608;
  k.tabId = 9614;
  // The page takes 13 ids, 9615 to 9627, so delayFirst follows directly; another control on the
  // page would collide with it.
  k.generalFirst = 9615;
  k.delayFirst = 9628;
  k.helpId = 9646;
  k.finalPoints = true;
  return k;
}

CTarnNamedPipeActionDlg::CTarnNamedPipeActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnNamedPipeFields>()) {}
