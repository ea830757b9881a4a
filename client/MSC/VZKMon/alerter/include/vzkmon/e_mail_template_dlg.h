#pragma once
// The E-Mail Template editor (dialog 948): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/e_mail_fields.h"

inline constexpr int kEMailTemplateDlgId = 948;

class CTarnEMailTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnEMailTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnEMailFields& KindFields() { return static_cast<CTarnEMailFields&>(Fields()); }
};
