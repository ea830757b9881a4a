#pragma once
// Texts read off a screenshot of another program's window by what they look like: a candidate
// text is drawn with QPainter in the font, box and alignment that program draws it in (on the
// same X server, so with the same fonts and resolution), then compared pixel by pixel with the
// box in the screenshot. Also where a picture (a control's heading drawn by a twin of it) lies
// in a screenshot, to find the window of the other program.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace testkit {

// text drawn black on white in a box of that size, as a data cell draws it there.
inline QImage TextPicture(const QSize& box, const QFont& font, int flags, const std::string& text) {
  QImage img(box, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(QPoint(0, 0), box), flags, QString::fromStdString(text));
  return img;
}

// How many pixels of the picture differ from shot at `at` by more than `by` grey levels (a
// pixel of the picture off the shot counts as differing).
inline long PixelsApart(const QImage& shot, QPoint at, const QImage& picture, int by = 48,
                        long stopAbove = std::numeric_limits<long>::max()) {
  long n = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const int sy = at.y() + y;
    if (sy < 0 || sy >= shot.height()) {
      n += picture.width();
      continue;
    }
    const auto* s = reinterpret_cast<const QRgb*>(shot.constScanLine(sy));
    const auto* q = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const int sx = at.x() + x;
      if (sx < 0 || sx >= shot.width() || std::abs(qGray(s[sx]) - qGray(q[x])) > by) ++n;
    }
    if (n > stopAbove) return n;
  }
  return n;
}

// The screenshot in the 32-bit format the comparisons read line by line.
inline QImage Comparable(const QImage& img) { return img.convertToFormat(QImage::Format_RGB32); }

// Every place (top left corner) where the picture lies in shot, at most `tolerance` pixels
// apart. The picture's darkest pixels are tried first, so that most places fail at once.
inline std::vector<QPoint> FindPicture(const QImage& shot, const QImage& picture, long tolerance = 0, int by = 48) {
  std::vector<QPoint> found;
  if (picture.isNull() || picture.width() > shot.width() || picture.height() > shot.height()) return found;
  std::vector<QPoint> anchors;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qGray(picture.pixel(x, y)) < 96) anchors.emplace_back(x, y);
  // A spread of them: every n-th.
  const size_t step = std::max<size_t>(1, anchors.size() / 24);
  std::vector<QPoint> use;
  for (size_t i = 0; i < anchors.size(); i += step) use.push_back(anchors[i]);
  std::vector<int> grey;
  for (const QPoint& a : use) grey.push_back(qGray(picture.pixel(a)));
  for (int y = 0; y + picture.height() <= shot.height(); ++y)
    for (int x = 0; x + picture.width() <= shot.width(); ++x) {
      long misses = 0;
      for (size_t i = 0; i < use.size() && misses <= tolerance; ++i) {
        const QPoint p(x + use[i].x(), y + use[i].y());
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(p.y()));
        if (std::abs(qGray(line[p.x()]) - grey[i]) > by) ++misses;
      }
      if (misses <= tolerance && PixelsApart(shot, QPoint(x, y), picture, by, tolerance) <= tolerance)
        found.emplace_back(x, y);
    }
  return found;
}

// The candidate text whose picture in box matches shot best: its index (-1 without
// candidates), its pixels apart and the runner-up's.
struct TextMatch {
  int index = -1;
  long apart = std::numeric_limits<long>::max();
  long next = std::numeric_limits<long>::max();
};
inline TextMatch BestText(const QImage& shot, const QRect& box, const std::vector<QImage>& pictures) {
  TextMatch m;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const long a = PixelsApart(shot, box.topLeft(), pictures[i]);
    if (a < m.apart) {
      m.next = m.apart;
      m.apart = a;
      m.index = static_cast<int>(i);
    } else if (a < m.next) {
      m.next = a;
    }
  }
  return m;
}

// The number of `digits` digits that box shows, read a digit at a time: with the other
// digits fixed, each place takes the digit whose picture of the whole number matches best (a
// font's digits share one width, so the other places look the same whatever this one is).
// The caller compares the picture of the number read with the box before it trusts it.
inline std::string ReadDigits(const QImage& shot, const QRect& box, const QFont& font, int flags, int digits) {
  std::string s(static_cast<size_t>(std::max(digits, 1)), '0');
  if (s.size() > 1) s[0] = '1';
  for (size_t at = 0; at < s.size(); ++at) {
    long best = std::numeric_limits<long>::max();
    char bestDigit = s[at];
    for (char d = at == 0 && s.size() > 1 ? '1' : '0'; d <= '9'; ++d) {
      s[at] = d;
      const long a = PixelsApart(shot, box.topLeft(), TextPicture(box.size(), font, flags, s));
      if (a < best) {
        best = a;
        bestDigit = d;
      }
    }
    s[at] = bestDigit;
  }
  return s;
}

}  // namespace testkit
