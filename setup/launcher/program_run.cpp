/*
 * Starts a program and waits for it within a time limit, reporting either the start's errno or the
 * wait status.
 */
#include "varnosk/program_run.h"

#include <signal.h>

#include <cerrno>

#include "vzk/os/process.h"

namespace varnosk {

RunResult RunAndWait(const std::vector<std::string>& argv, long timeoutMs) {
  RunResult r;
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  vzk::os::Process child;
  r.startErrno = vzk::os::Spawn(spec, child);
  if (r.startErrno != 0) return r;
  int status = 0;
  if (child.Wait(timeoutMs, &status) == 0) {
    r.status = status;
    return r;
  }
  // r.status stays -1, which WIFEXITED does not take for a normal exit.
  child.Signal(SIGKILL);
  child.Wait(-1);
  return r;
}

}  // namespace varnosk
