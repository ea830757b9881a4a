#pragma once
// A real OpenSMTPD (Debian's opensmtpd) for tests: in the foreground (`smtpd -d`) with a
// private configuration that listens on a loopback port and delivers every message, for
// any recipient, into a maildir of its own as the account nobody. It takes the envelope
// addresses only in angle brackets, as RFC 5321 wants. The delivered file begins with
// "Return-Path: <from>" and "Delivered-To: <to>". smtpd runs as root (it drops to its own
// accounts) and keeps its queue in /var/spool/smtpd; one runs at a time on a host, so a
// start waits while another one holds its control socket.
//
//   testkit::OpenSmtpd smtpd;
//   ASSERT_TRUE(smtpd.Start()) << smtpd.error();
//   ... send to 127.0.0.1:smtpd.port() ...
//   ASSERT_TRUE(smtpd.WaitForMessages(1));
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/smtp_sink.h"

extern char** environ;

namespace testkit {

class OpenSmtpd {
 public:
  OpenSmtpd() {
    char templ[] = "/tmp/vzk_smtpd_XXXXXX";
    if (mkdtemp(templ) != nullptr) dir_ = templ;
  }
  ~OpenSmtpd() {
    Stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  OpenSmtpd(const OpenSmtpd&) = delete;
  OpenSmtpd& operator=(const OpenSmtpd&) = delete;

  bool Start(long timeoutMs = 60000) {
    if (dir_.empty()) return Fail("no folder");
    // The delivering account (nobody) writes the maildir.
    chmod(dir_.c_str(), 0755);
    std::filesystem::create_directories(dir_ + "/mail");
    chmod((dir_ + "/mail").c_str(), 0777);
    // Another test's smtpd (of another build on the host) holds the one control socket for
    // a moment: wait for it within the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * timeoutMs);
    for (int attempt = 0; attempt < 5;) {
      port_ = UnusedPort(SOCK_STREAM);
      std::ofstream(dir_ + "/smtpd.conf", std::ios::trunc)
          << "table vusers { \"@\" = \"nobody\" }\n"
          << "listen on 127.0.0.1 port " << port_ << "\n"
          << "action \"sink\" maildir \"" << dir_ << "/mail\" virtual <vusers>\n"
          << "match from any for any action \"sink\"\n";
      std::vector<std::string> args = {"smtpd", "-d", "-f", dir_ + "/smtpd.conf"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t fa;
      posix_spawn_file_actions_init(&fa);
      const std::string out = dir_ + "/out.txt";
      posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&fa, 1, 2);
      const int rc = posix_spawnp(&pid_, "smtpd", &fa, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&fa);
      if (rc != 0) {
        pid_ = -1;
        return Fail("smtpd could not be started (is the opensmtpd package installed?)");
      }
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      while (std::chrono::steady_clock::now() < end) {
        if (SmtpGreets(port_)) return true;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Stop();
      if (ReadFile(dir_ + "/out.txt").find("control socket already listening") != std::string::npos &&
          std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        continue;
      }
      ++attempt;
    }
    return Fail("smtpd did not start listening: " + ReadFile(dir_ + "/out.txt"));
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
  std::string Output() const { return ReadFile(dir_ + "/out.txt"); }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/mail/new", ec)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  bool WaitForMessages(size_t count, long timeoutMs = 30000) const {
    return Eventually([&] { return Messages().size() >= count; }, timeoutMs, 20);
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
