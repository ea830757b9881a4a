#pragma once
// The external-command template editor (dialog 946 "External Template"):
// the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/external_fields.h"

inline constexpr int kExternalTemplateDlgId = 946;

class CTarnExternalTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnExternalTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnExternalFields& KindFields() { return static_cast<CTarnExternalFields&>(Fields()); }
};
