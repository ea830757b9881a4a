// The drawing surfaces: every pixel operation against a per-pixel formula, the clipping of
// positioned operations, lines, the gradient, sizes, drawing to a painter, and a surface
// written as a bottom-up 32-bit BMP read back by ImageMagick.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPainter>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "testkit/run_program.h"
#include "vzkmon/bitmap_resource.h"
#include "vzkmon/dib.h"
#include "vzkmon/dib_surface.h"

namespace {

// The two sides differ, so a mixed-up width and height lands on other cells. Expected values are
// indexed row by row as y * kW + x, with the last cell (6, 4) at 4 * 7 + 6 = 34.
constexpr int kW = 7, kH = 5;

// Colours (r, g, b) by pixel, made from a seed; byte 3 is left as the surface keeps it.
void Scatter(CTarnDibSurface& s, unsigned seed) {
  // The standard fixes the sequence mt19937 gives for a seed, so a failing pixel fails again on
  // the next run. Two surfaces that are combined get different seeds; with equal content a Darken
  // or Paste would look right without doing anything.
  std::mt19937 rng(seed);
  uint32_t* p = s.Pixels();
  for (int i = 0; i < s.Width() * s.Height(); ++i) p[i] = (p[i] & 0xFF000000u) | (rng() & 0xFFFFFFu);
}

uint32_t Byte(uint32_t v, int i) { return (v >> (8 * i)) & 0xFF; }

// Applies f to each of the three colour bytes.
uint32_t Bytes(uint32_t c, uint32_t s, const std::function<int(int, int)>& f) {
  // f must return 0 to 255: a larger result would spill into the next channel through the OR, and
  // a negative one would set the higher bytes as well. Byte 3 of the result stays 0, which is how
  // ColorAt reports a colour.
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) out |= static_cast<uint32_t>(f(Byte(c, i), Byte(s, i))) << (8 * i);
  return out;
}

std::function<int(int, int)> BlendBy(int f) {
  // Equals ((256 - f) * c + f * t) >> 8, so it is not negative for f from 0 to 256, and it rounds
  // down. From c = 100 with f = 128, t = 200 gives 150 and t = 0 gives 50. f is captured by value
  // because the returned function outlives this call.
  return [f](int c, int t) { return (256 * c + f * (t - c)) >> 8; };
}

std::vector<uint32_t> Colours(const CTarnDibSurface& s) {
  std::vector<uint32_t> v;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) v.push_back(s.ColorAt(x, y));
  return v;
}

TEST(DibSurface, SameSizeOperationsFollowTheirFormulaForEveryPixel) {
  const uint32_t kColour = 0x30A0F0;  // r 0x30, g 0xA0, b 0xF0
  const struct {
    const char* name;
    std::function<void(CTarnDibSurface&, const CTarnDibSurface&)> op;
    // The expected colour of a pixel from its old colour, the other surface's and its place.
    std::function<uint32_t(uint32_t c, uint32_t s, int x, int y)> want;
  } cases[] = {
      {"Fill", [](auto& a, auto&) { a.Fill(0x30, 0xA0, 0xF0); }, [&](uint32_t, uint32_t, int, int) { return kColour; }},
      {"FillChecker", [](auto& a, auto&) { a.FillChecker(0x30, 0xA0, 0xF0); },
       [&](uint32_t c, uint32_t, int x, int y) { return (x + y) % 2 == 0 ? kColour : c; }},
      {"BlendToColor 77", [](auto& a, auto&) { a.BlendToColor(0x30, 0xA0, 0xF0, 77); },
       [&](uint32_t c, uint32_t, int, int) { return Bytes(c, kColour, BlendBy(77)); }},
      {"CopyFrom", [](auto& a, auto& b) { a.CopyFrom(b); }, [](uint32_t, uint32_t s, int, int) { return s; }},
      {"Darken", [](auto& a, auto& b) { a.Darken(b); },
       [](uint32_t c, uint32_t s, int, int) { return Bytes(c, s, [](int p, int q) { return std::min(p, q); }); }},
      {"Lighten", [](auto& a, auto& b) { a.Lighten(b); },
       [](uint32_t c, uint32_t s, int, int) { return Bytes(c, s, [](int p, int q) { return std::max(p, q); }); }},
      {"Difference", [](auto& a, auto& b) { a.Difference(b); },
       [](uint32_t c, uint32_t s, int, int) { return Bytes(c, s, [](int p, int q) { return std::abs(p - q); }); }},
      {"Multiply", [](auto& a, auto& b) { a.Multiply(b); },
       [](uint32_t c, uint32_t s, int, int) { return Bytes(c, s, [](int p, int q) { return (p * q) >> 8; }); }},
      {"Screen", [](auto& a, auto& b) { a.Screen(b); },
       [](uint32_t c, uint32_t s, int, int) {
         // The shift divides by 256, not 255, so the dark end is not exact: two zero bytes give
         // 255 - (65025 >> 8) = 1, while a 255 on either side still gives 255. Multiply has the
         // same step at the other end, where 255 with 255 gives 254.
         return Bytes(c, s, [](int p, int q) { return 255 - (((255 - p) * (255 - q)) >> 8); });
       }},
  };
  for (const auto& c : cases) {
    CTarnDibSurface a, b;
    ASSERT_EQ(a.Create(kW, kH), 1);
    ASSERT_EQ(b.Create(kW, kH), 1);
    Scatter(a, 1);
    Scatter(b, 2);
    // Both snapshots must come before op: the first feeds the formula, and the second also proves
    // below that the other operand was only read.
    const std::vector<uint32_t> before = Colours(a), other = Colours(b);
    c.op(a, b);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const size_t i = static_cast<size_t>(y * kW + x);
        ASSERT_EQ(a.ColorAt(x, y), c.want(before[i], other[i], x, y)) << c.name << " at " << x << "," << y;
      }
    EXPECT_EQ(Colours(b), other) << c.name << " changed the other surface";
  }
}

TEST(DibSurface, BlendFactorsFromKeepToTake) {
  // 0 and 256 are the exact ends. With 1, a byte going from 0 to 255 stays 0 (255 >> 8), while one
  // going from 255 to 0 drops to 254, since the shift rounds down.
  for (int f : {0, 1, 128, 255, 256}) {
    CTarnDibSurface a, b;
    a.Create(kW, kH);
    b.Create(kW, kH);
    Scatter(a, 3);
    Scatter(b, 4);
    const auto before = Colours(a), other = Colours(b);
    a.BlendWith(b, f);
    for (size_t i = 0; i < before.size(); ++i) {
      ASSERT_EQ(Colours(a)[i], Bytes(before[i], other[i], BlendBy(f))) << "factor " << f << " pixel " << i;
    }
    if (f == 0) {
      EXPECT_EQ(Colours(a), before);
    }
    if (f == 256) {
      EXPECT_EQ(Colours(a), other);
    }
  }
}

// A same-size operation is refused as a whole when the sizes differ, not clipped to the common
// part: small is one column narrower, and clipping would change 6 of the 7 columns. empty has not
// been created at all.
TEST(DibSurface, DifferentSizesAndEmptySurfacesChangeNothing) {
  CTarnDibSurface a, small, empty;
  a.Create(kW, kH);
  small.Create(kW - 1, kH);
  Scatter(a, 5);
  Scatter(small, 6);
  const auto before = Colours(a);
  for (auto* other : {&small, &empty}) {
    a.BlendWith(*other, 128);
    a.Darken(*other);
    a.Lighten(*other);
    a.Difference(*other);
    a.Multiply(*other);
    a.Screen(*other);
  }
  a.Paste(empty, 0, 0);
  a.BlendPaste(empty, 0, 0, 256);
  EXPECT_EQ(Colours(a), before);
  // Operations of an empty surface touch nothing and keep it empty.
  empty.Fill(1, 2, 3);
  empty.FillRect(0, 0, 3, 3, 1, 2, 3);
  empty.DrawLine(0, 0, 5, 5, 1, 2, 3);
  empty.FillGradient(0, 0, 5, 5);
  empty.Paste(a, 0, 0);
  empty.CopyRectTo(small, 0, 0);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Pixels(), nullptr);
}

TEST(DibSurface, SizesAreCheckedBeforeAnythingIsMade) {
  CTarnDibSurface s;
  ASSERT_EQ(s.Create(400, 302), 1);
  // 400 * 302 * 4 = 483200 bytes, 0x75F80, which the header holds low byte first as 80 5F 07 00.
  // The height 302 (0x12E) is stored positive, which in this header means bottom-up rows.
  EXPECT_EQ(s.ImageSize(), 483200u);
  const auto h = s.Header();
  const std::vector<uint8_t> header(h.begin(), h.end());
  EXPECT_EQ(header, (std::vector<uint8_t>{40, 0, 0, 0, 0x90, 1, 0, 0, 0x2E, 1, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0,
                                          0x80, 0x5F, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Beside zero and negative sides, three sizes whose product does not fit an int: 65536 * 65536
  // is 2^32 and would wrap to 0 in 32 bits, 46341 * 46341 = 2147488281 is just above the largest
  // int, and 2147483647 * 2 is about twice that.
  const struct {
    int w, h;
  } refused[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -3}, {65536, 65536}, {2147483647, 2}, {46341, 46341}};
  for (const auto& r : refused) {
    // Made valid again before each refusal, so the checks below prove that a refused Create drops
    // the bitmap the surface had.
    ASSERT_EQ(s.Create(400, 302), 1);
    EXPECT_EQ(s.Create(r.w, r.h), 0) << r.w << " x " << r.h;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);
  }
}

// A surface of kW × kH with a grid of colours, for the positioned operations.
struct Positioned {
  const char* name;
  // These four go to the operation as they are, negative or too large. The cell ranges below are
  // inclusive, so 1, 0 stands for no cell at all.
  int x, y, w, h;
  // The cells (columns, rows) expected to change.
  int c0, c1, r0, r1;
};

// In "left edge" x = -2 with w = 5 covers columns -2 to 2, of which 0 to 2 are on the surface; in
// "right and top" columns 5 to 13 are cut to 5 and 6, and rows 3 to 11 to 3 and 4.
TEST(DibSurface, RectanglesAreClippedToTheSurface) {
  const Positioned cases[] = {
      {"left edge", -2, 1, 5, 2, 0, 2, 1, 2},
      {"right and top", 5, 3, 9, 9, 5, 6, 3, 4},
      {"whole", 0, 0, kW, kH, 0, kW - 1, 0, kH - 1},
      {"bigger than all", -3, -3, 20, 20, 0, kW - 1, 0, kH - 1},
      {"outside right", kW, 0, 3, 3, 1, 0, 1, 0},
      {"outside below", 0, -4, 3, 4, 1, 0, 1, 0},
      {"empty", 2, 2, 0, 3, 1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    for (int op = 0; op < 3; ++op) {
      CTarnDibSurface s;
      s.Create(kW, kH);
      Scatter(s, 7);
      const auto before = Colours(s);
      if (op == 0) s.FillRect(c.x, c.y, c.w, c.h, 1, 2, 3);
      else if (op == 1) s.BlendRect(c.x, c.y, c.w, c.h, 1, 2, 3, 100);
      else s.CheckerRect(c.x, c.y, c.w, c.h, 1, 2, 3);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const uint32_t was = before[static_cast<size_t>(y * kW + x)];
          const bool inside = x >= c.c0 && x <= c.c1 && y >= c.r0 && y <= c.r1;
          uint32_t want = was;
          if (inside && op == 0) want = 0x010203;
          if (inside && op == 1) want = Bytes(was, 0x010203, BlendBy(100));
          // The checker starts at the first cell of the clipped rectangle, not at the surface's
          // origin: in "left edge" that cell is (0, 1), which is painted although 0 + 1 is odd.
          if (inside && op == 2 && ((x - c.c0) + (y - c.r0)) % 2 == 0) want = 0x010203;
          ASSERT_EQ(s.ColorAt(x, y), want) << c.name << " op " << op << " at " << x << "," << y;
        }
    }
  }
}

// The piece is 3 x 2. At x = -2 just its column 2 lands, in column 0; at (5, 4) two columns of its
// row 0 land; at (7, 0), (0, 5) and (-3, 0) it lies right beside the surface and nothing may
// change.
TEST(DibSurface, PastesPastEveryEdgeReadOnlyWhatLands) {
  CTarnDibSurface piece;
  piece.Create(3, 2);
  Scatter(piece, 9);
  const struct {
    int x, y;
  } places[] = {{0, 0}, {-2, 0}, {0, -1}, {5, 4}, {-2, -1}, {6, 0}, {7, 0}, {0, 5}, {-3, 0}, {2, 1}};
  const struct {
    const char* name;
    std::function<void(CTarnDibSurface&, int, int)> op;
    std::function<int(int, int)> byte;
  } ops[] = {
      {"Paste", [&](auto& s, int x, int y) { s.Paste(piece, x, y); }, [](int, int q) { return q; }},
      {"BlendPaste", [&](auto& s, int x, int y) { s.BlendPaste(piece, x, y, 200); }, BlendBy(200)},
      {"DarkenPaste", [&](auto& s, int x, int y) { s.DarkenPaste(piece, x, y); },
       [](int p, int q) { return std::min(p, q); }},
      {"LightenPaste", [&](auto& s, int x, int y) { s.LightenPaste(piece, x, y); },
       [](int p, int q) { return std::max(p, q); }},
      {"DifferencePaste", [&](auto& s, int x, int y) { s.DifferencePaste(piece, x, y); },
       [](int p, int q) { return std::abs(p - q); }},
      {"MultiplyPaste", [&](auto& s, int x, int y) { s.MultiplyPaste(piece, x, y); },
       [](int p, int q) { return (p * q) >> 8; }},
      {"ScreenPaste", [&](auto& s, int x, int y) { s.ScreenPaste(piece, x, y); },
       [](int p, int q) { return 255 - (((255 - p) * (255 - q)) >> 8); }},
  };
  for (const auto& op : ops)
    for (const auto& at : places) {
      CTarnDibSurface s;
      s.Create(kW, kH);
      Scatter(s, 8);
      const auto before = Colours(s);
      op.op(s, at.x, at.y);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int px = x - at.x, py = y - at.y;
          const uint32_t was = before[static_cast<size_t>(y * kW + x)];
          const uint32_t want =
              px >= 0 && px < 3 && py >= 0 && py < 2 ? Bytes(was, piece.ColorAt(px, py), op.byte) : was;
          ASSERT_EQ(s.ColorAt(x, y), want) << op.name << " at " << at.x << "," << at.y << " pixel " << x << "," << y;
        }
    }
}

TEST(DibSurface, CopiesReCreateTheirTarget) {
  CTarnDibSurface s, other;
  s.Create(kW, kH);
  Scatter(s, 10);
  // CopyTo re-creates the other at this size.
  other.Create(2, 2);
  s.CopyTo(other);
  EXPECT_EQ(other.Width(), kW);
  EXPECT_EQ(Colours(other), Colours(s));
  // CopyRectTo: the other's size at (x, y), clipped; the other re-created at the clipped size.
  const struct {
    int ow, oh, x, y;
    int w, h, fromX, fromY;
  } cases[] = {{3, 2, 1, 1, 3, 2, 1, 1}, {4, 4, 5, 3, 2, 2, 5, 3}, {4, 3, -2, -1, 2, 2, 0, 0}, {3, 3, 0, 0, 3, 3, 0, 0}};
  // The target's size is the size asked for, so part is created first. For 4 x 4 at (5, 3) the
  // surface has columns 5 and 6 and rows 3 and 4 left, giving 2 x 2.
  for (const auto& c : cases) {
    CTarnDibSurface part;
    part.Create(c.ow, c.oh);
    s.CopyRectTo(part, c.x, c.y);
    ASSERT_EQ(part.Width(), c.w) << c.x << "," << c.y;
    ASSERT_EQ(part.Height(), c.h) << c.x << "," << c.y;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        ASSERT_EQ(part.ColorAt(x, y), s.ColorAt(c.fromX + x, c.fromY + y));
      }
  }
}

// The pixels a line sets, by the doubled-step walk of the surface (end point excluded).
std::vector<std::pair<int, int>> SetBy(int x1, int y1, int x2, int y2, int w = 12, int h = 10) {
  CTarnDibSurface s;
  s.Create(w, h);
  s.DrawLine(x1, y1, x2, y2, 255, 255, 255);
  // Scanned row by row, so the pairs come sorted by y then x whatever the direction of the line:
  // (2, 3) to (2, 0) is listed as (2, 1), (2, 2), (2, 3).
  std::vector<std::pair<int, int>> v;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (s.ColorAt(x, y) == 0xFFFFFF) v.emplace_back(x, y);
  return v;
}

TEST(DibSurface, LinesWalkToTheirEndPointAndSkipWhatLeavesTheSurface) {
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(SetBy(0, 0, 4, 0), (P{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(SetBy(2, 3, 2, 0), (P{{2, 1}, {2, 2}, {2, 3}}));
  EXPECT_EQ(SetBy(0, 0, 3, 3), (P{{0, 0}, {1, 1}, {2, 2}}));
  // Mostly along x: y steps when the error is not negative.
  EXPECT_EQ(SetBy(0, 0, 4, 2), (P{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
  // The same slope backwards is not the same set: the walk begins at (4, 2), leaves out its end
  // (0, 0), and steps in y after (4, 2) and after (2, 1).
  EXPECT_EQ(SetBy(4, 2, 0, 0), (P{{1, 0}, {2, 1}, {3, 1}, {4, 2}}));
  EXPECT_EQ(SetBy(3, 3, 3, 3), P{});
  // Leaving the surface: only the pixels on it are set.
  EXPECT_EQ(SetBy(-2, 1, 3, 1), (P{{0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(SetBy(10, 8, 14, 12), (P{{10, 8}, {11, 9}}));
  EXPECT_EQ(SetBy(-5, -5, -1, -1), P{});
  // A blended line blends.
  CTarnDibSurface s;
  s.Create(4, 1);
  s.Fill(100, 100, 100);
  s.DrawBlendedLine(0, 0, 4, 0, 200, 0, 100, 128);
  EXPECT_EQ(s.ColorAt(2, 0), (150u << 16) | (50u << 8) | 100u);
}

TEST(DibSurface, GradientDefaultsRunFromPaleToFullRed) {
  CTarnDibSurface s;
  s.Create(6, 12);
  s.Fill(1, 2, 3);
  s.FillGradient(0, 0, 6, 10);
  EXPECT_EQ(s.ColorAt(0, 0), 0xFFECECu);
  EXPECT_EQ(s.ColorAt(5, 0), 0xFFECECu);
  EXPECT_EQ(s.ColorAt(3, 9), 0xFF1717u);
  EXPECT_EQ(s.ColorAt(3, 10), 0x010203u);
  for (int row = 0; row < 10; ++row) {
    // Green and blue fall from 236 (0xEC) by 23.6 a row and are cut to a whole number: row 9 is
    // 23.6, so 23 (0x17). The 1e-9 keeps row 5, exactly 118, from being cut to 117 by
    // floating-point error.
    const int g = static_cast<int>(236.0 - row * 23.6 + 1e-9);
    EXPECT_EQ(s.ColorAt(2, row), 0xFF0000u | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(g)) << row;
  }
  // Given colours, a part of the width, and the channels held within 0-255.
  s.Fill(0, 0, 0);
  // Columns 1 to 3 and rows 2 to 4. These colour arguments have red in the low byte, the reverse
  // of ColorAt: 0xFF3000 is blue 255 and green 48, and one row of three further down that makes
  // blue 85 (0x55) and green 16 (0x10), read as 0x001055.
  s.FillGradient(1, 2, 4, 5, 0x000000, 0xFF3000);
  EXPECT_EQ(s.ColorAt(1, 2), 0u);
  EXPECT_EQ(s.ColorAt(3, 3), 0x001055u);
  EXPECT_EQ(s.ColorAt(4, 3), 0u);
  EXPECT_EQ(s.ColorAt(0, 3), 0u);
  s.FillGradient(0, 5, 6, 5);  // top == bottom: nothing
  EXPECT_EQ(s.ColorAt(0, 5), 0u);
}

TEST(DibSurface, DrawingFlipsRowZeroToTheBottom) {
  CTarnDibSurface s;
  s.Create(4, 3);
  s.Fill(0, 0, 255);
  s.FillRect(0, 0, 4, 1, 255, 0, 0);  // row 0: the bottom row
  QImage target(4, 3, QImage::Format_RGB32);
  target.fill(Qt::black);
  {
    QPainter p(&target);
    EXPECT_TRUE(s.Draw(&p, 0, 0, 4, 3, kSrcCopy, true));
    EXPECT_FALSE(s.Draw(&p, 0, 0, 4, 3, 0x00EE0086, false));  // only a plain copy
  }
  // Image rows count from the top, so the surface's red row 0 must appear in image row 2.
  EXPECT_EQ(target.pixel(1, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(target.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
  // Read back: the picture's top row is the surface's top row.
  CTarnDibSurface back;
  back.CopyFromDC(&target, 0, 0, 4, 3);
  EXPECT_EQ(back.ColorAt(0, 0), 0xFF0000u);
  EXPECT_EQ(back.ColorAt(0, 2), 0x0000FFu);

  CTarnDrawDib dd;
  EXPECT_FALSE(dd.Draw(s, nullptr, 0, 0, 4, 3, kDdfHalftone));
  EXPECT_NE(dd.Open(), 0);
  target.fill(Qt::black);
  {
    QPainter p(&target);
    EXPECT_TRUE(dd.Draw(s, &p, 0, 0, 4, 3, kDdfHalftone));
  }
  EXPECT_EQ(target.pixel(3, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_TRUE(dd.Close());
  EXPECT_FALSE(dd.Close());
  EXPECT_EQ(LoadDrawDibLibrary(), 1);
  EXPECT_EQ(LoadDrawDibLibrary(), 1);
  EXPECT_EQ(FreeDrawDibLibrary(), 1);
  EXPECT_EQ(FreeDrawDibLibrary(), 0);
}

TEST(DibSurface, BitmapResourcesLoadAtTheirSizeAndUnsoundOnesCountAsMissing) {
  CTarnBitmap bm;
  bm.width = 3;
  bm.height = 2;
  bm.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x101010, 0x202020, 0x303030};  // top row first
  // BitmapToDib turns the rows round: pixels is given from the top, and the loaded surface has the
  // last given row, ending in 0x303030, as row 0.
  SetBitmapResource(135, BitmapToDib(bm, 24));
  CTarnDibSurface s;
  ASSERT_EQ(s.LoadBitmapResource(135), 1);
  EXPECT_EQ(s.Width(), 3);
  EXPECT_EQ(s.ColorAt(0, 1), 0xFF0000u);  // the top row is row 1
  EXPECT_EQ(s.ColorAt(2, 0), 0x303030u);
  // A header whose height lies about the bits.
  CTarnDib lying = BitmapToDib(bm, 24);
  // Bytes 8 to 11 of the header are the height, low byte first. FF 7F makes it 32767 rows while
  // the bits still hold 2, so a load that believed the header would read far past the end.
  lying[8] = 0xFF;
  lying[9] = 0x7F;
  SetBitmapResource(136, lying);
  EXPECT_EQ(s.LoadBitmapResource(136), 0);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.LoadBitmapResource(137), 0);
  // The resources are kept outside the test; without this, later tests would find 135 and 136 set.
  ClearBitmapResources();
}

TEST(DibSurface, ABottomUpBmpIsReadBackByImageMagick) {
  CTarnDibSurface s;
  ASSERT_EQ(s.Create(5, 3), 1);
  // Each pixel gets its own colour within a byte's range (red 0 to 160, green 0 to 120, blue 200
  // to 80), so a flipped row order or swapped channels would show.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) s.FillRect(x, y, 1, 1, 40 * x, 60 * y, 200 - 30 * x);
  char dir[] = "/tmp/vzk_dib_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/surface.bmp";
  const std::vector<uint8_t> bmp = BmpFileFromDib(s.PackedDib());
  ASSERT_FALSE(bmp.empty());
  // The temporary stream closes at the end of the statement, so the file is written out before
  // identify opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  const testkit::ProgramResult id = testkit::RunProgram({"/usr/bin/identify", "-format", "%w %h", file});
  EXPECT_EQ(id.status, 0) << id.err;
  EXPECT_EQ(id.out, "5 3");
  const testkit::ProgramResult txt = testkit::RunProgram({"/usr/bin/convert", file, "-depth", "8", "txt:-"});
  ASSERT_EQ(txt.status, 0) << txt.err;
  // "x,y: (r,g,b...)": ImageMagick counts y from the top; the surface's row 0 is the bottom.
  int seen = 0;
  std::istringstream lines(txt.out);
  for (std::string line; std::getline(lines, line);) {
    int x = 0, y = 0, r = 0, g = 0, b = 0;
    // Lines that are no pixel, such as the heading ImageMagick puts first, do not give five
    // numbers and are skipped; the count of 15 below then proves that the 5 * 3 pixels were really
    // read.
    if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) != 5) continue;
    ++seen;
    const uint32_t want = s.ColorAt(x, 2 - y);
    EXPECT_EQ((static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b), want)
        << line;
  }
  EXPECT_EQ(seen, 15) << txt.out;
  std::filesystem::remove_all(dir);
}

}  // namespace
