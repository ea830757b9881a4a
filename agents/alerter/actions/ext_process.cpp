// Starting, watching and killing the programs of external actions.
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "alerter/ext_process.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "twin/twin.h"
#include "vzk/os/process.h"
#include "vzk/registry/registry.h"

// Starts a program for an external action, watches it and kills it. TPROC_start turns a list of
// words into a spawn request, optionally with an anonymous pipe and another account, and returns a
// handle the caller owns. TPROC_checkExitCode polls that handle and records how the program ended.
// TPROC_kill ends a program that still runs, and TPROC_destroy does so too, so dropping the handle
// does not leave it running. The ended flag is shared by these calls and keeps an exit from being
// collected twice.
struct TPROC {
  vzk::os::Process process;
  int32_t pid = 0;
  // -1 until an exit has been read, and again after a kill.
  int32_t exitCode = -1;
  bool ended = false;
  std::string commandLine;  // the program started, for messages
  TPROC_STARTINFO block{};
};

namespace {

long Loc(long function, long site) { return 19 * 1000000L + function * 1000 + site; }

// The memory a new program could have, in kilobytes: what the kernel counts as available
// plus free swap (the nearest reading of "free page-file memory").
long long AvailableKb() {
  // A file that cannot be read gives 0, which fails every minimum above 0.
  std::ifstream in("/proc/meminfo");
  std::string name;
  long long value = 0, total = 0;
  std::string unit;
  while (in >> name >> value) {
    // Takes the rest of the line, so entries without a unit are read the same way as those in kB.
    std::getline(in, unit);
    if (name == "MemAvailable:" || name == "SwapFree:") total += value;
  }
  return total;
}

// The program as messages name it: its path (and the script's under an interpreter), never
// its arguments, which may hold bound values that belong in no log.
std::string Shown(const std::vector<std::string>& words, bool interpreted) {
  std::string out = words.empty() ? std::string() : words[0];
  if (interpreted && words.size() > 1) out += " " + words[1];
  return out.substr(0, 1027);
}

void Wipe(char* text, size_t size) {
  // Volatile stores are not dropped by the compiler, as a plain clearing of memory about to be
  // freed may be.
  volatile char* p = text;
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

struct Account {
  std::string name, home;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The account to run as, or false with the reason pushed.
bool FindAccount(const char* userName, Account* out) {
  std::unique_ptr<char, decltype(&std::free)> idPart(TWIN_getUserIdPortionOfUserNameA(userName), &std::free);
  if (!idPart) {
    TSL_PushStatus(Loc(10, 24), -1, 0, "Could not get userid portion of username %s.", std::string(userName));
    return false;
  }
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  const int rc = getpwnam_r(idPart.get(), &pw, buf.data(), buf.size(), &found);
  if (rc != 0 || found == nullptr) {
    // For an unknown name the lookup returns 0 and no entry; ENOENT stands for that in the
    // message.
    TSL_PushStatus(Loc(10, 30), -1, 0, "Error 0x%X, logging on as user %s", static_cast<unsigned>(rc != 0 ? rc : ENOENT),
                   std::string(userName));
    return false;
  }
  // Switching to another account takes root; without it just the alerter's own account passes.
  if (geteuid() != 0 && found->pw_uid != geteuid()) {
    TSL_PushStatus(Loc(10, 30), -1, 0, "Insufficient privileges to log on as user %s", std::string(userName));
    return false;
  }
  // Copied out because the strings of pw lie in buf, which ends with this function.
  out->name = found->pw_name;
  out->home = found->pw_dir != nullptr ? found->pw_dir : "/";
  out->uid = found->pw_uid;
  out->gid = found->pw_gid;
  return true;
}

}  // namespace

// Words are separated by white space outside double quotes. The line C:\tmp\x "a b" "" gives three
// words: C:\tmp\x, then a b, then an empty one. Backslashes are escapes only in front of a quote
// and stay as written elsewhere, so Windows-style paths survive. A quote that is not closed runs
// to the end of the line.
int TPROC_splitCommandLine(const char* line, std::vector<std::string>* words) {
  if (line == nullptr || words == nullptr) return -1;
  return tsl::NoThrow(Loc(5, 1), "TPROC_splitCommandLine", -1, [&] {
    words->clear();
    const std::string s = line;
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
      if (i >= s.size()) break;
      std::string word;
      bool quoted = false;
      while (i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n'))) {
        if (s[i] == '\\') {
          size_t n = 0;
          while (i < s.size() && s[i] == '\\') ++n, ++i;
          // Each pair gives one backslash. Three and a quote give one backslash and a literal
          // quote; with two, the quote is left for the next turn, where it opens or closes a
          // quoted part.
          if (i < s.size() && s[i] == '"') {
            word.append(n / 2, '\\');
            if (n % 2 == 1) {
              word += '"';
              ++i;
            }
          } else {
            word.append(n, '\\');
          }
          continue;
        }
        if (s[i] == '"') {
          quoted = !quoted;
          ++i;
          continue;
        }
        word += s[i++];
      }
      words->push_back(word);
    }
    return 0;
  });
}

// Tells by the extension, in upper or lower case, whether the word is a script, and names the
// shell to run it: COMSPEC if set, else /bin/sh. The folder is cut first, so /opt/a.sh/run has no
// extension and gives 0.
int TPROC_findInterpreter(const char* firstWord, TString* interpreter) {
  if (firstWord == nullptr) return 0;
  std::string word = firstWord;
  const size_t slash = word.find_last_of("/\\");
  if (slash != std::string::npos) word = word.substr(slash + 1);
  const size_t dot = word.rfind('.');
  if (dot == std::string::npos) return 0;
  const std::string ext = word.substr(dot + 1);
  if (TSL_strcmpi(ext.c_str(), "CMD") != 0 && TSL_strcmpi(ext.c_str(), "BAT") != 0 &&
      TSL_strcmpi(ext.c_str(), "SH") != 0)
    return 0;
  const char* comspec = std::getenv("COMSPEC");
  if (interpreter != nullptr)
    TSTRING_assign_cstr(interpreter, comspec != nullptr && *comspec != '\0' ? comspec : "/bin/sh");
  return 1;
}

// argv ends with a null pointer. *pipe is set only when the program runs and a pipe was asked for,
// so the caller's pointer is unchanged after a failure. The account is resolved before the
// environment is built, because its home folder goes into it.
TPROC* TPROC_start(const char* title, const char* const* argv, const TPROC_STARTINFO* block, TPIPE** pipe) {
  return tsl::NoThrow(Loc(10, 5), "TPROC_start", static_cast<TPROC*>(nullptr), [&]() -> TPROC* {
    auto proc = std::make_unique<TPROC>();
    if (block != nullptr) proc->block = *block;
    // Runs on each way out, before proc itself can be freed, and on success too, so the handle the
    // caller gets holds neither text.
    struct WipeBlock {
      TPROC_STARTINFO* b;
      ~WipeBlock() {
        Wipe(b->password, sizeof b->password);
        Wipe(b->environment, sizeof b->environment);
      }
    } wipe{&proc->block};
    vzk::os::SpawnSpec spec;
    for (const char* const* a = argv; a != nullptr && *a != nullptr; ++a) spec.argv.emplace_back(*a);
    if (spec.argv.empty() || spec.argv[0].empty()) {
      TSL_PushStatus(Loc(10, 40), -1, 0, "Error %ld, creating process (%s)", static_cast<long>(EINVAL), std::string());
      return nullptr;
    }
    tsl::TStringPtr interpreter(TString_create());
    const bool interpreted = interpreter && TPROC_findInterpreter(spec.argv[0].c_str(), interpreter.get()) == 1 &&
                             interpreter->data != nullptr;
    // The script moves to the second word: run.sh x starts as /bin/sh run.sh x when COMSPEC is not
    // set.
    if (interpreted) spec.argv.insert(spec.argv.begin(), interpreter->data);
    proc->commandLine = Shown(spec.argv, interpreted);
    const std::string& shown = proc->commandLine;

    TPIPE* made = nullptr;
    const bool wantsPipe = proc->block.inputPipe != 0 || proc->block.outputPipe != 0;
    if (wantsPipe) {
      if (pipe == nullptr) {
        TSL_PushStatus(Loc(10, 8), -1, 0, "Orphan_pipes is null.");
        return nullptr;
      }
      // Both directions are created even if one is wanted; the child is given only the ends it was
      // meant to have.
      made = TPIPE_createAnonymous();
      if (made == nullptr) {
        TSL_PushStatus(Loc(10, 10), -1, 0, "Could not create anonymous pipes for external process (%s)", shown);
        return nullptr;
      }
      if (proc->block.inputPipe != 0) spec.stdinFd = TPIPE_childInput(made);
      // Error output shares the pipe, so it arrives mixed into the output the caller reads.
      if (proc->block.outputPipe != 0) spec.stdoutFd = spec.stderrFd = TPIPE_childOutput(made);
    }
    auto fail = [&]() -> TPROC* {
      if (made != nullptr) TPIPE_destroy(&made, 0);
      return nullptr;
    };
    if (proc->block.minMemoryKb > 0 && AvailableKb() < proc->block.minMemoryKb) {
      TSL_PushStatus(Loc(10, 20), -1, 0, "Failed minimum RAM requirement (%ldk) to spawn an external process (%s)",
                     static_cast<long>(proc->block.minMemoryKb), shown);
      return fail();
    }
    spec.detach = true;
    const bool asUser = proc->block.userName[0] != '\0';
    if (asUser) {
      // The length is bounded because userName may fill its array without a terminator.
      const std::string user(proc->block.userName, strnlen(proc->block.userName, sizeof proc->block.userName));
      if (proc->block.loadProfile != 0 && TWIN_isUserProfileLoadedA(user.c_str()) != 1 &&
          TWIN_loadUserProfileA(user.c_str()) != 0) {
        TSL_PushStatus(Loc(10, 22), -1, 0, "Could not load user profile for username %s.", user);
        return fail();
      }
      Account account;
      if (!FindAccount(user.c_str(), &account)) return fail();
      spec.runAsUser = account.name;
      spec.runAsUid = account.uid;
      spec.runAsGid = account.gid;
      // The account's own registry hive, not the one the alerter may have been pointed at.
      spec.env = {"HOME=" + account.home, "USER=" + account.name, "LOGNAME=" + account.name,
                  "VZK_REGISTRY_USER=" + VZKREG_UserHivePath(account.home)};
    }
    if (proc->block.environment[0] != '\0')
      spec.env.emplace_back(proc->block.environment, strnlen(proc->block.environment, sizeof proc->block.environment));
    // Declared before the spawn, so the entries are cleared after a failure as well as after a
    // success.
    struct WipeEnv {
      std::vector<std::string>* env;
      ~WipeEnv() {
        for (std::string& e : *env)
          if (!e.empty()) Wipe(e.data(), e.size());
      }
    } wipeEnv{&spec.env};
    const int rc = vzk::os::Spawn(spec, proc->process);
    // Done whether or not the spawn worked, and only after it, since the child copies these ends
    // while it starts.
    if (made != nullptr) TPIPE_closeChildEnds(made);
    if (rc != 0) {
      if (asUser)
        TSL_PushStatus(Loc(10, 40), -1, 0, "Error %ld, creating process (%s) as user %s", static_cast<long>(rc), shown,
                       std::string(proc->block.userName));
      else
        TSL_PushStatus(Loc(10, 40), -1, 0, "Error %ld, creating process (%s)", static_cast<long>(rc), shown);
      return fail();
    }
    (void)title;
    proc->pid = static_cast<int32_t>(proc->process.pid());
    if (made != nullptr) *pipe = made;
    return proc.release();
  });
}

// 1 means ended, and a null handle counts as that; 0 means still running.
int TPROC_checkExitCode(TPROC* proc) {
  if (proc == nullptr || proc->ended) return 1;
  int st = 0;
  const int rc = proc->process.Wait(0, &st);
  if (rc == ETIMEDOUT) return 0;
  // Set before the result is judged: a wait that failed is not repeated, and its error is reported
  // once.
  proc->ended = true;
  if (rc != 0) {
    TSL_PushStatus(Loc(20, 10), -1, 0, "Error %ld, getting termination code of external process %ld (%s)",
                   static_cast<long>(rc), static_cast<long>(proc->pid), proc->commandLine);
    return 1;
  }
  // A program ended by a signal gets 128 plus the signal's number, so SIGKILL (9) gives 137.
  proc->exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
  if (proc->exitCode != 0)
    TSL_PushStatus(Loc(20, 20), -1, 0, "Process %ld (%s) returned %ld, indicating an error occurred.",
                   static_cast<long>(proc->pid), proc->commandLine, static_cast<long>(proc->exitCode));
  return 1;
}

int32_t TPROC_getExitCode(const TPROC* proc) { return proc == nullptr ? -1 : proc->exitCode; }
int32_t TPROC_getPid(const TPROC* proc) { return proc == nullptr ? 0 : proc->pid; }
int TPROC_isValid(const TPROC* proc) { return proc != nullptr && proc->pid > 0 ? 1 : 0; }

int TPROC_kill(TPROC* proc) {
  if (proc == nullptr) {
    TSL_PushStatus(Loc(30, 10), -1, 0, "Process handle is null.");
    return -1;
  }
  if (!proc->ended) {
    int st = 0;
    // Catches a program that ended since the last check, so that it is not reported as killed.
    if (proc->process.Wait(0, &st) == 0) {
      proc->ended = true;
      proc->exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
  }
  if (proc->ended) {
    // What the program left running in its group goes with it.
    if (proc->pid > 0) proc->process.Signal(SIGKILL);
    TSL_PushStatus(Loc(30, 20), 0, 0, "Tried to kill process when it is already dead (%s)", proc->commandLine);
    return 0;
  }
  // Set even if the signal then fails, so TPROC_destroy does not try again.
  proc->ended = true;
  if (proc->pid <= 0) {
    TSL_PushStatus(Loc(30, 25), -1, 0, "Pid is zero for process (%s).", proc->commandLine);
    return -1;
  }
  const int rc = proc->process.Signal(SIGKILL);
  // ESRCH means that the process is gone already, which is what was wanted.
  if (rc != 0 && rc != ESRCH) {
    TSL_PushStatus(Loc(30, 30), -1, 0, "Process %ld (%s) could not be killed; rc=%ld", static_cast<long>(proc->pid),
                   proc->commandLine, static_cast<long>(rc));
    return -1;
  }
  // Gives the killed program time to end and be collected.
  proc->process.Wait(10000);
  proc->exitCode = -1;
  return 0;
}

int TPROC_destroy(TPROC** proc) {
  if (proc == nullptr || *proc == nullptr) return -1;
  std::unique_ptr<TPROC> owned(*proc);
  *proc = nullptr;
  // A program that has just ended is only collected; one still running is killed.
  if (!owned->ended && TPROC_checkExitCode(owned.get()) == 0) TPROC_kill(owned.get());
  return 0;
}
