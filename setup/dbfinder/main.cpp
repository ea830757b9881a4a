// dbfinder: registers a database server as an entity on a QOR.
#include <QApplication>

#include "dbfinder/messages.h"
#include "dbfinder/wizard_app.h"
#include "dbfinder/wizard_data.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  dbfinder::OpenLog(dbfinder::DefaultLogPath());
  dbfinder::CWizardApp wizard;
  const int rc = wizard.InitInstance(dbfinder::JoinArguments(argc, argv));
  dbfinder::CloseLog();
  return rc;
}
