// What a person sees, on a real X server: a QOR node of the real server expanded to its
// typed agents with their pictures, and the warning a config user gets when the server
// refuses the delete of a QOR. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "test_tree_items.h"
#include "testkit/install_tree.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

namespace {

// The recorder, but the box of a failure is put on the screen as the console shows it (a
// warning with its OK button over the tree) and pictured before it is answered.
class ShownFailures : public testkit::UiRecorder {
 public:
  std::function<void(QMessageBox&)> onShown;

  int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, uint32_t flags) override {
    const int answer = UiRecorder::MessageBox(owner, text, caption, flags);
    if ((flags & vzk::ui::kMbIconMask) != vzk::ui::kMbIconExclamation || !onShown) return answer;
    QMessageBox box(owner);
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setIcon(QMessageBox::Warning);
    box.addButton(QMessageBox::Ok);
    box.show();
    // Beside its owner's window, so that both are seen whole.
    if (owner != nullptr) box.move(owner->window()->frameGeometry().topRight() + QPoint(12, 0));
    onShown(box);
    box.close();
    return answer;
  }
};

TEST(QorScreenshot, AQorExpandedToItsAgentsAndARefusedDelete) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::InstallTree tree("QORT", 7);
  const std::string agent = testkit::TestProgram("test_agent");
  tree.DefineAgent("NUV", agent, 0, "OS");
  tree.DefineAgent("ALERTER", agent, 0, "ALERTER");
  tree.DefineAgent("SYBPROD", agent, 0, "PRIMARY");
  tree.DefineAgent("ANALYZER", agent, 0, "ANALYZER");
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  testkit::Session admin, carol;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  ASSERT_EQ(admin.Command("create qor QORZ connect=SOCKET,STREAM,CLIENT,127.0.0.1,12203").rc, 0);
  ASSERT_TRUE(testkit::CreateUser(admin, "carol", "Carol-Pw12", "config"));
  ASSERT_TRUE(carol.Login(server, "carol", "Carol-Pw12"));

  ShownFailures ui;
  ui.answers = {vzk::ui::kIdYes};  // "OK to delete QORZ?"
  admin_test::TreeHost host(0x2400, 240, 150);
  CTarnTCTree wrapper;
  ASSERT_EQ(wrapper.Init(host.tree, 1), 1);
  const int32_t pair = wrapper.GetBitmapIndex(1, kTarnQorPair);
  auto made = std::make_unique<CTarnCAQor>("QORT", kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, carol.get(), 0,
                                           20000, &wrapper, nullptr, 0, "7", server.connect(), "", "", pair);
  CTarnCAQor* qor = made.get();
  host.roots.AddItem(std::move(made), 1, 0);
  auto other = std::make_unique<CTarnCAQor>("QORZ", kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, carol.get(), 0,
                                            20000, &wrapper, nullptr, 0, "0", "SOCKET,STREAM,CLIENT,127.0.0.1,12203",
                                            "", "", pair);
  CTarnCAQor* z = other.get();
  host.roots.AddItem(std::move(other), 1, 0);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  ASSERT_EQ(qor->Expand(qor->GetName(), qor->GetNode()), 1) << tree.Log("QOR");
  ASSERT_EQ(qor->GetChildList()->GetCount(), 4);

  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_qor_node.png";
  bool drawn = false;
  std::string why;
  ui.onShown = [&](QMessageBox& box) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    std::vector<CTarnCTreeItem*> rows = {qor, z};
    rows.insert(rows.end(), qor->GetChildList()->begin(), qor->GetChildList()->end());
    // Each row's picture and name, and the box's text, as drawn.
    const auto rowRect = [&](CTarnCTreeItem* item) {
      const QRect r = host.tree->visualItemRect(vzk::tctree::TcTree::ItemOf(item->GetNode()));
      return QRect(host.tree->viewport()->mapToGlobal(r.topLeft()), r.size());
    };
    QLabel* label = nullptr;
    for (QLabel* l : box.findChildren<QLabel*>())
      if (l->text().startsWith("Error deleting")) label = l;
    ASSERT_NE(label, nullptr);
    QImage img;
    drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
      for (CTarnCTreeItem* item : rows) {
        const QRect r = rowRect(item);
        if (testkit::InkBounds(i, QRect(r.left(), r.top(), kTarnTreeBitmapWidth, r.height())).isNull()) return false;
        if (testkit::InkBounds(i, r.adjusted(kTarnTreeBitmapWidth + 2, 1, 0, -1)).isNull()) return false;
      }
      return !testkit::InkBounds(i, testkit::OnScreen(label)).isNull();
    });
    testkit::LabelTextWhole(img, label, &why);
    if (host.tree->horizontalScrollBar()->isVisible()) why += "a horizontal scroll bar; ";
    if (host.tree->verticalScrollBar()->isVisible()) why += "a vertical scroll bar; ";
  };
  EXPECT_EQ(z->OnCommand(kTarnCmdDelete), 1);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].text, "Error deleting QOR on server\nInsufficient user capability for this command");
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
}

}  // namespace
