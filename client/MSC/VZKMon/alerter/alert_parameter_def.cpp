/*
 * Models one parameter of an alert agent as a tree item and turns changes to it into commands for
 * that agent. The menu command decides the path: insert and edit open the parameter dialog, while
 * delete asks first and then goes to the server. CreateOnServer, AlterOnServer and DeleteOnServer
 * share Send, which builds the command text, its checks and its messages from the stored names and
 * value, then hands them to TarnRunAlerterCommand. An item must therefore carry its session,
 * time-out, names and value before one of the three is called.
 */
#include "vzkmon/alert_parameter_def.h"

#include "vzk/ui/notifier.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alerter_command.h"
#include "vzkmon/deleted_item.h"
#include "vzkmon/entity.h"
#include "vzkmon/parameter_def_dlg.h"

using vzk::ui::Object;
VZK_IMPLEMENT_SERIAL(CTarnAlertParameterDef, Object, 0)

CTarnAlertParameterDef::CTarnAlertParameterDef() = default;

// Both names are kept in upper case, here and in their setters, while the value keeps its case and
// blanks as given. The second constructor differs only in the tree type it passes to the base.
CTarnAlertParameterDef::CTarnAlertParameterDef(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                               int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                               vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
                                               const std::string& aqorName, const std::string& agentName,
                                               const std::string& value, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, 0,
                     bitmapIndex),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)),
      value_(value) {}

CTarnAlertParameterDef::CTarnAlertParameterDef(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                               int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                               CTarnTCTree* tree, CTarnCTreeItem* parent, const std::string& aqorName,
                                               const std::string& agentName, const std::string& value,
                                               int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, 0, bitmapIndex),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)),
      value_(value) {}

CTarnAlertParameterDef::~CTarnAlertParameterDef() = default;

// A parameter is a leaf.
int CTarnAlertParameterDef::Expand(const std::string&, vzk::tctree::TcNode*) { return 1; }
int CTarnAlertParameterDef::LoadChildren(const std::string&, vzk::tctree::TcNode*) { return 1; }

// Insert and edit report 1 however their dialog ends. Delete reports 1 only after the server has
// accepted it, so a caller can tell from it that the item may have left its list.
int CTarnAlertParameterDef::OnCommand(uint32_t commandId) {
  switch (commandId) {
    case kTarnCmdInsert: return InsertNew();
    case kTarnCmdDelete: return ConfirmDelete() != 0 ? 1 : 0;
    case kTarnCmdEditProperties: return Edit();
    default: return 0;
  }
}

int CTarnAlertParameterDef::SetAQorName(const std::string& name) {
  aqorName_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertParameterDef::SetAgentName(const std::string& name) {
  agentName_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertParameterDef::SetValue(const std::string& value) {
  value_ = value;
  return 1;
}

// The verb must start with an upper-case ASCII letter, because the lower-case form is made by
// shifting that letter alone: 'C' - 'A' + 'a' gives 'c'. For "Create", the name PORT and the value
// 25 the command becomes "create parameter PORT;value={25}".
int CTarnAlertParameterDef::Send(const std::string& verb, const std::string& failText, bool withValue) {
  if (NamePtr().empty()) {
    TarnShowFailure(AttachTreeWnd(), "Parameter must be specified");
    return 0;
  }
  std::string lower = verb;
  lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
  CTarnAlerterCommand c;
  c.session = GetSession();
  c.timeoutMs = GetTimeout();
  c.aqorName = aqorName_;
  c.agentName = agentName_;
  c.command = lower + " parameter " + NamePtr();
  c.texts = {"Error sending '" + verb + " Parameter' message to server",
             "Error retrieving '" + verb + " Parameter' status from server", failText};
  c.values = {{"The parameter name", NamePtr(), CTarnValueKind::kName}};
  c.lengths = {{"The parameter name", NamePtr(), kTarnAlerterNameMax}};
  // A delete names the parameter alone. For the other verbs the value is registered three times:
  // for its length, for its characters, and as the option that the command text must yield.
  if (withValue) {
    c.options = "value={" + value_ + "}";
    c.command += ";" + c.options;
    c.lengths.push_back({"The value", value_, kTarnAlerterValueMax});
    c.values.push_back({"The value", value_, CTarnValueKind::kBraced});
    c.optionValues = {{"value", value_}};
  }
  // The longest create or alter text the alerter keeps whole.
  c.limit = std::string("create parameter ;value={}").size() + kTarnAlerterNameMax + kTarnAlerterValueMax + 1;
  c.owner = AttachTreeWnd();
  return TarnRunAlerterCommand(c);
}

int CTarnAlertParameterDef::CreateOnServer() { return Send("Create", "Error creating Parameter on server", true); }
int CTarnAlertParameterDef::AlterOnServer() { return Send("Alter", "Error altering Parameter on server", true); }
int CTarnAlertParameterDef::DeleteOnServer() { return Send("Delete", "Error deleting Parameter on server", false); }

int CTarnAlertParameterDef::InsertNew() {
  CTarnParameterDefDlg dlg;
  dlg.SetCommand(kTarnCmdInsert);
  dlg.SetParameterDef(nullptr);
  dlg.SetOwnerItem(this);
  dlg.DoModal();
  return 1;
}

int CTarnAlertParameterDef::Edit() {
  CTarnParameterDefDlg dlg;
  dlg.SetCommand(kTarnCmdEditProperties);
  dlg.m_strParameter = NamePtr();
  dlg.m_strValue = value_;
  dlg.SetParameterDef(this);
  dlg.SetOwnerItem(this);
  dlg.DoModal();
  return 1;
}

// Returns 0 when the operator declines or the server refuses, and the item then stays in its list.
// On success ownership passes out of the list, so no member may be relied on after the removal.
int CTarnAlertParameterDef::ConfirmDelete() {
  if (vzk::ui::MessageBox(AttachTreeWnd(), "OK to delete " + NamePtr() + "?", "",
                          vzk::ui::kMbYesNo | vzk::ui::kMbIconExclamation) != vzk::ui::kIdYes)
    return 0;
  if (DeleteOnServer() == 0) return 0;
  TarnRemoveDeletedItem(this);
  return 1;
}
