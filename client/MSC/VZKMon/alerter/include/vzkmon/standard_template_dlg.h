#pragma once
// The standard template editor (dialog 929 "Standard Template"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/standard_fields.h"

inline constexpr int kStandardTemplateDlgId = 929;

class CTarnStandardTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnStandardTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnStandardFields& KindFields() { return static_cast<CTarnStandardFields&>(Fields()); }
};
