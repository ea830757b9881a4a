#include "vzkmon/tarn_domain.h"

#include <strings.h>

#include <memory>
#include <vector>

#include "vzkmon/admin_exchange.h"
#include "vzkmon/logged_in_qor.h"
#include "vzkmon/menu_resource.h"
#include "vzkmon/qor_svr_property_page.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tarn_property_sheet.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCDomain, Object)

namespace {

void EnsureDomainMenu() {
  using vzk::ui::MenuDef;
  if (LoadMenuResource(kTarnDomainMenuId)) return;
  SetMenuResource(kTarnDomainMenuId,
                  MenuDef::Popup("", {MenuDef::Popup("Domain", {MenuDef::Item("Insert Server", kTarnCmdInsertServer),
                                                                MenuDef::Separator(),
                                                                MenuDef::Item("Refresh", kTarnCmdRefreshDomain)})}));
}

}  // namespace

CTarnCDomain::CTarnCDomain() { EnsureDomainMenu(); }

CTarnCDomain::CTarnCDomain(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                           HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                           CTarnCTreeItem* parent, intptr_t userData, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, userData,
                     bitmapIndex) {
  EnsureDomainMenu();
}

CTarnCDomain::CTarnCDomain(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                           HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                           CTarnCTreeItem* parent, intptr_t userData, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, userData,
                     bitmapIndex) {
  EnsureDomainMenu();
}

CTarnCDomain::~CTarnCDomain() = default;

std::string CTarnCDomain::ListText(const std::string& key) {
  // The key goes into the command as one word, whole: a longer one than a QOR keeps would
  // list another domain's QORs once cut.
  if (key.size() > kTarnDomainNameMax || !TarnCheckValue({"The domain", key, CTarnValueKind::kToken}).empty())
    return {};
  return "List QORS Domain=" + key;
}

int CTarnCDomain::LoadChildren(const std::string& key, vzk::tctree::TcNode*) {
  SetChildList(nullptr);
  const std::string text = ListText(key);
  if (text.empty()) return 0;
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE none{{0, 0, 0}};
  if (TSESS_SendMessage(GetSession(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &none, static_cast<long>(text.size() + 1),
                        text.c_str(), GetTimeout()) < 0)
    return 0;
  const CTarnReply reply(TSESS_GetMessage(GetSession(), TMSGQ_BY_CMDID, &id, 1, 1, GetTimeout()));
  if (!reply.ok() || reply.get() == nullptr || TSESS_GetMessageType(reply.get()) != TMSG_TYPE_RESULTDICT) return 0;
  CTarnResultSet result;
  if (!TarnResultSetOf(reply.get(), &result)) return 0;
  enum { kName, kSerial, kConnect, kDomain };
  const std::vector<CTarnColumnSpec> columns = {
      {"QorName", kTarnColumnText}, {"Serial#", 0}, {"Connect", kTarnColumnText}, {"DomainName", kTarnColumnText}};
  const std::string connected = LoggedInQorName();
  std::vector<std::unique_ptr<CTarnCAQor>> made;
  const CTarnReadOutcome out = TarnReadRows(result, columns, [&](const CTarnRowView& row) {
    std::string serial;
    if (row.Type(kSerial) == kTarnColumnLong) serial = std::to_string(static_cast<long>(row.Long(kSerial)));
    else if (row.Type(kSerial) == kTarnColumnText) serial = row.Text(kSerial);
    else return false;
    std::unique_ptr<CTarnCAQor> q;
    if (CTarnTCTree* tree = GetTCTree())
      q = std::make_unique<CTarnCAQor>(row.Text(kName), kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, GetSession(),
                                       GetSessionTag(), GetTimeout(), tree, this, GetUserData(), serial,
                                       row.Text(kConnect), row.Text(kDomain), "",
                                       tree->GetBitmapIndex(1, kTarnQorPair));
    else
      q = std::make_unique<CTarnCAQor>(row.Text(kName), kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, GetSession(),
                                       GetSessionTag(), GetTimeout(), GetTreeWindow(), this, GetUserData(), serial,
                                       row.Text(kConnect), row.Text(kDomain), "", -1);
    if (q->GetName() == connected) q->SetNodeStyle(kTarnConnectedQorStyle);
    made.push_back(std::move(q));
    return true;
  });
  if (out.end != CTarnReadEnd::kRead && out.end != CTarnReadEnd::kEmptyBlock) return 0;
  auto list = std::make_unique<CTarnCTreeItemList>(this);
  for (std::unique_ptr<CTarnCAQor>& q : made) list->AddItem(std::move(q), 0, 1);
  SetChildList(std::move(list));
  return 1;
}

int CTarnCDomain::OnCommand(uint32_t commandId) {
  if (commandId == kTarnCmdInsertServer) return InsertServer();
  return 0;
}

int CTarnCDomain::InsertServer() {
  QWidget* window = AttachTreeWnd();
  if (window == nullptr) return 0;
  {
    CTarnPropertySheet sheet(kTarnServerPropertiesCaption, window, 0);
    CTarnQorSvrPropertyPage page;
    page.SetHelpKey(kTarnServerPropertiesCaption);
    sheet.AddPage(&page);
    page.SetCommand(kTarnCmdInsert);
    page.port = kTarnDefaultQorPort;
    page.SetQor(nullptr);
    page.SetParentItem(this);
    page.SetOwnerItem(this);
    sheet.DoModal();
  }
  DetachTreeWnd(window);
  return 1;
}
