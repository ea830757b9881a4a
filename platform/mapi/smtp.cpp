/*
 * Speaks SMTP as a client, to test a logon or to send one message. Connection owns the socket and
 * the TLS state and turns bytes into replies; Session drives it through greeting, EHLO and, with
 * an account, STARTTLS and AUTH. SmtpSend then runs MAIL, RCPT and DATA over the open session. The
 * socket does not block: an operation that cannot go on waits in poll until its deadline. Failures
 * come back as a VZKMAPI code, with a sentence in why.
 */
#include "vzk/mapi/smtp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "vzk/mapi/mapi.h"

namespace vzk::mapi {

namespace {

using Clock = std::chrono::steady_clock;

// These two bounds keep a server that never ends its line or its reply from filling memory.
constexpr size_t kMaxReplyLine = 4096;
constexpr int kMaxReplyLines = 200;

void Set(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
}

std::string Base64(const std::string& in) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends: 5 bytes need 4 * 2 + 1 = 9. The resize below cuts the NUL off again.
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

void Wipe(std::string& s) {
  // explicit_bzero is used because a plain memset before the string is dropped may be optimised
  // away.
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

std::string OpenSslError() {
  // Takes the oldest queued error and drops the rest, so that they do not turn up in the message
  // of a later failure.
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return "no further detail";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

std::string HeloName() {
  char host[256] = {};
  // The last byte stays zero, because gethostname need not terminate a name it had to cut. A host
  // name with other characters, such as "build_01", is replaced by "localhost" so that EHLO gets a
  // plain name.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  for (const char* p = host; *p != '\0'; ++p)
    if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.')) return "localhost";
  return host;
}

// One reply: its code and lines (each with its code).
struct Reply {
  int code = 0;
  std::vector<std::string> lines;
  std::string Text() const {
    std::string t;
    for (const auto& l : lines) t += (t.empty() ? "" : " ") + l;
    return t;
  }
};

// Owns the descriptor, the TLS context and the TLS session. Once ssl_ is set, Write and ReadLine
// go through TLS, and there is no way back to plain text.
class Connection {
 public:
  explicit Connection(const SmtpServer& s) : s_(s), where_(s.host + ":" + std::to_string(s.port)) {}
  // SSL_set_fd does not hand over the descriptor, so it is closed here, after the TLS objects that
  // use it are freed. This also cleans up after a StartTls that failed halfway.
  ~Connection() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would free the same TLS objects and close the same descriptor twice.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& where() const { return where_; }

  int32_t Connect(std::string* why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(s_.port);
    const int g = getaddrinfo(s_.host.c_str(), port.c_str(), &hints, &list);
    if (g != 0) {
      Set(why, "could not find the SMTP server " + where_ + ": " + gai_strerror(g));
      return VZKMAPI_E_NETWORK_ERROR;
    }
    // One deadline covers all addresses together, so a host with several addresses does not
    // multiply the time-out.
    const auto deadline = Deadline();
    std::string last = "no address";
    int32_t code = VZKMAPI_E_NETWORK_ERROR;
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
        last = std::strerror(errno);
        continue;
      }
      int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
      // A connect that does not block usually reports EINPROGRESS; the outcome is known only once
      // the socket becomes writable.
      if (rc != 0 && errno == EINPROGRESS) {
        const int w = Wait(fd, POLLOUT, deadline);
        if (w == 0) {
          ::close(fd);
          // The shared deadline is used up, so the remaining addresses are not tried.
          last = "no answer within " + std::to_string(s_.timeoutMs / 1000) + " s";
          code = VZKMAPI_E_TIMEOUT;
          break;
        }
        // Writable does not mean connected: SO_ERROR holds the real result. It is copied into
        // errno so that the message below reads the same for immediate and delayed failures.
        int err = 0;
        socklen_t len = sizeof err;
        if (w < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        rc = err == 0 ? 0 : -1;
        errno = err;
      }
      if (rc == 0) {
        fd_ = fd;
        break;
      }
      // The text is taken before close, which may change errno.
      last = std::strerror(errno);
      ::close(fd);
    }
    freeaddrinfo(list);
    if (fd_ < 0) {
      Set(why, "could not connect to the SMTP server " + where_ + ": " + last);
      return code;
    }
    return VZKMAPI_OK;
  }

  // The next reply, read within the time-out.
  int32_t Read(Reply* r, const std::string& after, std::string* why) {
    *r = Reply();
    // Set once for the whole reply, so a server that sends a line now and then cannot stretch the
    // time-out.
    const auto deadline = Deadline();
    for (;;) {
      std::string line;
      if (int32_t rc = ReadLine(&line, deadline, after, why); rc != VZKMAPI_OK) return rc;
      const bool digits = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                          std::isdigit(static_cast<unsigned char>(line[1])) &&
                          std::isdigit(static_cast<unsigned char>(line[2]));
      // A blank after the code marks the last line and a hyphen an earlier one: "250-SIZE" goes
      // on, "250 HELP" ends the reply. A bare "250" counts as last.
      const char sep = line.size() > 3 ? line[3] : ' ';
      const int code = digits ? std::stoi(line.substr(0, 3)) : -1;
      // r->code is 0 until the first line is in; after that each line must repeat the same code.
      // The digits test comes first and also keeps stoi from throwing.
      if (!digits || (sep != ' ' && sep != '-') || (r->code != 0 && code != r->code) ||
          static_cast<int>(r->lines.size()) >= kMaxReplyLines) {
        Set(why, "the SMTP server " + where_ + " answered " + after + " with something that is no SMTP reply: " +
                     line.substr(0, 200));
        return VZKMAPI_E_CALL_FAILED;
      }
      r->code = code;
      r->lines.push_back(line);
      if (sep == ' ') return VZKMAPI_OK;
    }
  }

  int32_t Write(const std::string& data, const std::string& what, std::string* why) {
    const auto deadline = Deadline();
    size_t done = 0;
    while (done < data.size()) {
      if (ssl_ != nullptr) {
        // SSL_write takes an int, so a large message goes out in pieces of at most 1 MiB.
        const int n = SSL_write(ssl_, data.data() + done, static_cast<int>(std::min<size_t>(data.size() - done, 1 << 20)));
        if (n > 0) {
          done += static_cast<size_t>(n);
          continue;
        }
        // TLS may need to read before it can write, so the wait follows the error code. done has
        // not moved, so the retry passes the same bytes, as OpenSSL demands.
        if (int32_t rc = TlsWait(SSL_get_error(ssl_, n), deadline, "sending " + what, why); rc != VZKMAPI_OK)
          return rc;
        continue;
      }
      // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
      // would end the process.
      const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Set(why, "the connection to the SMTP server " + where_ + " broke while sending " + what + ": " +
                     std::strerror(errno));
        return VZKMAPI_E_NETWORK_ERROR;
      }
      const int w = Wait(fd_, POLLOUT, deadline);
      if (w == 0) return TimedOut("sending " + what, why);
      if (w < 0) {
        Set(why, "the connection to the SMTP server " + where_ + " broke while sending " + what);
        return VZKMAPI_E_NETWORK_ERROR;
      }
    }
    return VZKMAPI_OK;
  }

  // After the server's "go ahead": nothing it sent before the handshake may be taken for a
  // reply under TLS.
  int32_t StartTls(std::string* why) {
    if (!buffer_.empty()) {
      Set(why, "the SMTP server " + where_ + " sent more after its answer to STARTTLS; the connection is not trusted");
      return VZKMAPI_E_TLS_FAILED;
    }
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (ctx_ == nullptr) {
      Set(why, "could not set up TLS: " + OpenSslError());
      return VZKMAPI_E_TLS_FAILED;
    }
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // With SSL_VERIFY_PEER a client handshake fails when the certificate chain does not verify
    // against the certificates loaded below.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    // A caFile replaces the system's certificates and does not add to them.
    const int loaded = s_.caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx_)
                                         : SSL_CTX_load_verify_locations(ctx_, s_.caFile.c_str(), nullptr);
    if (loaded != 1) {
      Set(why, "could not read the certificates to trust (" + (s_.caFile.empty() ? "the system's" : s_.caFile) +
                   "): " + OpenSslError());
      return VZKMAPI_E_TLS_FAILED;
    }
    ssl_ = SSL_new(ctx_);
    if (ssl_ == nullptr || SSL_set_fd(ssl_, fd_) != 1) {
      Set(why, "could not set up TLS: " + OpenSslError());
      return VZKMAPI_E_TLS_FAILED;
    }
    // The certificate must name the server as the profile does: its address or its name.
    unsigned char ip[16];
    // inet_pton serves only to recognise the form; the bytes in ip are not used. 16 bytes are
    // enough for IPv6. An address is matched as an IP, while a name is also sent as the server
    // name in the handshake.
    const bool literal = inet_pton(AF_INET, s_.host.c_str(), ip) == 1 || inet_pton(AF_INET6, s_.host.c_str(), ip) == 1;
    if (literal) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), s_.host.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl_, s_.host.c_str());
      SSL_set1_host(ssl_, s_.host.c_str());
    }
    const auto deadline = Deadline();
    for (;;) {
      const int n = SSL_connect(ssl_);
      if (n == 1) break;
      const int e = SSL_get_error(ssl_, n);
      if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        const int w = Wait(fd_, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
        if (w == 0) return TimedOut("the TLS handshake", why);
        if (w > 0) continue;
      }
      // A certificate problem has its own result code, which tells more than the general TLS
      // error; without one the OpenSSL queue is asked.
      const long verify = SSL_get_verify_result(ssl_);
      Set(why, "the TLS handshake with the SMTP server " + where_ + " failed: " +
                   (verify != X509_V_OK ? std::string("its certificate is not trusted: ") +
                                              X509_verify_cert_error_string(verify)
                                        : OpenSslError()));
      return VZKMAPI_E_TLS_FAILED;
    }
    return VZKMAPI_OK;
  }

  // True as soon as StartTls has made the TLS object, even while the handshake is still to come.
  bool secure() const { return ssl_ != nullptr; }

 private:
  // Each connect, read, write or handshake starts its own time-out, so a whole session may take
  // longer than timeoutMs.
  Clock::time_point Deadline() const { return Clock::now() + std::chrono::milliseconds(s_.timeoutMs); }

  // 1 ready, 0 the deadline passed, -1 an error or a hang-up without data.
  static int Wait(int fd, short events, Clock::time_point deadline) {
    for (;;) {
      // Worked out anew on each round, so an interrupted poll does not restart the time-out. Less
      // than a millisecond left rounds down to 0 and counts as passed.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return 0;
      pollfd p{fd, events, 0};
      const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) return 0;
      // A hang-up or socket error also counts as ready: the caller's next call on the socket then
      // reports what happened.
      if ((p.revents & (events | POLLHUP | POLLERR)) != 0) return 1;
    }
  }

  int32_t TimedOut(const std::string& what, std::string* why) const {
    Set(why, "the SMTP server " + where_ + " did not go on with " + what + " within " +
                 std::to_string(s_.timeoutMs / 1000) + " s");
    return VZKMAPI_E_TIMEOUT;
  }

  // Called after a TLS read or write that gave no data. VZKMAPI_OK means the socket is ready and
  // the caller should repeat the same call; other codes end the operation.
  int32_t TlsWait(int error, Clock::time_point deadline, const std::string& what, std::string* why) {
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      const int w = Wait(fd_, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
      if (w == 0) return TimedOut(what, why);
      if (w > 0) return VZKMAPI_OK;
    }
    Set(why, "the TLS connection to the SMTP server " + where_ + " broke while " + what + ": " + OpenSslError());
    return VZKMAPI_E_NETWORK_ERROR;
  }

  int32_t ReadLine(std::string* line, Clock::time_point deadline, const std::string& after, std::string* why) {
    for (;;) {
      // Looks in the buffer before reading, since one packet may bring several lines. What follows
      // the line stays for the next call.
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        *line = buffer_.substr(0, nl);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        buffer_.erase(0, nl + 1);
        return VZKMAPI_OK;
      }
      // Reached only without a line end in the buffer. As one read adds at most 4096 bytes, the
      // buffer never grows past 8192.
      if (buffer_.size() > kMaxReplyLine) {
        Set(why, "the SMTP server " + where_ + " answered " + after + " with a line longer than 4096 characters");
        return VZKMAPI_E_CALL_FAILED;
      }
      char buf[4096];
      if (ssl_ != nullptr) {
        const int n = SSL_read(ssl_, buf, sizeof buf);
        if (n > 0) {
          buffer_.append(buf, static_cast<size_t>(n));
          continue;
        }
        const int e = SSL_get_error(ssl_, n);
        // The server ended TLS in good order, which is reported like the end of a plain
        // connection.
        if (e == SSL_ERROR_ZERO_RETURN) return Closed(after, why);
        if (int32_t rc = TlsWait(e, deadline, "its answer " + after, why); rc != VZKMAPI_OK) return rc;
        continue;
      }
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n > 0) {
        buffer_.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) return Closed(after, why);
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Set(why, "the connection to the SMTP server " + where_ + " broke before its answer " + after + ": " +
                     std::strerror(errno));
        return VZKMAPI_E_NETWORK_ERROR;
      }
      const int w = Wait(fd_, POLLIN, deadline);
      if (w == 0) return TimedOut("its answer " + after, why);
      if (w < 0) return Closed(after, why);
    }
  }

  int32_t Closed(const std::string& after, std::string* why) const {
    Set(why, "the SMTP server " + where_ + " closed the connection before its answer " + after);
    return VZKMAPI_E_NETWORK_ERROR;
  }

  // Only a reference, so the SmtpServer must outlive the connection; the same holds for Session.
  const SmtpServer& s_;
  std::string where_;
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  // Bytes received but not yet returned as a line. They carry over from one reply to the next,
  // which is why StartTls insists that it is empty.
  std::string buffer_;
};

// The extensions of an EHLO answer, upper-cased keyword first ("AUTH PLAIN LOGIN").
std::vector<std::string> Extensions(const Reply& r) {
  std::vector<std::string> out;
  // Starts at 1 because the first line of an EHLO answer is the greeting. Cutting 4 characters
  // removes the code and its separator: "250-auth plain" becomes "AUTH PLAIN".
  for (size_t i = 1; i < r.lines.size(); ++i) {
    std::string e = r.lines[i].size() > 4 ? r.lines[i].substr(4) : "";
    for (auto& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.push_back(e);
  }
  return out;
}

bool Offers(const std::vector<std::string>& ext, const std::string& keyword, std::string* params = nullptr) {
  for (const auto& e : ext) {
    // The blank keeps a longer keyword from matching: "AUTH" does not find "AUTHX". The keyword
    // must be given in upper case.
    if (e == keyword || e.rfind(keyword + " ", 0) == 0) {
      // Blanks on both ends let the caller search for whole words: "AUTH PLAIN LOGIN" yields "
      // PLAIN LOGIN ", in which " LOGIN " is found although it comes last.
      if (params != nullptr) *params = " " + (e.size() > keyword.size() ? e.substr(keyword.size() + 1) : "") + " ";
      return true;
    }
  }
  return false;
}

// A session up to the point where mail can be sent: greeting, EHLO, and with an account,
// STARTTLS, EHLO again and AUTH.
class Session {
 public:
  explicit Session(const SmtpServer& s) : s_(s), c_(s) {}

  int32_t Open(std::string* why) {
    if (int32_t rc = c_.Connect(why); rc != VZKMAPI_OK) return rc;
    Reply r;
    if (int32_t rc = c_.Read(&r, "to the connection", why); rc != VZKMAPI_OK) return rc;
    if (r.code != 220) return Refused("the connection", r, why);
    const std::string helo = s_.heloName.empty() ? HeloName() : s_.heloName;
    std::vector<std::string> ext;
    if (int32_t rc = Hello(helo, &ext, why); rc != VZKMAPI_OK) return rc;
    if (s_.account.empty()) return VZKMAPI_OK;
    // The account's password travels only inside TLS.
    if (!Offers(ext, "STARTTLS")) {
      Set(why, "the SMTP server " + c_.where() + " offers no STARTTLS, and the password of account " + s_.account +
                   " is sent only over TLS");
      Quit();
      return VZKMAPI_E_TLS_FAILED;
    }
    if (int32_t rc = Command("STARTTLS", &r, why); rc != VZKMAPI_OK) return rc;
    if (r.code != 220) {
      Set(why, "the SMTP server " + c_.where() + " refused STARTTLS: " + r.Text());
      Quit();
      return VZKMAPI_E_TLS_FAILED;
    }
    if (int32_t rc = c_.StartTls(why); rc != VZKMAPI_OK) return rc;
    // EHLO is repeated because the first answer came unprotected and may have been altered; only
    // the list received under TLS decides about AUTH.
    if (int32_t rc = Hello(helo, &ext, why); rc != VZKMAPI_OK) return rc;
    return Authenticate(ext, why);
  }

  // shown stands in for line in messages. Pass it whenever line holds credentials, or they would
  // end up in why.
  int32_t Command(const std::string& line, Reply* r, std::string* why, const std::string& shown = {}) {
    const std::string what = shown.empty() ? line : shown;
    if (int32_t rc = c_.Write(line + "\r\n", what, why); rc != VZKMAPI_OK) return rc;
    return c_.Read(r, "to " + what, why);
  }

  // Fills why before saying goodbye; Quit writes its own errors elsewhere, so the reason for the
  // refusal survives.
  int32_t Refused(const std::string& what, const Reply& r, std::string* why) {
    Set(why, "the SMTP server " + c_.where() + " refused " + what + ": " + r.Text());
    Quit();
    return VZKMAPI_E_SERVER_REFUSED;
  }

  void Quit() {
    if (quit_) return;
    // Set before writing, so QUIT is tried only once per session. Its failure is ignored because
    // the result is already settled by then.
    quit_ = true;
    Reply r;
    std::string ignored;
    if (c_.Write("QUIT\r\n", "QUIT", &ignored) == VZKMAPI_OK) c_.Read(&r, "to QUIT", &ignored);
  }

  Connection& connection() { return c_; }

 private:
  int32_t Hello(const std::string& helo, std::vector<std::string>* ext, std::string* why) {
    Reply r;
    if (int32_t rc = Command("EHLO " + helo, &r, why); rc != VZKMAPI_OK) return rc;
    if (r.code == 250) {
      *ext = Extensions(r);
      return VZKMAPI_OK;
    }
    // A server that knows no EHLO may still take HELO; it then offers nothing more.
    if (r.code >= 500 && !c_.secure()) {
      if (int32_t rc = Command("HELO " + helo, &r, why); rc != VZKMAPI_OK) return rc;
      if (r.code == 250) {
        ext->clear();
        return VZKMAPI_OK;
      }
    }
    return Refused("EHLO", r, why);
  }

  int32_t Authenticate(const std::vector<std::string>& ext, std::string* why) {
    std::string mechanisms;
    Offers(ext, "AUTH", &mechanisms);
    Reply r;
    int32_t rc = VZKMAPI_OK;
    if (mechanisms.find(" PLAIN ") != std::string::npos) {
      // PLAIN sends identity, account and password separated by NUL bytes, here with an empty
      // identity. The NULs are built as one-character strings because a literal "\0" would be
      // taken as empty.
      std::string secret = std::string(1, '\0') + s_.account + std::string(1, '\0') + s_.password;
      std::string line = "AUTH PLAIN " + Base64(secret);
      rc = Command(line, &r, why, "AUTH PLAIN");
      Wipe(secret);
      Wipe(line);
    } else if (mechanisms.find(" LOGIN ") != std::string::npos) {
      rc = Command("AUTH LOGIN", &r, why);
      // LOGIN asks with 334 before each part. If another code comes, the remaining steps are
      // skipped and r still holds that answer for the checks below.
      if (rc == VZKMAPI_OK && r.code == 334) rc = Command(Base64(s_.account), &r, why, "the account name");
      if (rc == VZKMAPI_OK && r.code == 334) {
        std::string line = Base64(s_.password);
        rc = Command(line, &r, why, "the password");
        Wipe(line);
      }
    } else {
      Set(why, "the SMTP server " + c_.where() + " offers no AUTH PLAIN or LOGIN over TLS");
      Quit();
      return VZKMAPI_E_NO_SUPPORT;
    }
    if (rc != VZKMAPI_OK) return rc;
    if (r.code == 235) return VZKMAPI_OK;
    Set(why, "the SMTP server " + c_.where() + " refused the password of account " + s_.account + ": " + r.Text());
    Quit();
    // A 5xx code is a final no to the credentials. Anything else, such as a temporary 454, says
    // nothing about the password and is reported as a refusal by the server.
    return r.code >= 500 ? VZKMAPI_E_AUTH_FAILED : VZKMAPI_E_SERVER_REFUSED;
  }

  const SmtpServer& s_;
  Connection c_;
  bool quit_ = false;
};

}  // namespace

// Makes every line end CRLF and doubles a dot at the start of a line, because a line holding only
// a dot ends the message in SMTP. The server removes the added dot.
std::string DotStuff(const std::string& data) {
  std::string out;
  out.reserve(data.size() + data.size() / 32 + 2);
  bool lineStart = true;
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (lineStart && c == '.') out += '.';
    lineStart = false;
    // Skipping the CR keeps a CRLF from counting as two line ends. A lone CR falls through and
    // becomes a CRLF.
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;  // the "\n" writes the CRLF
    if (c == '\n' || c == '\r') {
      out += "\r\n";
      lineStart = true;
      continue;
    }
    out += c;
  }
  // Closes an unfinished last line, so the final dot that SmtpSend appends stands on a line of its
  // own. Empty data stays empty.
  if (!lineStart) out += "\r\n";
  return out;
}

int32_t SmtpCheckLogon(const SmtpServer& server, std::string* why) {
  Session s(server);
  const int32_t rc = s.Open(why);
  if (rc == VZKMAPI_OK) s.Quit();
  return rc;
}

int32_t SmtpSend(const SmtpServer& server, const std::string& mailFrom, const std::vector<std::string>& rcptTo,
                 const std::string& data, std::string* why) {
  if (rcptTo.empty()) {
    Set(why, "a message without recipients");
    return VZKMAPI_E_NO_RECIPIENTS;
  }
  std::string text;
  try {
    // Prepared before connecting, so running out of memory here leaves no half-finished session at
    // the server.
    text = DotStuff(data) + ".\r\n";
  } catch (const std::bad_alloc&) {
    Set(why, "no memory for the message");
    return VZKMAPI_E_NOT_ENOUGH_MEMORY;
  }
  Session s(server);
  if (int32_t rc = s.Open(why); rc != VZKMAPI_OK) return rc;
  Reply r;
  // The address goes between the brackets unchanged, so mailFrom and the recipients must be bare
  // addresses without a display name.
  const std::string from = "MAIL FROM:<" + mailFrom + ">";
  if (int32_t rc = s.Command(from, &r, why); rc != VZKMAPI_OK) return rc;
  if (r.code != 250) return s.Refused(from, r, why);
  for (const auto& to : rcptTo) {
    const std::string rcpt = "RCPT TO:<" + to + ">";
    if (int32_t rc = s.Command(rcpt, &r, why); rc != VZKMAPI_OK) return rc;
    // 251 means the server accepts the recipient and will forward. A single refusal ends the
    // session before DATA, so no recipient gets the message.
    if (r.code != 250 && r.code != 251) return s.Refused(rcpt, r, why);
  }
  if (int32_t rc = s.Command("DATA", &r, why); rc != VZKMAPI_OK) return rc;
  if (r.code != 354) return s.Refused("DATA", r, why);
  // Written directly and not through Command, which would add another CRLF after the closing dot.
  if (int32_t rc = s.connection().Write(text, "the message", why); rc != VZKMAPI_OK) return rc;
  // An error while waiting here leaves open whether the server took the message.
  if (int32_t rc = s.connection().Read(&r, "to the message", why); rc != VZKMAPI_OK) return rc;
  if (r.code != 250) return s.Refused("the message", r, why);
  // The server has accepted the message with 250, so trouble during QUIT no longer changes the
  // result.
  s.Quit();
  return VZKMAPI_OK;
}

}  // namespace vzk::mapi
