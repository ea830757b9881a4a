// The window list dialog (904) over the windows of a class: what it lists and labels, and
// the one index or none that OK gives back.
#include <gtest/gtest.h>

#include <QListWidget>
#include <functional>

#include "defs_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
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
  // Runs the dialog over the windows of class cls, acted on by the script that act writes
  // for its step; what DoModal gave.
  int Run(const std::string& cls, const std::function<void(testkit::DialogStep&)>& act) {
    CTarnWindowListDlg dlg;
    dlg.SetClass(cls);
    dlg.SetWndDefArray(&defs);
    dlg.SetSelectionCount(count);
    dlg.SetSelectionBuffer(buffer);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    testkit::DialogStep step = driver.Dialog(CTarnWindowListDlg::kDialogId);
    act(step);
    const int rc = dlg.DoModal();
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty());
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
  EXPECT_EQ(Run("GRAPH",
                [&](testkit::DialogStep& s) {
                  s.Do([&](vzk::ui::Dialog& d) {
                     auto* list = d.ItemAs<QListWidget>(CTarnWindowListDlg::kList);
                     ASSERT_NE(list, nullptr);
                     for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
                     label = d.ItemText(CTarnWindowListDlg::kLabel);
                   })
                      .Choose(CTarnWindowListDlg::kList, "DISKS load")
                      .Press(vzk::ui::kIdOk);
                }),
            vzk::ui::kIdOk);
  EXPECT_EQ(listed, (std::vector<std::string>{"CPU load", "DISKS load", "NET load"}));
  EXPECT_EQ(label, "Graph Windows:");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(defs.GetAt(buffer[0])->GetWindowName(), "DISKS");

  // OK without a pick: no index.
  buffer[0] = 77;
  EXPECT_EQ(Run("PRIMARY",
                [&](testkit::DialogStep& s) {
                  s.Do([&](vzk::ui::Dialog& d) { label = d.ItemText(CTarnWindowListDlg::kLabel); })
                      .Press(vzk::ui::kIdOk);
                }),
            vzk::ui::kIdOk);
  EXPECT_EQ(label, "Windows:");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(buffer[0], 77);

  // Cancel after a pick: count and buffer as they were.
  count = 2;
  EXPECT_EQ(Run("GRAPH",
                [&](testkit::DialogStep& s) {
                  s.Choose(CTarnWindowListDlg::kList, "NET load").Press(vzk::ui::kIdCancel);
                }),
            vzk::ui::kIdCancel);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(buffer[0], 77);
}

}  // namespace
