// What a person sees of an administration tree, on a real X server: a tree of a dialog's
// table holding test items of three kinds with the pictures of their bitmap sets, columns
// at the items' tab stops, and an item's context menu open. The picture stays in the test
// folder to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "test_tree_items.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/common_dialogs.h"
#include "vzkmon/menu_resource.h"

namespace {

using admin_test::Server;
using admin_test::TestItem;
using admin_test::TreeHost;
using vzk::tctree::TcNode;
using vzk::ui::MenuDef;

// Pixels of r with a clear colour (neither grey nor near white or black): the pictures.
int ColouredPixels(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!img.rect().contains(x, y)) continue;
      const QColor c = img.pixelColor(x, y);
      if (c.hsvSaturation() > 120 && c.value() > 60) ++n;
    }
  return n;
}

TEST(AdminTreeScreenshot, ATreeOfThreeKindsWithItsPicturesColumnsAndAContextMenuOpen) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::UiRecorder ui;
  vzk::ui::SetCommonDialogs(nullptr);  // the real menu, to be seen
  SetMenuResource(707, MenuDef::Popup("", {MenuDef::Popup("Entity", {MenuDef::Item("&Insert", 40001),
                                                                      MenuDef::Item("&Edit", 40010),
                                                                      MenuDef::Item("&Delete", 40002),
                                                                      MenuDef::Separator(),
                                                                      MenuDef::Item("", kTarnCmdInstallObjects)})}));
  Server server;
  TreeHost host(0x2400, 300, 180);
  CTarnTCTree wrapper;
  ASSERT_EQ(wrapper.Init(host.tree, 1), 1);
  auto domain = std::make_unique<TestItem>(&server, "Production", 808, 809, 700, &wrapper, nullptr, false,
                                           wrapper.GetBitmapIndex(1, 0));
  TestItem* d = domain.get();
  host.roots.AddItem(std::move(domain), 1, 0);
  d->SetChildList(std::make_unique<CTarnCTreeItemList>(d));
  auto qor = std::make_unique<TestItem>(&server, "QOR1", 810, 811, 701, &wrapper, d, false, wrapper.GetBitmapIndex(1, 1));
  TestItem* q = qor.get();
  q->SetNodeStyle(vzk::tctree::kTcNodeEmphasis);  // the connected server
  d->GetChildList()->AddItem(std::move(qor), 0, 0);
  d->GetChildList()->InsertIntoTree(host.tree, d->GetNode(), 0);
  q->SetChildList(std::make_unique<CTarnCTreeItemList>(q));
  const struct {
    const char* name;
    const char* columns;
    int entry;
  } entities[] = {{"ORADB", "\tORACLE\t8.1.7", 14}, {"SALES", "\tSYBASE\t12.5", 13}, {"HOST1", "\tNUV\t2.0", 17}};
  for (const auto& e : entities) {
    auto ent = std::make_unique<TestItem>(&server, e.name, 0, 0, 707, &wrapper, q, true, wrapper.GetBitmapIndex(1, e.entry));
    ent->SetDisplayText(std::string(e.name) + e.columns);
    const int32_t stops[] = {170, 300};
    ent->SetTabStops(2, 0, stops);
    q->GetChildList()->AddItem(std::move(ent), 0, 0);
  }
  q->GetChildList()->InsertIntoTree(host.tree, q->GetNode(), 0);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  ASSERT_EQ(host.tree->NodeCount(), 5);

  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_admin_tree.png";
  bool drawn = false;
  std::string why;
  QRect menuRect;
  // The menu runs its own loop: the picture is taken from a timer once it is up.
  auto* poll = new QTimer(&host);
  poll->setInterval(50);
  QElapsedTimer waited;
  waited.start();
  QObject::connect(poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible()) {
      // A menu that never shows fails the test instead of holding it.
      if (waited.elapsed() > 30000) {
        poll->stop();
        why += "no menu was shown; ";
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      }
      return;
    }
    poll->stop();
    menuRect = testkit::OnScreen(menu);
    const QRect treeRect = testkit::OnScreen(host.tree);
    QImage img;
    drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
      return !testkit::InkBounds(i, menuRect.adjusted(3, 3, -3, -3)).isNull() &&
             ColouredPixels(i, treeRect) > 100;
    });
    // Every row shows its picture left of its text, and each entity's three columns have ink.
    std::vector<CTarnCTreeItem*> rows = {d, q};
    rows.insert(rows.end(), q->GetChildList()->begin(), q->GetChildList()->end());
    for (CTarnCTreeItem* item : rows) {
      const QRect row = host.tree->visualItemRect(vzk::tctree::TcTree::ItemOf(item->GetNode()));
      const QRect picture(host.tree->viewport()->mapToGlobal(row.topLeft()), QSize(kTarnTreeBitmapWidth, row.height()));
      if (testkit::InkBounds(img, picture).isNull()) why += item->NamePtr() + ": no picture; ";
    }
    for (CTarnCTreeItem* item : *q->GetChildList()) {
      QTreeWidgetItem* row = vzk::tctree::TcTree::ItemOf(item->GetNode());
      for (int col = 0; col < 3; ++col) {
        const QRect cell = host.tree->visualItemRect(row).intersected(
            QRect(host.tree->columnViewportPosition(col), 0, host.tree->columnWidth(col), 10000));
        const QRect onScreen(host.tree->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        if (testkit::InkBounds(img, onScreen.adjusted(1, 1, -1, -1)).isNull())
          why += item->NamePtr() + " column " + std::to_string(col) + " empty; ";
      }
    }
    if (host.tree->horizontalScrollBar()->isVisible()) why += "a horizontal scroll bar; ";
    menu->close();
  });
  poll->start();
  // The menu of the last row opens at the pointer, as for a person's click (the pointer goes
  // to the row's name first), below every row's columns.
  CTarnCTreeItem* menuOf = q->GetChildList()->FindByName("SALES");
  const QRect last = host.tree->visualItemRect(vzk::tctree::TcTree::ItemOf(menuOf->GetNode()));
  const QPoint at(last.left() + 40, last.bottom() - 2);
  QCursor::setPos(host.tree->viewport()->mapToGlobal(at));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == host.tree->viewport()->mapToGlobal(at); }, 5000));
  QTest::mouseClick(host.tree->viewport(), Qt::RightButton, {}, at);
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
  EXPECT_FALSE(menuRect.isEmpty());
  ClearMenuResources();
}

}  // namespace
