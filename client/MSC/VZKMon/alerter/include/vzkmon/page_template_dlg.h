#pragma once
// The page template editor (dialog 931 "Page Template"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/page_fields.h"

inline constexpr int kPageTemplateDlgId = 931;

class CTarnPageTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnPageTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnPageFields& KindFields() { return static_cast<CTarnPageFields&>(Fields()); }
};
