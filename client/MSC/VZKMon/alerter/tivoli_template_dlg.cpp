/*
 * Sets up the same editor frame and Tivoli fields as a template editor, with the template variant,
 * its own dialog id, captions, help and control ids.
 */
#include "vzkmon/tivoli_template_dlg.h"

CTarnEditorKind CTarnTivoliTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = 956;
  k.caption = "Tivoli Template";
  k.helpTopic = "Alerter Template Tivoli";
  k.firstId = 9753;
  k.tabId = 9755;
  k.generalFirst = 9756;
  k.delayFirst = 9771;
  k.helpId = 9789;
  return k;
}

CTarnTivoliTemplateDlg::CTarnTivoliTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnTivoliFields>()) {}
