#pragma once
// A network of a test's own: a GoogleTest case runs itself again, alone, inside a private
// network namespace (unshare -n; without root a user namespace maps the caller), where fixed
// ports and broadcasts meet nobody else's. Inside, the loopback is brought up and given the
// host's own addresses, which a broadcast to "every local address" asks.
//
//   TEST(Suite, Case) {
//     if (!testkit::InPrivateNetwork()) return testkit::RunCaseInPrivateNetwork();
//     ...                                   // the case proper, in the namespace
//   }
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "vzk/os/process.h"

namespace testkit {

inline constexpr const char* kPrivateNetworkVariable = "VZK_TEST_PRIVATE_NETWORK";

inline bool InPrivateNetwork() { return std::getenv(kPrivateNetworkVariable) != nullptr; }

namespace private_network_detail {

inline std::string Tool(const char* name, std::initializer_list<const char*> dirs) {
  for (const char* d : dirs) {
    const std::string p = std::string(d) + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return name;
}

inline bool Run(const std::vector<std::string>& argv) {
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  vzk::os::Process p;
  if (vzk::os::Spawn(spec, p) != 0) return false;
  int st = 0;
  return p.Wait(30000, &st) == 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace private_network_detail

// In the namespace: the loopback up, a default route along it, and the host name's
// addresses on it. False when the loopback could not be brought up.
inline bool PrepareNetwork() {
  using private_network_detail::Run;
  const std::string ip = private_network_detail::Tool("ip", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
  if (!Run({ip, "link", "set", "lo", "up"})) return false;
  Run({ip, "route", "add", "default", "dev", "lo"});
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0) return true;
  for (addrinfo* a = res; a != nullptr; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
    if (std::strncmp(text, "127.", 4) != 0) Run({ip, "addr", "add", std::string(text) + "/32", "dev", "lo"});
  }
  freeaddrinfo(res);
  return true;
}

// Runs the current case again in a namespace of its own and fails when it failed there.
// filesOnly: host names come from /etc/hosts alone (a private mount namespace binds an
// nsswitch.conf that says so; needs root), so that a look-up of a name-less address fails at
// once instead of waiting for a name server the namespace cannot reach.
inline void RunCaseInPrivateNetwork(bool filesOnly = false, long timeoutMs = 240000) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string unshare = private_network_detail::Tool("unshare", {"/usr/bin", "/bin"});
  std::vector<std::string> argv = {unshare, geteuid() == 0 ? "-n" : "-rn"};
  const std::string nsswitch = "/tmp/vzk_nsswitch_" + std::to_string(getpid()) + ".conf";
  if (filesOnly) {
    if (FILE* f = std::fopen(nsswitch.c_str(), "w")) {
      std::fputs("hosts: files\n", f);
      std::fclose(f);
    }
    argv.insert(argv.end(), {"-m", "/bin/sh", "-c", "mount --bind \"$0\" /etc/nsswitch.conf && exec \"$@\"", nsswitch});
  }
  argv.insert(argv.end(), {self, "--gtest_filter=" + name});
  setenv(kPrivateNetworkVariable, "1", 1);
  const ProgramResult r = RunProgram(argv, timeoutMs);
  unsetenv(kPrivateNetworkVariable);
  if (filesOnly) std::remove(nsswitch.c_str());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out << r.err;
}

}  // namespace testkit
