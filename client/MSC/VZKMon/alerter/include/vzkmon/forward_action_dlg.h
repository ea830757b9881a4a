#pragma once
// The forward action editor (dialog 927 "Forward Action"): the editor frame around the kind's General page.
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/forward_fields.h"

inline constexpr int kForwardActionDlgId = 927;
inline constexpr int kForwardActionUdp = 9974;

class CTarnForwardActionDlg : public CTarnActionEditorFrame {
 public:
  CTarnForwardActionDlg();
  static CTarnEditorKind Descriptor();
  CTarnForwardFields& KindFields() { return static_cast<CTarnForwardFields&>(Fields()); }
};
