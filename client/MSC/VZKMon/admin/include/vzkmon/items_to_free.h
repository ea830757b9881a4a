#pragma once
// Items that removed themselves from their tree, waiting to be freed by the host of that
// tree (the window that is the tree window's parent: a bar, a page, a dialog).
//
// An item that has deleted its object on the server takes itself out of its list
// (RemoveItem) and hands itself over with Post: the host's list of items to free takes it
// and message kTarnMsgFreeItem (1927) with the item in lParam is posted to the host, so the
// item is freed only after its own operation has returned. The host frees it on that
// message; what is still on the list when the host is destroyed is freed then (a posted
// message to a window that is gone is dropped). A host needs no code of its own: the list
// answers 1927 for it, unless the host handles 1927 itself and calls Free.
#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

#include "vzk/ui/message.h"

class CTarnCTreeItem;

inline constexpr uint32_t kTarnMsgFreeItem = vzk::ui::kWmUser + 903;  // 1927

class CTarnItemsToFree : public QObject {
 public:
  ~CTarnItemsToFree() override;

  // Hands the item to the host of its tree window (without one, to the application) and
  // posts 1927 there. False, with the item freed at once, when there is neither.
  static bool Post(std::unique_ptr<CTarnCTreeItem> item);
  // The item of a 1927's lParam is freed when it is on host's list; 1 then, else 0 (an item
  // that is not there, or one freed already, is left alone).
  static int Free(QObject* host, intptr_t lParam);
  // The number of items waiting on host's list.
  static int PendingCount(QObject* host);

 private:
  explicit CTarnItemsToFree(QObject* host);
  static CTarnItemsToFree* Of(QObject* host, bool make);

  std::vector<std::unique_ptr<CTarnCTreeItem>> items_;
};
