#pragma once
// The OpenView template editor (dialog 954 "Open View Template"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/open_view_fields.h"

inline constexpr int kOpenViewTemplateDlgId = 954;

class CTarnOpenViewTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnOpenViewTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnOpenViewFields& KindFields() { return static_cast<CTarnOpenViewFields&>(Fields()); }
};
