// Throughput of framed payloads (payload methods 0 and 1) over loopback TCP, against plain
// write/read of the same payload bytes over a loopback TCP pair in the same run.
//   ipc_bench [--quick]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tmsg/ipc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The reference: a plain TCP pair with the same socket buffer sizes the IPC layer asks for.
double PlainRate(const std::vector<unsigned char>& payload, long count) {
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(ls, 1);
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  const int c = socket(AF_INET, SOCK_STREAM, 0);
  int size = 262144;
  setsockopt(c, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(c, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int s = accept(ls, nullptr, nullptr);
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  const size_t total = payload.size() * static_cast<size_t>(count);
  const auto t0 = Clock::now();
  std::thread writer([&] {
    for (long i = 0; i < count; ++i) {
      size_t off = 0;
      while (off < payload.size()) {
        const ssize_t w = write(c, payload.data() + off, payload.size() - off);
        if (w <= 0) return;
        off += static_cast<size_t>(w);
      }
    }
  });
  std::vector<unsigned char> buf(262144);
  size_t got = 0;
  while (got < total) {
    const ssize_t r = read(s, buf.data(), buf.size());
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  writer.join();
  const double secs = Seconds(t0, Clock::now());
  close(c);
  close(s);
  close(ls);
  return static_cast<double>(got) / secs / 1e6;
}

double IpcRate(const std::vector<unsigned char>& payload, long count, long method) {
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
  const auto t0 = Clock::now();
  std::thread writer([&] {
    for (long i = 0; i < count; ++i) {
      if (TIPC_Writemsg(c, payload.data(), static_cast<long>(payload.size()), 5000) <= 0) return;
    }
  });
  long got = 0;
  size_t bytes = 0;
  while (got < count) {
    TIPC_MSG* m = TIPC_Readmsg(s, nullptr, 5000);
    if (TIPC_IsBadPointer(m)) break;
    bytes += static_cast<size_t>(m->size);
    TIPC_FreeMsg(m);
    ++got;
  }
  writer.join();
  const double secs = Seconds(t0, Clock::now());
  TIPC_Free(c);
  TIPC_Free(s);
  TIPC_Free(l);
  return static_cast<double>(bytes) / secs / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // Short measurements, alternated and repeated: the best of each side is kept, so that a
  // busy machine slows both alike rather than one of them.
  const size_t volume = quick ? (4u << 20) : (32u << 20);  // payload bytes per measurement
  const int rounds = quick ? 3 : 9;
  struct Size {
    size_t bytes;
    const char* name;
  };
  const Size sizes[] = {{100, "100b"}, {4096, "4k"}, {65536, "64k"}, {1u << 20, "1m"}};
  std::mt19937 gen(2026);
  for (const Size& sz : sizes) {
    // Table-like rows: text with some repetition, as result rows are.
    std::vector<unsigned char> payload(sz.bytes);
    for (auto& b : payload) b = static_cast<unsigned char>(gen() % 4 == 0 ? gen() : ' ' + gen() % 10);
    const long count = static_cast<long>(std::max<size_t>(volume / sz.bytes, 16));
    const long count1 = std::max<long>(count / 8, 16);  // method 1 is far slower
    // Rates: the best of the rounds. Ratios: the median of the rounds' paired ratios, each
    // round measuring both sides back to back.
    double plain = 0, m0 = 0, m1 = 0;
    std::vector<double> r0, r1;
    for (int r = 0; r < rounds; ++r) {
      const double p = PlainRate(payload, count);
      const double a = IpcRate(payload, count, 0);
      plain = std::max(plain, p);
      m0 = std::max(m0, a);
      r0.push_back(a / p);
      if (r < 3) {
        const double b = IpcRate(payload, count1, 1);
        m1 = std::max(m1, b);
        r1.push_back(b / PlainRate(payload, count1));
      }
    }
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf("figure: tcp_plain_%s %.1f MB/s\n", sz.name, plain);
    std::printf("figure: ipc_m0_%s %.1f MB/s\n", sz.name, m0);
    std::printf("figure: ipc_m1_%s %.1f MB/s\n", sz.name, m1);
    std::printf("ratio: ipc_m0_%s_vs_tcp %.3f\n", sz.name, median(r0));
    if (std::strcmp(sz.name, "64k") == 0) std::printf("ratio: ipc_m1_64k_vs_tcp %.3f\n", median(r1));
    std::fflush(stdout);
  }
  return 0;
}
