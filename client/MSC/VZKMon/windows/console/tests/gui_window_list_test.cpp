// The window list dialog (904) over the windows of a class: what it lists and labels, and
// the one index or none that OK gives back.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "defs_fixture.h"
#include "window_list_driver.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/window_list_dlg.h"

namespace {

class WindowList : public defs_test::CfgFolder {
 protected:
  void SetUp() override {
    CfgFolder::SetUp();
    std::string text;
    for (const char* w : {"CPU", "DISKS", "NET"}) {
      const std::string v = std::string("Windows/NUV/") + w + "/Versions/1.0";
      text += std::string("Windows/NUV/") + w + ",Class,STRING,GRAPH\n" + v + ",Name,STRING," + w + " load\n" + v +
              "/Controls/G1,Type,STRING,GRAPH\n";
    }
    const std::string cfg = Cfg(text);
    ASSERT_EQ(defs.Load(cfg, defs_test::Entity("1.0"), "GRAPH"), 3);
  }
  // Runs the dialog over the windows with the driver's step; what DoModal gave.
  int Run(const std::string& cls, testkit::DialogDriver::Step step) {
    CTarnWindowListDlg dlg;
    dlg.SetClass(cls);
    dlg.SetWndDefArray(&defs);
    dlg.SetSelectionCount(count);
    dlg.SetSelectionBuffer(buffer);
    testkit::DialogDriver driver;
    driver.Expect(CTarnWindowListDlg::kDialogId, std::move(step));
    const int rc = dlg.DoModal();
    count = dlg.GetSelectionCount();
    return rc;
  }
  CTarnCWndDefArray defs;
  int count = 5;
  int32_t buffer[3] = {77, 77, 77};
};

TEST_F(WindowList, OneIndexOrNone) {
  std::vector<std::string> listed;
  std::string label;
  // A pick: the index of the picked name.
  EXPECT_EQ(Run("GRAPH", [&](vzk::ui::Dialog& d) {
              auto* list = d.ItemAs<QListWidget>(CTarnWindowListDlg::kList);
              ASSERT_NE(list, nullptr);
              for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
              label = d.ItemText(CTarnWindowListDlg::kLabel);
              QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
              QTest::mouseClick(d.ItemAs<QPushButton>(vzk::ui::kIdOk), Qt::LeftButton);
            }),
            vzk::ui::kIdOk);
  EXPECT_EQ(listed, (std::vector<std::string>{"CPU load", "DISKS load", "NET load"}));
  EXPECT_EQ(label, "Graph Windows:");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(defs.GetAt(buffer[0])->GetWindowName(), "DISKS");

  // OK without a pick: no index.
  buffer[0] = 77;
  EXPECT_EQ(Run("PRIMARY", [&](vzk::ui::Dialog& d) {
              label = d.ItemText(CTarnWindowListDlg::kLabel);
              QTest::mouseClick(d.ItemAs<QPushButton>(vzk::ui::kIdOk), Qt::LeftButton);
            }),
            vzk::ui::kIdOk);
  EXPECT_EQ(label, "Windows:");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(buffer[0], 77);

  // Cancel after a pick: count and buffer as they were.
  count = 2;
  EXPECT_EQ(Run("GRAPH", [&](vzk::ui::Dialog& d) {
              auto* list = d.ItemAs<QListWidget>(CTarnWindowListDlg::kList);
              QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
              QTest::mouseClick(d.ItemAs<QPushButton>(vzk::ui::kIdCancel), Qt::LeftButton);
            }),
            vzk::ui::kIdCancel);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(buffer[0], 77);
}

}  // namespace
