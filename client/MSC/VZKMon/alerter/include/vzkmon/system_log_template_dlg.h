#pragma once
// The system log template editor (dialog 951 "System Log Template"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/system_log_fields.h"

inline constexpr int kSystemLogTemplateDlgId = 951;

class CTarnSystemLogTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnSystemLogTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnSystemLogFields& KindFields() { return static_cast<CTarnSystemLogFields&>(Fields()); }
};
