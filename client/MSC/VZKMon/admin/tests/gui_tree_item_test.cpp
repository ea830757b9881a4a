// The administration tree item: opening and closing with its children loaded once, its
// bitmaps, tab stops and version, its context menu through the layer's popup, and an item
// that removed itself freed by the host of its tree; the notifications that reach that host
// from real mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "test_tree_items.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/bitmap_resource.h"
#include "vzkmon/menu_resource.h"

namespace {

using admin_test::Server;
using admin_test::TestItem;
using admin_test::TreeHost;
using vzk::tctree::TcNode;
using vzk::tctree::TcTree;
using vzk::ui::MenuDef;

std::vector<std::string> ChildTexts(const TcTree* tree, TcNode* node) {
  std::vector<std::string> out;
  for (TcNode* n = TcTree::FirstChildOf(node); n != nullptr; n = tree->NextSibling(n)) out.push_back(TcTree::NodeText(n));
  return out;
}

// The rectangle is in the coordinates of the tree's viewport, so the mouse events of the tests go
// to the viewport and not to the tree widget. The row has to be laid out and visible, which is why
// the tests show the host first.
QPoint CentreOf(TcTree* tree, TcNode* node) { return tree->visualItemRect(TcTree::ItemOf(node)).center(); }

// The host is declared last and so destroyed first. Its items point at the server, which therefore
// outlives them.
class TreeItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  }
  // The menus set by a test are kept outside the fixture, so they are cleared here to keep them
  // from reaching the next test.
  void TearDown() override { ClearMenuResources(); }
  TestItem* AddRoot(const std::string& name, int32_t menu = 0) {
    auto item = std::make_unique<TestItem>(&server_, name, 808, 809, menu, host_.tree, nullptr);
    TestItem* raw = item.get();
    // The item is shown at once, so its node exists when AddRoot returns. The host's root list
    // owns it, and the pointer is good until the item is removed and freed.
    EXPECT_EQ(host_.roots.AddItem(std::move(item), 1, 0), 1);
    return raw;
  }
  testkit::UiRecorder ui_;
  Server server_;
  TreeHost host_;
};

TEST_F(TreeItemTest, ExpandLoadsTheChildrenOnceAndCollapseWithDeleteMakesTheNextExpandLoadAgain) {
  server_.children["QOR1"] = {"NUV", "ALERTER"};
  TestItem* qor = AddRoot("qor1");
  EXPECT_EQ(qor->NamePtr(), "QOR1");  // the constructors upper-case the name
  TcNode* node = qor->GetNode();
  ASSERT_EQ(qor->Expand("QOR1", node), 1);
  // The server lists NUV first, but the child list sorts by name, so ALERTER comes out on top.
  EXPECT_EQ(ChildTexts(host_.tree, node), (std::vector<std::string>{"ALERTER", "NUV"}));
  // With 0 the nodes go and the loaded items stay. The next Expand only has to insert them again,
  // which is why three calls to Expand add up to one load.
  ASSERT_EQ(qor->Collapse(node, 0), 1);
  EXPECT_EQ(TcTree::ChildCount(node), 0);
  ASSERT_NE(qor->GetChildList(), nullptr);
  ASSERT_EQ(qor->Expand("QOR1", node), 1);
  ASSERT_EQ(qor->Expand("QOR1", node), 1);  // already open: nothing twice
  EXPECT_EQ(ChildTexts(host_.tree, node), (std::vector<std::string>{"ALERTER", "NUV"}));
  EXPECT_EQ(server_.loads["QOR1"], 1);

  // With 1 the child list is freed too, so a second Collapse finds nothing to close and gives 0.
  // This is also the way to see changes on the server: REPOS appears only after the new load.
  ASSERT_EQ(qor->Collapse(node, 1), 1);
  EXPECT_EQ(qor->GetChildList(), nullptr);
  EXPECT_EQ(qor->Collapse(node, 1), 0);  // no children to close
  server_.children["QOR1"].push_back("REPOS");
  ASSERT_EQ(qor->Expand("QOR1", node), 1);
  EXPECT_EQ(server_.loads["QOR1"], 2);
  EXPECT_EQ(ChildTexts(host_.tree, node), (std::vector<std::string>{"ALERTER", "NUV", "REPOS"}));
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(TreeItemTest, AnEmptyChildListShowsNoItemsToDisplayAndAFailedLoadLeavesNoChildren) {
  TestItem* empty = AddRoot("EMPTY");
  // Opening an item without children counts as success. The box tells the user why nothing
  // appeared, and the empty list is kept as a loaded one.
  ASSERT_EQ(empty->Expand("EMPTY", empty->GetNode()), 1);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "No items to display");
  ASSERT_NE(empty->GetChildList(), nullptr);
  EXPECT_EQ(empty->GetChildList()->GetCount(), 0);

  server_.children["BROKEN"] = {"A", "B"};
  server_.failing = {"BROKEN"};
  // The count is taken before BROKEN itself is made, so after the failed load exactly one more
  // item may be alive: BROKEN, without any of its children.
  const int live = TestItem::live;
  TestItem* broken = AddRoot("BROKEN");
  EXPECT_EQ(broken->Expand("BROKEN", broken->GetNode()), 0);
  EXPECT_EQ(broken->GetChildList(), nullptr);
  EXPECT_EQ(TcTree::ChildCount(broken->GetNode()), 0);
  EXPECT_EQ(TestItem::live, live + 1);  // the child made before the failure is gone
  EXPECT_EQ(broken->Expand("BROKEN", broken->GetNode()), 0);
  // A failed load is not remembered. Each Expand asks the server again, so an item can open later
  // when the cause is gone. The failure adds no box here, and the one counted belongs to the empty
  // item.
  EXPECT_EQ(server_.loads["BROKEN"], 2);
  EXPECT_EQ(ui_.boxes.size(), 1u);
}

TEST(TreeItemFields, CompareVersionWeighsMajorMinorAndReleaseOnly) {
  const struct {
    int32_t stored[4];
    int expected;
  } cases[] = {
      {{2, 0, 8, 31}, 0}, {{2, 1, 0, 0}, 1},  {{0, 0, 0, 0}, -1}, {{2, 0, 9, 0}, 1},
      {{2, 0, 7, 99}, -1}, {{3, 0, 0, 0}, 1}, {{1, 9, 9, 9}, -1},
  };
  Server server;
  for (const auto& c : cases) {
    TestItem item(&server, "X", 0, 0, 0, nullptr, nullptr);
    item.SetVersion(c.stored[0], c.stored[1], c.stored[2], c.stored[3]);
    EXPECT_EQ(item.CompareVersion(2, 0, 8), c.expected) << c.stored[0] << c.stored[1] << c.stored[2];
    int32_t v[4] = {};
    EXPECT_EQ(item.GetVersion(v), 1);
    // The fourth number plays no part in the comparison, but it is still stored and handed back.
    EXPECT_EQ(v[3], c.stored[3]);
  }
  TestItem item(&server, "X", 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(item.GetVersion(nullptr), 0);
}

TEST(TreeItemFields, TabStopsAreCopiedWithTheirCountAndRefusedOutsideTheColumnLimit) {
  Server server;
  TcTree tree;
  TestItem item(&server, "X", 0, 0, 0, &tree, nullptr);
  // One element more than the limit, so that the refused count has real data behind it and the
  // largest allowed count can also be read from stops + 1 without running past the end.
  int32_t stops[vzk::tctree::kTcMaxTabStops + 1];
  for (int i = 0; i <= vzk::tctree::kTcMaxTabStops; ++i) stops[i] = 10 * (i + 1);
  EXPECT_EQ(item.SetTabStops(0, 1, stops), 0);
  EXPECT_EQ(item.SetTabStops(-1, 1, stops), 0);
  EXPECT_EQ(item.SetTabStops(vzk::tctree::kTcMaxTabStops + 1, 1, stops), 0);
  EXPECT_EQ(item.SetTabStops(2, 1, nullptr), 0);
  // A refused call changes neither the item nor the control. Both are still empty after a count of
  // 0, a negative count, one above the limit and a null array.
  EXPECT_EQ(item.GetTabStopCount(), 0);
  EXPECT_TRUE(tree.TabStops().empty());
  ASSERT_EQ(item.SetTabStops(3, 7, stops), 1);
  stops[0] = 999;  // the item holds its own copy
  EXPECT_EQ(item.GetTabStops(), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(item.GetTabStopUnit(), 7);
  EXPECT_EQ(tree.TabStops(), (std::vector<int>{10, 20, 30}));
  // The highest allowed count is accepted and replaces the earlier three stops instead of adding
  // to them.
  ASSERT_EQ(item.SetTabStops(vzk::tctree::kTcMaxTabStops, 7, stops + 1), 1);
  EXPECT_EQ(tree.TabStops().size(), static_cast<size_t>(vzk::tctree::kTcMaxTabStops));
}

TEST(TreeItemFields, LoadBitmapsRegistersSecondFirstSecondFirstAndASharedSetLoadsNothing) {
  Server server;
  TcTree tree;
  const int bitmaps = CTarnLoadedBitmap::LiveCount();
  {
    TestItem item(&server, "DOMAIN", 808, 809, 0, &tree, nullptr);
    ASSERT_GE(item.GetBitmapIndex(), 0);
    ASSERT_NE(item.GetBitmapA(), nullptr);
    ASSERT_NE(item.GetBitmapB(), nullptr);
    EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), bitmaps + 2);
    const QImage first = LoadBitmapResource(808)->Image(), second = LoadBitmapResource(809)->Image();
    // If the two pictures were equal, the order check below would pass for any order, so their
    // difference is established first.
    ASSERT_NE(first, second);
    // The second bitmap comes first here, the other way round from CTarnTCTreeBitmap, which starts
    // a set with its first. Swapping the ids of an item therefore swaps its pictures in the
    // control.
    const QImage expected[] = {second, first, second, first};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tree.BitmapOfSet(item.GetBitmapIndex(), i), expected[i]) << i;

    // A given index takes the place of the ids 810 and 811: the item shares the set and holds no
    // bitmaps, so the live count stays at two. The set's bitmaps belong to the item that loaded
    // them.
    TestItem shared(&server, "QOR", 810, 811, 0, &tree, nullptr, false, item.GetBitmapIndex());
    EXPECT_EQ(shared.GetBitmapIndex(), item.GetBitmapIndex());
    EXPECT_EQ(shared.GetBitmapA(), nullptr);
    EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), bitmaps + 2);

    // Without a tree the pair is loaded but registers nothing; an id of no bitmap loads none.
    TestItem bare(&server, "BARE", 808, 65000, 0, nullptr, nullptr);
    EXPECT_EQ(bare.GetBitmapIndex(), -1);
    EXPECT_NE(bare.GetBitmapA(), nullptr);
    EXPECT_EQ(bare.GetBitmapB(), nullptr);
  }
  EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), bitmaps);  // the items released theirs
}

TEST_F(TreeItemTest, AContextMenuIsItsTablesFirstPopupWithThePlaceholderAtFourReplaced) {
  // The placeholder is an item with the install command and no text. The text is put in when the
  // menu is shown, and only in the menu being shown.
  const MenuDef placeholder = MenuDef::Item("", kTarnCmdInstallObjects);
  SetMenuResource(707, MenuDef::Popup("", {MenuDef::Popup("Entity", {MenuDef::Item("Insert", 40001),
                                                                      MenuDef::Item("Edit", 40010),
                                                                      MenuDef::Item("Delete", 40002),
                                                                      MenuDef::Separator(), placeholder})}));
  // This menu also has an item at index 4, but it is Copy with a command of its own. It must keep
  // its text, so the position alone does not decide the replacement.
  SetMenuResource(714, MenuDef::Popup("", {MenuDef::Popup("Rule", {MenuDef::Item("Insert", 40001),
                                                                    MenuDef::Item("Edit", 40010),
                                                                    MenuDef::Item("Delete", 40002),
                                                                    MenuDef::Item("Rename", 40016),
                                                                    MenuDef::Item("Copy", 40017)})}));
  // With only three items there is no index 4 at all, and the menu must come up unchanged.
  SetMenuResource(700, MenuDef::Popup("", {MenuDef::Popup("Domain", {MenuDef::Item("Insert Server", 40014),
                                                                      MenuDef::Separator(),
                                                                      MenuDef::Item("Refresh", 40019)})}));
  SetMenuResource(799, MenuDef::Popup("", {MenuDef::Item("Flat", 40001)}));  // no popup
  // Menu 0 means that the item has no menu, which is a success with nothing shown. A table that
  // does not exist, or one whose top level holds no popup, gives 0.
  const struct {
    int32_t menu;
    int result;
    std::vector<std::pair<uint32_t, std::string>> items;  // none: no menu shown
  } cases[] = {
      {707, 1, {{40001, "Insert"}, {40010, "Edit"}, {40002, "Delete"}, {0, ""}, {40020, kTarnInstallObjectsText}}},
      {714, 1, {{40001, "Insert"}, {40010, "Edit"}, {40002, "Delete"}, {40016, "Rename"}, {40017, "Copy"}}},
      {700, 1, {{40014, "Insert Server"}, {0, ""}, {40019, "Refresh"}}},
      {0, 1, {}},
      {798, 0, {}},  // no such table
      {799, 0, {}},
  };
  for (const auto& c : cases) {
    TestItem* item = AddRoot("ITEM" + std::to_string(c.menu), c.menu);
    ui_.menus.clear();
    host_.notes.clear();
    // The host shows the item's menu on the right button; shown again, the result is read.
    QTest::mouseClick(host_.tree->viewport(), Qt::RightButton, {}, CentreOf(host_.tree, item->GetNode()));
    ASSERT_EQ(host_.notes.size(), 1u);
    EXPECT_EQ(host_.notes[0].msg, vzk::tctree::kTcNotifyRightButton);
    ASSERT_EQ(ui_.menus.size(), c.items.empty() ? 0u : 1u) << c.menu;
    // The click does not reveal what ShowContextMenu returned, so it is called again directly. The
    // items are then read from the first recorded menu, the one that the mouse brought up.
    EXPECT_EQ(item->ShowContextMenu(item->GetNode(), nullptr, &host_, item->NamePtr()), c.result) << c.menu;
    if (c.items.empty()) continue;
    std::vector<std::pair<uint32_t, std::string>> shown;
    for (const auto& i : ui_.menus[0].items) {
      shown.emplace_back(i.id, i.text);
      EXPECT_TRUE(i.separator || i.enabled) << i.text;  // the host's route takes every command
    }
    EXPECT_EQ(shown, c.items) << c.menu;
    EXPECT_EQ(item->ShowContextMenu(item->GetNode(), nullptr, nullptr, ""), 0);  // no owner
  }
  // The table itself is as it was: only the menu shown carries the text.
  EXPECT_EQ(LoadMenuResource(707)->items[0].items[4].text, "");
}

TEST_F(TreeItemTest, TheCommandChosenReachesTheOwnerWindowAndThenTheItem) {
  SetMenuResource(701, MenuDef::Popup("", {MenuDef::Popup("QOR", {MenuDef::Item("Insert", 40001),
                                                                   MenuDef::Item("Edit", 40010),
                                                                   MenuDef::Item("Delete", 40002)})}));
  AddRoot("QOR1", 701);
  TestItem* qor2 = AddRoot("QOR2", 701);
  std::vector<uint32_t> atOwner;
  // The command goes to the window that owns the menu and not straight to the item. The handler
  // finds the item through the node of the last notification and passes the command on.
  host_.OnCommand(40010, [&] {
    atOwner.push_back(40010);
    host_.ItemOf(host_.tree->NotifiedNode())->OnCommand(40010);
  });
  // There is one answer for two menus. The first picks Edit, and the second finds no answer left
  // and so counts as dismissed.
  ui_.menuAnswers = {40010};
  QTest::mouseClick(host_.tree->viewport(), Qt::RightButton, {}, CentreOf(host_.tree, qor2->GetNode()));
  ASSERT_EQ(ui_.menus.size(), 1u);
  EXPECT_EQ(atOwner, (std::vector<uint32_t>{40010}));
  // The click was on QOR2, so a route that took the first root or some other item would show up in
  // the recorded name.
  EXPECT_EQ(server_.commands, (std::vector<std::pair<std::string, uint32_t>>{{"QOR2", 40010}}));
  // A dismissed menu runs nothing.
  QTest::mouseClick(host_.tree->viewport(), Qt::RightButton, {}, CentreOf(host_.tree, qor2->GetNode()));
  EXPECT_EQ(ui_.menus.size(), 2u);
  EXPECT_EQ(server_.commands.size(), 1u);
}

TEST_F(TreeItemTest, AnItemThatRemovedItselfIsFreedByTheHostAfterItsCommandReturned) {
  SetMenuResource(701, MenuDef::Popup("", {MenuDef::Popup("QOR", {MenuDef::Item("Delete", 40002)})}));
  AddRoot("QOR1", 701);
  TestItem* qor2 = AddRoot("QOR2", 701);
  AddRoot("QOR3", 701);
  // Counted after all three items exist. The number must hold while the removed item waits and
  // drop by one only when the posted message has been handled.
  const int live = TestItem::live;
  ui_.menuAnswers = {kTarnCmdDelete};
  QTest::mouseClick(host_.tree->viewport(), Qt::RightButton, {}, CentreOf(host_.tree, qor2->GetNode()));
  // The command ran to its end on a whole item; the item waits on the host's list.
  EXPECT_EQ(server_.commands, (std::vector<std::pair<std::string, uint32_t>>{{"QOR2", 40002}, {"QOR2", 0}}));
  // The item is out of the list and out of the tree at once. Only its memory waits, because the
  // item's own code was still running when the removal took place.
  EXPECT_EQ(host_.roots.GetCount(), 2);
  EXPECT_EQ(host_.tree->NodeCount(), 2);
  // QOR2 was in the middle, so its next sibling becomes current, as with any other removal from
  // the tree.
  EXPECT_EQ(TcTree::NodeText(host_.tree->CurrentNode()), "QOR3");
  EXPECT_EQ(TestItem::live, live);
  EXPECT_EQ(CTarnItemsToFree::PendingCount(&host_), 1);
  // Delivers the message that was posted to the host, which then frees the item. Running it by
  // hand lets the test look at the state before and after.
  QCoreApplication::sendPostedEvents(&host_);
  EXPECT_EQ(TestItem::live, live - 1);
  EXPECT_EQ(CTarnItemsToFree::PendingCount(&host_), 0);
  // A 1927 for an item that is not waiting frees nothing.
  EXPECT_EQ(vzk::ui::SendMessage(&host_, kTarnMsgFreeItem, 0, reinterpret_cast<intptr_t>(host_.roots.GetAt(0))), 0);
  EXPECT_EQ(host_.roots.GetCount(), 2);
}

TEST(TreeItemDeletion, AHostOfItsOwnGets1927WithTheItemAndAHostDestroyedFirstFreesWhatWaits) {
  testkit::UiRecorder ui;
  Server server;
  const int live = TestItem::live;
  {
    TreeHost host;
    std::vector<intptr_t> seen;
    // A host with its own handler gets the item's address as the second argument and has to pass
    // it to Free itself. Without that call the item would go on waiting until the host is
    // destroyed.
    vzk::ui::SetMessageHandler(&host, kTarnMsgFreeItem, [&](intptr_t, intptr_t l) -> intptr_t {
      seen.push_back(l);
      return CTarnItemsToFree::Free(&host, l);
    });
    auto item = std::make_unique<TestItem>(&server, "GONE", 808, 809, 0, host.tree, nullptr);
    TestItem* raw = item.get();
    host.roots.AddItem(std::move(item), 1, 0);
    raw->OnCommand(kTarnCmdDelete);
    // The message is posted and not sent, so nothing has arrived while the command returns. It
    // comes only when the posted events are delivered.
    EXPECT_TRUE(seen.empty());
    QCoreApplication::sendPostedEvents(&host);
    // The item has been freed by now. Its old address is compared only as a number and must not be
    // followed.
    EXPECT_EQ(seen, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(raw)}));
    EXPECT_EQ(TestItem::live, live);
  }
  {
    auto host = std::make_unique<TreeHost>();
    for (const char* name : {"ONE", "TWO"}) {
      auto item = std::make_unique<TestItem>(&server, name, 808, 809, 0, host->tree, nullptr);
      TestItem* raw = item.get();
      host->roots.AddItem(std::move(item), 1, 0);
      raw->OnCommand(kTarnCmdDelete);
    }
    EXPECT_EQ(TestItem::live, live + 2);
    EXPECT_EQ(CTarnItemsToFree::PendingCount(host.get()), 2);
    // The waiting items go with the host, although their messages have not been delivered. The
    // event calls below show that nothing arrives later for a host and items that no longer exist.
    host.reset();  // before the messages arrive
    EXPECT_EQ(TestItem::live, live);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // Without a tree the application's list takes the item.
  auto item = std::make_unique<TestItem>(&server, "LOOSE", 0, 0, 0, nullptr, nullptr);
  // Post takes ownership. The item has no tree and so no host to wait on, which leaves the
  // application object as the receiver, and it stays alive until that object's posted events are
  // delivered.
  EXPECT_TRUE(CTarnItemsToFree::Post(std::move(item)));
  EXPECT_EQ(TestItem::live, live + 1);
  QCoreApplication::sendPostedEvents(QCoreApplication::instance());
  EXPECT_EQ(TestItem::live, live);
}

// Notifications from the mouse on a tree in a dialog of a table, as the host sees them.
TEST(TreeHostNotifications, AClickADoubleClickAndARightClickReachTheHostWithTheTreeAndTheNode) {
  testkit::UiRecorder ui;
  Server server;
  // The two styles differ in the bit 0x800. With it a single click brings a select notification
  // followed by an open one; without it the select comes alone.
  for (uint32_t style : {0x2400u, 0x2C00u}) {
    TreeHost host(style);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_NE(host.tree, nullptr);
    for (const char* name : {"ENTA", "ENTB"}) {
      host.roots.AddItem(std::make_unique<TestItem>(&server, name, 820, 821, 0, host.tree, nullptr, true), 1, 0);
    }
    TcNode* b = host.roots.FindByName("ENTB")->GetNode();
    QWidget* vp = host.tree->viewport();
    // Each notification carries the address of the tree that sent it, which lets a host with
    // several trees tell them apart.
    const intptr_t tree = reinterpret_cast<intptr_t>(host.tree);
    using vzk::tctree::kTcNotifyOpen;
    using vzk::tctree::kTcNotifyRightButton;
    using vzk::tctree::kTcNotifySelect;

    QTest::mouseClick(vp, Qt::LeftButton, {}, CentreOf(host.tree, b));
    std::vector<uint32_t> expected = {kTcNotifySelect};
    if (style == 0x2C00) expected.push_back(kTcNotifyOpen);  // the bar's flag: a selection also opens
    ASSERT_EQ(host.notes.size(), expected.size()) << style;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(host.notes[i].msg, expected[i]);
      EXPECT_EQ(host.notes[i].wParam, tree);
      EXPECT_EQ(host.notes[i].node, b);
      EXPECT_EQ(host.notes[i].text, "ENTB");
    }
    // Hosts compare message numbers, so the values are pinned here as well as the names: 0x4A0 for
    // select, 0x4AA for open, and 0x4C8, which is 1224, for the right button.
    EXPECT_EQ(0x4A0u, kTcNotifySelect);

    host.notes.clear();
    QTest::mouseDClick(vp, Qt::LeftButton, {}, CentreOf(host.tree, b));
    ASSERT_FALSE(host.notes.empty());
    // Only the last notification is checked, since a double click may bring others before it, and
    // their number can differ between the two styles.
    EXPECT_EQ(host.notes.back().msg, 0x4AAu);
    EXPECT_EQ(host.notes.back().node, b);
    EXPECT_EQ(host.notes.back().text, "ENTB");
    EXPECT_EQ(host.tree->NotifiedNode(), b);

    host.notes.clear();
    // ENTA is not the node clicked before. The right click must report ENTA itself and exactly one
    // notification, so it brings no select or open with it, even with the style that opens on
    // selection.
    TcNode* a = host.roots.FindByName("ENTA")->GetNode();
    QTest::mouseClick(vp, Qt::RightButton, {}, CentreOf(host.tree, a));
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0].msg, 0x4C8u);
    EXPECT_EQ(host.notes[0].wParam, tree);
    EXPECT_EQ(host.notes[0].node, a);
    EXPECT_EQ(host.notes[0].text, "ENTA");
    EXPECT_EQ(kTcNotifyRightButton, 1224u);
  }
}

}  // namespace
