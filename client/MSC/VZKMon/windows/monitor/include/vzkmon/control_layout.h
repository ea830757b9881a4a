#pragma once
// Where a monitor view puts a control: the location of its definition, whose edges hold
// pixel coordinates or codes relative to the client area, resolved against the view's client
// rectangle (each code only in the edges it belongs to), and the control's extent in
// HIMETRIC turned into pixels of the screen.
#include <QRect>
#include <QSize>
#include <cstdint>

#include "vzkmon/rect.h"

// The four resolved edges; false when an argument is missing.
bool CTarnComputeControlRect(const QRect* client, const CTarnCRect* location, int32_t* left, int32_t* top,
                             int32_t* right, int32_t* bottom);

// HIMETRIC (hundredths of a millimetre) to pixels at dpiX by dpiY, rounded to the nearest.
QSize CTarnHimetricToPixels(QSize himetric, double dpiX, double dpiY);
QSize CTarnPixelsToHimetric(QSize pixels, double dpiX, double dpiY);
