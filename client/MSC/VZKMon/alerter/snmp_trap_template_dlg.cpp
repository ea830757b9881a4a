#include "vzkmon/snmp_trap_template_dlg.h"

CTarnEditorKind CTarnSnmpTrapTemplateDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kTemplate;
  k.dialogId = kSnmpTrapTemplateDlgId;
  k.caption = "SNMP Trap Template";
  k.helpTopic = "Alerter Template SNMP Trap";
  k.firstId = 9481;
  k.tabId = 9483;
  k.generalFirst = 9484;
  k.delayFirst = 9503;
  k.helpId = 9521;
  return k;
}

CTarnSnmpTrapTemplateDlg::CTarnSnmpTrapTemplateDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnSnmpTrapFields>()) {}
