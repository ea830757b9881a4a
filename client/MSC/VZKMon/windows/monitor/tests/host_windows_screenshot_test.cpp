// What a person sees of host windows of the default configuration on a real display: the
// file systems with their bars and the processor graph, each with the icon of its definition
// in its title bar; the memory form, the process tree and the QOR's log, their texts as their
// fonts draw them. The pictures stay in the test folder to be looked at.
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <fstream>

#include "host_windows_fixture.h"
#include "testkit/screenshot.h"
#include "vzkmon/child_frame.h"

namespace {

using host_windows::HostWindows;

class HostWindowsScreenshot : public HostWindows {};

// Where the title bar of a subwindow draws its icon.
QRect TitleIcon(CChildFrame* f) {
  const QRect sub = testkit::OnScreen(f->SubWindow());
  const int bar = f->SubWindow()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, f->SubWindow());
  return QRect(sub.left() + 2, sub.top() + 2, bar, bar - 4);
}

TEST_F(HostWindowsScreenshot, FileSystemsAndTheProcessorGraphWithTheirIcons) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  main.move(0, 0);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
  CTarnQXMonDoc* fsDoc = Open("FILESYSTEMS");
  ASSERT_NE(fsDoc, nullptr);
  auto* grid = Control<CTarngridCtrl>(fsDoc);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(HasRows(grid)) << tree_.Log("NUV");
  CTarnQXMonDoc* cpuDoc = Open("CPU");
  ASSERT_NE(cpuDoc, nullptr);
  auto* graph = Control<CTARNGrphCtrl>(cpuDoc);
  ASSERT_NE(graph, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return graph->Intervals().GetNumTimes() >= 1; }, 60000)) << tree_.Log("NUV");
  CChildFrame* fsFrame = fsDoc->FirstFrame();
  CChildFrame* cpuFrame = cpuDoc->FirstFrame();
  fsFrame->SubWindow()->move(0, 0);
  cpuFrame->SubWindow()->move(0, fsFrame->SubWindow()->height() + 4);

  // The first file system's row: its size's digits, and the bar in the last column.
  auto* area = qobject_cast<QAbstractScrollArea*>(fsDoc->Items()[0]->GetInPlaceWindow());
  ASSERT_NE(area, nullptr);
  const QRect view = testkit::OnScreen(area->viewport());
  const QRect size = grid->View()->DataCell(2).Rect().translated(view.topLeft());
  const QRect bar = grid->View()->DataCell(4).Rect().translated(view.topLeft()).adjusted(2, 2, -2, -2);
  const QColor red(255, 0, 0);  // LTRED, the used part
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_host_windows.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::DarkPixels(i, size) > 20 && testkit::PixelsNear(i, bar, red, 40) > 10 &&
           testkit::PixelsNear(i, TitleIcon(fsFrame), QColor(240, 200, 32), 30) > 20 &&
           testkit::PixelsNear(i, TitleIcon(cpuFrame), QColor(Qt::white), 30) > 20;
  })) << "the windows did not show within the deadline";
  EXPECT_GT(testkit::DarkPixels(img, size), 20);
  EXPECT_GT(testkit::PixelsNear(img, bar, red, 40), 10);
  // The folder's yellow in the file systems' icon, the white face of the processor's chip.
  EXPECT_GT(testkit::PixelsNear(img, TitleIcon(fsFrame), QColor(240, 200, 32), 30), 20);
  EXPECT_GT(testkit::PixelsNear(img, TitleIcon(cpuFrame), QColor(Qt::white), 30), 20);
  EXPECT_EQ(fsFrame->SubWindow()->windowTitle().toStdString(), "File Systems <QORT.LINUX>");
  EXPECT_EQ(cpuFrame->SubWindow()->windowTitle().toStdString(), "Processor and Memory Use <QORT.LINUX>");
  NoErrors();
}

// The ink of text drawn in font with flags into a white rectangle of size, within the part
// `within` of it: where the same text in the same font stands in that box on the screen.
QRect RenderedInk(const QSize& size, const QFont& font, int flags, const QString& text, QRect within = {}) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(QPoint(0, 0), size), flags, text);
  p.end();
  return testkit::InkBounds(img, within.isNull() ? img.rect() : within);
}

// Whether the screen's ink in the part `within` (box coordinates) of box (screen coordinates)
// is where want (box coordinates) says, within a pixel; why says how not.
bool InkAsRendered(const QImage& img, const QRect& box, const QRect& want, std::string* why, QRect within = {}) {
  if (within.isNull()) within = QRect(QPoint(0, 0), box.size());
  const QRect got = testkit::InkBounds(img, within.translated(box.topLeft())).translated(-box.topLeft());
  if (want.isNull() || got.isNull() || std::abs(got.left() - want.left()) > 1 ||
      std::abs(got.right() - want.right()) > 1 || std::abs(got.top() - want.top()) > 1 ||
      std::abs(got.bottom() - want.bottom()) > 1) {
    *why = "ink " + testkit::RectText(got) + " where the font puts " + testkit::RectText(want);
    return false;
  }
  return true;
}

TEST_F(HostWindowsScreenshot, TheMemoryFormTheProcessTreeAndTheQorLog) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  main.move(0, 0);
  main.resize(1180, 900);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
  CTarnQXMonDoc* memDoc = Open("MEMORY");
  auto* form = Control<CTARNFormCtrl>(memDoc);
  ASSERT_NE(form, nullptr) << testing::PrintToString(ui.boxes);
  CTarnQXMonDoc* treeDoc = Open("PROCESSTREE");
  auto* tree = Control<CTARNTreeCtrl>(treeDoc);
  ASSERT_NE(tree, nullptr) << testing::PrintToString(ui.boxes);
  CTarnQXMonDoc* logDoc = Open("QORLOG");
  auto* logCtrl = Control<tarnctl::CTarnDisplayCtrl>(logDoc);
  ASSERT_NE(logCtrl, nullptr) << testing::PrintToString(ui.boxes);
  auto* edit = qobject_cast<QPlainTextEdit*>(logDoc->Items()[0]->GetInPlaceWindow());
  ASSERT_NE(edit, nullptr);
  memDoc->FirstFrame()->SubWindow()->move(0, 0);
  logDoc->FirstFrame()->SubWindow()->move(430, 0);
  logDoc->FirstFrame()->SubWindow()->resize(720, 300);
  treeDoc->FirstFrame()->SubWindow()->move(0, 310);
  treeDoc->FirstFrame()->SubWindow()->resize(1150, 480);

  // Lines of the test in the QOR's log once its reading has begun.
  ASSERT_TRUE(QTest::qWaitFor([&] { return logCtrl->DataSource() != nullptr; }, 60000)) << tree_.Log("NUV");
  const std::string tag = "host windows screenshot " + std::to_string(getpid());
  std::ofstream(tree_.LogPath("QOR"), std::ios::app | std::ios::binary)
      << tag << " line 1\n" << tag << " line 2: the QOR's log as the console shows it\n";
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->toPlainText().contains(QString::fromStdString(tag + " line 2")); },
                              60000))
      << edit->toPlainText().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->DataSource() != nullptr && form->HasBuffer(); }, 60000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->Nodes().Count() > 0; }, 60000));

  // What each window must show: the form's figure and its value, the first root box of the
  // tree with its id and its label, each line of the log the edit shows.
  auto shows = [&](const QImage& img, std::string* why) {
    const CTarnFormViewRange& r = *form->Ranges().at(0);
    const QRect formView = testkit::OnScreen(memDoc->Items()[0]->GetInPlaceWindow());
    for (int c = 0; c < r.ColumnCount(); ++c) {
      // Inside the cell's borders.
      const QRect cell = r.DataCell(c).Rect().adjusted(2, 2, -2, -2);
      const QString text = QString::fromStdString(r.DataCell(c).Text(form->DataSource(), 0));
      const QRect want = RenderedInk(cell.size(), form->DataQFont(), Qt::AlignVCenter | Qt::TextSingleLine, text);
      const QRect got = testkit::InkBounds(img, cell.translated(formView.topLeft()));
      // The text whole in its cell, as wide and as high as its font draws it.
      if (got.isNull() || !cell.translated(formView.topLeft()).adjusted(1, 1, -1, -1).contains(got) ||
          std::abs(got.width() - want.width()) > 1 || std::abs(got.height() - want.height()) > 1) {
        *why = "form cell " + std::to_string(c) + " \"" + text.toStdString() + "\": ink " + testkit::RectText(got) +
               ", the font's " + testkit::RectText(want);
        return false;
      }
    }
    const CTarnTreeNodeTable& nodes = tree->Nodes();
    const CTarnTreeNode& root = nodes.At(nodes.DrawOrder().at(0).entry);
    const CTarnTreeMetrics& m = tree->Metrics();
    auto* area = qobject_cast<QAbstractScrollArea*>(treeDoc->Items()[0]->GetInPlaceWindow());
    const QPoint treeView = testkit::OnScreen(area->viewport()).topLeft();
    const QRect idLine(root.left, root.top + m.h / 4, root.right - root.left, m.h);
    const QRect labelLine(QPoint(root.left, idLine.bottom() + 2), QPoint(root.right - 1, root.bottom - 1));
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
    // Inside the box's black frame.
    const QRect inside(QPoint(root.left + 1, root.top + 1), QPoint(root.right - 3, root.bottom - 3));
    const QRect idIn = idLine.intersected(inside).translated(-idLine.topLeft());
    const QRect labelIn = labelLine.intersected(inside).translated(-labelLine.topLeft());
    if (!InkAsRendered(img, idLine.translated(treeView),
                       RenderedInk(idLine.size(), tree->LabelQFont(), flags, QString::number(root.nodeId), idIn), why,
                       idIn) ||
        !InkAsRendered(img, labelLine.translated(treeView),
                       RenderedInk(labelLine.size(), tree->LabelQFont(), flags, QString::fromUtf8(root.label), labelIn),
                       why, labelIn)) {
      *why = "tree box " + std::to_string(root.nodeId) + ": " + *why;
      return false;
    }
    const QRect box = QRect(QPoint(root.left, root.top), QPoint(root.right - 1, root.bottom - 1)).translated(treeView);
    if (testkit::PixelsNear(img, box, QColor(255, 255, 0), 30) < box.width() * box.height() / 2) {
      *why = "tree box " + std::to_string(root.nodeId) + " not yellow";
      return false;
    }
    const QRect logView = testkit::OnScreen(edit->viewport());
    const QFontMetrics fm(edit->font());
    int lines = 0;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
      const QRect c = edit->cursorRect(QTextCursor(b));
      if (b.text().isEmpty() || c.bottom() >= edit->viewport()->height()) continue;
      const QRect line(0, c.top(), edit->viewport()->width(), c.height());
      QImage want(line.size(), QImage::Format_RGB32);
      want.fill(Qt::white);
      QPainter p(&want);
      p.setFont(edit->font());
      p.setPen(Qt::black);
      p.drawText(QPoint(c.left(), fm.ascent()), b.text());
      p.end();
      if (!InkAsRendered(img, line.translated(logView.topLeft()), testkit::InkBounds(want, want.rect()), why)) {
        *why = "log line \"" + b.text().toStdString() + "\": " + *why;
        return false;
      }
      ++lines;
    }
    if (lines < 2) {
      *why = "the log shows " + std::to_string(lines) + " lines";
      return false;
    }
    return true;
  };
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_host_windows_form_tree_log.png";
  QImage img;
  std::string why;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) { return shows(i, &why); })) << why;
  EXPECT_TRUE(shows(img, &why)) << why;
  EXPECT_EQ(memDoc->FirstFrame()->SubWindow()->windowTitle().toStdString(), "Memory <QORT.LINUX>");
  EXPECT_EQ(treeDoc->FirstFrame()->SubWindow()->windowTitle().toStdString(), "Process Tree <QORT.LINUX>");
  EXPECT_EQ(logDoc->FirstFrame()->SubWindow()->windowTitle().toStdString(), "QOR Log <QORT.LINUX>");
  NoErrors();
}

}  // namespace
