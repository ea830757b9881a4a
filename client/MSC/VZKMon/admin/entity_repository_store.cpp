#include "vzkmon/entity_repository_store.h"

#include <QCursor>
#include <ctime>

#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/collection_list.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/menu_resource.h"
#include "vzkmon/store_dlg.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnEntityRepositoryStore, Object)

namespace {

using vzk::ui::MenuDef;

// The command buffers, their terminating zero included.
constexpr size_t kCommandLimit = 512;
constexpr size_t kAlterLimit = 1024;
constexpr int32_t kTabStops[] = {180, 1200};

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void EnsureStoreMenu() {
  if (LoadMenuResource(kTarnStoreMenuId)) return;
  SetMenuResource(kTarnStoreMenuId,
                  MenuDef::Popup("", {MenuDef::Popup("Store", {MenuDef::Item("Insert", kTarnCmdInsert),
                                                               MenuDef::Item("Edit", kTarnCmdEditProperties),
                                                               MenuDef::Item("Delete", kTarnCmdDelete),
                                                               MenuDef::Separator(),
                                                               MenuDef::Item("Start", kTarnCmdStart),
                                                               MenuDef::Item("Stop", kTarnCmdStop)})}));
}

bool Digits(const std::string& s) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

const char* TarnStoreStatusText(int32_t status) {
  switch (status) {
    case 0: return "Stopped";
    case 1: return "Starting";
    case 2: return "Running";
    case 3: return "Disabled";
    default: return "Undefined";
  }
}

std::string TarnStoreTimeText(int32_t seconds) {
  if (seconds == 0) return {};
  const time_t t = seconds;
  tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  char buf[64] = {};
  if (std::strftime(buf, sizeof buf, "%B %d, %Y  %H:%M:%S", &local) == 0) return {};
  return buf;
}

std::string TarnStoreRefusal(const std::string& server, const std::string& entity, const std::string& name,
                             const CTarnStoreValues& v, const std::string& retainText) {
  if (std::string why = TarnCheckValues({{"The server name", server, CTarnValueKind::kName},
                                         {"The store name", name, CTarnValueKind::kName}});
      !why.empty())
    return why;
  for (const unsigned char c : entity)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == ':'))
      return "The entity name is not valid: it may hold only letters, digits, '-', '_' and ':'.";
  if (!v.collection.empty())
    if (std::string why = TarnCheckValue({"The collection", v.collection, CTarnValueKind::kName}); !why.empty())
      return why;
  for (const unsigned char c : v.path)
    if (c < 0x20 || c == 0x7F || c == ' ' || c == ';')
      return "The path is not valid: it may not hold a blank, ';' or a control character.";
  struct Amount {
    const char* field;
    const std::string& value;
  };
  for (const Amount& a : {Amount{"The refresh interval", v.refreshValue}, Amount{"The partition interval", v.partitionValue},
                          Amount{"The overdue timeout", v.overdueValue}, Amount{"The retain count", retainText}})
    if (!Digits(a.value)) return std::string(a.field) + " is not valid: it may hold only digits.";
  for (const Amount& u : {Amount{"The refresh unit", v.refreshUnit}, Amount{"The partition unit", v.partitionUnit},
                          Amount{"The overdue timeout unit", v.overdueUnit}})
    if (!u.value.empty())
      if (std::string why = TarnCheckValue({u.field, u.value, CTarnValueKind::kWord}); !why.empty()) return why;
  struct Limit {
    const char* field;
    const std::string& value;
    size_t limit;
  };
  for (const Limit& l : {Limit{"The server name", server, 31}, Limit{"The entity name", entity, 31},
                         Limit{"The store name", name, 31}, Limit{"The collection", v.collection, 31},
                         Limit{"The path", v.path, 127}, Limit{"The refresh interval", v.refreshValue, 8},
                         Limit{"The partition interval", v.partitionValue, 8},
                         Limit{"The overdue timeout", v.overdueValue, 8}, Limit{"The retain count", retainText, 8},
                         Limit{"The refresh unit", v.refreshUnit, 15}, Limit{"The partition unit", v.partitionUnit, 15},
                         Limit{"The overdue timeout unit", v.overdueUnit, 15}})
    if (std::string why = TarnCheckLength(l.field, l.value, l.limit + 1); !why.empty()) return why;
  return {};
}

CTarnEntityRepositoryStore::CTarnEntityRepositoryStore() { Commit(); }

CTarnEntityRepositoryStore::CTarnEntityRepositoryStore(
    const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
    intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent, const std::string& agentQorName,
    const std::string& agentName, const std::string& serverName, const std::string& entityName,
    const std::string& entityType, const std::string& entityVersion, const CTarnStoreValues& values,
    int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, 0, bitmapIndex) {
  SetFields(agentQorName, agentName, serverName, entityName, entityType, entityVersion, values);
}

CTarnEntityRepositoryStore::CTarnEntityRepositoryStore(
    const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
    intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
    const std::string& agentQorName, const std::string& agentName, const std::string& serverName,
    const std::string& entityName, const std::string& entityType, const std::string& entityVersion,
    const CTarnStoreValues& values, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, 0,
                     bitmapIndex) {
  SetFields(agentQorName, agentName, serverName, entityName, entityType, entityVersion, values);
}

CTarnEntityRepositoryStore::~CTarnEntityRepositoryStore() = default;

void CTarnEntityRepositoryStore::SetFields(const std::string& agentQorName, const std::string& agentName,
                                           const std::string& serverName, const std::string& entityName,
                                           const std::string& entityType, const std::string& entityVersion,
                                           const CTarnStoreValues& values) {
  SetAgentQorName(agentQorName);
  SetAgentName(agentName);
  SetServerName(serverName);
  SetEntityName(entityName);
  SetEntityType(entityType);
  SetEntityVersion(entityVersion);
  SetValues(values);
  Commit();
}

void CTarnEntityRepositoryStore::Commit() {
  committedName_ = GetName();
  committed_ = v_;
  changed_ = 0;
}

int CTarnEntityRepositoryStore::SetAgentQorName(const std::string& v) {
  agentQorName_ = Upper(v);
  return 1;
}
int CTarnEntityRepositoryStore::SetAgentName(const std::string& v) {
  agentName_ = Upper(v);
  return 1;
}
int CTarnEntityRepositoryStore::SetServerName(const std::string& v) {
  serverName_ = Upper(v);
  return 1;
}
int CTarnEntityRepositoryStore::SetEntityName(const std::string& v) {
  entityName_ = Upper(v);
  return 1;
}
int CTarnEntityRepositoryStore::SetEntityType(const std::string& v) {
  const std::string up = Upper(v);
  if (up != "ORACLE" && up != "SYBASE" && up != "MSSQLSERVER") return 0;
  entityType_ = up;
  return 1;
}
int CTarnEntityRepositoryStore::SetEntityVersion(const std::string& v) {
  entityVersion_ = v;
  return 1;
}
int CTarnEntityRepositoryStore::SetValues(const CTarnStoreValues& v) {
  v_ = v;
  return 1;
}
int CTarnEntityRepositoryStore::SetStatus(int32_t status) {
  v_.status = status;
  return 1;
}
int CTarnEntityRepositoryStore::SetChanged(int flag) {
  changed_ = flag;
  return 1;
}

void CTarnEntityRepositoryStore::ShowAsNode() {
  SetDisplayText(GetName() + "\t" + serverName_ + "." + entityName_ + "." + v_.collection + "\t ");
  SetTabStops(2, 9, kTabStops);
}

std::string CTarnEntityRepositoryStore::StorePath() const {
  return serverName_ + "." + entityName_ + "." + GetName();
}

std::string CTarnEntityRepositoryStore::StoreCommand(const char* verb) const {
  const bool alter = std::string(verb) == "alter";
  std::string s = std::string(verb) + " store " + StorePath() + ";";
  if (!v_.path.empty()) s += "path=" + v_.path + ";";
  if (!v_.collection.empty()) s += "collection=" + v_.collection + ";";
  if (!v_.refreshValue.empty() && !v_.refreshUnit.empty())
    s += "refresh=" + v_.refreshValue + " " + v_.refreshUnit + ";";
  if (!v_.partitionValue.empty() && !v_.partitionUnit.empty())
    s += "partition=" + v_.partitionValue + " " + v_.partitionUnit + ";";
  // An alter always says the count, so that a retention lowered to 1 is lowered on the agent
  // too; a create leaves out the agent's own default of 1.
  if (alter ? v_.retain >= 0 : v_.retain > 1) s += "retain=" + std::to_string(v_.retain) + ";";
  if (v_.enabled != 0) s += "ENABLE;";
  if (!v_.overdueValue.empty() && !v_.overdueUnit.empty())
    s += "overduetimeout=" + v_.overdueValue + " " + v_.overdueUnit + ";";
  return s;
}

int CTarnEntityRepositoryStore::Exchange(const std::string& command, size_t limit, const char* operation,
                                         const char* failText) {
  QWidget* owner = GetTreeWindow();
  if (GetName().empty()) {
    TarnShowFailure(owner, "Store name must be specified");
    return 0;
  }
  const std::string retain = v_.retain < 0 ? "-" : std::to_string(v_.retain);
  if (const std::string why = TarnStoreRefusal(serverName_, entityName_, GetName(), v_, retain); !why.empty()) {
    TarnShowFailure(owner, why);
    return 0;
  }
  CTarnCommandRequest q;
  q.session = GetSession();
  q.timeoutMs = GetTimeout();
  q.target = agentQorName_ + "." + agentName_;
  q.kind = CTarnTargetKind::kAgent;
  q.command = command;
  q.limit = limit;
  q.values = {{"The agent", q.target, CTarnValueKind::kJoinedName}};
  q.texts = {std::string("Error sending '") + operation + "' message to server",
             std::string("Error retrieving '") + operation + "' status from server", failText};
  q.owner = owner;
  return TarnRunCommand(q);
}

int CTarnEntityRepositoryStore::CreateOnServer() {
  if (Exchange(StoreCommand("create"), kCommandLimit, "Create entity repository store",
               "Error creating entity repository store on server") == 0)
    return 0;
  Commit();
  return 1;
}
int CTarnEntityRepositoryStore::AlterOnServer() {
  if (Exchange(StoreCommand("alter"), kAlterLimit, "Alter entity repository store",
               "Error altering entity repository store on server") == 0)
    return 0;
  Commit();
  return 1;
}
int CTarnEntityRepositoryStore::DeleteOnServer() {
  return Exchange("delete store " + StorePath(), kCommandLimit, "Delete entity repository store",
                  "Error deleting entity repository store on server");
}
int CTarnEntityRepositoryStore::StartOnServer() {
  return Exchange("start " + StorePath(), kCommandLimit, "Start entity repository store",
                  "Error starting entity repository store on server");
}
int CTarnEntityRepositoryStore::StopOnServer() {
  return Exchange("stop " + StorePath(), kCommandLimit, "Stop entity repository store",
                  "Error stopping entity repository store on server");
}

int CTarnEntityRepositoryStore::ShowContextMenu(vzk::tctree::TcNode*, const vzk::tctree::TcNotification*,
                                                QWidget* ownerWindow, const std::string&) {
  if (GetMenuId() == 0) return 1;
  EnsureStoreMenu();
  std::optional<MenuDef> menu = LoadMenuResource(static_cast<uint32_t>(GetMenuId()));
  if (!menu || menu->items.empty() || menu->items.front().separator || ownerWindow == nullptr) return 0;
  MenuDef popup = menu->items.front();
  for (MenuDef& item : popup.items) {
    if (item.id == kTarnCmdStart) item.grayed = IsStarted();
    if (item.id == kTarnCmdStop) item.grayed = !IsStarted();
  }
  vzk::ui::TrackPopupMenu(ownerWindow, popup, QCursor::pos(), true);
  return 1;
}

int CTarnEntityRepositoryStore::DoCommand(uint32_t id, int32_t loadResult, CTarnCCollectionList* collections) {
  switch (id) {
    case kTarnCmdInsert: return InsertNew(loadResult, collections);
    case kTarnCmdDelete: return ConfirmDelete();
    case kTarnCmdEditProperties: return Edit(loadResult, collections);
    case kTarnCmdStart: return Start();
    case kTarnCmdStop: return ConfirmStop();
    default: return 0;
  }
}

int CTarnEntityRepositoryStore::InsertNew(int32_t loadResult, CTarnCCollectionList* collections) {
  CTarnStoreDlg dlg(GetTreeWindow());
  dlg.SetCommand(kTarnCmdInsert);
  dlg.server = serverName_;
  dlg.entity = entityName_;
  dlg.refreshValue = "60";
  dlg.refreshUnit = "Seconds";
  dlg.partitionValue = "1";
  dlg.partitionUnit = "Days";
  dlg.retain = "1";
  dlg.autoStart = 1;
  dlg.overdueValue = "1";
  dlg.overdueUnit = "Minutes";
  dlg.SetStore(nullptr);
  dlg.SetSourceStore(this);
  if (dlg.SetCollectionList(loadResult, collections) == 0) return 0;
  dlg.DoModal();
  return 1;
}

int CTarnEntityRepositoryStore::Edit(int32_t loadResult, CTarnCCollectionList* collections) {
  CTarnStoreDlg dlg(GetTreeWindow());
  dlg.SetCommand(kTarnCmdEditProperties);
  dlg.server = serverName_;
  dlg.entity = entityName_;
  dlg.name = GetName();
  dlg.collection = v_.collection;
  dlg.path = v_.path;
  dlg.refreshValue = v_.refreshValue;
  dlg.refreshUnit = v_.refreshUnit;
  dlg.partitionValue = v_.partitionValue;
  dlg.partitionUnit = v_.partitionUnit;
  dlg.retain = std::to_string(v_.retain);
  dlg.autoStart = v_.enabled != 0 ? 0 : 1;
  dlg.lastCollection = TarnStoreTimeText(v_.lastCollect);
  dlg.overdueValue = v_.overdueValue;
  dlg.overdueUnit = v_.overdueUnit;
  dlg.status = TarnStoreStatusText(v_.status);
  dlg.SetStore(this);
  dlg.SetSourceStore(this);
  if (dlg.SetCollectionList(loadResult, collections) == 0) return 0;
  dlg.DoModal();
  return 1;
}

int CTarnEntityRepositoryStore::ConfirmDelete() {
  vzk::tctree::TcTree* window = GetTreeWindow();
  if (vzk::ui::MessageBox(window, "OK to delete " + GetName() + "?", "", vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) !=
      vzk::ui::kIdYes)
    return 0;
  if (DeleteOnServer() == 0) return 0;
  CTarnCTreeItemList* list = GetOwnerList();
  if (list == nullptr) return 1;
  std::unique_ptr<CTarnCTreeItem> self = list->RemoveItem(this, 1);
  if (window != nullptr) {
    list->RemoveFromTree(window, nullptr, 0);
    list->InsertIntoTree(window, nullptr, 0);
  }
  CTarnItemsToFree::Post(std::move(self));
  return 1;
}

int CTarnEntityRepositoryStore::Start() { return StartOnServer(); }

int CTarnEntityRepositoryStore::ConfirmStop() {
  if (vzk::ui::MessageBox(GetTreeWindow(), "OK to stop " + GetName() + "?", "",
                          vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) != vzk::ui::kIdYes)
    return 0;
  return StopOnServer();
}
