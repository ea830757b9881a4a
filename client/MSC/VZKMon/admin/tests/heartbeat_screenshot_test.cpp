// What a person sees, on a real X server: the heartbeat list of a real server's node with a
// checked partner whose heart beats, a checked one that is down, an unchecked QOR, and the
// unit drop list open over a beat rate. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "heartbeat_servers.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/fonts.h"
#include "vzkmon/heartbeat_list.h"
#include "vzkmon/in_place_list.h"

namespace {

QRect Global(const QWidget* w, const QRect& r) { return QRect(w->mapToGlobal(r.topLeft()), r.size()); }

// Whether the screen shows pic at r (global), its light grey see-through when asked.
bool Shows(const QImage& img, const QRect& r, const QImage& pic, bool greySeeThrough) {
  if (pic.isNull() || r.size() != pic.size()) return false;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) {
      const QRgb p = pic.pixel(x, y) & 0xFFFFFFu;
      if (greySeeThrough && p == 0xC0C0C0u) continue;
      if (!img.rect().contains(r.x() + x, r.y() + y) || (img.pixel(r.x() + x, r.y() + y) & 0xFFFFFFu) != p) return false;
    }
  return true;
}

TEST(HeartbeatScreenshot, PartnersTheirPicturesValuesAndAnOpenUnitList) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  heartbeat_test::HeartbeatServers servers;
  servers.Start();
  if (::testing::Test::HasFatalFailure()) return;
  testkit::UiRecorder ui;
  {
    QWidget window;
    window.setWindowTitle("Server Monitoring");
    window.setFont(vzk::ui::MakeFont("MS Sans Serif", 8));
    window.resize(560, 140);
    auto* list = new CTarnHeartbeatList(servers.qor);  // the window owns it once created
    ASSERT_EQ(list->Create(0, QRect(8, 8, 544, 124), &window, 9050), 1);
    ASSERT_EQ(list->SetActive(1), 3);
    window.move(40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int b = -1, d = -1, e = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QString n = list->topLevelItem(i)->text(0);
      (n == "QORB" ? b : n == "QORD" ? d : e) = i;
    }
    ASSERT_TRUE(b >= 0 && d >= 0 && e >= 0);
    // The overdue threshold in minutes, to show a second unit picture.
    servers.qor->FindListedServer("QORB")->overdueUnit = 2;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->NameRect(b).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->UnitRect(b, 1).center());
    auto* units = dynamic_cast<CTarnInPlaceList*>(list->OpenEditor());
    ASSERT_NE(units, nullptr);
    QAbstractItemView* drop = units->view();
    ASSERT_TRUE(testkit::Eventually([&] {
      QApplication::processEvents();
      return drop->isVisible();
    }, 20000, 20));

    const QWidget* area = list->viewport();
    const QImage checked = ImageOf(LoadBitmapResource(kTarnHbCheckedBitmap));
    const QImage unchecked = ImageOf(LoadBitmapResource(kTarnHbUncheckedBitmap));
    const QImage beating = ImageOf(LoadBitmapResource(kTarnHbBeatingBitmap));
    const QImage flat = ImageOf(LoadBitmapResource(kTarnHbFlatBitmap));
    const QImage min = ImageOf(LoadBitmapResource(kTarnHbUnitMinBitmap));
    const QImage sec = ImageOf(LoadBitmapResource(kTarnHbUnitSecBitmap));
    const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_heartbeat_list.png";
    QImage img;
    const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
      for (int row : {b, d, e})
        if (!testkit::ShowsInk(i, Global(area, list->NameRect(row)))) return false;
      for (int c = 1; c <= 3; ++c) {
        if (!testkit::ShowsInk(i, Global(area, list->ValueBox(b, c).adjusted(1, 1, -1, -1)))) return false;
        if (!testkit::ShowsInk(i, Global(area, list->ValueBox(d, c).adjusted(1, 1, -1, -1)))) return false;
      }
      for (int r = 0; r < 3; ++r)
        if (!testkit::ShowsInk(i, Global(drop->viewport(), drop->visualRect(drop->model()->index(r, 0))))) return false;
      return Shows(i, Global(area, list->CheckRect(b)), checked, false) &&
             Shows(i, Global(area, list->StatusRect(b)), beating, true) &&
             Shows(i, Global(area, list->CheckRect(d)), checked, false) &&
             Shows(i, Global(area, list->StatusRect(d)), flat, true) &&
             Shows(i, Global(area, list->CheckRect(e)), unchecked, false) &&
             Shows(i, Global(area, list->UnitRect(b, 2)), min, false) &&
             Shows(i, Global(area, list->UnitRect(d, 3)), sec, false);
    });
    EXPECT_TRUE(drawn) << "see " << shot;
    // The values' text inside their boxes, and no scroll bar.
    for (int c = 1; c <= 3; ++c) {
      const QRect box = Global(area, list->ValueBox(b, c));
      const QRect ink = testkit::InkBounds(img, box.adjusted(1, 1, -1, -1));
      EXPECT_TRUE(box.contains(ink)) << c << " " << testkit::RectText(ink) << " in " << testkit::RectText(box);
    }
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << shot;
    EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << shot;
    EXPECT_FALSE(drop->verticalScrollBar()->isVisible()) << shot;
    // A click on "hour" picks it. The release of a click that comes right after the list
    // opened is taken as the end of the opening click: clicked again until it is taken.
    QWindow* dropWindow = drop->window()->windowHandle();
    const QPoint hour = drop->viewport()->mapTo(
        drop->window(), QPoint(drop->viewport()->width() / 2, drop->visualRect(drop->model()->index(2, 0)).center().y()));
    EXPECT_TRUE(testkit::Eventually([&] {
      if (list->OpenEditor() != nullptr) QTest::mouseClick(dropWindow, Qt::LeftButton, {}, hour);
      QApplication::processEvents();
      return servers.qor->FindListedServer("QORB")->beatRateUnit == 3;
    }, 20000, 100));
    EXPECT_EQ(list->BeatRecordOf(b)->beatRateUnit, 3);
  }
  servers.Stop();
}

}  // namespace
