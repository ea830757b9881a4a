#include "vzkmon/entity_repository_stores_property_page.h"

#include <strings.h>

#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/entity_repository_store.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNAMIC(CTarnEntityRepositoryStoresPropertyPage, CTarnPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef StoresPageTable() {
  vzk::tctree::TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.id = kTarnStoresPageTemplate;
  d.caption = "Stores";
  d.cx = 300;
  d.cy = 166;
  d.controls = {
      ControlDef::Custom(kIdcStoresTree, "TCTREE", 7, 7, 286, 130, 0x2400),
      {kIdcStoresInsert, ControlKind::kPushButton, "Insert", 7, 145, 52, 14},
      {kIdcStoresEdit, ControlKind::kPushButton, "Edit", 65, 145, 52, 14},
      {kIdcStoresDelete, ControlKind::kPushButton, "Delete", 123, 145, 52, 14},
      {kIdcStoresStart, ControlKind::kPushButton, "Start", 181, 145, 52, 14},
      {kIdcStoresStop, ControlKind::kPushButton, "Stop", 239, 145, 54, 14},
  };
  return d;
}

// A listed interval ("60 SECONDS"): the amount before the first blank and the unit after
// it; both empty without a blank.
void SplitInterval(const std::string& text, std::string* value, std::string* unit) {
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) {
    value->clear();
    unit->clear();
    return;
  }
  *value = text.substr(0, blank);
  const size_t rest = text.find_first_not_of(' ', blank);
  *unit = rest == std::string::npos ? std::string() : text.substr(rest);
}

bool HasCollections(const std::string& type) {
  for (const char* t : {"ORACLE", "SYBASE", "MSSQLSERVER", "NUV", "VUV"})
    if (strcasecmp(type.c_str(), t) == 0) return true;
  return false;
}

}  // namespace

CTarnEntityRepositoryStoresPropertyPage::CTarnEntityRepositoryStoresPropertyPage()
    : CTarnPropertyPage(StoresPageTable()) {
  using vzk::tctree::kTcNotifyOpen;
  using vzk::tctree::kTcNotifyRightButton;
  using vzk::tctree::kTcNotifySelect;
  for (uint32_t msg : {kTcNotifySelect, kTcNotifyOpen, kTcNotifyRightButton})
    vzk::ui::SetMessageHandler(this, msg, [this, msg](intptr_t, intptr_t l) { return OnTreeNotify(msg, l); });
  // A deleted store's nodes were put in again: the started ones get their marks back.
  vzk::ui::SetMessageHandler(this, kTarnMsgFreeItem, [this](intptr_t, intptr_t l) -> intptr_t {
    if (reinterpret_cast<CTarnCTreeItem*>(l) == static_cast<CTarnCTreeItem*>(current_)) current_ = nullptr;
    CTarnItemsToFree::Free(this, l);
    MarkStarted();
    return 0;
  });
  OnCommandRange(kTarnCmdInsert, kTarnCmdStop, [this](uint32_t id) { OnMenuCommand(id); });
  OnCommand(kIdcStoresInsert, [this] { OnInsert(); });
  OnCommand(kIdcStoresEdit, [this] {
    if (CTarnEntityRepositoryStore* s = CurrentStore()) s->Edit(collectionResult_, &collections_);
  });
  OnCommand(kIdcStoresDelete, [this] {
    if (CTarnEntityRepositoryStore* s = CurrentStore()) s->ConfirmDelete();
  });
  OnCommand(kIdcStoresStart, [this] {
    CTarnEntityRepositoryStore* s = CurrentStore();
    if (s != nullptr && !s->IsStarted() && s->Start() != 0) Started(s, treeWindow_->CurrentNode(), true);
  });
  OnCommand(kIdcStoresStop, [this] {
    CTarnEntityRepositoryStore* s = CurrentStore();
    if (s != nullptr && s->IsStarted() && s->ConfirmStop() != 0) Started(s, treeWindow_->CurrentNode(), false);
  });
}

CTarnEntityRepositoryStoresPropertyPage::~CTarnEntityRepositoryStoresPropertyPage() {
  // The control's nodes point at the stores: they go first.
  if (treeWindow_ != nullptr) treeWindow_->DeleteAll();
}

int CTarnEntityRepositoryStoresPropertyPage::SetContext(HTSESS session, intptr_t sessionTag, int32_t timeout,
                                                        CTarnCEnt* entity) {
  if (session == nullptr || entity == nullptr) return 0;
  SetSession(session);
  SetSessionWord(sessionTag);
  SetTimeout(timeout);
  SetEntity(entity);
  return 1;
}
int CTarnEntityRepositoryStoresPropertyPage::SetSession(HTSESS session) {
  session_ = session;
  return 1;
}
int CTarnEntityRepositoryStoresPropertyPage::SetSessionWord(intptr_t word) {
  sessionWord_ = word;
  return 1;
}
int CTarnEntityRepositoryStoresPropertyPage::SetTimeout(int32_t timeout) {
  timeout_ = timeout;
  return 1;
}
int CTarnEntityRepositoryStoresPropertyPage::SetEntity(CTarnCEnt* entity) {
  entity_ = entity;
  entityAttributes_ = entity != nullptr ? entity->GetAttributes() : std::string();
  return 1;
}

CTarnEntityRepositoryStore* CTarnEntityRepositoryStoresPropertyPage::StoreOf(vzk::tctree::TcNode* node) const {
  if (node == nullptr || treeWindow_ == nullptr || stores_ == nullptr) return nullptr;
  auto* item = static_cast<CTarnCTreeItem*>(treeWindow_->UserPointer(node));
  if (item == nullptr || !stores_->Contains(item) || item->IsRepositoryStore() == 0) return nullptr;
  return static_cast<CTarnEntityRepositoryStore*>(item);
}

CTarnEntityRepositoryStore* CTarnEntityRepositoryStoresPropertyPage::CurrentStore() const {
  return treeWindow_ != nullptr ? StoreOf(treeWindow_->CurrentNode()) : nullptr;
}

int CTarnEntityRepositoryStoresPropertyPage::LoadStores() {
  stores_ = std::make_unique<CTarnCTreeItemList>(nullptr);
  current_ = nullptr;
  if (entity_ == nullptr) return 0;
  CTarnListRequest q;
  q.session = session_;
  q.timeoutMs = timeout_;
  q.target = entity_->GetAQorName() + "." + entity_->GetAgentName();
  q.command = "list stores entity=" + entity_->GetServerName() + "." + entity_->GetName() + ";";
  q.values = {{"The agent", q.target, CTarnValueKind::kJoinedName}};
  if (const std::string why = TarnEntityRefusal(entity_->GetServerName(), entity_->GetName(), {}, false);
      !why.empty()) {
    TarnShowFailure(this, why);
    return 0;
  }
  CTarnListRun run;
  if (!TarnRunList(q, CTarnTargetKind::kAgent, "Error listing stores!", &run, this)) return 0;
  enum { kObj, kEntity, kName, kCollection, kStoreType, kPath, kRefresh, kPartition, kRetain, kEnabled, kKeepOpen,
         kLastCollect, kOverdue, kStatus };
  const int32_t index = tree_.GetBitmapIndex(kTarnStoreTreeKind, 0);
  const CTarnReadOutcome out = TarnReadRows(run.result,
                                            {{"Obj", kTarnColumnLong},
                                             {"Entity", kTarnColumnText},
                                             {"Name", kTarnColumnText},
                                             {"Collection", kTarnColumnText},
                                             {"StoreType", kTarnColumnLong},
                                             {"Path", kTarnColumnText},
                                             {"Refresh", kTarnColumnText},
                                             {"Partition", kTarnColumnText},
                                             {"Retain", kTarnColumnLong},
                                             {"Enabled", kTarnColumnLong},
                                             {"KeepOpen", kTarnColumnLong},
                                             {"LastCollect", kTarnColumnTime},
                                             {"OverdueTimeout", kTarnColumnText},
                                             {"Status", kTarnColumnLong}},
                                            [&](const CTarnRowView& row) {
                                              CTarnStoreValues v;
                                              v.objectId = row.Long(kObj);
                                              v.collection = row.Text(kCollection);
                                              v.storeType = row.Long(kStoreType);
                                              v.path = row.Text(kPath);
                                              SplitInterval(row.Text(kRefresh), &v.refreshValue, &v.refreshUnit);
                                              SplitInterval(row.Text(kPartition), &v.partitionValue, &v.partitionUnit);
                                              v.retain = row.Long(kRetain);
                                              v.enabled = row.Long(kEnabled);
                                              v.keepOpen = row.Long(kKeepOpen);
                                              v.lastCollect = row.Long(kLastCollect);
                                              SplitInterval(row.Text(kOverdue), &v.overdueValue, &v.overdueUnit);
                                              v.status = row.Long(kStatus);
                                              v.entityAttributes = entityAttributes_;
                                              const std::string listed = row.Text(kEntity);
                                              const size_t dot = listed.find('.');
                                              auto store = std::make_unique<CTarnEntityRepositoryStore>(
                                                  row.Text(kName), kTarnStoreBitmapA, kTarnStoreBitmapB,
                                                  kTarnStoreMenuId, session_, sessionWord_, timeout_, &tree_, nullptr,
                                                  entity_->GetAQorName(), entity_->GetAgentName(),
                                                  entity_->GetServerName(),
                                                  dot == std::string::npos ? listed : listed.substr(dot + 1),
                                                  entity_->GetEntityType(), entity_->GetVersion(), v, index);
                                              store->ShowAsNode();
                                              stores_->AddItem(std::move(store), 0, 0);
                                              return true;
                                            });
  return out.end == CTarnReadEnd::kRead || out.end == CTarnReadEnd::kEmptyBlock ? 1 : 0;
}

void CTarnEntityRepositoryStoresPropertyPage::MarkStarted() {
  if (treeWindow_ == nullptr || stores_ == nullptr) return;
  for (CTarnCTreeItem* item : *stores_)
    if (item->GetNode() != nullptr && item->IsRepositoryStore() != 0)
      treeWindow_->SetStateMark(item->GetNode(), static_cast<CTarnEntityRepositoryStore*>(item)->IsStarted());
}

bool CTarnEntityRepositoryStoresPropertyPage::OnInitDialog() {
  CTarnPropertyPage::OnInitDialog();
  treeWindow_ = dynamic_cast<vzk::tctree::TcTree*>(Item(kIdcStoresTree));
  if (treeWindow_ == nullptr || tree_.Init(treeWindow_, kTarnStoreTreeKind) == 0) {
    TarnShowFailure(this, "Error initializing entity repository stores");
    return false;
  }
  EnableItem(kIdcStoresStart, false);
  EnableItem(kIdcStoresStop, false);
  if (entity_ == nullptr) return false;
  collections_.SetOwnerWindow(this);
  if (HasCollections(entity_->GetEntityType()))
    collectionResult_ = collections_.LoadForType(entity_->GetSession(), entity_->GetSessionTag(),
                                                 entity_->GetTimeout(), entity_->GetEntityType(),
                                                 entity_->GetServerName(), "");
  if (LoadStores() == 0) return false;
  stores_->InsertIntoTree(treeWindow_, nullptr, 0);
  MarkStarted();
  if (vzk::tctree::TcNode* first = treeWindow_->FirstNode()) {
    treeWindow_->MakeCurrent(first);
    treeWindow_->Mark(first, true);
  }
  treeWindow_->setFocus();
  return true;
}

void CTarnEntityRepositoryStoresPropertyPage::EnableStartStop(const CTarnEntityRepositoryStore* store) {
  if (store == nullptr) return;
  EnableItem(kIdcStoresStart, !store->IsStarted());
  EnableItem(kIdcStoresStop, store->IsStarted());
}

void CTarnEntityRepositoryStoresPropertyPage::Started(CTarnEntityRepositoryStore* store, vzk::tctree::TcNode* node,
                                                      bool started) {
  if (store == nullptr) return;
  store->SetStatus(started ? 1 : 0);
  if (node != nullptr && treeWindow_ != nullptr) treeWindow_->SetStateMark(node, started);
  EnableStartStop(store);
  store->SetChanged(1);
  modified_ = 1;
  SetModified(true);
}

intptr_t CTarnEntityRepositoryStoresPropertyPage::OnTreeNotify(uint32_t msg, intptr_t lParam) {
  const auto* rec = reinterpret_cast<const vzk::tctree::TcNotification*>(lParam);
  vzk::tctree::TcNode* node = vzk::tctree::TcTree::NodeOf(rec);
  CTarnEntityRepositoryStore* store = StoreOf(node);
  if (store == nullptr) return 0;
  notifiedNode_ = node;
  if (msg == vzk::tctree::kTcNotifySelect) {
    if (store != current_) {
      current_ = store;
      EnableStartStop(store);
    }
  } else if (msg == vzk::tctree::kTcNotifyOpen) {
    current_ = store;
    if (store->IsStarted()) {
      if (store->ConfirmStop() != 0) Started(store, node, false);
    } else if (store->Start() != 0) {
      Started(store, node, true);
    }
    EnableStartStop(store);
  } else if (msg == vzk::tctree::kTcNotifyRightButton) {
    if (vzk::tctree::TcNode* selected = treeWindow_->MarkedNode()) treeWindow_->Mark(selected, false);
    treeWindow_->Mark(node, true);
    treeWindow_->MakeCurrent(node);
    current_ = store;
    EnableStartStop(store);
    store->ShowContextMenu(node, rec, this, rec != nullptr ? rec->text : "");
  }
  return 0;
}

void CTarnEntityRepositoryStoresPropertyPage::OnMenuCommand(uint32_t id) {
  if (id != kTarnCmdInsert && id != kTarnCmdDelete && id != kTarnCmdEditProperties && id != kTarnCmdStart &&
      id != kTarnCmdStop)
    return;
  CTarnEntityRepositoryStore* store = StoreOf(notifiedNode_);
  if (store == nullptr) store = CurrentStore();
  if (store == nullptr) return;
  const int ok = store->DoCommand(id, collectionResult_, &collections_);
  if ((id == kTarnCmdStart || id == kTarnCmdStop) && ok != 0 && treeWindow_->CurrentNode() != nullptr)
    Started(store, store->GetNode(), id == kTarnCmdStart);
}

void CTarnEntityRepositoryStoresPropertyPage::OnInsert() {
  if (CTarnEntityRepositoryStore* s = CurrentStore()) {
    s->InsertNew(collectionResult_, &collections_);
    return;
  }
  if (entity_ == nullptr || stores_ == nullptr) return;
  // No store to start from: one made from the entity opens the dialog, then goes.
  CTarnStoreValues v;
  v.entityAttributes = entityAttributes_;
  CTarnEntityRepositoryStore temp("", 0, 0, 0, session_, sessionWord_, timeout_, &tree_, nullptr,
                                  entity_->GetAQorName(), entity_->GetAgentName(), entity_->GetServerName(),
                                  entity_->GetName(), entity_->GetEntityType(), entity_->GetVersion(), v, 0);
  temp.SetOwnerList(stores_.get());
  temp.InsertNew(collectionResult_, &collections_);
  temp.SetOwnerList(nullptr);
}

int TarnAddStoresPage(CTarnPropertySheet* sheet, CTarnCEnt* entity, QWidget* owner, bool owned,
                      std::unique_ptr<CTarnEntityRepositoryStoresPropertyPage>* held) {
  if (sheet == nullptr || entity == nullptr || entity->GetAgentType() != "REPOSITORY") return 1;
  auto page = std::make_unique<CTarnEntityRepositoryStoresPropertyPage>();
  page->SetHelpKey(kTarnStoresPageTitle);
  if (page->SetContext(entity->GetSession(), entity->GetSessionTag(), 30000, entity) == 0) {
    TarnShowFailure(owner, kTarnStoresPageInitFailed);
    return 0;
  }
  if (owned) {
    sheet->AddOwnedPage(std::move(page));
  } else if (held != nullptr) {
    sheet->AddPage(page.get());
    *held = std::move(page);
  }
  return 1;
}
