// What a person sees, on a real X server: the Server Monitoring sheet of a real server's node
// opened from its command, on its editable page: the two tabs, the heartbeat list with a
// partner whose heart beats, one that is down and an unchecked QOR, and the page's buttons.
// The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "heartbeat_servers.h"
#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzkmon/heartbeat_list.h"
#include "vzkmon/qor_monitor_page.h"

namespace {

QRect Global(const QWidget* w, const QRect& r) { return QRect(w->mapToGlobal(r.topLeft()), r.size()); }

TEST(QorMonitorPageScreenshot, TheEditablePageWithItsPartners) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  heartbeat_test::HeartbeatServers servers;
  servers.Start();
  if (::testing::Test::HasFatalFailure()) return;
  testkit::UiRecorder ui;
  {
    testkit::DialogDriver driver(ui);
    driver.Sheet(kTarnServerMonitoringCaption)
        .Do([&](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<CTarnQorMonitorPage*>(s.ActivePage());
          ASSERT_NE(page, nullptr);
          CTarnHeartbeatList* list = page->GetList();
          ASSERT_NE(list, nullptr);
          // The page asked the QOR once; a busy machine may need "&Refresh".
          auto* refresh = page->ItemAs<QPushButton>(kIdcQorMonitorRefresh);
          ASSERT_TRUE(testkit::Eventually([&] {
            if (list->topLevelItemCount() == 3 && list->BeatRecordOf(0) != nullptr) {
              for (int r = 0; r < 3; ++r)
                if (list->topLevelItem(r)->text(0) == "QORB") return list->BeatRecordOf(r)->status == 1;
            }
            QTest::mouseClick(refresh, Qt::LeftButton);
            return false;
          }, 60000, 200));
          s.move(40, 40);
          s.activateWindow();
          ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
          auto* tabs = s.findChild<QTabBar*>();
          ASSERT_NE(tabs, nullptr);
          const QWidget* area = list->viewport();
          auto* add = page->ItemAs<QPushButton>(kIdcQorMonitorAddServer);
          const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_qor_monitor_page.png";
          QImage img;
          const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
            for (int r = 0; r < 3; ++r) {
              if (!testkit::ShowsInk(i, Global(area, list->NameRect(r)))) return false;
              // A partner shows its three values; a QOR it does not beat to shows none.
              if (list->BeatRecordOf(r) == nullptr) continue;
              for (int c = 1; c <= 3; ++c)
                if (!testkit::ShowsInk(i, Global(area, list->ValueBox(r, c).adjusted(1, 1, -1, -1)))) return false;
            }
            for (int t = 0; t < 2; ++t)
              if (!testkit::ShowsInk(i, Global(tabs, tabs->tabRect(t).adjusted(4, 4, -4, -4)))) return false;
            return testkit::ShowsInk(i, testkit::OnScreen(add).adjusted(4, 3, -4, -3)) &&
                   testkit::ShowsInk(i, testkit::OnScreen(refresh).adjusted(4, 3, -4, -3)) &&
                   testkit::ShowsInk(i, testkit::OnScreen(s.Button(vzk::ui::kCmdApply)).adjusted(4, 3, -4, -3));
          });
          EXPECT_TRUE(drawn) << "see " << shot;
          // Each name inside its place, the buttons' text inside them, and no scroll bar.
          for (int r = 0; r < 3; ++r) {
            const QRect box = Global(area, list->NameRect(r));
            const QRect ink = testkit::InkBounds(img, box);
            EXPECT_TRUE(box.contains(ink)) << r << " " << testkit::RectText(ink) << " in " << testkit::RectText(box);
          }
          for (const QPushButton* b : {add, refresh}) {
            const QRect box = testkit::OnScreen(b);
            const QRect ink = testkit::InkBounds(img, box.adjusted(3, 3, -3, -3));
            EXPECT_TRUE(box.adjusted(3, 3, -3, -3).contains(ink)) << b->text().toStdString();
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
          }
          EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << shot;
          EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << shot;
          EXPECT_LE(list->geometry().right(), page->width()) << shot;
        })
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(servers.qor->OnCommand(kTarnCmdServerMonitoring), 1);
    EXPECT_TRUE(driver.Finished());
  }
  servers.Stop();
}

}  // namespace
