/*
 * Sets up the shared frame to edit a forward template; the fields class is the action editor's,
 * given the template dialog's UDP check box id instead.
 */
#include "vzkmon/forward_template_dlg.h"

CTarnEditorKind CTarnForwardTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = 930;
  k.caption = "Forward Template";
  k.helpTopic = "Alerter Template Forward";
  k.firstId = 9342;
  k.tabId = 9344;
  k.generalFirst = 9345;
  k.delayFirst = 9347;
  k.helpId = 9365;
  return k;
}

CTarnForwardTemplateDlg::CTarnForwardTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnForwardFields>(kForwardTemplateUdp)) {}
