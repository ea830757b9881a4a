// The server identity page: four fields, a message line and the wizard buttons.
#include "page_frame.h"
#include "server_setup_page.h"
#include "templates.h"

namespace tsetup {

vzk::ui::DialogDef ServerSetupTemplate() {
  using vzk::ui::ControlDef;
  using vzk::ui::ControlKind;
  vzk::ui::DialogDef d;
  d.id = kServerSetupTemplateId;
  d.caption = "Zelko Varnosk Server Setup";
  d.cx = 270;
  d.cy = 158;
  d.controls = {
      ControlDef(-1, ControlKind::kStatic,
                 "The following values identify the Zelko Varnosk Server on this computer.  We recommend you use the "
                 "default values unless there is a conflict with other applications on your network.",
                 10, 7, 250, 34),
      ControlDef(-1, ControlKind::kStatic, "Zelko Varnosk Server Name:", 10, 48, 112, 9),
      ControlDef(kFieldName, ControlKind::kEdit, "", 126, 46, 134, 13, vzk::ui::kStyleAutoHScroll),
      ControlDef(-1, ControlKind::kStatic, "Zelko Varnosk Serial No:", 10, 64, 112, 9),
      ControlDef(kFieldSerial, ControlKind::kEdit, "", 126, 62, 134, 13, vzk::ui::kStyleAutoHScroll),
      ControlDef(-1, ControlKind::kStatic, "Server Domain / Workgroup:", 10, 80, 112, 9),
      ControlDef(kFieldDomain, ControlKind::kEdit, "", 126, 78, 134, 13, vzk::ui::kStyleAutoHScroll),
      ControlDef(-1, ControlKind::kStatic, "TCP Listener Port:", 10, 96, 112, 9),
      ControlDef(kFieldPort, ControlKind::kEdit, "", 126, 94, 134, 13, vzk::ui::kStyleAutoHScroll),
      ControlDef(kMessageLine, ControlKind::kStatic, "", 10, 114, 250, 10, vzk::ui::kStyleCenter),
      ControlDef(kCmdBack, ControlKind::kPushButton, "< &Back", 104, 136, 50, 14),
      ControlDef(kCmdNext, ControlKind::kDefPushButton, "&Next >", 154, 136, 50, 14),
      ControlDef(kCmdCancel, ControlKind::kPushButton, "Cancel", 210, 136, 50, 14),
  };
  return d;
}

}  // namespace tsetup
