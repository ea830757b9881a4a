#include "vzkmon/alert_action_types_property_page.h"

#include "vzkmon/alert_action_type.h"

VZK_IMPLEMENT_DYNCREATE(CTarnAlertActionTypesPropertyPage, CTarnAlertListPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

enum : int {
  kTree = 9137,
  kInsert = 9138,
  kEdit = 9139,
  kDelete = 9140,
  kInterface = 9145,
  kIpc = 9149,
  kCmdLine = 9152,
  kInPath = 9154,
  kOutPath = 9156,
  kInTempl = 9158,
  kOutTempl = 9160,
  kPipeName = 9162,
};

const CTarnAlertListKind kKind = {917,
                                  "Action Types",
                                  kTree,
                                  kInsert,
                                  kEdit,
                                  kDelete,
                                  kTarnAlertTypeTreeKind,
                                  "Error initializing event action types",
                                  "list actiontypes",
                                  "Error listing action types!",
                                  false};

constexpr uint32_t kShown = vzk::ui::kStyleReadOnly | vzk::ui::kStyleAutoHScroll;

vzk::ui::DialogDef Table() {
  vzk::tctree::TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.id = kKind.templateId;
  d.caption = kKind.caption;
  d.cx = 280;
  d.cy = 202;
  d.controls = {
      ControlDef::Custom(kTree, "TCTREE", 7, 7, 266, 70, 0x2400),
      {kInsert, ControlKind::kPushButton, "Insert Type", 7, 81, 60, 14},
      {kEdit, ControlKind::kPushButton, "Edit Type", 72, 81, 60, 14},
      {kDelete, ControlKind::kPushButton, "Delete Type", 137, 81, 60, 14},
      {kInterface - 1, ControlKind::kStatic, "Interface:", 7, 102, 60, 8},
      {kInterface, ControlKind::kEdit, "", 69, 100, 80, 12, kShown},
      {kIpc - 1, ControlKind::kStatic, "IPC:", 156, 102, 20, 8},
      {kIpc, ControlKind::kEdit, "", 178, 100, 95, 12, kShown},
  };
  const std::pair<int, const char*> rows[] = {{kCmdLine, "Command Line:"},   {kInPath, "Input Path:"},
                                              {kOutPath, "Output Path:"},    {kInTempl, "Input Template:"},
                                              {kOutTempl, "Output Template:"}, {kPipeName, "Pipe Name:"}};
  int y = 114;
  for (const auto& [id, label] : rows) {
    d.controls.push_back({id - 1, ControlKind::kStatic, label, 7, y + 2, 60, 8});
    d.controls.push_back({id, ControlKind::kEdit, "", 69, y, 204, 12, kShown});
    y += 14;
  }
  return d;
}

enum { kName, kIface, kCmd, kIn, kOut, kInT, kOutT, kIpcCol, kPipe, kTimeout, kMultiple, kMinimized };

}  // namespace

CTarnAlertActionTypesPropertyPage::CTarnAlertActionTypesPropertyPage() : CTarnAlertListPropertyPage(Table(), kKind) {}

const std::vector<CTarnColumnSpec>& CTarnAlertActionTypesPropertyPage::Columns() const {
  static const std::vector<CTarnColumnSpec> columns = {
      {"ActionType", kTarnColumnText}, {"Interface", kTarnColumnLong}, {"CmdLine", kTarnColumnText},
      {"InPath", kTarnColumnText},     {"OutPath", kTarnColumnText},   {"InTempl", kTarnColumnText},
      {"OutTempl", kTarnColumnText},   {"IPC", kTarnColumnLong},       {"PipeName", kTarnColumnText},
      {"Timeout", kTarnColumnLong},    {"Multiple", kTarnColumnLong},  {"Minimized", kTarnColumnLong}};
  return columns;
}

std::unique_ptr<CTarnCTreeItem> CTarnAlertActionTypesPropertyPage::MakeItem(const CTarnRowView& row) {
  return std::make_unique<CTarnAlertActionType>(
      row.Text(kName), kTarnAlertTypeBitmapA, kTarnAlertTypeBitmapB, kTarnAlertTypeMenu, Session(), SessionWord(),
      Timeout(), GetTCTree(), nullptr, AgentQorName(), AgentName(), row.Long(kIface), row.Text(kCmd), row.Text(kIn),
      row.Text(kOut), row.Text(kInT), row.Text(kOutT), row.Long(kIpcCol), row.Text(kPipe), row.Long(kTimeout),
      row.Long(kMultiple), row.Long(kMinimized), BitmapIndex(0));
}

std::unique_ptr<CTarnCTreeItem> CTarnAlertActionTypesPropertyPage::MakeBlank() {
  return std::make_unique<CTarnAlertActionType>("", kTarnAlertTypeBitmapA, kTarnAlertTypeBitmapB,
                                                kTarnAlertTypeMenu, Session(), SessionWord(), Timeout(), GetTCTree(),
                                                nullptr, AgentQorName(), AgentName(), 0, "", "", "", "", "", 0, "", 0,
                                                0, 0, BitmapIndex(0));
}

void CTarnAlertActionTypesPropertyPage::ShowSettings(CTarnCTreeItem* item) {
  auto* t = dynamic_cast<CTarnAlertActionType*>(item);
  SetItemText(kInterface, t != nullptr ? t->GetInterfaceText() : "");
  SetItemText(kIpc, t != nullptr ? t->GetIPCText() : "");
  SetItemText(kCmdLine, t != nullptr ? t->GetCmdLine() : "");
  SetItemText(kInPath, t != nullptr ? t->GetInPath() : "");
  SetItemText(kOutPath, t != nullptr ? t->GetOutPath() : "");
  SetItemText(kInTempl, t != nullptr ? t->GetInTempl() : "");
  SetItemText(kOutTempl, t != nullptr ? t->GetOutTempl() : "");
  SetItemText(kPipeName, t != nullptr ? t->GetPipeName() : "");
}
