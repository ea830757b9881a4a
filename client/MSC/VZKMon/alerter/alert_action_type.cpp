#include "vzkmon/alert_action_type.h"

#include <climits>

#include "vzk/ui/notifier.h"
#include "vzkmon/action_type_dlg.h"
#include "vzkmon/alerter_command.h"
#include "vzkmon/deleted_item.h"
#include "vzkmon/entity.h"

using vzk::ui::Object;
VZK_IMPLEMENT_SERIAL(CTarnAlertActionType, Object, 0)

namespace {

const char* Flag(int32_t v) { return v != 0 ? "1" : "0"; }

}  // namespace

CTarnAlertActionType::CTarnAlertActionType() = default;

CTarnAlertActionType::CTarnAlertActionType(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                           int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                           vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
                                           const std::string& aqorName, const std::string& agentName,
                                           int32_t interfaceKind, const std::string& cmdLine,
                                           const std::string& inPath, const std::string& outPath,
                                           const std::string& inTempl, const std::string& outTempl, int32_t ipc,
                                           const std::string& pipeName, int32_t timeoutSecs, int32_t multiple,
                                           int32_t minimized, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, 0,
                     bitmapIndex),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)),
      interface_(interfaceKind),
      cmdLine_(cmdLine),
      inPath_(inPath),
      outPath_(outPath),
      inTempl_(inTempl),
      outTempl_(outTempl),
      ipc_(ipc),
      pipeName_(pipeName),
      timeoutSecs_(timeoutSecs),
      multiple_(multiple),
      minimized_(minimized) {}

CTarnAlertActionType::CTarnAlertActionType(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB,
                                           int32_t menuId, HTSESS session, intptr_t sessionTag, int32_t timeout,
                                           CTarnTCTree* tree, CTarnCTreeItem* parent, const std::string& aqorName,
                                           const std::string& agentName, int32_t interfaceKind,
                                           const std::string& cmdLine, const std::string& inPath,
                                           const std::string& outPath, const std::string& inTempl,
                                           const std::string& outTempl, int32_t ipc, const std::string& pipeName,
                                           int32_t timeoutSecs, int32_t multiple, int32_t minimized,
                                           int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, 0, bitmapIndex),
      aqorName_(CTarnUpper(aqorName)),
      agentName_(CTarnUpper(agentName)),
      interface_(interfaceKind),
      cmdLine_(cmdLine),
      inPath_(inPath),
      outPath_(outPath),
      inTempl_(inTempl),
      outTempl_(outTempl),
      ipc_(ipc),
      pipeName_(pipeName),
      timeoutSecs_(timeoutSecs),
      multiple_(multiple),
      minimized_(minimized) {}

CTarnAlertActionType::~CTarnAlertActionType() = default;

// A type is a leaf.
int CTarnAlertActionType::Expand(const std::string&, vzk::tctree::TcNode*) { return 1; }
int CTarnAlertActionType::LoadChildren(const std::string&, vzk::tctree::TcNode*) { return 1; }

int CTarnAlertActionType::OnCommand(uint32_t commandId) {
  switch (commandId) {
    case kTarnCmdInsert: return InsertNew() != 0 ? 1 : 0;
    case kTarnCmdEditProperties: return Edit() != 0 ? 1 : 0;
    case kTarnCmdDelete: return ConfirmDelete() != 0 ? 1 : 0;
    default: return 0;
  }
}

int CTarnAlertActionType::SetAQorName(const std::string& name) {
  aqorName_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertActionType::SetAgentName(const std::string& name) {
  agentName_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertActionType::SetInterface(int32_t value) {
  interface_ = value;
  return 1;
}
int CTarnAlertActionType::SetCmdLine(const std::string& text) {
  cmdLine_ = text;
  return 1;
}
int CTarnAlertActionType::SetInPath(const std::string& text) {
  inPath_ = text;
  return 1;
}
int CTarnAlertActionType::SetOutPath(const std::string& text) {
  outPath_ = text;
  return 1;
}
int CTarnAlertActionType::SetInTempl(const std::string& text) {
  inTempl_ = text;
  return 1;
}
int CTarnAlertActionType::SetOutTempl(const std::string& text) {
  outTempl_ = text;
  return 1;
}
int CTarnAlertActionType::SetIPC(int32_t value) {
  ipc_ = value;
  return 1;
}
int CTarnAlertActionType::SetPipeName(const std::string& text) {
  pipeName_ = text;
  return 1;
}
int CTarnAlertActionType::SetTimeout(int32_t seconds) {
  timeoutSecs_ = seconds;
  return 1;
}
int CTarnAlertActionType::SetMultiple(int32_t flag) {
  multiple_ = flag;
  return 1;
}
int CTarnAlertActionType::SetMinimized(int32_t flag) {
  minimized_ = flag;
  return 1;
}

std::string CTarnAlertActionType::GetInterfaceText() const {
  switch (interface_) {
    case 1: return "Internal";
    case 2: return "External Standard";
    case 3: return "External Command";
    default: return {};
  }
}

std::string CTarnAlertActionType::GetIPCText() const {
  switch (ipc_) {
    case 1: return inPath_.empty() && outPath_.empty() && inTempl_.empty() && outTempl_.empty() ? "None" : "File";
    case 2: return "Anonymous Input / Output Piping";
    case 3: return "Named Pipes";
    default: return {};
  }
}

std::string CTarnAlertActionType::CommandText(bool create) const {
  return std::string(create ? "create actiontype " : "alter actiontype ") + NamePtr() + ";interface=" +
         std::to_string(interface_) + ";cmdline={" + cmdLine_ + "};inpath={" + inPath_ + "};outpath={" + outPath_ +
         "};InTempl={" + inTempl_ + "};OutTempl={" + outTempl_ + "};IPC=" + std::to_string(ipc_) + ";PipeName={" +
         pipeName_ + "};Timeout=" + std::to_string(timeoutSecs_) + ";Multiple=" + Flag(multiple_) +
         ";Minimized=" + Flag(minimized_) + ";";
}

int CTarnAlertActionType::Send(const std::string& command, const char* verb, const char* failText) {
  CTarnAlerterCommand c;
  c.session = GetSession();
  c.timeoutMs = GetMessageTimeout();
  c.aqorName = aqorName_;
  c.agentName = agentName_;
  c.command = command;
  c.texts = {std::string("Error sending '") + verb + " ActionType' message to server",
             std::string("Error retrieving '") + verb + " ActionType' status from server", failText};
  c.values = {{"The action type name", NamePtr(), CTarnValueKind::kName}};
  c.owner = AttachTreeWnd();
  // The longest create or alter text the alerter keeps whole: every field at its width.
  CTarnAlertActionType widest;
  widest.interface_ = widest.ipc_ = widest.timeoutSecs_ = INT32_MIN;
  c.limit = widest.CommandText(true).size() + kTarnAlerterNameMax + kTarnAlerterCmdLineMax +
            5 * kTarnAlerterPathMax + 1;
  if (verb != std::string("Delete")) {
    c.lengths = {{"The action type name", NamePtr(), kTarnAlerterNameMax},
                 {"The command line", cmdLine_, kTarnAlerterCmdLineMax},
                 {"The input path", inPath_, kTarnAlerterPathMax},
                 {"The output path", outPath_, kTarnAlerterPathMax},
                 {"The input template", inTempl_, kTarnAlerterPathMax},
                 {"The output template", outTempl_, kTarnAlerterPathMax},
                 {"The pipe name", pipeName_, kTarnAlerterPathMax}};
    for (const auto& [field, value] : {std::pair<const char*, const std::string*>{"The command line", &cmdLine_},
                                       {"The input path", &inPath_},
                                       {"The output path", &outPath_},
                                       {"The input template", &inTempl_},
                                       {"The output template", &outTempl_},
                                       {"The pipe name", &pipeName_}})
      c.values.push_back({field, *value, CTarnValueKind::kBraced});
    c.options = command.substr(command.find(';') + 1);
    c.optionValues = {{"interface", std::to_string(interface_)}, {"cmdline", cmdLine_},
                      {"inpath", inPath_},                       {"outpath", outPath_},
                      {"InTempl", inTempl_},                     {"OutTempl", outTempl_},
                      {"IPC", std::to_string(ipc_)},             {"PipeName", pipeName_},
                      {"Timeout", std::to_string(timeoutSecs_)}, {"Multiple", Flag(multiple_)},
                      {"Minimized", Flag(minimized_)}};
  } else {
    c.lengths = {{"The action type name", NamePtr(), kTarnAlerterNameMax}};
  }
  return TarnRunAlerterCommand(c);
}

int CTarnAlertActionType::CreateOnServer() {
  if (NamePtr().empty()) {
    TarnShowFailure(AttachTreeWnd(), "Action Type must be specified");
    return 0;
  }
  return Send(CommandText(true), "Create", "Error creating Action Type on server");
}

int CTarnAlertActionType::AlterOnServer() {
  if (NamePtr().empty()) {
    TarnShowFailure(AttachTreeWnd(), "Action Type must be specified");
    return 0;
  }
  return Send(CommandText(false), "Alter", "Error altering Action Type on server");
}

int CTarnAlertActionType::DeleteOnServer() {
  if (NamePtr().empty()) {
    TarnShowFailure(AttachTreeWnd(), "Action Type must be specified");
    return 0;
  }
  return Send("delete actiontype " + NamePtr(), "Delete", "Error deleting Action Type on server");
}

int CTarnAlertActionType::InsertNew() {
  CTarnActionTypeDlg dlg;
  dlg.SetCommand(kTarnCmdInsert);
  dlg.m_nInterface = -1;
  dlg.m_nIPC = 0;
  dlg.SetActionType(nullptr);
  dlg.SetParentType(this);
  dlg.DoModal();
  return 1;
}

int CTarnAlertActionType::Edit() {
  CTarnActionTypeDlg dlg;
  dlg.SetCommand(kTarnCmdEditProperties);
  dlg.m_strName = NamePtr();
  dlg.m_nInterface = interface_;
  dlg.m_strCmdLine = cmdLine_;
  dlg.m_strInPath = inPath_;
  dlg.m_strOutPath = outPath_;
  dlg.m_strInTempl = inTempl_;
  dlg.m_strOutTempl = outTempl_;
  // A file IPC without any file shows as "None": no IPC is chosen.
  dlg.m_nIPC = ipc_ == 1 && GetIPCText() == "None" ? 0 : ipc_;
  dlg.m_strPipeName = pipeName_;
  dlg.m_nTimeout = timeoutSecs_;
  dlg.m_bMultiple = multiple_ != 0 ? 1 : 0;
  dlg.m_bMinimized = minimized_ != 0 ? 1 : 0;
  dlg.SetActionType(this);
  dlg.SetParentType(this);
  dlg.DoModal();
  return 1;
}

int CTarnAlertActionType::ConfirmDelete() {
  if (vzk::ui::MessageBox(AttachTreeWnd(), "OK to delete " + NamePtr() + "?", "",
                          vzk::ui::kMbYesNo | vzk::ui::kMbIconExclamation) != vzk::ui::kIdYes)
    return 0;
  if (DeleteOnServer() == 0) return 0;
  TarnRemoveDeletedItem(this);
  return 1;
}
