#pragma once
// Accounts and groups of this host made for a test with useradd, groupadd and gpasswd (the
// tests run as root) and removed again when the object goes.
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testkit/run_program.h"

namespace testkit {

class HostAccounts {
 public:
  HostAccounts() = default;
  HostAccounts(const HostAccounts&) = delete;
  HostAccounts& operator=(const HostAccounts&) = delete;
  ~HostAccounts() {
    for (auto it = users_.rbegin(); it != users_.rend(); ++it) Retry({"userdel", "-r", "-f", *it});
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) Retry({"groupdel", *it});
  }

  // A name no account of the host has: prefix, then random letters (at most 16 characters).
  static std::string UniqueName(const std::string& prefix) {
    static std::mt19937 rng(static_cast<unsigned>(getpid()) * 2654435761u ^
                            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string name = prefix;
    while (name.size() < 12) name += static_cast<char>('a' + rng() % 26);
    return name;
  }

  // A user with a home folder and a group of its own name (the Debian default). Names that
  // the name service keeps for domain accounts ("DOM\\user", "user@DOM") are allowed.
  bool AddUser(const std::string& name) {
    if (Retry({"useradd", "--badname", "-m", "-s", "/bin/sh", name}) != 0) return false;
    users_.push_back(name);
    return true;
  }
  bool AddGroup(const std::string& name) {
    if (Retry({"groupadd", name}) != 0) return false;
    groups_.push_back(name);
    return true;
  }
  bool AddToGroup(const std::string& user, const std::string& group) {
    return Retry({"gpasswd", "-a", user, group}) == 0;
  }

 private:
  // The account tools refuse while another process holds the password files' lock; other
  // tests of the machine add accounts too.
  static int Retry(const std::vector<std::string>& args) {
    ProgramResult r;
    for (int i = 0; i < 100; ++i) {
      r = RunProgram(args);
      if (r.status == 0) return 0;
      if (r.err.find("lock") == std::string::npos && r.err.find("try again") == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return r.status == 0 ? 0 : (r.status == -1 ? -1 : r.status);
  }

  std::vector<std::string> users_;
  std::vector<std::string> groups_;
};

}  // namespace testkit
