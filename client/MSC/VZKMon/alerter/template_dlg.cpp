#include "vzkmon/template_dlg.h"

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_event_action_template_list.h"
#include "vzkmon/entity.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef TemplateTable() {
  using vzk::ui::kStyleAutoHScroll;
  vzk::ui::DialogDef d;
  d.id = kTarnTemplateDialogId;
  d.caption = "Input Template";
  d.cx = 280;
  d.cy = 202;
  d.controls = {
      {kIdcTemplateNameLabel, ControlKind::kStatic, "Name:", 7, 9, 40, 8, vzk::ui::kStyleRight},
      {kIdcTemplateName, ControlKind::kEdit, "", 51, 7, 130, 12},
      {kIdcTemplateSource, ControlKind::kGroupBox, "Template Source", 7, 26, 266, 130},
      {kIdcTemplateFileRadio, ControlKind::kRadioButton, "File:", 14, 40, 40, 10,
       vzk::ui::kStyleGroup | vzk::ui::kStyleNoAutoCheck},
      {kIdcTemplateStringRadio, ControlKind::kRadioButton, "String:", 14, 58, 40, 10, vzk::ui::kStyleNoAutoCheck},
      {kIdcTemplateFile, ControlKind::kEdit, "", 56, 38, 210, 12, kStyleAutoHScroll},
      {kIdcTemplateString, ControlKind::kEdit, "", 56, 56, 210, 94, vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll},
      {kIdcTemplateDelimiterLabel, ControlKind::kStatic, "Delimiter:", 7, 165, 40, 8, vzk::ui::kStyleRight},
      {kIdcTemplateDelimiter, ControlKind::kEdit, "", 51, 163, 130, 12, kStyleAutoHScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 111, 182, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 167, 182, 50, 14},
      {kIdcTemplateHelp, ControlKind::kPushButton, "Help", 223, 182, 50, 14},
  };
  return d;
}

}  // namespace

CTarnTemplateDlg::CTarnTemplateDlg(QWidget* parent) : vzk::ui::Dialog(TemplateTable(), parent) {
  for (int id : {kIdcTemplateName, kIdcTemplateFile, kIdcTemplateString, kIdcTemplateDelimiter})
    OnNotify(id, vzk::ui::ControlNotify::kChanged, [this]() {
      if (!loading_) changed_ = 1;
    });
  OnCommand(kIdcTemplateFileRadio, [this]() { OnSource(0); });
  OnCommand(kIdcTemplateStringRadio, [this]() { OnSource(1); });
  OnCommand(kIdcTemplateHelp, [this]() {
    vzk::ui::HelpRequest r;
    r.file = "vzkmon.hlp";
    r.command = vzk::ui::HelpCommand::kKeyword;
    r.keyword = "Alerter Template Data";
    vzk::ui::ShowHelp(this, r);
  });
}

CTarnTemplateDlg::~CTarnTemplateDlg() = default;

int CTarnTemplateDlg::SetEditMode(int editMode) {
  editMode_ = editMode;
  return 1;
}
int CTarnTemplateDlg::SetOutput(int output) {
  output_ = output;
  return 1;
}
int CTarnTemplateDlg::SetInputList(const CTarnAlertEventActionTemplateList* list) {
  inputList_ = list;
  return 1;
}
int CTarnTemplateDlg::SetOutputList(const CTarnAlertEventActionTemplateList* list) {
  outputList_ = list;
  return 1;
}

bool CTarnTemplateDlg::OnInitDialog() {
  setWindowTitle(output_ != 0 ? "Output Template" : "Input Template");
  nameEdit_.SubclassDlgItem(kIdcTemplateName, this);
  loading_ = true;
  const bool ok = vzk::ui::Dialog::OnInitDialog();
  loading_ = false;
  if (editMode_ != 0) EnableItem(kIdcTemplateName, false);
  EnableSource();
  return ok;
}

void CTarnTemplateDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcTemplateName, m_strName);
  dx.MaxChars(kIdcTemplateName, m_strName, static_cast<int>(kTarnAlerterNameMax));
  dx.Text(kIdcTemplateFile, m_strFile);
  dx.MaxChars(kIdcTemplateFile, m_strFile, 127);
  dx.Text(kIdcTemplateString, m_strString);
  dx.MaxChars(kIdcTemplateString, m_strString, static_cast<int>(kTarnAlerterSourceDataMax));
  dx.Text(kIdcTemplateDelimiter, m_strDelimiter);
  dx.MaxChars(kIdcTemplateDelimiter, m_strDelimiter, 127);
  if (!dx.saving()) {
    CheckButton(kIdcTemplateFileRadio, m_nSource == 0 ? 1 : 0);
    CheckButton(kIdcTemplateStringRadio, m_nSource == 1 ? 1 : 0);
  }
}

void CTarnTemplateDlg::EnableSource() {
  CheckButton(kIdcTemplateFileRadio, m_nSource == 0 ? 1 : 0);
  CheckButton(kIdcTemplateStringRadio, m_nSource == 1 ? 1 : 0);
  EnableItem(kIdcTemplateFile, m_nSource == 0);
  EnableItem(kIdcTemplateString, m_nSource == 1);
}

void CTarnTemplateDlg::OnSource(int choice) {
  UpdateData(true);
  m_nSource = choice;
  EnableSource();
  changed_ = 1;
}

void CTarnTemplateDlg::OnOK() {
  if (changed_ == 0) {
    EndDialog(vzk::ui::kIdOk);
    return;
  }
  if (!UpdateData(true)) return;
  if (m_strName.empty()) return TarnShowFailure(this, kTextTemplateNameMissing);
  if (m_nSource == 0 && m_strFile.empty()) return TarnShowFailure(this, kTextTemplateFileMissing);
  if (m_nSource == 1 && m_strString.empty()) return TarnShowFailure(this, kTextTemplateStringMissing);
  // The alerter reads a template file from its template folder by a plain name.
  if (m_nSource == 0 &&
      (m_strFile.find_first_of("/\\") != std::string::npos || m_strFile.find("..") != std::string::npos))
    return TarnShowFailure(this, kTextTemplateFileOutside);
  m_strName = CTarnUpper(m_strName);
  if (editMode_ == 0) {
    if (output_ == 0 && inputList_ != nullptr && inputList_->CountByName(m_strName) != 0)
      return TarnShowFailure(this, kTextInputTemplateExists);
    if (output_ != 0 && outputList_ != nullptr && outputList_->CountByName(m_strName) != 0)
      return TarnShowFailure(this, kTextOutputTemplateExists);
  }
  accepted_ = 1;
  EndDialog(vzk::ui::kIdOk);
}
