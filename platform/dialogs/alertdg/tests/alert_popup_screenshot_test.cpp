// What a person sees: the popup with three alerts on a real X server, captured from the root
// window. Labels and the details of the first alert must be shown whole in their boxes, the
// three lines of the list must show their columns, and no horizontal scroll bar may be
// there; the picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <string>

#include "testkit/alert_data.h"

namespace alertdg_test = testkit::alerts;
#include "testkit/screenshot.h"
#include "vzk/dialogs/alertdg.h"
#include "vzk/tctree/tctree.h"
#include "vzk/ui/dialog.h"

namespace {

using testkit::DarkPixels;
using testkit::OnScreen;
using vzk::tctree::TcNode;
using vzk::tctree::TcTree;

TEST(AlertPopupScreenshot, ThreeAlertsWithTheFirstOnesDetails) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  ASSERT_EQ(TALERTDG_Create(qApp, nullptr), 0);
  auto* popup = dynamic_cast<vzk::ui::Dialog*>(TALERTDG_GetWindow());
  ASSERT_NE(popup, nullptr);
  popup->move(40, 40);
  const struct {
    int32_t incident, priority, time;
    const char *eo, *ao, *msg;
  } alerts[] = {
      {42, 2, alertdg_test::kTime, "SRV1.DISK", "DISKWATCH", "Disk C is 97% full"},
      {43, 5, alertdg_test::kTime + 75, "SRV2.CPU", "CPUWATCH", "CPU busy for 10 minutes"},
      {44, 1, alertdg_test::kTime + 3661, "SRV1.SQL", "SQLWATCH", "Database tempdb log is full"},
  };
  for (const auto& a : alerts) {
    TIPC_MSG* m = alertdg_test::LocalMessage(TMSG_TYPE_ALERT, alertdg_test::AlertData(a.incident, a.priority, a.time,
                                                                                       a.eo, a.ao, a.msg));
    ASSERT_EQ(TALERTDG_AddAlert(m), 0);
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 30000));

  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/alert_popup_screenshot.png";
  auto* list = dynamic_cast<TcTree*>(popup->Item(talertdg::kIdList));
  ASSERT_NE(list, nullptr);
  QImage img;
  const int shown[] = {8000, 8001, 8002, 8004, 8006, 8008, 8010, 8012, 8014, talertdg::kIdIncident, talertdg::kIdPriority,
                       talertdg::kIdTime, talertdg::kIdEventObject, talertdg::kIdAlertObject, talertdg::kIdMessage};
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (int id : shown)
      if (!testkit::ShowsInk(i, OnScreen(popup->Item(id)))) return false;
    return true;
  })) << "no text appeared within the deadline";
  for (int id : shown) {
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, popup->ItemAs<QLabel>(id), &why)) << id << ": " << why;
  }
  // No horizontal scroll bar: the strip along the list's bottom, below its three lines, is
  // bare.
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  const QRect listOnScreen = OnScreen(list);
  const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  const QRect bottom(listOnScreen.left() + 3, listOnScreen.bottom() - bar - 2, listOnScreen.width() - 6, bar);
  EXPECT_TRUE(testkit::InkBounds(img, bottom, 40).isNull()) << testkit::RectText(testkit::InkBounds(img, bottom, 40));
  // Each line shows its time, event object and message in their columns (the first one on
  // the selection's highlight).
  int row = 0;
  for (TcNode* n = list->FirstNode(); n != nullptr; n = list->NextSibling(n), ++row) {
    QTreeWidgetItem* item = TcTree::ItemOf(n);
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      QRect r = list->visualItemRect(item);
      r.setLeft(list->header()->sectionViewportPosition(column) + 2);
      r.setWidth(std::min(list->header()->sectionSize(column) - 4, 120));
      const QRect global(list->viewport()->mapToGlobal(r.topLeft()), r.size());
      EXPECT_GT(testkit::ContrastPixels(img, global), 8);
    }
  }
  EXPECT_EQ(row, 3);
  TALERTDG_Destroy();
}

}  // namespace
