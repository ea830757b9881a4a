#include "vzkmon/alert_event_handler.h"

#include <cstring>

#include "vzk/ui/notifier.h"
#include "vzkmon/action_settings.h"
#include "vzkmon/alerter_command.h"
#include "vzkmon/deleted_item.h"
#include "vzkmon/entity.h"
#include "vzkmon/event_handler_dlg.h"

using vzk::ui::Object;
VZK_IMPLEMENT_SERIAL(CTarnAlertEventHandler, Object, 0)

namespace {

// The characters of the server, entity and event id boxes.
constexpr const char* kPartChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_*?";

// Why a handler name cannot go into a command ("" when it can): it must be server, entity
// and event id joined by two points, each a word of the boxes' characters, whichever way
// it was made (typed, chosen from a list, read from the alerter).
std::string NameRefusal(const std::string& name) {
  size_t parts = 1, partLength = 0;
  for (const char c : name) {
    if (c == '.') {
      if (partLength == 0) break;
      ++parts;
      partLength = 0;
      continue;
    }
    if (std::strchr(kPartChars, c) == nullptr || c == '\0')
      return "The handler name is not valid: server, entity and event id may hold only letters, digits, '-', '_', "
             "'*' and '?'.";
    ++partLength;
  }
  if (parts != 3 || partLength == 0)
    return "The handler name is not valid: it must be a server, an entity and an event id joined by '.'.";
  return {};
}

std::string Flag(const char* name, int32_t v) { return std::string(";") + name + (v != 0 ? "=true" : "=false"); }

}  // namespace

CTarnAlertEventHandler::CTarnAlertEventHandler() = default;

CTarnAlertEventHandler::CTarnAlertEventHandler(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                               int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                               vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
                                               intptr_t userData, const std::string& aqorName,
                                               const std::string& agentName, const std::string& objectMask,
                                               const std::string& eventId, const CTarnEventHandlerValues& values,
                                               int32_t actionCount, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, userData,
                     bitmapIndex),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)),
      objectMask_(objectMask),
      eventId_(eventId),
      v_(values),
      actionCount_(actionCount) {}

CTarnAlertEventHandler::CTarnAlertEventHandler(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                               int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                               CTarnTCTree* tree, CTarnCTreeItem* parent, intptr_t userData,
                                               const std::string& aqorName, const std::string& agentName,
                                               const std::string& objectMask, const std::string& eventId,
                                               const CTarnEventHandlerValues& values, int32_t actionCount,
                                               int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, userData,
                     bitmapIndex),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)),
      objectMask_(objectMask),
      eventId_(eventId),
      v_(values),
      actionCount_(actionCount) {}

CTarnAlertEventHandler::~CTarnAlertEventHandler() = default;

int CTarnAlertEventHandler::Expand(const std::string&, vzk::tctree::TcNode*) { return 1; }
int CTarnAlertEventHandler::LoadChildren(const std::string&, vzk::tctree::TcNode*) { return 1; }

int CTarnAlertEventHandler::OnCommand(uint32_t commandId) {
  switch (commandId) {
    case kTarnCmdInsert: return InsertNew();
    case kTarnCmdDelete: return ConfirmDelete() != 0 ? 1 : 0;
    case kTarnCmdEditProperties: return Edit();
    default: return 0;
  }
}

int CTarnAlertEventHandler::SetAQorName(const std::string& v) {
  aqorName_ = CTarnUpper(v);
  return 1;
}
int CTarnAlertEventHandler::SetAgentName(const std::string& v) {
  agentName_ = CTarnUpper(v);
  return 1;
}

std::string CTarnAlertEventHandler::OptionsText() const {
  return ";priority=" + std::to_string(v_.priority) + Flag("log", v_.log) + Flag("openincident", v_.openIncident) +
         Flag("newincondups", v_.newIncOnDups) + Flag("closeafterlastaction", v_.closeAfterLastAction) +
         ";displaytime=" + v_.displayTime + " " + v_.displayTimeUnit + ";";
}

int CTarnAlertEventHandler::Send(const char* verb, const std::string& command, size_t limit) {
  const bool del = std::strcmp(verb, "Delete") == 0;
  CTarnAlerterCommand c;
  c.session = GetSession();
  c.timeoutMs = GetTimeout();
  c.aqorName = aqorName_;
  c.agentName = agentName_;
  c.command = command;
  c.texts = {std::string("Error sending '") + verb + " EventHandler' message to server",
             std::string("Error retrieving '") + verb + " EventHandler' status from server",
             std::strcmp(verb, "Create") == 0 ? "Error creating Event / Action on server"
             : del                          ? "Error deleting Event / Action on server"
                                            : "Error altering Event / Action on server"};
  c.limit = limit;
  c.owner = AttachTreeWnd();
  if (NamePtr().empty()) {
    TarnShowFailure(c.owner, kTextEventHandlerNoName);
    return 0;
  }
  if (const std::string why = NameRefusal(NamePtr()); !why.empty()) {
    TarnShowFailure(c.owner, c.texts.fail + "\n" + why);
    return 0;
  }
  c.lengths = {{"The object mask", objectMask_, kTarnAlerterMaskMax},
               {"The event id", eventId_, kTarnAlerterEventIdMax}};
  if (!del) {
    c.lengths.push_back({"The display time", v_.displayTime + " " + v_.displayTimeUnit, kTarnAlerterTimeMax});
    c.values = {{"The display time", v_.displayTime, CTarnValueKind::kWord},
                {"The display time unit", v_.displayTimeUnit, CTarnValueKind::kWord}};
  }
  return TarnRunAlerterCommand(c);
}

// The alerter reads a command of at most 1023 characters; the name and the options fit
// well within that, and a longer one is refused before it is sent.
int CTarnAlertEventHandler::CreateOnServer() { return Send("Create", "create eventhandler " + NamePtr() + OptionsText(), 1024); }
int CTarnAlertEventHandler::AlterOnServer() { return Send("Alter", "alter eventhandler " + NamePtr() + OptionsText(), 1024); }
int CTarnAlertEventHandler::DeleteOnServer() { return Send("Delete", "delete eventhandler " + NamePtr() + ";", 1024); }

void CTarnAlertEventHandler::SplitMask(const std::string& mask, std::string* server, std::string* entity) {
  const size_t dot = mask.find('.');
  if (dot == std::string::npos) {
    *server = mask;
    *entity = "*";
    return;
  }
  *server = dot == 0 ? std::string("*") : mask.substr(0, dot);
  *entity = dot + 1 < mask.size() ? mask.substr(dot + 1) : std::string("*");
}

int CTarnAlertEventHandler::InsertNew() {
  CTarnEventHandlerDlg dlg;
  dlg.SetCommand(kTarnCmdInsert);
  dlg.m_nPriority = 5;
  dlg.m_nLog = 0;
  dlg.m_nOpenIncident = 0;
  dlg.m_nNewIncOnDups = 1;
  dlg.m_nCloseAfterLastAction = 0;
  dlg.m_strDisplayTime = "5";
  dlg.m_strDisplayTimeUnit = "Minutes";
  dlg.SetEventHandler(nullptr);
  dlg.SetOwnerItem(this);
  dlg.SetSession(GetSession(), GetSessionTag(), GetTimeout());
  dlg.DoModal();
  return 1;
}

int CTarnAlertEventHandler::Edit() {
  CTarnEventHandlerDlg dlg;
  dlg.SetCommand(kTarnCmdEditProperties);
  SplitMask(objectMask_, &dlg.m_strServer, &dlg.m_strEntity);
  dlg.m_strEventID = eventId_;
  dlg.m_nPriority = v_.priority;
  dlg.m_nLog = v_.log != 0 ? 0 : 1;
  dlg.m_nOpenIncident = v_.openIncident != 0 ? 0 : 1;
  dlg.m_nNewIncOnDups = v_.newIncOnDups != 0 ? 0 : 1;
  dlg.m_nCloseAfterLastAction = v_.closeAfterLastAction != 0 ? 0 : 1;
  dlg.m_strDisplayTime = v_.displayTime;
  dlg.m_strDisplayTimeUnit = v_.displayTimeUnit;
  dlg.SetEventHandler(this);
  dlg.SetOwnerItem(this);
  dlg.SetSession(GetSession(), GetSessionTag(), GetTimeout());
  dlg.DoModal();
  return 1;
}

int CTarnAlertEventHandler::ConfirmDelete() {
  if (vzk::ui::MessageBox(AttachTreeWnd(), "OK to delete " + NamePtr() + "?", "",
                          vzk::ui::kMbYesNo | vzk::ui::kMbIconExclamation) != vzk::ui::kIdYes)
    return 0;
  if (DeleteOnServer() == 0) return 0;
  TarnRemoveDeletedItem(this);
  return 1;
}
