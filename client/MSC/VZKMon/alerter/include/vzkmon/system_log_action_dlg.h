#pragma once
// The system log action editor (dialog 950 "System Log Action"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/system_log_fields.h"

inline constexpr int kSystemLogActionDlgId = 950;

class CTarnSystemLogActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnSystemLogActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnSystemLogFields& KindFields() { return static_cast<CTarnSystemLogFields&>(Fields()); }
};
