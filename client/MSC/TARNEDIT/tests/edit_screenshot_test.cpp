// What a person sees of the edit control on a real display: the rows' text in its font, line
// by line where Qt itself puts that text in that font, and the action menu open over it. The
// pictures stay in the test folder to be looked at.
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include "edit_fixture.h"
#include "testkit/screenshot.h"
#include "vzk/ui/common_dialogs.h"

namespace {

using edit_test::EditTree;

// Where line n of the edit's text stands in its viewport.
QRect Line(QPlainTextEdit* e, int n) {
  const QRect c = e->cursorRect(QTextCursor(e->document()->findBlockByNumber(n)));
  return QRect(0, c.top(), e->viewport()->width(), c.height());
}

// The text of the edit's viewport as Qt draws those lines in that font on white: each line
// where the edit's own layout starts it.
QImage Expected(QPlainTextEdit* e) {
  QImage img(e->viewport()->size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(e->font());
  p.setPen(Qt::black);
  const QFontMetrics fm(e->font());
  int n = 0;
  for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next(), ++n) {
    const QRect c = e->cursorRect(QTextCursor(b));
    p.drawText(QPoint(c.left(), c.top() + fm.ascent()), b.text());
  }
  return img;
}

class EditScreenshot : public EditTree {};

TEST_F(EditScreenshot, LiveRowsInTheirFontAndTheActionMenuOpen) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  t.Script("PS", "columns NAME:STRING:24 STATE:STRING:16\n"
                 "round\nora_pmon_DB1 ' running\\n'\nora_smon_DB1 ' running\\n'\nora_lgwr_DB1 ' waiting\\n'\n");
  Start();
  auto host = Host(Definitions({"Controls/E1,Type,STRING,EDIT", "Controls/E1/DataObjects/PS,Type,STRING,TABLE",
                                "Controls/E1/Actions/A1,MenuText,STRING,Open Sessions",
                                "Controls/E1/Actions/A1/Procedures,P1,KEY,",
                                "Controls/E1/Procedures/P1,Type,STRING,CREATEWINDOW",
                                "Controls/E1/Procedures/P1,Parms,STRING,CFGWND_ID_WINDOW=SESSIONS;"}));
  host->Start(t.client.get());
  host->window().move(40, 40);
  ASSERT_NE(host->Show(), nullptr);
  QPlainTextEdit* e = Edit(*host);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->window(), 30000));
  const std::string text = "ora_pmon_DB1 running\nora_smon_DB1 running\nora_lgwr_DB1 waiting\n";
  ASSERT_TRUE(Shows(*host, text)) << Text(*host);

  const QRect view = testkit::OnScreen(e->viewport());
  const QImage expected = Expected(e);
  const QRect lastLine = Line(e, 2).translated(view.topLeft());
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/tarnedit_rows.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) { return testkit::DarkPixels(i, lastLine) > 20; }))
      << "the rows did not show within the deadline";
  expected.save(QString::fromStdString(std::string(VZK_TEST_BIN_DIR) + "/tarnedit_rows_expected.png"));

  // Line by line, the ink on the screen is where and as wide as Qt puts that text in that font.
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const QRect line = Line(e, n).intersected(e->viewport()->rect());
    const QRect want = testkit::InkBounds(expected, line);
    const QRect got = testkit::InkBounds(img, line.translated(view.topLeft())).translated(-view.topLeft());
    ASSERT_FALSE(want.isNull());
    EXPECT_LE(std::abs(got.left() - want.left()), 1) << testkit::RectText(got) << " " << testkit::RectText(want);
    EXPECT_LE(std::abs(got.right() - want.right()), 1) << testkit::RectText(got) << " " << testkit::RectText(want);
    EXPECT_LE(std::abs(got.top() - want.top()), 1) << testkit::RectText(got) << " " << testkit::RectText(want);
    EXPECT_LE(std::abs(got.bottom() - want.bottom()), 1) << testkit::RectText(got) << " " << testkit::RectText(want);
  }
  // Black on white, no ink below the text, and a vertical scroll bar that has nothing to scroll.
  EXPECT_EQ(testkit::ModeShade(img, view), 255);
  const QRect below(view.left(), lastLine.bottom() + 20, view.width(), view.bottom() - lastLine.bottom() - 22);
  EXPECT_EQ(testkit::ContrastPixels(img, below), 0);
  EXPECT_TRUE(e->verticalScrollBar()->isVisible());
  EXPECT_EQ(e->verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(e->horizontalScrollBar()->isVisible());

  // The action menu, open over the control: the desktop's menu, not the recorder's.
  vzk::ui::SetCommonDialogs(nullptr);
  const std::string menuShot = std::string(VZK_TEST_BIN_DIR) + "/tarnedit_menu.png";
  bool drawn = false;
  QRect menuRect;
  QTimer::singleShot(0, [&] {
    QTimer* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || !menu->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      menuRect = menu->geometry();
      const QRect item = menu->actionGeometry(menu->actions().value(1)).translated(menuRect.topLeft());
      QImage m;
      drawn = testkit::CaptureWhenDrawn(menuShot, &m, [&](const QImage& i) { return testkit::ContrastPixels(i, item) > 20; });
      menu->close();
    });
    poll->start(20);
  });
  QTest::mouseClick(e->viewport(), Qt::RightButton, {}, QPoint(60, 30));
  EXPECT_TRUE(drawn) << "the menu did not show within the deadline";
  EXPECT_TRUE(view.intersects(menuRect));
  EXPECT_TRUE(host->events.empty());  // closed without a choice
}

}  // namespace
