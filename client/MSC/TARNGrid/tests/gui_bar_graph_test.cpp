// The in-cell bar graph drawn into images over a real result: segment edges, total and
// scale texts, markers, the gradient and the plain rectangles of shallow devices.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "bar_graph.h"
#include "grid_test_source.h"

namespace {

using grid_test::SourceTree;

class BarGraph : public SourceTree {
 protected:
  // A column of points P1, P2 (and markers M...) of the collection BG, Low 0 and High 10.
  CTarnCColDefBarGraph* Column(std::vector<std::string> points, std::vector<std::string> markers, double high = 10) {
    col_ = std::make_unique<CTarnCColDefBarGraph>();
    col_->SetFormatType("BARGRAPH");
    col_->SetLow(0);
    col_->SetHigh(high);
    col_->SetReserveDigits(0);
    long colour = 1;
    for (const std::string& p : points) {
      auto d = std::make_unique<CTarnCPointDef>();
      d->SetMetric(p);
      d->SetType("DOUBLE");
      d->SetFormat("%f");
      d->SetColor(colour++);
      col_->GetPointDefArray()->Add(std::move(d));
    }
    for (const std::string& m : markers) {
      auto d = std::make_unique<CTarnCMarkerDef>();
      d->SetMetric(m);
      d->SetType(m[0] == 'L' ? "LONG" : "DOUBLE");
      d->SetFormat(m[0] == 'L' ? "%d" : "%f");
      d->SetColor(5);  // LTRED
      col_->GetMarkerDefArray()->Add(std::move(d));
    }
    for (int i = 0; i < col_->GetPointDefArray()->GetCount(); ++i)
      EXPECT_EQ(col_->GetPointDefArray()->GetAt(i)->Bind(&src, nullptr), 0);
    for (int i = 0; i < col_->GetMarkerDefArray()->GetCount(); ++i)
      EXPECT_EQ(col_->GetMarkerDefArray()->GetAt(i)->Bind(&src, nullptr), 0);
    return col_.get();
  }

  // The bar graph of a row in a 200 × 40 cell inflated by -1: R = (1, 1, 200, 40).
  QImage Draw(long row, int depth = 0) {
    QImage img(202, 42, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(Font());
    p.setPen(Qt::black);
    CTarnBarGraph bar(QRect(QPoint(1, 1), QPoint(200, 40)), col_.get());
    EXPECT_EQ(bar.Draw(&p, &src, row, depth), 1);
    return img;
  }
  static QFont Font() {
    QFont f("Liberation Sans");
    f.setPixelSize(16);
    return f;
  }
  struct Geometry {
    int A, W, x0, yMid, barTop, barBottom, s;
  };
  static Geometry Measure() {
    QImage img(10, 10, QImage::Format_RGB32);
    const QFontMetrics fm(Font(), &img);
    Geometry g{};
    g.A = fm.ascent();
    g.W = fm.averageCharWidth();
    g.x0 = 1 + g.A / 3;
    g.yMid = 1 + (40 - 1) / 2;
    g.s = g.A * 3 / 4;
    g.barTop = g.yMid - g.s - 3;
    g.barBottom = g.yMid + 1;
    return g;
  }
  static int TextWidth(const std::string& s) {
    QImage img(10, 10, QImage::Format_RGB32);
    return QFontMetrics(Font(), &img).horizontalAdvance(QString::fromStdString(s));
  }
  // The text as the bar graph writes it, into an image of the same size.
  static QImage Text(const QRect& r, int flags, const std::string& s) {
    QImage img(202, 42, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(Font());
    p.setPen(Qt::black);
    p.drawText(r, flags, QString::fromStdString(s));
    return img;
  }
  static bool SameIn(const QImage& a, const QImage& b, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
  }

  std::unique_ptr<CTarnCColDefBarGraph> col_;
};

TEST_F(BarGraph, PointsStackEndToEndWithTheTotalRightOfTheBar) {
  Load("columns K:STRING:8 P1:DOUBLE P2:DOUBLE P3:DOUBLE\nround\n"
       "a 2.0 3.0 0\nb 0 -1 4\nc 8 9 1\n");
  Column({"P1", "P2"}, {});
  col_->SetDisplayTotal(1);
  const Geometry g = Measure();
  const int t = 200 - TextWidth("10    ");
  const QImage img = Draw(0);
  const int r1 = g.x0 + 2 * (t - g.x0) / 10 + 1;
  const int r2 = g.x0 + 5 * (t - g.x0) / 10 + 1;
  const int y = g.barTop;  // the top line is the gradient's start colour
  EXPECT_EQ(img.pixelColor(g.x0, y), QColor(236, 236, 255));
  EXPECT_EQ(img.pixelColor(r1 - 1, y), QColor(236, 236, 255));
  EXPECT_EQ(img.pixelColor(r2 - 1, y), QColor(236, 236, 255));
  EXPECT_EQ(img.pixelColor(r2, y), QColor(Qt::white)) << "the second segment ends before " << r2;
  EXPECT_EQ(img.pixelColor(g.x0 - 1, y), QColor(Qt::white));
  // Toward the bottom each segment nears its own colour: LTBLUE first, then LTCYAN.
  const QColor first = img.pixelColor((g.x0 + r1) / 2, g.barBottom - 1);
  const QColor second = img.pixelColor((r1 + r2) / 2, g.barBottom - 1);
  EXPECT_GT(first.blue(), 240);
  EXPECT_LT(first.red(), 60);
  EXPECT_GT(second.green(), 200);
  EXPECT_LT(second.red(), 60);
  // The total "5.0   " stands right of the bar, in the upper half.
  const QRect total(QPoint(r2 + 1, 1), QPoint(t - 1, g.yMid - 1));
  EXPECT_TRUE(SameIn(img, Text(QRect(r2 + 1, 1, 200 - r2 - 1, g.yMid - 1), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, "5.0   "), total));
  // The axis runs from x0 to t (not t itself) with ticks at both ends.
  EXPECT_EQ(img.pixelColor(g.x0 + 1, g.yMid + 2), QColor(Qt::white));
  EXPECT_EQ(qGray(img.pixel((g.x0 + t) / 2, g.yMid + 1)) < 128, false);
  EXPECT_EQ(img.pixelColor(t, g.yMid + g.A / 2 - 1), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(g.x0, g.yMid + g.A / 2 - 1), QColor(Qt::black));

  // No segment for a value that is not positive, but the total counts it: 0 + -1 = "-1.0".
  const QImage none = Draw(1);
  for (int y = g.barTop; y < g.barBottom; ++y)
    for (int x = g.x0 + 1; x < t; ++x) EXPECT_NE(none.pixelColor(x, y), QColor(236, 236, 255)) << x << "," << y;
  // (the tick at t stands in the text's rectangle: the comparison stops before it)
  const QRect noneTotal(QPoint(g.x0 + 2, 1), QPoint(t - 1, g.yMid - 1));
  EXPECT_TRUE(SameIn(none, Text(QRect(g.x0 + 2, 1, 200 - g.x0 - 2, g.yMid - 1), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, "-1.0  "), noneTotal));

  // A running total above High ends its segment at t: the second has no width.
  const QImage over = Draw(2);
  EXPECT_EQ(over.pixelColor(t - 1, g.barTop), QColor(236, 236, 255));
  EXPECT_NE(over.pixelColor(t - 1, g.barBottom - 1), QColor(236, 236, 255));
}

TEST_F(BarGraph, ShallowDevicesGetBlackOutlinedRectangles) {
  Load("columns K:STRING:8 P1:DOUBLE P2:DOUBLE\nround\na 2.0 3.0\n");
  Column({"P1", "P2"}, {});
  const Geometry g = Measure();
  const int t = 200 - TextWidth("10    ");
  const int r1 = g.x0 + 2 * (t - g.x0) / 10 + 1;
  const int r2 = g.x0 + 5 * (t - g.x0) / 10 + 1;
  // An image cannot be painted at 8 bits a pixel: the depth is the test's.
  const QImage img = Draw(0, 8);
  EXPECT_EQ(img.pixelColor(g.x0, g.barTop), QColor(Qt::black));           // outline
  EXPECT_EQ(img.pixelColor(g.x0 + 2, g.barTop + 2), QColor(0, 0, 255));  // LTBLUE inside
  EXPECT_EQ(img.pixelColor(r1 - 1, g.barTop + 2), QColor(Qt::black));     // the segments share an edge
  EXPECT_EQ(img.pixelColor(r1 + 1, g.barTop + 2), QColor(0, 255, 255));  // LTCYAN
  EXPECT_EQ(img.pixelColor(r2 - 1, g.barTop + 2), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(r2, g.barTop + 2), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(g.x0 + 2, g.barBottom - 1), QColor(Qt::black));
  // And at the device's own depth (32) the same bar is a gradient.
  EXPECT_EQ(Draw(0).pixelColor(g.x0 + 2, g.barTop), QColor(236, 236, 255));
}

TEST_F(BarGraph, MarkersFitTheScaleAndStandBelowTheBar) {
  Load("columns K:STRING:8 P1:DOUBLE M1:DOUBLE L2:LONG\nround\n"
       "a 1 12 0\nb 1 3 0\nc 1 5 -1\n");
  Column({"P1"}, {"M1", "L2"}, 5);
  col_->SetDisplayScale(1);
  const Geometry g = Measure();
  // A marker of 12 raises the row's scale to 50: the right label reads "50    ".
  const QImage img = Draw(0);
  const int t = 200 - TextWidth("50    ") - 3;
  EXPECT_TRUE(SameIn(img, Text(QRect(t + 3, g.yMid, 200 - t - 3, 40 - g.yMid), Qt::AlignLeft | Qt::AlignTop, "50    "),
                     QRect(QPoint(t + 3, g.yMid), QPoint(199, 39))));
  // The marker of 12 against 0 to 50: a pentagon in LTRED below the axis, its tip at (x, yMid + 1).
  const int x = g.x0 + static_cast<int>(12.0 * (t - g.x0) / 50);
  EXPECT_EQ(img.pixelColor(x, g.yMid + 1 + g.s - 2), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(x - g.s / 3, g.yMid + 1 + g.s * 3 / 4), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(x - g.s / 3 - 2, g.yMid + 1 + g.s * 3 / 4), QColor(Qt::white));
  // The LONG marker of 0 is read as the 4-byte value it is: at x0.
  EXPECT_EQ(img.pixelColor(g.x0, g.yMid + 1 + g.s - 2), QColor(255, 0, 0));

  // A marker of 3 leaves the scale at 5: "5     ", and the marker at High is drawn at t.
  const QImage low = Draw(1);
  const int t5 = 200 - TextWidth("5     ") - 3;
  EXPECT_TRUE(SameIn(low, Text(QRect(t5 + 3, g.yMid, 200 - t5 - 3, 40 - g.yMid), Qt::AlignLeft | Qt::AlignTop, "5     "),
                     QRect(QPoint(t5 + 3, g.yMid), QPoint(199, 39))));
  // The left label "0     " under the axis (whose line crosses its top row); the marker of
  // this row stands right of it.
  EXPECT_TRUE(SameIn(low, Text(QRect(g.x0 + 3, g.yMid, TextWidth("0     "), 40 - g.yMid), Qt::AlignLeft | Qt::AlignTop, "0     "),
                     QRect(QPoint(g.x0 + 4, g.yMid + 1), QPoint(g.x0 + 2 + TextWidth("0     "), 39))));
  const QImage atHigh = Draw(2);
  EXPECT_EQ(atHigh.pixelColor(t5, g.yMid + 1 + g.s - 2), QColor(255, 0, 0));
  // The marker below Low (-1) is not drawn: nothing red left of x0.
  for (int x2 = 1; x2 < g.x0 - g.s / 3; ++x2) EXPECT_NE(atHigh.pixelColor(x2, g.yMid + 1 + g.s - 2), QColor(255, 0, 0));
}

TEST_F(BarGraph, FittingTheScaleTopAndDegenerateScales) {
  Load("columns K:STRING:8 P1:DOUBLE M1:DOUBLE\nround\na 4 12\nb 4 1e308\nc 4 7e5\n");
  Column({"P1"}, {"M1"}, 5);
  CTarnBarGraph bar(QRect(0, 0, 100, 20), col_.get());
  EXPECT_EQ(bar.FitHigh(&src, 0), 50.0);
  EXPECT_EQ(bar.FitHigh(&src, 2), 1e6);
  // A value past every step of the sequence is the top itself: no step overflows.
  EXPECT_EQ(bar.FitHigh(&src, 1), 1e308);
  // AutoScaleColumn takes Highest; without markers High stays whatever Highest says.
  col_->SetAutoScaleColumn(1);
  col_->SetHighest(230);
  EXPECT_EQ(bar.FitHigh(&src, 0), 500.0);
  col_->GetMarkerDefArray()->SetSize(0);
  EXPECT_EQ(bar.FitHigh(&src, 0), 5.0);

  // High not above Low: the axis alone, no bar.
  col_->SetAutoScaleColumn(0);
  col_->SetHigh(0);
  const QImage img = Draw(0);
  const Geometry g = Measure();
  for (int x = 1; x < 200; ++x) EXPECT_EQ(img.pixelColor(x, g.barTop + 1), QColor(Qt::white)) << x;
  EXPECT_EQ(img.pixelColor(g.x0 + 1, g.yMid), QColor(Qt::black));
}

}  // namespace
