// What a person sees, on a real X server: the Store dialog of a store that the real
// repository agent runs on the real NUV agent's collection, opened from the entity's Stores
// page, with its status and last collection. The picture stays in the test folder to be
// looked at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include "repos_stores_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "vzkmon/store_dlg.h"

namespace {

using admin_test::ReposStores;

TEST_F(ReposStores, TheStoreDialogOfARunningStore) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  ASSERT_EQ(admin_.Command("create store QORT.V3.GLOBAL;collection=GLOBALSTATS;refresh=2 Seconds;retain=3;", &repos_).rc,
            0);
  ASSERT_EQ(admin_.Command("start QORT.V3.GLOBAL", &repos_).rc, 0);
  CTarnCEnt* e = Entity(admin_);
  // Running, with a collection stored.
  ASSERT_TRUE(testkit::Eventually([&] {
    auto listed = Listed(e);
    CTarnEntityRepositoryStore* s = Store(listed.get(), "GLOBAL");
    return s != nullptr && s->GetStatus() == 2 && s->GetValues().lastCollect != 0;
  }, 120000)) << tree_.Log("REPOS");

  testkit::DialogDriver driver(ui_);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_store_dialog.png";
  bool drawn = false;
  std::string why, status, last;
  driver.Sheet("Entity Properties").Page(1).Choose(kIdcStoresTree, "GLOBAL").Press(kIdcStoresEdit).PressSheet(
      vzk::ui::kIdCancel);
  driver.Dialog(kTarnStoreDlgTemplate)
      .Do([&](vzk::ui::Dialog& d) {
        status = d.ItemText(kIdcStoreStatus);
        last = d.ItemText(kIdcStoreLastCollect);
        std::vector<QLabel*> labels;
        for (QLabel* l : d.findChildren<QLabel*>())
          if (l->isVisible() && !l->text().isEmpty()) labels.push_back(l);
        // The values in their fields.
        std::vector<QRect> fields;
        for (const int id : {int{kIdcStoreServer}, int{kIdcStoreEntity}, int{kIdcStoreName}, int{kIdcStoreCollection},
                             int{kIdcStorePath}, int{kIdcStoreRefresh}, int{kIdcStoreRefreshUnit},
                             int{kIdcStorePartition}, int{kIdcStorePartitionUnit}, int{kIdcStoreRetain},
                             int{kIdcStoreOverdue}, int{kIdcStoreOverdueUnit}})
          fields.push_back(testkit::OnScreen(d.Item(id)).adjusted(3, 3, -3, -3));
        QImage img;
        drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          for (QLabel* l : labels)
            if (!testkit::ShowsInk(i, testkit::OnScreen(l))) return false;
          // The disabled fields' text is grey: a lower contrast finds it.
          for (const QRect& f : fields)
            if (testkit::InkBounds(i, f, 40).isNull()) return false;
          return true;
        });
        for (QLabel* l : labels) {
          std::string w;
          if (!testkit::LabelTextWhole(img, l, &w)) why += w + "; ";
        }
        for (size_t k = 0; k < fields.size(); ++k)
          if (testkit::InkBounds(img, fields[k], 40).isNull()) why += "field " + std::to_string(k) + " shows no text; ";
        // The path fits its box.
        auto* path = d.ItemAs<QLineEdit>(kIdcStorePath);
        if (path->fontMetrics().horizontalAdvance(path->text()) > path->width() - 6) why += "the path is cut; ";
      })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
  EXPECT_EQ(status, "Running");
  EXPECT_NE(last, "");
  ASSERT_EQ(admin_.Command("stop QORT.V3.GLOBAL", &repos_).rc, 0);
}

}  // namespace
