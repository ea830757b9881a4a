// What a person sees: the migration page on a real X server with an installation of each
// product chosen, captured from the root window. The labels are shown whole, the two lists
// show their rows and headers without a stray scroll bar, the chosen folders fill their
// fields and the status line is drawn; the picture stays in the test folder to be looked at.
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "migration_fixture.h"
#include "testkit/screenshot.h"

namespace {

using namespace tsetup_test;
using vzk::ui::Dialog;

TEST(TsetupMigrationScreenshot, ThePageShowsBothListsAndTheChosenFolders) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  MigrationHost host;
  host.Qel("qel", "4.1");
  host.Qel("qel42", "4.2");
  host.Varn("varnosk", "2.00.08");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kMigrationPage)
      .Choose(tsetup::kMigQelList, "4.1")
      .Choose(tsetup::kMigVarnList, "2.00.08")
      .Do([](Dialog& d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, 30000));
        const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/tsetup_migration_page.png";
        QWidget* to = d.Item(tsetup::kMigToPath);
        QImage img;
        ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          return testkit::ContrastPixels(i, testkit::OnScreen(to)) > 8;
        })) << "the chosen folder did not appear within the deadline";
        for (QLabel* label : d.findChildren<QLabel*>()) {
          std::string why;
          EXPECT_TRUE(testkit::LabelTextWhole(img, label, &why)) << why;
        }
        for (int list : {tsetup::kMigQelList, tsetup::kMigVarnList}) {
          auto* view = d.ItemAs<QTreeWidget>(list);
          ASSERT_NE(view, nullptr);
          EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(view->viewport())), 20);
          EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << list;
          EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << list;
        }
        for (int field : {tsetup::kMigFromPath, tsetup::kMigToPath, tsetup::kMigStatus})
          EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(d.Item(field))), 8) << d.ItemText(field);
      })
      .Press(tsetup::kCmdCancel);
  EXPECT_EQ(T_DoMigration(nullptr, nullptr), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(host.RunCount(), 0);
}

}  // namespace
