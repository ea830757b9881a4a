#pragma once
// Runs the fake QOR (testkit/fake_qor.cpp) as a child process for a test.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace testkit {

class FakeQorProcess {
 public:
  FakeQorProcess() = default;
  FakeQorProcess(const FakeQorProcess&) = delete;
  FakeQorProcess& operator=(const FakeQorProcess&) = delete;
  ~FakeQorProcess() {
    Stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // Starts program (a path) with args and --log; true once it printed its port.
  bool Start(const std::string& program, std::vector<std::string> args = {}) {
    char tmpl[] = "/tmp/fake_qor_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return false;
    dir_ = tmpl;
    log_ = dir_ + "/received.log";
    args.insert(args.begin(), program);
    args.push_back("--log");
    args.push_back(log_);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      pid_ = -1;
      return false;
    }
    FILE* f = fdopen(out[0], "r");
    char line[128] = {};
    const bool ok = f != nullptr && std::fgets(line, sizeof line, f) != nullptr &&
                    std::sscanf(line, "PORT %d", &port_) == 1;
    if (f != nullptr) std::fclose(f);
    return ok;
  }

  int Port() const { return port_; }
  std::string ConnectString(const std::string& host = "127.0.0.1") const {
    return "SOCKET,STREAM,CLIENT," + host + "," + std::to_string(port_);
  }

  // The lines of the received-message log.
  std::vector<std::string> Received() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The received lines of one message type.
  std::vector<std::string> Received(long type) const {
    std::vector<std::string> out;
    const std::string head = "type=" + std::to_string(type) + " ";
    for (const auto& l : Received()) {
      if (l.rfind(head, 0) == 0) out.push_back(l);
    }
    return out;
  }

  // Ends the process (SIGTERM) and gives its wait status, or -1 when none runs.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    return Wait();
  }
  // Stops or continues the process (SIGSTOP/SIGCONT): a stopped QOR reads nothing.
  void Pause(bool stop) {
    if (pid_ > 0) kill(pid_, stop ? SIGSTOP : SIGCONT);
  }
  // Waits for the process to end by itself.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string dir_;
  std::string log_;
};

}  // namespace testkit
