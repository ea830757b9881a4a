#pragma once
// A real SMTP server for tests: Debian's aiosmtpd on a loopback port of its own, delivering
// every message it takes into a maildir in its own folder with the envelope added as the
// headers X-MailFrom and X-RcptTo. Plain, it is the package's own command line
// (`python3 -m aiosmtpd -n -l 127.0.0.1:<port> -c aiosmtpd.handlers.Mailbox <maildir>`).
// With options it is an aiosmtpd controller in a script: STARTTLS with a certificate made
// by `openssl req -x509` for 127.0.0.1, AUTH PLAIN and LOGIN for one account (offered only
// inside TLS unless authWithoutTls), recipients in `refuse` refused at RCPT with 550; it
// writes what happened to Log() ("AUTH PLAIN mailer accepted tls=yes", "rejected RCPT <x>",
// "DATA tls=yes", "QUIT").
//
//   testkit::SmtpSink sink;                       // or SmtpSink(options)
//   ASSERT_TRUE(sink.Start()) << sink.error();
//   ... send to 127.0.0.1:sink.port() ...
//   ASSERT_TRUE(sink.WaitForMessages(1));
//   const std::string file = sink.Messages()[0];  // the message as delivered
//
// Debian's python3 runs it (/usr/bin/python3): another python3 on PATH lacks the package.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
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

inline constexpr const char* kDebianPython = "/usr/bin/python3";

// Whether an SMTP server on the loopback port answers with its 220 greeting.
inline bool SmtpGreets(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    pollfd p{fd, POLLIN, 0};
    char buf[512];
    if (poll(&p, 1, 5000) == 1) {
      const ssize_t n = read(fd, buf, sizeof buf);
      ok = n >= 3 && std::string(buf, 3) == "220";
    }
    (void)!write(fd, "QUIT\r\n", 6);
  }
  close(fd);
  return ok;
}

class SmtpSink {
 public:
  struct Options {
    bool tls = false;
    std::string account;  // not empty: AUTH for this account
    std::string password;
    bool authWithoutTls = false;  // offer AUTH on a plain connection too
    std::vector<std::string> refuse;
  };

  SmtpSink() : SmtpSink(Options()) {}
  explicit SmtpSink(Options o) : o_(std::move(o)) {
    char templ[] = "/tmp/vzk_smtp_XXXXXX";
    dir_ = mkdtemp(templ);
  }
  ~SmtpSink() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  bool Start(long timeoutMs = 60000) {
    if (o_.tls) {
      const ProgramResult r = RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                          dir_ + "/key.pem", "-out", dir_ + "/cert.pem", "-days", "2", "-subj",
                                          "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
      if (r.status != 0) return Fail("openssl req failed: " + r.err);
    }
    const bool plain = !o_.tls && o_.account.empty() && o_.refuse.empty();
    if (!plain) WriteScript();
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreePortTriple();
      if (port_ == 0) return Fail("no free port");
      std::vector<std::string> args;
      if (plain) {
        args = {kDebianPython, "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(port_), "-c",
                "aiosmtpd.handlers.Mailbox", dir_ + "/mail"};
      } else {
        args = {kDebianPython, dir_ + "/sink.py", std::to_string(port_), dir_};
      }
      if (!Spawn(args)) return Fail("aiosmtpd could not be started");
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      while (std::chrono::steady_clock::now() < end) {
        if (Greets()) return true;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
          pid_ = -1;
          break;  // the port was taken meanwhile
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Stop();
    }
    return Fail("aiosmtpd did not start listening: " + ReadAll(dir_ + "/out.txt"));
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
  std::string Log() const { return ReadAll(dir_ + "/log.txt"); }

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
  // Waits until the log holds `text`.
  bool WaitForLog(const std::string& text, long timeoutMs = 30000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (Log().find(text) != std::string::npos) return true;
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

  bool Greets() const { return SmtpGreets(port_); }

  // Python literals of the options.
  static std::string Py(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
      if (c == '\\' || c == '\'') out += '\\';
      out += c;
    }
    return out + "'";
  }

  void WriteScript() const {
    std::ofstream s(dir_ + "/sink.py", std::ios::trunc);
    std::string refuse = "{";
    for (const auto& r : o_.refuse) refuse += Py(r) + ",";
    refuse += "}";
    s << "import signal, ssl, sys, threading\n"
      << "from aiosmtpd.controller import Controller\n"
      << "from aiosmtpd.handlers import Mailbox\n"
      << "from aiosmtpd.smtp import AuthResult, LoginPassword\n"
      << "port, folder = int(sys.argv[1]), sys.argv[2]\n"
      << "TLS, ACCOUNT, PASSWORD = " << (o_.tls ? "True" : "False") << ", " << Py(o_.account) << ", "
      << Py(o_.password) << "\n"
      << "REFUSE = set(" << (o_.refuse.empty() ? "" : refuse) << ")\n"
      << "AUTH_WITHOUT_TLS = " << (o_.authWithoutTls ? "True" : "False") << "\n"
      << R"PY(
def log(line):
    with open(folder + '/log.txt', 'a') as f:
        f.write(line + '\n')

def tls(session):
    return 'yes' if session.ssl is not None else 'no'

class Sink(Mailbox):
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in REFUSE:
            log('rejected RCPT <%s>' % address)
            return '550 5.1.1 <%s>: recipient refused' % address
        envelope.rcpt_tos.append(address)
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        log('DATA tls=%s' % tls(session))
        return await super().handle_DATA(server, session, envelope)
    async def handle_QUIT(self, server, session, envelope):
        log('QUIT')
        return '221 Bye'

def authenticate(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == ACCOUNT
          and auth_data.password.decode() == PASSWORD)
    user = auth_data.login.decode(errors='replace') if isinstance(auth_data, LoginPassword) else '?'
    log('AUTH %s %s %s tls=%s' % (mechanism, user, 'accepted' if ok else 'refused', tls(session)))
    return AuthResult(success=ok, handled=False)

kwargs = {}
if TLS:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(folder + '/cert.pem', folder + '/key.pem')
    kwargs.update(tls_context=context, require_starttls=True)
if ACCOUNT:
    kwargs.update(authenticator=authenticate, auth_require_tls=not AUTH_WITHOUT_TLS)
controller = Controller(Sink(folder + '/mail'), hostname='127.0.0.1', port=port, **kwargs)
controller.start()
done = threading.Event()
signal.signal(signal.SIGTERM, lambda *a: done.set())
done.wait()
controller.stop()
)PY";
  }

  bool Spawn(const std::vector<std::string>& args) {
    const std::string out = dir_ + "/out.txt";
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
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
// line each (the value's line breaks as "\n"): mail-from and rcpt-to (the envelope, the
// recipients comma-separated), from, to, cc, bcc, subject, date, message-id, content-type,
// charset, cte, body (the decoded text), subject-lines (the number of physical Subject lines).
// Missing headers read "<none>".
inline std::string MailFieldsScript() {
  return R"PY(
import email, email.policy, sys
raw = open(sys.argv[1], 'rb').read()
m = email.message_from_bytes(raw, policy=email.policy.default)
def put(k, v):
    print(k + '\t' + ('<none>' if v is None else str(v)).replace('\\', '\\\\').replace('\n', '\\n'))
put('mail-from', m['X-MailFrom'])
put('rcpt-to', ','.join(a.strip() for a in str(m['X-RcptTo']).split(',')) if m['X-RcptTo'] else None)
for h in ('From', 'To', 'Cc', 'Bcc', 'Subject', 'Date', 'Message-ID', 'Content-Transfer-Encoding'):
    put(h.lower(), m[h])
put('content-type', m.get_content_type())
put('charset', m.get_content_charset())
put('body', m.get_content())
head = raw.split(b'\n\n', 1)[0].split(b'\r\n\r\n', 1)[0]
put('subject-lines', sum(1 for l in head.replace(b'\r\n', b'\n').split(b'\n') if l.lower().startswith(b'subject:')))
)PY";
}

// Those fields of the message in `file`, with "\n" and "\\" turned back; "error" holds what
// went wrong when the script failed.
inline std::map<std::string, std::string> MailFields(const std::string& file) {
  std::map<std::string, std::string> out;
  const ProgramResult r = RunProgram({kDebianPython, "-c", MailFieldsScript(), file});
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
