// varnosk, the first-run launcher: completes an installation at its first start and then
// hands over to the console of its installation.
#include <QApplication>

#include "varnosk/launcher_form.h"
#include "varnosk/launcher_texts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(varnosk::kApplicationTitle);
  varnosk::LauncherForm form(varnosk::LauncherForm::OwnProgram());
  form.show();
  QApplication::exec();
  return 0;
}
