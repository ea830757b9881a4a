// What a person sees, on a real X server: the Server Properties sheet editing the QOR logged
// in to, with the real server's version in its colour. The picture stays in the test folder
// to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <cstring>

#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/colors.h"
#include "vzk/ui/ids.h"
#include "vzkmon/qor_svr_property_page.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tree_item_list.h"

namespace {

TEST(QorPageScreenshot, TheSheetEditingAQorWithItsVersion) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::InstallTree tree("QORT", 7);
  tree.String("QOR_INFO", "DomainName", "SALES");
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  testkit::Session admin;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  const testkit::Reply own = admin.Command("GETQORVERSION");
  ASSERT_EQ(own.data.size(), 16u);
  int32_t v[4] = {};
  std::memcpy(v, own.data.data(), 16);
  char expected[64];
  std::snprintf(expected, sizeof expected, " %d.%d.%d : %d", v[0], v[1], v[2], v[3]);

  testkit::UiRecorder ui;
  admin_test::TreeHost host;
  host.show();
  auto q = std::make_unique<CTarnCAQor>("QORT", kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, admin.get(), 0, 20000,
                                        host.tree, nullptr, 0, "7", server.connect(), "SALES", "", -1);
  CTarnCAQor* qor = q.get();
  host.roots.AddItem(std::move(q), 1, 0);
  // The page asks once with the console's one-second waits: the server has answered before.
  int32_t probe[4] = {};
  ASSERT_TRUE(testkit::Eventually([&] { return qor->GetQorVersion(probe) == 1; }));

  testkit::DialogDriver driver(ui);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_qor_server_sheet.png";
  bool drawn = false;
  std::string why;
  driver.Sheet(kTarnServerPropertiesCaption).Do([&](vzk::ui::PropertySheet& s) {
    auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
    ASSERT_EQ(page->ItemText(kIdcQorVersion), expected);
    const QRect version = testkit::OnScreen(page->Item(kIdcQorVersion));
    const std::vector<int> fields = {kIdcQorName, kIdcQorDomain, kIdcQorSerial, kIdcQorAddress, kIdcQorPort};
    std::vector<QLabel*> labels;
    for (QLabel* l : page->findChildren<QLabel*>())
      if (l->isVisible() && !l->text().isEmpty()) labels.push_back(l);
    ASSERT_GE(labels.size(), 7u);  // six labels and the version
    QImage img;
    drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
      if (testkit::PixelsNear(i, version, vzk::ui::ColorFromRef(kTarnQorVersionColor), 60) < 6) return false;
      for (int id : fields)
        if (testkit::InkBounds(i, testkit::OnScreen(page->Item(id)).adjusted(2, 2, -2, -2), 30).isNull()) return false;
      for (QLabel* l : labels)
        if (testkit::InkBounds(i, testkit::OnScreen(l), 30).isNull()) return false;
      return true;
    });
    // Each text's ink lies inside its field, and each label is drawn whole.
    for (int id : fields) {
      const QRect r = testkit::OnScreen(page->Item(id));
      const QRect ink = testkit::InkBounds(img, r.adjusted(2, 2, -2, -2), 30);
      if (ink.isNull() || !r.adjusted(1, 1, -1, -1).contains(ink))
        why += std::to_string(id) + ": ink " + testkit::RectText(ink) + " outside " + testkit::RectText(r) + "; ";
    }
    for (QLabel* l : labels) {
      std::string label;
      if (!testkit::LabelTextWhole(img, l, &label)) why += label + "; ";
    }
  }).End(vzk::ui::kIdCancel);
  EXPECT_EQ(qor->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
}

}  // namespace
