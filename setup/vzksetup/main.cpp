// vzksetup: sets up the server of an installation (its identity and listener, the alerter's
// mail settings) through the setup library, and starts the pager modem set-up program.
#include <QApplication>

#include "main_frame.h"
#include "setup_library.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vzksetup::CTarnSetupApp setup;
  // The library and the server's database of this installation, whoever starts the program
  // and from wherever.
  if (!setup.InitInstance(vzksetup::ProgramFolder())) return 1;
  return app.exec();
}
