/*
 * Opens the shared editor frame as the template editor for EXTERNAL-style settings: the
 * constructor passes it a filled descriptor and a newly made CTarnExternalFields, which the frame
 * owns.
 */
#include "vzkmon/external_template_dlg.h"

CTarnEditorKind CTarnExternalTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = 946;
  k.caption = "External Template";
  k.helpTopic = "Alerter Template External";
  k.firstId = 9566;
  k.tabId = 9568;
  k.generalFirst = 9569;
  k.delayFirst = 9591;
  k.helpId = 9609;
  k.finalPoints = true;
  return k;
}

CTarnExternalTemplateDlg::CTarnExternalTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnExternalFields>()) {}
