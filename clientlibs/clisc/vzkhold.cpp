// vzkhold /C|/K -- <command> <argument...>
//
// Runs a client script's command in the terminal window that the client scripts library
// opened for it: the argument vector as it stands (no shell), then, for /K, waits for Enter
// before it ends, so that the window stays to be read. Ends with the command's exit status
// (128 plus the signal's number when a signal ended it, 127 when it could not start).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vzk/os/process.h"

namespace {

int Usage() {
  std::fputs("usage: vzkhold /C|/K -- <command> [argument ...]\n", stderr);
  return 2;
}

void WaitForEnter() {
  std::fputs("\nPress Enter to close this window.\n", stdout);
  std::fflush(stdout);
  char c = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) return Usage();
  const std::string mode = argv[1];
  const bool keep = mode == "/K" || mode == "/k";
  if (!keep && mode != "/C" && mode != "/c") return Usage();

  // A Ctrl-C in the window ends the command, not the wait after it (the child gets the
  // default handling back).
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  vzk::os::SpawnSpec spec;
  spec.argv.assign(argv + 3, argv + argc);
  vzk::os::Process child;
  int status = 127;
  if (const int rc = vzk::os::Spawn(spec, child); rc != 0) {
    std::fprintf(stderr, "vzkhold: cannot start %s: %s\n", argv[3], std::strerror(rc));
  } else {
    int ws = 0;
    if (child.Wait(-1, &ws) == 0) status = WIFEXITED(ws) ? WEXITSTATUS(ws) : WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : 1;
  }
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  if (keep) WaitForEnter();
  return status;
}
