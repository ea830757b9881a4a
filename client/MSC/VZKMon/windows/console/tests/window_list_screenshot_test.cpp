// What a person sees of the window list dialog (904) on a real display: the label, the names
// in the list without a scroll bar, and the two buttons with their texts. The picture stays in
// the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "defs_fixture.h"
#include "testkit/screenshot.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/window_list_dlg.h"

namespace {

class WindowListScreenshot : public defs_test::CfgFolder {};

TEST_F(WindowListScreenshot, NamesLabelAndButtonsShow) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  std::string text;
  for (const char* w : {"CPU", "DISKS", "MEMORY", "NETWORK"}) {
    const std::string v = std::string("Windows/NUV/") + w + "/Versions/1.0";
    text += std::string("Windows/NUV/") + w + ",Class,STRING,GRAPH\n" + v + ",Name,STRING," + w + " usage\n" + v +
            "/Controls/G1,Type,STRING,GRAPH\n";
  }
  CTarnCWndDefArray defs;
  ASSERT_EQ(defs.Load(Cfg(text), defs_test::Entity("1.0"), "GRAPH"), 4);
  CTarnWindowListDlg dlg;
  dlg.SetClass("GRAPH");
  dlg.SetWndDefArray(&defs);
  ASSERT_TRUE(dlg.Create());
  dlg.move(60, 60);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 30000));
  auto* list = dlg.ItemAs<QListWidget>(CTarnWindowListDlg::kList);
  auto* label = dlg.ItemAs<QLabel>(CTarnWindowListDlg::kLabel);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(label, nullptr);

  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_window_list_904.png";
  QImage img;
  const QRect last = list->visualItemRect(list->item(3)).translated(testkit::OnScreen(list->viewport()).topLeft());
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) { return testkit::DarkPixels(i, last) > 10; }))
      << "the dialog did not appear within the deadline";
  // The label's text, every name and both button texts are drawn inside their boxes.
  EXPECT_GT(testkit::DarkPixels(img, testkit::OnScreen(label)), 30);
  for (int i = 0; i < list->count(); ++i) {
    const QRect item = list->visualItemRect(list->item(i)).translated(testkit::OnScreen(list->viewport()).topLeft());
    EXPECT_TRUE(testkit::OnScreen(list->viewport()).contains(item)) << i;
    EXPECT_GT(testkit::DarkPixels(img, item), 30) << i;
  }
  for (int id : {vzk::ui::kIdOk, vzk::ui::kIdCancel})
    EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(dlg.Item(id))), 20) << id;
  // Four names fit: no scroll bar.
  EXPECT_FALSE(list->verticalScrollBar()->isVisible());
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  dlg.EndDialog(vzk::ui::kIdCancel);
}

}  // namespace
