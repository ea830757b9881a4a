// Throughput of framed payloads (payload methods 0 and 1) over loopback TCP, against the
// same messages framed by hand over a plain loopback TCP pair in the same run.
//
// Fair terms: the plain pair has the socket buffer sizes and TCP_NODELAY as the IPC layer
// sets them; its writer
// writes each message (an 8-byte length header and the payload) with its own call, as the
// IPC layer writes each frame, and its reader reads as much as 256 KiB at a time and hands
// out every message as a buffer of its own, as the IPC layer does. Each measurement is a block of at least half a second
// of one side; the sides take turns (A B B A in each round) and each ratio is the median of
// the rounds' paired ratios.
//   ipc_bench [--quick]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "tmsg/ipc.h"

namespace {

using bench::Clock;

constexpr int kRounds = 9;

// Bytes a second received while a writer thread sends as fast as it can: the reader counts
// for one block, then tells the writer to stop and drains the rest.
template <class Write, class Read, class Close>
double Stream(Write&& write, Read&& read, Close&& closeWriter) {
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop.load(std::memory_order_relaxed))
      if (!write()) break;
    closeWriter();
  });
  // Warm up: the first bytes arrive before the clock starts.
  if (read() <= 0) {
    stop = true;
    writer.join();
    return 0;
  }
  const auto t0 = Clock::now();
  double bytes = 0, secs = 0;
  for (int i = 0;; ++i) {
    const long n = read();
    if (n <= 0) break;
    bytes += static_cast<double>(n);
    if ((i & 15) == 0 && (secs = bench::Since(t0)) >= bench::BlockSeconds()) break;
  }
  secs = bench::Since(t0);
  stop = true;
  while (read() > 0) {
  }
  writer.join();
  return bytes / secs / 1e6;
}

int Loopback(int* client, int* server) {
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  int size = 262144;
  // Set on the listener before it listens, as the IPC layer's listener has them: the
  // accepted socket takes them over, its window scale among them, from its first segment.
  setsockopt(ls, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(ls, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(ls, 1);
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  const int c = socket(AF_INET, SOCK_STREAM, 0);
  setsockopt(c, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(c, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int s = accept(ls, nullptr, nullptr);
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  // As the IPC layer's stream sockets: every frame leaves in one call, none held back.
  const int on = 1;
  setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  close(ls);
  *client = c;
  *server = s;
  return 0;
}

// The reference: a plain TCP pair with the same socket buffer sizes the IPC layer asks
// for, carrying the same messages framed the standard way: an 8-byte header (the length)
// before each payload, written with the payload in one call; the reader reads as much as
// 256 KiB at a time and hands out each message as a buffer of its own, the part of a
// payload that has not arrived read straight into it together with what follows (one
// readv), as the IPC layer hands out each message.
class FramedReader {
 public:
  explicit FramedReader(int fd) : fd_(fd), buf_(262144) {}
  // One message: its payload's size, or -1 at the end of the stream.
  long Next() {
    while (have_ - at_ < kHeader) {
      if (at_ > 0) {
        std::memmove(buf_.data(), buf_.data() + at_, have_ - at_);
        have_ -= at_;
        at_ = 0;
      }
      const ssize_t r = read(fd_, buf_.data() + have_, buf_.size() - have_);
      if (r <= 0) return -1;
      have_ += size_t(r);
    }
    uint32_t len = 0;
    std::memcpy(&len, buf_.data() + at_, 4);
    len = ntohl(len);
    at_ += kHeader;
    auto msg = std::make_unique_for_overwrite<unsigned char[]>(len);
    size_t got = std::min<size_t>(len, have_ - at_);
    std::memcpy(msg.get(), buf_.data() + at_, got);
    at_ += got;
    if (at_ == have_) at_ = have_ = 0;
    while (got < len) {
      iovec iov[2] = {{msg.get() + got, len - got}, {buf_.data(), buf_.size()}};
      const ssize_t r = readv(fd_, iov, 2);
      if (r <= 0) return -1;
      const size_t into = std::min<size_t>(size_t(r), len - got);
      got += into;
      have_ = size_t(r) - into;
    }
    sink_ += msg[0];
    return long(len);
  }

 private:
  static constexpr size_t kHeader = 8;
  int fd_;
  std::vector<unsigned char> buf_;
  size_t at_ = 0, have_ = 0;
  unsigned sink_ = 0;  // the message is looked at, as a caller would
};

double PlainRate(const std::vector<unsigned char>& payload) {
  int c = -1, s = -1;
  Loopback(&c, &s);
  FramedReader reader(s);
  unsigned char header[8] = {};
  const uint32_t len = htonl(uint32_t(payload.size()));
  std::memcpy(header, &len, 4);
  const double rate = Stream(
      [&] {
        iovec iov[2] = {{header, sizeof header}, {const_cast<unsigned char*>(payload.data()), payload.size()}};
        size_t left = sizeof header + payload.size();
        while (left > 0) {
          const ssize_t w = writev(c, iov, 2);
          if (w <= 0) return false;
          left -= size_t(w);
          // A short write: what is left of the two pieces goes next.
          size_t done = size_t(w);
          for (iovec& v : iov) {
            const size_t d = std::min(done, v.iov_len);
            v.iov_base = static_cast<unsigned char*>(v.iov_base) + d;
            v.iov_len -= d;
            done -= d;
          }
        }
        return true;
      },
      [&] { return reader.Next(); }, [&] { shutdown(c, SHUT_WR); });
  close(c);
  close(s);
  return rate;
}

double IpcRate(const std::vector<unsigned char>& payload, long method) {
  HTIPC l = TIPC_Allocate("SOCKET,STREAM,SERVER,127.0.0.1,0");
  TIPC_Open(l);
  HTIPC none = nullptr;
  TIPC_Accept(l, &none, 0);
  char host[160] = {};
  TIPC_GetAddress(l, TIPC_HOST, host, sizeof host);
  const std::string hs = host;
  const std::string port = hs.substr(hs.rfind(',') + 1);
  HTIPC c = TIPC_Allocate(("SOCKET,STREAM,CLIENT,127.0.0.1," + port).c_str());
  TIPC_Open(c);
  TIPC_Connect(c, nullptr, 2000);
  HTIPC s = nullptr;
  TIPC_Accept(l, &s, 2000);
  TIPC_SetMethod(c, method);
  TIPC_SetMethod(s, method);
  const double rate = Stream(
      [&] { return TIPC_Writemsg(c, payload.data(), static_cast<long>(payload.size()), 5000) > 0; },
      [&]() -> long {
        TIPC_MSG* m = TIPC_Readmsg(s, nullptr, 5000);
        if (m == nullptr || TIPC_IsBadPointer(m)) return -1;
        const long n = m->size;
        TIPC_FreeMsg(m);
        return n;
      },
      [&] { TIPC_Close(c); });
  TIPC_Free(c);
  TIPC_Free(s);
  TIPC_Free(l);
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.Parse(argc, argv);
  const int rounds = args.quick ? 1 : kRounds;
  struct Size {
    size_t bytes;
    const char* name;
  };
  const Size sizes[] = {{100, "100b"}, {4096, "4k"}, {65536, "64k"}, {1u << 20, "1m"}};
  std::printf("blocks of %.2f s, %d rounds (%d for 1 MiB)\n", bench::BlockSeconds(), rounds, args.quick ? rounds : 3 * rounds);
  std::mt19937 gen(2026);
  for (const Size& sz : sizes) {
    // Table-like rows: text with some repetition, as result rows are.
    std::vector<unsigned char> payload(sz.bytes);
    for (auto& b : payload) b = static_cast<unsigned char>(gen() % 4 == 0 ? gen() : ' ' + gen() % 10);
    bench::Paired m0(2), m1(2);
    // 1 MiB blocks carry few messages each and scatter most from round to round: three
    // times the rounds, so that the median stands still from run to run.
    const int sizeRounds = sz.bytes >= (1u << 20) && !args.quick ? 3 * rounds : rounds;
    bench::AbbaRounds(m0, 0, 1, sizeRounds, [&] { return IpcRate(payload, 0); }, [&] { return PlainRate(payload); });
    if (std::strcmp(sz.name, "64k") == 0) {
      for (int r = 0; r < std::min(rounds, 3); ++r) {
        m1.rates[0].push_back(IpcRate(payload, 1));
        m1.rates[1].push_back(PlainRate(payload));
      }
    }
    std::printf("figure: tcp_plain_%s %.1f MB/s\n", sz.name, m0.Rate(1));
    std::printf("figure: ipc_m0_%s %.1f MB/s\n", sz.name, m0.Rate(0));
    std::printf("figure: ipc_m0_%s_round_ratios", sz.name);
    for (size_t r = 0; r < m0.rates[0].size(); ++r) std::printf(" %.2f", m0.rates[0][r] / m0.rates[1][r]);
    std::printf("\n");
    std::printf("ratio: ipc_m0_%s_vs_tcp %.3f\n", sz.name, m0.Ratio(0, 1));
    if (!m1.rates[0].empty()) {
      std::printf("figure: ipc_m1_%s %.1f MB/s\n", sz.name, m1.Rate(0));
      std::printf("ratio: ipc_m1_%s_vs_tcp %.3f\n", sz.name, m1.Ratio(0, 1));
    }
    std::fflush(stdout);
  }
  return 0;
}
