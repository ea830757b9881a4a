#pragma once
// The SNMP trap action editor (dialog 932 "SNMP Trap"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/snmp_trap_fields.h"

inline constexpr int kSnmpTrapActionDlgId = 932;

class CTarnSnmpTrapActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnSnmpTrapActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnSnmpTrapFields& KindFields() { return static_cast<CTarnSnmpTrapFields&>(Fields()); }
};
