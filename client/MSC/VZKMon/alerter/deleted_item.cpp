/*
 * Takes a deleted item out of its list, rebuilds the list's nodes in the tree and posts the item
 * for freeing instead of destroying it here, because the caller can be a method of that very item,
 * as with ConfirmDelete.
 */
#include "vzkmon/deleted_item.h"

#include "vzkmon/items_to_free.h"
#include "vzkmon/tree_item.h"
#include "vzkmon/tree_item_list.h"

int TarnRemoveDeletedItem(CTarnCTreeItem* item) {
  CTarnCTreeItemList* list = item != nullptr ? item->GetOwnerList() : nullptr;
  if (list == nullptr) return 0;
  vzk::tctree::TcTree* window = item->GetTreeWindow();
  std::unique_ptr<CTarnCTreeItem> owned = list->RemoveItem(item, 1);
  if (owned == nullptr) return 0;
  if (window != nullptr) {
    CTarnCTreeItem* parent = list->GetParentItem();
    vzk::tctree::TcNode* parentNode = parent != nullptr ? parent->GetNode() : nullptr;
    list->RemoveFromTree(window, parentNode, 0);
    list->InsertIntoTree(window, parentNode, 0);
  }
  CTarnItemsToFree::Post(std::move(owned));
  return 1;
}
