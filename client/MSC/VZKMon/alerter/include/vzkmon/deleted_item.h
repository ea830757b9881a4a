#pragma once
// What an alerter's tree item does once it deleted its object on the alerter: it leaves its
// list and its node, the list's nodes are put into the tree anew, and the item goes to the
// host of its tree window (message 1927), which frees it after the command returned.
class CTarnCTreeItem;

// 0 when the item is in no list (nothing is done).
int TarnRemoveDeletedItem(CTarnCTreeItem* item);
