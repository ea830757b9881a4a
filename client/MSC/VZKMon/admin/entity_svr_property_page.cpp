#include "vzkmon/entity_svr_property_page.h"

#include <strings.h>

#include <QComboBox>
#include <cstdlib>

#include "tsl/parms.h"
#include "tsl/status.h"
#include "vzk/ui/data_exchange.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/analyzer_rules_property_page.h"
#include "vzkmon/entity_analyzer_rules_property_page.h"
#include "vzkmon/entity_action_page.h"
#include "vzkmon/entity_repository_stores_property_page.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tarn_entity_qor.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNAMIC(CTarnEntitySvrPropertyPage, CTarnPropertyPage)

namespace {

// The time-out of the pages an entity's sheet adds for its agent.
constexpr int32_t kEntitySheetPageTimeoutMs = 30000;

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef EntityPageTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnEntityPageTemplate;
  d.caption = "Entity";
  d.cx = 260;
  d.cy = 236;
  constexpr int kLabelX = 7, kLabelW = 80, kFieldX = 92, kFieldW = 160, kRow = 16;
  int y = 8;
  auto row = [&](const char* label, ControlDef field) {
    d.controls.push_back({-1, ControlKind::kStatic, label, kLabelX, y + 2, kLabelW, 8});
    d.controls.push_back(std::move(field));
    y += kRow;
  };
  const uint32_t scroll = vzk::ui::kStyleAutoHScroll;
  row("Server:", {kIdcEntityServer, ControlKind::kEdit, "", kFieldX, y, 90, 12, scroll});
  row("Entity Name:", {kIdcEntityName, ControlKind::kEdit, "", kFieldX, y, kFieldW, 12, scroll});
  row("Type:", {kIdcEntityType, ControlKind::kComboBox, "", kFieldX, y, 90, 80, vzk::ui::kStyleDropDownList});
  row("Version:", {kIdcEntityVersion, ControlKind::kEdit, "", kFieldX, y, 90, 12, scroll});
  row("Connect String:", {kIdcEntityConnect, ControlKind::kEdit, "", kFieldX, y, kFieldW, 12, scroll});
  row("Public User ID:", {kIdcEntityUser, ControlKind::kEdit, "", kFieldX, y, 90, 12, scroll});
  row("Password:", {kIdcEntityPassword, ControlKind::kEdit, "", kFieldX, y, 90, 12, scroll | vzk::ui::kStylePassword});
  row("Confirm Password:",
      {kIdcEntityConfirm, ControlKind::kEdit, "", kFieldX, y, 90, 12, scroll | vzk::ui::kStylePassword});
  row("Attributes:", {kIdcEntityAttributes, ControlKind::kEdit, "", kFieldX, y, kFieldW, 12, scroll});
  row("Monitor Status Every:", {kIdcEntityKeepAlive, ControlKind::kEdit, "", kFieldX, y, 40, 14, vzk::ui::kStyleVScroll});
  d.controls.push_back({kIdcEntitySeconds, ControlKind::kStatic, "Seconds", kFieldX + 46, y - kRow + 2, 40, 8});
  d.controls.push_back({kIdcEntityNote, ControlKind::kComboBox, "", kFieldX + 100, y - kRow, 60, 60,
                        vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled});
  row("# Private Connections:",
      {kIdcEntityPrivate, ControlKind::kEdit, "", kFieldX, y, 40, 12, vzk::ui::kStyleReadOnly});
  row("Status:", {kIdcEntityStatus, ControlKind::kEdit, "", kFieldX, y, 90, 12, vzk::ui::kStyleReadOnly});
  d.controls.push_back({kIdcEntityRemote, ControlKind::kCheckBox, "Remote", kLabelX, y, 60, 10});
  d.controls.push_back({kIdcEntityStdRule, ControlKind::kCheckBox, "Enable entity for StdRules", kFieldX, y, 120, 10});
  y += 12;
  d.controls.push_back({kIdcEntityStdStore, ControlKind::kCheckBox, "Enable entity for StdStores", kFieldX, y, 120,
                        10, vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled});
  return d;
}

constexpr int kEdits[] = {kIdcEntityServer,  kIdcEntityName,    kIdcEntityVersion, kIdcEntityConnect,
                          kIdcEntityUser,    kIdcEntityConfirm, kIdcEntityKeepAlive, kIdcEntityPrivate,
                          kIdcEntityStatus,  kIdcEntityAttributes};
// The label ids of a field are those of the table: the page moves labels with their
// fields by the field's id (below), so that they show and hide together.
constexpr int kDetailFields[] = {kIdcEntityConnect,   kIdcEntityUser,      kIdcEntityPassword, kIdcEntityConfirm,
                                 kIdcEntityAttributes, kIdcEntityKeepAlive, kIdcEntitySeconds};
constexpr int kHiddenFields[] = {kIdcEntityNote, kIdcEntityStdStore, kIdcEntityPrivate, kIdcEntityStatus,
                                 kIdcEntityRemote};

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string TrimEnd(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// The agent and the server name that an owner item gives the page.
struct OwnerContext {
  CTarnCAgent* agent = nullptr;
  std::string server;
};

CTarnCAgent* AsAgent(CTarnCTreeItem* item) {
  return item != nullptr && item->IsAgent() != 0 ? dynamic_cast<CTarnCAgent*>(item) : nullptr;
}

// The group that holds an entity, when it is in one.
CTarnCTreeItem* GroupOf(CTarnCTreeItem* entity) {
  CTarnCTreeItemList* list = entity->GetOwnerList();
  CTarnCTreeItem* owner = list != nullptr ? list->GetParentItem() : nullptr;
  return owner != nullptr && owner->IsEntityQor() != 0 ? owner : nullptr;
}

OwnerContext ContextOf(CTarnCTreeItem* owner, bool inserting) {
  OwnerContext c;
  if (owner == nullptr) return c;
  if (CTarnCAgent* a = AsAgent(owner)) {
    c.agent = a;
    if (a->GetParentItem() != nullptr) c.server = a->GetParentItem()->GetName();
  } else if (owner->IsEntityQor() != 0) {
    c.agent = AsAgent(owner->GetParentItem());
    c.server = owner->GetName();
  } else if (owner->IsEntity() != 0) {
    if (CTarnCTreeItem* group = GroupOf(owner)) {
      c.agent = AsAgent(group->GetParentItem());
      if (inserting) c.server = group->GetName();
    } else {
      c.agent = AsAgent(owner->GetParentItem());
      if (inserting && c.agent != nullptr && c.agent->GetParentItem() != nullptr)
        c.server = c.agent->GetParentItem()->GetName();
    }
  }
  return c;
}

}  // namespace

std::string TarnEntityAttributes(const std::string& type, const std::string& connect, const std::string& attributes,
                                 std::string* refusal) {
  std::string a = TrimEnd(attributes);
  if (type != "SYBASE") return a;
  const std::string key = connect.find('/') != std::string::npos ? "MS" : "DBCC";
  if (a.empty()) return key + ";";
  struct Owner {
    TPARMLIST* p;
    ~Owner() { TSL_ParmFree(p); }
  } list{TSL_ParmAlloc(a.c_str())};
  if (list.p == nullptr) {
    TSL_ResetStatus(0);
    if (refusal != nullptr) *refusal = "Error allocating attribute parms!";
    return a;
  }
  const long n = TSL_ParmGetParmCount(list.p);
  for (long i = 0; i < n; ++i) {
    char name[TSL_PARM_NAME_MAX + 2] = {};
    TSL_ParmGetParmName(list.p, i, name, sizeof name);
    if (strcasecmp(name, key.c_str()) == 0) return a;
  }
  return a + (a.back() == ';' ? "" : ";") + key + ";";
}

CTarnEntitySvrPropertyPage::CTarnEntitySvrPropertyPage() : CTarnPropertyPage(EntityPageTable()) {
  for (const int id : kEdits) OnNotify(id, vzk::ui::ControlNotify::kChanged, [this] { MarkModified(false); });
  OnNotify(kIdcEntityPassword, vzk::ui::ControlNotify::kChanged, [this] { MarkModified(true); });
  for (const int id : {kIdcEntityType, kIdcEntityNote}) {
    OnNotify(id, vzk::ui::ControlNotify::kChanged, [this] { MarkModified(false); });
    OnNotify(id, vzk::ui::ControlNotify::kSelChange, [this] { MarkModified(false); });
  }
  for (const int id : {kIdcEntityStdRule, kIdcEntityStdStore})
    OnNotify(id, vzk::ui::ControlNotify::kClicked, [this] { MarkModified(false); });
}

CTarnEntitySvrPropertyPage::~CTarnEntitySvrPropertyPage() = default;

int CTarnEntitySvrPropertyPage::SetCommand(uint32_t command) {
  command_ = command;
  return 1;
}
int CTarnEntitySvrPropertyPage::SetEntity(CTarnCEnt* entity) {
  entity_ = entity;
  return 1;
}
int CTarnEntitySvrPropertyPage::SetParentItem(CTarnCTreeItem* item) {
  parentItem_ = item;
  return 1;
}
int CTarnEntitySvrPropertyPage::SetOwnerItem(CTarnCTreeItem* item) {
  ownerItem_ = item;
  return 1;
}

void CTarnEntitySvrPropertyPage::MarkModified(bool passwordEdit) {
  if (!IsCreated() || settingUp_) return;
  SetModified(true);
  modified_ = true;
  if (passwordEdit) passwordChanged_ = true;
}

void CTarnEntitySvrPropertyPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcEntityServer, serverName);
  dx.MaxChars(kIdcEntityServer, serverName, 31);
  dx.Text(kIdcEntityName, entityName);
  dx.MaxChars(kIdcEntityName, entityName, 63);
  dx.ComboText(kIdcEntityType, entityType);
  dx.Text(kIdcEntityVersion, version);
  dx.MaxChars(kIdcEntityVersion, version, 31);
  dx.Text(kIdcEntityConnect, connect);
  dx.MaxChars(kIdcEntityConnect, connect, 127);
  dx.Text(kIdcEntityUser, publicUser);
  dx.MaxChars(kIdcEntityUser, publicUser, 31);
  dx.Text(kIdcEntityPassword, password);
  dx.MaxChars(kIdcEntityPassword, password, 31);
  dx.Text(kIdcEntityConfirm, confirm);
  dx.MaxChars(kIdcEntityConfirm, confirm, 31);
  dx.Text(kIdcEntityAttributes, attributes);
  dx.MaxChars(kIdcEntityAttributes, attributes, 511);
  dx.Text(kIdcEntityKeepAlive, keepAlive);
  dx.MaxChars(kIdcEntityKeepAlive, keepAlive, 5);
  dx.ComboText(kIdcEntityNote, note);
  dx.Text(kIdcEntityPrivate, privateConnections);
  dx.Text(kIdcEntityStatus, status);
  dx.Check(kIdcEntityRemote, remote);
  dx.Check(kIdcEntityStdRule, stdRule);
  dx.Check(kIdcEntityStdStore, stdStore);
}

bool CTarnEntitySvrPropertyPage::OnInitDialog() {
  settingUp_ = true;
  const bool inserting = command_ == kTarnCmdInsert;
  const OwnerContext ctx = ContextOf(ownerItem_, inserting);
  if (ctx.agent != nullptr) {
    agentName_ = Upper(ctx.agent->GetName());
    agentType_ = Upper(ctx.agent->GetType());
  }
  if (!ctx.server.empty()) serverName = ctx.server;

  struct TypeList {
    std::vector<const char*> entries;
    const char* selected;
  };
  TypeList types{{}, nullptr};
  if (agentName_ == "ANALYZER" || agentName_ == "REPOS")
    types = {{"ORACLE", "SYBASE", "MSSQLSERVER", "NUV", "VUV", "MPEIX"}, "Oracle"};
  else if (agentName_ == "ORACLE") types = {{"ORACLE"}, "Oracle"};
  else if (agentName_ == "SYBASE") types = {{"SYBASE"}, "Sybase"};
  else if (agentName_ == "MSSQLSERVER") types = {{"MSSQLSERVER"}, "MSSQLServer"};
  else if (agentName_ == "NUV") types = {{"NUV"}, "NUV"};
  else if (agentName_ == "VUV") types = {{"VUV"}, "VUV"};
  else if (agentName_ == "MPEIX") types = {{"MPEIX"}, "MPEIX"};
  auto* typeBox = ItemAs<QComboBox>(kIdcEntityType);
  if (typeBox != nullptr)
    for (const char* t : types.entries) typeBox->addItem(t);

  serverEdit_.SubclassDlgItem(kIdcEntityServer, this);
  entityEdit_.SubclassDlgItem(kIdcEntityName, this);
  entityEdit_.SetAllowedChars("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_:");
  keepAliveEdit_.Attach(kIdcEntityKeepAlive, this, true);
  if (inserting && types.selected != nullptr && entityType.empty()) entityType = types.entries.front();
  CTarnPropertyPage::OnInitDialog();

  bool foreign = false;
  if (!inserting) {
    if (typeBox != nullptr) {
      const int i = typeBox->findText(QString::fromStdString(entityType));
      if (i >= 0) typeBox->setCurrentIndex(i);
    }
    EnableItem(kIdcEntityServer, false);
    foreign = entity_ != nullptr && entity_->GetServerName() != entity_->GetAQorName();
  }
  ShowControlsForAgent(agentType_, command_, foreign);
  settingUp_ = false;
  return true;
}

int CTarnEntitySvrPropertyPage::ShowControlsForAgent(const std::string& type, uint32_t command, bool foreign) {
  const bool inserting = command == kTarnCmdInsert;
  auto show = [this](int id, bool on, bool enable) {
    ShowItem(id, on);
    EnableItem(id, on && enable);
  };
  if (type == "PRIMARY" || type == "OS") {
    show(kIdcEntityServer, true, false);
    show(kIdcEntityName, true, inserting);
    show(kIdcEntityType, true, false);
    show(kIdcEntityVersion, true, !foreign);
    for (const int id : kDetailFields) show(id, !foreign, true);
    keepAliveEdit_.EnableArrows(!foreign);
    for (const int id : kHiddenFields) show(id, false, false);
    show(kIdcEntityStdRule, false, false);
  } else if (type == "ANALYZER" || type == "REPOSITORY") {
    for (const int id : {kIdcEntityServer, kIdcEntityName, kIdcEntityType, kIdcEntityVersion})
      show(id, true, inserting);
    for (const int id : kDetailFields) show(id, false, false);
    keepAliveEdit_.EnableArrows(false);
    for (const int id : kHiddenFields) show(id, false, false);
    show(kIdcEntityStdRule, type == "ANALYZER", true);
  }
  return 1;
}

void CTarnEntitySvrPropertyPage::OnOK() {
  if (!modified_) {
    CTarnPropertyPage::OnOK();
    return;
  }
  CTarnPropertySheet* sheet = TarnSheet();
  const bool applied = sheet != nullptr && sheet->GetApplied();
  if (command_ == kTarnCmdInsert) Insert(applied);
  else Edit(applied);
}

void CTarnEntitySvrPropertyPage::Insert(bool applied) {
  if (password != confirm) {
    TarnShowFailure(this, kTarnPasswordsDiffer);
    RefuseOk();
    return;
  }
  if (parentItem_ == nullptr || ownerItem_ == nullptr) return;
  CTarnCAgent* agent = parentItem_->IsEntityQor() != 0 ? AsAgent(parentItem_->GetParentItem()) : AsAgent(parentItem_);
  if (agent == nullptr || agent->GetParentItem() == nullptr) return;
  const std::string agentName = Upper(agent->GetName()), agentType = Upper(agent->GetType());
  const std::string qorName = Upper(agent->GetParentItem()->GetName());
  serverName = Upper(serverName);
  entityType = Upper(entityType);
  const CTarnEntityTypeBitmap bitmap = TarnEntityTypeOfName(entityType, stdRule);
  CTarnTCTree* tree = ownerItem_->GetTCTree();
  const int32_t pair = tree != nullptr && bitmap.pairIndex >= 0 ? tree->GetBitmapIndex(1, bitmap.pairIndex) : -1;
  remote = serverName != qorName ? 1 : 0;
  if ((agentType == "ANALYZER" || agentType == "REPOSITORY") && remote == 0) {
    TarnShowFailure(this, "Insert Entity for agents of type " + agentType + " must be for a remote server");
    RefuseOk();
    return;
  }
  const int32_t privates = static_cast<int32_t>(std::strtol(privateConnections.c_str(), nullptr, 10));
  std::string refusal;
  const std::string attrs = TarnEntityAttributes(entityType, connect, attributes, &refusal);
  if (!refusal.empty()) TarnShowFailure(this, refusal);
  std::unique_ptr<CTarnCEnt> node;
  if (tree != nullptr)
    node = std::make_unique<CTarnCEnt>(entityName, bitmap.bitmapId, bitmap.bitmapId, kTarnEntityMenuId,
                                       ownerItem_->GetSession(), ownerItem_->GetSessionTag(), ownerItem_->GetTimeout(),
                                       tree, agent, qorName, agentName, agentType, serverName, entityType, version,
                                       connect, publicUser, remote, keepAlive, note, status, privates, attrs, stdRule,
                                       stdStore, pair);
  else
    node = std::make_unique<CTarnCEnt>(entityName, bitmap.bitmapId, bitmap.bitmapId, kTarnEntityMenuId,
                                       ownerItem_->GetSession(), ownerItem_->GetSessionTag(), ownerItem_->GetTimeout(),
                                       ownerItem_->GetTreeWindow(), agent, qorName, agentName, agentType, serverName,
                                       entityType, version, connect, publicUser, remote, keepAlive, note, status,
                                       privates, attrs, stdRule, stdStore, -1);
  node->SetPublicPassword(password);
  if (node->CreateOnServer() == 0) {
    RefuseOk();
    return;
  }
  node->SetPublicPassword("");
  entity_ = Place(std::move(node), agent);
  if (applied && entity_ != nullptr) {
    SetModified(false);
    if (CTarnPropertySheet* sheet = TarnSheet()) {
      sheet->CancelToClose();
      sheet->SetApplied(false);
    }
    command_ = kTarnCmdEditProperties;
    parentItem_ = nullptr;
    ownerItem_ = entity_;
    if (agentType == "REPOSITORY" && TarnAddStoresPage(TarnSheet(), entity_, this, true, nullptr) == 0) return;
    EnableItem(kIdcEntityServer, false);
    EnableItem(kIdcEntityName, false);
    modified_ = false;
    passwordChanged_ = false;
    if (entity_->GetAgentType() == "ANALYZER") {
      auto rules = std::make_unique<CTarnEntityAnalyzerRulesPropertyPage>();
      if (rules->SetContext(entity_->GetSession(), entity_->GetSessionTag(), kEntitySheetPageTimeoutMs, entity_,
                            this) == 0) {
        TarnShowFailure(this, kTarnInitAnalyzerRulesFailed);
        return;
      }
      rules->SetHelpKey("Analyzer Rules (Entity)");
      if (CTarnPropertySheet* sheet = TarnSheet()) sheet->AddOwnedPage(std::move(rules));
    }
    return;
  }
  modified_ = false;
  CTarnPropertyPage::OnOK();
}

CTarnCEnt* CTarnEntitySvrPropertyPage::Place(std::unique_ptr<CTarnCEnt> node, CTarnCAgent* agent) {
  const std::string name = node->GetName(), server = node->GetServerName();
  // A node that only an expansion would show is dropped: the expansion lists it afresh.
  auto listedIn = [&name](CTarnCTreeItem* holder) -> CTarnCEnt* {
    CTarnCTreeItemList* l = holder != nullptr ? holder->GetChildList() : nullptr;
    CTarnCTreeItem* it = l != nullptr ? l->FindByName(name) : nullptr;
    return it != nullptr && it->IsEntity() != 0 ? dynamic_cast<CTarnCEnt*>(it) : nullptr;
  };
  auto expand = [](CTarnCTreeItem* item) {
    if (item->GetNode() != nullptr) item->Expand(item->GetName(), item->GetNode());
  };
  if (agent->GetChildList() == nullptr) {
    expand(agent);
    if (server == node->GetAQorName()) return listedIn(agent);
    CTarnCTreeItemList* l = agent->GetChildList();
    CTarnCTreeItem* group = l != nullptr ? l->FindByName(server) : nullptr;
    return group != nullptr && group->IsEntityQor() != 0 ? listedIn(group) : nullptr;
  }
  CTarnCEnt* raw = node.get();
  if (server == node->GetAQorName()) {
    agent->GetChildList()->AddItem(std::move(node), 1, 0);
    return raw;
  }
  CTarnCTreeItem* group = agent->GetChildList()->FindByName(server);
  if (group != nullptr && group->IsEntityQor() == 0) group = nullptr;
  if (group != nullptr && group->GetChildList() == nullptr) {
    expand(group);
    return listedIn(group);
  }
  if (group == nullptr) {
    CTarnTCTree* tree = agent->GetTCTree();
    std::unique_ptr<CTarnCEQor> g;
    if (tree != nullptr)
      g = std::make_unique<CTarnCEQor>(server, kTarnEntityQorBitmapA, kTarnEntityQorBitmapB, 0, agent->GetSession(),
                                       agent->GetSessionTag(), agent->GetTimeout(), tree, agent,
                                       tree->GetBitmapIndex(1, kTarnEntityQorPair));
    else
      g = std::make_unique<CTarnCEQor>(server, kTarnEntityQorBitmapA, kTarnEntityQorBitmapB, 0, agent->GetSession(),
                                       agent->GetSessionTag(), agent->GetTimeout(), agent->GetTreeWindow(), agent, -1);
    g->SetChildList(std::make_unique<CTarnCTreeItemList>(g.get()));
    group = g.get();
    agent->GetChildList()->AddItem(std::move(g), 1, 0);
  }
  group->GetChildList()->AddItem(std::move(node), 1, parentItem_ != nullptr && parentItem_->IsEntityQor() != 0 ? 1 : 0);
  return raw;
}

void CTarnEntitySvrPropertyPage::Edit(bool applied) {
  if (entity_ != nullptr) {
    CTarnCEnt& e = *entity_;
    const std::string oldType = Upper(e.GetEntityType()), oldVersion = e.GetVersion(),
                      oldConnect = e.GetConnectString(), oldUser = e.GetPublicUser(), oldAttrs = e.GetAttributes(),
                      oldKeepAlive = e.GetKeepAlive();
    const int32_t oldRule = e.GetStdRule(), oldStore = e.GetStdStore();
    serverName = Upper(serverName);
    entityName = Upper(entityName);
    entityType = Upper(entityType);
    const bool same = oldType == entityType && oldVersion == version && oldConnect == connect &&
                      oldUser == publicUser && oldAttrs == attributes && oldKeepAlive == keepAlive &&
                      !passwordChanged_ && (oldRule != 0) == (stdRule != 0) && (oldStore != 0) == (stdStore != 0);
    if (!same) {
      if (password != confirm) {
        TarnShowFailure(this, kTarnPasswordsDiffer);
        RefuseOk();
        return;
      }
      std::string refusal;
      const std::string attrs = TarnEntityAttributes(entityType, connect, attributes, &refusal);
      if (!refusal.empty()) TarnShowFailure(this, refusal);
      e.SetEntityType(entityType);
      e.SetVersion(version);
      e.SetConnectString(connect);
      e.SetPublicUser(publicUser);
      e.SetPublicPassword(password);
      e.SetKeepAlive(keepAlive);
      e.SetStdRule(stdRule);
      e.SetStdStore(stdStore);
      e.SetAttributes(attrs);
      const int ok = e.AlterOnServer();
      e.SetPublicPassword("");
      if (ok == 0) {
        e.SetEntityType(oldType);
        e.SetVersion(oldVersion);
        e.SetConnectString(oldConnect);
        e.SetPublicUser(oldUser);
        e.SetKeepAlive(oldKeepAlive);
        e.SetStdRule(oldRule);
        e.SetStdStore(oldStore);
        e.SetAttributes(oldAttrs);
      } else {
        passwordChanged_ = false;
        const CTarnEntityTypeBitmap b = TarnEntityTypeOfName(e.GetEntityType(), e.GetStdRule());
        if (e.GetNode() != nullptr && e.GetTreeWindow() != nullptr && e.GetTCTree() != nullptr && b.pairIndex >= 0)
          e.GetTreeWindow()->SetNodeBitmapSet(e.GetNode(), e.GetTCTree()->GetBitmapIndex(1, b.pairIndex));
        if (applied) {
          SetModified(false);
          if (CTarnPropertySheet* sheet = TarnSheet()) sheet->CancelToClose();
        }
      }
    }
  }
  modified_ = false;
  CTarnPropertyPage::OnOK();
}

int TarnRunEntitySheet(CTarnCTreeItem* owner, CTarnCTreeItem* parent, CTarnCEnt* edited) {
  if (owner == nullptr) return 0;
  QWidget* window = owner->AttachTreeWnd();
  if (window == nullptr) return 0;
  {
    CTarnPropertySheet sheet("Entity Properties", window, 0);
    auto page = std::make_unique<CTarnEntitySvrPropertyPage>();
    page->SetHelpKey("Entity Properties");
    if (edited == nullptr) {
      page->SetCommand(kTarnCmdInsert);
      page->SetEntity(nullptr);
      page->SetParentItem(parent);
    } else {
      page->SetCommand(kTarnCmdEditProperties);
      page->serverName = edited->GetServerName();
      page->entityName = edited->GetName();
      page->entityType = edited->GetEntityType();
      page->version = edited->GetVersion();
      page->connect = edited->GetConnectString();
      page->publicUser = edited->GetPublicUser();
      page->attributes = edited->GetAttributes();
      page->keepAlive = edited->GetKeepAlive();
      page->note = edited->GetNote();
      page->status = edited->GetStatus();
      page->privateConnections = std::to_string(edited->GetPrivateConnections());
      page->remote = edited->GetRemote() != 0 ? 1 : 0;
      page->stdRule = edited->GetStdRule() != 0 ? 1 : 0;
      page->stdStore = edited->GetStdStore() != 0 ? 1 : 0;
      page->SetEntity(edited);
      page->SetParentItem(nullptr);
    }
    page->SetOwnerItem(owner);
    sheet.AddPage(page.get());
    std::unique_ptr<CTarnEntityAnalyzerRulesPropertyPage> rules;
    if (edited != nullptr && edited->GetAgentType() == "ANALYZER") {
      rules = std::make_unique<CTarnEntityAnalyzerRulesPropertyPage>();
      if (rules->SetContext(edited->GetSession(), edited->GetSessionTag(), kEntitySheetPageTimeoutMs, edited,
                            page.get()) == 0) {
        TarnShowFailure(window, kTarnInitAnalyzerRulesFailed);
        owner->DetachTreeWnd(window);
        return 0;
      }
      rules->SetHelpKey("Analyzer Rules (Entity)");
      sheet.AddPage(rules.get());
    }
    std::unique_ptr<CTarnEntityRepositoryStoresPropertyPage> stores;
    if (TarnAddStoresPage(&sheet, edited, window, false, &stores) == 0) {
      owner->DetachTreeWnd(window);
      return 0;
    }
    std::unique_ptr<CTarnEntityActionPage> actions;
    if (edited != nullptr)
      if (CTarnCAgent* agent = AsAgent(edited->GetParentItem()); agent != nullptr && agent->IsPrimary() != 0) {
        actions = std::make_unique<CTarnEntityActionPage>(edited);
        sheet.AddPage(actions.get());
      }
    sheet.DoModal();
    sheet.DeleteOwnedPages();
  }
  owner->DetachTreeWnd(window);
  return 1;
}
