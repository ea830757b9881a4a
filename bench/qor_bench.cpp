// The QOR server against a bare loopback TCP relay: the round trip of a command answered
// by the server (p50, p99) and the rate of messages routed between two clients with one
// pair of sessions, 100 and 1,000 connected sessions; the same frames through the relay,
// which echoes or forwards them, are the reference. Also the CPU a server with 100 idle
// sessions uses, beside the bare floor of the same wait.
//
// Fair terms: the relay's sockets get the server's socket options (buffer sizes, keep-alive,
// linger, TCP_NODELAY), it waits on one epoll set as the server does, holds as
// many idle connections as the server has idle sessions, and sends each frame with its own
// call as the server sends each message. Server and relay take turns in blocks of at least half a second (A B B A
// in each round) and each ratio is the median of the rounds' paired ratios; the round trip
// is paired the same way. The idle CPU is the server's own CPU time over at least 30 s,
// with a bare epoll_wait loop of the same time-out measured over the same seconds. And the
// round trips while connections come and go at 1,000 a second over the quiet ones (the
// same server, alternating blocks). And logins a second while 24 logins are in flight at
// once against a password stored with the default 20,000 PBKDF2 iterations, with the
// round trips of another session meanwhile; the reference is the same number of threads as
// the server's password checkers doing the same checks back to back in this process.
// And, with three servers where the first logs in to the other two, the round trip of a
// command sent through a virtual login to the second against the same command answered
// by the first (p50, A B B A blocks).
//   qor_bench [--quick] [--forward]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "qorfiles/admin_setup.h"
#include "qorfiles/security.h"
#include "testkit/wire_message.h"
#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tqor/server_hash_pool.h"
#include "tsl/bytes.h"
#include "tsl/cfg.h"
#include "tsl/locks.h"
#include "vzk/os/process.h"

namespace fs = std::filesystem;

namespace {

using bench::Clock;
constexpr int32_t kQorId = 9;
constexpr int kRounds = 5;
constexpr const char* kPassword = "bench-Pw1";

// A built message as it travels: frame prefix, header and triples in network order.
std::string Wire(long type, TMSG_TRIPLE to, const void* data, long length, TMSG_CMDID id = {1, 1}) {
  return testkit::WireMessage(type, to, data, length, id);
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Frames read from one connection.
class Reader {
 public:
  explicit Reader(int fd) : fd_(fd), buf_(1 << 18) {}
  // The next whole frame's payload (empty on end of stream).
  std::string Next() {
    for (;;) {
      if (end_ - off_ >= 8) {
        const auto* p = buf_.data() + off_;
        const size_t len = static_cast<uint32_t>(tsl::LoadBE32(p, 4));
        if (end_ - off_ >= 8 + len) {
          std::string f(reinterpret_cast<const char*>(p + 8), len);
          off_ += 8 + len;
          return f;
        }
      }
      if (off_ > 0) {
        std::memmove(buf_.data(), buf_.data() + off_, end_ - off_);
        end_ -= off_;
        off_ = 0;
      }
      if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
      const ssize_t n = ::recv(fd_, buf_.data() + end_, buf_.size() - end_, 0);
      if (n <= 0) return "";
      end_ += static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
  std::vector<unsigned char> buf_;
  size_t off_ = 0, end_ = 0;
};

int Dial(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const timeval limit{20, 0};  // a lost frame ends a measurement instead of hanging it
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

// ---- The reference relay (a child process) -------------------------------------------
// A connection's first byte names its part: 'E' echoes every frame back, 'A' forwards its
// frames to the connection that said 'B', 'I' is an idle connection held open.
void ServerSocketOptions(int fd) {
  // As the IPC layer sets them on its sockets.
  const int on = 1, size = 262144;
  const linger lg{0, 0};
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

[[noreturn]] void RelayMain(int portPipe) {
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  ServerSocketOptions(ls);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(ls, 512);
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  if (write(portPipe, &port, sizeof port) != sizeof port) _exit(1);
  struct Conn {
    char role = 0;
    std::vector<unsigned char> buf = std::vector<unsigned char>(1 << 18);
    size_t end = 0;
  };
  std::vector<std::unique_ptr<Conn>> conns(65536);
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = ls;
  epoll_ctl(ep, EPOLL_CTL_ADD, ls, &ev);
  int bFd = -1;
  epoll_event events[256];
  for (;;) {
    const int n = epoll_wait(ep, events, 256, -1);
    for (int e = 0; e < n; ++e) {
      const int fd = events[e].data.fd;
      if (fd == ls) {
        const int c = accept(ls, nullptr, nullptr);
        if (c < 0 || c >= static_cast<int>(conns.size())) {
          if (c >= 0) close(c);
          continue;
        }
        const int on = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        conns[static_cast<size_t>(c)] = std::make_unique<Conn>();
        epoll_event cev{};
        cev.events = EPOLLIN;
        cev.data.fd = c;
        epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
        continue;
      }
      Conn& c = *conns[static_cast<size_t>(fd)];
      const ssize_t got = recv(fd, c.buf.data() + c.end, c.buf.size() - c.end, 0);
      if (got <= 0) {
        epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        if (fd == bFd) bFd = -1;
        conns[static_cast<size_t>(fd)].reset();
        continue;
      }
      c.end += static_cast<size_t>(got);
      size_t off = 0;
      if (c.role == 0) {
        c.role = static_cast<char>(c.buf[0]);
        off = 1;
        if (c.role == 'B') bFd = fd;
      }
      // Each whole frame leaves with its own send, as the server sends each message.
      const int to = c.role == 'E' ? fd : (c.role == 'A' ? bFd : -1);
      while (c.end - off >= 8) {
        const size_t flen = 8 + static_cast<uint32_t>(tsl::LoadBE32(c.buf.data(), off + 4));
        if (c.end - off < flen) break;
        if (to >= 0) WriteAll(to, reinterpret_cast<const char*>(c.buf.data() + off), flen);
        off += flen;
      }
      std::memmove(c.buf.data(), c.buf.data() + off, c.end - off);
      c.end -= off;
      if (c.end == c.buf.size()) c.buf.resize(c.buf.size() * 2);
    }
  }
}

// ---- The server in a temporary installation tree ---------------------------------------
class Server {
 public:
  // extra adds settings to the configuration before the server starts.
  explicit Server(const std::string& name = "QORB", int32_t id = kQorId,
                  const std::function<void(HCFG)>& extra = {}) {
    char templ[] = "/tmp/qor_bench_XXXXXX";
    root_ = mkdtemp(templ);
    for (const char* d : {"bin", "cfg", "log", "reg", "units"}) fs::create_directories(root_ + "/" + d);
    setenv("VZK_REGISTRY_SYSTEM", (root_ + "/reg/system.cfg").c_str(), 1);
    setenv("VZK_REGISTRY_USER", (root_ + "/reg/user.cfg").c_str(), 1);
    setenv("VZK_SYSTEMD_UNIT_DIR", (root_ + "/units").c_str(), 1);
    setenv("VZK_EVENTLOG_FILE", (root_ + "/events.txt").c_str(), 1);
    setenv("VZK_ADMIN_PASSWORD", kPassword, 1);
    HCFG h = TSL_CfgOpen((root_ + "/cfg/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    const auto str = [&](const char* parent, const char* key, const std::string& v) {
      TSL_CfgWrite(h, parent, key, T_STRING, static_cast<long>(v.size() + 1), v.c_str());
    };
    const auto num = [&](const char* parent, const char* key, int32_t v) { TSL_CfgWrite(h, parent, key, T_LONG, 4, &v); };
    num("LOGFILE/DEFAULT", "LOGGING", 1);
    str("LOGFILE/DEFAULT", "PATH", "../log");
    str("QOR_INFO", "QorName", name);
    num("QOR_INFO", "QorID", id);
    num("QOR_INFO", "BCastFreq", 0);
    num("QOR_INFO", "MaxWaitForLogin", 3600);
    str("LISTENERS/CONN01", "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    if (extra) extra(h);
    TSL_CfgClose(h);
    std::string generated, error;
    TQOR_SetupAdmin((root_ + "/bin/QorSec").c_str(), &generated, &error);
  }
  ~Server() {
    if (process_.started() && !process_.reaped()) {
      process_.Signal(SIGTERM);
      if (process_.Wait(10000) != 0) process_.Signal(SIGKILL), process_.Wait(-1);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  bool Start(const std::string& program) {
    vzk::os::SpawnSpec spec;
    spec.argv = {program, "-debug"};
    spec.stdinPath = "/dev/null";
    spec.stdoutPath = root_ + "/out.txt";
    const auto cwd = fs::current_path();
    fs::current_path(root_ + "/bin");
    const int rc = vzk::os::Spawn(spec, process_);
    fs::current_path(cwd);
    if (rc != 0) return false;
    for (int i = 0; i < 400; ++i) {
      std::ifstream in(root_ + "/cfg/ipaddr.txt");
      std::string ip;
      std::getline(in, ip, '\0');
      if (ip.rfind("127.0.0.1,", 0) == 0) {
        port_ = std::atoi(ip.c_str() + 10);
        return port_ > 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  int port() const { return port_; }
  pid_t pid() const { return process_.pid(); }

 private:
  std::string root_;
  vzk::os::Process process_;
  int port_ = 0;
};

// Logs a raw connection in as ADMIN; its session id, or -1.
int32_t Login(int fd, Reader& r) {
  unsigned char rec[96] = {};
  std::memcpy(rec, "ADMIN", 5);
  std::memcpy(rec + 32, kPassword, std::strlen(kPassword));
  const std::string w = Wire(TMSG_TYPE_LOGIN, TMSG_TRIPLE{}, rec, sizeof rec);
  if (!WriteAll(fd, w.data(), w.size())) return -1;
  const std::string reply = r.Next();
  if (reply.size() < 72 || tsl::LoadBE32(reply.data(), 12) != TMSG_TYPE_LOGIN_RTN) return -1;
  return tsl::LoadBE32(reply.data(), 60);
}

// Nanoseconds on a CPU of a task (/proc/.../schedstat: its first field).
long long TaskCpuNs(const std::string& schedstat) {
  std::ifstream in(schedstat);
  long long ns = -1;
  in >> ns;
  return ns;
}

// The times a process's threads were put on a CPU (the third field of schedstat): about
// how often the process woke.
long long ProcessRuns(pid_t pid) {
  long long total = 0;
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(t.path().string() + "/schedstat");
    long long cpu = 0, waited = 0, runs = 0;
    if (in >> cpu >> waited >> runs) total += runs;
  }
  return total;
}

// Of every thread of a process.
long long ProcessCpuNs(pid_t pid) {
  long long total = 0;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& t : fs::directory_iterator(dir, ec)) {
    const long long ns = TaskCpuNs(t.path().string() + "/schedstat");
    if (ns > 0) total += ns;
  }
  return total;
}

// Messages a second from A to B over one block: the sender writes batches of frames until
// told to stop, the receiver counts for the block's time and then takes what is left.
// The CPU the routing process (pid) spent per message of the block goes to *cpuNs.
double RouteRate(int a, int b, const std::string& frame, pid_t pid, double* cpuNs) {
  constexpr int kBatch = 64;
  std::string batch;
  for (int i = 0; i < kBatch; ++i) batch += frame;
  std::atomic<bool> stop{false}, done{false};
  std::atomic<long> sent{0};  // counted before they go, so that a blocked writer is always owed a read
  std::thread writer([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      sent += kBatch;
      if (!WriteAll(a, batch.data(), batch.size())) break;
    }
    done = true;
  });
  Reader r(b);
  long got = 0, read = 0;
  double secs = 0;
  bool ok = !r.Next().empty();
  read = 1;
  const long long c0 = ProcessCpuNs(pid);
  const auto t0 = Clock::now();
  while (ok) {
    if (r.Next().empty()) {
      ok = false;
      break;
    }
    ++got;
    ++read;
    if ((got & 255) == 0 && (secs = bench::Since(t0)) >= bench::BlockSeconds()) break;
  }
  secs = bench::Since(t0);
  *cpuNs = got > 0 ? static_cast<double>(ProcessCpuNs(pid) - c0) / static_cast<double>(got) : 0;
  stop = true;
  while (ok && !(done.load() && read >= sent.load())) {
    if (read < sent.load()) {
      if (r.Next().empty()) break;
      ++read;
    } else {
      std::this_thread::yield();
    }
  }
  writer.join();
  return ok ? static_cast<double>(got) / secs : 0;
}

// Round trips of one block, in microseconds, sorted.
std::vector<double> RoundTrips(int fd, const std::string& frame) {
  Reader r(fd);
  std::vector<double> us;
  const auto t0 = Clock::now();
  while (us.size() < 16 || bench::Since(t0) < bench::BlockSeconds()) {
    const auto t = Clock::now();
    if (!WriteAll(fd, frame.data(), frame.size()) || r.Next().empty()) break;
    us.push_back(bench::Since(t) * 1e6);
  }
  std::sort(us.begin(), us.end());
  return us;
}

double Pct(const std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

std::string ServerProgram() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
  dir.resize(dir.rfind('/'));
  return dir + "/../root/bin/vzkqornt";
}

// Round trips a second of one logged-in client on fd over `seconds`.
double TripRate(int fd, Reader& r, const std::string& frame, double seconds) {
  long n = 0;
  const auto t0 = Clock::now();
  while (bench::Since(t0) < seconds) {
    if (!WriteAll(fd, frame.data(), frame.size()) || r.Next().empty()) return 0;
    ++n;
  }
  return static_cast<double>(n) / bench::Since(t0);
}

// Round trips of a client while 1,000 connections a second come, send a bad frame and
// go, over quiet round trips: alternating blocks of 0.5 s on a server that also holds idle
// logged-in sessions, so that what a removal costs shows.
int ChurnFigures(bool quick) {
  Server server;
  if (!server.Start(ServerProgram())) {
    std::fprintf(stderr, "qor_bench: the churn server did not start\n");
    return 1;
  }
  std::vector<int> idle;
  while (idle.size() < (quick ? 50u : 500u)) {
    const int fd = Dial(server.port());
    if (fd < 0) break;
    Reader r(fd);
    if (Login(fd, r) < 0) {
      close(fd);
      break;
    }
    idle.push_back(fd);
  }
  const int c = Dial(server.port());
  Reader reader(c);
  if (Login(c, reader) < 0) {
    std::fprintf(stderr, "qor_bench: login failed\n");
    return 1;
  }
  const char command[] = "NOSUCHCOMMAND";
  const std::string frame = Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, 0, 0}}, command, sizeof command);
  std::atomic<bool> churning{false}, stop{false};
  std::atomic<long> made{0};
  std::thread churn([&] {
    const char bad[] = "\x20\x71\xD9\xB3\x00\x00\x00\x10garbage-garbage!";
    auto next = Clock::now();
    while (!stop) {
      if (!churning) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        next = Clock::now();
        continue;
      }
      const int fd = Dial(server.port());
      if (fd >= 0) {
        WriteAll(fd, bad, sizeof bad - 1);
        close(fd);
        ++made;
      }
      next += std::chrono::microseconds(1000);
      std::this_thread::sleep_until(next);
    }
  });
  const int pairs = quick ? 2 : 8;
  double quiet = 0, busy = 0, churnSeconds = 0;
  TripRate(c, reader, frame, 0.2);
  for (int i = 0; i < pairs; ++i) {
    quiet += TripRate(c, reader, frame, 0.5);
    const auto t0 = Clock::now();
    churning = true;
    busy += TripRate(c, reader, frame, 0.5);
    churning = false;
    churnSeconds += bench::Since(t0);
  }
  stop = true;
  churn.join();
  quiet /= pairs;
  busy /= pairs;
  std::printf("figure: qor_rtt_rate_quiet %.0f trips/s (%zu idle sessions)\n", quiet, idle.size());
  std::printf("figure: qor_rtt_rate_under_churn %.0f trips/s\n", busy);
  std::printf("figure: qor_churn_connections_rate %.0f conn/s\n", static_cast<double>(made.load()) / churnSeconds);
  std::printf("ratio: qor_rtt_under_churn_vs_quiet %.3f\n", busy / std::max(1e-9, quiet));
  close(c);
  for (int fd : idle) close(fd);
  return 0;
}

// Logins a second with 24 in flight (each: connect, log in as ADMIN, close), against the
// same checks done by as many threads as the server has checkers; and the round trips of
// another session during the login blocks.
int LoginFigures(int rounds) {
  // The server's ADMIN is stored as a real store holds passwords: 20,000 iterations.
  const long iterations = TSEC_GetHashIterations();
  TSEC_SetHashIterations(20000);
  char stored[TSEC_NAME_SIZE] = {};
  TSEC_HashPassword(kPassword, stored);
  Server server;
  TSEC_SetHashIterations(iterations);
  if (!server.Start(ServerProgram())) {
    std::fprintf(stderr, "qor_bench: the login server did not start\n");
    return 1;
  }
  const int c = Dial(server.port());
  Reader reader(c);
  if (Login(c, reader) < 0) {
    std::fprintf(stderr, "qor_bench: login failed\n");
    return 1;
  }
  const long threads = TQOR_HashThreads(0);
  const unsigned cores = std::thread::hardware_concurrency();
  const char command[] = "NOSUCHCOMMAND";
  const std::string frame = Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, 0, 0}}, command, sizeof command);
  constexpr int kInFlight = 24;
  std::vector<double> tripsMs;
  const auto logins = [&] {
    std::atomic<bool> stop{false};
    std::atomic<long> done{0}, failed{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kInFlight; ++i)
      clients.emplace_back([&] {
        while (!stop.load()) {
          const int fd = Dial(server.port());
          Reader r(fd);
          if (fd >= 0 && Login(fd, r) >= 0) ++done;
          else ++failed;
          if (fd >= 0) close(fd);
        }
      });
    Reader tr(c);
    const auto t0 = Clock::now();
    const long before = done.load();
    while (bench::Since(t0) < bench::BlockSeconds()) {
      const auto t = Clock::now();
      if (!WriteAll(c, frame.data(), frame.size()) || tr.Next().empty()) break;
      tripsMs.push_back(bench::Since(t) * 1e3);
    }
    const double rate = static_cast<double>(done.load() - before) / bench::Since(t0);
    stop = true;
    for (auto& t : clients) t.join();
    if (failed.load() > 0) std::fprintf(stderr, "qor_bench: %ld logins failed\n", failed.load());
    return rate;
  };
  const auto checks = [&] {
    std::atomic<bool> stop{false};
    std::atomic<long> done{0};
    std::vector<std::thread> workers;
    const auto t0 = Clock::now();
    for (long i = 0; i < threads; ++i)
      workers.emplace_back([&] {
        while (!stop.load()) {
          int rehash = 0;
          if (TSEC_CheckPassword(kPassword, stored, &rehash) == 1) ++done;
        }
      });
    while (bench::Since(t0) < bench::BlockSeconds()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double rate = static_cast<double>(done.load()) / bench::Since(t0);
    stop = true;
    for (auto& t : workers) t.join();
    return rate;
  };
  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, rounds, logins, checks);
  std::sort(tripsMs.begin(), tripsMs.end());
  const auto pct = [&](double f) {
    return tripsMs.empty() ? 0.0 : tripsMs[std::min(tripsMs.size() - 1, static_cast<size_t>(f * static_cast<double>(tripsMs.size())))];
  };
  std::printf("figure: qor_logins_per_s %.0f logins/s (%u cores, %ld password threads, %d in flight)\n", p.Rate(0), cores,
              threads, kInFlight);
  std::printf("figure: pbkdf2_checks_per_s %.0f checks/s (%ld threads)\n", p.Rate(1), threads);
  std::printf("figure: qor_rtt_p50_during_logins %.2f ms\nfigure: qor_rtt_p99_during_logins %.2f ms (%zu trips)\n",
              pct(0.5), pct(0.99), tripsMs.size());
  std::printf("ratio: qor_logins_vs_pbkdf2 %.3f\n", p.Ratio(0, 1));
  std::fflush(stdout);
  close(c);
  return 0;
}

// Three servers, the first logging in to the other two at its start: the round trip of a
// command sent by a client of the first through its virtual login to the second (answered
// there, with an error status) against the same command answered by the first itself.
int ForwardFigures(int rounds) {
  constexpr const char* kSecret = "bench-Q2Q-secret";
  const auto q2q = [&](HCFG h) {
    TSL_CfgWrite(h, "QOR_INFO", "Qor2QorSecret", T_STRING, static_cast<long>(std::strlen(kSecret) + 1), kSecret);
  };
  Server b("QORF2", kQorId + 1, q2q), c("QORF3", kQorId + 2, q2q);
  if (!b.Start(ServerProgram()) || !c.Start(ServerProgram())) {
    std::fprintf(stderr, "qor_bench: the forwarding servers did not start\n");
    return 1;
  }
  Server a("QORF1", kQorId, [&](HCFG h) {
    q2q(h);
    const std::pair<const char*, const Server*> peers[] = {{"QORF2", &b}, {"QORF3", &c}};
    for (int i = 0; i < 2; ++i) {
      const std::string key = std::string("QORS/") + peers[i].first;
      const int32_t on = 1, id = kQorId + 1 + i;
      const std::string cs = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(peers[i].second->port());
      TSL_CfgWrite(h, key.c_str(), "AutoLogin", T_LONG, 4, &on);
      TSL_CfgWrite(h, key.c_str(), "QorID", T_LONG, 4, &id);
      TSL_CfgWrite(h, key.c_str(), "ConnectString", T_STRING, static_cast<long>(cs.size() + 1), cs.c_str());
    }
  });
  if (!a.Start(ServerProgram())) {
    std::fprintf(stderr, "qor_bench: the first forwarding server did not start\n");
    return 1;
  }
  const int fd = Dial(a.port());
  Reader r(fd);
  if (Login(fd, r) < 0) {
    std::fprintf(stderr, "qor_bench: login to the first forwarding server failed\n");
    return 1;
  }
  // The first server's logins to the others run after its start: ask until one is there.
  const std::string vlogin = std::string("VLOGINTO QORF2 ADMIN ") + kPassword;
  const std::string vloginFrame = Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, 0, 0}}, vlogin.c_str(),
                                       static_cast<long>(vlogin.size() + 1));
  bool in = false;
  for (const auto t0 = Clock::now(); !in && bench::Since(t0) < 30;) {
    if (!WriteAll(fd, vloginFrame.data(), vloginFrame.size())) break;
    const std::string reply = r.Next();
    if (reply.empty()) break;
    in = reply.find("OK!") != std::string::npos;
    if (!in) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!in) {
    std::fprintf(stderr, "qor_bench: no virtual login to the second forwarding server\n");
    close(fd);
    return 1;
  }
  const char command[] = "NOSUCHCOMMAND";
  const std::string local = Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, 0, 0}}, command, sizeof command);
  const std::string remote = Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId + 1, 0, 0}}, command, sizeof command);
  bench::Paired p50(2);
  double f99 = 0;
  for (int round = 0; round < rounds; ++round) {
    double f = 0, l = 0;
    for (int side : {0, 1, 1, 0}) {
      const std::vector<double> us = RoundTrips(fd, side == 0 ? remote : local);
      (side == 0 ? f : l) += Pct(us, 0.5) / 2;
      if (side == 0) f99 = std::max(f99, Pct(us, 0.99));
    }
    p50.rates[0].push_back(1 / f);
    p50.rates[1].push_back(1 / l);
  }
  std::printf("figure: qor_forward_rtt_p50 %.1f us (3 servers, through a virtual login)\n", 1 / p50.Rate(0));
  std::printf("figure: qor_forward_rtt_p99_worst_block %.1f us\n", f99);
  std::printf("figure: qor_local_rtt_p50 %.1f us\n", 1 / p50.Rate(1));
  std::printf("ratio: qor_forward_rtt_p50_vs_local %.3f (goal >= 0.3)\n", p50.Ratio(0, 1));
  std::fflush(stdout);
  close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.flags = {"--forward"};  // the forwarding figures alone
  args.Parse(argc, argv);
  const int rounds = args.quick ? 1 : kRounds;
  signal(SIGPIPE, SIG_IGN);
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 8192);
  setrlimit(RLIMIT_NOFILE, &rl);

  if (args.Flag("--forward")) {
    TSL_InitLocks();
    TSEC_SetHashIterations(1000);
    std::printf("blocks of %.2f s, %d rounds\n", bench::BlockSeconds(), rounds);
    return ForwardFigures(rounds);
  }
  // The relay is forked before any thread exists.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 1;
  const pid_t relay = fork();
  if (relay == 0) {
    close(pipeFds[0]);
    RelayMain(pipeFds[1]);
  }
  close(pipeFds[1]);
  int relayPort = 0;
  if (read(pipeFds[0], &relayPort, sizeof relayPort) != sizeof relayPort) return 1;
  TSL_InitLocks();
  // The administrator's stored hash is checked at every login of the benchmark: a small
  // iteration count keeps the logins of a thousand sessions short.
  TSEC_SetHashIterations(1000);
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "qor_bench: %s\n", what);
    kill(relay, SIGKILL);
    waitpid(relay, nullptr, 0);
    return 1;
  };
  std::printf("blocks of %.2f s, %d rounds\n", bench::BlockSeconds(), rounds);

  const unsigned char payload[64] = {'r', 'o', 'u', 't', 'e'};
  const char command[] = "NOSUCHCOMMAND";

  Server server;
  if (!server.Start(ServerProgram())) return fail(("the server did not start: " + ServerProgram()).c_str());
  const int ca = Dial(server.port()), cb = Dial(server.port());
  Reader readA(ca), readB(cb);
  const int32_t sa = Login(ca, readA), sb = Login(cb, readB);
  if (sa < 0 || sb < 0) return fail("login failed");
  const int echo = Dial(relayPort), ra = Dial(relayPort), rb = Dial(relayPort);
  WriteAll(echo, "E", 1);
  WriteAll(rb, "B", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // B is known before A speaks
  WriteAll(ra, "A", 1);

  // The round trip of a command the server answers (with an error status), against an echo.
  {
    const std::string toQor = Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, 0, 0}}, command, sizeof command);
    bench::Paired p50(2), p99(2);
    for (int r = 0; r < rounds; ++r) {
      // A B B A, each block's percentiles kept.
      double q50 = 0, q99 = 0, e50 = 0, e99 = 0;
      for (int side : {0, 1, 1, 0}) {
        const std::vector<double> us = side == 0 ? RoundTrips(ca, toQor) : RoundTrips(echo, toQor);
        (side == 0 ? q50 : e50) += Pct(us, 0.5) / 2;
        (side == 0 ? q99 : e99) += Pct(us, 0.99) / 2;
      }
      // Rates are the inverse of times, so that the ratio reads as the others do.
      p50.rates[0].push_back(1 / q50);
      p50.rates[1].push_back(1 / e50);
      p99.rates[0].push_back(1 / q99);
      p99.rates[1].push_back(1 / e99);
    }
    std::printf("figure: qor_rtt_p50 %.1f us\nfigure: qor_rtt_p99 %.1f us\n", 1 / p50.Rate(0), 1 / p99.Rate(0));
    std::printf("figure: relay_rtt_p50 %.1f us\nfigure: relay_rtt_p99 %.1f us\n", 1 / p50.Rate(1), 1 / p99.Rate(1));
    std::printf("ratio: qor_rtt_p50_vs_relay %.3f\n", p50.Ratio(0, 1));
    std::fflush(stdout);
  }

  // Routing with as many sessions on each side: one pair alone, then idle sessions added
  // (logged in on the server, connected on the relay) up to 100 and 1,000 in all.
  const std::string toB = Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, sb, 0}}, payload, sizeof payload);
  std::vector<int> extra, relayIdle;
  const long counts[3] = {2, 100, 1000};
  const char* names[3] = {"1", "100", "1000"};
  for (int k = 0; k < 3; ++k) {
    while (static_cast<long>(extra.size()) + 2 < counts[k]) {
      const int fd = Dial(server.port());
      if (fd < 0) break;
      Reader r(fd);
      if (Login(fd, r) < 0) {
        close(fd);
        break;
      }
      extra.push_back(fd);
    }
    while (static_cast<long>(relayIdle.size()) + 2 < counts[k]) {
      const int fd = Dial(relayPort);
      if (fd < 0) break;
      WriteAll(fd, "I", 1);
      relayIdle.push_back(fd);
    }
    bench::Paired route(2), cpu(2);
    double qorCpu = 0, relayCpu = 0;
    bench::AbbaRounds(
        route, 0, 1, rounds,
        [&] {
          const double r = RouteRate(ca, cb, toB, server.pid(), &qorCpu);
          cpu.rates[0].push_back(qorCpu);
          return r;
        },
        [&] {
          const double r = RouteRate(ra, rb, toB, relay, &relayCpu);
          cpu.rates[1].push_back(relayCpu);
          return r;
        });
    std::printf("figure: qor_route_rate_%s %.0f msg/s (%zu sessions)\n", names[k], route.Rate(0), extra.size() + 2);
    std::printf("figure: relay_route_rate_%s %.0f msg/s (%zu connections)\n", names[k], route.Rate(1),
                relayIdle.size() + 2);
    // What a message costs each side in CPU (the server's, the relay's own), the median block.
    std::printf("figure: qor_route_cpu_per_msg_%s %.0f ns\n", names[k], bench::Median(cpu.rates[0]));
    std::printf("figure: relay_route_cpu_per_msg_%s %.0f ns\n", names[k], bench::Median(cpu.rates[1]));
    std::printf("ratio: qor_route_%s_vs_relay %.3f\n", names[k], route.Ratio(0, 1));
    std::fflush(stdout);
  }

  // A fresh server with 100 idle sessions (closing the others above would keep this one
  // busy telling every session about every end).
  for (int fd : extra) close(fd);
  for (int fd : relayIdle) close(fd);
  extra.clear();
  close(ca);
  close(cb);
  Server idle;
  if (!idle.Start(ServerProgram())) return fail("the second server did not start");
  while (extra.size() < 100) {
    const int fd = Dial(idle.port());
    if (fd < 0) break;
    Reader r(fd);
    if (Login(fd, r) < 0) {
      close(fd);
      break;
    }
    extra.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // The floor: what the same wait alone costs here, with the IdleMS time-out of 5 ms, again
  // and again: one epoll_wait on a set that holds as many descriptors (and, for the
  // detail, one poll over them), each in a thread of its own over the same seconds.
  const double window = args.quick ? 2.0 : 30.0;
  std::vector<int> pairFds;
  std::vector<pollfd> watched;
  for (size_t i = 0; i < extra.size() + 2; ++i) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) break;
    pairFds.push_back(sv[0]);
    pairFds.push_back(sv[1]);
    watched.push_back({sv[0], POLLIN, 0});
  }
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  for (const auto& f : watched) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    epoll_ctl(ep, EPOLL_CTL_ADD, f.fd, &ev);
  }
  std::atomic<bool> done{false};
  const auto floorThread = [&](auto wait, double* share) {
    return std::thread([&done, wait, share, window] {
      const std::string self = "/proc/self/task/" + std::to_string(gettid()) + "/schedstat";
      const long long c0 = TaskCpuNs(self);
      const auto w0 = Clock::now();
      while (!done.load()) wait();
      *share = static_cast<double>(TaskCpuNs(self) - c0) / (bench::Since(w0) * 1e9) * 100.0;
      (void)window;
    });
  };
  double epollShare = 0, pollShare = 0;
  const long long s0 = ProcessCpuNs(idle.pid());
  const long long runs0 = ProcessRuns(idle.pid());
  const auto w0 = Clock::now();
  std::thread te = floorThread([ep] { epoll_event events[64]; epoll_wait(ep, events, 64, 5); }, &epollShare);
  std::thread tp = floorThread([&watched] { poll(watched.data(), watched.size(), 5); }, &pollShare);
  std::this_thread::sleep_for(std::chrono::duration<double>(window));
  const double cpu = static_cast<double>(ProcessCpuNs(idle.pid()) - s0) / (bench::Since(w0) * 1e9) * 100.0;
  const double wakeups = static_cast<double>(ProcessRuns(idle.pid()) - runs0) / bench::Since(w0);
  done = true;
  te.join();
  tp.join();
  close(ep);
  for (int fd : pairFds) close(fd);
  std::printf("figure: qor_idle_sessions %zu\n", extra.size());
  std::printf("figure: idle_window_seconds %.0f s\n", window);
  std::printf("figure: bare_poll_idle_cpu_percent %.3f %%\n", pollShare);
  std::printf("figure: bare_epoll_idle_cpu_percent %.3f %%\n", epollShare);
  std::printf("figure: qor_idle_cpu_percent %.3f %%\n", cpu);
  std::printf("figure: qor_idle_cpu_over_floor_points %.3f\n", cpu - epollShare);
  std::printf("figure: qor_idle_wakeups_per_s %.1f (all threads)\n", wakeups);

  for (int fd : extra) close(fd);
  extra.clear();
  if (ChurnFigures(args.quick) != 0) return fail("the churn figures failed");
  if (LoginFigures(rounds) != 0) return fail("the login figures failed");
  if (ForwardFigures(rounds) != 0) return fail("the forwarding figures failed");
  kill(relay, SIGKILL);
  waitpid(relay, nullptr, 0);
  return 0;
}
