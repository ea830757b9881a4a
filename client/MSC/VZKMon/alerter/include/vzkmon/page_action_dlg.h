#pragma once
// The page action editor (dialog 924 "Page Action"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/page_fields.h"

inline constexpr int kPageActionDlgId = 924;

class CTarnPageActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnPageActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnPageFields& KindFields() { return static_cast<CTarnPageFields&>(Fields()); }
};
