#include "vzkmon/named_pipe_template_dlg.h"

CTarnEditorKind CTarnNamedPipeTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = 947;
  k.caption = "Named Pipe Template";
  k.helpTopic = "Alerter Template Named Pipes";
  k.firstId = 9646;
  k.tabId = 9648;
  k.generalFirst = 9649;
  k.delayFirst = 9662;
  k.helpId = 9680;
  k.finalPoints = true;
  return k;
}

CTarnNamedPipeTemplateDlg::CTarnNamedPipeTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnNamedPipeFields>()) {}
