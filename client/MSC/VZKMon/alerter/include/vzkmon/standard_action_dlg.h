#pragma once
// The standard action editor (dialog 926 "Standard Action"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/standard_fields.h"

inline constexpr int kStandardActionDlgId = 926;

class CTarnStandardActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnStandardActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnStandardFields& KindFields() { return static_cast<CTarnStandardFields&>(Fields()); }
};
