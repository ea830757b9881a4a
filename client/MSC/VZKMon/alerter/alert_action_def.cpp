/*
 * Holds one action definition as a leaf of the tree and creates, alters or deletes it through
 * alerter commands. Menu commands come in at OnCommand, which opens an editor for an insert or an
 * edit and asks first for a delete. The editors receive the settings and a pointer to this item in
 * a hand-over record. Send and DeleteOnServer refuse an empty name, then pass the command text
 * with its checks, messages and limit to TarnRunAlerterCommand, whose answer they return.
 */
#include "vzkmon/alert_action_def.h"

#include "vzk/ui/notifier.h"
#include "vzkmon/action_editor.h"
#include "vzkmon/action_type_load.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alerter_command.h"
#include "vzkmon/deleted_item.h"
#include "vzkmon/entity.h"
#include "vzkmon/new_template_dlg.h"

using vzk::ui::Object;
VZK_IMPLEMENT_SERIAL(CTarnAlertActionDef, Object, 0)

CTarnAlertActionDef::CTarnAlertActionDef() = default;

// This constructor and the next differ only in the type of the tree pointer. Both turn the two
// agent names to upper case, as the setters do, so commands are addressed the same way however the
// names came in.
CTarnAlertActionDef::CTarnAlertActionDef(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                         int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                         vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
                                         const std::string& aqorName, const std::string& agentName,
                                         const CTarnActionSettings& settings, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, 0,
                     bitmapIndex),
      CTarnActionSettingsFields(settings),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)) {}

CTarnAlertActionDef::CTarnAlertActionDef(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                         int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                         CTarnTCTree* tree, CTarnCTreeItem* parent, const std::string& aqorName,
                                         const std::string& agentName, const CTarnActionSettings& settings,
                                         int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, 0, bitmapIndex),
      CTarnActionSettingsFields(settings),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)) {}

CTarnAlertActionDef::~CTarnAlertActionDef() = default;

// A definition is a leaf.
int CTarnAlertActionDef::Expand(const std::string&, vzk::tctree::TcNode*) { return 1; }
int CTarnAlertActionDef::LoadChildren(const std::string&, vzk::tctree::TcNode*) { return 1; }

// 0 stands for a command not handled here, and also for a delete that was declined or failed.
// Insert and edit answer 1 even when the operator cancels.
int CTarnAlertActionDef::OnCommand(uint32_t commandId) {
  switch (commandId) {
    case kTarnCmdInsert: return InsertNew() != 0 ? 1 : 0;
    case kTarnCmdEditProperties: return Edit() != 0 ? 1 : 0;
    case kTarnCmdDelete: return ConfirmDelete() != 0 ? 1 : 0;
    default: return 0;
  }
}

int CTarnAlertActionDef::SetAQorName(const std::string& name) {
  aqorName_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertActionDef::SetAgentName(const std::string& name) {
  agentName_ = CTarnUpper(name);
  return 1;
}

bool CTarnAlertActionDef::CommandText(bool create, std::string* out) const {
  std::string options;
  // The run state and the include and exclude conditions are written only if the version
  // comparison with 2.0.0 is not negative. Without them an unknown run state goes unnoticed and
  // does not stop the command.
  if (!TarnActionOptions(s_, CompareVersion(2, 0, 0) >= 0, &options)) return false;
  *out = (create ? "create actiondef " : "alter actiondef ") + NamePtr() + options;
  return true;
}

// Create and alter share the checks and the option text and differ in the verb and the messages.
// The limit is worked out with "create actiondef ", 17 characters against 16 for alter, so it
// covers both.
int CTarnAlertActionDef::Send(bool create) {
  const char* verb = create ? "Create" : "Alter";
  if (NamePtr().empty()) {
    TarnShowFailure(AttachTreeWnd(), "Action must be specified");
    return 0;
  }
  if (s_.type.empty()) {
    TarnShowFailure(AttachTreeWnd(), "Type must be specified");
    return 0;
  }
  std::string text;
  // Fails only for a run state that has no word, hence the message about the condition state.
  if (!CommandText(create, &text)) {
    TarnShowFailure(AttachTreeWnd(),
                    std::string("Error building '") + verb + " ActionDef' command ... invalid condition state!");
    return 0;
  }
  CTarnAlerterCommand c;
  c.session = GetSession();
  c.timeoutMs = GetTimeout();
  c.aqorName = aqorName_;
  c.agentName = agentName_;
  c.command = text;
  c.texts = {std::string("Error sending '") + verb + " ActionDef' message to server",
             std::string("Error retrieving '") + verb + " ActionDef' status from server",
             create ? "Error creating Action Definition on server" : "Error altering Action Definition on server"};
  c.lengths = {{"The action name", NamePtr(), kTarnAlerterNameMax}};
  c.values = {{"The action name", NamePtr(), CTarnValueKind::kName}};
  // Appends to lengths and values, so it must come after the two assignments above, which would
  // otherwise wipe out its entries.
  TarnAddActionChecks(s_, &c);
  // Create and alter send the same text: both take the longest the alerter reads whole.
  c.limit = std::string("create actiondef ").size() + kTarnAlerterNameMax + TarnActionOptionsMax() + 1;
  c.owner = AttachTreeWnd();
  return TarnRunAlerterCommand(c);
}

int CTarnAlertActionDef::CreateOnServer() { return Send(true); }
int CTarnAlertActionDef::AlterOnServer() { return Send(false); }

// Needs only the name. The type and the other settings are not checked, since they are not part of
// the command.
int CTarnAlertActionDef::DeleteOnServer() {
  if (NamePtr().empty()) {
    TarnShowFailure(AttachTreeWnd(), "Action must be specified");
    return 0;
  }
  CTarnAlerterCommand c;
  c.session = GetSession();
  c.timeoutMs = GetTimeout();
  c.aqorName = aqorName_;
  c.agentName = agentName_;
  c.command = "delete actiondef " + NamePtr();
  c.texts = {"Error sending 'Delete ActionDef' message to server",
             "Error retrieving 'Delete ActionDef' status from server", "Error deleting Action Definition on server"};
  c.lengths = {{"The action name", NamePtr(), kTarnAlerterNameMax}};
  c.values = {{"The action name", NamePtr(), CTarnValueKind::kName}};
  c.limit = 512;
  c.owner = AttachTreeWnd();
  return TarnRunAlerterCommand(c);
}

// Asks the server on each call and gives the caller an object of its own, or null if the type
// could not be loaded or was not found.
std::unique_ptr<CTarnAlertActionType> CTarnAlertActionDef::LoadActionType() {
  CTarnActionTypeQuery q;
  q.session = GetSession();
  q.sessionTag = GetSessionTag();
  q.timeoutMs = GetTimeout();
  q.aqorName = aqorName_;
  q.agentName = agentName_;
  q.type = s_.type;
  q.owner = AttachTreeWnd();
  return TarnLoadActionType(q);
}

int CTarnAlertActionDef::InsertNew() {
  CTarnNewTemplateDlg dlg;
  dlg.SetContext(GetSession(), GetSessionTag(), GetTimeout(), aqorName_, agentName_);
  if (dlg.DoModal() != vzk::ui::kIdOk) return 1;
  const std::string kind = CTarnUpper(dlg.m_strKind);
  // The editor gets only a bare pointer to this type. It is declared before the editor, so it is
  // destroyed after it and stays valid for the whole modal run.
  const std::unique_ptr<CTarnAlertActionType> type = dlg.TakeActionType();
  std::unique_ptr<CTarnActionEditor> editor = TarnMakeActionEditor(CTarnEditorFor::kTemplate, kind);
  // A kind without a template editor ends the insert quietly, with nothing created.
  if (editor == nullptr) return 1;
  CTarnActionHandOver h;
  h.command = kTarnCmdInsert;
  h.settings.type = kind;
  // A new definition starts out with 9 retries, 1 minute apart.
  h.settings.retryInterval = "1";
  h.settings.retryIntervalUnit = "Minutes";
  h.settings.retryCount = 9;
  h.disable = 0;
  // This item is only the starting point for the new definition, so it is handed over as parentDef
  // and not as actionDef.
  h.parentDef = this;
  h.actionType = type.get();
  editor->HandOver(h);
  editor->DoModal();
  return 1;
}

int CTarnAlertActionDef::Edit() {
  // May be null; the editor is opened all the same and then gets a null actionType.
  const std::unique_ptr<CTarnAlertActionType> type = LoadActionType();
  std::unique_ptr<CTarnActionEditor> editor = TarnMakeActionEditor(CTarnEditorFor::kTemplate, s_.type);
  if (editor == nullptr) return 1;
  CTarnActionHandOver h;
  h.command = kTarnCmdEditProperties;
  h.templateName = NamePtr();
  h.settings = s_;
  h.timing = true;
  // Run state 1 is NEVER, which the editor is given as disabled.
  h.disable = s_.runWhen == 1 ? 1 : 0;
  // For an edit this item is both the definition to change and the parent.
  h.actionDef = this;
  h.parentDef = this;
  h.actionType = type.get();
  editor->HandOver(h);
  editor->DoModal();
  return 1;
}

int CTarnAlertActionDef::ConfirmDelete() {
  if (vzk::ui::MessageBox(AttachTreeWnd(), "OK to delete " + NamePtr() + "?", "",
                          vzk::ui::kMbYesNo | vzk::ui::kMbIconExclamation) != vzk::ui::kIdYes)
    return 0;
  // The server goes first: if it refuses, the item stays in the tree, which then still shows what
  // exists.
  if (DeleteOnServer() == 0) return 0;
  // Must be the last use of this item, so no member is touched after the call.
  TarnRemoveDeletedItem(this);
  return 1;
}
