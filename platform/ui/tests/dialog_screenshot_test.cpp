// What a person sees: a dialog from a table on a real X server, captured from the root
// window with ImageMagick's import. Each label's text must be shown whole in its box (the
// lines its font wraps it to, the last one not cut), the empty value fields must hold no
// ink. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <string>

#include "alerts_table.h"
#include "testkit/screenshot.h"
#include "vzk/ui/dialog.h"

namespace {

using testkit::DarkPixels;
using testkit::OnScreen;
using vzk::ui::ControlKind;

TEST(UiScreenshot, LabelsOfATableDialogAreDrawnWhereTheTableSaysOnARealDisplay) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  vzk::ui::Dialog dlg(AlertsTable());
  ASSERT_TRUE(dlg.IsBuilt());
  dlg.move(40, 40);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 30000));

  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/ui_dialog_screenshot.png";
  const int labels[] = {8000, 8001, 8002, 8004, 8006, 8008, 8010, 8012, 8014};
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (int id : labels)
      if (!testkit::ShowsInk(i, OnScreen(dlg.Item(id)))) return false;
    return true;
  })) << "no text appeared within the deadline";
  for (int id : labels) {
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, dlg.ItemAs<QLabel>(id), &why)) << id << ": " << why;
  }
  // Empty value fields stay empty.
  for (int id : {8005, 8007}) EXPECT_TRUE(testkit::InkBounds(img, OnScreen(dlg.Item(id))).isNull()) << id;
  // A text too long for its box is seen cut.
  dlg.SetItemText(8004, "Incident number of the alert:");
  QCoreApplication::processEvents();
  std::string why;
  EXPECT_FALSE(testkit::LabelTextWhole(img, dlg.ItemAs<QLabel>(8004), &why));
  EXPECT_NE(why.find("needs"), std::string::npos) << why;
}

}  // namespace
