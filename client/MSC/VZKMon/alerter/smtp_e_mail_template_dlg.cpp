#include "vzkmon/smtp_e_mail_template_dlg.h"

#include <memory>

CTarnEditorKind CTarnSmtpEMailTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = 968;
  k.caption = "SMTP E-Mail Template";
  k.helpTopic = "Alerter Template SmtpEMail";
  k.firstId = 10027;
  k.tabId = 10029;
  k.generalFirst = 10030;
  k.delayFirst = 10046;
  k.helpId = 10063;
  k.finalPoints = true;
  return k;
}

CTarnSmtpEMailTemplateDlg::CTarnSmtpEMailTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnSmtpEMailFields>(kSmtpEMailTemplateIds)) {}
