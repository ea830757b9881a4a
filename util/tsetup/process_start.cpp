// Starting programs from the set-up exports: with a wait, without one, and detached.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "command_line.h"
#include "program_runs.h"
#include "tsetup.h"
#include "vzk/ui/notifier.h"

namespace {

// Start results of the no-wait start, as the system's simple start gives them.
constexpr int32_t kStarted = 32;
constexpr int32_t kNoResources = 0;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kPathNotFound = 3;
constexpr int32_t kBadFormat = 11;

// A missing program whose folder is missing too is a missing folder.
int32_t StartFailure(int err, const std::string& program) {
  switch (err) {
    case ENOENT: {
      const size_t slash = program.rfind('/');
      if (slash != std::string::npos && slash > 0) {
        struct stat st {};
        if (stat(program.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
      }
      return kFileNotFound;
    }
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case ENOEXEC:
    case EISDIR:
      return kBadFormat;
    default:
      return kNoResources;
  }
}

}  // namespace

extern "C" {

int32_t T_WaitOnProcess(void*, const int32_t* count, const char* commandLine) {
  if (count == nullptr || commandLine == nullptr || *count > 4) return -1;
  std::vector<std::string> words = tsetup::SplitCommandLine(commandLine);
  if (words.empty()) return -1;
  const size_t taken = static_cast<size_t>(*count < 1 ? 1 : *count);
  if (words.size() > taken) words.resize(taken);
  vzk::os::SpawnSpec spec;
  spec.argv = std::move(words);
  vzk::os::Process child;
  if (const int err = vzk::os::Spawn(spec, child); err != 0) return err;
  const int rc = tsetup::WaitOrKill(child, tsetup::ProgramTimeoutMs());
  return rc == 0 ? 1 : rc;
}

int32_t T_NoWaitOnProcess(void*, void*, const char* commandLine) {
  vzk::os::SpawnSpec spec;
  spec.argv = tsetup::SplitCommandLine(commandLine);
  if (spec.argv.empty()) return kFileNotFound;
  vzk::os::Process child;
  if (const int err = vzk::os::Spawn(spec, child); err != 0) return StartFailure(err, spec.argv[0]);
  tsetup::ReapLater(std::move(child));
  return kStarted;
}

int32_t T_CreateProcess(void* owner, void*, const char* commandLine) {
  vzk::os::SpawnSpec spec;
  spec.argv = tsetup::SplitCommandLine(commandLine);
  spec.detach = true;
  spec.stdinPath = "/dev/null";
  spec.stdoutPath = "/dev/null";
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  spec.stderrFd = null;
  vzk::os::Process child;
  int err = spec.argv.empty() ? ENOENT : null < 0 ? errno : 0;
  if (err == 0) err = vzk::os::Spawn(spec, child);
  if (null >= 0) close(null);
  if (err != 0) {
    const std::string line = commandLine != nullptr ? commandLine : "";
    vzk::ui::MessageBox(static_cast<QWidget*>(owner), "CreateProcess '" + line + "' Failed: " + std::to_string(err) + ".",
                        "T_CreateProcess", vzk::ui::kMbOk);
    return 0;
  }
  tsetup::ReapLater(std::move(child));
  return 1;
}

}  // extern "C"
