// The library's entry: one modal Client Scripts dialog per call, with the caller's context
// variables and scripts folder.
#include "vzkclisc/vzkclisc.h"

#include <QApplication>
#include <cstring>

#include "dialogs.h"
#include "proc_dialog.h"
#include "session.h"

namespace clisc {

Session& TheSession() {
  static Session session;
  return session;
}

}  // namespace clisc

extern "C" int VZKCLISC_DoClientScriptsDlg(QWidget* parent, const char* context, char* folder) {
  clisc::Session& s = clisc::TheSession();
  if (s.active || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return -1;
  s.active = true;
  s.context = context != nullptr ? context : "";
  if (!s.context.empty()) s.parms.reset(TSL_ParmAlloc(s.context.c_str()));
  if (folder != nullptr && folder[0] != '\0') s.folder.assign(folder, strnlen(folder, clisc::kFolderMax));
  {
    clisc::ProcDialog d(clisc::ScriptsDialogTemplate(), parent, ClientScriptsDialogProc, 0);
    d.setObjectName(QStringLiteral("ClientScriptsDlg"));
    d.DoModal();
  }
  if (folder != nullptr) {
    const size_t n = std::min(s.folder.size(), clisc::kFolderMax);
    std::memcpy(folder, s.folder.data(), n);
    folder[n] = '\0';
  }
  s.folder.clear();
  s.context.clear();
  s.parms.reset();
  s.entries.clear();
  s.widest = 0;
  s.active = false;
  return 0;
}
