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
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/daemon_process.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"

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
      if (!trapd_.Spawn({"snmptrapd", "-f", "-C", "-c", dir_ + "/snmptrapd.conf", "-Lf", Log(), "-On", "-Ox", "-m", "",
                         "-M", dir_ + "/nomibs", "-p", dir_ + "/pid", "-F",
                         "TRAP a=%a e=%N g=%w s=%q t=%T c=%P v=%v\n", "udp:127.0.0.1:" + std::to_string(port_)},
                        {}, {"SNMP_PERSISTENT_DIR=" + dir_ + "/state", "SNMPCONFPATH=" + dir_}))
        return Fail("snmptrapd could not be started (is the snmptrapd package installed?)");
      if (trapd_.WaitReady([&] { return ReadFile(Log()).find("NET-SNMP version") != std::string::npos; },
                           // the port was taken meanwhile
                           [&] { return ReadFile(Log()).find("couldn't open") != std::string::npos; }, timeoutMs))
        return true;
      trapd_.Stop();
    }
    return Fail("snmptrapd did not start listening: " + ReadFile(Log()));
  }

  void Stop() { trapd_.Stop(); }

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
  DaemonProcess trapd_;
  std::string error_;
};

}  // namespace testkit
