#pragma once
// A real SMTP server for tests: Debian's exim4 in the foreground (-bdf) with a private
// configuration on a loopback port of its own, delivering every message it takes into a
// maildir in its own folder, with the envelope added as headers (Return-path: the MAIL FROM,
// Envelope-to: every RCPT TO of the message). Optionally STARTTLS with a certificate made by
// `openssl req -x509` for 127.0.0.1, and AUTH PLAIN and LOGIN for one account, offered only
// inside TLS (or, to test a client, also without it). Recipients listed in `refuse` are
// refused at RCPT with 550.
//
//   testkit::EximSink sink;                       // or EximSink(options)
//   ASSERT_TRUE(sink.Start()) << sink.error();
//   ... send to 127.0.0.1:sink.port() ...
//   ASSERT_TRUE(sink.WaitForMessages(1));
//   const std::string file = sink.Messages()[0];  // the message as delivered
//
// exim gives up root for a private configuration and runs as its own user, so the test runs
// as root and the folder belongs to that user. Passwords must not hold "$", "{", "}" or "\".
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/free_ports.h"
#include "testkit/run_program.h"

namespace testkit {

class EximSink {
 public:
  struct Options {
    bool tls = false;
    std::string account;   // not empty: AUTH for this account
    std::string password;
    bool authWithoutTls = false;  // offer AUTH on a plain connection too
    std::vector<std::string> refuse;
  };

  EximSink() : EximSink(Options()) {}
  explicit EximSink(Options o) : o_(std::move(o)) {
    char templ[] = "/tmp/vzk_exim_XXXXXX";
    dir_ = mkdtemp(templ);
  }
  ~EximSink() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  EximSink(const EximSink&) = delete;
  EximSink& operator=(const EximSink&) = delete;

  bool Start(long timeoutMs = 30000) {
    if (geteuid() != 0) return Fail("exim runs a private configuration only for root");
    const passwd* pw = getpwnam("Debian-exim");
    if (pw == nullptr) return Fail("no user Debian-exim: is exim4-daemon-light installed?");
    for (const char* d : {"spool", "log", "mail"}) std::filesystem::create_directories(dir_ + "/" + d);
    if (o_.tls) {
      const ProgramResult r = RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                          dir_ + "/key.pem", "-out", dir_ + "/cert.pem", "-days", "2", "-subj",
                                          "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
      if (r.status != 0) return Fail("openssl req failed: " + r.err);
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = 0;
      for (int i = 0; i < 200 && port_ == 0; ++i) {
        const int p = FreePortTriple();
        if (p > 0) port_ = p;
      }
      if (port_ == 0) return Fail("no free port");
      WriteConfig();
      if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) return Fail("chown failed");
      for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
        if (e.path().filename() != "exim.conf" && ::lchown(e.path().c_str(), pw->pw_uid, pw->pw_gid) != 0)
          return Fail("chown failed");
      if (!Spawn()) return Fail("exim4 could not be started");
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      while (std::chrono::steady_clock::now() < end) {
        if (MainLog().find("listening for SMTP on [127.0.0.1]:" + std::to_string(port_)) != std::string::npos)
          return true;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
          pid_ = -1;
          break;  // the port was taken meanwhile, or the configuration is refused
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      Stop();
    }
    return Fail("exim4 did not start listening: " + MainLog() + ReadAll(dir_ + "/log/paniclog") + ReadAll(dir_ + "/out.txt"));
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
  const std::string& dir() const { return dir_; }
  std::string caFile() const { return dir_ + "/cert.pem"; }
  std::string MainLog() const { return ReadAll(dir_ + "/log/mainlog"); }

  // The files of the messages delivered so far, oldest first.
  std::vector<std::string> Messages() const {
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/mail/new", ec))
      files.emplace_back(e.last_write_time(ec), e.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.second);
    return out;
  }
  bool WaitForMessages(size_t count, long timeoutMs = 30000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (Messages().size() >= count) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  void WriteConfig() const {
    const std::string conf = dir_ + "/exim.conf";
    std::ofstream c(conf, std::ios::trunc);
    c << "primary_hostname = sink.test\n"
      << "keep_environment =\n"
      << "spool_directory = " << dir_ << "/spool\n"
      << "log_file_path = " << dir_ << "/log/%slog\n"
      << "pid_file_path = " << dir_ << "/exim.pid\n"
      << "daemon_smtp_ports = " << port_ << "\n"
      << "local_interfaces = 127.0.0.1\n"
      << "host_lookup =\n"
      << "rfc1413_hosts =\n"
      << "acl_smtp_rcpt = acl_rcpt\n";
    if (o_.tls) {
      c << "tls_advertise_hosts = *\n"
        << "tls_certificate = " << dir_ << "/cert.pem\n"
        << "tls_privatekey = " << dir_ << "/key.pem\n";
    } else {
      c << "tls_advertise_hosts =\n";
    }
    c << "begin acl\nacl_rcpt:\n";
    for (const auto& r : o_.refuse) c << "  deny recipients = " << r << "\n";
    c << "  accept\n"
      << "begin routers\nall:\n  driver = accept\n  transport = maildir\n"
      << "begin transports\nmaildir:\n  driver = appendfile\n  directory = " << dir_ << "/mail\n"
      << "  maildir_format\n  envelope_to_add\n  return_path_add\n  batch_max = 100\n  user = Debian-exim\n";
    if (!o_.account.empty()) {
      const std::string advertise = o_.authWithoutTls ? "true" : "${if def:tls_in_cipher}";
      c << "begin authenticators\n"
        << "plain:\n  driver = plaintext\n  public_name = PLAIN\n  server_prompts = :\n"
        << "  server_condition = ${if and {{eq{$auth2}{" << o_.account << "}}{eq{$auth3}{" << o_.password << "}}}}\n"
        << "  server_advertise_condition = " << advertise << "\n  server_set_id = $auth2\n"
        << "login:\n  driver = plaintext\n  public_name = LOGIN\n  server_prompts = Username:: : Password::\n"
        << "  server_condition = ${if and {{eq{$auth1}{" << o_.account << "}}{eq{$auth2}{" << o_.password << "}}}}\n"
        << "  server_advertise_condition = " << advertise << "\n  server_set_id = $auth1\n";
    }
    c.close();
    // exim reads a private configuration only when root owns it and nobody else may write it.
    ::chmod(conf.c_str(), 0644);
  }

  bool Spawn() {
    const std::string conf = dir_ + "/exim.conf", out = dir_ + "/out.txt";
    std::vector<std::string> args = {"exim4", "-C", conf, "-bdf"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const int rc = posix_spawnp(&pid_, "exim4", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  Options o_;
  std::string dir_, error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// The fields of a delivered message as Python's email package reads them, one "name\tvalue"
// line each (the value's line breaks as "\n"): return-path, envelope-to (comma-separated),
// from, to, cc, bcc, subject, date, message-id, content-type, charset, cte, body (the decoded
// text), header-lines (the number of physical Subject lines). Missing headers read "<none>".
inline std::string MailFieldsScript() {
  return R"PY(
import email, email.policy, sys
raw = open(sys.argv[1], 'rb').read()
m = email.message_from_bytes(raw, policy=email.policy.default)
def put(k, v):
    print(k + '\t' + ('<none>' if v is None else str(v)).replace('\\', '\\\\').replace('\n', '\\n'))
put('return-path', m['Return-path'])
put('envelope-to', ','.join(a.strip() for a in str(m['Envelope-to']).split(',')) if m['Envelope-to'] else None)
for h in ('From', 'To', 'Cc', 'Bcc', 'Subject', 'Date', 'Message-ID', 'Content-Transfer-Encoding'):
    put(h.lower(), m[h])
put('content-type', m.get_content_type())
put('charset', m.get_content_charset())
put('body', m.get_content())
head = raw.split(b'\n\n', 1)[0].split(b'\r\n\r\n', 1)[0]
put('subject-lines', sum(1 for l in head.replace(b'\r\n', b'\n').split(b'\n') if l.lower().startswith(b'subject:')))
)PY";
}

// Those fields of the message in `file`, read by Debian's python3 (not another one on PATH),
// with "\n" and "\\" turned back; "error" holds what went wrong when the script failed.
inline std::map<std::string, std::string> MailFields(const std::string& file) {
  std::map<std::string, std::string> out;
  const ProgramResult r = RunProgram({"/usr/bin/python3", "-c", MailFieldsScript(), file});
  if (r.status != 0) {
    out["error"] = r.err;
    return out;
  }
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string v;
    const std::string raw = line.substr(tab + 1);
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        v += raw[i + 1] == 'n' ? '\n' : raw[i + 1];
        ++i;
      } else {
        v += raw[i];
      }
    }
    out[line.substr(0, tab)] = v;
  }
  return out;
}

}  // namespace testkit
