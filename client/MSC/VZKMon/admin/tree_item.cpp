/*
 * Gives every tree item its common behaviour: it keeps the name, session, bitmaps and tree
 * position of one node and loads its children only when the node is first opened. Expand has the
 * virtual LoadChildren fill the child list and then lets that list insert the nodes, and Collapse
 * takes them out again through the same list. An item owns its child list, while its parent, owner
 * list, node and tree window are plain pointers that others must keep alive. Setters mostly just
 * store and return 1, but SetName must also tell the owner list, which is ordered by name.
 */
#include "vzkmon/tree_item.h"

#include <QCursor>
#include <algorithm>

#include "vzkmon/menu_resource.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

using vzk::tctree::TcNode;
using vzk::tctree::TcTree;

namespace {

// Changes only the ASCII letters a to z, whatever the locale, so the bytes of other characters
// pass through untouched: "lab-7é" becomes "LAB-7é".
std::string UpperCased(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

CTarnCTreeItem::CTarnCTreeItem() = default;

CTarnCTreeItem::CTarnCTreeItem(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                               HTSESS session, intptr_t sessionTag, int32_t timeout, TcTree* treeWindow,
                               CTarnCTreeItem* parent, intptr_t userData, int32_t bitmapIndex)
    : name_(UpperCased(name)),
      bitmapIdA_(bitmapIdA),
      bitmapIdB_(bitmapIdB),
      menuId_(menuId),
      session_(session),
      sessionTag_(sessionTag),
      timeout_(timeout),
      treeWindow_(treeWindow),
      parent_(parent),
      userData_(userData) {
  // An index of -1 makes the item load its own two bitmaps and register them with the tree. Any
  // other value names a set already registered, which lets many items share one.
  if (bitmapIndex == -1) LoadBitmaps();
  else bitmapIndex_ = bitmapIndex;
}

// Takes the window from the tree and leaves the rest to the constructor above; a null tree gives
// an item without a window.
CTarnCTreeItem::CTarnCTreeItem(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                               HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                               CTarnCTreeItem* parent, intptr_t userData, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout,
                     tree != nullptr ? tree->GetTreeWindow() : nullptr, parent, userData, bitmapIndex) {
  tcTree_ = tree;
}

// Defined here, where the list class is complete, as destroying the owned child list requires.
CTarnCTreeItem::~CTarnCTreeItem() = default;

// Without a list the children are loaded first; a list that is loaded but hidden is inserted again
// without asking the server; a list already shown is left alone. Returns 0 if the load fails or
// sets no list.
int CTarnCTreeItem::Expand(const std::string& key, TcNode* node) {
  if (childList_ == nullptr) {
    if (LoadChildren(key, node) == 0) {
      // A load that failed half-way leaves no children behind, nor nodes of them.
      if (childList_ != nullptr) {
        // The nodes go before the list is freed, because they hold pointers to its items.
        if (childList_->IsShown() != 0) childList_->RemoveFromTree(treeWindow_, node, 1);
        childList_.reset();
      }
      return 0;
    }
    if (childList_ == nullptr) return 0;
  } else if (childList_->IsShown() != 0) {
    return 1;  // already under its node
  }
  childList_->InsertIntoTree(treeWindow_, node, 1);
  return 1;
}

// With deleteChildren 0 the list stays, so the next Expand shows the same items again. Otherwise
// it is freed and the next Expand loads afresh. Returns 0 when nothing was loaded.
int CTarnCTreeItem::Collapse(TcNode* node, int deleteChildren) {
  if (childList_ == nullptr) return 0;
  childList_->RemoveFromTree(treeWindow_, node, deleteChildren);
  if (deleteChildren != 0) childList_.reset();
  return 1;
}

int CTarnCTreeItem::ShowContextMenu(TcNode*, const vzk::tctree::TcNotification*, QWidget* ownerWindow,
                                    const std::string&) {
  // Having no menu counts as success; 0 is returned only when a menu was expected and could not be
  // shown.
  if (menuId_ == 0) return 1;
  std::optional<vzk::ui::MenuDef> menu = LoadMenuResource(static_cast<uint32_t>(menuId_));
  if (!menu || menu->items.empty()) return 0;
  vzk::ui::MenuDef& popup = menu->items.front();
  // The first entry must be a submenu, recognised by an id of 0 and not being a separator, since
  // its items are what pops up.
  if (popup.separator || popup.id != 0) return 0;
  // Only the placeholder there is replaced: other menus keep what they hold at that place.
  if (popup.items.size() > kTarnInstallObjectsPosition) {
    vzk::ui::MenuDef& item = popup.items[kTarnInstallObjectsPosition];
    if (!item.separator && item.items.empty() && item.id == kTarnCmdInstallObjects) item.text = kTarnInstallObjectsText;
  }
  if (ownerWindow == nullptr) return 0;
  vzk::ui::TrackPopupMenu(ownerWindow, popup, QCursor::pos(), true);
  return 1;
}

QWidget* CTarnCTreeItem::AttachTreeWnd() { return treeWindow_; }

int CTarnCTreeItem::DetachTreeWnd(QWidget* window) { return window != nullptr ? 1 : 0; }

int CTarnCTreeItem::SetName(const std::string& name, int upperCase) {
  const std::string old = name_;
  name_ = upperCase != 0 ? UpperCased(name) : name;
  // The name has already changed here, so the list needs the old one to find the entry. An
  // unchanged name skips the reordering.
  if (ownerList_ != nullptr && name_ != old) ownerList_->Rename(this, old);
  return 1;
}

int CTarnCTreeItem::SetBitmapIdA(uint16_t id) {
  bitmapIdA_ = id;
  return 1;
}

int CTarnCTreeItem::SetBitmapIdB(uint16_t id) {
  bitmapIdB_ = id;
  return 1;
}

int CTarnCTreeItem::SetMenuId(int32_t id) {
  menuId_ = id;
  return 1;
}

int CTarnCTreeItem::SetSession(HTSESS session) {
  session_ = session;
  return 1;
}

int CTarnCTreeItem::SetSessionTag(intptr_t tag) {
  sessionTag_ = tag;
  return 1;
}

int CTarnCTreeItem::SetTimeout(int32_t ms) {
  timeout_ = ms;
  return 1;
}

int CTarnCTreeItem::SetTreeWindow(TcTree* window) {
  treeWindow_ = window;
  return 1;
}

int CTarnCTreeItem::SetParentItem(CTarnCTreeItem* parent) {
  parent_ = parent;
  return 1;
}

int CTarnCTreeItem::SetOwnerList(CTarnCTreeItemList* list) {
  ownerList_ = list;
  return 1;
}

int CTarnCTreeItem::SetChildList(std::unique_ptr<CTarnCTreeItemList> list) {
  childList_ = std::move(list);
  return 1;
}

int CTarnCTreeItem::SetBitmapIndex(int32_t index) {
  bitmapIndex_ = index;
  return 1;
}

int CTarnCTreeItem::SetNode(TcNode* node) {
  node_ = node;
  return 1;
}

int CTarnCTreeItem::SetDisplayText(const std::string& text) {
  displayText_ = text;
  // The flag tells a text that was set, even an empty one, from none at all.
  displayTextFlag_ = 1;
  return 1;
}

int CTarnCTreeItem::SetTCTree(CTarnTCTree* tree) {
  tcTree_ = tree;
  return 1;
}

int CTarnCTreeItem::SetUserData(intptr_t word) {
  userData_ = word;
  return 1;
}

int CTarnCTreeItem::SetNodeStyle(uint32_t style) {
  nodeStyle_ = style;
  return 1;
}

int CTarnCTreeItem::SetVersion(int32_t major, int32_t minor, int32_t release, int32_t build) {
  version_ = {major, minor, release, build};
  return 1;
}

int CTarnCTreeItem::GetVersion(int32_t* version) const {
  if (version == nullptr) return 0;
  std::copy(version_.begin(), version_.end(), version);
  return 1;
}

int CTarnCTreeItem::SetTabStops(int32_t count, int32_t unit, const int32_t* values) {
  // Bad input is refused before anything is stored, so the earlier tab stops survive. Accepted
  // values are copied, and the tree is given the item's copy rather than the caller's array.
  if (values == nullptr || count < 1 || count > vzk::tctree::kTcMaxTabStops) return 0;
  tabStops_.assign(values, values + count);
  tabStopCount_ = count;
  tabStopUnit_ = unit;
  static_assert(sizeof(int) == sizeof(int32_t));
  if (treeWindow_ != nullptr) treeWindow_->SetTabStops(-1, count, unit, tabStops_.data());
  return 1;
}

int CTarnCTreeItem::CompareVersion(int32_t major, int32_t minor, int32_t release) const {
  const std::array<int32_t, 3> mine{version_[0], version_[1], version_[2]};
  const std::array<int32_t, 3> theirs{major, minor, release};
  if (mine == theirs) return 0;
  // Arrays compare from the first element on, so 7.2.0 is greater than 7.1.9 and gives 1. The
  // build number takes no part.
  return mine > theirs ? 1 : -1;
}

int CTarnCTreeItem::LoadBitmaps() {
  bitmapA_ = LoadBitmapResource(bitmapIdA_);
  bitmapB_ = LoadBitmapResource(bitmapIdB_);
  // Without a window the bitmaps are loaded but no set is registered, and the index stays as it
  // was.
  if (treeWindow_ != nullptr) {
    const QImage a = ImageOf(bitmapA_), b = ImageOf(bitmapB_);
    const int index = treeWindow_->AddBitmapSet(b, a, b, a);
    bitmapIndex_ = index < 0 ? -1 : index;
  }
  return 1;
}
