#include "vzkmon/tarn_agent.h"

#include <strings.h>

#include <QCursor>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "tmsg/queue.h"
#include "tsl/status.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/agent_svr_property_page.h"
#include "vzkmon/entity_svr_property_page.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/agent_menus.h"
#include "vzkmon/menu_resource.h"
#include "vzkmon/session_target.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tarn_entity_qor.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCAgent, Object)

namespace {

constexpr size_t kCommandLimit = 256;  // the command buffer, its terminating zero included

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A text of an entity listing: the NUV and repository agents list an absent value as
// "None Specified", which an edit would otherwise write back (or refuse, for its blank).
std::string ListedValue(const std::string& text) { return text == "None Specified" ? std::string() : text; }

// The option words the QOR looks for in a create or alter command: a value that holds one
// would be read by the QOR in place of the option.
constexpr const char* kOptionWords[] = {"TYPE", "AUTOSTART", "PGMFILE", "CFGFILE", "CONNECT", "TERMINATE",
                                        "MULTIINSTANCE"};

// Why a value cannot go into the command as it stands ("" when it can).
std::string OptionValueRefusal(const std::string& field, const std::string& value) {
  const std::string bad = field + " is not valid: ";
  for (const unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return bad + "it holds a control character.";
  if (value.find_first_of(" \t=") != std::string::npos) return bad + "it may not hold a blank or '='.";
  const std::string upper = Upper(value);
  for (const char* w : kOptionWords)
    if (upper.find(w) != std::string::npos) return bad + "it may not hold the word " + w + ".";
  return {};
}

}  // namespace

CTarnCAgent::CTarnCAgent() { CommitValues(); }

CTarnCAgent::CTarnCAgent(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                         HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                         CTarnCTreeItem* parent, intptr_t userData, const std::string& qorName,
                         const std::string& type, const std::string& pgmFile, const std::string& cfgFile,
                         const std::string& connect, int32_t autoStart, const std::string& status,
                         int32_t terminateInterval, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, userData,
                     bitmapIndex) {
  SetAgentFields(qorName, type, pgmFile, cfgFile, connect, autoStart, status, terminateInterval);
}

CTarnCAgent::CTarnCAgent(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                         HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                         CTarnCTreeItem* parent, intptr_t userData, const std::string& qorName,
                         const std::string& type, const std::string& pgmFile, const std::string& cfgFile,
                         const std::string& connect, int32_t autoStart, const std::string& status,
                         int32_t terminateInterval, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, userData,
                     bitmapIndex) {
  SetAgentFields(qorName, type, pgmFile, cfgFile, connect, autoStart, status, terminateInterval);
}

CTarnCAgent::~CTarnCAgent() = default;

void CTarnCAgent::SetAgentFields(const std::string& qorName, const std::string& type, const std::string& pgmFile,
                                 const std::string& cfgFile, const std::string& connect, int32_t autoStart,
                                 const std::string& status, int32_t terminateInterval) {
  SetQorName(qorName);
  SetType(type);
  SetPGMFile(pgmFile);
  SetCFGFile(cfgFile);
  SetConnect(connect);
  SetAutoStart(autoStart);
  SetStatus(status);
  SetTerminateInterval(terminateInterval);
  CommitValues();
}

void CTarnCAgent::Serialize(vzk::ui::Archive& ar) { CTarnCTreeItem::Serialize(ar); }

int CTarnCAgent::SetQorName(const std::string& v) {
  qorName_ = Upper(v);
  return 1;
}
int CTarnCAgent::SetType(const std::string& v) {
  type_ = Upper(v);
  return 1;
}
int CTarnCAgent::SetPGMFile(const std::string& v) {
  pgmFile_ = v;
  return 1;
}
int CTarnCAgent::SetCFGFile(const std::string& v) {
  cfgFile_ = v;
  return 1;
}
int CTarnCAgent::SetConnect(const std::string& v) {
  connect_ = v;
  return 1;
}
int CTarnCAgent::SetAutoStart(int32_t v) {
  autoStart_ = v;
  return 1;
}
int CTarnCAgent::SetStatus(const std::string& v) {
  status_ = v;
  return 1;
}
int CTarnCAgent::SetTerminateInterval(int32_t v) {
  terminateInterval_ = v;
  return 1;
}

int CTarnCAgent::CommitValues() {
  confirmedName_ = GetName();
  confirmedType_ = type_;
  confirmedPgmFile_ = pgmFile_;
  confirmedCfgFile_ = cfgFile_;
  confirmedConnect_ = connect_;
  confirmedAutoStart_ = autoStart_;
  confirmedStatus_ = status_;
  confirmedTerminateInterval_ = terminateInterval_;
  return 1;
}

std::string CTarnCAgent::AgentCommand(const char* verb) const {
  return std::string(verb) + " agent " + GetName() + " type=" + type_ + " autostart=" + (autoStart_ != 0 ? "1" : "0") +
         " pgmfile=" + pgmFile_ + " cfgfile=" + cfgFile_ + " connect=" + connect_ +
         " TerminateIntervalSEC=" + std::to_string(terminateInterval_);
}

std::string CTarnCAgent::CommandRefusal(const char* verb) const {
  // The QOR takes the word after an option's keyword wherever it first finds it, and the
  // command's words up to a blank: every value must be one word that names no option.
  if (std::string why = TarnCheckValue({"The agent name", GetName(), CTarnValueKind::kName}); !why.empty()) return why;
  for (const char* w : kOptionWords)
    if (GetName() == w) return "The agent name is not valid: it may not be the word " + std::string(w) + ".";
  if (std::string why = TarnCheckValue({"The agent type", type_, CTarnValueKind::kName}); !why.empty()) return why;
  if (std::string why = OptionValueRefusal("The program file", pgmFile_); !why.empty()) return why;
  if (std::string why = OptionValueRefusal("The config file", cfgFile_); !why.empty()) return why;
  if (connect_.empty()) return "The connect string is not valid: it is empty.";
  if (std::string why = OptionValueRefusal("The connect string", connect_); !why.empty()) return why;
  return TarnCheckLength("The command", AgentCommand(verb), kCommandLimit);
}

int CTarnCAgent::CreateOrAlter(bool create) {
  QWidget* owner = GetTreeWindow();
  const char* empty = GetName().empty()  ? "Agent name must be specified"
                      : type_.empty()    ? "Agent type must be specified"
                      : pgmFile_.empty() ? "Program file must be specified"
                      : cfgFile_.empty() ? "Config file must be specified"
                                         : nullptr;
  if (empty != nullptr) {
    TarnShowFailure(owner, empty);
    return 0;
  }
  const char* verb = create ? "create" : "alter";
  if (const std::string why = CommandRefusal(verb); !why.empty()) {
    TarnShowFailure(owner, why);
    return 0;
  }
  if (GetParentItem() == nullptr) {
    TarnShowFailure(owner, TarnResolveTexts(CTarnTargetKind::kQorAgents).fail);
    return 0;
  }
  CTarnCommandRequest q;
  q.session = GetSession();
  q.timeoutMs = GetTimeout();
  q.target = GetParentItem()->GetName();
  q.kind = CTarnTargetKind::kQorAgents;
  q.command = AgentCommand(verb);
  q.limit = kCommandLimit;
  q.owner = owner;
  if (create)
    q.texts = {"Error sending 'Create Agent' message to server", "Error retrieving 'Create Agent' status from server",
               "Error creating Agent on server"};
  else
    q.texts = {"Error sending 'Alter Agent' message to server", "Error retrieving 'Alter Agent' status from server",
               "Error altering Agent on server"};
  return TarnRunCommand(q, [this] { CommitValues(); });
}

int CTarnCAgent::CreateOnServer() { return CreateOrAlter(true); }
int CTarnCAgent::AlterOnServer() { return CreateOrAlter(false); }

int CTarnCAgent::NameCommand(const char* verb, const char* emptyText, const char* operation, const char* failText) {
  QWidget* owner = GetTreeWindow();
  if (GetName().empty()) {
    TarnShowFailure(owner, emptyText);
    return 0;
  }
  if (GetParentItem() == nullptr) {
    TarnShowFailure(owner, TarnResolveTexts(CTarnTargetKind::kQorAgents).fail);
    return 0;
  }
  CTarnCommandRequest q;
  q.session = GetSession();
  q.timeoutMs = GetTimeout();
  q.target = GetParentItem()->GetName();
  q.kind = CTarnTargetKind::kQorAgents;
  q.command = std::string(verb) + " agent " + GetName();
  q.limit = kCommandLimit;
  q.values = {{"The agent name", GetName(), CTarnValueKind::kName}};
  q.owner = owner;
  q.texts = {std::string("Error sending '") + operation + "' message to server",
             std::string("Error retrieving '") + operation + "' status from server", failText};
  return TarnRunCommand(q);
}

int CTarnCAgent::DeleteOnServer() {
  return NameCommand("delete", "Agent name must be specified", "Delete Agent", "Error deleting Agent on server");
}
int CTarnCAgent::StopOnServer() {
  return NameCommand("stop", "Agent name unavailable for stop agent", "Stop Agent", "Error stopping Agent on server");
}
int CTarnCAgent::StartOnServer() {
  return NameCommand("start", "Agent name unavailable for start agent", "Start Agent",
                     "Error starting Agent on server");
}

int CTarnCAgent::ListFromServer() {
  QWidget* owner = GetTreeWindow();
  if (GetName().empty()) {
    TarnShowFailure(owner, "Agent name unavailable for list agent");
    return 0;
  }
  if (GetParentItem() == nullptr) return 0;
  if (!TarnCheckValue({"The agent name", GetName(), CTarnValueKind::kName}).empty()) return 0;
  const std::string target = GetParentItem()->GetName();
  TMSG_TRIPLE to{};
  if (ResolveSessionTarget(GetSession(), target.c_str(), nullptr, &to, kResolveTimeoutSeconds, owner) != 1) return 0;
  const std::string command = "list agent " + GetName();
  CTarnResultSet result;
  unsigned char* dict = nullptr;
  unsigned char* rows = nullptr;
  TSL_ResetStatus(0);
  const int rc = TSESS_ExecuteCommand(GetSession(), &to, command.c_str(), GetTimeout(), &dict, &result.dictLength,
                                      &rows, &result.rowsLength);
  result.dict.reset(dict);
  result.rows.reset(rows);
  if (rc == -2) {
    TarnShowFailure(owner, "Error retrieving 'List Agent' status from server");
    return 0;
  }
  if (rc < 0) {
    // A status that refused the list is on the status stack above the session's own entry.
    std::string reason;
    const std::vector<TSL_STATUS> entries = tsl::StatusEntries();
    if (entries.size() >= 2 && std::strncmp(entries[1].text, "Error executing cmd", 19) == 0)
      reason.assign(entries[0].text, strnlen(entries[0].text, sizeof entries[0].text));
    TarnShowFailure(owner, std::string("Error retrieving 'List Agent' status from server") +
                               (reason.empty() ? std::string() : "\n" + reason));
    return 0;
  }
  if (result.dict == nullptr) return 1;  // a status in place of the listing: nothing to apply
  enum { kAgentName, kType, kPgm, kCfg, kConnect, kAutoStart, kStatus, kTerminate };
  const CTarnReadOutcome out =
      TarnReadRows(result,
                   {{"AgentName", kTarnColumnText},
                    {"Type", kTarnColumnText},
                    {"PGMFile", kTarnColumnText},
                    {"CFGFile", kTarnColumnText},
                    {"Connect", kTarnColumnText},
                    {"AutoStart", kTarnColumnLong},
                    {"Status", kTarnColumnText},
                    {"TerminateIntervalSEC", kTarnColumnLong}},
                   [this](const CTarnRowView& row) {
                     SetType(row.Text(kType));
                     SetPGMFile(row.Text(kPgm));
                     SetCFGFile(row.Text(kCfg));
                     SetConnect(row.Text(kConnect));
                     SetAutoStart(row.Long(kAutoStart));
                     SetStatus(row.Text(kStatus));
                     SetTerminateInterval(row.Long(kTerminate));
                     CommitValues();
                     return true;
                   });
  return out.end == CTarnReadEnd::kRead || out.end == CTarnReadEnd::kEmptyBlock ? 1 : 0;
}

int CTarnCAgent::LoadChildren(const std::string& name, vzk::tctree::TcNode*) {
  SetChildList(nullptr);
  if (GetParentItem() == nullptr) return 0;
  const std::string qor = GetParentItem()->GetName();
  CTarnListRequest q;
  q.session = GetSession();
  q.timeoutMs = GetTimeout();
  q.target = qor + "." + name;
  q.command = "List Entities";
  q.limit = kCommandLimit;
  q.values = {{"The agent", q.target, CTarnValueKind::kJoinedName}};
  const CTarnListRun run = TarnRunListQuiet(q);
  if (run.end != CTarnListEnd::kListed || run.result.dict == nullptr) return 0;

  enum {
    kQor, kEntityId, kType, kVersion, kConnect, kPublicUser, kAttributes, kKeepAlive, kStdRule, kStdStore, kRemote
  };
  CTarnTCTree* tree = GetTCTree();
  std::vector<std::unique_ptr<CTarnCEnt>> work;
  work.reserve(TarnCountRows(run.result));
  const CTarnReadOutcome out = TarnReadRows(
      run.result,
      {{"QOR", kTarnColumnText},
       {"EntityID", kTarnColumnText},
       {"Type", kTarnColumnLong},
       {"Version", kTarnColumnText},
       {"ConnectString", kTarnColumnText},
       {"PublicUser", kTarnColumnText},
       {"Attributes", kTarnColumnText},
       {"KeepAlive", kTarnColumnLong, true},
       {"StdRule", kTarnColumnLong, true},
       {"StdStore", kTarnColumnLong, true},
       // An edit sends the node's remote flag back: a remote entity must not turn local.
       {"Remote", kTarnColumnLong, true}},
      [&](const CTarnRowView& row) {
        const int32_t remote = row.Has(kRemote) && row.Long(kRemote) != 0 ? 1 : 0;
        const int32_t stdRule = row.Has(kStdRule) ? row.Long(kStdRule) : 0;
        const int32_t stdStore = row.Has(kStdStore) ? row.Long(kStdStore) : 0;
        const std::string keepAlive = row.Has(kKeepAlive) ? std::to_string(row.Long(kKeepAlive)) : "0";
        const CTarnEntityTypeBitmap t = TarnEntityTypeOfCode(row.Long(kType), stdRule);
        std::unique_ptr<CTarnCEnt> e;
        if (tree != nullptr)
          e = std::make_unique<CTarnCEnt>(row.Text(kEntityId), t.bitmapId, t.bitmapId, kTarnEntityMenuId, GetSession(),
                                          GetSessionTag(), GetTimeout(), tree, this, qor, name, type_,
                                          row.Text(kQor), t.type, ListedValue(row.Text(kVersion)),
                                          ListedValue(row.Text(kConnect)), ListedValue(row.Text(kPublicUser)), remote,
                                          keepAlive, "", "", 0, ListedValue(row.Text(kAttributes)),
                                          stdRule, stdStore, t.pairIndex < 0 ? -1 : tree->GetBitmapIndex(1, t.pairIndex));
        else
          e = std::make_unique<CTarnCEnt>(row.Text(kEntityId), t.bitmapId, t.bitmapId, kTarnEntityMenuId, GetSession(),
                                          GetSessionTag(), GetTimeout(), GetTreeWindow(), this, qor, name, type_,
                                          row.Text(kQor), t.type, ListedValue(row.Text(kVersion)),
                                          ListedValue(row.Text(kConnect)), ListedValue(row.Text(kPublicUser)), remote,
                                          keepAlive, "", "", 0, ListedValue(row.Text(kAttributes)),
                                          stdRule, stdStore, -1);
        work.push_back(std::move(e));
        return true;
      });
  if (out.end != CTarnReadEnd::kRead && out.end != CTarnReadEnd::kEmptyBlock) return 0;
  // Ordered by server name, rows of one server in the order they came.
  std::stable_sort(work.begin(), work.end(),
                   [](const auto& a, const auto& b) { return a->GetServerName() < b->GetServerName(); });
  auto list = std::make_unique<CTarnCTreeItemList>(this);
  CTarnCTreeItemList* own = list.get();
  SetChildList(std::move(list));
  CTarnCTreeItemList* group = nullptr;
  std::string groupServer;
  for (std::unique_ptr<CTarnCEnt>& e : work) {
    const std::string server = e->GetServerName();
    if (server == qor) {
      own->AddItem(std::move(e), 0, 1);
      continue;
    }
    if (group == nullptr || server != groupServer) {
      std::unique_ptr<CTarnCEQor> g;
      if (tree != nullptr)
        g = std::make_unique<CTarnCEQor>(server, kTarnEntityQorBitmapA, kTarnEntityQorBitmapB, 0, GetSession(),
                                         GetSessionTag(), GetTimeout(), tree, this,
                                         tree->GetBitmapIndex(1, kTarnEntityQorPair));
      else
        g = std::make_unique<CTarnCEQor>(server, kTarnEntityQorBitmapA, kTarnEntityQorBitmapB, 0, GetSession(),
                                         GetSessionTag(), GetTimeout(), GetTreeWindow(), this, -1);
      g->SetChildList(std::make_unique<CTarnCTreeItemList>(g.get()));
      group = g->GetChildList();
      groupServer = server;
      // The list keeps the groups after the agent's own entities.
      own->AddItem(std::move(g), 0, 1);
    }
    group->AddItem(std::move(e), 0, 1);
  }
  return 1;
}

void CTarnCAgent::SetStartStop(vzk::ui::MenuDef* popup) const {
  const bool running = confirmedStatus_ == "Running";
  const bool stopped = confirmedStatus_ == "Stopped" || confirmedStatus_ == "LostConn";
  for (vzk::ui::MenuDef& item : popup->items) {
    if (item.id == kTarnCmdStartAgent) item.grayed = !stopped;
    if (item.id == kTarnCmdStopAgent) item.grayed = !running;
  }
}

int CTarnCAgent::TrackMenu(const vzk::ui::MenuDef& popup, QWidget* ownerWindow) {
  if (ownerWindow == nullptr) return 0;
  vzk::ui::TrackPopupMenu(ownerWindow, popup, QCursor::pos(), true);
  return 1;
}

int CTarnCAgent::ShowContextMenu(vzk::tctree::TcNode*, const vzk::tctree::TcNotification*, QWidget* ownerWindow,
                                 const std::string&) {
  if (ListFromServer() == 0) {
    TarnShowFailure(ownerWindow != nullptr ? ownerWindow : GetTreeWindow(), kTarnListAgentFailed);
    return 0;
  }
  if (GetMenuId() == 0) return 1;
  TarnEnsureAgentMenus();
  std::optional<vzk::ui::MenuDef> menu = LoadMenuResource(static_cast<uint32_t>(GetMenuId()));
  if (!menu || menu->items.empty() || menu->items.front().separator || menu->items.front().id != 0) return 0;
  vzk::ui::MenuDef popup = menu->items.front();
  SetStartStop(&popup);
  return TrackMenu(popup, ownerWindow);
}

int CTarnCAgent::OnCommand(uint32_t id) {
  switch (id) {
    case kTarnCmdInsert: return InsertAgent() != 0 ? 1 : 0;
    case kTarnCmdDelete: return DeleteAgent() != 0 ? 1 : 0;
    case kTarnCmdInsertEntity: return InsertEntity() != 0 ? 1 : 0;
    case kTarnCmdEditProperties: return EditAgent() != 0 ? 1 : 0;
    case kTarnCmdStartAgent: return StartAgent() != 0 ? 1 : 0;
    case kTarnCmdStopAgent: return StopAgent() != 0 ? 1 : 0;
    default: return 0;
  }
}

int CTarnCAgent::InsertAgent() {
  QWidget* window = AttachTreeWnd();
  if (window == nullptr) return 0;
  CTarnAgentSvrPropertyPage::RunInsertSheet(window, qorName_, GetParentItem(), this, "10");
  DetachTreeWnd(window);
  return 1;
}

int CTarnCAgent::RunEditSheet(const std::string& helpKey, const std::vector<CTarnPropertyPage*>& morePages) {
  QWidget* window = AttachTreeWnd();
  if (window == nullptr) return 0;
  {
    CTarnPropertySheet sheet("Agent Properties", window, 0);
    auto page = std::make_unique<CTarnAgentSvrPropertyPage>();
    page->SetHelpKey(helpKey);
    page->SetCommand(kTarnCmdEditProperties);
    page->SetQorName(qorName_);
    page->name = GetName();
    page->type = type_;
    page->pgmFile = pgmFile_;
    page->cfgFile = cfgFile_;
    page->connect = connect_;
    page->autoStart = autoStart_ != 0 ? 1 : 0;
    page->status = status_;
    page->terminateInterval = std::to_string(terminateInterval_);
    page->SetAgent(this);
    page->SetParentItem(nullptr);
    page->SetOwnerItem(this);
    sheet.AddPage(page.get());
    for (CTarnPropertyPage* more : morePages) sheet.AddPage(more);
    sheet.DoModal();
    sheet.DeleteOwnedPages();
  }
  DetachTreeWnd(window);
  return 1;
}

int CTarnCAgent::EditAgent() { return RunEditSheet("Agent Properties"); }

int CTarnCAgent::InsertEntity() { return TarnRunEntitySheet(this, this, nullptr); }

int CTarnCAgent::DeleteAgent() {
  QWidget* window = GetTreeWindow();
  const int answer = vzk::ui::MessageBox(window, "OK to delete " + GetName() + "?", "",
                                         vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion);
  if (answer != vzk::ui::kIdYes) return 1;
  if (DeleteOnServer() == 0) return 1;
  if (CTarnCTreeItemList* list = GetOwnerList()) CTarnItemsToFree::Post(list->RemoveItem(this, 1));
  return 1;
}

int CTarnCAgent::StartAgent() { return StartOnServer(); }

int CTarnCAgent::StopAgent() {
  if (StopOnServer() == 0) return 0;
  if (GetNode() != nullptr) Collapse(GetNode(), 1);
  return 1;
}

CTarnCAgent::VersionEnd CTarnCAgent::AskVersion(const std::string& qorName, int32_t* version) {
  std::string qor = qorName;
  if (qor.empty() && GetParentItem() != nullptr && GetParentItem()->IsQor() != 0) qor = GetParentItem()->GetName();
  if (qor.empty() || GetName().empty()) return VersionEnd::kNoTarget;
  const std::string target = qor + "." + GetName();
  if (!TarnCheckValue({"The agent", target, CTarnValueKind::kJoinedName}).empty() ||
      !TarnCheckLength("The agent", target, kCommandLimit).empty())
    return VersionEnd::kNoTarget;
  const CTarnResolved resolved = TarnResolve(GetSession(), target, GetTimeout());
  if (resolved.end != CTarnResolveEnd::kResolved) return VersionEnd::kNotResolved;
  TMSG_CMDID id{0, 0};
  static const char kGetVersion[] = "GETVERSION";
  if (TSESS_SendMessage(GetSession(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &resolved.address, sizeof kGetVersion,
                        kGetVersion, GetTimeout()) < 0)
    return VersionEnd::kNotSent;
  const CTarnReply answer(TSESS_GetMessageEx(GetSession(), TMSGQ_BY_CMDID, &id, 1, 1, GetTimeout(),
                                        TSESS_GETMSG_NO_STATUSARRAY_CALLBACK));
  if (!answer.ok()) return VersionEnd::kNoAnswer;
  TMSG_HEADER h{};
  if (TSESS_ConvertMessage(answer.get(), nullptr, 0) != 0 ||
      TMSG_ReadHeader(TSESS_GetMessageHeader(answer.get()), &h) != 0 || h.type != TMSG_TYPE_VERSION ||
      h.dataLength < 16)
    return VersionEnd::kOtherAnswer;
  const unsigned char* d = TSESS_GetMessageData(answer.get());
  if (d == nullptr) return VersionEnd::kOtherAnswer;
  int32_t v[4] = {};
  std::memcpy(v, d, sizeof v);
  SetVersion(v[0], v[1], v[2], v[3]);
  if (version != nullptr) std::memcpy(version, v, sizeof v);
  return VersionEnd::kAnswered;
}

int CTarnCAgent::QueryVersion(const std::string& qorName, int32_t* version) {
  return AskVersion(qorName, version) == VersionEnd::kAnswered ? 1 : 0;
}
