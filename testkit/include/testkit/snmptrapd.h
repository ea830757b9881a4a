#pragma once
// A real snmptrapd of the test's own (Debian's snmptrapd): in the foreground on a loopback UDP
// port, with a private configuration ("disableAuthorization yes"), no MIBs, numeric object
// ids and strings in hex, writing one line per trap to a file:
//   TRAP a=<agent address> e=<enterprise> g=<generic> s=<specific> t=<time stamp> c=<community
//   text> v=<bindings, "oid = TYPE: value" separated by tabs; hex strings as "XX XX ... ">
//
//   testkit::Snmptrapd trapd;
//   ASSERT_TRUE(trapd.Start()) << trapd.error();
//   ... send to 127.0.0.1:trapd.port() ...
//   ASSERT_TRUE(trapd.WaitForTraps(1));
//   trapd.Traps()[0];
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/free_ports.h"
#include "testkit/install_tree.h"

extern char** environ;

namespace testkit {

class Snmptrapd {
 public:
  Snmptrapd() {
    char templ[] = "/tmp/vzk_trapd_XXXXXX";
    if (mkdtemp(templ) != nullptr) dir_ = templ;
  }
  ~Snmptrapd() {
    Stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  Snmptrapd(const Snmptrapd&) = delete;
  Snmptrapd& operator=(const Snmptrapd&) = delete;

  bool Start(long timeoutMs = 60000) {
    if (dir_.empty()) return Fail("no folder");
    std::ofstream(dir_ + "/snmptrapd.conf") << "disableAuthorization yes\n";
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = UnusedPort(SOCK_DGRAM);
      std::error_code ec;
      std::filesystem::remove(Log(), ec);
      // The state folder is its own, so that nothing of the host's snmp set-up is read.
      std::vector<std::string> args = {"snmptrapd", "-f", "-C", "-c", dir_ + "/snmptrapd.conf", "-Lf", Log(),
                                       "-On", "-Ox", "-m", "", "-M", dir_ + "/nomibs", "-p", dir_ + "/pid",
                                       "-F", "TRAP a=%a e=%N g=%w s=%q t=%T c=%P v=%v\n",
                                       "udp:127.0.0.1:" + std::to_string(port_)};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + dir_ + "/state", "SNMPCONFPATH=" + dir_};
      for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
      std::vector<char*> envp;
      for (auto& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      if (posix_spawnp(&pid_, "snmptrapd", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
        return Fail("snmptrapd could not be started (is the snmptrapd package installed?)");
      }
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      while (std::chrono::steady_clock::now() < end) {
        const std::string log = ReadFile(Log());
        if (log.find("NET-SNMP version") != std::string::npos) return true;
        if (log.find("couldn't open") != std::string::npos) break;  // the port was taken meanwhile
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      Stop();
    }
    return Fail("snmptrapd did not start listening: " + ReadFile(Log()));
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
  }

  int port() const { return port_; }
  const std::string& error() const { return error_; }
  std::string Log() const { return dir_ + "/traps.log"; }

  // The traps so far, oldest first, each on one line (snmptrapd breaks long hex strings
  // into lines of 16 bytes; those lines are joined to their trap).
  std::vector<std::string> Traps() const {
    std::vector<std::string> out;
    std::istringstream in(ReadFile(Log()));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("TRAP ", 0) == 0) {
        out.push_back(line);
      } else if (!out.empty() && !line.empty()) {
        if (out.back().back() != ' ') out.back() += ' ';
        out.back() += line;
      }
    }
    return out;
  }
  bool WaitForTraps(size_t count, long timeoutMs = 30000) const {
    return Eventually([&] { return Traps().size() >= count; }, timeoutMs, 20);
  }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace testkit
