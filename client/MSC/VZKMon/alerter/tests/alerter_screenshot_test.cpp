// What a person sees of the Include / Exclude Times dialog on a real X server: every label
// shown whole in its box, the titles and choices with room for their texts, each day and
// time shown inside its field. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <string>

#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/time_window_dlg.h"

namespace {

using testkit::OnScreen;

TEST(AlerterScreenshot, IncludeExcludeTimesShowsEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_time_window.png";
  driver.Dialog(kTimeWindowDialogId)
      .Do([&](vzk::ui::Dialog& d) {
        d.move(40, 40);
        QImage img;
        // Taken once every label and field looked at below has been painted: under load the
        // server may show the dialog a part at a time.
        const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          for (int id : {kIdcStartDayLabel, kIdcEndDayLabel, kIdcStartTimeLabel, kIdcEndTimeLabel})
            if (!testkit::ShowsInk(i, OnScreen(d.Item(id)))) return false;
          for (int id : {kIdcStartDay, kIdcStartTime, kIdcEndDay, kIdcEndTime})
            if (!testkit::ShowsInk(i, OnScreen(d.ItemAs<QComboBox>(id)->lineEdit()))) return false;
          return true;
        });
        ASSERT_TRUE(drawn) << "see " << shot;
        for (int id : {kIdcStartDayLabel, kIdcEndDayLabel, kIdcStartTimeLabel, kIdcEndTimeLabel}) {
          std::string why;
          EXPECT_TRUE(testkit::LabelTextWhole(img, d.ItemAs<QLabel>(id), &why)) << id << ": " << why;
        }
        // The day and time in each field: the text fits its edit, and its ink lies inside.
        for (int id : {kIdcStartDay, kIdcStartTime, kIdcEndDay, kIdcEndTime}) {
          const QLineEdit* e = d.ItemAs<QComboBox>(id)->lineEdit();
          EXPECT_LT(QFontMetrics(e->font()).horizontalAdvance(e->text()), e->width()) << id;
          const QRect ink = testkit::InkBounds(img, OnScreen(e));
          EXPECT_FALSE(ink.isNull()) << id;
          EXPECT_TRUE(OnScreen(e).contains(ink)) << id << ": " << testkit::RectText(ink);
        }
        // Titles and choices have room for their texts beside the frame or indicator.
        for (QGroupBox* g : d.findChildren<QGroupBox*>())
          EXPECT_LT(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 16, g->width()) << g->title().toStdString();
        for (int id : {kIdcTimeInclude, kIdcTimeExclude}) {
          auto* r = d.ItemAs<QRadioButton>(id);
          const int indicator = r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r);
          EXPECT_LT(QFontMetrics(r->font()).horizontalAdvance(r->text()) + indicator + 6, r->width()) << id;
          EXPECT_GT(testkit::DarkPixels(img, OnScreen(r)), 0) << id;
        }
      })
      .End(vzk::ui::kIdCancel);
  CTarnTimeWindowDlg dlg;
  dlg.m_nIncludeExclude = 0;
  dlg.m_strStartDay = "Wednesday";
  dlg.m_strStartTime = "08:00";
  dlg.m_strEndDay = "Saturday";
  dlg.m_strEndTime = "@LUNCH_END@";
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
