// Traps signals under a program name, then does what its mode says:
//   trap_signals_child NAME MODE     (NAME "-" keeps the default name)
// segv, abort, fpe, ill, int, term: raise that signal; fault: touch an inaccessible page;
// pipe: write to a closed pipe and to a TCP peer that has gone, print what write returned.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "tsl/signals.h"

namespace {

const char* WriteResult(int fd) {
  const char byte = 'x';
  // A TCP peer that closed answers the first write with a reset; a later one gets EPIPE.
  for (int i = 0; i < 3; ++i) {
    if (write(fd, &byte, 1) < 0) return errno == EPIPE ? "EPIPE" : std::strerror(errno);
    pollfd p{fd, 0, 0};  // hang-up and error are reported whatever is asked for
    (void)!poll(&p, 1, 30000);
  }
  return "no error";
}

int PipeMode() {
  int p[2];
  if (pipe(p) != 0) return 2;
  close(p[0]);
  std::printf("pipe: %s\n", WriteResult(p[1]));

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return 2;
  int client = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 2;
  int server = accept(listener, nullptr, nullptr);
  close(server);
  std::printf("socket: %s\n", WriteResult(client));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string name = argv[1];
  const std::string mode = argv[2];
  TSL_TrapSignals(name == "-" ? nullptr : name.c_str());

  if (mode == "pipe") return PipeMode();
  if (mode == "fault") {
    long page = sysconf(_SC_PAGESIZE);
    void* p = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (p == MAP_FAILED) return 2;
    *static_cast<volatile char*>(p) = 1;
    return 3;
  }
  static const struct {
    const char* mode;
    int sig;
  } kRaise[] = {{"segv", SIGSEGV}, {"abort", SIGABRT}, {"fpe", SIGFPE},
                {"ill", SIGILL},   {"int", SIGINT},    {"term", SIGTERM}};
  for (const auto& r : kRaise)
    if (mode == r.mode) raise(r.sig);
  return 3;  // a trapped fatal signal never gets here
}
