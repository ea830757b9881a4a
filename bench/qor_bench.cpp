// The QOR server against a bare loopback TCP relay: the round trip of a command answered
// by the server (p50, p99) and the rate of messages routed between two clients with 1, 100
// and 1,000 connected sessions; the same frames through the relay, which forwards (or
// echoes) each frame with its own write, are the reference. Also the CPU a server with
// 100 idle sessions uses, and the round trips while connections come and go at 1,000 a
// second over the quiet ones (the same server, alternating blocks).
//   qor_bench [--quick]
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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tqor/admin_setup.h"
#include "tqor/security.h"
#include "tsl/cfg.h"
#include "tsl/locks.h"
#include "vzk/os/process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kQorId = 9;
constexpr const char* kPassword = "bench-Pw1";

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

uint32_t Be(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
void PutBe(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// A built message as it travels: frame prefix, header and triples in network order.
std::string Wire(long type, TMSG_TRIPLE to, const void* data, long length, TMSG_CMDID id = {1, 1}) {
  const TMSG_TRIPLE from{};
  TMSG* m = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, length, data);
  const auto* b = reinterpret_cast<const unsigned char*>(m);
  int32_t total = 0;
  std::memcpy(&total, b + 8, 4);
  std::string out(8 + static_cast<size_t>(total), '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  PutBe(o, TIPC_FRAME_MAGIC);
  PutBe(o + 4, static_cast<uint32_t>(total));
  std::memcpy(o + 8, b, static_cast<size_t>(total));
  for (int w = 0; w < 14 + 3; ++w) {
    uint32_t v;
    std::memcpy(&v, b + 4 * w, 4);
    PutBe(o + 8 + 4 * w, v);
  }
  TMSG_Free(m);
  return out;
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
        const size_t len = Be(p + 4);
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

int32_t Word(const std::string& payload, int i) {
  return static_cast<int32_t>(Be(reinterpret_cast<const unsigned char*>(payload.data()) + 4 * i));
}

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
  return fd;
}

// ---- The reference relay (a child process) -------------------------------------------
// A connection's first byte names its part: 'E' echoes every frame back, 'A' forwards its
// frames to the connection that said 'B'.
[[noreturn]] void RelayMain(int portPipe) {
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(ls, 64);
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  if (write(portPipe, &port, sizeof port) != sizeof port) _exit(1);
  struct Conn {
    int fd;
    char role = 0;
    std::vector<unsigned char> buf = std::vector<unsigned char>(1 << 18);
    size_t end = 0;
  };
  std::vector<Conn> conns;
  int bFd = -1;
  for (;;) {
    std::vector<pollfd> fds{{ls, POLLIN, 0}};
    for (auto& c : conns) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      const int fd = accept(ls, nullptr, nullptr);
      if (fd >= 0) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        conns.push_back(Conn{fd});
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      Conn& c = conns[i - 1];
      const ssize_t n = recv(c.fd, c.buf.data() + c.end, c.buf.size() - c.end, 0);
      if (n <= 0) {
        close(c.fd);
        c.fd = -1;
        continue;
      }
      c.end += static_cast<size_t>(n);
      size_t off = 0;
      if (c.role == 0) {
        c.role = static_cast<char>(c.buf[0]);
        off = 1;
        if (c.role == 'B') bFd = c.fd;
      }
      while (c.end - off >= 8) {
        const size_t flen = 8 + Be(c.buf.data() + off + 4);
        if (c.end - off < flen) break;
        const int to = c.role == 'E' ? c.fd : bFd;
        if (to >= 0) WriteAll(to, reinterpret_cast<const char*>(c.buf.data() + off), flen);
        off += flen;
      }
      std::memmove(c.buf.data(), c.buf.data() + off, c.end - off);
      c.end -= off;
      if (c.end == c.buf.size()) c.buf.resize(c.buf.size() * 2);
    }
    conns.erase(std::remove_if(conns.begin(), conns.end(), [](const Conn& c) { return c.fd < 0; }), conns.end());
  }
}

// ---- The server in a temporary installation tree ---------------------------------------
class Server {
 public:
  Server() {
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
    str("QOR_INFO", "QorName", "QORB");
    num("QOR_INFO", "QorID", kQorId);
    num("QOR_INFO", "BCastFreq", 0);
    num("QOR_INFO", "MaxWaitForLogin", 3600);
    str("LISTENERS/CONN01", "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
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
  if (reply.size() < 72 || Word(reply, 3) != TMSG_TYPE_LOGIN_RTN) return -1;
  return Word(reply, 15);
}

// Messages a second from A to B: the sender writes batches of frames, the receiver counts.
double RouteRate(int a, int b, const std::string& frame, long count) {
  constexpr int kBatch = 64;
  std::string batch;
  for (int i = 0; i < kBatch; ++i) batch += frame;
  const auto t0 = Clock::now();
  std::thread writer([&] {
    for (long sent = 0; sent < count; sent += kBatch)
      if (!WriteAll(a, batch.data(), batch.size())) return;
  });
  Reader r(b);
  long got = 0;
  const long want = (count + kBatch - 1) / kBatch * kBatch;
  while (got < want && !r.Next().empty()) ++got;
  const auto t1 = Clock::now();
  writer.join();
  return static_cast<double>(got) / Seconds(t0, t1);
}

// Round trips in microseconds, sorted.
std::vector<double> RoundTrips(int fd, const std::string& frame, long count) {
  Reader r(fd);
  std::vector<double> us;
  us.reserve(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) {
    const auto t0 = Clock::now();
    if (!WriteAll(fd, frame.data(), frame.size()) || r.Next().empty()) break;
    us.push_back(Seconds(t0, Clock::now()) * 1e6);
  }
  std::sort(us.begin(), us.end());
  return us;
}

double Pct(const std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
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
  while (Seconds(t0, Clock::now()) < seconds) {
    if (!WriteAll(fd, frame.data(), frame.size()) || r.Next().empty()) return 0;
    ++n;
  }
  return static_cast<double>(n) / Seconds(t0, Clock::now());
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
    churnSeconds += Seconds(t0, Clock::now());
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

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const long messages = quick ? 20000 : 200000;
  const long trips = quick ? 2000 : 20000;
  signal(SIGPIPE, SIG_IGN);
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 8192);
  setrlimit(RLIMIT_NOFILE, &rl);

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

  const unsigned char payload[64] = {'r', 'o', 'u', 't', 'e'};
  const char command[] = "NOSUCHCOMMAND";

  // The reference.
  const int echo = Dial(relayPort);
  WriteAll(echo, "E", 1);
  const std::vector<double> relayTrips =
      RoundTrips(echo, Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, 0, 0}}, command, sizeof command), trips);
  const int ra = Dial(relayPort), rb = Dial(relayPort);
  WriteAll(rb, "B", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  WriteAll(ra, "A", 1);
  const double relayRate = RouteRate(ra, rb, Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, 1, 0}}, payload, sizeof payload), messages);

  Server server;
  if (!server.Start(ServerProgram())) {
    std::fprintf(stderr, "qor_bench: the server did not start (%s)\n", ServerProgram().c_str());
    kill(relay, SIGKILL);
    return 1;
  }
  const int ca = Dial(server.port()), cb = Dial(server.port());
  Reader readA(ca), readB(cb);
  const int32_t sa = Login(ca, readA), sb = Login(cb, readB);
  if (sa < 0 || sb < 0) {
    std::fprintf(stderr, "qor_bench: login failed\n");
    kill(relay, SIGKILL);
    return 1;
  }
  const std::vector<double> qorTrips =
      RoundTrips(ca, Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, 0, 0}}, command, sizeof command), trips);
  std::printf("figure: qor_rtt_p50 %.1f us\nfigure: qor_rtt_p99 %.1f us\n", Pct(qorTrips, 0.5), Pct(qorTrips, 0.99));
  std::printf("figure: relay_rtt_p50 %.1f us\nfigure: relay_rtt_p99 %.1f us\n", Pct(relayTrips, 0.5),
              Pct(relayTrips, 0.99));
  std::printf("figure: relay_route_rate %.0f msg/s\n", relayRate);

  const std::string toB = Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, sb, 0}}, payload, sizeof payload);
  std::vector<int> extra;
  double rates[3] = {};
  const long counts[3] = {1, 100, 1000};
  for (int k = 0; k < 3; ++k) {
    // Sessions besides the two that talk, logged in and idle.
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
    rates[k] = RouteRate(ca, cb, toB, messages);
    std::printf("figure: qor_route_rate_%ld %.0f msg/s (%zu sessions)\n", counts[k], rates[k], extra.size() + 2);
  }
  std::printf("ratio: qor_route_1_vs_relay %.3f\n", rates[0] / relayRate);
  std::printf("ratio: qor_route_100_vs_relay %.3f\n", rates[1] / relayRate);
  std::printf("ratio: qor_route_1000_vs_relay %.3f\n", rates[2] / relayRate);
  std::printf("ratio: qor_rtt_p50_vs_relay %.3f\n", Pct(relayTrips, 0.5) / std::max(1e-9, Pct(qorTrips, 0.5)));

  // A fresh server with 100 idle sessions (closing the others above would keep this one
  // busy telling every session about every end).
  for (int fd : extra) close(fd);
  extra.clear();
  close(ca);
  close(cb);
  Server idle;
  if (!idle.Start(ServerProgram())) {
    std::fprintf(stderr, "qor_bench: the second server did not start\n");
    kill(relay, SIGKILL);
    return 1;
  }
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
  const double window = quick ? 2.0 : 5.0;
  const long t0 = CpuTicks(idle.pid());
  std::this_thread::sleep_for(std::chrono::duration<double>(window));
  const long t1 = CpuTicks(idle.pid());
  const double cpu = 100.0 * static_cast<double>(t1 - t0) / (static_cast<double>(sysconf(_SC_CLK_TCK)) * window);
  // What the same wait alone costs here, with the IdleMS time-out of 5 ms, again and again:
  // one poll over as many descriptors, and one epoll_wait on a set that holds them.
  {
    std::vector<pollfd> fds;
    for (size_t i = 0; i < extra.size() + 2; ++i) {
      int sv[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) break;
      fds.push_back({sv[0], POLLIN, 0});
      fds.push_back({sv[1], 0, 0});
    }
    std::vector<pollfd> watched;
    for (size_t i = 0; i < fds.size(); i += 2) watched.push_back(fds[i]);
    const auto us = [](const rusage& r) {
      return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e6 +
             static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
    };
    // The CPU share of waiting again and again for 5 ms with wait(), over window seconds.
    const auto share = [&](auto wait) {
      rusage r0{}, r1{};
      getrusage(RUSAGE_SELF, &r0);
      const auto w0 = Clock::now();
      while (Seconds(w0, Clock::now()) < window) wait();
      getrusage(RUSAGE_SELF, &r1);
      return (us(r1) - us(r0)) / (window * 1e6) * 100.0;
    };
    std::printf("figure: bare_poll_idle_cpu_percent %.2f %%\n",
                share([&] { poll(watched.data(), watched.size(), 5); }));
    // The server's kind of wait: one epoll set that holds the descriptors, so only the wake
    // itself costs (the floor of the figure below on this machine).
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    for (const auto& f : watched) {
      epoll_event ev{};
      ev.events = EPOLLIN;
      epoll_ctl(ep, EPOLL_CTL_ADD, f.fd, &ev);
    }
    epoll_event events[64];
    std::printf("figure: bare_epoll_idle_cpu_percent %.2f %%\n", share([&] { epoll_wait(ep, events, 64, 5); }));
    close(ep);
    for (const auto& f : fds) close(f.fd);
  }
  std::printf("figure: qor_idle_sessions %zu\n", extra.size());
  std::printf("figure: qor_idle_cpu_percent %.2f %%\n", cpu);

  for (int fd : extra) close(fd);
  extra.clear();
  if (ChurnFigures(quick) != 0) {
    kill(relay, SIGKILL);
    return 1;
  }
  kill(relay, SIGKILL);
  waitpid(relay, nullptr, 0);
  return 0;
}
