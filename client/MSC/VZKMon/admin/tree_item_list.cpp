/*
 * Keeps the children of one tree item sorted by section and name, owns them, and mirrors them as
 * nodes of the tree control. Items added without being shown wait in a second list until Settle
 * merges them, so a long load costs one sort instead of a search for each item. Each entry carries
 * its own copy of the name as sort key, which is why a renamed item has to pass through Rename.
 * Inserting gives the items their nodes and removing clears them, and error codes from the control
 * end up in a message box.
 */
#include "vzkmon/tree_item_list.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "vzk/ui/notifier.h"
#include "vzkmon/tree_item.h"

using vzk::tctree::TcDefs;
using vzk::tctree::TcNode;
using vzk::tctree::TcTree;

namespace {

// The texts of the control's codes, by the code's size; 4 and 6 have none.
constexpr const char* kCodeTexts[] = {
    nullptr,
    "ERROR: Memory allocation failure.",
    "ERROR: Level limit exceeded.",
    "ERROR: The number of nodes supported has been exeeded.",
    nullptr,
    "ERROR: Given parent node is invalid.",
    nullptr,
    "ERROR: Index is invalid.",
    "ERROR: Multi selection style only.",
    "ERROR: Invalid parameter.",
    "ERROR: Invalid node/item definition index.",
    "ERROR: No text available.",
    "ERROR: Too many bitmap spaces.",
    "ERROR: Bitmap definition failed.",
    "ERROR: Control only excepts root nodes for virtual list.",
};
// The table has 15 places, 0 to 14, so the lowest known code is -14 and the text for invalid codes
// gets number 15.
constexpr int kLastCode = static_cast<int>(std::size(kCodeTexts)) - 1;
constexpr const char* kInvalidCode = "ERROR: Invalid error code.";
// The number of the invalid-code text; a known code's text is numbered by the code's size.
constexpr int kInvalidCodeText = kLastCode + 1;

// The range is tested before the table is read. Code -5 finds its text, -4 is in range but has
// none, and -20 or any positive code is unknown.
bool IsKnownCode(int code) { return code < 0 && code >= -kLastCode && kCodeTexts[-code] != nullptr; }

// The section outranks the name: "Z" of section 0 comes before "A" of section 1. Names compare by
// character code, so case matters.
bool KeyLess(int sa, const std::string& a, int sb, const std::string& b) { return sa != sb ? sa < sb : a < b; }
int SectionOf(CTarnCTreeItem* item) { return item->IsEntityQor() != 0 ? 1 : 0; }

// One entry of a definition array: the item's text, bitmap set and the item itself.
void Describe(TcDefs& defs, int i, CTarnCTreeItem* item) {
  defs.SetText(i, item->NodeText());
  defs.SetBitmapSet(i, item->GetBitmapIndex());
  // This pointer is how a notification gets from a node back to its item, so the item must live as
  // long as the node.
  defs.SetUserPointer(i, item);
}

}  // namespace

const char* CTarnTreeErrorText(int code) {
  if (code == 0) return nullptr;
  return IsKnownCode(code) ? kCodeTexts[-code] : kInvalidCode;
}

CTarnCTreeItemList::CTarnCTreeItemList(CTarnCTreeItem* owningItem) : owningItem_(owningItem) {}

// Frees the items without touching the tree, so their nodes have to be taken out beforehand.
CTarnCTreeItemList::~CTarnCTreeItemList() = default;

int CTarnCTreeItemList::SetShown(int flag) {
  shown_ = flag != 0 ? 1 : 0;
  return 1;
}

// A list without an owning item, such as a root list, falls back on the window it last inserted
// into.
TcTree* CTarnCTreeItemList::ErrorWindow() const {
  if (owningItem_ != nullptr && owningItem_->GetTreeWindow() != nullptr) return owningItem_->GetTreeWindow();
  return lastTree_;
}

// Returns 0 when there was no error, otherwise the number of the text shown: code -9 gives 9, an
// unknown code 15.
int CTarnCTreeItemList::ShowTreeError() {
  const char* text = CTarnTreeErrorText(lastError_);
  if (text == nullptr) return 0;
  vzk::ui::MessageBox(ErrorWindow(), text);
  return IsKnownCode(lastError_) ? -lastError_ : kInvalidCodeText;
}

void CTarnCTreeItemList::AfterInsert(TcTree* treeWindow, int code) {
  lastError_ = code;
  ShowTreeError();
  // The message box took the focus, so it is given back to the tree.
  if (code != 0 && treeWindow != nullptr) treeWindow->setFocus();
}

// Can be called from const methods, because it changes only how the items are stored and not which
// ones there are. With A and C listed, adding B and a second A gives A, A, B, C, the new A after
// the old one.
void CTarnCTreeItemList::Settle() const {
  if (added_.empty()) return;
  const auto byName = [](const Entry& a, const Entry& b) { return KeyLess(a.section, a.name, b.section, b.name); };
  std::stable_sort(added_.begin(), added_.end(), byName);
  // Nothing to merge with: the swap moves the sorted items over and leaves the waiting list empty.
  if (items_.empty()) {
    items_.swap(added_);
    return;
  }
  Items merged;
  merged.reserve(items_.size() + added_.size());
  // Of equal names, those already listed come first.
  std::merge(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()),
             std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()),
             std::back_inserter(merged), byName);
  items_.swap(merged);
  added_.clear();
}

int CTarnCTreeItemList::InsertIntoTree(TcTree* treeWindow, TcNode* parentNode, int reportEmpty) {
  if (treeWindow != nullptr) lastTree_ = treeWindow;
  Settle();
  // An empty list counts as success even without a window, and it is not marked as shown.
  if (items_.empty()) {
    if (reportEmpty != 0) vzk::ui::MessageBox(ErrorWindow(), kTarnNoItemsText);
    return 1;
  }
  if (treeWindow == nullptr) return 0;
  shown_ = 1;
  std::unique_ptr<TcDefs> defs = treeWindow->AllocDefs(GetCount());
  if (defs == nullptr) {
    vzk::ui::MessageBox(treeWindow, kTarnOutOfMemoryText);
    return 0;
  }
  // Remembers which item stands at which definition index, so that each node handed back goes to
  // the item it was made for.
  std::vector<CTarnCTreeItem*> order;
  order.reserve(items_.size());
  for (const Entry& e : items_) {
    CTarnCTreeItem* item = e.item.get();
    const int i = static_cast<int>(order.size());
    Describe(*defs, i, item);
    // Items that are not entities are marked as parents; entities are inserted as leaves.
    if (item->IsEntity() == 0) defs->SetParent(i);
    defs->SetStyle(i, item->GetNodeStyle());
    order.push_back(item);
  }
  const int code = treeWindow->InsertChildren(parentNode, defs->size(), *defs);
  for (size_t i = 0; i < order.size(); ++i) order[i]->SetNode(defs->NodeOf(static_cast<int>(i)));
  AfterInsert(treeWindow, code);
  return 1;
}

// Works from the bottom up: each item first collapses its own children, then forgets its node, and
// one call finally deletes all nodes under the parent. The items stay in this list, ready to be
// inserted again.
int CTarnCTreeItemList::RemoveFromTree(TcTree* treeWindow, TcNode* parentNode, int deleteChildren) {
  Settle();
  for (const Entry& e : items_) {
    CTarnCTreeItem* item = e.item.get();
    if (item->GetNode() == nullptr) continue;
    item->Collapse(item->GetNode(), deleteChildren);
    item->SetNode(nullptr);
  }
  if (treeWindow != nullptr) treeWindow->DeleteChildren(parentNode);
  shown_ = 0;
  return 1;
}

CTarnCTreeItem* CTarnCTreeItemList::FindByName(const std::string& name) const {
  Settle();
  // The order is by section first, so one name needs a search in each. An item of section 0 wins
  // over one of the same name in section 1.
  for (const int section : {0, 1}) {
    const auto it = std::lower_bound(items_.begin(), items_.end(), name, [section](const Entry& e, const std::string& n) {
      return KeyLess(e.section, e.name, section, n);
    });
    // The search stops at the first entry that is not less, which may be a different name or
    // section, so both are compared again.
    if (it != items_.end() && it->section == section && it->name == name) return it->item.get();
  }
  return nullptr;
}

CTarnCTreeItem* CTarnCTreeItemList::GetAt(int i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  Settle();
  return items_[static_cast<size_t>(i)].item.get();
}

// The name is passed separately because Rename has to search under the old one. Several items can
// share a name, so the run of equal entries is walked until the pointer itself matches.
CTarnCTreeItemList::Items::iterator CTarnCTreeItemList::Find(const CTarnCTreeItem* item, const std::string& name) const {
  Settle();
  const int section = SectionOf(const_cast<CTarnCTreeItem*>(item));
  auto it = std::lower_bound(items_.begin(), items_.end(), name, [section](const Entry& e, const std::string& n) {
    return KeyLess(e.section, e.name, section, n);
  });
  for (; it != items_.end() && it->section == section && it->name == name; ++it)
    if (it->item.get() == item) return it;
  return items_.end();
}

bool CTarnCTreeItemList::Contains(const CTarnCTreeItem* item) const {
  return item != nullptr && Find(item, item->NamePtr()) != items_.end();
}

void CTarnCTreeItemList::Rename(CTarnCTreeItem* item, const std::string& oldName) {
  const auto it = Find(item, oldName);
  if (it == items_.end()) return;
  // The entry is moved out before the erase, which keeps the item alive while it changes place. It
  // goes in after the items that already have the new name. Only the list is reordered; no node is
  // moved.
  Entry e = std::move(*it);
  items_.erase(it);
  e.name = item->NamePtr();
  const auto at = std::upper_bound(items_.begin(), items_.end(), e, [](const Entry& n, const Entry& x) {
    return KeyLess(n.section, n.name, x.section, x.name);
  });
  items_.insert(at, std::move(e));
}

int CTarnCTreeItemList::AddItem(std::unique_ptr<CTarnCTreeItem> item, int show, int reportEmpty) {
  // The list owns the item from here on. With show 0 it only joins the waiting items; otherwise it
  // is placed at once and given a node.
  if (item == nullptr) return 0;
  item->SetOwnerList(this);

  if (show != 0 && shown_ == 0 && owningItem_ != nullptr) {
    // This list and the unshown lists above it, bottom up; each has an owning item whose
    // node its items go under.
    std::vector<CTarnCTreeItemList*> chain{this};
    // Climbs until it meets a list that is already shown or one without an owning item.
    for (CTarnCTreeItemList* l = this;;) {
      CTarnCTreeItemList* up = l->owningItem_->GetOwnerList();
      if (up == nullptr || up->shown_ != 0 || up->owningItem_ == nullptr) break;
      chain.push_back(up);
      l = up;
    }
    // Goes from the top down, because the items of a list need the node of their owner, and that
    // node exists only once the list above has been inserted.
    for (auto l = chain.rbegin(); l != chain.rend(); ++l) {
      // Inserting an empty list returns without marking it, so the mark is also set here.
      CTarnCTreeItem* owner = (*l)->owningItem_;
      (*l)->InsertIntoTree(owner->GetTreeWindow(), owner->GetNode(), reportEmpty);
      (*l)->shown_ = 1;
    }
  }

  if (show == 0) {
    // Placed by name when the order is next needed.
    std::string name = item->NamePtr();
    // Worked out before the item is moved into its entry, after which this pointer is null.
    const int section = SectionOf(item.get());
    added_.push_back({std::move(name), std::move(item), section});
    return 1;
  }
  // After every item of the same name: the first whose name is greater is the sibling.
  Settle();
  const int section = SectionOf(item.get());
  const auto at = std::upper_bound(items_.begin(), items_.end(), item->NamePtr(),
                                   [section](const std::string& n, const Entry& x) {
                                     return KeyLess(section, n, x.section, x.name);
                                   });
  // With B and D listed, a new C gets D as sibling and goes before it; a second D finds no greater
  // name and goes to the end.
  CTarnCTreeItem* sibling = at != items_.end() ? at->item.get() : nullptr;
  // Ownership passes to the entry in the next statement, so a plain pointer is kept for the steps
  // that follow.
  CTarnCTreeItem* placed = item.get();
  items_.insert(at, Entry{placed->NamePtr(), std::move(item), section});
  return ShowNewItem(placed, sibling);
}

// Gives one placed item its node, before the sibling or else last under its parent. An item with
// no window of its own uses the owning item's; with neither, being in the list is enough and the
// result is 1.
int CTarnCTreeItemList::ShowNewItem(CTarnCTreeItem* item, CTarnCTreeItem* sibling) {
  TcTree* tree = item->GetTreeWindow();
  if (tree == nullptr && owningItem_ != nullptr) tree = owningItem_->GetTreeWindow();
  if (tree == nullptr) return 1;
  lastTree_ = tree;
  std::unique_ptr<TcDefs> defs = tree->AllocDefs(1);
  if (defs == nullptr) {
    vzk::ui::MessageBox(tree, kTarnOutOfMemoryText);
    return 0;
  }
  Describe(*defs, 0, item);
  int code;
  if (sibling != nullptr) {
    code = tree->InsertBefore(sibling->GetNode(), *defs);
  } else {
    defs->SetParent(0);
    // Under the item whose children these are (an entity of a QOR group keeps its agent as
    // its parent item).
    CTarnCTreeItem* parent = owningItem_ != nullptr ? owningItem_ : item->GetParentItem();
    code = tree->InsertChildren(parent != nullptr ? parent->GetNode() : nullptr, 1, *defs);
  }
  item->SetNode(defs->NodeOf(0));
  AfterInsert(tree, code);
  return 1;
}

// Hands ownership to the caller, or returns null if the item is not in this list. With
// removeFromTree 0 the node and the children are left as they are.
std::unique_ptr<CTarnCTreeItem> CTarnCTreeItemList::RemoveItem(CTarnCTreeItem* item, int removeFromTree) {
  if (item == nullptr) return nullptr;
  const auto it = Find(item, item->NamePtr());
  if (it == items_.end()) return nullptr;
  TcTree* tree = item->GetTreeWindow();
  if (removeFromTree != 0) {
    if (tree != nullptr && item->GetNode() != nullptr) {
      // The selection moves to the next sibling, else the previous one, else the parent, and does
      // so before the node is deleted, while its neighbours can still be looked up.
      TcNode* next = tree->NextSibling(item->GetNode());
      if (next == nullptr) next = tree->PreviousSibling(item->GetNode());
      if (next == nullptr && item->GetParentItem() != nullptr) next = item->GetParentItem()->GetNode();
      if (next != nullptr) {
        tree->MakeCurrent(next);
        tree->CurrentChanged();
        tree->setFocus();
      }
      tree->DeleteNode(item->GetNode());
    }
    item->SetNode(nullptr);
    item->SetChildList(nullptr);
  }
  // Taken out of the entry first, since erasing the entry would otherwise destroy the item.
  std::unique_ptr<CTarnCTreeItem> out = std::move(it->item);
  items_.erase(it);
  // Cleared so that a later SetName does not call back into a list that no longer holds the item.
  out->SetOwnerList(nullptr);
  return out;
}
