// The templates of the mail set-up pages.
#include "mail_pages.h"
#include "page_frame.h"
#include "templates.h"

namespace tsetup {
namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

constexpr const char* kCaption = "Zelko Varnosk Mail Setup";

// The wizard buttons along the bottom of a page cy units high and cx wide.
void Buttons(vzk::ui::DialogDef& d) {
  const int y = d.cy - 21;
  const int right = d.cx - 10;
  d.controls.push_back(ControlDef(kCmdBack, ControlKind::kPushButton, "< &Back", right - 156, y, 50, 14));
  d.controls.push_back(ControlDef(kCmdNext, ControlKind::kDefPushButton, "&Next >", right - 106, y, 50, 14));
  d.controls.push_back(ControlDef(kCmdCancel, ControlKind::kPushButton, "Cancel", right - 50, y, 50, 14));
}

ControlDef Text(int id, const char* text, int x, int y, int cx, int cy) {
  return ControlDef(id, ControlKind::kStatic, text, x, y, cx, cy);
}

vzk::ui::DialogDef Intro(int id, bool nt) {
  vzk::ui::DialogDef d;
  d.id = id;
  d.caption = kCaption;
  d.cx = 300;
  d.cy = nt ? 226 : 150;
  d.controls.push_back(Text(1009, "You must provide a profile name and password to enable mail for this Zelko Varnosk Server.",
                            10, 8, 280, 18));
  int y = 30;
  if (nt) {
    d.controls.push_back(Text(1010,
                              "Also, it is a Microsoft requirement that a service have administrator capability to send a "
                              "MAPI message.  You must specify an NT username and password with administrator capability "
                              "for Zelko Varnosk to send MAPI mail messages.",
                              10, y, 280, 34));
    d.controls.push_back(Text(1016, "The profile used to send MAPI mail must be created and configured for the NT username "
                                    "specified.", 10, y + 38, 280, 18));
    d.controls.push_back(Text(1018, "You must log on as the given NT username, create the MAPI profile, and ensure that "
                                    "the profile works correctly.  It can then be used by the Zelko Varnosk Server.",
                              10, y + 60, 280, 26));
    d.controls.push_back(Text(1011, "If you do not know this information or have insufficient capabilities, see your "
                                    "administrator.", 10, y + 90, 280, 18));
    d.controls.push_back(Text(1012, "If you choose not to enable mail for this Zelko Varnosk Server, check 'No' below.  "
                                    "Mail can be enabled at a later time by running the Zelko Varnosk Setup utility.",
                              10, y + 112, 280, 26));
    y += 144;
  } else {
    d.controls.push_back(Text(1010, "If you do not know this information or have insufficient capabilities, see your "
                                    "Microsoft Mail administrator.", 10, y, 280, 18));
    d.controls.push_back(Text(1011, "If you choose not to enable mail for this Zelko Varnosk Server, check 'No' below.  "
                                    "Mail can be enabled at a later time by running the Zelko Varnosk Setup utility.",
                              10, y + 22, 280, 26));
    y += 52;
  }
  d.controls.push_back(Text(1013, "Enable Zelko Varnosk Mail?", 10, y + 2, 110, 10));
  d.controls.push_back(ControlDef(kMailYes, ControlKind::kRadioButton, "Yes", 124, y, 40, 12, vzk::ui::kStyleGroup));
  d.controls.push_back(ControlDef(kMailNo, ControlKind::kRadioButton, "No", 170, y, 40, 12));
  Buttons(d);
  return d;
}

}  // namespace

vzk::ui::DialogDef MailFailTemplate() {
  vzk::ui::DialogDef d;
  d.id = kMailFailTemplateId;
  d.caption = kCaption;
  d.cx = 280;
  d.cy = 130;
  d.controls = {
      ControlDef(kMailFailIcon, ControlKind::kStatic, "", 10, 10, 21, 20),
      Text(kMailFailText,
           "Warning!\n\n\nZelko Varnosk Setup has detected that Microsoft Mail is not enabled on this system.  The "
           "Zelko Varnosk Alerter will not be able to send alerts using MAPI Mail.  All other alert types will be "
           "unaffected.",
           40, 10, 230, 58),
      Text(1007,
           "If you install Microsoft Mail in the future you will need to run the Zelko Varnosk Setup utility to "
           "enable MAPI Mail alerting.",
           40, 72, 230, 26),
  };
  Buttons(d);
  return d;
}

vzk::ui::DialogDef MailIntroNtTemplate() { return Intro(kMailIntroNtTemplateId, true); }
vzk::ui::DialogDef MailIntroW95Template() { return Intro(kMailIntroW95TemplateId, false); }

vzk::ui::DialogDef MailProfileTemplate() {
  vzk::ui::DialogDef d;
  d.id = kMailProfileTemplateId;
  d.caption = kCaption;
  d.cx = 280;
  d.cy = 216;
  const uint32_t password = vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll;
  d.controls = {
      ControlDef(1017, ControlKind::kGroupBox, "Profile Information", 7, 4, 266, 88),
      Text(1018, "Enter the profile name and password for use in sending MAPI Mail messages from within Zelko Varnosk.",
           14, 16, 252, 18),
      Text(1019, "Name:", 14, 40, 70, 9),
      ControlDef(1020, ControlKind::kEdit, "", 90, 38, 176, 13, vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled),
      ControlDef(kProfileList, ControlKind::kComboBox, "", 90, 38, 176, 80,
                 vzk::ui::kStyleDropDownList | vzk::ui::kStyleVScroll),
      Text(1021, "Password:", 14, 56, 70, 9),
      ControlDef(kProfilePassword, ControlKind::kEdit, "", 90, 54, 176, 13, password),
      Text(1023, "Confirm Password:", 14, 72, 70, 9),
      ControlDef(kProfileConfirm, ControlKind::kEdit, "", 90, 70, 176, 13, password),
      Text(kMailPropertiesText, "To view or configure Profile information, press the 'Mail Properties' button.", 10,
           98, 180, 18),
      ControlDef(kMailProperties, ControlKind::kPushButton, "Mail Properties ...", 196, 100, 76, 14),
      Text(1027,
           "To view or configure Postoffice information for Microsoft Mail, press the 'Postoffice Admin' button.",
           10, 122, 180, 18),
      ControlDef(kPostofficeAdmin, ControlKind::kPushButton, "Postoffice Admin ...", 196, 124, 76, 14),
      ControlDef(kMessageLine, ControlKind::kStatic, "", 10, 146, 260, 30, vzk::ui::kStyleCenter),
  };
  Buttons(d);
  return d;
}

vzk::ui::DialogDef MailAdminTemplate() {
  vzk::ui::DialogDef d;
  d.id = kMailAdminTemplateId;
  d.caption = kCaption;
  d.cx = 280;
  d.cy = 200;
  const uint32_t password = vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll;
  const uint32_t hidden = vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled;
  d.controls = {
      ControlDef(1030, ControlKind::kGroupBox, "Admin User Information", 7, 4, 266, 120),
      Text(1031, "Enter the Domain\\Admin User and Password for use in sending MAPI Mail messages from within Zelko "
                 "Varnosk.", 14, 16, 252, 18),
      Text(1040, "If a Domain is to be used, enter in the format MYDOMAIN\\ADMINUSER.", 14, 38, 252, 10),
      Text(1041, "If a Domain is not to be used, enter only ADMINUSER.  The domain and slash are omitted.", 14, 50,
           252, 18),
      Text(1032, "Domain\\Admin User:", 14, 74, 74, 9),
      ControlDef(kAdminUser, ControlKind::kEdit, "", 92, 72, 174, 13, vzk::ui::kStyleAutoHScroll),
      Text(1034, "Password:", 14, 90, 74, 9),
      ControlDef(kAdminPassword, ControlKind::kEdit, "", 92, 88, 174, 13, password),
      Text(1036, "Confirm Password:", 14, 106, 74, 9),
      ControlDef(kAdminConfirm, ControlKind::kEdit, "", 92, 104, 174, 13, password),
      ControlDef(kMessageLine, ControlKind::kStatic, "", 10, 130, 260, 30, vzk::ui::kStyleCenter),
      ControlDef(kUserManagerText, ControlKind::kStatic,
                 "To view or configure User information, press the 'User Manager' button.", 10, 162, 180, 10, hidden),
      ControlDef(kUserManager, ControlKind::kPushButton, "User Manager ...", 196, 160, 76, 14, hidden),
  };
  Buttons(d);
  return d;
}

}  // namespace tsetup
