/*
 * Represents a QOR server as a node of the admin tree and carries out its menu commands.
 * Definition commands are built as text, checked for form and length, sent on the session, and
 * answered by a status message that StatusOf reads. Commands for one particular QOR first resolve
 * its name to an address, and LoadChildren does the same to list the agents and build child nodes
 * for those of a known type. ShowContextMenu depends on that child list, and OnCommand leads to
 * the handlers that open dialogs or delete the server.
 */
#include "vzkmon/tarn_a_qor.h"

#include <strings.h>

#include <QCursor>
#include <cstring>

#include "tsl/strings.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/agent_svr_property_page.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/menu_resource.h"
#include "vzkmon/qor_user_user_property_page.h"
#include "vzkmon/qor_users_property_page.h"
#include "vzkmon/session_target.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tarn_property_sheet.h"
#include "vzkmon/tarn_user.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCAQor, Object)

namespace {

using vzk::ui::MenuDef;

constexpr uint32_t kTarnCmdStartQor = 40012;
constexpr uint32_t kTarnCmdStopQor = 40013;
constexpr uint32_t kTarnCmdRefreshQor = 40019;
// CreateOnServerWithId uses this for sending and again for the reply, so a silent server can hold
// it for about six seconds.
constexpr int32_t kWithIdWaitMs = 3000;

// ASCII letters alone are changed, whatever the locale; other bytes stay as they are.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Token index of a connect string split at ",", at most 255 characters.
std::string ConnectToken(const std::string& connect, long index) {
  if (connect.empty()) return {};
  char token[256] = {};
  TSL_StrGetTokIdx(index, connect.c_str(), token, ",", sizeof token);
  return std::string(token, strnlen(token, sizeof token - 1));
}

// The return code and text of a status reply (host order); false for any other reply.
bool StatusOf(TIPC_MSG* reply, int32_t* rc, std::string* text) {
  TMSG_HEADER h{};
  // The conversion must come before the reads, as it puts the reply's numbers in host order; the
  // length test then covers the fixed offsets below. rc and text stay untouched when false is
  // returned.
  if (TSESS_ConvertMessage(reply, nullptr, 0) != 0 || TMSG_ReadHeader(TSESS_GetMessageHeader(reply), &h) != 0 ||
      h.type != TMSG_TYPE_STATUS || h.dataLength < TMSG_STATUS_BYTES)
    return false;
  const unsigned char* d = TSESS_GetMessageData(reply);
  if (d == nullptr) return false;
  std::memcpy(rc, d + 4, 4);
  // The text need not fill its 128 bytes nor end in a zero, so strnlen finds the length.
  const auto* t = reinterpret_cast<const char*>(d + 12);
  text->assign(t, strnlen(t, 128));
  return true;
}

void EnsureQorMenu() {
  // A menu already registered under this id is kept. The outer popup is just a holder:
  // ShowContextMenu shows its first entry, the "Server" popup.
  if (LoadMenuResource(kTarnQorMenuId)) return;
  SetMenuResource(kTarnQorMenuId,
                  MenuDef::Popup("", {MenuDef::Popup("Server", {MenuDef::Item("Insert", kTarnCmdInsert),
                                                                MenuDef::Item("Edit", kTarnCmdEditProperties),
                                                                MenuDef::Item("Delete", kTarnCmdDelete),
                                                                MenuDef::Separator(),
                                                                MenuDef::Item("Security", kTarnCmdSecurity),
                                                                MenuDef::Separator(),
                                                                MenuDef::Item("Insert Agent", kTarnCmdInsertAgent),
                                                                MenuDef::Separator(),
                                                                MenuDef::Item("Start", kTarnCmdStartQor),
                                                                MenuDef::Item("Stop", kTarnCmdStopQor),
                                                                MenuDef::Separator(),
                                                                MenuDef::Item("Refresh", kTarnCmdRefreshQor)})}));
}

}  // namespace

CTarnCAQor::CTarnCAQor() = default;

CTarnCAQor::CTarnCAQor(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                       HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                       CTarnCTreeItem* parent, intptr_t userData, const std::string& serial,
                       const std::string& connect, const std::string& domainName, const std::string& type,
                       int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, userData,
                     bitmapIndex) {
  SetSerial(serial);
  SetConnect(connect);
  SetDomainName(domainName);
  SetType(type);
}

// Differs from the constructor above in the type of the tree argument, which is passed on to the
// base class; the two bodies must be kept alike.
CTarnCAQor::CTarnCAQor(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                       HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent,
                       intptr_t userData, const std::string& serial, const std::string& connect,
                       const std::string& domainName, const std::string& type, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, userData,
                     bitmapIndex) {
  SetSerial(serial);
  SetConnect(connect);
  SetDomainName(domainName);
  SetType(type);
}

CTarnCAQor::~CTarnCAQor() = default;

int CTarnCAQor::SetSerial(const std::string& v) {
  serial_ = v;
  return 1;
}
int CTarnCAQor::SetConnect(const std::string& v) {
  connect_ = v;
  return 1;
}
// The domain and the type are stored in upper case, so later commands and comparisons see one
// spelling; the serial and the connect string keep theirs.
int CTarnCAQor::SetDomainName(const std::string& v) {
  domain_ = Upper(v);
  return 1;
}
int CTarnCAQor::SetType(const std::string& v) {
  type_ = Upper(v);
  return 1;
}

std::string CTarnCAQor::GetConnectHost() const { return ConnectToken(connect_, 3); }
std::string CTarnCAQor::GetConnectPort() const { return ConnectToken(connect_, 4); }

// For a server A with connect string C and domain D the text is "create qor A connect=C domain=D";
// an empty domain drops the last part altogether.
std::string CTarnCAQor::CreateText() const {
  return "create qor " + GetName() + " connect=" + connect_ + (domain_.empty() ? "" : " domain=" + domain_);
}
std::string CTarnCAQor::AlterText() const {
  return "alter qor " + GetName() + " connect=" + connect_ + (domain_.empty() ? "" : " domain=" + domain_);
}
std::string CTarnCAQor::DeleteText() const { return "delete qor " + GetName(); }

// Common path of create, alter and delete: check, send, wait for the status, and show every
// failure to the user. operation names the step in transport errors, while failText opens the
// message when the server refuses.
int CTarnCAQor::DefinitionCommand(const std::string& text, const char* operation, const char* failText) {
  QWidget* owner = GetTreeWindow();
  if (GetName().empty()) {
    TarnShowFailure(owner, "Server name must be specified");
    return 0;
  }
  // The QOR reads each value up to a blank: every one must be a single word, and the text
  // must reach it whole.
  std::vector<CTarnCheckedValue> values = {{"The server name", GetName(), CTarnValueKind::kToken}};
  // A delete carries the name alone, so the connect string and domain are checked just for the
  // other commands. The test relies on DeleteText() starting with "delete".
  if (text.rfind("delete", 0) != 0) {
    values.push_back({"The connect string", connect_, CTarnValueKind::kToken});
    if (!domain_.empty()) values.push_back({"The domain", domain_, CTarnValueKind::kToken});
  }
  std::string refusal = TarnCheckValues(values);
  if (refusal.empty()) refusal = TarnCheckLength("The command", text, kTarnQorCommandLimit);
  if (!refusal.empty()) {
    TarnShowFailure(owner, refusal);
    return 0;
  }
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE none{{0, 0, 0}};
  // The length counts the closing zero, so the receiver gets a terminated string. The same id is
  // then used to pick the matching reply out of the queue.
  if (TSESS_SendMessage(GetSession(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &none, static_cast<long>(text.size() + 1),
                        text.c_str(), GetTimeout()) < 0) {
    TarnShowFailure(owner, std::string("Error sending '") + operation + "' message to server");
    return 0;
  }
  const CTarnReply reply(TSESS_GetMessage(GetSession(), TMSGQ_BY_CMDID, &id, 1, 1, GetTimeout()));
  if (!reply.ok() || reply.get() == nullptr) {
    TarnShowFailure(owner, std::string("Error retrieving '") + operation + "' status from server");
    return 0;
  }
  // rc starts at -1 so that a reply that is no status counts as a failure; it leaves reason empty,
  // and the message then shows failText alone.
  int32_t rc = -1;
  std::string reason;
  if (StatusOf(reply.get(), &rc, &reason) && rc == 0) return 1;
  TarnShowFailure(owner, rc != 0 && !reason.empty() ? std::string(failText) + "\n" + reason : failText);
  return 0;
}

int CTarnCAQor::CreateOnServer() { return DefinitionCommand(CreateText(), "Create QOR", "Error creating QOR on server"); }
int CTarnCAQor::AlterOnServer() { return DefinitionCommand(AlterText(), "Alter QOR", "Error altering QOR on server"); }
int CTarnCAQor::DeleteOnServer() { return DefinitionCommand(DeleteText(), "Delete QOR", "Error deleting QOR on server"); }

// Works from its arguments, not from the members, and reports failures by returning 0 without a
// message box. The domain may be empty; the name, connect string and id may not.
int CTarnCAQor::CreateOnServerWithId(const std::string& name, const std::string& connect, const std::string& domain,
                                     const std::string& id) {
  if (name.empty() || connect.empty() || id.empty()) return 0;
  std::vector<CTarnCheckedValue> values = {{"The server name", name, CTarnValueKind::kToken},
                                           {"The connect string", connect, CTarnValueKind::kToken},
                                           {"The server id", id, CTarnValueKind::kToken}};
  if (!domain.empty()) values.push_back({"The domain", domain, CTarnValueKind::kToken});
  const std::string text =
      "create qor " + name + " connect=" + connect + (domain.empty() ? "" : " domain=" + domain) + " QORID=" + id;
  if (!TarnCheckValues(values).empty() || !TarnCheckLength("The command", text, kTarnQorCommandLimit).empty())
    return 0;
  TMSG_CMDID cmd{0, 0};
  const TMSG_TRIPLE none{{0, 0, 0}};
  if (TSESS_SendMessage(GetSession(), TMSG_TYPE_COMMAND, &cmd, nullptr, 1, &none, static_cast<long>(text.size() + 1),
                        text.c_str(), kWithIdWaitMs) < 0)
    return 0;
  const CTarnReply reply(TSESS_GetMessage(GetSession(), TMSGQ_BY_CMDID, &cmd, 1, 1, kWithIdWaitMs));
  if (!reply.ok() || reply.get() == nullptr) return 0;
  int32_t rc = -1;
  std::string reason;
  return StatusOf(reply.get(), &rc, &reason) && rc == 0 ? 1 : 0;
}

// Two steps: the QOR's name is resolved to an address, then the text is sent there. A return of 1
// means sent, not carried out; pass the id from out to ReceiveStatus or ReceiveResultList to learn
// the result.
int CTarnCAQor::SendQorCommand(const std::string& text, TMSG_CMDID* out) {
  constexpr long kStepMs = 1000;
  const std::string target = GetName();
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE none{{0, 0, 0}};
  if (TSESS_SendMessage(GetSession(), TMSG_TYPE_RESOLVE, &id, nullptr, 1, &none, static_cast<long>(target.size() + 1),
                        target.c_str(), kStepMs) < 0)
    return 0;
  TMSG_TRIPLE to{};
  {
    const CTarnReply resolved(TSESS_GetMessage(GetSession(), TMSGQ_BY_CMDID, &id, 1, 1, kStepMs));
    if (!resolved.ok() || resolved.get() == nullptr) return 0;
    // Only the resolve's own answer names the QOR: the sender of a refusing status is the
    // QOR logged in to, which the command is not for.
    TMSG_HEADER h{};
    if (TMSG_ReadHeader(TSESS_GetMessageHeader(resolved.get()), &h) != 0 || h.type != TMSG_TYPE_RESOLVERTN) return 0;
    // The answer to a resolve comes from the QOR itself, so its sender is the address to use.
    to = h.sender;
  }
  if (TSESS_SendMessage(GetSession(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &to, static_cast<long>(text.size() + 1),
                        text.c_str(), kStepMs) < 0)
    return 0;
  if (out != nullptr) *out = id;
  return 1;
}

// A wait of 0 asks with a timeout of 0, other values with one of 1000 ms. The parser sees the
// reply solely when it is not a success status; no reply at all gives 0 without calling it.
int CTarnCAQor::ReceiveStatus(const TMSG_CMDID* id, const ReplyParser& parser, int wait) {
  if (id == nullptr) return 0;
  const CTarnReply reply(TSESS_GetMessage(GetSession(), TMSGQ_BY_CMDID, id, 1, 1, wait != 0 ? 1000 : 0));
  if (!reply.ok() || reply.get() == nullptr) return 0;
  int32_t rc = -1;
  std::string text;
  if (StatusOf(reply.get(), &rc, &text) && rc == 0) return 1;
  if (parser) parser(reply.get());
  return 0;
}

// The reverse of ReceiveStatus: the parser runs on a result and 1 is returned, while a status
// reply gives 0 unparsed. A timeout of 0 stands for 2000 ms.
int CTarnCAQor::ReceiveResultList(const TMSG_CMDID* id, const ReplyParser& parser, int32_t timeoutMs) {
  if (id == nullptr || !parser) return 0;
  const CTarnReply reply(
      TSESS_GetMessage(GetSession(), TMSGQ_BY_CMDID, id, 1, 1, timeoutMs != 0 ? timeoutMs : 2000));
  if (!reply.ok() || reply.get() == nullptr || TSESS_GetMessageType(reply.get()) != TMSG_TYPE_RESULTDICT) return 0;
  parser(reply.get());
  return 1;
}

int CTarnCAQor::LoadChildren(const std::string& key, vzk::tctree::TcNode*) {
  // The old list goes first, so a failed load leaves none and ShowContextMenu will try again at
  // its next call.
  SetChildList(nullptr);
  TMSG_TRIPLE to{};
  if (ResolveSessionTarget(GetSession(), key.c_str(), nullptr, &to, kResolveTimeoutSeconds, GetTreeWindow()) != 1)
    return 0;
  static const char kList[] = "List Agents";
  TMSG_CMDID id{0, 0};
  if (TSESS_SendMessage(GetSession(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &to, sizeof kList, kList, GetTimeout()) < 0)
    return 0;
  const CTarnReply reply(TSESS_GetMessage(GetSession(), TMSGQ_BY_CMDID, &id, 1, 1, GetTimeout()));
  if (!reply.ok() || reply.get() == nullptr) return 0;
  CTarnResultSet result;
  if (TSESS_GetMessageType(reply.get()) != TMSG_TYPE_RESULTDICT) return 0;
  if (!TarnResultSetOf(reply.get(), &result)) {
    TarnShowFailure(GetTreeWindow(), kTarnDamagedReply);
    return 0;
  }
  // The numbers index columns below, so a column must be added at the same place in both.
  enum { kName, kType, kPgm, kCfg, kConnect, kAutoStart, kStatus, kTerminate };
  const std::vector<CTarnColumnSpec> columns = {{"AgentName", kTarnColumnText}, {"Type", kTarnColumnText},
                                                {"PGMFile", kTarnColumnText},   {"CFGFile", kTarnColumnText},
                                                {"Connect", kTarnColumnText},   {"AutoStart", kTarnColumnLong},
                                                {"Status", kTarnColumnText},    {"TerminateIntervalSEC", kTarnColumnLong}};
  // The nodes are made first and join the child list only when the whole reply was read.
  std::vector<std::unique_ptr<CTarnCAgent>> made;
  made.reserve(TarnCountRows(result));
  const CTarnReadOutcome out = TarnReadRows(result, columns, [&](const CTarnRowView& row) {
    CTarnAgentFields f;
    f.name = row.Text(kName);
    f.session = GetSession();
    f.sessionTag = GetSessionTag();
    f.timeout = GetTimeout();
    f.parent = this;
    f.userData = GetUserData();
    f.qorName = GetName();
    f.type = Upper(row.Text(kType));
    f.pgmFile = row.Text(kPgm);
    f.cfgFile = row.Text(kCfg);
    f.connect = row.Text(kConnect);
    f.autoStart = row.Long(kAutoStart);
    f.status = row.Text(kStatus);
    f.terminateInterval = row.Long(kTerminate);
    // Another type (HISTORY, TEST ...) has no node of its own.
    if (TarnAgentTypeInfo(f.type) == nullptr) return true;
    if (std::unique_ptr<CTarnCAgent> node = TarnMakeAgentNode(f, GetTCTree(), GetTreeWindow()))
      made.push_back(std::move(node));
    return true;
  });
  if (out.end == CTarnReadEnd::kBadLayout) TarnShowFailure(GetTreeWindow(), kTarnDamagedReply);
  // An empty block counts as success: a QOR without agents gets an empty list, not a missing one,
  // and is not asked again by ShowContextMenu.
  if (out.end != CTarnReadEnd::kRead && out.end != CTarnReadEnd::kEmptyBlock) return 0;
  auto list = std::make_unique<CTarnCTreeItemList>(this);
  for (std::unique_ptr<CTarnCAgent>& node : made) list->AddItem(std::move(node), 0, 1);
  SetChildList(std::move(list));
  return 1;
}

int CTarnCAQor::ShowContextMenu(vzk::tctree::TcNode*, const vzk::tctree::TcNotification*, QWidget* ownerWindow,
                                const std::string& key) {
  if (GetMenuId() == 0) return 1;
  EnsureQorMenu();
  std::optional<MenuDef> menu = LoadMenuResource(static_cast<uint32_t>(GetMenuId()));
  if (!menu || menu->items.empty() || menu->items.front().separator || menu->items.front().id != 0) return 0;
  // A copy, so the graying and the added entry hold for this one menu and are decided anew next
  // time.
  MenuDef popup = menu->items.front();
  char login[TSESS_FIELD + 1] = {};
  const bool loggedIn = GetSession() != nullptr && TSESS_GetLoginID(GetSession(), login, TSESS_FIELD) >= 1;
  for (MenuDef& item : popup.items) {
    if (item.separator) continue;
    // "Delete" is off when this server's name equals the caller's key: a menu opened with key "A"
    // on server A does not offer to delete it.
    if (item.id == kTarnCmdDelete) item.grayed = GetName() == key;
    if (item.id == kTarnCmdSecurity) item.grayed = !loggedIn;
    if (item.id == kTarnCmdStartQor || item.id == kTarnCmdStopQor) item.grayed = true;
  }
  // The child list is needed to decide on the monitoring entry, so the first menu on a node may
  // wait for the server.
  if (GetChildList() == nullptr) LoadChildren(GetName(), GetNode());
  if (CTarnCTreeItemList* agents = GetChildList();
      agents != nullptr && (agents->FindByName("NUV") != nullptr || agents->FindByName("VUV") != nullptr)) {
    popup.items.push_back(MenuDef::Separator());
    popup.items.push_back(MenuDef::Item(std::string("  ") + kTarnServerMonitoringText + "  ", kTarnCmdServerMonitoring));
  }
  if (ownerWindow == nullptr) return 0;
  vzk::ui::TrackPopupMenu(ownerWindow, popup, QCursor::pos(), true);
  return 1;
}

// An id without a case returns 0, which tells the caller that it was not handled here.
int CTarnCAQor::OnCommand(uint32_t commandId) {
  switch (commandId) {
    case kTarnCmdDelete: return OnDeleteServer();
    case kTarnCmdSecurity: return OnSecurity();
    case kTarnCmdInsertAgent: return OnInsertAgent();
    case kTarnCmdInsert: return OnInsertServer();
    case kTarnCmdEditProperties: return OnEditServer();
    case kTarnCmdServerMonitoring: return OnServerMonitoring();
    default: return 0;
  }
}

int CTarnCAQor::OnDeleteServer() {
  const int answer = vzk::ui::MessageBox(GetTreeWindow(), "OK to delete " + GetName() + "?", "",
                                         vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion);
  // The server must agree before the node goes; declining or a refusal leaves the tree as it was.
  // Both still return 1, as the command itself was handled.
  if (answer != vzk::ui::kIdYes || DeleteOnServer() == 0) return 1;
  // Freed by the tree's host once this command has returned.
  if (CTarnCTreeItemList* list = GetOwnerList()) CTarnItemsToFree::Post(list->RemoveItem(this, 1));
  return 1;
}

int CTarnCAQor::OnSecurity() {
  std::string login;
  if (TarnLoginId(GetSession(), &login) != 0 || login.empty()) return 0;
  std::string user, group;
  uint32_t mask = 0;
  // The outputs are preset to empty and 0, so a user about whom nothing is filled in falls through
  // to the own page below.
  DescribeUser(GetSession(), GetName().c_str(), &user, &group, &mask);
  QWidget* window = AttachTreeWnd();
  if (window == nullptr) return 0;
  // Administrators get the list of users, others a page with their own account. Bit 0 of the mask
  // marks an administrator, and the described user must also be the login, compared without case.
  if ((mask & 1u) != 0 && strcasecmp(user.c_str(), login.c_str()) == 0) {
    CTarnQorUsersPropertyPage page;
    page.SetHelpKey("Server Users");
    if (page.SetSessionContext(GetSession(), GetSessionTag(), GetTimeout(), this) == 1) {
      CTarnPropertySheet sheet("Server Users", window, 0);
      sheet.AddPage(&page);
      sheet.DoModal();
      sheet.DeleteOwnedPages();
    }
  } else {
    // A user who is no administrator is described by nothing but the login: the own page
    // names that user.
    const std::string name = user.empty() ? login : user;
    // The page is given the address of own, so own has to stay alive until DoModal has returned.
    CTarnCUser own(name, kTarnUserBitmapA, kTarnUserBitmapB, kTarnUserMenu, GetSession(), GetSessionTag(), GetTimeout(),
                   GetTreeWindow(), nullptr, GetName(), group, mask, -1);
    CTarnQorUserUserPropertyPage page;
    page.SetHelpKey("User Properties");
    page.SetCommand(kTarnCmdEditProperties);
    page.SetUser(&own);
    page.SetOwnerItem(this);
    page.userName = own.GetName();
    CTarnPropertySheet sheet("User Properties", window, 0);
    sheet.AddPage(&page);
    sheet.DoModal();
    sheet.DeleteOwnedPages();
  }
  // Pairs with AttachTreeWnd; both branches must run through here, so no return may be added
  // between the two.
  DetachTreeWnd(window);
  return 1;
}

int CTarnCAQor::OnInsertAgent() {
  QWidget* window = AttachTreeWnd();
  // Nothing was attached when window is null, so this path leaves without DetachTreeWnd.
  if (window == nullptr) return 0;
  CTarnAgentSvrPropertyPage::RunInsertSheet(window, GetName(), this, this, "");
  DetachTreeWnd(window);
  return 1;
}
