// vzkalertdg: the alerter's local alert popup, a program of its own because the alerter has
// no event loop for a window. The alerter starts it, writes alerts to its standard input and
// reads one answer byte each from its standard output.
#include <signal.h>
#include <unistd.h>

#include <QApplication>

#include "alertpopup/popup_program.h"

int main(int argc, char** argv) {
  // The answers get a descriptor of their own: whatever a library prints to standard output
  // lands on standard error instead of among them.
  const int answers = dup(STDOUT_FILENO);
  if (answers < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 2;
  // A write to an alerter that has gone fails instead of ending the program unannounced.
  signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  // Only the window's end (or the input's) ends the program, not the last error box closed.
  QApplication::setQuitOnLastWindowClosed(false);
  talertpopup::InstallModelessNotifier();
  talertpopup::PopupProgram program(&app, STDIN_FILENO, answers);
  if (!program.Start()) return 1;
  return program.ended() ? 0 : app.exec();
}
