#include "run_tool.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vzk/os/process.h"

namespace tsetup_helpers {
namespace {

struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

int RunTool(const std::vector<std::string>& argv, const std::string& input, long timeoutMs) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return -1;
  Fd readEnd{p[0]}, writeEnd{p[1]};
  Fd null{::open("/dev/null", O_WRONLY | O_CLOEXEC)};
  if (null.fd < 0) return -1;
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  spec.stdinFd = readEnd.fd;
  spec.stdoutFd = null.fd;
  spec.stderrFd = null.fd;
  vzk::os::Process child;
  if (vzk::os::Spawn(spec, child) != 0) return -1;
  readEnd.Close();
  // The input is a line or two: far below a pipe's buffer, so the write never waits on the
  // tool. A tool that ended early must not end this process with SIGPIPE: the signal is
  // held for this thread alone and a pending one taken away.
  sigset_t pipeSet, oldSet;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  size_t done = 0;
  bool broken = false;
  while (done < input.size()) {
    const ssize_t n = ::write(writeEnd.fd, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken = n < 0 && errno == EPIPE;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (broken) {
    const timespec none{0, 0};
    sigtimedwait(&pipeSet, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  writeEnd.Close();
  int status = 0;
  if (child.Wait(timeoutMs, &status) != 0) {
    child.Signal(SIGKILL);
    child.Wait(-1, &status);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tsetup_helpers
