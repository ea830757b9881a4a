/*
 * Prepares and starts the command of a script: it checks the working folder, looks the program up,
 * builds the argument vector for a terminal window and spawns it. TerminalProgram and HoldProgram
 * supply the first two programs that TerminalVector puts in front of the command, and
 * StartDetached takes the finished vector. The checks and the start report 0 or an errno value, so
 * a caller can treat their failures alike. The functions share no state.
 */
#include "command_start.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

#include "vzk/os/process.h"
#include "vzk/registry/registry.h"

namespace clisc {
namespace {

constexpr const char* kSettingsKey = "Software\\Orvalen\\Client Scripts";
constexpr const char* kDefaultTerminal = "x-terminal-emulator";

// 0 for an executable regular file, else the errno.
int Executable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  // The type is tested because X_OK also succeeds on a folder, where it means permission to
  // search. A folder is therefore reported as EACCES, like a file without execute permission.
  if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

// Within("/srv/a", "bin/x") gives "/srv/a/bin/x"; an absolute path, or any path when folder is
// empty, comes back unchanged.
std::string Within(const std::string& folder, const std::string& path) {
  if (folder.empty() || (!path.empty() && path[0] == '/')) return path;
  return folder + "/" + path;
}

}  // namespace

std::string TerminalProgram() {
  std::string terminal;
  if (VZKREG_GetString(VZKREG_HKEY_CURRENT_USER, kSettingsKey, "Terminal", &terminal) != VZKREG_OK || terminal.empty())
    return kDefaultTerminal;
  return terminal;
}

std::string HoldProgram() {
  Dl_info info{};
  // dladdr finds the loaded library that contains this very function. Without a file name for it
  // the bare name is returned, which leaves the search to whoever starts it.
  if (dladdr(reinterpret_cast<void*>(&HoldProgram), &info) == 0 || info.dli_fname == nullptr) return "vzkhold";
  char real[PATH_MAX];
  // Resolving links first gives the folder where the library really lies: "/opt/v/bin/lib.so"
  // leads to "/opt/v/bin/vzkhold". If realpath fails, the name as loaded is used.
  std::string lib = realpath(info.dli_fname, real) != nullptr ? real : info.dli_fname;
  const size_t slash = lib.rfind('/');
  return slash == std::string::npos ? "vzkhold" : lib.substr(0, slash + 1) + "vzkhold";
}

int CheckFolder(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // On a folder X_OK is the permission to enter it, which is what a working folder needs; being
  // able to list it is not required.
  return access(folder.c_str(), X_OK) == 0 ? 0 : errno;
}

int FindProgram(const std::string& name, const std::string& folder) {
  if (name.empty()) return ENOENT;
  if (name.find('/') != std::string::npos) return Executable(Within(folder, name));
  const char* env = std::getenv("PATH");
  const std::string path = env != nullptr ? env : "/bin:/usr/bin";
  // A file that is found but denied does not end the search, as a later folder may hold a usable
  // one. EACCES is remembered and wins over ENOENT when nothing fits.
  int found = ENOENT;
  size_t start = 0;
  for (;;) {
    const size_t colon = path.find(':', start);
    std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty element of PATH means the current folder, here the child's: with "/bin::/usr/bin"
    // and folder "/w" the second candidate is "/w/./name".
    if (dir.empty()) dir = ".";
    const int rc = Executable(Within(folder, dir) + "/" + name);
    if (rc == 0) return 0;
    if (rc == EACCES) found = EACCES;
    if (colon == std::string::npos) return found;
    start = colon + 1;
  }
}

std::vector<std::string> TerminalVector(const std::string& terminal, const std::string& title,
                                        const std::string& hold, bool closeWindow, const std::string& command,
                                        const std::vector<std::string>& arguments) {
  // Every argument stays an element of its own, so an argument "a b" reaches the command as one
  // word. The "--" stands between the switch for the window and the command.
  std::vector<std::string> argv = {terminal, "-T", title, "-e", hold, closeWindow ? "/C" : "/K", "--", command};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

std::string ShownCommandLine(bool closeWindow, const std::string& command, const std::string& arguments) {
  return std::string("vzkhold ") + (closeWindow ? "/C " : "/K ") + "\"" + command + " " + arguments + "\"";
}

int StartDetached(const std::vector<std::string>& argv, const std::string& workingDir) {
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  spec.detach = true;  // lives on its own, beyond the dialog and the console's own signals
  spec.workingDir = workingDir;
  vzk::os::Process child;
  // A failed spawn returns before the thread below is created, so there is a thread only for a
  // child that exists.
  if (const int rc = vzk::os::Spawn(spec, child); rc != 0) return rc;
  // Nobody waits for the command; this thread only takes its exit status when it ends. The
  // library is never unloaded (linked -z nodelete), so the thread's code stays.
  std::thread([c = std::move(child)]() mutable { c.Wait(-1); }).detach();
  return 0;
}

}  // namespace clisc
