#include "vzkmon/run_redirected.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "tarnctl/external_program.h"
#include "vzk/os/process.h"
#include "vzk/ui/notifier.h"

namespace {

size_t& Running() {
  static size_t running = 0;
  return running;
}

}  // namespace

int RunRedirected(const std::vector<std::string>& argv, QWidget* owner) {
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  spec.detach = true;
  spec.stdinPath = "/dev/null";
  spec.stdoutPath = "/dev/null";
  const int rc = argv.empty() ? EINVAL : tarnctl::StartWatched(spec, [] { --Running(); });
  if (rc != 0) {
    const std::string program = argv.empty() ? std::string() : argv[0];
    std::cerr << "vzkmon: " << kTextCreateProcessFailed << ": " << program << ": " << std::strerror(rc) << "\n";
    vzk::ui::MessageBox(owner, std::string(kTextCreateProcessFailed) + "\n\n" + program + ": " + std::strerror(rc), "",
                        vzk::ui::kMbOk | vzk::ui::kMbIconStop);
    return rc;
  }
  ++Running();
  return 0;
}

size_t RunningHelpers() { return Running(); }
