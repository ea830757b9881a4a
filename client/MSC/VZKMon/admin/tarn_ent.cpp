#include "vzkmon/tarn_ent.h"

#include <strings.h>

#include <QCursor>
#include <cstring>

#include "tmsg/queue.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/entity_wizard.h"
#include "vzkmon/entity_svr_property_page.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/menu_resource.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCEnt, Object)

namespace {

using vzk::ui::MenuDef;

constexpr const char* kEntityTypes[] = {"ORACLE", "SYBASE", "MSSQLSERVER", "NUV", "VUV", "MPEIX"};
constexpr int32_t kActionListResolveMs = 2000;
constexpr int32_t kActionResolveMs = 5000;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool IsNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string TooLong(const std::string& field, const std::string& v, size_t limit) {
  return TarnCheckLength(field, v, limit + 1);
}

// A value with none of the characters of bad, nor a control character.
std::string Without(const std::string& field, const std::string& v, const char* bad, const char* shown) {
  for (const unsigned char c : v)
    if (c < 0x20 || c == 0x7F) return field + " is not valid: it holds a control character.";
  if (v.find_first_of(bad) != std::string::npos) return field + " is not valid: it may not hold " + shown + ".";
  return {};
}

// A field of an action: as it stands when the agent reads it back so, else a quoted string
// with the action language's escapes. Empty out when it cannot be written at all.
bool ActionValue(const std::string& v, std::string* out) {
  bool quote = v.find_first_of(";'\"\r\n\t\v\f") != std::string::npos || v.find("//") != std::string::npos ||
               v.find("/*") != std::string::npos || v.find("  ") != std::string::npos ||
               (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  if (!quote) {
    *out = v;
    return true;
  }
  // The language has no escape for the backslash: one before an escape letter, or before
  // the closing quote, cannot be written.
  std::string q = "\"";
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\\') {
      const char next = i + 1 < v.size() ? v[i + 1] : '"';
      if (std::strchr("nrtv'\"", next) != nullptr) return false;
    }
    switch (c) {
      case '"': q += "\\\""; break;
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      case '\t': q += "\\t"; break;
      case '\v': q += "\\v"; break;
      case '\f': return false;
      default: q += c;
    }
  }
  *out = q + "\"";
  return true;
}

void EnsureEntityMenu() {
  if (LoadMenuResource(kTarnEntityMenuId)) return;
  SetMenuResource(kTarnEntityMenuId,
                  MenuDef::Popup("", {MenuDef::Popup("Entity", {MenuDef::Item("Insert", kTarnCmdInsert),
                                                                MenuDef::Item("Edit", kTarnCmdEditProperties),
                                                                MenuDef::Item("Delete", kTarnCmdDelete),
                                                                MenuDef::Separator(),
                                                                MenuDef::Item("Install", kTarnCmdInstallObjects)})}));
}

void RemoveId(std::vector<MenuDef>* items, uint32_t id) {
  for (auto it = items->begin(); it != items->end(); ++it)
    if (!it->separator && it->id == id) {
      items->erase(it);
      return;
    }
}

}  // namespace

std::string TarnEntityOptions(const CTarnEntityDefinition& d) {
  return ";type=" + d.type + ";version=" + d.version + ";connect=\"" + d.connect + "\";public=" + d.publicUser + "/" +
         d.publicPassword + ";attr={" + d.attributes + "};keepalive=" + d.keepAlive +
         (d.remote != 0 ? ";remote" : ";local") + (d.stdRule != 0 ? ";StdRule=1" : ";StdRule=0") +
         (d.stdStore != 0 ? ";StdStore=1" : ";StdStore=0") + ";";
}

std::string TarnEntityRefusal(const std::string& server, const std::string& entity, const CTarnEntityDefinition& d,
                              bool withDefinition) {
  if (std::string why = TarnCheckValue({"The server name", server, CTarnValueKind::kName}); !why.empty()) return why;
  if (std::string why = TooLong("The server name", server, 31); !why.empty()) return why;
  for (const unsigned char c : entity)
    if (!IsNameChar(c) && c != ':')
      return "The entity name is not valid: it may hold only letters, digits, '-', '_' and ':'.";
  if (std::string why = TooLong("The entity name", entity, 63); !why.empty()) return why;
  if (!withDefinition) return {};
  const std::vector<CTarnCheckedValue> words = {{"The version", d.version, CTarnValueKind::kWord},
                                                {"The keep-alive", d.keepAlive, CTarnValueKind::kWord},
                                                {"The connect string", d.connect, CTarnValueKind::kDoubleQuoted},
                                                {"The attributes", d.attributes, CTarnValueKind::kBraced}};
  if (std::string why = TarnCheckValues(words); !why.empty()) return why;
  if (std::string why = Without("The public user", d.publicUser, "/; \t", "'/', ';' or a blank"); !why.empty())
    return why;
  if (std::string why = Without("The password", d.publicPassword, ";\" \t", "';', '\"' or a blank"); !why.empty())
    return why;
  struct Limit {
    const char* field;
    const std::string& v;
    size_t limit;
  };
  for (const Limit& l : {Limit{"The version", d.version, 31}, Limit{"The connect string", d.connect, 127},
                         Limit{"The public user", d.publicUser, 31}, Limit{"The password", d.publicPassword, 31},
                         Limit{"The attributes", d.attributes, 511}, Limit{"The keep-alive", d.keepAlive, 5}})
    if (std::string why = TooLong(l.field, l.v, l.limit); !why.empty()) return why;
  return {};
}

std::string TarnActionNameRefusal(const std::string& name) {
  bool ok = !name.empty() && name.size() <= 63;
  for (const unsigned char c : name) ok = ok && IsNameChar(c);
  return ok ? std::string() : "Invalid action name: 1 to 63 letters, digits, '_' and '-' are allowed";
}

std::string TarnCreateActionText(const CTarnEntityAction& a, const std::string& qor, const std::string& entity) {
  std::string type, description, start, end;
  if (!ActionValue(a.type, &type) || !ActionValue(a.description, &description) ||
      !ActionValue(a.startVersion, &start) || !ActionValue(a.endVersion, &end))
    return {};
  const std::string descriptionPart = a.description.empty() ? " " : "DESCRIPTION " + description + " ; ";
  std::string versionPart = " ";
  if (!a.startVersion.empty())
    versionPart = "VERSION " + start + " " + (a.endVersion.empty() ? std::string("; ") : " TO " + end + " ;");
  return "CREATE ACTION " + a.name + ";ENTITY=" + qor + "." + entity + "; TYPE " + type + "; " + descriptionPart +
         " " + versionPart + " AS " + a.definition;
}

CTarnEntityTypeBitmap TarnEntityTypeOfCode(int32_t code, int32_t stdRule) {
  const bool on = stdRule != 0;
  switch (code) {
    case 1: return {"SYBASE", static_cast<uint16_t>(on ? 804 : 805), on ? 13 : 8};
    case 2: return {"ORACLE", static_cast<uint16_t>(on ? 802 : 803), on ? 14 : 9};
    case 3: return {"MSSQLSERVER", static_cast<uint16_t>(on ? 962 : 961), on ? 15 : 10};
    case 4: return {"MPEIX", static_cast<uint16_t>(on ? 966 : 965), on ? 16 : 11};
    case 6: return {"NUV", static_cast<uint16_t>(on ? 964 : 963), on ? 17 : 12};
    case 7: return {"VUV", static_cast<uint16_t>(on ? 990 : 989), on ? 18 : 19};
    default: return {"Undefined", 0, -1};
  }
}

CTarnEntityTypeBitmap TarnEntityTypeOfName(const std::string& type, int32_t stdRule) {
  static const struct {
    const char* type;
    int32_t code;
  } kCodes[] = {{"SYBASE", 1}, {"ORACLE", 2}, {"MSSQLSERVER", 3}, {"MPEIX", 4}, {"NUV", 6}, {"VUV", 7}};
  for (const auto& c : kCodes)
    if (type == c.type) return TarnEntityTypeOfCode(c.code, stdRule);
  return TarnEntityTypeOfCode(0, stdRule);
}

CTarnCEnt::CTarnCEnt() = default;

CTarnCEnt::CTarnCEnt(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
                     intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
                     const std::string& qorName, const std::string& agentName, const std::string& agentType,
                     const std::string& serverName, const std::string& entityType, const std::string& version,
                     const std::string& connect, const std::string& publicUser, int32_t remote,
                     const std::string& keepAlive, const std::string& note, const std::string& status,
                     int32_t privateConnections, const std::string& attributes, int32_t stdRule, int32_t stdStore,
                     int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, 0,
                     bitmapIndex) {
  SetEntityFields(qorName, agentName, agentType, serverName, entityType, version, connect, publicUser, remote,
                  keepAlive, note, status, privateConnections, attributes, stdRule, stdStore);
}

CTarnCEnt::CTarnCEnt(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
                     intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent,
                     const std::string& qorName, const std::string& agentName, const std::string& agentType,
                     const std::string& serverName, const std::string& entityType, const std::string& version,
                     const std::string& connect, const std::string& publicUser, int32_t remote,
                     const std::string& keepAlive, const std::string& note, const std::string& status,
                     int32_t privateConnections, const std::string& attributes, int32_t stdRule, int32_t stdStore,
                     int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, 0,
                     bitmapIndex) {
  SetEntityFields(qorName, agentName, agentType, serverName, entityType, version, connect, publicUser, remote,
                  keepAlive, note, status, privateConnections, attributes, stdRule, stdStore);
}

CTarnCEnt::~CTarnCEnt() { ClearActions(); }

void CTarnCEnt::SetEntityFields(const std::string& qorName, const std::string& agentName,
                                const std::string& agentType, const std::string& serverName,
                                const std::string& entityType, const std::string& version,
                                const std::string& connect, const std::string& publicUser, int32_t remote,
                                const std::string& keepAlive, const std::string& note, const std::string& status,
                                int32_t privateConnections, const std::string& attributes, int32_t stdRule,
                                int32_t stdStore) {
  SetAQorName(qorName);
  SetAgentName(agentName);
  SetAgentType(agentType);
  SetServerName(serverName);
  SetEntityType(entityType);
  SetVersion(version);
  SetConnectString(connect);
  SetPublicUser(publicUser);
  SetRemote(remote);
  SetKeepAlive(keepAlive);
  SetNote(note);
  SetStatus(status);
  SetPrivateConnections(privateConnections);
  SetAttributes(attributes);
  SetStdRule(stdRule);
  SetStdStore(stdStore);
  // As written: no agent type is "VUV", so this lists nothing in practice.
  if (GetParentItem() != nullptr && GetParentItem()->IsAgent() != 0 && strcasecmp(agentType_.c_str(), "VUV") == 0)
    ListActions(0);
}

void CTarnCEnt::Serialize(vzk::ui::Archive& ar) { CTarnCTreeItem::Serialize(ar); }

int CTarnCEnt::SetAQorName(const std::string& v) {
  qorName_ = Upper(v);
  return 1;
}
int CTarnCEnt::SetAgentName(const std::string& v) {
  agentName_ = Upper(v);
  return 1;
}
int CTarnCEnt::SetAgentType(const std::string& v) {
  agentType_ = Upper(v);
  return 1;
}
int CTarnCEnt::SetServerName(const std::string& v) {
  serverName_ = Upper(v);
  return 1;
}
int CTarnCEnt::SetEntityType(const std::string& v) {
  const std::string up = Upper(v);
  for (const char* t : kEntityTypes)
    if (up == t) {
      def_.type = up;
      return 1;
    }
  return 0;
}
int CTarnCEnt::SetVersion(const std::string& v) {
  def_.version = v;
  return 1;
}
int CTarnCEnt::SetConnectString(const std::string& v) {
  def_.connect = v;
  return 1;
}
int CTarnCEnt::SetPublicUser(const std::string& v) {
  def_.publicUser = v;
  return 1;
}
int CTarnCEnt::SetPublicPassword(const std::string& v) {
  def_.publicPassword = v;
  return 1;
}
int CTarnCEnt::SetRemote(int32_t v) {
  def_.remote = v;
  return 1;
}
int CTarnCEnt::SetKeepAlive(const std::string& v) {
  def_.keepAlive = v;
  return 1;
}
int CTarnCEnt::SetNote(const std::string& v) {
  note_ = v;
  return 1;
}
int CTarnCEnt::SetStatus(const std::string& v) {
  status_ = v;
  return 1;
}
int CTarnCEnt::SetPrivateConnections(int32_t v) {
  privateConnections_ = v;
  return 1;
}
int CTarnCEnt::SetAttributes(const std::string& v) {
  def_.attributes = v;
  return 1;
}
int CTarnCEnt::SetStdRule(int32_t v) {
  def_.stdRule = v;
  return 1;
}
int CTarnCEnt::SetStdStore(int32_t v) {
  def_.stdStore = v;
  return 1;
}

std::string CTarnCEnt::EntityCommand(const char* verb) const {
  return std::string(verb) + " entity " + serverName_ + "." + GetName() + TarnEntityOptions(def_);
}

int CTarnCEnt::EntityExchange(const std::string& command, bool withDefinition, bool wait, const char* operation,
                              const char* failText) {
  QWidget* owner = GetTreeWindow();
  const char* empty = serverName_.empty()                      ? "Server name must be specified"
                      : GetName().empty()                      ? "Entity name must be specified"
                      : withDefinition && def_.type.empty()    ? "Entity type must be specified"
                      : withDefinition && def_.version.empty() ? "Version must be specified"
                                                               : nullptr;
  if (empty != nullptr) {
    TarnShowFailure(owner, empty);
    return 0;
  }
  if (const std::string why = TarnEntityRefusal(serverName_, GetName(), def_, withDefinition); !why.empty()) {
    TarnShowFailure(owner, why);
    return 0;
  }
  const std::string target = qorName_ + "." + agentName_;
  if (const std::string why = TarnCheckValue({"The agent", target, CTarnValueKind::kJoinedName}); !why.empty()) {
    TarnShowFailure(owner, why);
    return 0;
  }
  const CTarnExchangeTexts texts{std::string("Error sending '") + operation + "' message to server",
                                 std::string("Error retrieving '") + operation + "' status from server",
                                 failText != nullptr ? failText : ""};
  if (wait) {
    CTarnCommandRequest q;
    q.session = GetSession();
    q.timeoutMs = GetTimeout();
    q.target = target;
    q.kind = CTarnTargetKind::kEntity;
    q.command = command;
    q.limit = 0;  // the text is built to its length; each field was held to its limit
    q.texts = texts;
    q.owner = owner;
    return TarnRunCommand(q);
  }
  const CTarnExchangeTexts rt = TarnResolveTexts(CTarnTargetKind::kEntity);
  const CTarnResolved resolved = TarnResolve(GetSession(), target, GetTimeout());
  switch (resolved.end) {
    case CTarnResolveEnd::kNotSent: TarnShowFailure(owner, rt.send); return 0;
    case CTarnResolveEnd::kNoReply: TarnShowFailure(owner, rt.retrieve); return 0;
    case CTarnResolveEnd::kNotResolved: TarnShowFailure(owner, rt.fail); return 0;
    case CTarnResolveEnd::kResolved: break;
  }
  TMSG_CMDID id{0, 0};
  if (TSESS_SendMessage(GetSession(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &resolved.address,
                        static_cast<long>(command.size() + 1), command.c_str(), GetTimeout()) < 0) {
    TarnShowFailure(owner, texts.send);
    return 0;
  }
  return 1;
}

int CTarnCEnt::CreateOnServer() {
  return EntityExchange(EntityCommand("create"), true, true, "Create Entity", "Error creating Entity on server");
}
int CTarnCEnt::AlterOnServer() {
  return EntityExchange(EntityCommand("alter"), true, true, "Alter Entity", "Error altering Entity on server");
}
int CTarnCEnt::DeleteOnServer() {
  return EntityExchange("delete entity " + serverName_ + "." + GetName(), false, true, "Delete Entity",
                        "Error deleting Entity on server");
}
int CTarnCEnt::InstallObjects() {
  return EntityExchange("install objects " + serverName_ + "." + GetName(), false, false, "Install Objects", nullptr);
}
int CTarnCEnt::UninstallObjects() {
  return EntityExchange("uninstall objects " + serverName_ + "." + GetName(), false, true, "Uninstall Objects",
                        "Error uninstalling objects");
}

int CTarnCEnt::ShowContextMenu(vzk::tctree::TcNode*, const vzk::tctree::TcNotification*, QWidget* ownerWindow,
                               const std::string&) {
  if (GetMenuId() == 0 || GetParentItem() == nullptr) return 1;
  EnsureEntityMenu();
  std::optional<MenuDef> menu = LoadMenuResource(static_cast<uint32_t>(GetMenuId()));
  if (!menu || menu->items.empty() || menu->items.front().separator) return 0;
  MenuDef popup = menu->items.front();
  std::vector<MenuDef>& items = popup.items;
  const std::string agent = GetParentItem()->GetName();
  std::string agentType;
  if (GetParentItem()->IsAgent() != 0)
    if (auto* a = dynamic_cast<CTarnCAgent*>(GetParentItem()); a != nullptr) agentType = a->GetType();
  const bool install = agent != "ANALYZER" && agent != "ALERTER" && agent != "REPOS" && agent != "NUV" && agent != "VUV";
  const bool wizard = install && (agent == "ORACLE" || agent == "SYBASE" || agent == "MSSQLSERVER");
  if (install) {
    if (items.size() > kTarnInstallObjectsPosition && items[kTarnInstallObjectsPosition].id == kTarnCmdInstallObjects)
      items[kTarnInstallObjectsPosition].text = kTarnInstallObjectsText;
  } else {
    RemoveId(&items, kTarnCmdInstallObjects);
    if (items.size() > 3 && items[3].separator) items.erase(items.begin() + 3);
  }
  if (agent == "NUV" || agent == "VUV") {
    RemoveId(&items, kTarnCmdDelete);
    RemoveId(&items, kTarnCmdInsert);
  }
  if (wizard) {
    items.push_back(MenuDef::Separator());
    items.push_back(MenuDef::Item("  Entity Wizard ", kTarnCmdEntityWizard));
  }
  if (agentType == "PRIMARY" && agent != "VUV" && ListActions(0) > 0) {
    items.push_back(MenuDef::Separator());
    for (size_t i = 0; i < actions_.size() && i < kTarnEntityActionItems; ++i)
      items.push_back(MenuDef::Item("  execute... " + actions_[i].name + " ",
                                    kTarnCmdEntityActionFirst + static_cast<uint32_t>(i)));
  }
  if (ownerWindow == nullptr) return 0;
  vzk::ui::TrackPopupMenu(ownerWindow, popup, QCursor::pos(), true);
  return 1;
}

int CTarnCEnt::OnCommand(uint32_t id) {
  const bool primary = strcasecmp(agentType_.c_str(), "PRIMARY") == 0;
  switch (id) {
    case kTarnCmdInsert: return OnInsert() != 0 ? 1 : 0;
    case kTarnCmdDelete: return OnDelete() != 0 ? 1 : 0;
    case kTarnCmdEditProperties: return OnProperties() != 0 ? 1 : 0;
    case kTarnCmdInstallObjects: return InstallObjects() != 0 ? 1 : 0;
    case kTarnCmdUninstallObjects: return UninstallObjects() != 0 ? 1 : 0;
    // The type is kept upper-cased.
    case kTarnCmdEntityWizard: return CTarnEntityWizard::Offered(GetEntityType()) && primary ? LaunchEntityWizard("insert") : 0;
    default: break;
  }
  if (id >= kTarnCmdEntityActionFirst && id <= kTarnCmdEntityActionLast && primary)
    ExecuteAction(static_cast<int>(id - kTarnCmdEntityActionFirst));
  return 0;
}

int CTarnCEnt::OnInsert() { return TarnRunEntitySheet(this, GetParentItem(), nullptr); }
int CTarnCEnt::OnProperties() { return TarnRunEntitySheet(this, nullptr, this); }

int CTarnCEnt::OnDelete() {
  QWidget* window = GetTreeWindow();
  const int answer =
      vzk::ui::MessageBox(window, "Warning: Deletes entity for all agents!\r\nOK to delete " + GetName() + "?", "",
                          vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion);
  if (answer != vzk::ui::kIdYes) return 1;
  if (DeleteOnServer() == 0) return 1;
  if (CTarnCTreeItemList* list = GetOwnerList()) CTarnItemsToFree::Post(list->RemoveItem(this, 1));
  return 1;
}

const CTarnEntityAction* CTarnCEnt::GetAction(int i) const {
  return i >= 0 && i < GetActionCount() ? &actions_[static_cast<size_t>(i)] : nullptr;
}

bool CTarnCEnt::ResolveActionAgent(int32_t timeoutMs, TMSG_TRIPLE* to) const {
  const std::string path = qorName_ + "." + def_.type;
  if (!TarnCheckValue({"The agent", path, CTarnValueKind::kJoinedName}).empty()) return false;
  // The entity goes into the command: the names of the name sets only (":" in the entity).
  if (!TarnCheckValue({"The QOR", qorName_, CTarnValueKind::kName}).empty() || GetName().empty()) return false;
  for (const unsigned char c : GetName())
    if (!IsNameChar(c) && c != ':') return false;
  return TSESS_ResolveObject(GetSession(), path.c_str(), to, timeoutMs) == 0;
}

int CTarnCEnt::ListActions(int refresh) {
  if (!actions_.empty()) {
    if (refresh == 0) return GetActionCount();
    ClearActions();
  }
  TMSG_TRIPLE to{};
  if (!ResolveActionAgent(kActionListResolveMs, &to)) return 0;
  const std::string command = "LIST ACTIONS;ENTITY=" + ActionEntity();
  CTarnResultSet result;
  unsigned char* dict = nullptr;
  unsigned char* rows = nullptr;
  const int rc = TSESS_ExecuteCommand(GetSession(), &to, command.c_str(), GetTimeout(), &dict, &result.dictLength,
                                      &rows, &result.rowsLength);
  result.dict.reset(dict);
  result.rows.reset(rows);
  if (rc != 0 || result.dict == nullptr) return 0;
  std::vector<CTarnEntityAction> read;
  TarnReadRows(result,
               {{"ActionName", kTarnColumnText},
                {"Description", kTarnColumnText},
                {"StartVer", kTarnColumnText},
                {"EndVer", kTarnColumnText},
                {"ActionType", kTarnColumnText},
                {"Action", kTarnColumnText}},
               [&read](const CTarnRowView& row) {
                 read.push_back({row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4), row.Text(5)});
                 return true;
               });
  actions_ = std::move(read);
  return GetActionCount();
}

int CTarnCEnt::ActionCommand(const std::string& text, int32_t resolveTimeoutMs) {
  TMSG_TRIPLE to{};
  if (!ResolveActionAgent(resolveTimeoutMs, &to)) return 0;
  TMSG_CMDID id{0, 0};
  if (TSESS_SendMessage(GetSession(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &to, static_cast<long>(text.size() + 1),
                        text.c_str(), 3000) < 0)
    return 0;
  // By command id: alerts and results for open windows stay queued for the pump, and the
  // status goes once to the session's status handler on its way out.
  const CTarnReply reply(TSESS_GetMessage(GetSession(), TMSGQ_BY_CMDID, &id, 1, 1, 10000));
  if (!reply.ok() || TSESS_ConvertMessage(reply.get(), nullptr, 0) != 0) return 0;
  // A refusal is a status too (an agent's refusal of the sender a status array): only
  // return codes 0 are success.
  TMSG_HEADER h{};
  const unsigned char* d = TSESS_GetMessageData(reply.get());
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(reply.get()), &h) != 0 || d == nullptr) return 0;
  const size_t length = h.dataLength < 0 ? 0 : static_cast<size_t>(h.dataLength);
  auto word = [d](size_t at) {
    int32_t v = 0;
    std::memcpy(&v, d + at, 4);
    return v;
  };
  if (h.type == TMSG_TYPE_STATUS) return length >= 8 && word(4) == 0 ? 1 : 0;
  if (h.type != TMSG_TYPE_STATUSARRAY || length < 8) return 0;
  const int32_t count = word(0);
  if (count < 0 || 8 + static_cast<size_t>(count) * TMSG_STATUS_BYTES > length) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (word(8 + static_cast<size_t>(i) * TMSG_STATUS_BYTES + 4) != 0) return 0;
  return 1;
}

int CTarnCEnt::ExecuteAction(int index) {
  const CTarnEntityAction* a = GetAction(index);
  if (a == nullptr) return -1;
  if (!TarnActionNameRefusal(a->name).empty()) return 0;
  return ActionCommand("EXECUTE ACTION " + a->name + ";ENTITY=" + ActionEntity(), kActionResolveMs);
}

int CTarnCEnt::CreateAction(const CTarnEntityAction* action, int replace) {
  if (action == nullptr) return 0;
  QWidget* owner = GetTreeWindow();
  if (const std::string why = TarnActionNameRefusal(action->name); !why.empty()) {
    TarnShowFailure(owner, why);
    return 0;
  }
  const std::string text = TarnCreateActionText(*action, qorName_, GetName());
  if (text.empty()) {
    TarnShowFailure(owner, "The action cannot be written: a backslash stands before a quote or an escape letter.");
    return 0;
  }
  if (replace != 0) DeleteAction(action);
  return ActionCommand(text, kActionResolveMs);
}

int CTarnCEnt::DeleteAction(const CTarnEntityAction* action) {
  if (action == nullptr || !TarnActionNameRefusal(action->name).empty()) return 0;
  return ActionCommand("DELETE ACTION " + action->name + ";ENTITY=" + ActionEntity() + "; ", kActionResolveMs);
}
