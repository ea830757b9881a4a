// A program's output captured: standard output and error through one pipe, read to its end
// while the program runs, so that a program printing more than is kept never blocks on a
// full pipe.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "command_line.h"
#include "directory_exists.h"
#include "program_runs.h"
#include "tsetup.h"

namespace {

constexpr size_t kKept = 4096;
constexpr size_t kChunk = 1024;

struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

}  // namespace

extern "C" int32_t T_StartProcessGetStdout(const char* commandLine, const char* folder, char* out, int32_t size) {
  vzk::os::SpawnSpec spec;
  spec.argv = tsetup::SplitCommandLine(commandLine);
  if (spec.argv.empty()) return 0;
  int output[2], input[2];
  if (pipe2(output, O_CLOEXEC) != 0) return 0;
  Fd readEnd{output[0]}, writeEnd{output[1]};
  if (pipe2(input, O_CLOEXEC) != 0) return 0;
  Fd inRead{input[0]}, inWrite{input[1]};
  inWrite.Close();  // the program reads the end of its input at once
  spec.stdinFd = inRead.fd;
  spec.stdoutFd = writeEnd.fd;
  spec.stderrFd = writeEnd.fd;
  if (tsetup::DirectoryExists(folder)) spec.workingDir = folder;
  vzk::os::Process child;
  if (vzk::os::Spawn(spec, child) != 0) return 0;
  writeEnd.Close();
  inRead.Close();

  // Reads until the pipe ends, or the program has ended and the pipe holds nothing more (a
  // program it left running may keep the pipe open), or the time-out.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(tsetup::ProgramTimeoutMs());
  std::string kept;
  bool ended = false, timedOut = false;
  char chunk[kChunk];
  for (;;) {
    const long left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    struct pollfd p {readEnd.fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<long>(left, ended ? 0 : 50)));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      const ssize_t n = read(readEnd.fd, chunk, sizeof chunk);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        break;
      }
      if (kept.size() < kKept) kept.append(chunk, std::min(static_cast<size_t>(n), kKept - kept.size()));
      continue;
    }
    if (ended) break;  // nothing more after the end
    ended = child.Wait(0) == 0;
  }
  readEnd.Close();
  const int rc = tsetup::WaitOrKill(child, timedOut ? 0 : tsetup::ProgramTimeoutMs());
  if (out != nullptr && size > 0) {
    std::memset(out, 0, static_cast<size_t>(size));
    std::memcpy(out, kept.data(), std::min(kept.size(), static_cast<size_t>(size) - 1));
  }
  return timedOut || rc == ETIMEDOUT ? 0 : 1;
}
