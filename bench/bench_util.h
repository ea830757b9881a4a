#pragma once
// What the benchmark programs share: timed blocks, paired rounds, sizes and arguments.
//
// A side is measured in blocks of at least BlockSeconds() each, and the sides of a
// comparison take turns block by block, round after round; a ratio is the median of the
// rounds' ratios, each taken from blocks run next to each other, so that a machine that
// is busy for a while slows both sides of a pair alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
inline double Since(Clock::time_point a) { return Seconds(a, Clock::now()); }

inline double& BlockSecondsRef() {
  static double s = 0.5;
  return s;
}
// The least time of one block (shorter under --quick, where only the program's working
// is checked, not its figures).
inline double BlockSeconds() { return BlockSecondsRef(); }

// Runs step() until a block's time has passed; step answers how many operations it did.
// The operations per second.
template <class Step>
double Rate(Step&& step) {
  const auto t0 = Clock::now();
  double ops = 0, secs = 0;
  do {
    ops += static_cast<double>(step());
    secs = Since(t0);
  } while (secs < BlockSeconds());
  return ops / secs;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Paired rounds of two or more sides: rates[side][round].
struct Paired {
  explicit Paired(size_t sides) : rates(sides) {}
  std::vector<std::vector<double>> rates;
  double Rate(size_t side) const { return Median(rates[side]); }
  // Median over the rounds of side a's rate over side b's in the same round.
  double Ratio(size_t a, size_t b) const {
    std::vector<double> r;
    for (size_t i = 0; i < rates[a].size() && i < rates[b].size(); ++i)
      if (rates[b][i] > 0) r.push_back(rates[a][i] / rates[b][i]);
    return Median(r);
  }
  double Spread(size_t a, size_t b) const {  // the lowest and highest round ratio, for the detail
    double lo = 1e300, hi = 0;
    for (size_t i = 0; i < rates[a].size() && i < rates[b].size(); ++i)
      if (rates[b][i] > 0) lo = std::min(lo, rates[a][i] / rates[b][i]), hi = std::max(hi, rates[a][i] / rates[b][i]);
    return hi > 0 ? hi / lo : 0;
  }
};

// Rounds of two sides in the order A B B A, so that a load that rises or falls during a
// round weighs on both alike; each side's rate of a round is the mean of its two blocks.
template <class A, class B>
void AbbaRounds(Paired& p, size_t a, size_t b, int rounds, A&& runA, B&& runB) {
  for (int r = 0; r < rounds; ++r) {
    const double a1 = runA(), b1 = runB(), b2 = runB(), a2 = runA();
    p.rates[a].push_back((a1 + a2) / 2);
    p.rates[b].push_back((b1 + b2) / 2);
  }
}

// "1e4" for powers of ten, the number itself otherwise: the size part of a ratio's name.
inline std::string SizeName(long n) {
  int e = 0;
  long v = n;
  while (v >= 10 && v % 10 == 0) v /= 10, ++e;
  return v == 1 && e > 0 ? "1e" + std::to_string(e) : std::to_string(n);
}

// The sized name of a ratio: "cfg_read_vs_sqlite" at 10^6 is "cfg_read_1e6_vs_sqlite".
inline std::string Sized(const std::string& name, long n) {
  const size_t vs = name.find("_vs_");
  const std::string size = SizeName(n);
  return vs == std::string::npos ? name + "_" + size : name.substr(0, vs) + "_" + size + name.substr(vs);
}

// The size whose ratios also carry the unsized names that the goals are stated for.
inline constexpr long kGoalSize = 100000;

// Prints the ratio under its sized name and, for the goal size, under its own name too.
inline void PrintRatio(const std::string& name, long n, double value) {
  std::printf("ratio: %s %.3f\n", Sized(name, n).c_str(), value);
  if (n == kGoalSize) std::printf("ratio: %s %.3f\n", name.c_str(), value);
}

// Command-line options shared by the programs: --quick, and the numeric options a program
// names (--entries N, --siblings N); anything else is refused with the usage text.
struct Args {
  bool quick = false;
  std::vector<std::pair<std::string, long>> numbers;  // option, value (-1 when not given)
  std::vector<std::string> flags;                       // other flags the program accepts
  std::vector<std::string> flagsSet;
  long Number(const std::string& opt) const {
    for (const auto& [o, v] : numbers)
      if (o == opt) return v;
    return -1;
  }
  bool Flag(const std::string& f) const { return std::find(flagsSet.begin(), flagsSet.end(), f) != flagsSet.end(); }
  void Parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--quick") {
        quick = true;
        continue;
      }
      bool known = false;
      for (auto& [o, v] : numbers) {
        if (a != o) continue;
        char* end = nullptr;
        v = i + 1 < argc ? std::strtol(argv[++i], &end, 10) : 0;
        if (end == nullptr || *end != 0 || v <= 0) Usage(argv[0]);
        known = true;
      }
      if (!known && std::find(flags.begin(), flags.end(), a) != flags.end()) {
        flagsSet.push_back(a);
        known = true;
      }
      if (!known) Usage(argv[0]);
    }
    if (quick) BlockSecondsRef() = 0.05;
  }
  // The sizes to run: the option's value, or 10^4, 10^5 and 10^6 (10^4 under --quick).
  std::vector<long> Sizes(const std::string& opt) const {
    const long n = Number(opt);
    if (n > 0) return {n};
    return quick ? std::vector<long>{10000} : std::vector<long>{10000, 100000, 1000000};
  }
  [[noreturn]] void Usage(const char* program) const {
    std::fprintf(stderr, "usage: %s [--quick]", program);
    for (const auto& [o, v] : numbers) std::fprintf(stderr, " [%s N]", o.c_str());
    for (const auto& f : flags) std::fprintf(stderr, " [%s]", f.c_str());
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
};

}  // namespace bench
