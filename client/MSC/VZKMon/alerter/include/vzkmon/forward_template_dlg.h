#pragma once
// The forward template editor (dialog 930 "Forward Template"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/forward_fields.h"

inline constexpr int kForwardTemplateDlgId = 930;
inline constexpr int kForwardTemplateUdp = 9975;

class CTarnForwardTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnForwardTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnForwardFields& KindFields() { return static_cast<CTarnForwardFields&>(Fields()); }
};
