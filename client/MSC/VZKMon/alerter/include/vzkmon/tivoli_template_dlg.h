#pragma once
// The Tivoli template editor (dialog 956 "Tivoli Template"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/tivoli_fields.h"

inline constexpr int kTivoliTemplateDlgId = 956;

class CTarnTivoliTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnTivoliTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnTivoliFields& KindFields() { return static_cast<CTarnTivoliFields&>(Fields()); }
};
