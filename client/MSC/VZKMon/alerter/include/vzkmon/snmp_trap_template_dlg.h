#pragma once
// The SNMP trap template editor (dialog 933 "SNMP Trap Template"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/snmp_trap_fields.h"

inline constexpr int kSnmpTrapTemplateDlgId = 933;

class CTarnSnmpTrapTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnSnmpTrapTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnSnmpTrapFields& KindFields() { return static_cast<CTarnSnmpTrapFields&>(Fields()); }
};
