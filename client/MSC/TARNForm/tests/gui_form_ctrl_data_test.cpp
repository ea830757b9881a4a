// The form control hosted as a monitor window hosts it, over the real server and the test
// agent: a table made from free -b in its form rows, the first row only in its drawing, the
// texts it shows before and without rows, the strips a growth repaints, and the placeholders
// of the first row in its menu and procedures.
#include <QImage>
#include <QPainter>

#include "form_fixture.h"
#include "testkit/host_tables.h"
#include "testkit/screenshot.h"

namespace {

using form_test::FormDefs;
using form_test::FormTree;

// What the form draws when it shows a text alone: the window colour with the text at
// (10, 10) in the data font.
QImage TextAlone(CTARNFormCtrl* f, const QSize& size, const char* text) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(f->DataQFont());
  p.setPen(Qt::black);
  p.drawText(QRect(10, 10, 4000, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromUtf8(text));
  return img;
}
QImage Drawn(CTARNFormCtrl* f, const QSize& size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  f->DrawControl(&p, QRect(QPoint(0, 0), size));
  return img;
}

TEST_F(FormTree, AFormOverFreeShowsTheMemoryTotalInItsCellAndDrawsTheFirstRowOnly) {
  const testkit::HostTable free = testkit::FreeTable(1);
  ASSERT_FALSE(free.rounds[0].empty());
  ASSERT_EQ(free.rounds[0][0][0], "Mem:");
  t.Script("T", free.Script());
  Start();
  const std::string cfg = Definitions(FormDefs({{"R1", 26, 26, {"C1:NAME:STRING:%s:80", "C2:TOTAL:DOUBLE:%.0lf:120"}},
                                                {"R2", 20, 30, {"C1:USED:DOUBLE:%.0lf:120"}}}));
  auto host = Host(cfg);
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasRows(*host, 2));
  CTARNFormCtrl* f = Form(*host);
  ASSERT_EQ(f->Ranges().size(), 2u);
  // free's total of memory is MemTotal of the kernel, in bytes.
  EXPECT_EQ(Values(*host, 0), (std::vector<std::string>{"Mem:", free.rounds[0][0][1]}));
  EXPECT_EQ(Values(*host, 1), (std::vector<std::string>{free.rounds[0][0][2]}));
  EXPECT_EQ(f->Ranges()[1]->HdgCell(0).Rect().top(), 52);
  EXPECT_EQ(f->Ranges()[1]->DataCell(0).Rect(), QRect(QPoint(0, 72), QPoint(120, 101)));

  // Two rows, one drawn: below the second form row's values nothing but the window colour.
  const QImage img = Drawn(f, QSize(300, 200));
  EXPECT_GT(testkit::ContrastPixels(img, QRect(QPoint(84, 29), QPoint(198, 48))), 10);
  EXPECT_EQ(testkit::PixelsNear(img, QRect(QPoint(0, 102), QPoint(299, 199)), Qt::white, 0), 300 * 98);
}

TEST_F(FormTree, BeforeRowsAndWithoutRowsTheFormSaysSo) {
  t.Script("T", "columns NAME:STRING:8 N:LONG\nkeys NAME\nround\n");
  t.Script("U", "columns NAME:STRING:8 N:LONG\nkeys NAME\nround\na 1\n");
  Start();
  const QSize size(240, 80);
  {
    auto host = Host(Definitions(FormDefs({{"R1", 26, 26, {"C1:N:LONG:%d:60"}}})));
    host->Start(t.client.get());
    ASSERT_NE(host->Show(), nullptr);
    CTARNFormCtrl* f = Form(*host);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->HasBuffer(); }, 30000));
    EXPECT_EQ(f->DataSource()->GetRowCount(), 0);
    EXPECT_EQ(Drawn(f, size), TextAlone(f, size, "No data for display...."));
  }
  // The print lock holds the rows back: the data source has no buffer yet.
  auto host = Host(Definitions(FormDefs({{"R1", 26, 26, {"C1:N:LONG:%d:60"}}}, "U"), "u.cfg"));
  host->Start(t.client.get());
  host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(1)});
  CTARNFormCtrl* f = Form(*host);
  EXPECT_EQ(Drawn(f, size), TextAlone(f, size, "Waiting..."));
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->DataSource() != nullptr && !f->Ranges().empty(); }, 30000));
  EXPECT_EQ(Drawn(f, size), TextAlone(f, size, "No data for display..."));
  host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(0)});
  ASSERT_TRUE(HasRows(*host));
  EXPECT_NE(Drawn(f, size), TextAlone(f, size, "No data for display..."));
}

TEST_F(FormTree, GrowingTheWindowRepaintsOnlyTheUncoveredStrips) {
  t.Script("T", "columns NAME:STRING:8 N:LONG\nkeys NAME\nround\na 1\n");
  Start();
  auto host = Host(Definitions(FormDefs({{"R1", 26, 26, {"C1:N:LONG:%d:60"}}})));
  host->Start(t.client.get());
  QWidget* w = host->Show();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(HasRows(*host));
  CTARNFormCtrl* f = Form(*host);
  // Results still on their way are held, so that nothing but the growth asks for paint.
  host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(1)});
  const QSize old = w->size();
  // Room in the host window for the growth, which the form's window then makes by itself.
  host->window().resize(old + QSize(40, 40));
  // Whatever is still to be painted is painted now, before the growth.
  w->repaint();
  ASSERT_EQ(f->LastPainted().boundingRect(), w->rect());
  w->resize(old.width() + 10, old.height());
  const QRect strip(old.width(), 0, 10, old.height());
  EXPECT_EQ(f->LastStrips(), (std::vector<QRect>{strip}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->LastPainted().boundingRect() == strip; }, 10000))
      << f->LastPainted().boundingRect().x() << "," << f->LastPainted().boundingRect().width();
  w->resize(old.width() + 10, old.height() + 5);
  EXPECT_EQ(f->LastStrips(), (std::vector<QRect>{QRect(0, old.height(), old.width() + 10, 5)}));
}

}  // namespace

namespace {

TEST_F(FormTree, PrintingDrawsTheFormOnceBelowThePagesHeading) {
  t.Script("T", "columns NAME:STRING:8 N:LONG\nkeys NAME\nround\nfirst 1\nsecond 2\n");
  Start();
  auto host = Host(Definitions(FormDefs({{"R1", 20, 20, {"C1:NAME:STRING:%s:80"}}})));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasRows(*host, 2));
  vzk::ole::Variant pages;
  QImage page(300, 200, QImage::Format_RGB32);
  page.fill(Qt::black);
  {
    QPainter p(&page);
    ASSERT_EQ(host->Call(tarnctl::CtlMember::PrintCtlPageCount,
                         {vzk::ole::Variant::IntPtr(reinterpret_cast<intptr_t>(&p)), vzk::ole::Variant::Float(0.5f),
                          vzk::ole::Variant::Float(0.5f)},
                         &pages),
              vzk::ole::kOleOk);
    host->Call(tarnctl::CtlMember::PrintCtl,
               {vzk::ole::Variant::IntPtr(reinterpret_cast<intptr_t>(&p)), vzk::ole::Variant::Int32(1),
                vzk::ole::Variant::Float(0.5f), vzk::ole::Variant::Float(0.5f)});
  }
  int32_t n = 0;
  ASSERT_TRUE(pages.ToInt32(&n));
  EXPECT_EQ(n, 1);
  // Half an inch of the page's height is left to the heading; above it the form's first row.
  const int bottom = 200 - static_cast<int>(page.logicalDpiY() * 0.5f);
  EXPECT_GT(testkit::ContrastPixels(page, QRect(QPoint(3, 23), QPoint(77, 37))), 5);
  EXPECT_EQ(testkit::PixelsNear(page, QRect(QPoint(0, 41), QPoint(299, bottom - 1)), Qt::white, 0), 300 * (bottom - 41));
  EXPECT_EQ(testkit::PixelsNear(page, QRect(QPoint(0, bottom), QPoint(299, 199)), Qt::black, 0), 300 * (200 - bottom));
}

}  // namespace
