// What a person sees of a monitor window on a real display: the console's main frame with one
// window of live rows from the test agent, its activities toolbar and its status bar. The
// picture stays in the test folder to be looked at.
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "data_fixture.h"
#include "testkit/screenshot.h"
#include "vzk/ui/common_dialogs.h"
#include "vzkmon/monitor_ids.h"

namespace {

using monitor_data::MonitorData;

class MonitorScreenshot : public MonitorData {};

// Where the title bar of a subwindow draws its icon (the left of its title bar).
QRect TitleIcon(CChildFrame* f) {
  const QRect sub = testkit::OnScreen(f->SubWindow());
  const int bar = f->SubWindow()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, f->SubWindow());
  return QRect(sub.left() + 2, sub.top() + 2, bar, bar - 4);
}

TEST_F(MonitorScreenshot, AWindowWithItsRowsToolbarAndStatusBar) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  t.Script("PS", "columns NAME:STRING:24 STATE:STRING:16\n"
                 "round\nora_pmon_DB1 ' running\\n'\nora_smon_DB1 ' running\\n'\nora_lgwr_DB1 ' waiting\\n'\n");
  Start();
  Definitions({",Name,STRING,Processes", ",Interval,LONG,30", ",WindowWidth,LONG,520", ",WindowHeight,LONG,300",
               "Toolbars/ActivitiesToolbar,Type,STRING,STANDARD", "Toolbars/ActivitiesToolbar,Visible,LONG,1",
               "Toolbars/Statusbar,Visible,LONG,1", "Controls/E1,Type,STRING,EDIT",
               "Controls/E1/DataObjects/PS,Type,STRING,TABLE"});
  main.move(20, 20);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
  CTarnQXMonDoc* d = Open();
  ASSERT_NE(d, nullptr);
  const std::string text = "ora_pmon_DB1 running\nora_smon_DB1 running\nora_lgwr_DB1 waiting\n";
  ASSERT_TRUE(Shows(d, text)) << Text(d);
  CChildFrame* f = d->FirstFrame();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->statusBar()->isVisible() && f->ControlBar(vzkmon::kBarActivities)->isVisible(); }, 5000));
  EXPECT_EQ(f->SubWindow()->size(), QSize(520, 300));
  auto* edit = qobject_cast<QPlainTextEdit*>(d->Items()[0]->GetInPlaceWindow());
  ASSERT_NE(edit, nullptr);
  // The control fills the view between the toolbar and the status bar.
  EXPECT_EQ(edit->geometry(), d->FirstView()->rect());

  const QRect view = testkit::OnScreen(edit->viewport());
  const QFontMetrics fm(edit->font());
  const QRect lastLine(view.left(), view.top() + 2 * fm.lineSpacing(), view.width(), fm.lineSpacing() + 4);
  QLabel* pane = f->Pane(0);
  ASSERT_NE(pane, nullptr);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_monitor_window.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::DarkPixels(i, lastLine) > 20 && testkit::DarkPixels(i, testkit::OnScreen(pane)) > 10;
  })) << "the window did not show within the deadline";
  // The status pane's text whole in its box; the rows' text in the control; nothing to scroll.
  EXPECT_EQ(pane->text().toStdString(), "Non-Synched (30 Seconds)");
  const QRect paneText = testkit::OnScreen(pane).adjusted(3, 3, -3, -3);
  const QRect ink = testkit::InkBounds(img, paneText);
  ASSERT_FALSE(ink.isNull());
  EXPECT_LE(std::abs(ink.width() - QFontMetrics(pane->font()).horizontalAdvance(pane->text())), 3) << testkit::RectText(ink);
  EXPECT_TRUE(paneText.contains(ink)) << testkit::RectText(ink);
  // The window's icon in its title bar.
  EXPECT_GT(testkit::PixelsNear(img, TitleIcon(f), QColor(Qt::darkCyan), 10), 100);
  for (int n = 0; n < 3; ++n) {
    const QRect line(view.left(), view.top() + n * fm.lineSpacing(), view.width(), fm.lineSpacing());
    EXPECT_GT(testkit::DarkPixels(img, line), 20) << "line " << n;
  }
  EXPECT_FALSE(edit->horizontalScrollBar()->isVisible());
  EXPECT_EQ(edit->verticalScrollBar()->maximum(), 0);
  // The toolbar's buttons are drawn.
  EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(f->ControlBar(vzkmon::kBarActivities)), 60), 20);
  // The caption names the window and its entity.
  EXPECT_EQ(f->SubWindow()->windowTitle().toStdString(), "Processes <SRV1.DB1>");
}

TEST_F(MonitorScreenshot, AWindowWithoutAnIconShowsItsControlInItsTitleBar) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  t.Script("PS", "columns NAME:STRING:24\nround\nr1\n");
  Start();
  Definitions({",Name,STRING,Processes", "Controls/E1,Type,STRING,EDIT", "Controls/E1/DataObjects/PS,Type,STRING,TABLE"});
  host.icons = std::make_unique<CTarnCIconArray>();
  auto none = std::make_unique<CTarnCIcon>();
  none->SetName("DEFAULT.ICO");
  host.icons->Add(std::move(none));
  main.move(20, 20);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
  CTarnQXMonDoc* d = Open();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Shows(d, "r1")) << Text(d);
  CChildFrame* f = d->FirstFrame();
  // The control's picture: white, with its text.
  QWidget* control = d->Items()[0]->GetInPlaceWindow();
  f->RefreshDrawnIcon();
  ASSERT_FALSE(f->DrawnIcon().isNull());
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_drawn_icon.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::PixelsNear(i, TitleIcon(f), QColor(Qt::white), 12) > 60;
  }, 15000)) << "the title bar did not show the control's picture";
  EXPECT_EQ(QColor(f->DrawnIcon().pixmap(32, 32).toImage().pixel(30, 30)), control->palette().color(QPalette::Base));
  // Minimized: a shaded title bar that still shows it.
  f->SubWindow()->showMinimized();
  ASSERT_TRUE(testkit::CaptureWhenDrawn(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_drawn_icon_min.png", &img,
                                        [&](const QImage& i) {
                                          return f->SubWindow()->isMinimized() &&
                                                 testkit::PixelsNear(i, TitleIcon(f), QColor(Qt::white), 12) > 60;
                                        },
                                        15000));
}

// Print preview on the desktop's preview window: the window's page with its heading and the
// control's rows.
TEST_F(MonitorScreenshot, PrintPreview) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  t.Script("PS", "columns NAME:STRING:24 STATE:STRING:16\nround\nora_pmon_DB1 ' running\\n'\nora_smon_DB1 ' running\\n'\n");
  Start();
  Definitions({",Name,STRING,Processes", "Controls/E1,Type,STRING,EDIT", "Controls/E1/DataObjects/PS,Type,STRING,TABLE"});
  main.move(20, 20);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
  CTarnQXMonDoc* d = Open();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Shows(d, "ora_pmon_DB1 running\nora_smon_DB1 running\n")) << Text(d);
  // The desktop's dialogs for this one step; the recorder again after it.
  vzk::ui::SetCommonDialogs(nullptr);
  bool captured = false;
  QTimer::singleShot(0, [&] {
    QPrintPreviewDialog* dlg = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) != nullptr; },
                                30000));
    dlg->resize(700, 800);
    dlg->move(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg, 30000));
    auto* preview = dlg->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    preview->fitInView();
    QImage img;
    // The page drawn: ink of the heading and of the rows on it.
    captured = testkit::CaptureWhenDrawn(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_print_preview.png", &img,
                                         [&](const QImage& i) { return testkit::DarkPixels(i, testkit::OnScreen(preview)) > 300; });
    dlg->reject();
  });
  ASSERT_TRUE(d->FirstView()->ExecuteCommand(57608));
  vzk::ui::SetCommonDialogs(&ui);
  EXPECT_TRUE(captured) << "the preview did not show its page within the deadline";
}

}  // namespace
