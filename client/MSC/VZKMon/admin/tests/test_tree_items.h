#pragma once
// Item classes of the tests' own, and a host of a tree as the console's bars and pages are:
// a dialog of a table with one tree control whose notifications open, close and show the
// menus of the items, and whose command route hands menu commands to the notified item.
#include <gtest/gtest.h>

#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vzk/tctree/tctree.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/message.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item.h"
#include "vzkmon/tree_item_list.h"

namespace admin_test {

using vzk::tctree::TcNode;
using vzk::tctree::TcNotification;
using vzk::tctree::TcTree;

// What a test item's server holds: the children's names of each item and the items whose
// load fails after the first child was made.
struct Server {
  std::map<std::string, std::vector<std::string>> children;
  std::map<std::string, int> loads;  // LoadChildren calls by item name
  std::vector<std::string> failing;
  std::vector<std::pair<std::string, uint32_t>> commands;  // OnCommand calls
};

// A node class of the tests: its children come from the server, named and made of the same
// class; entity items are leaves; the Delete command removes the item and hands it to the
// tree's host to be freed.
class TestItem : public CTarnCTreeItem {
 public:
  static inline int live = 0;

  TestItem() { ++live; }
  TestItem(Server* server, const std::string& name, uint16_t idA, uint16_t idB, int32_t menu, TcTree* window,
           CTarnCTreeItem* parent, bool entity = false, int32_t bitmapIndex = -1)
      : CTarnCTreeItem(name, idA, idB, menu, nullptr, 7, 5000, window, parent, 42, bitmapIndex),
        server_(server),
        entity_(entity) {
    ++live;
  }
  TestItem(Server* server, const std::string& name, uint16_t idA, uint16_t idB, int32_t menu, CTarnTCTree* tree,
           CTarnCTreeItem* parent, bool entity, int32_t bitmapIndex)
      : CTarnCTreeItem(name, idA, idB, menu, nullptr, 7, 5000, tree, parent, 42, bitmapIndex),
        server_(server),
        entity_(entity) {
    ++live;
  }
  ~TestItem() override { --live; }

  int LoadChildren(const std::string&, TcNode*) override {
    ++server_->loads[NamePtr()];
    auto list = std::make_unique<CTarnCTreeItemList>(this);
    CTarnCTreeItemList* raw = list.get();
    SetChildList(std::move(list));
    for (const std::string& child : server_->children[NamePtr()]) {
      const bool leaf = child.rfind("ENT", 0) == 0;
      raw->AddItem(std::make_unique<TestItem>(server_, child, GetBitmapIdA(), GetBitmapIdB(), GetMenuId(),
                                              GetTreeWindow(), this, leaf, GetBitmapIndex()),
                   0, 0);
      if (std::find(server_->failing.begin(), server_->failing.end(), NamePtr()) != server_->failing.end()) return 0;
    }
    return 1;
  }

  int OnCommand(uint32_t id) override {
    server_->commands.emplace_back(NamePtr(), id);
    if (id != kTarnCmdDelete) return 1;
    CTarnItemsToFree::Post(GetOwnerList()->RemoveItem(this, 1));
    // The item is still whole here: it is freed once this command has returned.
    server_->commands.emplace_back(NamePtr(), 0);
    return 1;
  }

  int IsEntity() override { return entity_ ? 1 : 0; }

 private:
  Server* server_ = nullptr;
  bool entity_ = false;
};

inline constexpr int kTreeId = 9020;

// A dialog of a table with one tree control, and the root list of its items.
class TreeHost : public vzk::ui::Dialog {
 public:
  // The size in dialog units; the tree fills it but for a margin of 4.
  explicit TreeHost(uint32_t treeStyle = 0x2400, int cx = 200, int cy = 160)
      : vzk::ui::Dialog(Def(treeStyle, cx, cy)) {
    tree = dynamic_cast<TcTree*>(Item(kTreeId));
    for (uint32_t msg : {vzk::tctree::kTcNotifySelect, vzk::tctree::kTcNotifyOpen, vzk::tctree::kTcNotifyRightButton})
      vzk::ui::SetMessageHandler(this, msg, [this, msg](intptr_t w, intptr_t l) { return OnNotify(msg, w, l); });
    // Menu commands reach the item of the node last notified.
    OnCommandRange(40001, 50255, [this](uint32_t id) {
      if (auto* item = ItemOf(tree->NotifiedNode())) item->OnCommand(id);
    });
  }

  static vzk::ui::DialogDef Def(uint32_t treeStyle, int cx, int cy) {
    TcTree::RegisterWindowClass();
    vzk::ui::DialogDef d;
    d.id = 990;
    d.caption = "Tree";
    d.cx = cx;
    d.cy = cy;
    d.controls = {vzk::ui::ControlDef::Custom(kTreeId, "TCTREE", 4, 4, cx - 8, cy - 8, treeStyle)};
    return d;
  }

  CTarnCTreeItem* ItemOf(TcNode* node) const { return static_cast<CTarnCTreeItem*>(tree->UserPointer(node)); }

  struct Note {
    uint32_t msg;
    intptr_t wParam;
    TcNode* node;
    std::string text;
  };
  std::vector<Note> notes;
  TcTree* tree = nullptr;
  CTarnCTreeItemList roots;

 private:
  intptr_t OnNotify(uint32_t msg, intptr_t w, intptr_t l) {
    const auto* rec = reinterpret_cast<const TcNotification*>(l);
    notes.push_back({msg, w, TcTree::NodeOf(rec), rec != nullptr ? rec->text : ""});
    TcNode* node = TcTree::NodeOf(rec);
    CTarnCTreeItem* item = ItemOf(node);
    if (msg == vzk::tctree::kTcNotifySelect && tree->IsSelectToggling())
      vzk::ui::SendMessage(this, vzk::tctree::kTcNotifyOpen, w, l);
    if (item == nullptr) return 0;
    if (msg == vzk::tctree::kTcNotifyOpen) {
      if (tree->IsNotifiedNodeOpen()) item->Collapse(node, 0);
      else item->Expand(rec->text, node);
    } else if (msg == vzk::tctree::kTcNotifyRightButton) {
      item->ShowContextMenu(node, rec, this, rec->text);
    }
    return 0;
  }
};

}  // namespace admin_test
