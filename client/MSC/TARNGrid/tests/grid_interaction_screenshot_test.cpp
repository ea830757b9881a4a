// What a person sees of working a grid on a real display: the right-button menu open on a
// row, with the row's values in its texts, and the post-filter page with the message of a
// syntax test. The pictures stay in the test folder to be looked at.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "grid_fixture.h"
#include "tarngrid_filter_ppg.h"
#include "testkit/screenshot.h"
#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/notifier.h"

namespace {

using grid_test::GridDefs;
using grid_test::GridTree;

// Fixture for pictures of real menus and message boxes: the override runs the base setup and then
// clears the two UI services.
class GridWorkScreenshot : public GridTree {
 protected:
  void SetUp() override {
    // The base setup goes first so that the null settings after it have the last word; in the
    // other order, anything it installs would stay in force.
    GridTree::SetUp();
    // The desktop's own menus and boxes, not the recorder's.
    vzk::ui::SetNotifier(nullptr);
    vzk::ui::SetCommonDialogs(nullptr);
  }
};

TEST_F(GridWorkScreenshot, TheMenuOfARowAndAFilterSyntaxMessage) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  // Row 1, counted from 0, is db2, srv, beta, 2. The menu texts checked further down are built
  // from these values.
  t.Script("PS", "columns DB:STRING:8 SRV:STRING:8 HOST:STRING:16 N:LONG\nkeys DB SRV\n"
                 "round\ndb1 srv alpha 1\ndb2 srv beta 2\ndb3 srv gamma 3\n");
  Start();
  std::vector<std::string> lines =
      GridDefs({"DB:DB:STRING:%s:60", "SRV:SRV:STRING:%s:60", "HOST:HOST:STRING:%s:90", "N:N:LONG:%d:50"});
  const std::string c = "Controls/G1";
  // Two actions belong to the rows and one, NOW, to the grid itself, so a single menu shows both
  // kinds. The test only reads their texts and chooses none of them.
  for (const std::string& l : {c + "/Title,DisplayTitle,LONG,1", c + "/Title,Text,STRING,Sessions",
                               c + "/Rows/Actions/OPEN,MenuText,STRING,Open @ROW@ on @HOST@",
                               c + "/Rows/Actions/OPEN/Procedures,P_OPEN,KEY,",
                               c + "/Rows/Actions/KILL,MenuText,STRING,Stop session @DB@",
                               c + "/Rows/Actions/KILL/Procedures,P_OPEN,KEY,",
                               c + "/Actions/NOW,MenuText,STRING,Refresh now", c + "/Actions/NOW/Procedures,P_NOW,KEY,",
                               c + "/Procedures/P_OPEN,Type,STRING,CREATEWINDOW",
                               c + "/Procedures/P_OPEN,Parms,STRING,CFGWND_ID_WINDOW=SESSIONS;",
                               c + "/Procedures/P_NOW,Type,STRING,TDATA_NOW"})
    lines.push_back(l);
  auto host = Host(Definitions(lines));
  // At y 40 with a height of 200 the window ends at y 240, above the filter page that is later
  // placed at y 260.
  host->window().resize(420, 200);
  host->window().move(40, 40);
  host->Start(t.client.get());
  QWidget* w = host->Show();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->window(), 30000));
  ASSERT_TRUE(HasRows(*host, 3));
  CTarngridCtrl* g = Grid(*host);
  QWidget* vp = qobject_cast<QAbstractScrollArea*>(w)->viewport();
  const QRect hdg = g->View()->RowHdgTemplate().Rect();
  // One and a half heights below the top of row 0's heading is the middle of row 1: with a height
  // of 20, that is 30 pixels down.
  const QPoint onRow1(g->View()->DataCell(1).Rect().center().x(), hdg.top() + hdg.height() * 3 / 2);

  // While the menu is open: the picture once every item's text has ink, then the menu goes.
  const std::string menuShot = std::string(VZK_TEST_BIN_DIR) + "/tarngrid_row_menu.png";
  std::vector<std::string> texts;
  bool captured = false;
  int itemsWithInk = 0, items = 0;
  // Declared after the variables its callback writes by reference, so an ASSERT that leaves early
  // destroys the timer before them.
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible()) return;
    // Stopped before the capture so that no further timeout can enter this callback again; the
    // wait after the click also takes the stopped timer as its sign that the menu was seen.
    poll.stop();
    QImage img;
    captured = testkit::CaptureWhenDrawn(menuShot, &img, [&](const QImage& i) {
      // The check may run on several pictures, so counts and texts start afresh each time instead
      // of adding up.
      items = itemsWithInk = 0;
      texts.clear();
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        ++items;
        texts.push_back(a->text().toStdString());
        // Action rectangles are relative to the menu, while the picture is read in screen
        // coordinates.
        const QRect r = menu->actionGeometry(a).translated(menu->mapToGlobal(QPoint(0, 0)));
        itemsWithInk += testkit::DarkPixels(i, r.adjusted(4, 2, -4, -2)) > 10;
      }
      // Without the first condition a menu with no items would pass, as 0 equals 0.
      return items > 0 && itemsWithInk == items;
    });
    // Closed whether or not the capture succeeded, so that a menu running its own event loop can
    // return.
    menu->close();
  });
  // Started before the click, because mouseClick may not return while the menu is open.
  poll.start();
  QTest::mouseClick(vp, Qt::RightButton, {}, onRow1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !poll.isActive(); }, 30000));
  EXPECT_TRUE(captured) << itemsWithInk << " of " << items << " items drawn";
  EXPECT_EQ(texts, (std::vector<std::string>{"Open db2:srv on beta", "Stop session db2", "Refresh now", "Save Settings",
                                             "Properties..."}));

  // The post-filter page with a syntax message over it.
  CPostFilterPropPage page;
  page.SetControls({g});
  ASSERT_TRUE(page.Create());
  page.move(60, 260);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, 30000));
  auto* edit = page.ItemAs<QPlainTextEdit>(CPostFilterPropPage::kIdEditor);
  ASSERT_NE(edit, nullptr);
  // The bracket before HOST is never closed, so the parser reaches the end of the text while still
  // expecting more.
  edit->setPlainText("N > 1 AND (HOST = 'beta'");
  const std::string pageShot = std::string(VZK_TEST_BIN_DIR) + "/tarngrid_filter_message.png";
  std::string why, message;
  bool boxShot = false;
  QTimer boxPoll;
  boxPoll.setInterval(50);
  QObject::connect(&boxPoll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    boxPoll.stop();
    message = box->text().toStdString();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QImage img;
    // A missing label leaves boxShot false and takes no picture, so the test fails at its
    // expectation and the box is still dismissed.
    boxShot = label != nullptr && testkit::CaptureWhenDrawn(pageShot, &img, [&](const QImage& i) {
                const bool boxText = testkit::LabelTextWhole(i, label, &why);
                // The page's text shows behind the box.
                const bool editText = testkit::DarkPixels(i, testkit::OnScreen(edit->viewport()).adjusted(2, 2, -2, -2)) > 20;
                if (!editText) why += "; no text in the editor";
                return boxText && editText;
              });
    box->accept();
  });
  boxPoll.start();
  QTest::mouseClick(page.ItemAs<QPushButton>(CPostFilterPropPage::kIdTestFilter), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxPoll.isActive(); }, 30000));
  EXPECT_EQ(message, "Syntax Error(Unexpected eof): Incomplete request!");
  EXPECT_TRUE(boxShot) << why;
}

}  // namespace
