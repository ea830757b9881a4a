#pragma once
// The mail set-up pages: their templates, controls and the values they share.
#include <cstdint>

#include "vzk/ui/dialog_template.h"

namespace tsetup {

inline constexpr const char* kMailFailTemplate = "MAIL_FAIL_DLG";
inline constexpr const char* kMailIntroNtTemplate = "MAIL_INTRO_DLG_NT";
inline constexpr const char* kMailIntroW95Template = "MAIL_INTRO_DLG_W95";
inline constexpr const char* kMailProfileTemplate = "MAIL_PROFILE_DLG";
inline constexpr const char* kMailAdminTemplate = "MAIL_ADMIN_DLG";
inline constexpr int kMailFailTemplateId = 111;
inline constexpr int kMailIntroNtTemplateId = 112;
inline constexpr int kMailIntroW95TemplateId = 113;
inline constexpr int kMailProfileTemplateId = 114;
inline constexpr int kMailAdminTemplateId = 115;

// The warning page.
inline constexpr int kMailFailIcon = 1005;
inline constexpr int kMailFailText = 1006;
// The introduction page.
inline constexpr int kMailYes = 1014;
inline constexpr int kMailNo = 1015;
// The profile page.
inline constexpr int kMailPropertiesText = 1025;
inline constexpr int kMailProperties = 1026;
inline constexpr int kPostofficeAdmin = 1028;
inline constexpr int kProfileList = 1039;
inline constexpr int kProfilePassword = 1022;
inline constexpr int kProfileConfirm = 1024;
// The administrator page.
inline constexpr int kAdminUser = 1033;
inline constexpr int kAdminPassword = 1035;
inline constexpr int kAdminConfirm = 1037;
inline constexpr int kUserManagerText = 1038;
inline constexpr int kUserManager = 1039;

inline constexpr const char* kMailTitle = "Zelko Varnosk Mail Setup";

// The values of the mail pages, kept between calls (127 characters each at most).
inline constexpr int kMailField = 128;
struct MailState {
  int32_t enabled = 0;
  int32_t installed = 0;
  char profile[kMailField] = {};
  char profilePassword[kMailField] = {};
  char adminUser[kMailField] = {};
  char adminPassword[kMailField] = {};
};
MailState& Mail();

vzk::ui::DialogDef MailFailTemplate();
vzk::ui::DialogDef MailIntroNtTemplate();
vzk::ui::DialogDef MailIntroW95Template();
vzk::ui::DialogDef MailProfileTemplate();
vzk::ui::DialogDef MailAdminTemplate();

}  // namespace tsetup
