#pragma once
// The OpenView action editor (dialog 953 "Open View Action"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/open_view_fields.h"

inline constexpr int kOpenViewActionDlgId = 953;

class CTarnOpenViewActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnOpenViewActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnOpenViewFields& KindFields() { return static_cast<CTarnOpenViewFields&>(Fields()); }
};
