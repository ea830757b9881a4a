#include "vzkmon/alert_event_action.h"

#include "vzk/ui/notifier.h"
#include "vzkmon/action_editor.h"
#include "vzkmon/action_type_load.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alerter_command.h"
#include "vzkmon/deleted_item.h"
#include "vzkmon/entity.h"
#include "vzkmon/new_action_dlg.h"

using vzk::ui::Object;
VZK_IMPLEMENT_SERIAL(CTarnAlertEventAction, Object, 0)

namespace {

constexpr const char* kNoKey = "Object Mask / Event / Sequence must be specified";

}  // namespace

CTarnAlertEventAction::CTarnAlertEventAction() = default;

CTarnAlertEventAction::CTarnAlertEventAction(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                             int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                             vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
                                             const std::string& aqorName, const std::string& agentName,
                                             const Key& key, const CTarnActionSettings& settings, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, 0,
                     bitmapIndex),
      CTarnActionSettingsFields(settings),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)),
      k_(key) {
  k_.templateName = CTarnUpper(key.templateName);
}

CTarnAlertEventAction::CTarnAlertEventAction(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                             int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                             CTarnTCTree* tree, CTarnCTreeItem* parent, const std::string& aqorName,
                                             const std::string& agentName, const Key& key,
                                             const CTarnActionSettings& settings, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, 0, bitmapIndex),
      CTarnActionSettingsFields(settings),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)),
      k_(key) {
  k_.templateName = CTarnUpper(key.templateName);
}

CTarnAlertEventAction::~CTarnAlertEventAction() = default;

// An action is a leaf.
int CTarnAlertEventAction::Expand(const std::string&, vzk::tctree::TcNode*) { return 1; }
int CTarnAlertEventAction::LoadChildren(const std::string&, vzk::tctree::TcNode*) { return 1; }

int CTarnAlertEventAction::OnCommand(uint32_t commandId) {
  switch (commandId) {
    case kTarnCmdInsert: return InsertNew() != 0 ? 1 : 0;
    case kTarnCmdEditProperties: return Edit() != 0 ? 1 : 0;
    case kTarnCmdDelete: return ConfirmDelete() != 0 ? 1 : 0;
    default: return 0;
  }
}

int CTarnAlertEventAction::SetAQorName(const std::string& name) {
  aqorName_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertEventAction::SetAgentName(const std::string& name) {
  agentName_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertEventAction::SetTemplateName(const std::string& v) {
  k_.templateName = CTarnUpper(v);
  return 1;
}

bool CTarnAlertEventAction::CommandText(bool create, std::string* out) const {
  const std::string head = (create ? "create eventaction " : "alter eventaction ") + KeyText();
  // A create by template only names it: the alerter reads the template when the action runs.
  if (create && k_.useTemplate != 0) {
    *out = head + ";template=" + k_.templateName + ";";
    return true;
  }
  std::string options;
  if (!TarnActionOptions(s_, CompareVersion(2, 0, 0) >= 0, &options)) return false;
  *out = head + options;
  return true;
}

namespace {

CTarnAlerterCommand KeyedCommand(const CTarnAlertEventAction& a, const std::string& text) {
  CTarnAlerterCommand c;
  c.command = text;
  c.lengths = {{"The object mask", a.GetObjectMask(), kTarnAlerterMaskMax},
               {"The event id", a.GetEventID(), kTarnAlerterEventIdMax},
               {"The sequence", a.GetSequence(), kTarnAlerterSequenceMax}};
  c.values = {{"The object mask", a.GetObjectMask(), CTarnValueKind::kWord},
              {"The event id", a.GetEventID(), CTarnValueKind::kWord},
              {"The sequence", a.GetSequence(), CTarnValueKind::kWord}};
  return c;
}

}  // namespace

int CTarnAlertEventAction::Send(bool create) {
  const char* verb = create ? "Create" : "Alter";
  if (NamePtr().empty()) {
    TarnShowFailure(AttachTreeWnd(), kNoKey);
    return 0;
  }
  std::string text;
  if (!CommandText(create, &text)) {
    TarnShowFailure(AttachTreeWnd(),
                    std::string("Error building '") + verb + " EventAction' command ... invalid condition state!");
    return 0;
  }
  CTarnAlerterCommand c = KeyedCommand(*this, text);
  c.session = GetSession();
  c.timeoutMs = GetTimeout();
  c.aqorName = aqorName_;
  c.agentName = agentName_;
  c.texts = {std::string("Error sending '") + verb + " EventAction' message to server",
             std::string("Error retrieving '") + verb + " EventAction' status from server",
             create ? "Error creating Event / Action on server" : "Error altering Event / Action on server"};
  if (create && k_.useTemplate != 0) {
    c.lengths.push_back({"The template name", k_.templateName, kTarnAlerterNameMax});
    c.values.push_back({"The template name", k_.templateName, CTarnValueKind::kName});
  } else {
    TarnAddActionChecks(s_, &c);
  }
  // Create and alter take the longest text the alerter reads whole.
  c.limit = std::string("create eventaction ").size() + kTarnAlerterMaskMax + kTarnAlerterEventIdMax +
            kTarnAlerterSequenceMax + 2 + TarnActionOptionsMax() + 1;
  c.owner = AttachTreeWnd();
  return TarnRunAlerterCommand(c);
}

int CTarnAlertEventAction::CreateOnServer() { return Send(true); }
int CTarnAlertEventAction::AlterOnServer() { return Send(false); }

int CTarnAlertEventAction::DeleteOnServer() {
  if (NamePtr().empty()) {
    TarnShowFailure(AttachTreeWnd(), kNoKey);
    return 0;
  }
  CTarnAlerterCommand c = KeyedCommand(*this, "delete eventaction " + KeyText() + ";");
  c.session = GetSession();
  c.timeoutMs = GetTimeout();
  c.aqorName = aqorName_;
  c.agentName = agentName_;
  c.texts = {"Error sending 'Delete EventAction' message to server",
             "Error retrieving 'Delete EventAction' status from server", "Error deleting Event / Action on server"};
  c.limit = 512;
  c.owner = AttachTreeWnd();
  return TarnRunAlerterCommand(c);
}

std::unique_ptr<CTarnAlertActionType> CTarnAlertEventAction::LoadActionType() {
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

namespace {

void Open(const std::string& kind, CTarnActionHandOver& h) {
  std::unique_ptr<CTarnActionEditor> editor = TarnMakeActionEditor(CTarnEditorFor::kEventAction, kind);
  if (editor == nullptr) return;
  editor->HandOver(h);
  editor->DoModal();
}

}  // namespace

int CTarnAlertEventAction::InsertNew() {
  CTarnNewActionDlg dlg;
  dlg.SetContext(GetSession(), GetSessionTag(), GetTimeout(), aqorName_, agentName_, GetOwnerList());
  if (dlg.DoModal() != vzk::ui::kIdOk) return 1;
  std::string sequence = dlg.m_strSequence;
  if (sequence.size() < 3) sequence.insert(0, 3 - sequence.size(), '0');
  CTarnActionHandOver h;
  h.command = kTarnCmdInsert;
  h.objectMask = k_.objectMask;
  h.eventId = k_.eventId;
  h.sequence = sequence;
  h.useData = 1;
  h.parentAction = this;
  const std::unique_ptr<CTarnAlertActionType> type = dlg.TakeActionType();
  h.actionType = type.get();
  if (dlg.m_nCreateFrom == 0) {
    h.settings.type = CTarnUpper(dlg.m_strActionType);
    h.settings.retryInterval = "1";
    h.settings.retryIntervalUnit = "Minutes";
    h.settings.retryCount = 9;
    Open(h.settings.type, h);
  } else if (dlg.m_nCreateFrom == 1) {
    const std::unique_ptr<CTarnAlertActionDef> tmpl = dlg.TakeTemplate();
    if (tmpl == nullptr) return 1;
    h.useTemplate = 1;
    h.templateName = CTarnUpper(dlg.m_strTemplate);
    h.settings = tmpl->Settings();
    h.timing = true;
    h.disable = h.settings.runWhen == 1 ? 1 : 0;
    Open(h.settings.type, h);
  }
  return 1;
}

int CTarnAlertEventAction::Edit() {
  const std::unique_ptr<CTarnAlertActionType> type = LoadActionType();
  CTarnActionHandOver h;
  h.command = kTarnCmdEditProperties;
  h.objectMask = k_.objectMask;
  h.eventId = k_.eventId;
  h.sequence = k_.sequence;
  h.useData = 1;
  h.useTemplate = k_.useTemplate != 0 ? 1 : 0;
  h.templateName = k_.useTemplate != 0 ? k_.templateName : std::string();
  h.settings = s_;
  h.timing = true;
  h.disable = s_.runWhen == 1 ? 1 : 0;
  h.eventAction = this;
  h.parentAction = this;
  h.actionType = type.get();
  Open(s_.type, h);
  return 1;
}

int CTarnAlertEventAction::ConfirmDelete() {
  if (vzk::ui::MessageBox(AttachTreeWnd(), "OK to delete " + NamePtr() + "?", "",
                          vzk::ui::kMbYesNo | vzk::ui::kMbIconExclamation) != vzk::ui::kIdYes)
    return 0;
  if (DeleteOnServer() == 0) return 0;
  TarnRemoveDeletedItem(this);
  return 1;
}
