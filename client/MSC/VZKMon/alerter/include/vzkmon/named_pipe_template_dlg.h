#pragma once
// The named-pipe template editor (dialog 947 "Named Pipe Template"):
// the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/named_pipe_fields.h"

inline constexpr int kNamedPipeTemplateDlgId = 947;

class CTarnNamedPipeTemplateDlg : public CTarnActionEditorFrame {
 public:
  CTarnNamedPipeTemplateDlg();
  static CTarnEditorKind Descriptor();
  CTarnNamedPipeFields& KindFields() { return static_cast<CTarnNamedPipeFields&>(Fields()); }
  // The pipe-name rule applied to the Pipe Name as last read from its control.
  int IsValidPipeName() { return CTarnNamedPipeFields::IsValidPipeName(KindFields().m_strPipeName) ? 1 : 0; }
};
