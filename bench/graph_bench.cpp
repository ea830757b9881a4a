// The graph's history: adding one interval of 8 series to a full window of 10,000 intervals,
// against std::deque holding the same values, pushed at the back and popped at the front.
// And its drawing: one whole graph of 10,000 intervals x 8 series at 1 pixel per interval into
// an image 10,100 x 600, as lines and as stacked areas, against the same polylines and
// polygons, computed from the same values, drawn with plain QPainter calls into an image of
// the same size.
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <deque>

#include "bench_util.h"
#include "graph_paint.h"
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

// The drawing's intervals (fewer under --quick, where only the working is checked) and the
// image: 100 pixels wider than the intervals, 600 high.
int32_t g_drawn = kIntervals;
constexpr int kImageHeight = 600;

// A graph of 10,000 intervals of 8 series, as the control would hand it to its painting.
struct Drawing {
  CIntervals ring;
  graph_paint::Scene scene;
  graph_layout::PointArrays arrays;
};

void Fill(Drawing* d) {
  // A window of N holds N - 1 intervals.
  if (!d->ring.Init(kSeries, g_drawn + 1)) Fail("the drawing's window cannot be made");
  for (int32_t s = 0; s < kSeries; ++s) {
    auto m = std::make_unique<CMetric>();
    if (!m->Init("PS.row" + std::to_string(s) + ".VALUE", g_drawn + 1, "series " + std::to_string(s)) ||
        !d->ring.AddMetric(m))
      Fail("no metric");
  }
  for (int32_t t = 0; t < g_drawn; ++t) {
    d->ring.AddInterval(1000 + 10 * t);
    for (int32_t s = 0; s < kSeries; ++s) d->ring.SetValue(s, 5 + std::fmod(t * 0.37 + s * 7.0, 6.0));
  }
  graph_paint::Scene& sc = d->scene;
  sc.keyFont = sc.labelFont = sc.stampFont = QFont(QStringLiteral("Liberation Sans"));
  sc.keyFont.setPixelSize(11);
  sc.labelFont.setPixelSize(11);
  sc.stampFont.setPixelSize(11);
  const uint32_t colours[kSeries] = {0x0000FF, 0x800000, 0x008000, 0x808000, 0xFF00FF, 0x000080, 0x808080, 0x00FFFF};
  for (int32_t s = 0; s < kSeries; ++s)
    sc.series.push_back({graph_paint::FromColorRef(colours[s]), s % 7, "series " + std::to_string(s)});
  sc.low = 0;
  sc.high = 100;
  sc.pixelsPerInterval = 1;
  sc.maxIntervals = g_drawn + 1;
  sc.received = g_drawn;
  sc.intervals = &d->ring;
  d->arrays.Rebuild(kSeries, g_drawn + 1);
}

// The reference: the plot rectangle of the same layout, the values mapped to it the plain
// way and drawn with drawPolyline or drawPolygon in the same pens and brushes.
void DrawPlain(QPainter& p, const Drawing& d, const graph_layout::Layout& l, bool stacked) {
  const int32_t n = d.ring.GetNumTimes();
  const double ppu = double(l.y1 - l.y0) / double(l.high - l.low);
  std::vector<double> sums(static_cast<size_t>(n), 0.0);
  QPolygon pts(n + (stacked ? 2 : 0));
  p.setClipRect(QRect(QPoint(l.x0, l.y0), QPoint(l.x1 - 1, l.y1 - 1)));
  std::vector<QPolygon> polys;
  for (int32_t s = 0; s < kSeries; ++s) {
    int k = 0;
    if (stacked) pts[k++] = QPoint(l.x1, l.y1);
    for (int32_t c = 0; c < n; ++c) {
      const double v = d.ring.GetValue(s, n - 1 - c);
      double& sum = sums[static_cast<size_t>(c)];
      sum += v;
      const int x = l.x1 - c - 1;
      const int y = l.y0 + static_cast<int>((l.high - (stacked ? sum : v)) * ppu);
      pts[k++] = QPoint(stacked && c == 0 ? l.x1 : x, y);
    }
    if (stacked) pts[k++] = QPoint(l.x1 - n, l.y1);
    polys.push_back(pts);
  }
  for (int32_t s = kSeries - 1; s >= 0; --s) {
    const graph_paint::SeriesStyle& st = d.scene.series[static_cast<size_t>(s)];
    if (stacked) {
      p.setBrush(graph_paint::PatternBrush(st.pattern, st.color, Qt::white, QBrush(Qt::white)));
      p.setPen(QPen(Qt::black, 1));
      p.drawPolygon(polys[static_cast<size_t>(s)]);
    } else {
      QPen pen(st.color, 1);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      p.setPen(pen);
      p.drawPolyline(polys[static_cast<size_t>(s)]);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.Parse(argc, argv);
  // Fonts and painting need the application; no display is used.
  if (getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);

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

  if (args.quick) g_drawn = 1000;
  const int imageWidth = g_drawn + 100;
  Drawing d;
  Fill(&d);
  QImage ourImage(imageWidth, kImageHeight, QImage::Format_RGB32), plainImage(imageWidth, kImageHeight,
                                                                                 QImage::Format_RGB32);
  const QRect whole(0, 0, imageWidth, kImageHeight);
  for (const bool stacked : {false, true}) {
    d.scene.stacked = stacked;
    const graph_layout::Layout l = graph_paint::LayOut(d.scene, imageWidth, kImageHeight);
    if (!l.drawable || l.x1 - g_drawn < l.x0) Fail("the image does not take every interval");
    const auto ours = [&] {
      return bench::Rate([&] {
        ourImage.fill(Qt::white);
        QPainter p(&ourImage);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        graph_paint::DrawGraph(p, whole, d.scene, d.arrays);
        return 1;
      });
    };
    const auto plain = [&] {
      return bench::Rate([&] {
        plainImage.fill(Qt::white);
        QPainter p(&plainImage);
        DrawPlain(p, d, l, stacked);
        return 1;
      });
    };
    bench::Paired q(2);
    bench::AbbaRounds(q, 0, 1, args.quick ? 1 : kRounds, ours, plain);
    // Every interval was drawn: the point arrays reach the oldest one.
    const int32_t built = stacked ? d.arrays.StackedCount() - 2 : d.arrays.LineCount();
    if (built != g_drawn) Fail("the drawing left intervals out");
    const char* style = stacked ? "stacked" : "lines";
    std::printf("figure: graph_paint_%s %.2f per_s\n", style, q.Rate(0));
    std::printf("figure: qpainter_%s %.2f per_s\n", style, q.Rate(1));
    std::printf("ratio: graph_paint_%s_10k_x8_vs_qpainter %.3f\n", style, q.Ratio(0, 1));
    std::printf("spread: %.3f\n", q.Spread(0, 1));
  }
  return 0;
}
