#pragma once
// The E-Mail Action editor (dialog 943): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/e_mail_fields.h"

inline constexpr int kEMailActionDlgId = 943;

class CTarnEMailActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnEMailActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnEMailFields& KindFields() { return static_cast<CTarnEMailFields&>(Fields()); }
};
