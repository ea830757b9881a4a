#pragma once
// The Tivoli action editor (dialog 955 "Tivoli Action"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/tivoli_fields.h"

inline constexpr int kTivoliActionDlgId = 955;

class CTarnTivoliActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnTivoliActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnTivoliFields& KindFields() { return static_cast<CTarnTivoliFields&>(Fields()); }
};
