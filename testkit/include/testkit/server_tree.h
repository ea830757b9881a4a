#pragma once
// A temporary installation tree (bin/, cfg/, log/) with its own registry, event log and
// unit folder, and runs of the real server program inside it.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tsl/cfg.h"
#include "vzk/os/process.h"

namespace fs = std::filesystem;

inline std::string ServerProgram() { return std::string(VZK_TEST_BIN_DIR) + "/../root/bin/vzkqornt"; }

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ServerTree {
 public:
  ServerTree() {
    char templ[] = "/tmp/tqor_server_XXXXXX";
    root_ = mkdtemp(templ);
    for (const char* d : {"bin", "cfg", "log", "reg", "units"}) fs::create_directories(root_ + "/" + d);
    setenv("VZK_REGISTRY_SYSTEM", (root_ + "/reg/system.cfg").c_str(), 1);
    setenv("VZK_REGISTRY_USER", (root_ + "/reg/user.cfg").c_str(), 1);
    setenv("VZK_SYSTEMD_UNIT_DIR", (root_ + "/units").c_str(), 1);
    setenv("VZK_EVENTLOG_FILE", (root_ + "/events.txt").c_str(), 1);
    // The log goes to log/ beside bin/, the working directory of the server.
    Long("LOGFILE/DEFAULT", "LOGGING", 1);
    String("LOGFILE/DEFAULT", "PATH", "../log");
  }
  ~ServerTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }
  std::string cfgPath() const { return root_ + "/cfg/vzkscom.cfg"; }
  std::string log() const { return ReadAll(root_ + "/log/QOR.log"); }
  std::string events() const { return ReadAll(root_ + "/events.txt"); }

  void String(const char* parent, const char* name, const std::string& value) {
    HCFG h = TSL_CfgOpen(cfgPath().c_str(), TSL_CFG_READWRITE);
    TSL_CfgWrite(h, parent, name, T_STRING, static_cast<long>(value.size() + 1), value.c_str());
    TSL_CfgClose(h);
  }
  void Long(const char* parent, const char* name, int32_t value) {
    HCFG h = TSL_CfgOpen(cfgPath().c_str(), TSL_CFG_READWRITE);
    TSL_CfgWrite(h, parent, name, T_LONG, 4, &value);
    TSL_CfgClose(h);
  }
  void Listener(const std::string& name, const std::string& cs) {
    String(("LISTENERS/" + name).c_str(), "ConnectString", cs);
  }

  // Starts the program with args in bin/ (its output into out.txt).
  vzk::os::Process Start(std::vector<std::string> args, const std::string& program = ServerProgram()) {
    vzk::os::SpawnSpec spec;
    spec.argv = {program};
    for (auto& a : args) spec.argv.push_back(a);
    spec.stdinPath = "/dev/null";
    spec.stdoutPath = root_ + "/out.txt";
    const auto cwd = fs::current_path();
    fs::current_path(root_ + "/bin");
    vzk::os::Process p;
    vzk::os::Spawn(spec, p);
    fs::current_path(cwd);
    return p;
  }
  std::string output() const { return ReadAll(root_ + "/out.txt"); }

  // Runs the program to its end; the exit status, or -1 when it had to be killed.
  int Run(std::vector<std::string> args, long timeoutMs = 60000) {
    auto p = Start(std::move(args));
    return Finish(p, timeoutMs);
  }
  static int Finish(vzk::os::Process& p, long timeoutMs) {
    int st = 0;
    if (p.Wait(timeoutMs, &st) != 0) {
      p.Signal(SIGKILL);
      p.Wait(-1, &st);
      return -1;
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  // Waits until the log holds text.
  bool WaitForLog(const std::string& text, long timeoutMs = 20000) const {
    for (long t = 0; t < timeoutMs; t += 50) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string root_;
};
