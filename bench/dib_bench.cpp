// The drawing surfaces' blend and gradient against Qt's painter doing the same work on the
// same kind of image: BlendWith of two 32-bit surfaces against QPainter drawing the other
// image at the same opacity onto a Format_RGB32 QImage, and FillGradient against a fill
// with a QLinearGradient of the same colours.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "bench_util.h"
#include "vzkmon/dib_surface.h"

namespace {

constexpr int kRounds = 5;
// As a QPainter opacity this is 96 / 256.0 = 0.375.
constexpr int kFactor = 96;  // of 256

// std::exit does not unwind, so the surfaces and images local to the callers are not destroyed.
void Fail(const char* why) {
  std::fprintf(stderr, "dib_bench: %s\n", why);
  std::exit(1);
}

// Fills the surface with a repeatable pattern: the unsigned sequence wraps modulo 2^32, and its
// upper 24 bits become the colour under an opaque alpha. Seed 1 gives x = 0x3C88596C, so the first
// pixel is 0xFF3C8859.
void Scatter(CTarnDibSurface& s, uint32_t seed) {
  uint32_t* p = s.Pixels();
  uint32_t x = seed;
  for (int i = 0; i < s.Width() * s.Height(); ++i) {
    x = x * 1664525u + 1013904223u;
    p[i] = 0xFF000000u | (x >> 8);
  }
}

void Blend(int w, int h, int rounds) {
  CTarnDibSurface a, b;
  if (a.Create(w, h) == 0 || b.Create(w, h) == 0) Fail("cannot make the surfaces");
  Scatter(a, 1);
  Scatter(b, 2);
  // Deep copies taken before any timing, so the reference starts from the same pixels and painting
  // into it leaves the surface alone.
  QImage target = a.Image().copy();
  const QImage source = b.Image().copy();
  const auto ours = [&] {
    return bench::Rate([&] {
      a.BlendWith(b, kFactor);
      return 1;
    });
  };
  const auto reference = [&] {
    return bench::Rate([&] {
      // The painter lives inside the timed call, so its set-up and its end count towards the
      // reference. Each pass draws over the previous result, moving target closer to source.
      QPainter p(&target);
      p.setOpacity(kFactor / 256.0);
      p.drawImage(0, 0, source);
      return 1;
    });
  };
  bench::Paired pr(2);
  bench::AbbaRounds(pr, 0, 1, rounds, ours, reference);
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  std::printf("figure: dib_blend_%s %.1f per_s\n", size.c_str(), pr.Rate(0));
  std::printf("figure: qpainter_opacity_%s %.1f per_s\n", size.c_str(), pr.Rate(1));
  std::printf("ratio: dib_blend_%s_vs_qpainter %.3f\n", size.c_str(), pr.Ratio(0, 1));
  // Only one size may print the name without dimensions, or it would appear twice with different
  // values.
  if (w == 400) std::printf("ratio: dib_blend_vs_qpainter %.3f\n", pr.Ratio(0, 1));
}

void Gradient(int w, int h, int rounds) {
  CTarnDibSurface a;
  if (a.Create(w, h) == 0) Fail("cannot make the surface");
  // Starts uninitialised; the fill covers every pixel without reading it.
  QImage target(w, h, QImage::Format_RGB32);
  const auto ours = [&] {
    return bench::Rate([&] {
      a.FillGradient(0, 0, w, h);
      return 1;
    });
  };
  const auto reference = [&] {
    return bench::Rate([&] {
      QPainter p(&target);
      // Both ends have x = 0, so the colour changes only from row to row; halfway down, green and
      // blue are near 118.
      QLinearGradient g(0, 0, 0, h);
      g.setColorAt(0, QColor(255, 236, 236));
      g.setColorAt(1, QColor(255, 0, 0));
      p.fillRect(target.rect(), g);
      return 1;
    });
  };
  bench::Paired pr(2);
  bench::AbbaRounds(pr, 0, 1, rounds, ours, reference);
  std::printf("figure: dib_gradient_%dx%d %.1f per_s\n", w, h, pr.Rate(0));
  std::printf("figure: qlineargradient_%dx%d %.1f per_s\n", w, h, pr.Rate(1));
  std::printf("ratio: dib_gradient_vs_qpainter %.3f\n", pr.Ratio(0, 1));
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.Parse(argc, argv);
  const int rounds = args.quick ? 1 : kRounds;
  Blend(400, 302, rounds);
  Blend(1920, 1080, rounds);
  Gradient(1920, 1080, rounds);
  return 0;
}
