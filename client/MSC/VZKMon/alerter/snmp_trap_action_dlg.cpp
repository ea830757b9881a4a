#include "vzkmon/snmp_trap_action_dlg.h"

CTarnEditorKind CTarnSnmpTrapActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = kSnmpTrapActionDlgId;
  k.caption = "SNMP Trap";
  k.helpTopic = "Alerter Action SNMP Trap";
  k.firstId = 9438;
  k.tabId = 9444;
  k.generalFirst = 9445;
  k.delayFirst = 9464;
  k.helpId = 9482;
  return k;
}

CTarnSnmpTrapActionDlg::CTarnSnmpTrapActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnSnmpTrapFields>()) {}
