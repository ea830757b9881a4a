#include "vzkmon/smtp_e_mail_action_dlg.h"

#include <memory>

CTarnEditorKind CTarnSmtpEMailActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = 967;
  k.caption = "SMTP E-Mail Action";
  k.helpTopic = "Alerter Action SmtpEMail";
  k.firstId = 9985;
  k.tabId = 9991;
  k.generalFirst = 9992;
  k.delayFirst = 10009;
  k.helpId = 10026;
  k.finalPoints = true;
  return k;
}

CTarnSmtpEMailActionDlg::CTarnSmtpEMailActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnSmtpEMailFields>(kSmtpEMailActionIds)) {
  // A new action of its own has another subject than a new template.
  KindFields().defaultSubject = "KESTRAVON @EVENT_ID@";
}
