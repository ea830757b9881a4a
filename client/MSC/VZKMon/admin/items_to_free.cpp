#include "vzkmon/items_to_free.h"

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>

#include "vzkmon/tree_item.h"

namespace {
const char* const kListName = "vzk_items_to_free";
}

CTarnItemsToFree::CTarnItemsToFree(QObject* host) : QObject(host) {
  setObjectName(QString::fromLatin1(kListName));
  if (!vzk::ui::HasMessageHandler(host, kTarnMsgFreeItem))
    vzk::ui::SetMessageHandler(host, kTarnMsgFreeItem, [host](intptr_t, intptr_t lParam) -> intptr_t {
      return Free(host, lParam);
    });
}

CTarnItemsToFree::~CTarnItemsToFree() = default;

CTarnItemsToFree* CTarnItemsToFree::Of(QObject* host, bool make) {
  if (host == nullptr) return nullptr;
  auto* list = host->findChild<CTarnItemsToFree*>(QString::fromLatin1(kListName), Qt::FindDirectChildrenOnly);
  if (list == nullptr && make) list = new CTarnItemsToFree(host);  // the host owns it
  return list;
}

bool CTarnItemsToFree::Post(std::unique_ptr<CTarnCTreeItem> item) {
  if (item == nullptr) return false;
  QObject* host = nullptr;
  if (QWidget* tree = item->GetTreeWindow()) host = tree->parentWidget();
  if (host == nullptr) host = QCoreApplication::instance();
  CTarnItemsToFree* list = Of(host, true);
  if (list == nullptr) return false;
  CTarnCTreeItem* raw = item.get();
  // An item handed over twice is on the list once and freed once.
  if (std::any_of(list->items_.begin(), list->items_.end(), [raw](const auto& p) { return p.get() == raw; }))
    (void)item.release();
  else
    list->items_.push_back(std::move(item));
  vzk::ui::PostMessage(host, kTarnMsgFreeItem, 0, reinterpret_cast<intptr_t>(raw));
  return true;
}

int CTarnItemsToFree::Free(QObject* host, intptr_t lParam) {
  CTarnItemsToFree* list = Of(host, false);
  if (list == nullptr) return 0;
  auto& items = list->items_;
  const auto it = std::find_if(items.begin(), items.end(),
                               [lParam](const auto& p) { return reinterpret_cast<intptr_t>(p.get()) == lParam; });
  if (it == items.end()) return 0;
  // Off the list first: the item's destructor may run code that looks at the list.
  std::unique_ptr<CTarnCTreeItem> item = std::move(*it);
  items.erase(it);
  return 1;
}

int CTarnItemsToFree::PendingCount(QObject* host) {
  const CTarnItemsToFree* list = Of(host, false);
  return list != nullptr ? static_cast<int>(list->items_.size()) : 0;
}
