/*
 * Describes the e-mail action editor, its dialog and control ids included, and passes that
 * description with a set of e-mail fields to the shared editor frame.
 */
#include "vzkmon/e_mail_action_dlg.h"

#include <memory>

CTarnEditorKind CTarnEMailActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = 943;
  k.caption = "E-Mail Action";
  k.helpTopic = "Alerter Action EMail";
  k.firstId = 9679;
  k.tabId = 9685;
  k.generalFirst = 9686;
  k.delayFirst = 9701;
  k.helpId = 9719;
  k.finalPoints = true;
  return k;
}

CTarnEMailActionDlg::CTarnEMailActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnEMailFields>(kEMailActionIds)) {}
