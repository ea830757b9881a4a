/*
 * Runs the start dialog modally and returns 0 whatever its outcome.
 */
#include "dbfinder/wizard_app.h"

#include <QApplication>

#include "dbfinder/messages.h"
#include "dbfinder/start_dlg.h"

namespace dbfinder {

int CWizardApp::InitInstance(const std::string& commandLine) {
  QApplication::setApplicationName(kAppTitle);
  Log("Started with \"" + commandLine + "\"");
  {
    // The inner scope destroys the dialog before "Ended" is logged.
    CStartDlg start(commandLine);
    start.DoModal();
  }
  Log("Ended");
  return 0;
}

}  // namespace dbfinder
