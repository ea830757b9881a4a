#pragma once
// Screenshots of a real X server (under xvfb-run): the root window captured with
// ImageMagick's import, and a count of the text pixels in a rectangle of it.
#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>
#include <string>

#include "vzk/os/process.h"

namespace testkit {

// Writes the whole screen to path (a PNG); false when import failed or hung.
inline bool CaptureScreen(const std::string& path) {
  vzk::os::SpawnSpec spec;
  spec.argv = {"import", "-window", "root", path};
  vzk::os::Process p;
  if (vzk::os::Spawn(spec, p) != 0) return false;
  int status = 0;
  if (p.Wait(60000, &status) != 0) {
    p.Signal(SIGKILL);
    p.Wait(-1);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The X server draws when it gets to it: captures the screen into path and *img until drawn
// holds for the picture, or timeoutMs passed. False when it never held (or import failed).
inline bool CaptureWhenDrawn(const std::string& path, QImage* img, const std::function<bool(const QImage&)>& drawn,
                             long timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  do {
    QCoreApplication::processEvents();
    if (!CaptureScreen(path) || !img->load(QString::fromStdString(path))) return false;
    if (drawn(*img)) return true;
  } while (clock.elapsed() < timeoutMs);
  return false;
}

// Where a widget is on the screen.
inline QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Pixels clearly darker than a dialog's background inside r.
inline int DarkPixels(const QImage& img, const QRect& r, int below = 110) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < below) ++n;
  return n;
}

// Pixels inside r that stand out from its most common shade (text on any background, a
// highlighted line's too).
inline int ContrastPixels(const QImage& img, const QRect& r, int by = 80) {
  int counts[256] = {};
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.rect().contains(x, y)) ++counts[qGray(img.pixel(x, y))];
  int mode = 0;
  for (int g = 1; g < 256; ++g)
    if (counts[g] > counts[mode]) mode = g;
  int n = 0;
  for (int g = 0; g < 256; ++g)
    if (g - mode >= by || mode - g >= by) n += counts[g];
  return n;
}

}  // namespace testkit
