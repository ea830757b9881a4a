#pragma once
// The SMTP E-Mail Template editor (dialog 968): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/smtp_e_mail_fields.h"

inline constexpr int kSmtpEMailTemplateDlgId = 968;

class CTarnSmtpEMailTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnSmtpEMailTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnSmtpEMailFields& KindFields() { return static_cast<CTarnSmtpEMailFields&>(Fields()); }
};
