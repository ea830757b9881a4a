// Reads its command line as the console does and claims the console's instance title; prints
// what it found, then waits for its standard input to close (so a test can read its
// /proc/<pid>/cmdline). Ends at once when the running console raised its window.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "vzkmon/command_line.h"
#include "vzkmon/single_instance.h"

int main(int argc, char** argv) {
  const ConsoleCommandLine line = ReadConsoleCommandLine(argc, argv);
  std::printf("workspace=%s\nserver=%s\nport=%d\nuser=%s\npassword-length=%zu\n", line.workspace.c_str(),
              line.server.c_str(), line.port, line.user.c_str(), line.password.size());
  int qargc = 1;
  QCoreApplication app(qargc, argv);
  SingleInstance instance;
  const char* outcome = "none";
  if (line.hasServer) {
    switch (instance.Claim(ConsoleInstanceTitle(line.server, line.portText), nullptr)) {
      case SingleInstance::Outcome::kOwner: outcome = "owner"; break;
      case SingleInstance::Outcome::kRaised: outcome = "raised"; break;
      case SingleInstance::Outcome::kRunning: outcome = "running"; break;
    }
  }
  std::printf("instance=%s\n", outcome);
  std::fflush(stdout);
  if (line.hasServer && std::string(outcome) == "raised") return 0;
  char c;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}
