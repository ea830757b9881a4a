/*
 * Completes an installation once, at the launcher's first start: a nonzero NewInstall is cleared,
 * the installation root goes into two registry values, the control modules are registered, and the
 * server's install step runs with the user's answer. A registry read or write that fails ends the
 * set-up with kError and a text in *error. A failed registration only shows its box and skips the
 * question and the server step; the start still goes on.
 */
#include "varnosk/first_run.h"

#include "varnosk/control_registration.h"
#include "varnosk/launcher_texts.h"
#include "varnosk/program_run.h"
#include "vzk/registry/registry.h"
#include "vzk/ui/notifier.h"

namespace varnosk {

namespace {

constexpr long kHklm = VZKREG_HKEY_LOCAL_MACHINE;
// The server's own install step only writes two files.
constexpr long kServerInstallTimeoutMs = 60000;

// A path without a slash gives "", and an entry directly under the file system's root gives "/",
// so "/a" gives "/" and not an empty string.
std::string Parent(const std::string& path) {
  const size_t p = path.find_last_of('/');
  if (p == std::string::npos) return "";
  return p == 0 ? "/" : path.substr(0, p);
}

std::string ValueError(const char* what, const char* name) {
  return std::string("Cannot ") + what + " the registry value \"" + name + "\"";
}

}  // namespace

std::string InstallationRoot(const std::string& programPath) { return Parent(Parent(programPath)); }

FirstRunOutcome FirstRunSetup(QWidget* owner, const std::string& programPath, std::string* error) {
  if (VZKREG_KeyExists(kHklm, kFirstRunKey) != 1) {
    vzk::ui::MessageBox(owner, kImproperlyInstalled, kErrorCaption, vzk::ui::kMbOk);
    return FirstRunOutcome::kCloseWindow;
  }
  long newInstall = 0;
  if (VZKREG_GetDword(kHklm, kFirstRunKey, kNewInstall, &newInstall) != VZKREG_OK) {
    *error = ValueError("read", kNewInstall);
    return FirstRunOutcome::kError;
  }
  if (newInstall == 0) return FirstRunOutcome::kGoOn;
  // Reset before anything else: a set-up that fails half-way is not run again at the next start.
  if (VZKREG_SetDword(kHklm, kFirstRunKey, kNewInstall, 0) != VZKREG_OK) {
    *error = ValueError("write", kNewInstall);
    return FirstRunOutcome::kError;
  }
  const std::string root = InstallationRoot(programPath);
  if (VZKREG_SetString(kHklm, kCompanyKey, kHomeValue, root) != VZKREG_OK) {
    *error = ValueError("write", kHomeValue);
    return FirstRunOutcome::kError;
  }
  if (VZKREG_SetString(kHklm, kProductVersionKey, kBaseDirectory, root) != VZKREG_OK) {
    *error = ValueError("write", kBaseDirectory);
    return FirstRunOutcome::kError;
  }
  // The launcher's own bin folder: its modules are the ones every console will load.
  const std::string bin = Parent(programPath);
  const std::string failure = RegisterControls(bin);
  if (!failure.empty()) {
    vzk::ui::MessageBox(owner, failure, kErrorCaption, vzk::ui::kMbOk);
    return FirstRunOutcome::kGoOn;
  }
  // Only Yes adds -auto to the server's command line; any other answer runs -install alone.
  const bool automatic = vzk::ui::MessageBox(owner, kAgentsQuestion, "Confirm",
                                             vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) == vzk::ui::kIdYes;
  std::vector<std::string> install = {bin + "/" + kServerProgram, "-install"};
  if (automatic) install.push_back("-auto");
  // The result is not looked at: the start goes on whether the server step succeeds, fails or is
  // killed at its time limit.
  RunAndWait(install, kServerInstallTimeoutMs);
  return FirstRunOutcome::kGoOn;
}

}  // namespace varnosk
