#include "vzkmon/ctl_location.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kFactors[] = {0.25, 0.33, 0.50, 0.66, 0.75};
constexpr const char* kFractions[] = {"25", "33", "50", "66", "75"};

int32_t Number(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > static_cast<int64_t>(INT32_MAX) + 1) v = static_cast<int64_t>(INT32_MAX) + 1;
  }
  v = negative ? -v : v;
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// The fraction code of "CLIENT_<EDGE>*.NN", or 0.
int32_t Fraction(const std::string& text, const char* edge, int32_t first) {
  for (int i = 0; i < 5; ++i)
    if (strcasecmp(text.c_str(), (std::string(edge) + "*." + kFractions[i]).c_str()) == 0) return first + i;
  return 0;
}

int32_t Resolve(int32_t v, int32_t low, int32_t high, int32_t lowCode, int32_t highCode, int32_t firstFraction) {
  if (v == lowCode) return low;
  if (v == highCode) return high;
  if (v >= firstFraction && v < firstFraction + 5)
    return static_cast<int32_t>(std::trunc(static_cast<double>(high) * kFactors[v - firstFraction]));
  return v;
}

}  // namespace

int32_t CTarnLocationValue(CTarnEdge edge, const std::string& text) {
  const bool vertical = edge == CTarnEdge::kTop || edge == CTarnEdge::kBottom;
  const char* own = edge == CTarnEdge::kTop      ? "CLIENT_TOP"
                    : edge == CTarnEdge::kLeft   ? "CLIENT_LEFT"
                    : edge == CTarnEdge::kBottom ? "CLIENT_BOTTOM"
                                                 : "CLIENT_RIGHT";
  const int32_t ownCode = edge == CTarnEdge::kTop      ? kTarnClientTop
                          : edge == CTarnEdge::kLeft   ? kTarnClientLeft
                          : edge == CTarnEdge::kBottom ? kTarnClientBottom
                                                       : kTarnClientRight;
  if (strcasecmp(text.c_str(), own) == 0) return ownCode;
  const int32_t fraction =
      vertical ? Fraction(text, "CLIENT_BOTTOM", kTarnClientBottom25) : Fraction(text, "CLIENT_RIGHT", kTarnClientRight25);
  return fraction != 0 ? fraction : Number(text);
}

CTarnCRect CTarnWholeClientArea() { return CTarnCRect(kTarnClientLeft, kTarnClientTop, kTarnClientRight, kTarnClientBottom); }

CTarnCRect CTarnResolveLocation(const CTarnCRect& location, const CTarnCRect& client) {
  return CTarnCRect(
      Resolve(location.left(), client.left(), client.right(), kTarnClientLeft, kTarnClientRight, kTarnClientRight25),
      Resolve(location.top(), client.top(), client.bottom(), kTarnClientTop, kTarnClientBottom, kTarnClientBottom25),
      Resolve(location.right(), client.left(), client.right(), kTarnClientLeft, kTarnClientRight, kTarnClientRight25),
      Resolve(location.bottom(), client.top(), client.bottom(), kTarnClientTop, kTarnClientBottom, kTarnClientBottom25));
}
