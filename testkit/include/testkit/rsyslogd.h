#pragma once
// A real rsyslogd of the test's own: in the foreground with its own configuration, pid file
// and work folder, reading a private Unix socket (imuxsock) and writing every message to a
// file (omfile), one line per message: its severity ("err", "warning", "info" ...), a blank,
// its tag and its text. Point VZK_EVENTLOG_SOCKET at socket() to send it events.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testkit {

class Rsyslogd {
 public:
  Rsyslogd() = default;
  Rsyslogd(const Rsyslogd&) = delete;
  Rsyslogd& operator=(const Rsyslogd&) = delete;
  ~Rsyslogd() {
    Stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // Starts the daemon; true once its socket is there.
  bool Start(long timeoutMs = 30000) {
    char tmpl[] = "/tmp/rsyslogd_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return false;
    dir_ = tmpl;
    socket_ = dir_ + "/log.sock";
    messages_ = dir_ + "/messages";
    const std::string conf = dir_ + "/rsyslog.conf";
    std::ofstream(conf) << "global(workDirectory=\"" << dir_ << "\")\n"
                        << "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
                        << "input(type=\"imuxsock\" Socket=\"" << socket_ << "\")\n"
                        << "template(name=\"vzk\" type=\"string\" string=\"%syslogseverity-text% %syslogtag%%msg%\\n\")\n"
                        << "*.* action(type=\"omfile\" file=\"" << messages_ << "\" template=\"vzk\")\n";
    std::vector<std::string> args = {"rsyslogd", "-n", "-f", conf, "-i", dir_ + "/rsyslogd.pid"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, (dir_ + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawnp(&pid_, "rsyslogd", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      pid_ = -1;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    struct stat st {};
    while (std::chrono::steady_clock::now() < deadline) {
      if (::stat(socket_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  const std::string& socket() const { return socket_; }
  std::string messages() const {
    std::ifstream in(messages_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The first line of the output file that holds text, waiting for it.
  std::string WaitForLine(const std::string& text, long timeoutMs = 30000) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      std::istringstream in(messages());
      for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) return line;
      if (std::chrono::steady_clock::now() >= deadline) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  pid_t pid_ = -1;
  std::string dir_;
  std::string socket_;
  std::string messages_;
};

}  // namespace testkit
