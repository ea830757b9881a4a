#include "vzkmon/alert_action_defs_property_page.h"

#include "vzkmon/action_data_mask.h"
#include "vzkmon/alert_action_def.h"

VZK_IMPLEMENT_DYNCREATE(CTarnAlertActionDefsPropertyPage, CTarnAlertListPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

enum : int {
  kTree = 9169,
  kInsert = 9170,
  kEdit = 9171,
  kDelete = 9172,
  kKindText = 9176,
  kData = 9178,
  kFormat = 9180,
  kDelay = 9182,
  kRepeatInt = 9184,
  kRepeatCount = 9186,
  kRetryInt = 9188,
  kRetryCount = 9190,
  kRepeatOnDups = 9196,
};

const CTarnAlertListKind kKind = {919,
                                  "Action Templates",
                                  kTree,
                                  kInsert,
                                  kEdit,
                                  kDelete,
                                  kTarnAlertDefTreeKind,
                                  "Error initializing event action templates",
                                  "list actiondefs",
                                  "Error listing action definitions!",
                                  true};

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
      {kInsert, ControlKind::kPushButton, "Insert Template", 7, 81, 66, 14},
      {kEdit, ControlKind::kPushButton, "Edit Template", 78, 81, 66, 14},
      {kDelete, ControlKind::kPushButton, "Delete Template", 149, 81, 66, 14},
  };
  const std::pair<int, const char*> wide[] = {{kKindText, "Kind:"}, {kData, "Data:"}, {kFormat, "Format:"}};
  int y = 100;
  for (const auto& [id, label] : wide) {
    d.controls.push_back({id - 1, ControlKind::kStatic, label, 7, y + 2, 60, 8});
    d.controls.push_back({id, ControlKind::kEdit, "", 69, y, 204, 12, kShown});
    y += 14;
  }
  // Times on the left, counts beside them.
  d.controls.push_back({kDelay - 1, ControlKind::kStatic, "Time Delay:", 7, y + 2, 60, 8});
  d.controls.push_back({kDelay, ControlKind::kEdit, "", 69, y, 70, 12, kShown});
  y += 14;
  d.controls.push_back({kRepeatInt - 1, ControlKind::kStatic, "Repeat Interval:", 7, y + 2, 60, 8});
  d.controls.push_back({kRepeatInt, ControlKind::kEdit, "", 69, y, 70, 12, kShown});
  d.controls.push_back({kRepeatCount - 1, ControlKind::kStatic, "Repeat Count:", 150, y + 2, 55, 8});
  d.controls.push_back({kRepeatCount, ControlKind::kEdit, "", 207, y, 66, 12, kShown});
  y += 14;
  d.controls.push_back({kRetryInt - 1, ControlKind::kStatic, "Retry Interval:", 7, y + 2, 60, 8});
  d.controls.push_back({kRetryInt, ControlKind::kEdit, "", 69, y, 70, 12, kShown});
  d.controls.push_back({kRetryCount - 1, ControlKind::kStatic, "Retry Count:", 150, y + 2, 55, 8});
  d.controls.push_back({kRetryCount, ControlKind::kEdit, "", 207, y, 66, 12, kShown});
  y += 16;
  d.controls.push_back({kRepeatOnDups, ControlKind::kCheckBox, "Repeat action on duplicate events.", 7, y, 180, 10,
                        vzk::ui::kStyleNoAutoCheck});
  return d;
}

enum { kName, kType, kDataCol, kFormatCol, kDelayCol, kRepeatCol, kRepeatCountCol, kRetryCol, kRetryCountCol,
       kRepeatFlag, kRunWhen, kInclude, kExclude };

}  // namespace

void TarnSplitAmountUnit(const std::string& text, std::string* amount, std::string* unit) {
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) {
    amount->clear();
    unit->clear();
    return;
  }
  *amount = text.substr(0, blank);
  const size_t from = text.find_first_not_of(' ', blank);
  *unit = from == std::string::npos ? std::string() : text.substr(from);
}

CTarnAlertActionDefsPropertyPage::CTarnAlertActionDefsPropertyPage() : CTarnAlertListPropertyPage(Table(), kKind) {
  OnCommand(kRepeatOnDups, [this] { ShowCurrent(); });
}

const std::vector<CTarnColumnSpec>& CTarnAlertActionDefsPropertyPage::Columns() const {
  // An older alerter lists no run state and no conditions.
  static const std::vector<CTarnColumnSpec> columns = {
      {"Action", kTarnColumnText},      {"Type", kTarnColumnText},          {"Data", kTarnColumnText},
      {"Format", kTarnColumnText},      {"TimeDelay", kTarnColumnText},     {"RepeatInt", kTarnColumnText},
      {"RepeatCount", kTarnColumnLong}, {"RetryInt", kTarnColumnText},      {"RetryCount", kTarnColumnLong},
      {"RepeatFlag", kTarnColumnLong},  {"RunWhen", kTarnColumnLong, true}, {"Include", kTarnColumnText, true},
      {"Exclude", kTarnColumnText, true}};
  return columns;
}

std::unique_ptr<CTarnCTreeItem> CTarnAlertActionDefsPropertyPage::MakeItem(const CTarnRowView& row) {
  CTarnActionSettings s;
  s.type = row.Text(kType);
  s.data = row.Text(kDataCol);
  s.format = row.Text(kFormatCol);
  TarnSplitAmountUnit(row.Text(kDelayCol), &s.timeDelay, &s.timeDelayUnit);
  TarnSplitAmountUnit(row.Text(kRepeatCol), &s.repeatInterval, &s.repeatIntervalUnit);
  s.repeatCount = row.Long(kRepeatCountCol);
  TarnSplitAmountUnit(row.Text(kRetryCol), &s.retryInterval, &s.retryIntervalUnit);
  s.retryCount = row.Long(kRetryCountCol);
  s.repeatOnDups = row.Long(kRepeatFlag);
  s.runWhen = row.Has(kRunWhen) ? row.Long(kRunWhen) : 0;
  s.include = row.Has(kInclude) ? row.Text(kInclude) : std::string();
  s.exclude = row.Has(kExclude) ? row.Text(kExclude) : std::string();
  const int pair = TarnAlertDefBitmapPair(s.runWhen);
  const uint16_t bitmap = pair == 1 ? kTarnAlertDefBitmapB : kTarnAlertDefBitmapA;
  const std::string name = row.Text(kName);
  auto def = std::make_unique<CTarnAlertActionDef>(name, bitmap, bitmap, kTarnAlertDefMenu, Session(), SessionWord(),
                                                   Timeout(), GetTCTree(), nullptr, AgentQorName(), AgentName(), s,
                                                   BitmapIndex(pair));
  // Name and kind in two columns.
  def->SetDisplayText(name + "\t" + s.type + "\t ");
  static const int32_t kStops[2] = {120, 1200};
  def->SetTabStops(2, 9, kStops);
  return def;
}

std::unique_ptr<CTarnCTreeItem> CTarnAlertActionDefsPropertyPage::MakeBlank() {
  return std::make_unique<CTarnAlertActionDef>("", kTarnAlertDefBitmapA, kTarnAlertDefBitmapA, kTarnAlertDefMenu,
                                               Session(), SessionWord(), Timeout(), GetTCTree(), nullptr,
                                               AgentQorName(), AgentName(), CTarnActionSettings{}, BitmapIndex(0));
}

void CTarnAlertActionDefsPropertyPage::ShowSettings(CTarnCTreeItem* item) {
  auto* a = dynamic_cast<CTarnAlertActionDef*>(item);
  if (a == nullptr) {
    for (int id : {kKindText, kData, kFormat, kDelay, kRepeatInt, kRepeatCount, kRetryInt, kRetryCount})
      SetItemText(id, "");
    CheckButton(kRepeatOnDups, 0);
    return;
  }
  SetItemText(kKindText, a->GetType());
  // Every console that opens the page sees it: passwords stay hidden.
  SetItemText(kData, TarnMaskActionData(a->GetData()));
  SetItemText(kFormat, a->GetFormat());
  SetItemText(kDelay, a->GetTimeDelay() + " " + a->GetTimeDelayUnit());
  SetItemText(kRepeatInt, a->GetRepeatInterval() + " " + a->GetRepeatIntervalUnit());
  SetItemText(kRepeatCount, std::to_string(a->GetRepeatCount()));
  SetItemText(kRetryInt, a->GetRetryInterval() + " " + a->GetRetryIntervalUnit());
  SetItemText(kRetryCount, std::to_string(a->GetRetryCount()));
  CheckButton(kRepeatOnDups, a->GetRepeatOnDups() != 0 ? 1 : 0);
}
