#include "vzkmon/alert_event_handlers_property_page.h"

#include "vzkmon/alert_action_defs_property_page.h"
#include "vzkmon/alert_event_handler.h"
#include "vzkmon/tarn_agent.h"

VZK_IMPLEMENT_DYNCREATE(CTarnAlertEventHandlersPropertyPage, CTarnAlertListPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

enum : int {
  kTree = 9198,
  kInsert = 9199,
  kEdit = 9200,
  kDelete = 9201,
  kLogYes = 9203,
  kLogNo = 9204,
  kOpenYes = 9206,
  kOpenNo = 9207,
  kDupsYes = 9209,
  kDupsNo = 9210,
  kCloseYes = 9212,
  kCloseNo = 9213,
  kDisplayBefore = 9214,
  kDisplayTime = 9215,
  kDisplayAfter = 9216,
  kCountLabel = 9217,
  kCount = 9218,
};

const CTarnAlertListKind kKind = {921,
                                  "Event Handlers",
                                  kTree,
                                  kInsert,
                                  kEdit,
                                  kDelete,
                                  kTarnAlertEventHandlerTreeKind,
                                  "Error initializing event handlers",
                                  "list eventhandlers",
                                  "Error listing event handlers!",
                                  true};

struct Pair {
  int yes, no;
  const char* label;
};
constexpr Pair kPairs[] = {{kLogYes, kLogNo, "Record this event in the Event Log?"},
                           {kOpenYes, kOpenNo, "Open an incident for this event?"},
                           {kDupsYes, kDupsNo, "Open new incidents for duplicate events?"},
                           {kCloseYes, kCloseNo, "Close incident after last action completes?"}};

constexpr uint32_t kShown = vzk::ui::kStyleReadOnly | vzk::ui::kStyleAutoHScroll;

vzk::ui::DialogDef Table() {
  vzk::tctree::TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.id = kKind.templateId;
  d.caption = kKind.caption;
  d.cx = 280;
  d.cy = 202;
  d.controls = {
      ControlDef::Custom(kTree, "TCTREE", 7, 7, 266, 90, 0x2400),
      {kInsert, ControlKind::kPushButton, "Insert Handler", 7, 101, 62, 14},
      {kEdit, ControlKind::kPushButton, "Edit Handler", 74, 101, 62, 14},
      {kDelete, ControlKind::kPushButton, "Delete Handler", 141, 101, 62, 14},
  };
  int y = 121;
  for (const Pair& p : kPairs) {
    d.controls.push_back({p.yes - 1, ControlKind::kStatic, p.label, 7, y + 1, 160, 8});
    d.controls.push_back({p.yes, ControlKind::kRadioButton, "Yes", 200, y, 30, 10,
                          vzk::ui::kStyleGroup | vzk::ui::kStyleNoAutoCheck});
    d.controls.push_back({p.no, ControlKind::kRadioButton, "No", 236, y, 30, 10, vzk::ui::kStyleNoAutoCheck});
    y += 12;
  }
  y += 4;
  d.controls.push_back({kDisplayBefore, ControlKind::kStatic, "Remove incident from display", 7, y + 2, 104, 8});
  d.controls.push_back({kDisplayTime, ControlKind::kEdit, "", 113, y, 60, 12, kShown});
  d.controls.push_back({kDisplayAfter, ControlKind::kStatic, "after closing.", 177, y + 2, 60, 8});
  y += 16;
  d.controls.push_back({kCountLabel, ControlKind::kStatic, "Number of Actions:", 7, y + 2, 70, 8});
  d.controls.push_back({kCount, ControlKind::kEdit, "", 79, y, 40, 12, kShown});
  return d;
}

enum { kMask, kEvent, kPriority, kLog, kIncident, kNewOnDups, kCloseAfter, kRemoveTime, kActionCount };

}  // namespace

CTarnAlertEventHandlersPropertyPage::CTarnAlertEventHandlersPropertyPage()
    : CTarnAlertListPropertyPage(Table(), kKind) {
  // The buttons only show the values: a click puts the pair back.
  for (const Pair& p : kPairs)
    for (int id : {p.yes, p.no}) OnCommand(static_cast<uint32_t>(id), [this] { ShowCurrent(); });
}

const std::vector<CTarnColumnSpec>& CTarnAlertEventHandlersPropertyPage::Columns() const {
  static const std::vector<CTarnColumnSpec> columns = {
      {"ObjectMask", kTarnColumnText},          {"EventID", kTarnColumnText},
      {"Priority", kTarnColumnLong},            {"CreateEventLog", kTarnColumnLong},
      {"CreateIncident", kTarnColumnLong},      {"CreateNewIncOnDups", kTarnColumnLong},
      {"CloseAfterLastAction", kTarnColumnLong}, {"RemoveTime", kTarnColumnText},
      {"ActionCount", kTarnColumnLong}};
  return columns;
}

std::unique_ptr<CTarnCTreeItem> CTarnAlertEventHandlersPropertyPage::MakeItem(const CTarnRowView& row) {
  CTarnEventHandlerValues v;
  v.priority = row.Long(kPriority);
  v.log = row.Long(kLog);
  v.openIncident = row.Long(kIncident);
  v.newIncOnDups = row.Long(kNewOnDups);
  v.closeAfterLastAction = row.Long(kCloseAfter);
  TarnSplitAmountUnit(row.Text(kRemoveTime), &v.displayTime, &v.displayTimeUnit);
  const std::string mask = row.Text(kMask), event = row.Text(kEvent);
  return std::make_unique<CTarnAlertEventHandler>(
      mask + "." + event, kTarnAlertEventHandlerBitmapA, kTarnAlertEventHandlerBitmapB, kTarnAlertEventHandlerMenu,
      Session(), SessionWord(), Timeout(), GetTCTree(), nullptr, Agent()->GetUserData(), AgentQorName(), AgentName(),
      mask, event, v, row.Long(kActionCount), BitmapIndex(0));
}

std::unique_ptr<CTarnCTreeItem> CTarnAlertEventHandlersPropertyPage::MakeBlank() {
  CTarnEventHandlerValues v;
  v.log = 1;
  v.openIncident = 1;
  v.closeAfterLastAction = 1;
  return std::make_unique<CTarnAlertEventHandler>("", kTarnAlertEventHandlerBitmapA, kTarnAlertEventHandlerBitmapB,
                                                  kTarnAlertEventHandlerMenu, Session(), SessionWord(), Timeout(),
                                                  GetTCTree(), nullptr, Agent()->GetUserData(), AgentQorName(),
                                                  AgentName(), "", "", v, 0, BitmapIndex(0));
}

void CTarnAlertEventHandlersPropertyPage::ShowSettings(CTarnCTreeItem* item) {
  auto* h = dynamic_cast<CTarnAlertEventHandler*>(item);
  const int32_t values[] = {h != nullptr ? h->GetLog() : 0, h != nullptr ? h->GetOpenIncident() : 0,
                            h != nullptr ? h->GetNewIncOnDups() : 0, h != nullptr ? h->GetCloseAfterLastAction() : 0};
  for (size_t i = 0; i < std::size(kPairs); ++i) {
    CheckButton(kPairs[i].yes, h != nullptr && values[i] != 0 ? 1 : 0);
    CheckButton(kPairs[i].no, h != nullptr && values[i] == 0 ? 1 : 0);
  }
  SetItemText(kDisplayTime, h != nullptr ? h->GetDisplayTime() + " " + h->GetDisplayTimeUnit() : "");
  SetItemText(kCount, h != nullptr ? std::to_string(h->GetActionCount()) : "");
}
