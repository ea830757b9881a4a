// The About box: the application icon, the program's name and OK.
#include "main_frame.h"
#include "setup_ids.h"
#include "vzk/ui/dialog_template.h"

namespace vzksetup {

inline constexpr int kAboutIcon = 1000;

vzk::ui::DialogDef AboutTemplate() {
  using vzk::ui::ControlDef;
  using vzk::ui::ControlKind;
  vzk::ui::DialogDef d;
  d.id = kAboutDialog;
  d.caption = "About VZKSETUP";
  d.cx = 170;
  d.cy = 62;
  d.controls = {
      ControlDef(kAboutIcon, ControlKind::kStatic, "", 10, 10, 21, 20),
      ControlDef(-1, ControlKind::kStatic, "Zelko Setup", 40, 14, 119, 10),
      ControlDef(1, ControlKind::kDefPushButton, "OK", 113, 41, 50, 14),
  };
  return d;
}

}  // namespace vzksetup
