// The users of a QOR in the console against the real server: the Server Users page, the
// user dialog and the own-password page, with users made through the server's command
// language, real logins through the session layer, and the server's own record of a user
// printed by the operator's console.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "agent_test_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/log.h"
#include "vzk/ui/ids.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/new_user_dlg.h"
#include "vzkmon/qor_user_user_property_page.h"
#include "vzkmon/qor_users_property_page.h"
#include "vzkmon/tarn_user.h"
#include "vzkmon/tree_item_list.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWaitMs = 20000;

// Runs one real server, QORT, for each test, with the sessions of an administrator, a plain user
// and a config user. A test scripts the dialogs, lets a sheet run, and then checks three things:
// the node, the boxes shown, and the server itself through a fresh login or the operator's
// console. The rights are bits of a mask: admin 1, config 2, user 4.
class QorUsers : public ::testing::Test {
 protected:
  // The administrator's login must come first, since that session creates the other users. dave
  // gets two rights, so that a test can take one away and see the other stay; he has no session of
  // his own here.
  void SetUp() override {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::CreateUser(admin_, "bob", "Bob-Pw1234", "user"));
    ASSERT_TRUE(testkit::CreateUser(admin_, "carol", "Carol-Pw12", "config"));
    ASSERT_TRUE(testkit::CreateUser(admin_, "dave", "Dave-Pw123", "admin,user"));
    ASSERT_TRUE(bob_.Login(server_, "bob", "Bob-Pw1234"));
    ASSERT_TRUE(carol_.Login(server_, "carol", "Carol-Pw12"));
  }

  // The users page of session s in a "Server Users" sheet; script drives it.
  void RunUsersSheet(testkit::Session& s, CTarnQorUsersPropertyPage* page) {
    admin_test::TestQor qor("QORT", s.get(), kWaitMs, nullptr);
    CTarnPropertySheet sheet("Server Users");
    page->SetHelpKey("Server Users");
    EXPECT_EQ(page->SetSessionContext(s.get(), 1000, kWaitMs, &qor), 1);
    sheet.AddPage(page);
    sheet.DoModal();
  }
  // Null when the page has no list, when the name is not in it, or when the item is not a user.
  // Names are held in upper case: "DAVE", not "dave".
  static CTarnCUser* User(CTarnQorUsersPropertyPage* page, const std::string& name) {
    CTarnCTreeItemList* l = page->GetUserList();
    return l != nullptr ? dynamic_cast<CTarnCUser*>(l->FindByName(name)) : nullptr;
  }
  // Puts a space after each name, the last one included, so expected strings end in a space. A
  // page without a list gives an empty string.
  static std::string Names(CTarnQorUsersPropertyPage* page) {
    std::string out;
    if (page->GetUserList() != nullptr)
      for (CTarnCTreeItem* i : *page->GetUserList()) out += i->GetName() + " ";
    return out;
  }
  static bool DeleteEnabled(CTarnQorUsersPropertyPage* page) { return page->Item(kIdcUsersDelete)->isEnabled(); }

  // What the operator's console prints for the commands, logged in as the administrator
  // (the login read from its command file, not its command line).
  std::string ConsolePrints(const std::string& commands) const {
    const std::string file = tree_.root() + "/console.txt";
    {
      std::ofstream out(file);
      out << "ADMIN\n" << testkit::kAdminPassword << "\nTARGET QORT\n" << commands << "WAIT 1\nTARGETOFF\nEXIT\n";
    }
    // The file holds the administrator's password, so it is limited to its owner before the
    // console starts and removed as soon as the console is done.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    auto p = tree_.Start({testkit::RootProgram("console"), "-f", file, "127.0.0.1," + std::to_string(server_.port())},
                         {}, "console.out", tree_.root());
    // The output is read only after the program has finished, and a non-zero exit fails the test.
    EXPECT_EQ(testkit::InstallTree::Finish(p), 0);
    fs::remove(file);
    return tree_.Output("console.out");
  }
  // The words of the row of the console's listing that begins with name ("dave user 0x4").
  static std::string Row(const std::string& printed, const std::string& name) {
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string w, out;
      while (words >> w) out += (out.empty() ? "" : " ") + w;
      if (out.rfind(name + " ", 0) == 0) return out;
    }
    return {};
  }
  // Uses a session of its own that ends on return, so the fixture's logged-in sessions are not
  // disturbed.
  bool CanLogin(const std::string& user, const std::string& password) {
    testkit::Session s;
    return s.Login(server_, user, password);
  }

  // Order counts: the server is built from the tree, and the sessions, declared after it, are
  // destroyed before it.
  testkit::InstallTree tree_{"QORT", 7};
  testkit::QorServer server_{tree_};
  testkit::Session admin_, bob_, carol_;
  testkit::UiRecorder ui_;
};

// Walks the selection from ADMIN to BOB and back. Delete must follow it in both directions, since
// a user may not delete the account it is logged in with.
TEST_F(QorUsers, TheListShowsEveryUserAndGuardsTheLoggedInOne) {
  CTarnQorUsersPropertyPage page;
  std::string names;
  // Each flag starts as the opposite of what is expected, so a script step that never ran makes
  // the test fail.
  bool adminDelete = true, bobDelete = false, backDelete = true;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Server Users")
        .Do([&](vzk::ui::PropertySheet&) {
          names = Names(&page);
          // The first node, the logged-in administrator's, is current.
          adminDelete = DeleteEnabled(&page);
        })
        .Choose(kIdcUsersTree, "BOB")
        .Do([&](vzk::ui::PropertySheet&) { bobDelete = DeleteEnabled(&page); })
        .Choose(kIdcUsersTree, "ADMIN")
        .Do([&](vzk::ui::PropertySheet&) {
          backDelete = DeleteEnabled(&page);
          // The context menus: Delete grayed on the own node only.
          for (const char* n : {"ADMIN", "BOB"}) {
            // The recorder keeps the menus in the order they are opened: 0 for ADMIN, 1 for BOB.
            CTarnCUser* u = User(&page, n);
            ASSERT_NE(u, nullptr) << n;
            EXPECT_EQ(u->ShowContextMenu(u->GetNode(), nullptr, &page, ""), 1);
          }
        })
        .PressSheet(vzk::ui::kIdCancel);
    RunUsersSheet(admin_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(names, "ADMIN BOB CAROL DAVE ");
  EXPECT_FALSE(adminDelete);
  EXPECT_TRUE(bobDelete);
  EXPECT_FALSE(backDelete);
  ASSERT_EQ(ui_.menus.size(), 2u);
  for (size_t m = 0; m < 2; ++m) {
    const auto& items = ui_.menus[m].items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Insert");
    EXPECT_EQ(items[1].text, "Edit");
    EXPECT_EQ(items[2].text, "Delete");
    // Only the second menu, BOB's, may offer Delete.
    EXPECT_EQ(items[2].enabled, m == 1) << m;
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

// Collects the values while the sheet is open and checks them after it has closed.
TEST_F(QorUsers, UsersAreReadWithTheirMasksBitmapsAndMenu) {
  CTarnQorUsersPropertyPage page;
  struct Seen {
    // Starting values that differ from those expected, so a field that was never filled in shows
    // up.
    uint32_t mask = 99;
    uint16_t a = 0, b = 0;
    int32_t menu = 0, index = -9;
    std::string qor, group;
  };
  std::map<std::string, Seen> seen;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Server Users")
        .Do([&](vzk::ui::PropertySheet&) {
          for (CTarnCTreeItem* i : *page.GetUserList()) {
            auto* u = dynamic_cast<CTarnCUser*>(i);
            ASSERT_NE(u, nullptr);
            seen[u->GetName()] = {u->GetCapability(), u->GetBitmapIdA(), u->GetBitmapIdB(), u->GetMenuId(),
                                  u->GetBitmapIndex(),  u->GetQorName(),  u->GetGroup()};
            EXPECT_NE(u->GetNode(), nullptr);
          }
        })
        .PressSheet(vzk::ui::kIdOk);
    RunUsersSheet(admin_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  ASSERT_EQ(seen.size(), 4u);
  // One bit per right: user is 4, config is 2, and dave's admin and user give 1 + 4 = 5.
  EXPECT_EQ(seen["BOB"].mask, 4u);
  EXPECT_EQ(seen["CAROL"].mask, 2u);
  EXPECT_EQ(seen["DAVE"].mask, 5u);
  for (const auto& [name, s] : seen) {
    EXPECT_EQ(s.a, 824) << name;
    EXPECT_EQ(s.b, 825) << name;
    EXPECT_EQ(s.menu, 708) << name;
    EXPECT_GE(s.index, 0) << name;
    EXPECT_EQ(s.qor, "QORT") << name;
  }
  EXPECT_EQ(seen["BOB"].group, "user");
}

// Three inserts in one sheet: one that succeeds at the second try, one given up for want of a
// password, and one the server refuses. Only the first may leave a node and an account.
TEST_F(QorUsers, AnInsertedUserLogsInWithItsPassword) {
  CTarnQorUsersPropertyPage page;
  uint32_t erinMask = 99;
  bool erinShown = false;
  int countAfterRefusal = 0;
  {
    testkit::DialogDriver driver(ui_);
    // Each press opens a modal dialog, and the dialogs take their scripts in the order queued
    // below. The last step therefore runs after the third insert has ended.
    driver.Sheet("Server Users")
        .Press(kIdcUsersInsert)
        .Press(kIdcUsersInsert)
        .Press(kIdcUsersInsert)
        .Do([&](vzk::ui::PropertySheet&) {
          countAfterRefusal = page.GetUserList()->GetCount();
          if (CTarnCUser* e = User(&page, "ERIN")) {
            erinMask = e->GetCapability();
            erinShown = e->GetNode() != nullptr;
            // Once the user is created the node must no longer hold the password.
            EXPECT_FALSE(e->HasPassword());
          }
        })
        .PressSheet(vzk::ui::kIdOk);
    // Passwords that differ keep the dialog open; then the right ones create the user.
    driver.Dialog(kTarnNewUserTemplate)
        .Type(kIdcNewUserName, "erin")
        .Check(kIdcNewUserAdmin, 1)
        .Type(kIdcNewUserPassword, "Erin-Pw1")
        .Type(kIdcNewUserConfirm, "Erin-Pw2")
        .Press(vzk::ui::kIdOk)
        .Type(kIdcNewUserConfirm, "Erin-Pw1")
        .Press(vzk::ui::kIdOk);
    // Answers the box raised by the first OK; the dialog's script then goes on with the corrected
    // confirmation.
    driver.Box(kTarnPasswordsDiffer, vzk::ui::kIdOk);
    // No password for a new user.
    driver.Dialog(kTarnNewUserTemplate).Type(kIdcNewUserName, "fay").Press(vzk::ui::kIdOk).End(vzk::ui::kIdCancel);
    driver.Box(kTarnNewUserNeedsPassword, vzk::ui::kIdOk);
    // A name the server holds already: refused, and no node is made.
    driver.Dialog(kTarnNewUserTemplate)
        .Type(kIdcNewUserName, "bob")
        .Type(kIdcNewUserPassword, "Other-Pw1")
        .Type(kIdcNewUserConfirm, "Other-Pw1")
        .Press(vzk::ui::kIdOk);
    driver.Box("", vzk::ui::kIdOk);
    RunUsersSheet(admin_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(erinMask, 1u);
  EXPECT_TRUE(erinShown);
  // Four users to begin with, plus ERIN; neither fay nor the second bob has added a node.
  EXPECT_EQ(countAfterRefusal, 5);
  ASSERT_EQ(ui_.boxes.size(), 3u);
  // Only the beginning is compared, because the server's own reason follows on the next line.
  EXPECT_EQ(ui_.boxes[2].text.rfind("Error creating User on server\n", 0), 0u) << ui_.boxes[2].text;
  EXPECT_TRUE(CanLogin("erin", "Erin-Pw1"));
  EXPECT_FALSE(CanLogin("fay", ""));
  // The refused insert carried another password for bob, which must not have replaced his own.
  EXPECT_TRUE(CanLogin("bob", "Bob-Pw1234"));
  // Only the administrator box was checked, so the mask is 0x1.
  EXPECT_EQ(Row(ConsolePrints("describe user erin\n"), "erin"), "erin user 0x1");
}

// The dialog offers a box for the administrator right alone, so an edit has to carry the remaining
// bits over from the node. dave, with mask 5, is edited twice: first the password, then the box.
TEST_F(QorUsers, AnEditKeepsTheRightsTheDialogDoesNotShow) {
  CTarnQorUsersPropertyPage page;
  bool okAtFirst = true, adminBoxEnabled = false;
  uint32_t afterPassword = 0, afterClear = 0;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Server Users")
        .Choose(kIdcUsersTree, "DAVE")
        .Press(kIdcUsersEdit)
        .Do([&](vzk::ui::PropertySheet&) { afterPassword = User(&page, "DAVE")->GetCapability(); })
        .Press(kIdcUsersEdit)
        .Do([&](vzk::ui::PropertySheet&) { afterClear = User(&page, "DAVE")->GetCapability(); })
        .PressSheet(vzk::ui::kIdOk);
    // A new password alone.
    driver.Dialog(kTarnNewUserTemplate)
        .Do([&](vzk::ui::Dialog& d) {
          // On opening, nothing has been changed yet, so OK must be disabled.
          okAtFirst = d.Item(vzk::ui::kIdOk)->isEnabled();
          adminBoxEnabled = d.Item(kIdcNewUserAdmin)->isEnabled();
          // An edit is for the chosen user; its name cannot be changed.
          EXPECT_FALSE(d.Item(kIdcNewUserName)->isEnabled());
          EXPECT_EQ(d.IsButtonChecked(kIdcNewUserAdmin), 1);
        })
        .Type(kIdcNewUserPassword, "Dave-New1")
        .Type(kIdcNewUserConfirm, "Dave-New1")
        .Press(vzk::ui::kIdOk);
    // The administrator right taken away.
    driver.Dialog(kTarnNewUserTemplate).Check(kIdcNewUserAdmin, 0).Press(vzk::ui::kIdOk);
    RunUsersSheet(admin_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_FALSE(okAtFirst);
  EXPECT_TRUE(adminBoxEnabled);
  EXPECT_EQ(afterPassword, 5u);
  // Taking bit 1 out of 5 leaves 4: the user right survives although the dialog never showed it.
  EXPECT_EQ(afterClear, 4u);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
  // The second edit left the password fields empty. That must mean "unchanged", so the password
  // from the first edit still works.
  EXPECT_TRUE(CanLogin("dave", "Dave-New1"));
  EXPECT_FALSE(CanLogin("dave", "Dave-Pw123"));
  EXPECT_EQ(Row(ConsolePrints("describe user dave\n"), "dave"), "dave user 0x4");
}

TEST_F(QorUsers, TheOwnNodeCannotLoseItsAdministratorRight) {
  CTarnQorUsersPropertyPage page;
  bool adminBoxEnabled = true;
  {
    testkit::DialogDriver driver(ui_);
    // Edit is pressed without choosing a node: the logged-in administrator's is current when the
    // sheet opens.
    driver.Sheet("Server Users").Press(kIdcUsersEdit).PressSheet(vzk::ui::kIdCancel);
    driver.Dialog(kTarnNewUserTemplate)
        .Do([&](vzk::ui::Dialog& d) { adminBoxEnabled = d.Item(kIdcNewUserAdmin)->isEnabled(); })
        .End(vzk::ui::kIdCancel);
    RunUsersSheet(admin_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_FALSE(adminBoxEnabled);
}

// Presses Delete twice, answering No and then Yes, and compares the list after each answer.
TEST_F(QorUsers, ADeletedUserLeavesTheListAndTheServer) {
  CTarnQorUsersPropertyPage page;
  std::string afterNo, afterYes;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Server Users")
        .Choose(kIdcUsersTree, "CAROL")
        .Press(kIdcUsersDelete)
        .Do([&](vzk::ui::PropertySheet&) { afterNo = Names(&page); })
        .Press(kIdcUsersDelete)
        .Do([&](vzk::ui::PropertySheet&) {
          afterYes = Names(&page);
          // The removed node is not freed at once but put on a pending list. Events must be
          // processed inside the poll, which would otherwise keep the loop that empties the list
          // from running. This is done while the page is still open, because the list is looked up
          // by page.
          EXPECT_TRUE(testkit::Eventually([&] {
            QApplication::processEvents();
            return CTarnItemsToFree::PendingCount(&page) == 0;
          }));
        })
        .PressSheet(vzk::ui::kIdOk);
    driver.Box("OK to delete CAROL?", vzk::ui::kIdNo);
    driver.Box("OK to delete CAROL?", vzk::ui::kIdYes);
    RunUsersSheet(admin_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(afterNo, "ADMIN BOB CAROL DAVE ");
  EXPECT_EQ(afterYes, "ADMIN BOB DAVE ");
  EXPECT_EQ(Row(ConsolePrints("describe user carol\n"), "carol"), "");
  EXPECT_FALSE(CanLogin("carol", "Carol-Pw12"));
}

// As the config user and as the plain user, the server refuses the administrator's
// commands: the failure and its reason are shown and the node stays as it was.
TEST_F(QorUsers, OnlyTheAdministratorChangesOtherUsers) {
  // Calls the nodes directly, without tree or dialog, so that what is tested is the server's
  // refusal and not a button the console might have disabled.
  for (testkit::Session* s : {&carol_, &bob_}) {
    SCOPED_TRACE(s == &bob_ ? "bob" : "carol");
    ui_.boxes.clear();
    CTarnCUser dave("dave", kTarnUserBitmapA, kTarnUserBitmapB, kTarnUserMenu, s->get(), 1000, kWaitMs,
                    static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORT", "user", 5, -1);
    // 0 reports the refusal, where the same calls return 1 on success.
    EXPECT_EQ(dave.DeleteOnServer(), 0);
    dave.SetCapability(4);
    EXPECT_EQ(dave.AlterOnServer(1), 0);
    CTarnCUser gus("gus", kTarnUserBitmapA, kTarnUserBitmapB, kTarnUserMenu, s->get(), 1000, kWaitMs,
                   static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORT", "", 0, -1);
    gus.SetPassword("Gus-Pw123");
    EXPECT_EQ(gus.CreateOnServer(), 0);
    // The password must be dropped after a failed creation as well, not only after a successful
    // one.
    EXPECT_FALSE(gus.HasPassword());
    ASSERT_EQ(ui_.boxes.size(), 3u);
    const char* fails[] = {"Error deleting User on server\n", "Error altering User on server\n",
                           "Error creating User on server\n"};
    // The three boxes appear in the order of the calls: delete, alter, create.
    for (size_t i = 0; i < 3; ++i) {
      const std::string& t = ui_.boxes[i].text;
      EXPECT_EQ(t.rfind(fails[i], 0), 0u) << t;
      EXPECT_NE(t.find("Insufficient user capability"), std::string::npos) << t;
    }
  }
  // Looked up once after both users have tried: dave still has 1 + 4 = 5, and gus was never made.
  const std::string printed = ConsolePrints("describe users\n");
  EXPECT_EQ(Row(printed, "dave"), "dave user 0x5") << printed;
  EXPECT_EQ(Row(printed, "gus"), "") << printed;
}

// A config user may not read the users: the page is empty, and says nothing.
TEST_F(QorUsers, AUserWhoMayNotListUsersSeesAnEmptyPage) {
  CTarnQorUsersPropertyPage page;
  bool listed = true;
  int nodes = -1;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Server Users")
        .Do([&](vzk::ui::PropertySheet&) {
          // A refused listing leaves no list at all, which differs from a list without entries.
          listed = page.GetUserList() != nullptr;
          nodes = page.GetTreeWindow()->NodeCount();
        })
        .PressSheet(vzk::ui::kIdCancel);
    RunUsersSheet(carol_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_FALSE(listed);
  EXPECT_EQ(nodes, 0);
  EXPECT_TRUE(ui_.boxes.empty());
}

// Drives the own-password page with a user node that is in no tree. The first OK is refused
// because the confirmation differs, and the second must change the password on the server.
TEST_F(QorUsers, APlainUserChangesTheOwnPassword) {
  CTarnCUser bob("bob", 0, 0, kTarnUserMenu, bob_.get(), 1000, kWaitMs, static_cast<vzk::tctree::TcTree*>(nullptr),
                 nullptr, "QORT", "user", 4, -1);
  CTarnQorUserUserPropertyPage page;
  page.SetHelpKey("User Properties");
  EXPECT_EQ(page.SetCommand(kTarnCmdEditProperties), 1);
  // Read back from the node, not written out: the node was made as "bob" and the page then shows
  // "BOB".
  page.userName = bob.GetName();
  EXPECT_EQ(page.SetUser(&bob), 1);
  EXPECT_EQ(page.SetOwnerItem(&bob), 1);
  bool masked = false;
  std::string shownName;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("User Properties")
        .Do([&](vzk::ui::PropertySheet&) {
          auto* e = page.ItemAs<QLineEdit>(kIdcUserPagePassword);
          auto* c = page.ItemAs<QLineEdit>(kIdcUserPageConfirm);
          // Both fields must exist and hide what is typed.
          masked = e != nullptr && c != nullptr && e->echoMode() == QLineEdit::Password &&
                   c->echoMode() == QLineEdit::Password;
          shownName = page.ItemText(kIdcUserPageName);
        })
        .Type(kIdcUserPagePassword, "Bob-New12")
        .Type(kIdcUserPageConfirm, "Bob-New13")
        .PressSheet(vzk::ui::kIdOk)
        .Type(kIdcUserPageConfirm, "Bob-New12")
        .PressSheet(vzk::ui::kIdOk);
    driver.Box(kTarnPasswordsDiffer, vzk::ui::kIdOk);
    CTarnPropertySheet sheet("User Properties");
    sheet.AddPage(&page);
    sheet.DoModal();
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(masked);
  EXPECT_EQ(shownName, "BOB");
  EXPECT_FALSE(bob.HasPassword());
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_TRUE(CanLogin("bob", "Bob-New12"));
  EXPECT_FALSE(CanLogin("bob", "Bob-Pw1234"));
  // The plain user's rights are as they were.
  EXPECT_EQ(Row(ConsolePrints("describe user bob\n"), "bob"), "bob user 0x4");
}

// The plain user may list the users but not change another: a refused alter puts the node's
// mask back, a refused delete keeps the node.
TEST_F(QorUsers, ARefusedAlterOrDeleteLeavesTheNodeAsItWas) {
  CTarnQorUsersPropertyPage page;
  uint32_t daveAfter = 0;
  std::string names;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Server Users")
        .Choose(kIdcUsersTree, "DAVE")
        .Press(kIdcUsersEdit)
        .Press(kIdcUsersDelete)
        .Do([&](vzk::ui::PropertySheet&) {
          daveAfter = User(&page, "DAVE")->GetCapability();
          names = Names(&page);
        })
        .PressSheet(vzk::ui::kIdCancel);
    // Clearing the box turns 5 into 4 in the node before the server is asked; after the refusal
    // the node has to be back at 5.
    driver.Dialog(kTarnNewUserTemplate).Check(kIdcNewUserAdmin, 0).Press(vzk::ui::kIdOk);
    driver.Box("", vzk::ui::kIdOk);
    driver.Box("OK to delete DAVE?", vzk::ui::kIdYes);
    driver.Box("", vzk::ui::kIdOk);
    RunUsersSheet(bob_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(daveAfter, 5u);
  EXPECT_EQ(names, "ADMIN BOB CAROL DAVE ");
  ASSERT_EQ(ui_.boxes.size(), 3u);
  // Box 1 is the delete question, so the two failures are boxes 0 and 2.
  EXPECT_EQ(ui_.boxes[0].text.rfind("Error altering User on server\n", 0), 0u) << ui_.boxes[0].text;
  EXPECT_EQ(ui_.boxes[2].text.rfind("Error deleting User on server\n", 0), 0u) << ui_.boxes[2].text;
}

// A password the command language would read as more than one word is refused at OK, with
// the dialog open, and nothing is sent.
TEST_F(QorUsers, APasswordOfMoreThanOneWordIsRefusedAtOk) {
  CTarnQorUsersPropertyPage page;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Server Users").Choose(kIdcUsersTree, "DAVE").Press(kIdcUsersEdit).PressSheet(vzk::ui::kIdCancel);
    driver.Dialog(kTarnNewUserTemplate)
        .Type(kIdcNewUserPassword, "x cap=\"admin\"")
        .Type(kIdcNewUserConfirm, "x cap=\"admin\"")
        .Press(vzk::ui::kIdOk)
        .Type(kIdcNewUserPassword, "a;b")
        .Type(kIdcNewUserConfirm, "a;b")
        .Press(vzk::ui::kIdOk)
        .End(vzk::ui::kIdCancel);
    // The refusal text depends on the offending character: the first password is stopped at its
    // space, the second at its semicolon.
    driver.Box(TarnPasswordRefusal(" "), vzk::ui::kIdOk);
    driver.Box(TarnPasswordRefusal(";"), vzk::ui::kIdOk);
    RunUsersSheet(admin_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  // The old password still works, so nothing was altered on the server.
  EXPECT_TRUE(CanLogin("dave", "Dave-Pw123"));
}

// A right of the QOR's own beyond the three the console knows is named as the QOR names it,
// so that an edit keeps it.
TEST_F(QorUsers, AnEditKeepsARightTheQorNamed) {
  // Bit 5 is 1 << 5 = 0x20, outside the admin, config and user bits.
  const testkit::Reply cap = admin_.Command("create cap ops bit = 5");
  ASSERT_EQ(cap.rc, 0) << cap.text;
  ASSERT_TRUE(testkit::CreateUser(admin_, "hal", "Hal-Pw1234", "user,ops"));
  CTarnQorUsersPropertyPage page;
  uint32_t before = 0, after = 0;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Server Users")
        .Do([&](vzk::ui::PropertySheet&) { before = User(&page, "HAL")->GetCapability(); })
        .Choose(kIdcUsersTree, "HAL")
        .Press(kIdcUsersEdit)
        .Do([&](vzk::ui::PropertySheet&) { after = User(&page, "HAL")->GetCapability(); })
        .PressSheet(vzk::ui::kIdOk);
    driver.Dialog(kTarnNewUserTemplate).Check(kIdcNewUserAdmin, 1).Press(vzk::ui::kIdOk);
    RunUsersSheet(admin_, &page);
    EXPECT_TRUE(driver.Finished());
  }
  // user 0x4 plus ops 0x20 gives 0x24. Checking the administrator box adds 0x1, so 0x25 shows that
  // the ops right went through the edit.
  EXPECT_EQ(before, 0x24u);
  EXPECT_EQ(after, 0x25u);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
  EXPECT_EQ(Row(ConsolePrints("describe user hal\n"), "hal"), "hal user 0x25");
}

// With the message trace on, the users' commands are traced with their passwords masked.
TEST_F(QorUsers, TheTraceHoldsNoPassword) {
  const std::string dir = tree_.root() + "/trace";
  fs::create_directories(dir);
  HCFG cfg = TSL_CfgOpen((dir + "/trace.cfg").c_str(), TSL_CFG_READWRITE);
  ASSERT_FALSE(TSL_CfgBadHandle(cfg));
  const int32_t on = 1, all = -1;
  // The length counts the terminating zero, hence size + 1.
  ASSERT_GT(TSL_CfgWrite(cfg, "LOGFILE/SESSTRACE", "PATH", T_STRING, static_cast<long>(dir.size() + 1), dir.c_str()), 0);
  ASSERT_EQ(TSL_CfgWrite(cfg, "LOGFILE/SESSTRACE", "MSGTRACE", T_LONG, 4, &on), 4);
  ASSERT_EQ(TSL_CfgWrite(cfg, "LOGFILE/SESSTRACE", "MSGTRACEBYTES", T_LONG, 4, &all), 4);
  // Opened only after the settings above are written, since it takes them from this configuration.
  TSL_LOG* log = TSL_LogOpenEx(cfg, "SESSTRACE", 0, 1);
  ASSERT_FALSE(TIPC_IsBadPointer(log));
  {
    // A session of its own, gone before the log it traces to.
    testkit::Session traced;
    // The login is made before the trace log is attached, so only the user commands that follow
    // are traced.
    ASSERT_TRUE(traced.Login(server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_EQ(TSESS_SetConfig(traced.get(), cfg), 0);
    ASSERT_EQ(TSESS_SetTraceLog(traced.get(), log), 0);
    CTarnCUser ivy("ivy", kTarnUserBitmapA, kTarnUserBitmapB, kTarnUserMenu, traced.get(), 1000, kWaitMs,
                   static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORT", "", 1, -1);
    ivy.SetPassword("Ivy-Secret1");
    EXPECT_EQ(ivy.CreateOnServer(), 1);
    EXPECT_FALSE(ivy.HasPassword());
    // The first call has cleared the password, so the alter needs a new one. It differs in its
    // last character only, which lets one search cover both.
    ivy.SetPassword("Ivy-Secret2");
    EXPECT_EQ(ivy.AlterOnServer(1), 1);
    EXPECT_FALSE(ivy.HasPassword());
    EXPECT_EQ(ivy.DeleteOnServer(), 1);
  }
  // The log is closed before its configuration, and both before the trace file is read.
  TSL_LogClose(log);
  TSL_CfgClose(cfg);
  const std::string trace = testkit::ReadFile(dir + "/SESSTRACE.log");
  // The mask is eight asterisks for a password of eleven characters, so it does not give away the
  // length either.
  EXPECT_NE(trace.find("create user IVY password=********"), std::string::npos) << trace;
  EXPECT_NE(trace.find("alter user IVY password=********"), std::string::npos) << trace;
  EXPECT_NE(trace.find("delete user IVY"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("Ivy-Secret"), std::string::npos) << trace;
  EXPECT_TRUE(ui_.boxes.empty());
}

// Apply changes the password at once and turns Cancel into Close.
TEST_F(QorUsers, ApplyOnTheOwnPasswordPageTurnsCancelIntoClose) {
  CTarnCUser bob("bob", 0, 0, kTarnUserMenu, bob_.get(), 1000, kWaitMs, static_cast<vzk::tctree::TcTree*>(nullptr),
                 nullptr, "QORT", "user", 4, -1);
  CTarnQorUserUserPropertyPage page;
  page.SetCommand(kTarnCmdEditProperties);
  page.userName = bob.GetName();
  page.SetUser(&bob);
  page.SetOwnerItem(&bob);
  std::string cancelText;
  bool loggedIn = false;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("User Properties")
        .Type(kIdcUserPagePassword, "Bob-App12")
        .Type(kIdcUserPageConfirm, "Bob-App12")
        .PressSheet(vzk::ui::kCmdApply)
        .Do([&](vzk::ui::PropertySheet& sh) {
          cancelText = sh.Button(vzk::ui::kIdCancel)->text().toStdString();
          // A real login with the new password, before the sheet is closed.
          loggedIn = CanLogin("bob", "Bob-App12");
        })
        .PressSheet(vzk::ui::kIdCancel);
    CTarnPropertySheet sheet("User Properties");
    sheet.AddPage(&page);
    sheet.DoModal();
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(cancelText, "Close");
  EXPECT_TRUE(loggedIn);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
}

TEST(QorUsersOfAFakeQor, AStatusInPlaceOfTheUsersGivesAnEmptyPage) {
  testkit::FakeQorProcess qor;
  ASSERT_TRUE(qor.Start(testkit::TestProgram("fake_qor"), {"--name", "QORF", "--id", "7", "--object", "QORF=7.0.0"}));
  testkit::Session s;
  // A bare session handle, not the wrapper used elsewhere, so this test has to log off and free it
  // itself at the end.
  HTSESS h = TSESS_Allocate();
  TSESS_LOGIN l{};
  // snprintf cuts the text to the field and always terminates it; the structure is zeroed
  // beforehand, so the unset fields are zero.
  std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
  std::snprintf(l.password, sizeof l.password, "%s", "pw");
  ASSERT_EQ(TSESS_Login(h, qor.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, kWaitMs), 0);
  testkit::UiRecorder ui;
  CTarnQorUsersPropertyPage page;
  admin_test::TestQor item("QORF", h, kWaitMs, nullptr);
  bool listed = true;
  int nodes = -1;
  {
    testkit::DialogDriver driver(ui);
    driver.Sheet("Server Users")
        .Do([&](vzk::ui::PropertySheet&) {
          listed = page.GetUserList() != nullptr;
          nodes = page.GetTreeWindow()->NodeCount();
        })
        .PressSheet(vzk::ui::kIdOk);
    // The same steps as RunUsersSheet, which belongs to the other fixture and takes a wrapped
    // session.
    CTarnPropertySheet sheet("Server Users");
    page.SetSessionContext(h, 1000, kWaitMs, &item);
    sheet.AddPage(&page);
    sheet.DoModal();
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_FALSE(listed);
  EXPECT_EQ(nodes, 0);
  EXPECT_TRUE(ui.boxes.empty());
  // Logged off first and freed after that, once the sheet that used the handle has closed.
  TSESS_Logoff(h, 2000);
  TSESS_Free(h);
}

// Checks the rule itself, without dialog or server: an empty result means the password is
// accepted, otherwise the result is the text to show.
TEST(QorUserPasswords, AWordTheCommandLanguageWouldSplitIsRefused) {
  // The refused characters include blanks and tabs, the semicolon, the equals sign, both kinds of
  // quote and control characters.
  for (const char* bad : {"two words", "a;b", "a=b", "q\"uote", "s'ingle", "tab\tbed", "ctl\x01"})
    EXPECT_FALSE(TarnPasswordRefusal(bad).empty()) << bad;
  // The empty password passes here because only the characters are judged; that a new user needs
  // one is checked separately in the dialog, with its own message.
  for (const char* good : {"", "Adm1n-Pw", "p+ss!word#1"}) EXPECT_TRUE(TarnPasswordRefusal(good).empty()) << good;
}

}  // namespace
