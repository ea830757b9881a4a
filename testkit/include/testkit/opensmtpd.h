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
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/daemon_process.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/smtp_sink.h"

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
    const std::string out = dir_ + "/out.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * timeoutMs);
    for (int attempt = 0; attempt < 5;) {
      port_ = UnusedPort(SOCK_STREAM);
      std::ofstream(dir_ + "/smtpd.conf", std::ios::trunc)
          << "table vusers { \"@\" = \"nobody\" }\n"
          << "listen on 127.0.0.1 port " << port_ << "\n"
          << "action \"sink\" maildir \"" << dir_ << "/mail\" virtual <vusers>\n"
          << "match from any for any action \"sink\"\n";
      if (!smtpd_.Spawn({"smtpd", "-d", "-f", dir_ + "/smtpd.conf"}, out))
        return Fail("smtpd could not be started (is the opensmtpd package installed?)");
      if (smtpd_.WaitReady([&] { return SmtpGreets(port_); }, timeoutMs)) return true;
      smtpd_.Stop();
      // Another test's smtpd (of another build on the host) holds the one control socket:
      // start again once it has let it go.
      if (ReadFile(out).find("control socket already listening") != std::string::npos &&
          std::chrono::steady_clock::now() < deadline && Eventually([] { return !ControlSocketHeld(); }, timeoutMs, 50))
        continue;
      ++attempt;
    }
    return Fail("smtpd did not start listening: " + ReadFile(out));
  }

  void Stop() { smtpd_.Stop(); }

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
  // Whether an smtpd listens on the host's one control socket.
  static bool ControlSocketHeld() {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", "/var/run/smtpd.sock");
    const bool held = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return held;
  }

  std::string dir_;
  int port_ = 0;
  DaemonProcess smtpd_;
  std::string error_;
};

}  // namespace testkit
