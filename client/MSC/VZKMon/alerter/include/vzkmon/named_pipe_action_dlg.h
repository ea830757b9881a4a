#pragma once
// The named-pipe action editor (dialog 942 "Named Pipe Action"):
// the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/named_pipe_fields.h"

inline constexpr int kNamedPipeActionDlgId = 942;

class CTarnNamedPipeActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnNamedPipeActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnNamedPipeFields& KindFields() { return static_cast<CTarnNamedPipeFields&>(Fields()); }
  // The pipe-name rule applied to the Pipe Name as last read from its control.
  int IsValidPipeName() { return CTarnNamedPipeFields::IsValidPipeName(KindFields().m_strPipeName) ? 1 : 0; }
};
