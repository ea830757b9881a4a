// The mail set-up pages: the warning page (no mail interface), the introduction page (mail
// on or off), the profile page (which mail profile of the sending account) and the
// administrator page (which account sends).
#include <dlfcn.h>
#include <strings.h>
#include <sys/wait.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <cstdlib>
#include <memory>
#include <string>

#include "bounded_text.h"
#include "command_start.h"
#include "mail_pages.h"
#include "module_state.h"
#include "open_cfg.h"
#include "page_frame.h"
#include "setup_helpers.h"
#include "templates.h"
#include "tsl/status.h"
#include "vzk/os/process.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/notifier.h"

namespace tsetup {
namespace {

constexpr int kPasswordLimit = 127;

struct FreeC {
  void operator()(void* p) const { std::free(p); }
};

// Reports that the page's own calls pushed are not the caller's business when the stack
// was empty before.
class StatusMark {
 public:
  StatusMark() : depth_(TSL_GetStatusCount()) {}
  ~StatusMark() {
    if (depth_ == 0) TSL_ResetStatus(0);
  }

 private:
  long depth_;
};

// The wait cursor while a page's checks run, the previous one back before it answers.
class WaitCursor {
 public:
  WaitCursor() { vzk::ui::BeginWaitCursor(); }
  ~WaitCursor() { End(); }
  void End() {
    if (on_) vzk::ui::EndWaitCursor();
    on_ = false;
  }

 private:
  bool on_ = true;
};

bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

void LimitEdit(vzk::ui::Dialog& page, int id) {
  if (auto* e = page.ItemAs<QLineEdit>(id)) e->setMaxLength(kPasswordLimit);
}

// The folder of this library: the installation's bin folder, where mailprof and vzkhold are.
std::string BinFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&BinFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string lib = info.dli_fname;
  const size_t slash = lib.rfind('/');
  return slash == std::string::npos ? std::string() : lib.substr(0, slash);
}

// Opens a terminal (the client scripts' terminal setting) that runs mailprof, where mail
// profiles are made, and does not wait for it. The terminal is started through setsid's own
// fork, so that nothing of this library (which its caller unloads) waits for the terminal.
bool StartProfileTool() {
  const std::string terminal = clisc::TerminalProgram();
  if (clisc::FindProgram(terminal, "") != 0) return false;
  const std::string bin = BinFolder();
  const std::vector<std::string> inner =
      clisc::TerminalVector(terminal, "mailprof", bin + "/vzkhold", false, bin + "/mailprof", {});
  vzk::os::SpawnSpec spec;
  spec.argv = {"/usr/bin/setsid", "-f"};
  spec.argv.insert(spec.argv.end(), inner.begin(), inner.end());
  vzk::os::Process child;
  if (vzk::os::Spawn(spec, child) != 0) return false;
  int status = 0;
  if (child.Wait(10000, &status) != 0) {
    child.Signal(9);
    child.Wait(-1, &status);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- The warning page ---------------------------------------------------------------------

void InitFail(vzk::ui::Dialog& page) {
  CenterPage(page);
  if (auto* icon = page.ItemAs<QLabel>(kMailFailIcon))
    icon->setPixmap(page.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  // This host counts as the NT family.
  page.SetItemText(kMailFailText,
                   "Windows messaging is not installed correctly!  To correct the problem cancel this setup and run "
                   "Microsoft Windows NT Setup.");
}

// ---- The introduction page ----------------------------------------------------------------

void InitIntro(vzk::ui::Dialog& page) {
  CenterPage(page);
  page.CheckButton(kMailNo, 1);
  page.FocusItem(kMailNo);
}

// ---- The profile page ---------------------------------------------------------------------

void InitProfile(vzk::ui::Dialog& page) {
  MailState& m = Mail();
  CenterPage(page);
  page.ShowItem(kMailPropertiesText, false);
  page.ShowItem(kMailProperties, false);
  LimitEdit(page, kProfilePassword);
  LimitEdit(page, kProfileConfirm);
  auto* list = page.ItemAs<QComboBox>(kProfileList);
  {
    StatusMark mark;
    std::unique_ptr<char, FreeC> names(TMAPI_getProfileListAsArray(m.adminUser));
    if (!names) {
      page.SetItemText(kMessageLine, "Error retrieving list of profiles!");
    } else if (list != nullptr) {
      for (const char* p = names.get(); *p != '\0'; p += std::char_traits<char>::length(p) + 1)
        list->addItem(QString::fromStdString(p));
    }
  }
  if (list != nullptr) list->setCurrentIndex(-1);
  if (m.profile[0] != '\0' && list != nullptr) {
    // Profile names are keys of the registry layer, which ignores their case.
    int found = -1;
    for (int i = 0; i < list->count() && found < 0; ++i)
      if (strcasecmp(list->itemText(i).toStdString().c_str(), m.profile) == 0) found = i;
    if (found >= 0) {
      list->setCurrentIndex(found);
    } else {
      page.SetItemText(kMessageLine, std::string("Profile '") + m.profile + "' not found in list of profiles!");
    }
  }
  page.SetItemText(kProfilePassword, m.profilePassword);
  page.SetItemText(kProfileConfirm, m.profilePassword);
  page.FocusItem(kProfileList);
}

void NextProfile(vzk::ui::Dialog& page) {
  MailState& m = Mail();
  WaitCursor wait;
  StatusMark mark;
  m.profile[0] = m.profilePassword[0] = '\0';
  auto* list = page.ItemAs<QComboBox>(kProfileList);
  const int index = list != nullptr ? list->currentIndex() : -1;
  const auto refuse = [&](int field, const std::string& message) {
    wait.End();
    RefuseField(page, field, message);
  };
  if (index < 0) return refuse(kProfileList, "Profile Name cannot be blank!");
  const QString chosen = list->itemText(index);
  CopyBounded(m.profile, sizeof m.profile, chosen.toStdString().c_str());
  if (Blank(m.profile)) return refuse(kProfileList, "Profile Name cannot be blank!");
  CopyBounded(m.profilePassword, sizeof m.profilePassword, FieldText(page, kProfilePassword, kMailField).c_str());
  if (FieldText(page, kProfileConfirm, kMailField) != m.profilePassword)
    return refuse(kProfilePassword, "Profile Password and Confirm are not the same!");
  if (TMAPI_doesProfileExistLocally(m.adminUser, m.profile) != 1)
    return refuse(kProfileList,
                  "Profile does not exist on Local machine!  To view or configure Profile information, press the "
                  "'Mail Properties' button.");
  wait.End();
  EndPage(page, TSETUP_PAGE_NEXT);
}

// ---- The administrator page ---------------------------------------------------------------

void InitAdmin(vzk::ui::Dialog& page) {
  MailState& m = Mail();
  CenterPage(page);
  for (int id : {kAdminUser, kAdminPassword, kAdminConfirm}) LimitEdit(page, id);
  page.SetItemText(kAdminUser, m.adminUser);
  page.SetItemText(kAdminPassword, m.adminPassword);
  page.SetItemText(kAdminConfirm, m.adminPassword);
  page.FocusItem(kAdminUser);
}

void NextAdmin(vzk::ui::Dialog& page) {
  MailState& m = Mail();
  WaitCursor wait;
  StatusMark mark;
  m.adminUser[0] = m.adminPassword[0] = '\0';
  const auto refuse = [&](int field, const std::string& message) {
    wait.End();
    RefuseField(page, field, message);
  };
  CopyBounded(m.adminUser, sizeof m.adminUser, FieldText(page, kAdminUser, kMailField).c_str());
  if (Blank(m.adminUser)) return refuse(kAdminUser, "Admin User cannot be blank!");
  CopyBounded(m.adminPassword, sizeof m.adminPassword, FieldText(page, kAdminPassword, kMailField).c_str());
  if (FieldText(page, kAdminConfirm, kMailField) != m.adminPassword)
    return refuse(kAdminPassword, "Admin Password and Confirm are not the same!");
  if (TMAPI_doesUserExist(m.adminUser) != 1) return refuse(kAdminUser, "User does not exist!");
  if (TMAPI_isCurrentUserAdmin() != 1) {
    wait.End();
    vzk::ui::MessageBox(&page,
                        "You do not have admin capabilities, which prevents verification that the User entered has "
                        "admin capabilities!",
                        kMailTitle, vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
    const int answer = vzk::ui::MessageBox(&page,
                                           "ZV Mail will not work if the User does not have admin capabilities.  "
                                           "Would you like to accept User entered without verification of admin "
                                           "capabilities?",
                                           kMailTitle, vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion);
    if (answer != vzk::ui::kIdYes)
      return RefuseField(page, kAdminUser, "User entered not accepted without verification of admin capabilities!");
  } else if (TMAPI_isUserAdmin(m.adminUser) != 1) {
    return refuse(kAdminUser, "User entered does not have admin capabilities!");
  }
  wait.End();
  EndPage(page, TSETUP_PAGE_NEXT);
}

// The calls every page export makes alike: the arguments checked, the path remembered.
bool PageArguments(const char* cfg) {
  if (!Given(cfg)) return false;
  RememberPath(cfg);
  return true;
}

// A dialog procedure from an initialisation and a Next of its page.
template <void (*Init)(vzk::ui::Dialog&), void (*Next)(vzk::ui::Dialog&)>
intptr_t PageProc(void* window, uint32_t message, uintptr_t wParam) {
  vzk::ui::Dialog* page = PageOf(window);
  if (page == nullptr) return 0;
  if (message == TSETUP_WM_INITDIALOG) {
    Init(*page);
    return 1;
  }
  if (message != TSETUP_WM_COMMAND) return 0;
  if (BackOrCancel(*page, wParam)) return 1;
  if (wParam != static_cast<uintptr_t>(kCmdNext)) return 0;
  Next(*page);
  return 1;
}

void NextFail(vzk::ui::Dialog& page) {
  Mail().enabled = 0;
  Mail().installed = 0;
  EndPage(page, TSETUP_PAGE_NEXT);
}

void NextIntro(vzk::ui::Dialog& page) {
  Mail().enabled = page.IsButtonChecked(kMailYes) == 1 ? 1 : 0;
  EndPage(page, TSETUP_PAGE_NEXT);
}

}  // namespace
}  // namespace tsetup

extern "C" {

intptr_t MailFailDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
  return tsetup::PageProc<tsetup::InitFail, tsetup::NextFail>(window, message, wParam);
}

intptr_t MailIntroDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
  return tsetup::PageProc<tsetup::InitIntro, tsetup::NextIntro>(window, message, wParam);
}

intptr_t MailProfileDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
  vzk::ui::Dialog* page = tsetup::PageOf(window);
  if (page != nullptr && message == TSETUP_WM_COMMAND &&
      (wParam == static_cast<uintptr_t>(tsetup::kPostofficeAdmin) ||
       wParam == static_cast<uintptr_t>(tsetup::kMailProperties))) {
    if (!tsetup::StartProfileTool()) {
      const bool office = wParam == static_cast<uintptr_t>(tsetup::kPostofficeAdmin);
      page->SetItemText(tsetup::kMessageLine, office ? "Error launching applet for Postoffice Admin!"
                                                     : "Error launching applet for Mail Properties!");
      page->FocusItem(static_cast<int>(wParam));
    }
    return 1;
  }
  return tsetup::PageProc<tsetup::InitProfile, tsetup::NextProfile>(window, message, wParam);
}

intptr_t MailAdminDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
  // The hidden "User Manager ..." button starts nothing here: accounts are the host's.
  if (tsetup::PageOf(window) != nullptr && message == TSETUP_WM_COMMAND &&
      wParam == static_cast<uintptr_t>(tsetup::kUserManager))
    return 1;
  return tsetup::PageProc<tsetup::InitAdmin, tsetup::NextAdmin>(window, message, wParam);
}

int32_t T_WindowsMessagingInstalled(void* owner, const char* cfg, int32_t* installed, int32_t* enabled) {
  if (installed == nullptr || enabled == nullptr || !tsetup::PageArguments(cfg)) return -1;
  tsetup::MailState& m = tsetup::Mail();
  m.installed = 0;
  int32_t present = 0;
  if (T_CfgWindowsMessagingInstalled(&present) == -1) return -1;
  m.installed = present;
  if (present != 0) return TSETUP_PAGE_NEXT;
  const int32_t result = tsetup::RunPage(tsetup::kMailFailTemplate, MailFailDlgProc, owner);
  if (result == TSETUP_PAGE_NEXT) {
    *installed = 0;
    *enabled = 0;
  }
  return result;
}

int32_t T_MailIntro(void* owner, const char* cfg, int32_t* enabled, int32_t load) {
  if (enabled == nullptr || !tsetup::PageArguments(cfg)) return -1;
  tsetup::MailState& m = tsetup::Mail();
  if (load != 0) {
    if (T_CfgMailEnabled(cfg, &m.enabled) == -1) return -1;
  } else {
    m.enabled = *enabled;
  }
  const int32_t result = tsetup::RunPage(tsetup::kMailIntroNtTemplate, MailIntroDlgProc, owner);
  if (result == TSETUP_PAGE_NEXT) *enabled = m.enabled;
  return result;
}

int32_t T_MailProfile(void* owner, const char* cfg, char* profile, char* password, int32_t load) {
  if (profile == nullptr || password == nullptr || !tsetup::PageArguments(cfg)) return -1;
  tsetup::MailState& m = tsetup::Mail();
  if (load != 0) {
    if (T_CfgMailProfile(cfg, m.profile, m.profilePassword) == -1) return -1;
  } else {
    tsetup::CopyBounded(m.profile, sizeof m.profile, profile);
    tsetup::CopyBounded(m.profilePassword, sizeof m.profilePassword, password);
  }
  const int32_t result = tsetup::RunPage(tsetup::kMailProfileTemplate, MailProfileDlgProc, owner);
  if (result == TSETUP_PAGE_NEXT) {
    tsetup::CopyBounded(profile, tsetup::kMailField, m.profile);
    tsetup::CopyBounded(password, tsetup::kMailField, m.profilePassword);
  }
  return result;
}

int32_t T_MailAdmin(void* owner, const char* cfg, char* user, char* password, int32_t load) {
  if (user == nullptr || password == nullptr || !tsetup::PageArguments(cfg)) return -1;
  tsetup::MailState& m = tsetup::Mail();
  if (load != 0) {
    if (T_CfgMailAdmin(cfg, m.adminUser, m.adminPassword) == -1) return -1;
  } else {
    tsetup::CopyBounded(m.adminUser, sizeof m.adminUser, user);
    tsetup::CopyBounded(m.adminPassword, sizeof m.adminPassword, password);
  }
  const int32_t result = tsetup::RunPage(tsetup::kMailAdminTemplate, MailAdminDlgProc, owner);
  if (result == TSETUP_PAGE_NEXT) {
    tsetup::CopyBounded(user, tsetup::kMailField, m.adminUser);
    tsetup::CopyBounded(password, tsetup::kMailField, m.adminPassword);
  }
  return result;
}

}  // extern "C"
