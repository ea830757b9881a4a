#pragma once
// The header band at the top of every wizard page and of the start window: the pattern of
// bitmap 160 across the width, bitmap 132 at the right end and the page's picture at the
// left, composed off-screen and copied to the window in one step, so it does not flicker.
#include <QImage>

class QPainter;
class QWidget;

namespace dbfinder {

// The band of a page width pixels wide (as tall as bitmap 132), with the page's picture
// (none when pageBitmap is 0).
QImage ComposePageBand(int width, int pageBitmap);
// The band of the start window of that width: inset 5 pixels, no page picture. Its image is
// the whole surface; StartBandSource is the part copied to (5, 5).
QImage ComposeStartBand(int width);
QRect StartBandSource(int width);

// Paints the bands onto window (from its paint event).
void PaintPageBand(QWidget* window, QPainter& painter, int pageBitmap);
void PaintStartBand(QWidget* window, QPainter& painter);

}  // namespace dbfinder
