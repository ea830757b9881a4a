// The graph's history: adding one interval of 8 series to a full window of 10,000 intervals,
// against std::deque holding the same values, pushed at the back and popped at the front.
#include <cmath>
#include <deque>

#include "bench_util.h"
#include "intervals.h"

namespace {

constexpr int32_t kIntervals = 10000;
constexpr int32_t kSeries = 8;
constexpr int kRounds = 7;
constexpr int kBatch = 1000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "graph_bench: %s\n", what);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.Parse(argc, argv);

  CIntervals ring;
  if (!ring.Init(kSeries, kIntervals)) Fail("the window cannot be made");
  for (int32_t s = 0; s < kSeries; ++s) {
    auto m = std::make_unique<CMetric>();
    if (!m->Init("PS.row" + std::to_string(s) + ".VALUE", kIntervals, "") || !ring.AddMetric(m)) Fail("no metric");
  }
  std::deque<int32_t> times;
  std::vector<std::deque<double>> values(kSeries);
  // Both full before the timing starts.
  int32_t t = 0;
  for (; t < kIntervals - 1; ++t) {
    ring.AddInterval(t);
    times.push_back(t);
    for (int32_t s = 0; s < kSeries; ++s) {
      ring.SetValue(s, t + s);
      values[static_cast<size_t>(s)].push_back(t + s);
    }
  }
  int32_t next = t;
  const auto ours = [&] {
    return bench::Rate([&] {
      for (int i = 0; i < kBatch; ++i, ++next) {
        ring.AddInterval(next);
        for (int32_t s = 0; s < kSeries; ++s) ring.SetValue(s, next + s);
      }
      return kBatch;
    });
  };
  int32_t nextRef = t;
  const auto reference = [&] {
    return bench::Rate([&] {
      for (int i = 0; i < kBatch; ++i, ++nextRef) {
        times.pop_front();
        times.push_back(nextRef);
        for (int32_t s = 0; s < kSeries; ++s) {
          auto& d = values[static_cast<size_t>(s)];
          d.pop_front();
          d.push_back(nextRef + s);
        }
      }
      return kBatch;
    });
  };
  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, args.quick ? 1 : kRounds, ours, reference);

  // Both hold the same newest window, oldest at index 0.
  if (ring.GetNumTimes() != kIntervals - 1) Fail("the window is not full");
  const int32_t newest = ring.GetTime(ring.GetNumTimes() - 1);
  if (ring.GetTime(0) != newest - (kIntervals - 2) || ring.GetValue(kSeries - 1, 0) != ring.GetTime(0) + kSeries - 1)
    Fail("the window lost its order");
  if (times.size() != static_cast<size_t>(kIntervals - 1)) Fail("the reference lost its size");

  std::printf("window of %d intervals, %d series; one interval is one time stamp and %d values\n", kIntervals, kSeries,
              kSeries);
  std::printf("figure: graph_intervals_added %.0f per_s\n", p.Rate(0));
  std::printf("figure: deque_intervals_added %.0f per_s\n", p.Rate(1));
  std::printf("ratio: graph_add_interval_10k_x8_vs_deque %.3f\n", p.Ratio(0, 1));
  std::printf("spread: %.3f\n", p.Spread(0, 1));
  return 0;
}
