/*
 * Supplies the e-mail template editor with its own ids, caption and help topic; the fields class
 * and the frame are the ones the e-mail action editor uses.
 */
#include "vzkmon/e_mail_template_dlg.h"

#include <memory>

CTarnEditorKind CTarnEMailTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = 948;
  k.caption = "E-Mail Template";
  k.helpTopic = "Alerter Template EMail";
  k.firstId = 9718;
  k.tabId = 9720;
  k.generalFirst = 9721;
  k.delayFirst = 9736;
  k.helpId = 9754;
  k.finalPoints = true;
  return k;
}

CTarnEMailTemplateDlg::CTarnEMailTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnEMailFields>(kEMailTemplateIds)) {}
