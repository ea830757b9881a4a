// What a person sees, on a real X server: the Server Users sheet of three users with the
// logged-in administrator's node current and Delete User disabled, and the own-password
// page of a plain user with its password masked. The pictures stay in the test folder to be
// looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include "agent_test_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzkmon/qor_user_user_property_page.h"
#include "vzkmon/qor_users_property_page.h"
#include "vzkmon/tree_item_list.h"

namespace {

// The screen rectangle of a node's row.
QRect RowOnScreen(vzk::tctree::TcTree* tree, vzk::tctree::TcNode* node) {
  // The control reports the row relative to its viewport, while the pictures are searched in
  // screen coordinates. Only the corner is mapped, as the size is the same in both. The result is
  // not clipped to the viewport.
  const QRect r = tree->visualItemRect(vzk::tctree::TcTree::ItemOf(node));
  return QRect(tree->viewport()->mapToGlobal(r.topLeft()), r.size());
}

TEST(UsersScreenshot, TheUsersSheetAndTheOwnPasswordPage) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::InstallTree tree("QORT", 7);
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  // Two logins are needed because the sheet of all users runs on the administrator's session and
  // the own-password page on bob's.
  testkit::Session admin, bob;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  ASSERT_TRUE(testkit::CreateUser(admin, "bob", "Bob-Pw1234", "user"));
  ASSERT_TRUE(testkit::CreateUser(admin, "carol", "Carol-Pw12", "config"));
  ASSERT_TRUE(bob.Login(server, "bob", "Bob-Pw1234"));
  testkit::UiRecorder ui;

  const std::string usersShot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_users_sheet.png";
  bool usersDrawn = false;
  std::string why;
  {
    // The page is handed to the sheet by address and captured by reference in the driver's step,
    // so it is declared before both and outlives them.
    CTarnQorUsersPropertyPage page;
    admin_test::TestQor qor("QORT", admin.get(), 20000, nullptr);
    testkit::DialogDriver driver(ui);
    driver.Sheet("Server Users").Do([&](vzk::ui::PropertySheet&) {
      ASSERT_FALSE(page.Item(kIdcUsersDelete)->isEnabled());
      vzk::tctree::TcTree* t = page.GetTreeWindow();
      // The administrator plus bob and carol, created above, make the three nodes.
      ASSERT_EQ(t->NodeCount(), 3);
      std::vector<QRect> rows;
      for (CTarnCTreeItem* i : *page.GetUserList()) rows.push_back(RowOnScreen(t, i->GetNode()));
      QImage img;
      usersDrawn = testkit::CaptureWhenDrawn(usersShot, &img, [&](const QImage& i) {
        for (const QRect& r : rows)
          if (testkit::InkBounds(i, r, 30).isNull()) return false;
        return true;
      });
      const QRect box = testkit::OnScreen(t);
      // The ink of a row must lie wholly inside the tree's visible box. A row whose text runs past
      // the edge is reported with the rectangle found, and so is a row without ink.
      for (const QRect& r : rows) {
        const QRect ink = testkit::InkBounds(img, r, 30);
        if (ink.isNull() || !box.contains(ink)) why += "row ink " + testkit::RectText(ink) + "; ";
      }
    }).PressSheet(vzk::ui::kIdCancel);
    CTarnPropertySheet sheet("Server Users");
    // The session and its owner are given to the page before the sheet opens, since the page fills
    // itself from them.
    page.SetSessionContext(admin.get(), 1000, 20000, &qor);
    sheet.AddPage(&page);
    // Blocks until the driver's Cancel closes the sheet, so the driver's script has to be queued
    // before this call.
    sheet.DoModal();
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(usersDrawn) << "see " << usersShot;
  EXPECT_EQ(why, "") << usersShot;

  const std::string ownShot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_own_password_page.png";
  bool ownDrawn = false;
  {
    // This item stands in no tree. The cast says which kind of tree pointer is meant, because tree
    // items can be built from either a TcTree or a CTarnTCTree and a bare nullptr fits both.
    CTarnCUser user("bob", 0, 0, kTarnUserMenu, bob.get(), 1000, 20000, static_cast<vzk::tctree::TcTree*>(nullptr),
                    nullptr, "QORT", "user", 4, -1);
    CTarnQorUserUserPropertyPage page;
    page.SetCommand(kTarnCmdEditProperties);
    page.userName = user.GetName();
    page.SetUser(&user);
    page.SetOwnerItem(&user);
    testkit::DialogDriver driver(ui);
    // A password is typed first so that the masked field has something to draw; the ink check
    // below would find nothing in an empty one.
    driver.Sheet("User Properties")
        .Type(kIdcUserPagePassword, "Bob-New12")
        .Do([&](vzk::ui::PropertySheet&) {
          QImage img;
          // The fields are trimmed by two pixels on each side, which keeps their frames from
          // passing for text.
          ownDrawn = testkit::CaptureWhenDrawn(ownShot, &img, [&](const QImage& i) {
            for (int id : {int{kIdcUserPageName}, int{kIdcUserPagePassword}})
              if (testkit::InkBounds(i, testkit::OnScreen(page.Item(id)).adjusted(2, 2, -2, -2), 30).isNull())
                return false;
            return true;
          });
        })
        .PressSheet(vzk::ui::kIdCancel);
    CTarnPropertySheet sheet("User Properties");
    sheet.AddPage(&page);
    sheet.DoModal();
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(ownDrawn) << "see " << ownShot;
}

}  // namespace
