#include "varnosk/control_registration.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>

#include "varnosk/launcher_texts.h"
#include "varnosk/program_run.h"

namespace varnosk {

namespace {

// A registration that hangs must not keep the splash up for ever.
constexpr long kRegistrationTimeoutMs = 60000;

}  // namespace

const char* RegistrationFailureText(int startErrno) {
  switch (startErrno) {
    case ENOENT: return "Path not found registering ActiveX control";
    case EACCES:
    case ENOEXEC: return "Execution error registering ActiveX control";
    case ENOMEM: return "Not enough memory to register ActiveX control";
    default: return "Cannot register ActiveX control";
  }
}

std::string RegisterControls(const std::string& bin) {
  for (const char* name : kControlModules) {
    // The module is the file of this bin folder, never one of the current folder; a module
    // that is not there is a path not found, as the tool's start would be.
    const std::string module = bin + "/" + name + ".so";
    struct stat st {};
    if (::stat(module.c_str(), &st) != 0) return RegistrationFailureText(errno);
    const RunResult r = RunAndWait({bin + "/" + kRegistrationTool, "-s", module}, kRegistrationTimeoutMs);
    if (r.startErrno != 0) return RegistrationFailureText(r.startErrno);
    if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) return RegistrationFailureText(0);
  }
  return "";
}

}  // namespace varnosk
