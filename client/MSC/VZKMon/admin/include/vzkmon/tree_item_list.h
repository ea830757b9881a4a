#pragma once
// The children of one administration item (or the roots of a tree's host): kept sorted by
// name (the QOR groups of an agent after its own entities), an item of a name already there going after it, and put into the tree control and
// taken out of it as a whole or one by one. The list owns its items.
#include <QPointer>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "vzk/tctree/tctree.h"
#include "vzk/ui/runtime_class.h"

class CTarnCTreeItem;

inline constexpr const char* kTarnNoItemsText = "No items to display";
inline constexpr const char* kTarnOutOfMemoryText = "Out of memory.";

// The text of a tree control's result code ("ERROR: ..."); nullptr for 0.
const char* CTarnTreeErrorText(int code);

class CTarnCTreeItemList : public vzk::ui::Object {
  // An item with its name as the list placed it by (kept beside it so that the order is
  // found without reaching into the items).
  struct Entry {
    std::string name;
    std::unique_ptr<CTarnCTreeItem> item;
    int section = 0;  // QOR groups (1) come after every other item (0)
  };
  using Items = std::vector<Entry>;

 public:
  // owningItem: the item whose children these are; none for a root list.
  explicit CTarnCTreeItemList(CTarnCTreeItem* owningItem = nullptr);
  // Deletes every item (their nodes stay in the control).
  ~CTarnCTreeItemList() override;
  CTarnCTreeItemList(const CTarnCTreeItemList&) = delete;
  CTarnCTreeItemList& operator=(const CTarnCTreeItemList&) = delete;

  virtual int SetShown(int flag);
  virtual int IsShown() const { return shown_; }
  // Inserts a node for every item, in list order, as the last children of parentNode (null:
  // roots): the item's text, its bitmap set, the item as user pointer, a parent mark unless
  // the item is an entity, and its node style. An empty list shows "No items to display"
  // when reportEmpty is set. 0 when the control gives no definition array ("Out of
  // memory."); a control error is shown and leaves the items in the list.
  virtual int InsertIntoTree(vzk::tctree::TcTree* treeWindow, vzk::tctree::TcNode* parentNode, int reportEmpty);
  // Collapses each shown item (deleteChildren passed on), forgets the nodes and deletes
  // every child of parentNode in the control (null: every node).
  virtual int RemoveFromTree(vzk::tctree::TcTree* treeWindow, vzk::tctree::TcNode* parentNode, int deleteChildren);
  // Shows the text of the last control code in a message box; the text's number (0 for
  // code 0, which shows nothing).
  virtual int ShowTreeError();
  // The first item whose name is exactly name (bytes compared), or null.
  virtual CTarnCTreeItem* FindByName(const std::string& name) const;
  // Takes the item into the list by name. With show set, lists above that are not shown
  // are inserted first (top down) and the item gets its node: before its right sibling's,
  // or as the last child of its parent item's node (a root without one), marked as a
  // parent. 0 when the control gives no definition array ("Out of memory."; the item stays
  // in the list without a node) or for no item.
  virtual int AddItem(std::unique_ptr<CTarnCTreeItem> item, int show, int reportEmpty);
  // Takes that item (by identity) out of the list and hands it to the caller; null when it
  // is not in the list. With removeFromTree the control's current node moves to its next
  // sibling, else the previous one, else its parent item's node, the tree gets the focus,
  // and the item's node and child list are deleted.
  virtual std::unique_ptr<CTarnCTreeItem> RemoveItem(CTarnCTreeItem* item, int removeFromTree);

  CTarnCTreeItem* GetParentItem() const { return owningItem_; }
  int GetCount() const { return static_cast<int>(items_.size() + added_.size()); }
  bool IsEmpty() const { return GetCount() == 0; }
  // The item at position i of the list order (a walk), or null.
  CTarnCTreeItem* GetAt(int i) const;
  bool Contains(const CTarnCTreeItem* item) const;
  // The last code the control returned to an insertion.
  int GetLastErrorCode() const { return lastError_; }

  // The items in list order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CTarnCTreeItem*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = CTarnCTreeItem*;
    const_iterator() = default;
    explicit const_iterator(Items::const_iterator it) : it_(it) {}
    CTarnCTreeItem* operator*() const { return it_->item.get(); }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++it_;
      return old;
    }
    bool operator==(const const_iterator& o) const { return it_ == o.it_; }

   private:
    Items::const_iterator it_;
  };
  // Adding or removing items invalidates the iterators.
  const_iterator begin() const {
    Settle();
    return const_iterator(items_.begin());
  }
  const_iterator end() const {
    Settle();
    return const_iterator(items_.end());
  }

 private:
  friend class CTarnCTreeItem;
  // An item of the list was renamed: its place follows its new name.
  void Rename(CTarnCTreeItem* item, const std::string& oldName);
  Items::iterator Find(const CTarnCTreeItem* item, const std::string& name) const;
  // Items added without a node wait in added_ (in the order added) until the order is
  // next needed: then they are sorted and merged in at once, after the equal names there.
  void Settle() const;
  // Makes the node of the item just placed, before sibling (null: appended).
  int ShowNewItem(CTarnCTreeItem* item, CTarnCTreeItem* sibling);
  // The window that message boxes and the focus go to.
  vzk::tctree::TcTree* ErrorWindow() const;
  void AfterInsert(vzk::tctree::TcTree* treeWindow, int code);

  mutable Items items_;  // sorted by name, equal names in the order added
  mutable Items added_;
  CTarnCTreeItem* owningItem_;
  int shown_ = 0;
  int lastError_ = 0;
  QPointer<vzk::tctree::TcTree> lastTree_;
};
