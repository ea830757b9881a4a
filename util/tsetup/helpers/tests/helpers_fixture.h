#pragma once
// What the helpers' tests share: the status stack read as entries, registry hives in a
// private folder, and a child process that runs code as another account.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "setup_helpers.h"
#include "testkit/host_tools.h"
#include "tsl/status.h"

namespace helpers_test {

struct Status {
  long location;
  long rc;
  std::string text;
};

// The stack's entries, newest first; the stack is emptied.
inline std::vector<Status> TakeStatus() {
  std::vector<Status> out;
  for (const TSL_STATUS& s : tsl::StatusEntries()) out.push_back({s.location, s.rc, s.text});
  TSL_ResetStatus(0);
  return out;
}

inline std::string Texts(const std::vector<Status>& s) {
  std::string out;
  for (const Status& e : s) out += std::to_string(e.location) + " rc=" + std::to_string(e.rc) + " " + e.text + "\n";
  return out;
}

// The multi-string as its names.
inline std::vector<std::string> Names(const char* list) {
  std::vector<std::string> out;
  for (const char* p = list; p != nullptr && *p != '\0'; p += std::char_traits<char>::length(p) + 1) out.emplace_back(p);
  return out;
}

// The system and user hives of the registry layer in a private folder for the test's life.
class PrivateHives {
 public:
  PrivateHives() : dir_("tsetup_helpers") {
    setenv("VZK_REGISTRY_SYSTEM", (dir_.path() + "/system.cfg").c_str(), 1);
    setenv("VZK_REGISTRY_USER", (dir_.path() + "/user.cfg").c_str(), 1);
  }
  ~PrivateHives() {
    unsetenv("VZK_REGISTRY_SYSTEM");
    unsetenv("VZK_REGISTRY_USER");
  }
  const std::string& dir() const { return dir_.path(); }

 private:
  testkit::TempDir dir_;
};

// Runs fn in a child process that has taken the account's groups, group and user id; the
// child's exit status is fn's result (0 to 255), -1 when the change of account failed.
inline int AsAccount(const std::string& user, const std::function<int()>& fn) {
  const passwd* pw = getpwnam(user.c_str());
  if (pw == nullptr) return -1;
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (initgroups(user.c_str(), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(255);
    _exit(fn() & 0xFF);
  }
  int st = 0;
  if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st)) return -1;
  return WEXITSTATUS(st) == 255 ? -1 : WEXITSTATUS(st);
}

}  // namespace helpers_test
