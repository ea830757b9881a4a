#pragma once
// Fonts by the names the dialog templates and settings use. The faces of the original
// desktop map to installed fonts through one table: "MS Sans Serif" to DejaVu Sans and
// "Arial" to Liberation Sans; other names go to fontconfig as they are. Sizes in points are
// turned into pixels at 96 pixels an inch, so that layouts do not depend on the display.
#include <QFont>
#include <QRect>
#include <string>

namespace vzk::ui {

// The installed face that stands for a face name (compared without regard to case).
QString MapFontFace(const std::string& face);

// A font of that face (mapped), size in points, weight 100 to 900 (0 counts as 400).
QFont MakeFont(const std::string& face, double pointSize, int weight = 400, bool italic = false,
               bool underline = false, bool strikeOut = false);

// Font weights on the 0..1000 scale of the settings and Qt's weights.
QFont::Weight FontWeightToQt(int weight);
int FontWeightFromQt(int qtWeight);

// The base units of a dialog that uses font: the average character width of the 52 Latin
// letters and the character height, in pixels.
struct DialogBaseUnits {
  int cx = 0;
  int cy = 0;
};
DialogBaseUnits BaseUnitsOf(const QFont& font);

// a * b / c rounded half away from zero (0 when c is 0).
int MulDivRound(int a, int b, int c);

// Dialog units to pixels: x * cx / 4, y * cy / 8.
QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);

}  // namespace vzk::ui
