#pragma once
// Screenshots of a real X server (under xvfb-run): the root window captured with
// ImageMagick's import, counts of the text pixels and of the pixels near a colour in a
// rectangle of it, the bounds of the ink in a rectangle, whether a picture or a label's text
// is shown whole, and a program's window on the server.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/eventually.h"
#include "testkit/run_program.h"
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
// holds for the picture, or timeoutMs passed. False when it never held. A capture that fails
// (import can meet a window while it is being mapped) is taken again.
inline bool CaptureWhenDrawn(const std::string& path, QImage* img, const std::function<bool(const QImage&)>& drawn,
                             long timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  do {
    QCoreApplication::processEvents();
    // What this program asked the server to draw is drawn before the picture is taken.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) QGuiApplication::sync();
    if (CaptureScreen(path) && img->load(QString::fromStdString(path)) && drawn(*img)) return true;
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

// Pixels of r within `by` levels of colour c in each channel.
inline int PixelsNear(const QImage& img, const QRect& r, const QColor& c, int by = 24) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!img.rect().contains(x, y)) continue;
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) <= by && std::abs(p.green() - c.green()) <= by &&
          std::abs(p.blue() - c.blue()) <= by)
        ++n;
    }
  return n;
}

// The bounds of the pixels of r near colour c: its three channels differ from c's by at most
// `by` together; null when none is.
inline QRect BoundsNear(const QImage& img, const QRect& r, const QColor& c, int by = 24) {
  QRect out;
  for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) <= by)
        out |= QRect(x, y, 1, 1);
    }
  return out;
}

// The most common shade of r (the background of a text).
inline int ModeShade(const QImage& img, const QRect& r) {
  int counts[256] = {};
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.rect().contains(x, y)) ++counts[qGray(img.pixel(x, y))];
  int mode = 0;
  for (int g = 1; g < 256; ++g)
    if (counts[g] > counts[mode]) mode = g;
  return mode;
}

// Pixels inside r that stand out from its most common shade (text on any background, a
// highlighted line's too).
inline int ContrastPixels(const QImage& img, const QRect& r, int by = 80) {
  const int mode = ModeShade(img, r);
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.rect().contains(x, y)) {
        const int g = qGray(img.pixel(x, y));
        if (g - mode >= by || mode - g >= by) ++n;
      }
  return n;
}

// The smallest rectangle holding every pixel of r that stands out from r's most common
// shade by `by` grey levels (the ink of a text, on any background); null when none does.
inline QRect InkBounds(const QImage& img, const QRect& r, int by = 80) {
  const int mode = ModeShade(img, r);
  QRect ink;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.rect().contains(x, y)) {
        const int g = qGray(img.pixel(x, y));
        if (g - mode >= by || mode - g >= by) ink |= QRect(x, y, 1, 1);
      }
  return ink;
}

// Whether r shows ink on a painted background. A window the server has mapped but not yet
// painted, and the root around it, are black: a count of dark pixels would take them for text.
inline bool ShowsInk(const QImage& img, const QRect& r) {
  return ModeShade(img, r) > 32 && !InkBounds(img, r).isNull();
}

// Whether picture shows somewhere inside r of img: its own pixels exactly, and those of its
// background colour (the light grey of the toolbar pictures) as the face behind it rather than
// a square. The face may shade from top to bottom: it is the pixel at r's left edge on the
// same row.
inline bool ShowsPicture(const QImage& img, const QRect& r, const QImage& picture, QRgb background = 0xC0C0C0) {
  for (int oy = r.top(); oy + picture.height() - 1 <= r.bottom(); ++oy)
    for (int ox = r.left(); ox + picture.width() - 1 <= r.right(); ++ox) {
      bool all = true;
      for (int y = 0; all && y < picture.height(); ++y)
        for (int x = 0; all && x < picture.width(); ++x) {
          const QRgb own = picture.pixel(x, y) & 0xFFFFFF;
          const QRgb want = own == (background & 0xFFFFFF) ? img.pixel(r.left(), oy + y) & 0xFFFFFF : own;
          all = img.rect().contains(ox + x, oy + y) && (img.pixel(ox + x, oy + y) & 0xFFFFFF) == want;
        }
      if (all) return true;
    }
  return false;
}

inline std::string RectText(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

// Whether a label's text is shown whole: the lines its font wraps the text to fit inside the
// label's box, and the ink in the screenshot lies within that block of lines and reaches into
// its last line (a line cut off below the box, or text clipped at an edge, fails). False with
// the reason in *why.
inline bool LabelTextWhole(const QImage& img, const QLabel* label, std::string* why) {
  const QFontMetrics fm(label->font());
  const QRect box = OnScreen(label);
  const QRect contents(label->mapToGlobal(label->contentsRect().topLeft()), label->contentsRect().size());
  int flags = static_cast<int>(label->alignment());
  if (label->wordWrap()) flags |= Qt::TextWordWrap;
  // Where the font puts the text in the box, at full height: as many lines as it wraps to.
  const QRect tall(contents.topLeft(), QSize(contents.width(), contents.height() + 100 * fm.lineSpacing()));
  QRect need = fm.boundingRect(tall, flags & ~Qt::AlignVertical_Mask, label->text());
  const int lines = std::max(1, (need.height() + fm.leading()) / fm.lineSpacing());
  if (need.width() > contents.width() || need.height() > contents.height()) {
    *why = "\"" + label->text().toStdString() + "\" needs " + std::to_string(need.width()) + "x" +
           std::to_string(need.height()) + " for its " + std::to_string(lines) + " lines, its box is " +
           RectText(contents);
    return false;
  }
  need = fm.boundingRect(contents, flags, label->text());  // placed as the label aligns it
  const QRect ink = InkBounds(img, box);
  if (ink.isNull()) {
    *why = "no ink in the box " + RectText(box);
    return false;
  }
  const QRect within = need.adjusted(-2, -2, 2, 2);
  const int lastLineTop = need.bottom() + 1 - fm.height();
  if (!within.contains(ink) || ink.bottom() < lastLineTop + fm.ascent() / 2) {
    *why = "the ink " + RectText(ink) + " is not the text block " + RectText(need) + " of " + std::to_string(lines) +
           " lines";
    return false;
  }
  return true;
}

// The largest visible window of the X server whose name matches title (xdotool's pattern),
// empty when there is none; its id into *idOut.
inline QRect WindowGeometry(const std::string& title, std::string* idOut = nullptr) {
  const ProgramResult found = RunProgram({"xdotool", "search", "--onlyvisible", "--name", title});
  if (found.status != 0) return {};
  std::istringstream ids(found.out);
  std::string id;
  QRect best;
  while (ids >> id) {
    const ProgramResult g = RunProgram({"xdotool", "getwindowgeometry", "--shell", id});
    int x = 0, y = 0, w = 0, h = 0;
    std::istringstream lines(g.out);
    for (std::string l; std::getline(lines, l);) {
      if (l.rfind("X=", 0) == 0) x = std::stoi(l.substr(2));
      if (l.rfind("Y=", 0) == 0) y = std::stoi(l.substr(2));
      if (l.rfind("WIDTH=", 0) == 0) w = std::stoi(l.substr(6));
      if (l.rfind("HEIGHT=", 0) == 0) h = std::stoi(l.substr(7));
    }
    if (w * h > best.width() * best.height()) {
      best = QRect(x, y, w, h);
      if (idOut != nullptr) *idOut = id;
    }
  }
  return best;
}

// A program started on the X server and where its window is.
struct ShownProgram {
  pid_t pid = -1;  // -1: it did not start
  QRect window;    // empty: it showed no window of the name by the deadline
};

// Starts a program with launcher.Start(args) (its pid, -1 when it failed; the console's test
// tree, for one) and waits until the X server shows its window named title.
template <class Launcher>
ShownProgram StartShown(Launcher& launcher, const std::vector<std::string>& args, const std::string& title,
                        long timeoutMs = 60000) {
  ShownProgram p;
  p.pid = launcher.Start(args);
  if (p.pid > 0) Eventually([&] { return !(p.window = WindowGeometry(title)).isEmpty(); }, timeoutMs);
  return p;
}

}  // namespace testkit
