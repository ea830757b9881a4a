#include "vzkmon/new_action_dlg.h"

#include <QComboBox>
#include <algorithm>
#include <cctype>
#include <climits>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/action_type_load.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/new_template_dlg.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef NewActionTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnNewActionDialogId;
  d.caption = "New Action";
  d.cx = 178;
  d.cy = 137;
  const uint32_t combo = vzk::ui::kStyleDropDownList | vzk::ui::kStyleSort | vzk::ui::kStyleVScroll |
                         vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled;
  d.controls = {
      {kIdcNewActionGroup, ControlKind::kGroupBox, "Create action definition from: ", 7, 7, 164, 42},
      {kIdcNewActionFromType, ControlKind::kRadioButton, "Action Type", 17, 19, 55, 10, vzk::ui::kStyleGroup},
      {kIdcNewActionFromTemplate, ControlKind::kRadioButton, "Action Template", 17, 33, 68, 10},
      {kIdcNewActionSequenceLabel, ControlKind::kStatic, "Sequence #:", 7, 62, 50, 8, vzk::ui::kStyleRight},
      {kIdcNewActionSequence, ControlKind::kEdit, "", 61, 60, 30, 12, vzk::ui::kStyleNumber},
      {kIdcNewActionListLabel, ControlKind::kStatic, "Action Type:", 7, 84, 50, 8, vzk::ui::kStyleRight},
      {kIdcNewActionTypes, ControlKind::kComboBox, "", 61, 82, 110, 80, combo},
      {kIdcNewActionTemplates, ControlKind::kComboBox, "", 61, 82, 110, 80, combo},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 63, 116, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 121, 116, 50, 14},
  };
  return d;
}

// "0 Seconds": the amount before the first blank, the unit after it less leading blanks; a
// text without a blank gives neither.
void SplitTime(const std::string& t, std::string* amount, std::string* unit) {
  const size_t blank = t.find(' ');
  if (blank == std::string::npos) {
    amount->clear();
    unit->clear();
    return;
  }
  *amount = t.substr(0, blank);
  const size_t from = t.find_first_not_of(" \t\r\n", blank);
  *unit = from == std::string::npos ? std::string() : t.substr(from);
}

// The columns of "list actiondefs": the first ten needed, the run state and conditions only
// from alerters that have them.
const std::vector<CTarnColumnSpec>& DefColumns() {
  static const std::vector<CTarnColumnSpec> columns = {
      {"Action", kTarnColumnText},      {"Type", kTarnColumnText},       {"Data", kTarnColumnText},
      {"Format", kTarnColumnText},      {"TimeDelay", kTarnColumnText},  {"RepeatInt", kTarnColumnText},
      {"RepeatCount", kTarnColumnLong}, {"RetryInt", kTarnColumnText},   {"RetryCount", kTarnColumnLong},
      {"RepeatFlag", kTarnColumnLong},  {"RunWhen", kTarnColumnLong, true}, {"Include", kTarnColumnText, true},
      {"Exclude", kTarnColumnText, true}};
  return columns;
}

}  // namespace

int32_t TarnSequenceValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i)
    v = std::min<long long>(v * 10 + (text[i] - '0'), INT32_MAX);
  return static_cast<int32_t>(negative ? -v : v);
}

CTarnNewActionDlg::CTarnNewActionDlg(QWidget* parent) : vzk::ui::Dialog(NewActionTable(), parent) {
  OnCommand(kIdcNewActionFromTemplate, [this] { ShowList(false); });
  OnCommand(kIdcNewActionFromType, [this] { ShowList(true); });
}
CTarnNewActionDlg::~CTarnNewActionDlg() = default;

int CTarnNewActionDlg::SetContext(HTSESS session, intptr_t sessionTag, int32_t timeoutMs,
                                  const std::string& aqorName, const std::string& agentName,
                                  CTarnCTreeItemList* siblings) {
  return SetSession(session) != 0 && SetSessionTag(sessionTag) != 0 && SetTimeout(timeoutMs) != 0 &&
                 SetAQorName(aqorName) != 0 && SetAgentName(agentName) != 0 && SetEventActionList(siblings) != 0
             ? 1
             : 0;
}
int CTarnNewActionDlg::SetSession(HTSESS session) {
  session_ = session;
  return 1;
}
int CTarnNewActionDlg::SetSessionTag(intptr_t tag) {
  sessionTag_ = tag;
  return 1;
}
int CTarnNewActionDlg::SetTimeout(int32_t ms) {
  timeoutMs_ = ms;
  return 1;
}
int CTarnNewActionDlg::SetAQorName(const std::string& name) {
  aqorName_ = name;
  return 1;
}
int CTarnNewActionDlg::SetAgentName(const std::string& name) {
  agentName_ = name;
  return 1;
}
int CTarnNewActionDlg::SetEventActionList(CTarnCTreeItemList* siblings) {
  siblings_ = siblings;
  return 1;
}

void CTarnNewActionDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  int from = m_nCreateFrom;
  dx.Radio(kIdcNewActionFromType, from);
  m_nCreateFrom = from;
  dx.Text(kIdcNewActionSequence, m_strSequence);
  dx.MaxChars(kIdcNewActionSequence, m_strSequence, 3);
  dx.ComboText(kIdcNewActionTypes, m_strActionType);
  dx.MaxChars(kIdcNewActionTypes, m_strActionType, 31);
  dx.ComboText(kIdcNewActionTemplates, m_strTemplate);
  dx.MaxChars(kIdcNewActionTemplates, m_strTemplate, 31);
}

void CTarnNewActionDlg::ShowList(bool types) {
  SetItemText(kIdcNewActionListLabel, types ? "Types:" : "Templates:");
  ShowItem(kIdcNewActionTypes, types);
  EnableItem(kIdcNewActionTypes, types);
  ShowItem(kIdcNewActionTemplates, !types);
  EnableItem(kIdcNewActionTemplates, !types);
}

bool CTarnNewActionDlg::OnInitDialog() {
  const bool ok = vzk::ui::Dialog::OnInitDialog();
  int32_t highest = 0;
  for (int i = 0; siblings_ != nullptr && i < siblings_->GetCount(); ++i)
    if (auto* a = dynamic_cast<CTarnAlertEventAction*>(siblings_->GetAt(i)))
      highest = std::max(highest, TarnSequenceValue(a->GetSequence()));
  const int32_t suggested = highest < 10 ? 10 : std::min(highest / 10 * 10 + 10, 999);
  m_strSequence = std::to_string(suggested);
  auto* templates = ItemAs<QComboBox>(kIdcNewActionTemplates);
  auto* types = ItemAs<QComboBox>(kIdcNewActionTypes);
  if (LoadTemplates(templates) == 0) TarnShowFailure(this, kTextTemplatesNotLoaded);
  if (LoadActionTypes(types) == 0) TarnShowFailure(this, kTextTypesNotLoaded);
  if (m_nCreateFrom == 0) {
    types->setCurrentIndex(TarnComboFindPrefix(types, m_strActionType));
    ShowList(true);
  } else {
    templates->setCurrentIndex(TarnComboFindPrefix(templates, m_strTemplate));
    ShowList(false);
  }
  // The entries just selected stay selected when the members go into the controls again.
  m_strActionType = types->currentText().toStdString();
  m_strTemplate = templates->currentText().toStdString();
  UpdateData(false);
  return ok;
}

int CTarnNewActionDlg::LoadTemplates(QComboBox* combo) {
  templates_ = std::make_unique<CTarnCTreeItemList>();
  CTarnListRequest r;
  r.session = session_;
  r.timeoutMs = timeoutMs_;
  r.target = aqorName_ + "." + agentName_;
  r.command = "list actiondefs";
  r.limit = 256;
  CTarnListRun run;
  if (!TarnRunList(r, CTarnTargetKind::kAgent, "Error listing action definitions!", &run, this)) return 0;
  const CTarnReadOutcome read = TarnReadRows(run.result, DefColumns(), [&](const CTarnRowView& v) {
    CTarnActionSettings s;
    s.type = v.Text(1);
    s.data = v.Text(2);
    s.format = v.Text(3);
    SplitTime(v.Text(4), &s.timeDelay, &s.timeDelayUnit);
    SplitTime(v.Text(5), &s.repeatInterval, &s.repeatIntervalUnit);
    s.repeatCount = v.Long(6);
    SplitTime(v.Text(7), &s.retryInterval, &s.retryIntervalUnit);
    s.retryCount = v.Long(8);
    s.repeatOnDups = v.Long(9);
    s.runWhen = v.Has(10) ? v.Long(10) : 0;
    s.include = v.Has(11) ? v.Text(11) : std::string();
    s.exclude = v.Has(12) ? v.Text(12) : std::string();
    TarnComboAddSorted(combo, v.Text(0));
    templates_->AddItem(std::make_unique<CTarnAlertActionDef>(v.Text(0), 0, 0, kTarnAlertDefMenu, session_,
                                                              sessionTag_, timeoutMs_,
                                                              static_cast<vzk::tctree::TcTree*>(nullptr), nullptr,
                                                              aqorName_, agentName_, s, -1),
                        0, 0);
    return true;
  });
  return read.end == CTarnReadEnd::kRead || read.end == CTarnReadEnd::kEmptyBlock ? 1 : 0;
}

int CTarnNewActionDlg::LoadActionTypes(QComboBox* combo) {
  types_ = std::make_unique<CTarnCTreeItemList>();
  CTarnListRequest r;
  r.session = session_;
  r.timeoutMs = timeoutMs_;
  r.target = aqorName_ + "." + agentName_;
  r.command = "list actiontypes";
  r.limit = 256;
  CTarnListRun run;
  if (!TarnRunList(r, CTarnTargetKind::kAgent, "Error listing action types!", &run, this)) return 0;
  const CTarnReadOutcome read = TarnReadRows(run.result, TarnActionTypeColumns(), [&](const CTarnRowView& v) {
    TarnComboAddSorted(combo, v.Text(0));
    types_->AddItem(TarnActionTypeFromRow(v, session_, sessionTag_, timeoutMs_, aqorName_, agentName_), 0, 0);
    return true;
  });
  return read.end == CTarnReadEnd::kRead ? 1 : 0;
}

std::unique_ptr<CTarnAlertActionType> CTarnNewActionDlg::CopyType(const std::string& name) const {
  auto* found = dynamic_cast<CTarnAlertActionType*>(types_ != nullptr ? types_->FindByName(name) : nullptr);
  if (found == nullptr) return nullptr;
  return std::make_unique<CTarnAlertActionType>(
      name, kTarnAlertTypeBitmapA, kTarnAlertTypeBitmapB, kTarnAlertTypeMenu, session_, sessionTag_, timeoutMs_,
      static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, aqorName_, agentName_, found->GetInterface(),
      found->GetCmdLine(), found->GetInPath(), found->GetOutPath(), found->GetInTempl(), found->GetOutTempl(),
      found->GetIPC(), found->GetPipeName(), found->GetTimeout(), found->GetMultiple(), found->GetMinimized(), -1);
}

void CTarnNewActionDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (m_strSequence.empty()) {
    TarnShowFailure(this, kTextNewActionSequenceMissing);
    return;
  }
  const int32_t wanted = TarnSequenceValue(m_strSequence);
  for (int i = 0; siblings_ != nullptr && i < siblings_->GetCount(); ++i)
    if (auto* a = dynamic_cast<CTarnAlertEventAction*>(siblings_->GetAt(i)))
      if (TarnSequenceValue(a->GetSequence()) == wanted) {
        TarnShowFailure(this, kTextNewActionSequenceTaken);
        return;
      }
  if (m_nCreateFrom == 0) {
    if (m_strActionType.empty()) {
      TarnShowFailure(this, kTextNewActionTypeMissing);
      return;
    }
    type_ = CopyType(m_strActionType);
    EndDialog(vzk::ui::kIdOk);
    return;
  }
  if (m_strTemplate.empty()) {
    TarnShowFailure(this, kTextNewActionTemplateMissing);
    return;
  }
  // Neither button chosen: the template the dialog showed and checked is the choice.
  m_nCreateFrom = 1;
  auto* found =
      dynamic_cast<CTarnAlertActionDef*>(templates_ != nullptr ? templates_->FindByName(m_strTemplate) : nullptr);
  if (found != nullptr) {
    template_ = std::make_unique<CTarnAlertActionDef>(m_strTemplate, kTarnAlertDefBitmapA, kTarnAlertDefBitmapB,
                                                      kTarnAlertDefMenu, session_, sessionTag_, timeoutMs_,
                                                      static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, aqorName_,
                                                      agentName_, found->Settings(), -1);
    type_ = CopyType(found->GetType());
  }
  EndDialog(vzk::ui::kIdOk);
}
