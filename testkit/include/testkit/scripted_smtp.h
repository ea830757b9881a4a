#pragma once
// An SMTP server that the test plays: it listens on a loopback port, greets (or stays
// silent), and answers every command line of a client with what the test's script returns
// for it, keeping every line it received. After an answer to DATA that begins with "354" it
// takes the message up to the line ".", keeps it as one entry "<message>" followed by its
// lines, and asks the script for the answer to "<end of data>". A script that returns no
// value for a command never answers it: the connection stays open and silent.
//
//   testkit::ScriptedSmtp smtp([](const std::string& c) -> std::optional<std::string> {
//     if (c.rfind("EHLO", 0) == 0) return "250-scripted.test\r\n250 AUTH PLAIN";
//     return "250 ok";
//   });
//   ... connect to 127.0.0.1:smtp.port() ...
//   smtp.received();  // {"EHLO host", "MAIL FROM:<a@b>", ...}
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

class ScriptedSmtp {
 public:
  using Script = std::function<std::optional<std::string>(const std::string& command)>;

  explicit ScriptedSmtp(Script script, std::optional<std::string> greeting = std::string("220 scripted.test ESMTP"))
      : script_(std::move(script)), greeting_(std::move(greeting)) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0) return;
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedSmtp() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) close(listen_);
  }
  ScriptedSmtp(const ScriptedSmtp&) = delete;
  ScriptedSmtp& operator=(const ScriptedSmtp&) = delete;

  int port() const { return port_; }
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> g(mu_);
    return lines_;
  }
  // Replies (and the greeting) go out exactly as the script gives them, without a CRLF
  // added to each line: a reply can then end in the middle of a line.
  void SetRaw(bool raw) { raw_ = raw; }
  int connections() {
    std::lock_guard<std::mutex> g(mu_);
    return connections_;
  }

 private:
  void Keep(const std::string& line) {
    std::lock_guard<std::mutex> g(mu_);
    lines_.push_back(line);
  }
  bool Send(int fd, const std::string& reply) {
    if (raw_) return ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
    std::string out;
    size_t at = 0;
    for (;;) {
      const size_t nl = reply.find("\r\n", at);
      out += reply.substr(at, nl == std::string::npos ? std::string::npos : nl - at) + "\r\n";
      if (nl == std::string::npos) break;
      at = nl + 2;
    }
    return ::send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
  }
  // The next line from the client, false when it closed or the test ends.
  bool Line(int fd, std::string* buffer, std::string* line) {
    for (;;) {
      const size_t nl = buffer->find('\n');
      if (nl != std::string::npos) {
        *line = buffer->substr(0, nl);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        buffer->erase(0, nl + 1);
        return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (stop_) return false;
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      buffer->append(buf, static_cast<size_t>(n));
    }
  }
  void Serve(int fd) {
    {
      std::lock_guard<std::mutex> g(mu_);
      ++connections_;
    }
    bool silent = !greeting_.has_value() || !Send(fd, *greeting_);
    std::string buffer, line;
    while (Line(fd, &buffer, &line)) {
      Keep(line);
      if (silent) continue;
      std::optional<std::string> reply = script_(line);
      if (!reply) {
        silent = true;
        continue;
      }
      if (!Send(fd, *reply)) return;
      if (line == "QUIT") return;
      if (line == "DATA" && reply->rfind("354", 0) == 0) {
        std::string message = "<message>";
        while (Line(fd, &buffer, &line) && line != ".") message += line + "\n";
        Keep(message);
        reply = script_("<end of data>");
        if (!reply) {
          silent = true;
          continue;
        }
        if (!Send(fd, *reply)) return;
      }
    }
  }
  void Run() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Serve(fd);
      close(fd);
    }
  }

  Script script_;
  std::optional<std::string> greeting_;
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> raw_{false};
  std::mutex mu_;
  std::vector<std::string> lines_;
  int connections_ = 0;
};

}  // namespace testkit
