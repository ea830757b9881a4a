#pragma once
// Drawing steps of the grid in the terms its layout is written in: lines that stop before
// their end point, text into a rectangle whose right and bottom lie outside it, colours
// stored with red in the low byte.
#include <QColor>
#include <QPainter>
#include <string>

#include "vzkmon/color.h"

namespace tarngrid {

inline QColor ColorOf(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A horizontal or vertical line from (x1, y1) up to but not including (x2, y2), in the
// painter's pen.
void LineTo(QPainter* dc, int x1, int y1, int x2, int y2);
// Text into the rectangle left, top to right, bottom (right and bottom outside it).
void DrawTextIn(QPainter* dc, int left, int top, int right, int bottom, int flags, const std::string& text);
// The rectangle left, top to right, bottom (outside it): outlined in black, filled in colour.
void OutlinedRect(QPainter* dc, int left, int top, int right, int bottom, const QColor& colour);
// One line a scan line from RGB (236, 236, 255) at the top toward colour at the bottom.
void GradientBar(QPainter* dc, int left, int top, int right, int bottom, const QColor& colour);
// The pentagon of a marker pointing up at (x, y), of size s, black outline.
void Marker(QPainter* dc, int x, int y, int s, const QColor& colour);

}  // namespace tarngrid
