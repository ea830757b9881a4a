#include "vzkmon/templates_dlg.h"

#include <QListWidget>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_event_action_template_list.h"
#include "vzkmon/entity.h"
#include "vzkmon/template_dlg.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef TemplatesTable() {
  using vzk::ui::kStyleReadOnly;
  using vzk::ui::kStyleSort;
  using vzk::ui::kStyleVScroll;
  vzk::ui::DialogDef d;
  d.id = kTarnTemplatesDialogId;
  d.caption = "Input / Output Templates";
  d.cx = 262;
  d.cy = 188;
  d.controls = {
      {kIdcTemplatesInput, ControlKind::kRadioButton, "Input", 9, 9, 44, 10, vzk::ui::kStyleGroup},
      {kIdcTemplatesOutput, ControlKind::kRadioButton, "Output", 9, 25, 44, 10},
      {kIdcTemplatesInputName, ControlKind::kEdit, "", 55, 7, 140, 12, kStyleReadOnly},
      {kIdcTemplatesOutputName, ControlKind::kEdit, "", 55, 23, 140, 12, kStyleReadOnly},
      {kIdcTemplatesGroup, ControlKind::kGroupBox, "Input Templates", 7, 42, 188, 139},
      {kIdcTemplatesInputList, ControlKind::kListBox, "", 14, 55, 174, 120, kStyleSort | kStyleVScroll},
      {kIdcTemplatesOutputList, ControlKind::kListBox, "", 14, 55, 174, 120,
       kStyleSort | kStyleVScroll | vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 205, 7, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 205, 24, 50, 14},
      {kIdcTemplatesInsert, ControlKind::kPushButton, "Insert", 205, 55, 50, 14},
      {kIdcTemplatesEdit, ControlKind::kPushButton, "Edit", 205, 72, 50, 14},
      {kIdcTemplatesDelete, ControlKind::kPushButton, "Delete", 205, 89, 50, 14},
      {kIdcTemplatesSelect, ControlKind::kPushButton, "Select", 205, 106, 50, 14},
      {kIdcTemplatesHelp, ControlKind::kPushButton, "Help", 205, 167, 50, 14},
  };
  return d;
}

const char* Kind(bool output) { return output ? "Output" : "Input"; }

}  // namespace

CTarnTemplatesDlg::CTarnTemplatesDlg(QWidget* parent) : vzk::ui::Dialog(TemplatesTable(), parent) {
  OnCommand(kIdcTemplatesInput, [this]() { OnInput(); });
  OnCommand(kIdcTemplatesOutput, [this]() { OnOutput(); });
  OnCommand(kIdcTemplatesInsert, [this]() { OnInsert(); });
  OnCommand(kIdcTemplatesEdit, [this]() { OnEdit(); });
  OnCommand(kIdcTemplatesDelete, [this]() { OnDelete(); });
  OnCommand(kIdcTemplatesSelect, [this]() { OnSelect(); });
  for (int id : {kIdcTemplatesInputList, kIdcTemplatesOutputList}) {
    OnNotify(id, vzk::ui::ControlNotify::kDoubleClicked, [this]() { OnSelect(); });
    OnNotify(id, vzk::ui::ControlNotify::kSelChange, [this]() { LabelSelect(); });
  }
  OnCommand(kIdcTemplatesHelp, [this]() {
    vzk::ui::HelpRequest r;
    r.file = "vzkmon.hlp";
    r.command = vzk::ui::HelpCommand::kKeyword;
    r.keyword = "Alerter Templates";
    vzk::ui::ShowHelp(this, r);
  });
}

CTarnTemplatesDlg::~CTarnTemplatesDlg() = default;

int CTarnTemplatesDlg::SetContext(HTSESS session, int32_t sessionWord, int32_t timeout, const std::string& aqorName,
                                  const std::string& agentName, int32_t mode) {
  session_ = session;
  sessionWord_ = sessionWord;
  timeout_ = timeout;
  aqorName_ = CTarnUpper(aqorName);
  agentName_ = CTarnUpper(agentName);
  mode_ = mode;
  return 1;
}

int CTarnTemplatesDlg::LoadInputTemplates() { return Load(false); }
int CTarnTemplatesDlg::LoadOutputTemplates() { return Load(true); }

int CTarnTemplatesDlg::Load(bool output) {
  auto& slot = output ? outputList_ : inputList_;
  (output ? outputLoaded_ : inputLoaded_) = true;
  slot = std::make_unique<CTarnAlertEventActionTemplateList>(1);
  CTarnListRequest q;
  q.session = session_;
  q.timeoutMs = timeout_;
  q.target = aqorName_ + "." + agentName_;
  q.command = output ? "list outputtemplates" : "list inputtemplates";
  q.limit = 256;
  q.values = {{"The server name", aqorName_, CTarnValueKind::kName}, {"The agent name", agentName_, CTarnValueKind::kName}};
  const CTarnListRun run = TarnRunListQuiet(q);
  const std::string listFail = output ? "Error listing output templates!" : "Error listing input templates!";
  switch (run.end) {
    case CTarnListEnd::kListed: break;
    case CTarnListEnd::kRefused: TarnShowFailure(this, run.refusal); return 0;
    case CTarnListEnd::kResolveNotSent:
      TarnShowFailure(this, "Error sending 'Resolve Agent' message to server.");
      return 0;
    case CTarnListEnd::kResolveNoReply:
      TarnShowFailure(this, "Error retrieving 'Resolve Agent' message from server.");
      return 0;
    case CTarnListEnd::kNotResolved: TarnShowFailure(this, "Error resolving agent."); return 0;
    case CTarnListEnd::kListFailed:
      TarnShowFailure(this, run.value == -2 ? listFail + kTarnConsoleString96
                            : run.statusText.empty() ? listFail
                                                     : listFail + "\n" + run.statusText);
      return 0;
  }
  const CTarnReadOutcome read = TarnReadRows(run.result,
                                             {{"Name", kTarnColumnText},
                                              {"SourceType", kTarnColumnLong},
                                              {"SourceData", kTarnColumnText},
                                              {"Delimiter", kTarnColumnText}},
                                             [&](const CTarnRowView& row) {
                                               slot->AddSorted(std::make_unique<CTarnAlertEventActionTemplate>(
                                                   aqorName_, agentName_, row.Text(0), row.Long(1) == 3 ? 1 : 0,
                                                   row.Text(2), row.Text(3), output ? 1 : 0, session_, sessionWord_,
                                                   timeout_));
                                               return true;
                                             });
  // An alerter without templates answers one block without rows: every row was read.
  return read.end == CTarnReadEnd::kRead || (read.end == CTarnReadEnd::kEmptyBlock && read.rows == 0) ? 1 : 0;
}

void CTarnTemplatesDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcTemplatesInputName, m_InputTemplate);
  dx.MaxChars(kIdcTemplatesInputName, m_InputTemplate, static_cast<int>(kTarnAlerterNameMax));
  dx.Text(kIdcTemplatesOutputName, m_OutputTemplate);
  dx.MaxChars(kIdcTemplatesOutputName, m_OutputTemplate, static_cast<int>(kTarnAlerterNameMax));
}

void CTarnTemplatesDlg::ShowSide(bool output) {
  ShowItem(kIdcTemplatesInputList, !output);
  EnableItem(kIdcTemplatesInputList, !output);
  ShowItem(kIdcTemplatesOutputList, output);
  EnableItem(kIdcTemplatesOutputList, output);
  CheckButton(kIdcTemplatesInput, output ? 0 : 1);
  CheckButton(kIdcTemplatesOutput, output ? 1 : 0);
  SetItemText(kIdcTemplatesGroup, output ? "Output Templates" : "Input Templates");
  kind_ = output ? 1 : 0;
}

bool CTarnTemplatesDlg::OnInitDialog() {
  const bool ok = vzk::ui::Dialog::OnInitDialog();
  ItemAs<QLineEdit>(kIdcTemplatesInputName)->setReadOnly(true);
  ItemAs<QLineEdit>(kIdcTemplatesOutputName)->setReadOnly(true);
  for (const bool output : {true, false}) {
    if (mode_ != 0 && mode_ != (output ? 2 : 1)) continue;
    if (Load(output) != 1) continue;
    auto* box = ItemAs<QListWidget>(output ? kIdcTemplatesOutputList : kIdcTemplatesInputList);
    (output ? outputList_ : inputList_)->FillListBox(box);
    const std::string& chosen = output ? m_OutputTemplate : m_InputTemplate;
    if (!chosen.empty()) {
      SetItemText(output ? kIdcTemplatesOutputName : kIdcTemplatesInputName, chosen);
      int found = -1;
      for (int i = 0; i < box->count() && found < 0; ++i)
        if (box->item(i)->text().startsWith(QString::fromStdString(chosen), Qt::CaseInsensitive)) found = i;
      if (found >= 0) box->setCurrentRow(found);
      else TarnShowFailure(this, output ? kTextOutputTemplateNotFound : kTextInputTemplateNotFound);
    }
    ShowSide(output);
    if (mode_ == (output ? 2 : 1)) {
      EnableItem(kIdcTemplatesInput, false);
      EnableItem(kIdcTemplatesOutput, false);
    }
  }
  LabelSelect();
  return ok;
}

QListWidget* CTarnTemplatesDlg::Visible() const {
  if (kind_ < 0) return nullptr;
  return ItemAs<QListWidget>(kind_ == 1 ? kIdcTemplatesOutputList : kIdcTemplatesInputList);
}

CTarnAlertEventActionTemplateList* CTarnTemplatesDlg::VisibleList() const {
  return kind_ == 1 ? outputList_.get() : kind_ == 0 ? inputList_.get() : nullptr;
}

std::string& CTarnTemplatesDlg::Chosen() { return kind_ == 1 ? m_OutputTemplate : m_InputTemplate; }

void CTarnTemplatesDlg::LabelSelect() {
  QListWidget* box = Visible();
  QListWidgetItem* item = box != nullptr ? box->currentItem() : nullptr;
  const bool chosen = item != nullptr && item->isSelected() && !Chosen().empty() &&
                      item->text().toStdString() == Chosen();
  SetItemText(kIdcTemplatesSelect, chosen ? "Deselect" : "Select");
}

void CTarnTemplatesDlg::OnInput() {
  UpdateData(true);
  if (mode_ != 0 && mode_ != 1) return;
  ShowSide(false);
  LabelSelect();
}

void CTarnTemplatesDlg::OnOutput() {
  UpdateData(true);
  if (mode_ != 0 && mode_ != 2) return;
  ShowSide(true);
  LabelSelect();
}

void CTarnTemplatesDlg::OnSelect() {
  UpdateData(true);
  QListWidget* box = Visible();
  QListWidgetItem* item = box != nullptr ? box->currentItem() : nullptr;
  if (item != nullptr && item->isSelected()) {
    const std::string entry = item->text().toStdString();
    Chosen() = entry != Chosen() ? entry : std::string();
    UpdateData(false);
  }
  LabelSelect();
}

void CTarnTemplatesDlg::OnInsert() {
  UpdateData(true);
  if (kind_ < 0) return;
  if (!inputLoaded_ && Load(false) != 1) return LabelSelect();
  if (!outputLoaded_ && Load(true) != 1) return LabelSelect();
  CTarnTemplateDlg dlg;
  dlg.SetEditMode(0);
  dlg.SetOutput(kind_);
  dlg.SetInputList(inputList_.get());
  dlg.SetOutputList(outputList_.get());
  dlg.m_nSource = 0;
  if (dlg.DoModal() == vzk::ui::kIdOk && dlg.GetAccepted() != 0) {
    auto t = std::make_unique<CTarnAlertEventActionTemplate>(
        aqorName_, agentName_, dlg.m_strName, dlg.m_nSource, dlg.m_nSource == 1 ? dlg.m_strString : dlg.m_strFile,
        dlg.m_strDelimiter, kind_, session_, sessionWord_, timeout_);
    t->SetOwnerWindow(this);
    // The template joins the list only once the alerter has it.
    CTarnAlertEventActionTemplateList* list = VisibleList();
    if (list != nullptr && t->CreateOnServer() != 0) {
      const QString name = QString::fromStdString(t->NameRef());
      list->AddSorted(std::move(t));
      QListWidget* box = Visible();
      box->addItem(name);
      const auto found = box->findItems(name, Qt::MatchExactly);
      if (!found.isEmpty()) box->setCurrentItem(found.front());
    }
  }
  LabelSelect();
}

void CTarnTemplatesDlg::OnEdit() {
  UpdateData(true);
  QListWidget* box = Visible();
  QListWidgetItem* item = box != nullptr ? box->currentItem() : nullptr;
  if (item == nullptr || !item->isSelected()) return TarnShowFailure(this, kTextTemplateEditNoSelection);
  CTarnAlertEventActionTemplateList* list = VisibleList();
  CTarnAlertEventActionTemplate* t = list != nullptr ? list->FindByName(item->text().toStdString()) : nullptr;
  if (t == nullptr) return;
  CTarnTemplateDlg dlg;
  dlg.SetEditMode(1);
  dlg.SetOutput(kind_);
  dlg.m_strName = t->GetName();
  dlg.m_strDelimiter = t->GetDelimiter();
  dlg.m_nSource = t->GetSourceType() == 1 ? 1 : 0;
  (dlg.m_nSource == 1 ? dlg.m_strString : dlg.m_strFile) = t->GetSourceData();
  if (dlg.DoModal() != vzk::ui::kIdOk) return;
  const int32_t oldType = t->GetSourceType();
  const std::string oldData = t->GetSourceData(), oldDelimiter = t->GetDelimiter();
  t->SetSourceType(dlg.m_nSource);
  t->SetSourceData(dlg.m_nSource == 1 ? dlg.m_strString : dlg.m_strFile);
  t->SetDelimiter(dlg.m_strDelimiter);
  t->SetOwnerWindow(this);
  // The new values stay only when the alerter took them.
  if (t->AlterOnServer() == 0) {
    t->SetSourceType(oldType);
    t->SetSourceData(oldData);
    t->SetDelimiter(oldDelimiter);
  }
}

void CTarnTemplatesDlg::OnDelete() {
  UpdateData(true);
  QListWidget* box = Visible();
  if (box == nullptr) return;
  QListWidgetItem* item = box->currentItem();
  if (item == nullptr || !item->isSelected()) {
    box->clear();
    return LabelSelect();
  }
  const std::string entry = item->text().toStdString();
  const bool output = kind_ == 1;
  if (vzk::ui::MessageBox(this, std::string("OK to delete ") + Kind(output) + " template " + entry + "?", "",
                          vzk::ui::kMbYesNo | vzk::ui::kMbIconExclamation) != vzk::ui::kIdYes)
    return;
  CTarnAlertEventActionTemplateList* list = VisibleList();
  CTarnAlertEventActionTemplate* t = list != nullptr ? list->FindByName(entry) : nullptr;
  if (t != nullptr) {
    t->SetOwnerWindow(this);
    // The template leaves the list and the choice only once the alerter deleted it.
    if (t->DeleteOnServer() == 0) return LabelSelect();
    list->RemoveByName(*t);
    if (Chosen() == entry) {
      Chosen().clear();
      UpdateData(false);
    }
  }
  const int row = box->row(item);
  std::unique_ptr<QListWidgetItem>(box->takeItem(row)).reset();
  if (box->count() > 0) box->setCurrentRow(row < box->count() ? row : box->count() - 1);
  LabelSelect();
}
