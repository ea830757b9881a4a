// Where a monitor view puts a control: location codes resolved against the client area, each
// only in the edges it belongs to, and a control's HIMETRIC extent in screen pixels.
#include <gtest/gtest.h>

#include "vzkmon/control_layout.h"
#include "vzkmon/ctl_location.h"

namespace {

constexpr int32_t L = kTarnClientLeft, T = kTarnClientTop, R = kTarnClientRight, B = kTarnClientBottom;
// Only the 25 percent code is named; the others are reached by offset, so the codes must stay
// consecutive in the order 25, 33, 50, 66, 75.
constexpr int32_t R25 = kTarnClientRight25, R33 = R25 + 1, R50 = R25 + 2, R66 = R25 + 3, R75 = R25 + 4;
constexpr int32_t B25 = kTarnClientBottom25, B33 = B25 + 1, B50 = B25 + 2, B66 = B25 + 3, B75 = B25 + 4;

struct Case {
  const char* what;
  int w, h;
  // Both in the order left, top, right, bottom.
  std::array<int32_t, 4> location, want;
};

TEST(ControlLayout, LocationsResolveAgainstTheClientArea) {
  // Fractions are two-decimal factors, cut to whole pixels: 0.33 of 800 is 264 where a true third
  // would give 266, and 0.66 of 101 is 66.66 and gives 66.
  const Case cases[] = {
      {"left half", 800, 600, {L, T, R50, B}, {0, 0, 400, 600}},
      {"0.33 is not a third", 800, 600, {L, T, R33, B}, {0, 0, 264, 600}},
      {"truncated toward zero", 800, 101, {L, B66, R, B}, {0, 66, 800, 101}},
      {"every fraction", 1000, 1000, {R25, B25, R75, B75}, {250, 250, 750, 750}},
      {"0.66 and 0.5", 1000, 1000, {R50, B50, R66, B66}, {500, 500, 660, 660}},
      {"B33 in top", 300, 300, {L, B33, R, B}, {0, 99, 300, 300}},
      {"plain pixels stay", 800, 600, {10, 10, 200, 150}, {10, 10, 200, 150}},
      // A code in an edge it does not belong to is a coordinate.
      {"bottom fraction in left", 800, 600, {B50, T, R, B}, {B50, 0, 800, 600}},
      {"right fraction in top", 800, 600, {L, R50, R, B}, {0, R50, 800, 600}},
      {"CLIENT_LEFT in right", 800, 600, {L, T, L, B}, {0, 0, L, 600}},
      {"CLIENT_RIGHT in left", 800, 600, {R, T, R, B}, {R, 0, 800, 600}},
      {"CLIENT_TOP in bottom", 800, 600, {L, T, R, T}, {0, 0, 800, T}},
      {"CLIENT_BOTTOM in top", 800, 600, {L, B, R, B}, {0, B, 800, 600}},
      {"empty client area", 0, 0, {L, T, R50, B50}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const QRect client(0, 0, c.w, c.h);
    const CTarnCRect location(c.location[0], c.location[1], c.location[2], c.location[3]);
    // Starting from -1 keeps an edge that was never written from passing as an expected 0.
    int32_t l = -1, t = -1, r = -1, b = -1;
    ASSERT_TRUE(CTarnComputeControlRect(&client, &location, &l, &t, &r, &b)) << c.what;
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::array<int32_t, 4>{l, t, r, b}), c.want) << c.what;
  }
}

TEST(ControlLayout, AMissingArgumentIsRefused) {
  const QRect client(0, 0, 10, 10);
  const CTarnCRect location(L, T, R, B);
  // One variable serves for all the outputs, as only the return value is checked here.
  int32_t v = 0;
  EXPECT_FALSE(CTarnComputeControlRect(nullptr, &location, &v, &v, &v, &v));
  EXPECT_FALSE(CTarnComputeControlRect(&client, nullptr, &v, &v, &v, &v));
  EXPECT_FALSE(CTarnComputeControlRect(&client, &location, &v, nullptr, &v, &v));
}

// HIMETRIC counts hundredths of a millimetre, 2540 to the inch.
TEST(ControlLayout, HimetricExtentsInScreenPixels) {
  EXPECT_EQ(CTarnHimetricToPixels(QSize(2540, 2540), 96, 96), QSize(96, 96));
  // Unequal resolutions show up swapped axes: one inch at 120 dpi across, two inches at 72 dpi
  // down.
  EXPECT_EQ(CTarnHimetricToPixels(QSize(2540, 5080), 120, 72), QSize(120, 144));
  EXPECT_EQ(CTarnHimetricToPixels(QSize(0, 0), 96, 96), QSize(0, 0));
  EXPECT_EQ(CTarnPixelsToHimetric(QSize(96, 48), 96, 96), QSize(2540, 1270));
  // The round trip must give back the same pixels. 77 pixels are 2037.29 units, and 2037 units are
  // 76.99 pixels, so cutting off fractions in both directions would return 76.
  EXPECT_EQ(CTarnHimetricToPixels(CTarnPixelsToHimetric(QSize(333, 77), 96, 96), 96, 96), QSize(333, 77));
}

}  // namespace
