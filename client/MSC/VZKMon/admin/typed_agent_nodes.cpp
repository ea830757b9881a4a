#include "vzkmon/typed_agent_nodes.h"

#include <strings.h>

#include <algorithm>

#include "vzkmon/admin_exchange.h"
#include "vzkmon/agent_menus.h"
#include "vzkmon/alerter_pages_maker.h"
#include "vzkmon/analyzer_rules_property_page.h"
#include "vzkmon/entity_wizard.h"
#include "vzkmon/menu_resource.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tc_tree.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCAgentPrimary, CTarnCAgent)
VZK_IMPLEMENT_DYNCREATE(CTarnCAgentAlerter, CTarnCAgent)
VZK_IMPLEMENT_DYNCREATE(CTarnCAgentRepository, CTarnCAgent)
VZK_IMPLEMENT_DYNCREATE(CTarnCAgentAnalyzer, CTarnCAgent)
VZK_IMPLEMENT_DYNCREATE(CTarnCAgentOS, CTarnCAgent)

namespace {

constexpr CTarnAgentTypeInfo kTypes[] = {
    {"PRIMARY", 702, 812, 813, 2}, {"ALERTER", 703, 814, 815, 4}, {"REPOSITORY", 704, 818, 819, 5},
    {"ANALYZER", 705, 816, 817, 6}, {"OS", 717, 959, 960, 3},
};

template <class T>
std::unique_ptr<CTarnCAgent> Make(const CTarnAgentFields& f, const CTarnAgentTypeInfo& t, CTarnTCTree* tree,
                                  vzk::tctree::TcTree* window) {
  if (tree != nullptr)
    return std::make_unique<T>(f.name, t.bitmapIdA, t.bitmapIdB, t.menuId, f.session, f.sessionTag, f.timeout, tree,
                               f.parent, f.userData, f.qorName, f.type, f.pgmFile, f.cfgFile, f.connect, f.autoStart,
                               f.status, f.terminateInterval, tree->GetBitmapIndex(1, t.kindEntry));
  return std::make_unique<T>(f.name, t.bitmapIdA, t.bitmapIdB, t.menuId, f.session, f.sessionTag, f.timeout, window,
                             f.parent, f.userData, f.qorName, f.type, f.pgmFile, f.cfgFile, f.connect, f.autoStart,
                             f.status, f.terminateInterval, -1);
}

}  // namespace

const CTarnAgentTypeInfo* TarnAgentTypeInfo(const std::string& type) {
  for (const CTarnAgentTypeInfo& t : kTypes)
    if (strcasecmp(t.type, type.c_str()) == 0) return &t;
  return nullptr;
}

std::unique_ptr<CTarnCAgent> TarnMakeAgentNode(const CTarnAgentFields& fields, CTarnTCTree* tree,
                                               vzk::tctree::TcTree* treeWindow) {
  const CTarnAgentTypeInfo* t = TarnAgentTypeInfo(fields.type);
  if (t == nullptr) return nullptr;
  const std::string type = t->type;
  if (type == "PRIMARY") return Make<CTarnCAgentPrimary>(fields, *t, tree, treeWindow);
  if (type == "ALERTER") return Make<CTarnCAgentAlerter>(fields, *t, tree, treeWindow);
  if (type == "REPOSITORY") return Make<CTarnCAgentRepository>(fields, *t, tree, treeWindow);
  if (type == "ANALYZER") return Make<CTarnCAgentAnalyzer>(fields, *t, tree, treeWindow);
  return Make<CTarnCAgentOS>(fields, *t, tree, treeWindow);
}

int CTarnCAgentPrimary::ShowContextMenu(vzk::tctree::TcNode*, const vzk::tctree::TcNotification*,
                                        QWidget* ownerWindow, const std::string&) {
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
  // The NUV and VUV agents find their entities themselves.
  if (GetName() == "NUV" || GetName() == "VUV") {
    auto& items = popup.items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const vzk::ui::MenuDef& m) { return !m.separator && m.id == kTarnCmdInsertEntity; }),
                items.end());
  }
  if (GetName() == "ORACLE" || GetName() == "SYBASE" || GetName() == "MSSQLSERVER") {
    popup.items.push_back(vzk::ui::MenuDef::Separator());
    popup.items.push_back(vzk::ui::MenuDef::Item(std::string("  ") + kTarnEntityWizardText + " ", kTarnCmdEntityWizard));
  }
  return TrackMenu(popup, ownerWindow);
}

int CTarnCAgentPrimary::OnCommand(uint32_t commandId) {
  if (commandId != kTarnCmdEntityWizard) return CTarnCAgent::OnCommand(commandId);
  if (CTarnEntityWizard::Offered(GetName()) && strcasecmp(GetType().c_str(), "PRIMARY") == 0)
    RunEntityWizard("insert");
  return 1;
}

int CTarnCAgentPrimary::RunEntityWizard(const std::string& action) {
  // The host and port of the QOR node above, which the wizard reaches the server by.
  auto* qor = GetParentItem() != nullptr && GetParentItem()->IsQor() != 0 ? dynamic_cast<CTarnCAQor*>(GetParentItem())
                                                                          : nullptr;
  const std::string host = qor != nullptr ? qor->GetConnectHost() : "";
  const std::string port = qor != nullptr ? qor->GetConnectPort() : "";
  return CTarnEntityWizard::Launch(GetName(), action, host, port, CTarnEntityWizard::KindOf(GetName()), this);
}

int CTarnCAgentAlerter::OnCommand(uint32_t commandId) {
  if (commandId == kTarnCmdInsertEntity) return 0;
  return CTarnCAgent::OnCommand(commandId);
}

int CTarnCAgentAlerter::EditAgent() {
  if (CompareVersion(0, 0, 0) <= 0) {
    if (GetParentItem() == nullptr) return 0;
    switch (AskVersion(GetParentItem()->GetName(), nullptr)) {
      case VersionEnd::kNoTarget:
      case VersionEnd::kNotResolved:
      case VersionEnd::kNoAnswer: return 0;
      case VersionEnd::kNotSent:
      case VersionEnd::kOtherAnswer:
      case VersionEnd::kAnswered: break;
    }
  }
  // The version is known before the pages are made: the templates and handlers gate on it.
  std::vector<std::unique_ptr<CTarnPropertyPage>> pages;
  if (CTarnAlerterPagesMaker make = TarnGetAlerterPagesMaker()) {
    if (AttachTreeWnd() == nullptr) return 0;
    if (make(GetSession(), GetSessionTag(), GetTimeout(), this, AttachTreeWnd(), &pages) == 0) return 0;
  }
  std::vector<CTarnPropertyPage*> more;
  for (const auto& p : pages) more.push_back(p.get());
  return RunEditSheet("Agent Properties (Alerter)", more);
}

int CTarnCAgentAnalyzer::OnCommand(uint32_t commandId) { return CTarnCAgent::OnCommand(commandId); }

int CTarnCAgentAnalyzer::EditAgent() {
  if (AttachTreeWnd() == nullptr) return 0;
  auto rules = std::make_unique<CTarnAnalyzerRulesPropertyPage>();
  if (rules->SetContext(GetSession(), GetSessionTag(), GetTimeout(), this) == 0) {
    TarnShowFailure(AttachTreeWnd(), kTarnInitAnalyzerRulesFailed);
    return 0;
  }
  rules->SetHelpKey("Analyzer Rules");
  return RunEditSheet("Agent Properties (Analyzer)", {rules.get()});
}
