#pragma once
// The SMTP E-Mail Action editor (dialog 967): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/smtp_e_mail_fields.h"

inline constexpr int kSmtpEMailActionDlgId = 967;

class CTarnSmtpEMailActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnSmtpEMailActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnSmtpEMailFields& KindFields() { return static_cast<CTarnSmtpEMailFields&>(Fields()); }
};
