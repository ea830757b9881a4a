#include "vzk/ui/fonts.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace vzk::ui {

namespace {

struct FaceMapping {
  const char* from;
  const char* to;
};

constexpr FaceMapping kFaces[] = {
    {"MS Sans Serif", "DejaVu Sans"},
    {"Arial", "Liberation Sans"},
};

}  // namespace

QString MapFontFace(const std::string& face) {
  for (const FaceMapping& m : kFaces)
    if (strcasecmp(face.c_str(), m.from) == 0) return QString::fromLatin1(m.to);
  return QString::fromUtf8(face);
}

QFont::Weight FontWeightToQt(int weight) {
  if (weight <= 0) weight = 400;
  return static_cast<QFont::Weight>(std::clamp(weight, 1, 1000));
}

int FontWeightFromQt(int qtWeight) { return std::clamp(qtWeight, 1, 1000); }

QFont MakeFont(const std::string& face, double pointSize, int weight, bool italic, bool underline, bool strikeOut) {
  QFont f(MapFontFace(face));
  if (pointSize <= 0) pointSize = 8;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0))));
  f.setWeight(FontWeightToQt(weight));
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setStrikeOut(strikeOut);
  return f;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  QFontMetrics fm(font);
  const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits u;
  u.cx = (letters / 26 + 1) / 2;
  u.cy = fm.height();
  return u;
}

int MulDivRound(int a, int b, int c) {
  if (c == 0) return 0;
  const long long p = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const bool negative = (p < 0) != (c < 0);
  const long long q = (std::llabs(p) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -q : q);
}

QRect DialogUnitsToPixels(const DialogBaseUnits& u, int x, int y, int cx, int cy) {
  return QRect(MulDivRound(x, u.cx, 4), MulDivRound(y, u.cy, 8), MulDivRound(cx, u.cx, 4), MulDivRound(cy, u.cy, 8));
}

}  // namespace vzk::ui
