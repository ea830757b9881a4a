// The item lists of the administration tree: order by name, the nodes they put into the
// tree control and take out of it, read back from the control, and its error texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "test_tree_items.h"
#include "testkit/ui_recorder.h"

namespace {

using admin_test::Server;
using admin_test::TestItem;
using vzk::tctree::TcDefs;
using vzk::tctree::TcNode;
using vzk::tctree::TcTree;

std::vector<std::string> Names(const CTarnCTreeItemList& list) {
  std::vector<std::string> out;
  for (CTarnCTreeItem* item : list) out.push_back(item->NamePtr());
  return out;
}

// The texts of the children of node (null: the roots), in the control's order.
std::vector<std::string> NodeTexts(TcTree& tree, TcNode* node) {
  std::vector<std::string> out;
  // With a null node the walk starts at the first root; otherwise it starts at the node's first
  // child. Both then follow the sibling links, so deeper levels are not included.
  for (TcNode* n = node != nullptr ? TcTree::FirstChildOf(node) : tree.FirstNode(); n != nullptr;
       n = tree.NextSibling(n))
    out.push_back(TcTree::NodeText(n));
  return out;
}

// The items point at the server and the tree of this fixture. Lists made inside a test body are
// destroyed before the fixture's members, so their items still find both while they are being
// freed.
class ItemListTest : public ::testing::Test {
 protected:
  // An index of -1 makes the item load its own pair of bitmaps, 808 and 809. Another index is
  // taken as a set that is already registered, and then no bitmaps are loaded.
  std::unique_ptr<TestItem> Make(const std::string& name, bool entity = false, int32_t index = -1) {
    return std::make_unique<TestItem>(&server_, name, 808, 809, 0, &tree_, nullptr, entity, index);
  }
  // The list takes ownership, so the raw pointer returned is valid only until the item is removed
  // and freed or the list goes. With show 0 the item is linked into the list without getting a
  // node.
  TestItem* Add(CTarnCTreeItemList& list, const std::string& name, bool entity = false, int show = 0) {
    auto item = Make(name, entity);
    TestItem* raw = item.get();
    EXPECT_EQ(list.AddItem(std::move(item), show, 0), 1);
    return raw;
  }
  testkit::UiRecorder ui_;
  Server server_;
  TcTree tree_;
};

TEST_F(ItemListTest, AddItemKeepsTheListSortedByNameWithEqualNamesAfterTheOthers) {
  CTarnCTreeItemList list;
  TestItem* b1 = Add(list, "B");
  Add(list, "A");
  // An equal name goes behind those already there, so the order of arrival is kept among equals:
  // b1 stays at 1 and b2 follows at 2.
  TestItem* b2 = Add(list, "B");
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "B"}));
  EXPECT_EQ(list.GetAt(1), b1);
  EXPECT_EQ(list.GetAt(2), b2);
  EXPECT_EQ(b2->GetOwnerList(), &list);

  // Names compare as bytes, as given to the list (the constructors upper-case them).
  for (const char* n : {"AB", "A_", "ZED", "AA"}) Add(list, n);
  // The underscore is 0x5F and B is 0x42, so A_ comes after AB. An ordering that ignored
  // punctuation or followed a locale could place it elsewhere.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "AA", "AB", "A_", "B", "B", "ZED"}));
  // SetName keeps the case it is given, unlike the constructors. The lower-case a is 0x61, above Z
  // at 0x5A, so the item moves from the middle of the list to its end.
  b1->SetName("a", 0);  // a renamed item takes the place of its new name
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "AA", "AB", "A_", "B", "ZED", "a"}));

  // FindByName is exact and finds the first of equal names.
  EXPECT_EQ(list.FindByName("B"), b2);
  EXPECT_EQ(list.FindByName("a"), b1);
  EXPECT_EQ(list.FindByName("b"), nullptr);
  EXPECT_EQ(list.FindByName("A "), nullptr);
  EXPECT_EQ(list.FindByName(""), nullptr);
  Add(list, "B");
  EXPECT_EQ(list.FindByName("B"), b2);
  EXPECT_EQ(list.AddItem(nullptr, 0, 0), 0);
}

TEST_F(ItemListTest, RemoveItemUnlinksTheItemItIsGivenNotTheFirstOfItsName) {
  CTarnCTreeItemList list;
  TestItem* b1 = Add(list, "B");
  TestItem* b2 = Add(list, "B");
  const int before = TestItem::live;
  // Removal hands ownership back to the caller. The item has no owner list from then on, but it
  // stays alive until the returned pointer is reset.
  std::unique_ptr<CTarnCTreeItem> out = list.RemoveItem(b2, 0);
  ASSERT_EQ(out.get(), b2);
  EXPECT_EQ(out->GetOwnerList(), nullptr);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0), b1);
  EXPECT_FALSE(list.Contains(b2));
  out.reset();  // the caller frees what it was handed; the list keeps the other
  EXPECT_EQ(TestItem::live, before - 1);
  EXPECT_EQ(list.FindByName("B"), b1);

  // An item of another list is not taken.
  CTarnCTreeItemList other;
  TestItem* c = Add(other, "B");
  // The search goes by pointer and not by name. This list holds a B of its own, yet the B of the
  // other list gives null, and both lists keep their single item.
  EXPECT_EQ(list.RemoveItem(c, 1), nullptr);
  EXPECT_EQ(other.GetCount(), 1);
  EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(ItemListTest, InsertIntoTreeShowsEachItemAsTheLayerReadsItBack) {
  CTarnCTreeItemList list;
  TestItem* qor = Add(list, "QOR1");
  TestItem* ent = Add(list, "ENT1", true);
  TestItem* tabbed = Add(list, "AGENT");
  // The length is given because the text has a NUL inside: 21 characters up to the end of PRIMARY,
  // then the NUL and the x make 23. A plain C string would stop at 21.
  tabbed->SetDisplayText(std::string("AGENT\tRunning\tPRIMARY\0x", 23));
  const int32_t stops[] = {80, 160};
  ASSERT_EQ(tabbed->SetTabStops(2, 4, stops), 1);
  qor->SetNodeStyle(vzk::tctree::kTcNodeEmphasis);

  ASSERT_EQ(list.InsertIntoTree(&tree_, nullptr, 1), 1);
  EXPECT_EQ(list.IsShown(), 1);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(list.GetLastErrorCode(), 0);
  // The stops were set on one item, but they belong to the whole control, so they are read back
  // from the tree.
  EXPECT_EQ(tree_.TabStops(), (std::vector<int>{80, 160}));
  ASSERT_EQ(tree_.NodeCount(), 3);
  for (CTarnCTreeItem* item : list) {
    TcNode* n = item->GetNode();
    ASSERT_NE(n, nullptr) << item->NamePtr();
    // The node carries a pointer to its item, and the item holds its node. Both links must agree,
    // since one is followed from the control and the other from the list.
    EXPECT_EQ(tree_.UserPointer(n), item);
    EXPECT_EQ(TcTree::NodeText(n), item->NodeText());
    EXPECT_EQ(TcTree::BitmapSetOf(n), item->GetBitmapIndex());
    EXPECT_GE(item->GetBitmapIndex(), 0);
    EXPECT_EQ(TcTree::StyleOf(n), item == qor ? 0xC0u : 0u);
    // When a whole list is inserted, the parent mark depends on the kind of item: an entity gets
    // none. An item appended singly to a shown list is marked whatever its kind.
    EXPECT_EQ(TcTree::IsParentNode(n), item != ent) << item->NamePtr();
  }
  // The display text goes whole, its tabs and what follows a NUL too.
  EXPECT_EQ(TcTree::NodeText(tabbed->GetNode()).size(), 23u);
  EXPECT_EQ(NodeTexts(tree_, nullptr), (std::vector<std::string>{tabbed->NodeText(), "ENT1", "QOR1"}));
}

TEST_F(ItemListTest, RemoveFromTreeCollapsesEveryShownItemAndDeletesTheParentsChildren) {
  server_.children["QOR1"] = {"AGENT1", "AGENT2"};
  server_.children["AGENT1"] = {"ENT1"};
  // Both settings must empty the tree. They differ in what happens to the loaded child lists: 0
  // keeps them unshown, 1 frees them.
  for (int deleteChildren : {0, 1}) {
    CTarnCTreeItemList list;
    TestItem* qor = Add(list, "QOR1");
    Add(list, "QOR2");
    ASSERT_EQ(list.InsertIntoTree(&tree_, nullptr, 0), 1);
    ASSERT_EQ(qor->Expand("QOR1", qor->GetNode()), 1);
    CTarnCTreeItem* agent = qor->GetChildList()->FindByName("AGENT1");
    ASSERT_EQ(agent->Expand("AGENT1", agent->GetNode()), 1);
    // The five nodes are QOR1, QOR2, AGENT1, AGENT2 and ENT1, so the removal has to work through
    // three levels.
    ASSERT_EQ(tree_.NodeCount(), 5);

    ASSERT_EQ(list.RemoveFromTree(&tree_, nullptr, deleteChildren), 1);
    EXPECT_EQ(tree_.NodeCount(), 0);
    EXPECT_EQ(list.IsShown(), 0);
    for (CTarnCTreeItem* item : list) EXPECT_EQ(item->GetNode(), nullptr);
    // With 1 the child list is gone and AGENT1 with it, so the agent pointer may be read only in
    // the other branch.
    if (deleteChildren != 0) {
      EXPECT_EQ(qor->GetChildList(), nullptr);
    } else {
      ASSERT_NE(qor->GetChildList(), nullptr);
      EXPECT_EQ(qor->GetChildList()->IsShown(), 0);
      // Kept items must lose their node pointers on every level, because the nodes they pointed to
      // have been deleted. A later insertion gives them new ones.
      EXPECT_EQ(agent->GetNode(), nullptr);
      EXPECT_EQ(agent->GetChildList()->IsShown(), 0);
    }
    tree_.DeleteAll();
  }
}

TEST_F(ItemListTest, AnItemAddedToAnUnshownListInsertsTheUnshownListsAboveItTopDown) {
  // DOMAIN (shown, a root) > QOR1 (its list not shown) > AGENT1 (its list not shown, empty).
  CTarnCTreeItemList roots;
  TestItem* domain = Add(roots, "DOMAIN");
  ASSERT_EQ(roots.InsertIntoTree(&tree_, nullptr, 0), 1);
  auto qorList = std::make_unique<CTarnCTreeItemList>(domain);
  // The raw pointers are taken before the moves, since the unique_ptrs are empty afterwards. Each
  // list is built with the item it belongs to, and that link is what leads upwards from AGENT1 to
  // DOMAIN.
  CTarnCTreeItemList* ql = qorList.get();
  domain->SetChildList(std::move(qorList));
  auto qorItem = std::make_unique<TestItem>(&server_, "QOR1", 810, 811, 0, &tree_, domain);
  TestItem* qor = qorItem.get();
  ql->AddItem(std::move(qorItem), 0, 0);
  auto agentList = std::make_unique<CTarnCTreeItemList>(qor);
  CTarnCTreeItemList* al = agentList.get();
  qor->SetChildList(std::move(agentList));

  auto agentItem = std::make_unique<TestItem>(&server_, "AGENT1", 812, 813, 0, &tree_, qor, true);
  TestItem* agent = agentItem.get();
  // Only this call asks for a node. AGENT1 can have one only below QOR1, which has none yet, so
  // QOR1's list goes in under DOMAIN first and AGENT1's own list after it.
  ASSERT_EQ(al->AddItem(std::move(agentItem), 1, 0), 1);
  EXPECT_EQ(ql->IsShown(), 1);
  EXPECT_EQ(al->IsShown(), 1);
  ASSERT_NE(qor->GetNode(), nullptr);
  EXPECT_EQ(TcTree::ParentOf(qor->GetNode()), domain->GetNode());
  ASSERT_NE(agent->GetNode(), nullptr);
  EXPECT_EQ(TcTree::ParentOf(agent->GetNode()), qor->GetNode());
  // Appended: a parent mark whatever its kind.
  EXPECT_TRUE(TcTree::IsParentNode(agent->GetNode()));
  EXPECT_EQ(tree_.NodeCount(), 3);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(ItemListTest, AShownItemGoesBeforeItsRightSiblingOrIsAppendedAsAParent) {
  CTarnCTreeItemList list;
  Add(list, "ALPHA");
  Add(list, "DELTA", true);
  ASSERT_EQ(list.InsertIntoTree(&tree_, nullptr, 0), 1);

  // BETA sorts before DELTA, which already has a node, so its node goes in front of that one. The
  // second BETA also lands before DELTA, and OMEGA has no right sibling and is appended.
  TestItem* beta = Add(list, "BETA", true, 1);
  TestItem* beta2 = Add(list, "BETA", false, 1);
  TestItem* omega = Add(list, "OMEGA", true, 1);
  EXPECT_EQ(NodeTexts(tree_, nullptr), (std::vector<std::string>{"ALPHA", "BETA", "BETA", "DELTA", "OMEGA"}));
  // The place in the control must match the place in the list, also for the two equal names, which
  // the texts alone cannot tell apart. The sibling check below settles their order.
  EXPECT_EQ(NodeTexts(tree_, nullptr), Names(list));
  EXPECT_EQ(tree_.NextSibling(beta->GetNode()), beta2->GetNode());
  EXPECT_FALSE(TcTree::IsParentNode(beta2->GetNode()));  // placed before a sibling: no mark
  EXPECT_TRUE(TcTree::IsParentNode(omega->GetNode()));   // appended: marked, an entity too
  for (TestItem* t : {beta, beta2, omega}) {
    EXPECT_EQ(tree_.UserPointer(t->GetNode()), t);
    EXPECT_EQ(TcTree::BitmapSetOf(t->GetNode()), t->GetBitmapIndex());
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

// A known code maps to its own text and to the number without its sign, so -7 gives 7. The codes
// -4, -6, -15, 1 and -1000 have no text of their own and all give 15.
TEST_F(ItemListTest, ShowTreeErrorGivesEachCodeItsText) {
  const struct {
    int code;
    const char* text;  // nullptr: nothing shown
    int number;
  } cases[] = {
      {0, nullptr, 0},
      {-1, "ERROR: Memory allocation failure.", 1},
      {-2, "ERROR: Level limit exceeded.", 2},
      {-3, "ERROR: The number of nodes supported has been exeeded.", 3},
      {-4, "ERROR: Invalid error code.", 15},
      {-5, "ERROR: Given parent node is invalid.", 5},
      {-6, "ERROR: Invalid error code.", 15},
      {-7, "ERROR: Index is invalid.", 7},
      {-8, "ERROR: Multi selection style only.", 8},
      {-9, "ERROR: Invalid parameter.", 9},
      {-10, "ERROR: Invalid node/item definition index.", 10},
      {-11, "ERROR: No text available.", 11},
      {-12, "ERROR: Too many bitmap spaces.", 12},
      {-13, "ERROR: Bitmap definition failed.", 13},
      {-14, "ERROR: Control only excepts root nodes for virtual list.", 14},
      {-15, "ERROR: Invalid error code.", 15},
      {1, "ERROR: Invalid error code.", 15},
      {-1000, "ERROR: Invalid error code.", 15},
  };
  QWidget host;
  auto* tree = new TcTree(&host);
  host.show();
  // A widget gets the keyboard focus only in an active window, so without this wait the focus
  // check below could fail for reasons outside the list.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  for (const auto& c : cases) {
    CTarnCTreeItemList list;
    auto item = std::make_unique<TestItem>(&server_, "ONE", 808, 809, 0, tree, nullptr);
    list.AddItem(std::move(item), 0, 0);
    ui_.boxes.clear();
    // The hook makes one kind of control call return the code under test and lets the others
    // through. It refers to the loop's locals, so it is taken off before the iteration ends.
    tree->SetFaultHook([&](int ordinal) { return ordinal == 33 ? c.code : 0; });
    // The focus is dropped first, so that finding it on the tree afterwards shows that the error
    // box gave it back.
    tree->clearFocus();
    // The result is 1 even when the control refuses the nodes. The failure shows only in the last
    // error code, in the box and in the items' missing nodes.
    EXPECT_EQ(list.InsertIntoTree(tree, nullptr, 0), 1);
    EXPECT_EQ(list.GetLastErrorCode(), c.code);
    EXPECT_EQ(list.GetAt(0)->GetNode() == nullptr, c.code != 0);
    if (c.text == nullptr) {
      EXPECT_TRUE(ui_.boxes.empty()) << c.code;
    } else {
      ASSERT_EQ(ui_.boxes.size(), 1u) << c.code;
      EXPECT_EQ(ui_.boxes[0].text, c.text) << c.code;
      EXPECT_TRUE(tree->hasFocus()) << c.code;  // the tree takes the focus back
    }
    ui_.boxes.clear();
    // The list remembers its last code, so the same text can be shown again without a new failure.
    // Code 0 shows nothing and returns 0.
    EXPECT_EQ(list.ShowTreeError(), c.number) << c.code;
    EXPECT_EQ(ui_.boxes.size(), c.text != nullptr ? 1u : 0u);
    tree->SetFaultHook({});
    tree->DeleteAll();
  }

  // Real failures of the control: a parent node of another tree, a bitmap set it never gave.
  TcTree other;
  TcDefs stray(1);
  stray.SetText(0, "x");
  ASSERT_EQ(other.InsertChildren(nullptr, 1, stray), 0);
  CTarnCTreeItemList list;
  list.AddItem(std::make_unique<TestItem>(&server_, "ONE", 808, 809, 0, tree, nullptr), 0, 0);
  ui_.boxes.clear();
  // The node exists, but in the other tree, so the control itself answers with the invalid parent
  // error and no hook is involved.
  list.InsertIntoTree(tree, stray.NodeOf(0), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "ERROR: Given parent node is invalid.");
  CTarnCTreeItemList unknownSet;
  // The index 99 is passed as a ready-made bitmap set, so the item loads nothing of its own. This
  // control did not hand out that set, and the insertion fails on it.
  unknownSet.AddItem(std::make_unique<TestItem>(&server_, "TWO", 808, 809, 0, tree, nullptr, false, 99), 0, 0);
  unknownSet.InsertIntoTree(tree, nullptr, 0);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].text, "ERROR: Index is invalid.");
  EXPECT_EQ(tree->NodeCount(), 0);
}

TEST_F(ItemListTest, WithoutADefinitionArrayNothingIsInsertedAndOutOfMemoryIsShown) {
  CTarnCTreeItemList list;
  Add(list, "ONE");
  tree_.SetFaultHook([](int ordinal) { return ordinal == 133 ? vzk::tctree::kTcNoMemory : 0; });
  // Here the result is 0, unlike an error from the insertion itself, which still gives 1. The
  // failure comes earlier, before there are any definitions to pass to the control.
  EXPECT_EQ(list.InsertIntoTree(&tree_, nullptr, 0), 0);
  EXPECT_EQ(tree_.NodeCount(), 0);
  TestItem* two = Make("TWO").release();
  // AddItem reports failure but has already taken the item, so the caller must not free it. The
  // raw pointer stays good because the list still owns it.
  EXPECT_EQ(list.AddItem(std::unique_ptr<CTarnCTreeItem>(two), 1, 0), 0);
  EXPECT_TRUE(list.Contains(two));  // kept in the list without a node
  EXPECT_EQ(two->GetNode(), nullptr);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "Out of memory.");
  EXPECT_EQ(ui_.boxes[1].text, "Out of memory.");
}

TEST_F(ItemListTest, AnEmptyListShowsNoItemsToDisplayOnlyWhenAsked) {
  CTarnCTreeItemList list;
  EXPECT_EQ(list.InsertIntoTree(&tree_, nullptr, 0), 1);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(list.InsertIntoTree(&tree_, nullptr, 1), 1);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "No items to display");
  // The call succeeds with no items, but an empty list does not count as shown, since it has put
  // no node into the tree.
  EXPECT_EQ(list.IsShown(), 0);
}

// The current node after an item is removed from the tree, for each place of the item.
TEST(ItemListRemoval, RemovingAnItemFromTheTreeMovesTheCurrentNodeAndFocusesTheTree) {
  // The replacement is looked for in a fixed order: next sibling, then previous sibling, then
  // parent. Removing B from A, B, C makes C current, removing C makes B current, and removing the
  // lone A leaves PARENT.
  const struct {
    std::vector<std::string> children;
    std::string removed;
    std::string current;  // the text of the current node after
  } cases[] = {
      {{"A", "B", "C"}, "B", "C"},  // next sibling
      {{"A", "B", "C"}, "C", "B"},  // previous sibling
      {{"A"}, "A", "PARENT"},       // the parent
  };
  testkit::UiRecorder ui;
  Server server;
  for (const auto& c : cases) {
    server.children["PARENT"] = c.children;
    server.children[c.removed] = {"GRANDCHILD"};
    admin_test::TreeHost host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto parentItem = std::make_unique<TestItem>(&server, "PARENT", 808, 809, 0, host.tree, nullptr);
    TestItem* parent = parentItem.get();
    host.roots.AddItem(std::move(parentItem), 1, 0);
    ASSERT_EQ(parent->Expand("PARENT", parent->GetNode()), 1);
    CTarnCTreeItem* victim = parent->GetChildList()->FindByName(c.removed);
    // The item is opened so that it has a node below it. Removing it must then take two nodes
    // away, and its child list must be freed as well.
    ASSERT_EQ(victim->Expand(c.removed, victim->GetNode()), 1);
    ASSERT_NE(victim->GetChildList(), nullptr);
    host.tree->MakeCurrent(victim->GetNode());
    host.tree->clearFocus();
    const int nodes = host.tree->NodeCount();

    std::unique_ptr<CTarnCTreeItem> out = parent->GetChildList()->RemoveItem(victim, 1);
    ASSERT_EQ(out.get(), victim);
    EXPECT_EQ(TcTree::NodeText(host.tree->CurrentNode()), c.current) << c.removed;
    EXPECT_TRUE(host.tree->hasFocus());
    // For the first case the tree holds PARENT, A, B, C and GRANDCHILD, five nodes, and three are
    // left.
    EXPECT_EQ(host.tree->NodeCount(), nodes - 2);  // its node and its child's
    EXPECT_EQ(out->GetNode(), nullptr);
    EXPECT_EQ(out->GetChildList(), nullptr);
    EXPECT_EQ(parent->GetChildList()->GetCount(), static_cast<int>(c.children.size()) - 1);
  }
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
