// The desktop console. A crash reporter started by the crash handler runs as this program
// with the report option; otherwise the command line is read (and its password blanked)
// before anything else, then the application starts its frame.
#include <QApplication>

#include "vzkmon/command_line.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/crash_dialogs.h"

int main(int argc, char** argv) {
  const int reported = RunCrashReporter(argc, argv);
  if (reported >= 0) return reported;
  const ConsoleCommandLine line = ReadConsoleCommandLine(argc, argv);
  // Qt sees the program's name only: the console's options are its own.
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);
  RegisterConsoleBitmaps();
  ConsoleApp app;
  if (!app.InitInstance(line)) return app.ExitInstance();
  QApplication::exec();
  return app.ExitInstance();
}
