#pragma once
// The external-command action editor (dialog 941 "External Action"):
// the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/external_fields.h"

inline constexpr int kExternalActionDlgId = 941;

class CTarnExternalActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnExternalActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnExternalFields& KindFields() { return static_cast<CTarnExternalFields&>(Fields()); }
};
