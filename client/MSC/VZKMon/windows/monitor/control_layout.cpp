/*
 * Turns a control's stored location into client pixels and converts sizes between pixels and
 * HIMETRIC. A stored edge is either a plain coordinate or a code for a border or fraction of the
 * client area, resolved against its width or height.
 */
#include "vzkmon/control_layout.h"

#include <cmath>

#include "vzkmon/ctl_location.h"

namespace {

// 0.33 and 0.66 as written, not thirds.
constexpr double kFactors[5] = {0.25, 0.33, 0.5, 0.66, 0.75};

// Truncates toward zero, so 0.33 of 101 is 33. Callers must keep code within 0 to 4, the range of
// the table.
int32_t Fraction(int32_t edge, int32_t code) {
  return static_cast<int32_t>(std::trunc(static_cast<double>(edge) * kFactors[code]));
}

// A horizontal edge (left or right) of the client rectangle.
int32_t Horizontal(int32_t v, bool isLeft, const QRect& client) {
  const int32_t right = client.width();
  // A border code counts only on its own side; on the opposite edge it passes through as a plain
  // coordinate.
  if (isLeft && v == kTarnClientLeft) return 0;
  if (!isLeft && v == kTarnClientRight) return right;
  if (v >= kTarnClientRight25 && v < kTarnClientRight25 + 5) return Fraction(right, v - kTarnClientRight25);
  return v;
}

int32_t Vertical(int32_t v, bool isTop, const QRect& client) {
  const int32_t bottom = client.height();
  if (isTop && v == kTarnClientTop) return 0;
  if (!isTop && v == kTarnClientBottom) return bottom;
  if (v >= kTarnClientBottom25 && v < kTarnClientBottom25 + 5) return Fraction(bottom, v - kTarnClientBottom25);
  return v;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

bool CTarnComputeControlRect(const QRect* client, const CTarnCRect* location, int32_t* left, int32_t* top,
                             int32_t* right, int32_t* bottom) {
  if (client == nullptr || location == nullptr || left == nullptr || top == nullptr || right == nullptr ||
      bottom == nullptr)
    return false;
  const CTarnCPoint tl = location->TopLeft(), br = location->BottomRight();
  *left = Horizontal(tl.GetX(), true, *client);
  *top = Vertical(tl.GetY(), true, *client);
  *right = Horizontal(br.GetX(), false, *client);
  *bottom = Vertical(br.GetY(), false, *client);
  return true;
}

QSize CTarnHimetricToPixels(QSize himetric, double dpiX, double dpiY) {
  // HIMETRIC has 2540 units to the inch: at 96 dpi, 1270 units become 48 pixels.
  return QSize(Round(himetric.width() * dpiX / 2540.0), Round(himetric.height() * dpiY / 2540.0));
}

QSize CTarnPixelsToHimetric(QSize pixels, double dpiX, double dpiY) {
  // Avoids dividing by zero; the default QSize is invalid, which tells callers that no conversion
  // took place.
  if (dpiX <= 0 || dpiY <= 0) return QSize();
  return QSize(Round(pixels.width() * 2540.0 / dpiX), Round(pixels.height() * 2540.0 / dpiY));
}
