#include "vzkmon/new_template_dlg.h"

#include <QComboBox>

#include <strings.h>

#include "tsl/strings.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/action_type_load.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/alert_action_type.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef NewTemplateTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnNewTemplateDialogId;
  d.caption = "New Template";
  d.cx = 186;
  d.cy = 62;
  d.controls = {
      {kIdcNewTemplateTypeLabel, ControlKind::kStatic, "Action Type:", 7, 12, 50, 8, vzk::ui::kStyleRight},
      {kIdcNewTemplateType, ControlKind::kComboBox, "", 61, 10, 118, 80,
       vzk::ui::kStyleDropDownList | vzk::ui::kStyleSort | vzk::ui::kStyleVScroll | vzk::ui::kStyleHidden},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 71, 41, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 129, 41, 50, 14},
  };
  return d;
}

}  // namespace

void TarnComboAddSorted(QComboBox* combo, const std::string& text) {
  int at = 0;
  while (at < combo->count() && TSL_strcmpi(combo->itemText(at).toStdString().c_str(), text.c_str()) <= 0) ++at;
  combo->insertItem(at, QString::fromStdString(text));
}

int TarnComboFindPrefix(const QComboBox* combo, const std::string& prefix) {
  for (int i = 0; i < combo->count(); ++i) {
    const std::string t = combo->itemText(i).toStdString();
    if (t.size() >= prefix.size() && strncasecmp(t.c_str(), prefix.c_str(), prefix.size()) == 0)
      return i;
  }
  return -1;
}

CTarnNewTemplateDlg::CTarnNewTemplateDlg(QWidget* parent) : vzk::ui::Dialog(NewTemplateTable(), parent) {}
CTarnNewTemplateDlg::~CTarnNewTemplateDlg() = default;

int CTarnNewTemplateDlg::SetContext(HTSESS session, intptr_t sessionTag, int32_t timeoutMs,
                                    const std::string& aqorName, const std::string& agentName) {
  return SetSession(session) != 0 && SetSessionTag(sessionTag) != 0 && SetTimeout(timeoutMs) != 0 &&
                 SetAQorName(aqorName) != 0 && SetAgentName(agentName) != 0
             ? 1
             : 0;
}
int CTarnNewTemplateDlg::SetSession(HTSESS session) {
  session_ = session;
  return 1;
}
int CTarnNewTemplateDlg::SetSessionTag(intptr_t tag) {
  sessionTag_ = tag;
  return 1;
}
int CTarnNewTemplateDlg::SetTimeout(int32_t ms) {
  timeoutMs_ = ms;
  return 1;
}
int CTarnNewTemplateDlg::SetAQorName(const std::string& name) {
  aqorName_ = name;
  return 1;
}
int CTarnNewTemplateDlg::SetAgentName(const std::string& name) {
  agentName_ = name;
  return 1;
}

void CTarnNewTemplateDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.ComboText(kIdcNewTemplateType, m_strKind);
  dx.MaxChars(kIdcNewTemplateType, m_strKind, static_cast<int>(kTarnAlerterNameMax));
}

bool CTarnNewTemplateDlg::OnInitDialog() {
  const bool ok = vzk::ui::Dialog::OnInitDialog();
  auto* combo = ItemAs<QComboBox>(kIdcNewTemplateType);
  LoadActionTypes(combo);
  combo->setCurrentIndex(TarnComboFindPrefix(combo, m_strKind));
  ShowItem(kIdcNewTemplateType, true);
  EnableItem(kIdcNewTemplateType, true);
  return ok;
}

int CTarnNewTemplateDlg::LoadActionTypes(QComboBox* combo) {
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

void CTarnNewTemplateDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (m_strKind.empty()) {
    TarnShowFailure(this, kTextNewTemplateTypeMissing);
    return;
  }
  if (auto* found = dynamic_cast<CTarnAlertActionType*>(types_ != nullptr ? types_->FindByName(m_strKind) : nullptr))
    chosen_ = std::make_unique<CTarnAlertActionType>(
        m_strKind, kTarnAlertTypeBitmapA, kTarnAlertTypeBitmapB, kTarnAlertTypeMenu, session_, sessionTag_,
        timeoutMs_, static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, aqorName_, agentName_,
        found->GetInterface(), found->GetCmdLine(), found->GetInPath(), found->GetOutPath(), found->GetInTempl(),
        found->GetOutTempl(), found->GetIPC(), found->GetPipeName(), found->GetTimeout(), found->GetMultiple(),
        found->GetMinimized(), -1);
  EndDialog(vzk::ui::kIdOk);
}
