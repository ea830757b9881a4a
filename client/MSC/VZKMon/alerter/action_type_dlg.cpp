/*
 * Shows the properties of one action type and creates it on the server or alters it there,
 * depending on the command set before the dialog runs. DoDataExchange moves the values between the
 * members and the controls, and each change by the operator sets a modified flag. OK with the flag
 * clear just closes; otherwise it reads the controls, stops at the first missing value and then
 * creates or alters. The types are handed in as plain pointers that OK still uses, so they must
 * live until the dialog has ended.
 */
#include "vzkmon/action_type_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <array>
#include <climits>
#include <memory>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// Rows are 18 units apart. Row 8, the last, has its edit at 7 + 8 * 18 = 151, and the group box
// follows at 169 and ends at 201, above the buttons at 209.
constexpr int kRow = 18;
constexpr int kLabelX = 7, kLabelW = 62, kFieldX = 74, kFieldW = 219;

vzk::ui::DialogDef ActionTypeTable() {
  using vzk::ui::kStyleDropDownList;
  using vzk::ui::kStyleRight;
  vzk::ui::DialogDef d;
  d.id = kTarnActionTypeDialogId;
  d.caption = "Action Types";
  d.cx = 300;
  d.cy = 230;
  // A label is 8 high and starts at 9, an edit is 12 high and starts at 7, so both have their
  // middle at 13 in row 0 and stay level in the rows below.
  const auto label = [](int id, const char* text, int row) {
    return ControlDef(id, ControlKind::kStatic, text, kLabelX, 9 + row * kRow, kLabelW, 8, kStyleRight);
  };
  const auto edit = [](int id, int row) {
    return ControlDef(id, ControlKind::kEdit, "", kFieldX, 7 + row * kRow, kFieldW, 12, vzk::ui::kStyleAutoHScroll);
  };
  d.controls = {
      label(kIdcTypeNameLabel, "Action Type:", 0),
      {kIdcTypeName, ControlKind::kEdit, "", kFieldX, 7, 120, 12},
      label(kIdcTypeInterfaceLabel, "Interface Method:", 1),
      {kIdcTypeInterface, ControlKind::kComboBox, "", kFieldX, 7 + kRow, 120, 60, kStyleDropDownList},
      label(kIdcTypeCmdLineLabel, "CMD Line:", 2),
      edit(kIdcTypeCmdLine, 2),
      label(kIdcTypeInPathLabel, "Input Path:", 3),
      edit(kIdcTypeInPath, 3),
      label(kIdcTypeOutPathLabel, "OutputPath:", 4),
      edit(kIdcTypeOutPath, 4),
      label(kIdcTypeInTemplLabel, "Input Template:", 5),
      edit(kIdcTypeInTempl, 5),
      label(kIdcTypeOutTemplLabel, "Output Template:", 6),
      edit(kIdcTypeOutTempl, 6),
      label(kIdcTypeIpcLabel, "IPC:", 7),
      {kIdcTypeIpc, ControlKind::kComboBox, "", kFieldX, 7 + 7 * kRow, 160, 60, kStyleDropDownList},
      label(kIdcTypePipeNameLabel, "Pipe Name:", 8),
      edit(kIdcTypePipeName, 8),
      {kIdcTypeOptions, ControlKind::kGroupBox, "Options", 7, 7 + 9 * kRow, 286, 32},
      {kIdcTypeMultiple, ControlKind::kCheckBox, "Multiple Instances", 15, 20 + 9 * kRow, 80, 10},
      {kIdcTypeMinimized, ControlKind::kCheckBox, "Run Minimized", 100, 20 + 9 * kRow, 70, 10},
      {kIdcTypeTimeoutLabel, ControlKind::kStatic, "Timeout:", 178, 21 + 9 * kRow, 30, 8},
      {kIdcTypeTimeout, ControlKind::kEdit, "", 210, 19 + 9 * kRow, 50, 12,
       vzk::ui::kStyleNumber | vzk::ui::kStyleVScroll},
      {kIdcTypeSecs, ControlKind::kStatic, "Secs", 264, 21 + 9 * kRow, 20, 8},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 185, 209, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 243, 209, 50, 14},
  };
  return d;
}

constexpr std::array<int, 8> kChangingEdits = {kIdcTypeName,   kIdcTypeCmdLine,  kIdcTypeInPath,   kIdcTypeOutPath,
                                              kIdcTypeInTempl, kIdcTypeOutTempl, kIdcTypePipeName, kIdcTypeTimeout};

// The values the dialog compares and sets, in their order.
struct Values {
  // Of and AlterType fill this struct by position. Neighbours share a type, so a swapped pair
  // would still compile and put a value in the wrong field.
  int32_t interfaceKind, ipc, timeout, multiple, minimized;
  std::string cmdLine, inPath, outPath, inTempl, outTempl, pipeName;
  bool operator==(const Values&) const = default;
};

// The flags as the alerter takes them (1 or 0) when compared; as held when put back.
Values Of(const CTarnAlertActionType& t, bool asSent) {
  // A held 5 compares as 1, so a box that stays ticked is no change, yet it is put back as 5 after
  // a failed alter.
  const auto flag = [asSent](int32_t v) { return asSent ? (v != 0 ? 1 : 0) : v; };
  return {t.GetInterface(), t.GetIPC(),    t.GetTimeout(),  flag(t.GetMultiple()), flag(t.GetMinimized()),
          t.GetCmdLine(),   t.GetInPath(), t.GetOutPath(), t.GetInTempl(),        t.GetOutTempl(),
          t.GetPipeName()};
}

// Changes the item only and sends nothing. The name is not among the values, in line with its
// field being disabled for an edit.
void Put(CTarnAlertActionType* t, const Values& v) {
  t->SetInterface(v.interfaceKind);
  t->SetCmdLine(v.cmdLine);
  t->SetInPath(v.inPath);
  t->SetOutPath(v.outPath);
  t->SetInTempl(v.inTempl);
  t->SetOutTempl(v.outTempl);
  t->SetIPC(v.ipc);
  t->SetPipeName(v.pipeName);
  t->SetTimeout(v.timeout);
  t->SetMultiple(v.multiple);
  t->SetMinimized(v.minimized);
}

}  // namespace

CTarnActionTypeDlg::CTarnActionTypeDlg(QWidget* parent) : vzk::ui::Dialog(ActionTypeTable(), parent) {
  for (int id : kChangingEdits) OnNotify(id, vzk::ui::ControlNotify::kChanged, [this]() { OnFieldChange(); });
  // The combo boxes are watched for both a changed text and a new selection; a change reported
  // twice does no harm, as the handler only sets a flag.
  for (int id : {kIdcTypeInterface, kIdcTypeIpc}) {
    OnNotify(id, vzk::ui::ControlNotify::kChanged, [this]() { OnFieldChange(); });
    OnNotify(id, vzk::ui::ControlNotify::kSelChange, [this]() { OnFieldChange(); });
  }
  for (int id : {kIdcTypeMultiple, kIdcTypeMinimized}) OnCommand(id, [this]() { OnFieldChange(); });
}

CTarnActionTypeDlg::~CTarnActionTypeDlg() = default;

// To be called before the dialog runs: OnInitDialog and OnOK both branch on the command.
int CTarnActionTypeDlg::SetCommand(uint32_t command) {
  command_ = command;
  return 1;
}
// The type to alter; OnOK uses it only for the edit command.
int CTarnActionTypeDlg::SetActionType(CTarnAlertActionType* type) {
  type_ = type;
  return 1;
}
// Needed for an insert: the new type takes its tree, session, time limit, agent names and owner
// list from this one.
int CTarnActionTypeDlg::SetParentType(CTarnAlertActionType* type) {
  parentType_ = type;
  return 1;
}

void CTarnActionTypeDlg::OnFieldChange() {
  if (!loading_) modified_ = 1;
}

bool CTarnActionTypeDlg::OnInitDialog() {
  // The order of the entries is part of the data: the stored value is the entry's index plus one,
  // so Internal is 1 and External Command is 3. The entries must be in place before the base class
  // fills the fields, or there would be nothing to select.
  auto* interfaces = ItemAs<QComboBox>(kIdcTypeInterface);
  for (const char* t : {"Internal", "External Standard", "External Command"}) interfaces->addItem(t);
  auto* ipcs = ItemAs<QComboBox>(kIdcTypeIpc);
  // Named Pipes must stay third, because FirstMissing asks for a pipe name when the stored value
  // is 3.
  for (const char* t : {"File", "Anonymous Input / Output Piping", "Named Pipes"}) ipcs->addItem(t);
  nameEdit_.SubclassDlgItem(kIdcTypeName, this);
  timeoutEdit_.Attach(kIdcTypeTimeout, this, true);
  timeoutEdit_.SetRange(0, INT32_MAX);
  // Filling the fields is no change of the operator's.
  loading_ = true;
  const bool ok = vzk::ui::Dialog::OnInitDialog();
  loading_ = false;
  // A new type counts as modified from the start, so OK on untouched fields still checks them and
  // creates the type instead of just closing.
  if (command_ == kTarnCmdInsert) modified_ = 1;
  // The alter carries no new name, so the name cannot be edited for an existing type.
  if (command_ == kTarnCmdEditProperties) EnableItem(kIdcTypeName, false);
  return ok;
}

void CTarnActionTypeDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcTypeName, m_strName);
  dx.MaxChars(kIdcTypeName, m_strName, static_cast<int>(kTarnAlerterNameMax));
  // Stored values count from 1 and combo entries from 0. A stored 2 selects entry 1 and is saved
  // as 2 again, while 0 becomes -1, no selection, and comes back as 0, which FirstMissing refuses.
  int interfaceIndex = m_nInterface > 0 ? m_nInterface - 1 : -1;
  dx.ComboIndex(kIdcTypeInterface, interfaceIndex);
  dx.Text(kIdcTypeCmdLine, m_strCmdLine);
  dx.MaxChars(kIdcTypeCmdLine, m_strCmdLine, static_cast<int>(kTarnAlerterCmdLineMax));
  const std::pair<int, std::string*> paths[] = {{kIdcTypeInPath, &m_strInPath},
                                                {kIdcTypeOutPath, &m_strOutPath},
                                                {kIdcTypeInTempl, &m_strInTempl},
                                                {kIdcTypeOutTempl, &m_strOutTempl}};
  for (const auto& [id, value] : paths) {
    dx.Text(id, *value);
    dx.MaxChars(id, *value, static_cast<int>(kTarnAlerterPathMax));
  }
  int ipcIndex = m_nIPC > 0 ? m_nIPC - 1 : -1;
  dx.ComboIndex(kIdcTypeIpc, ipcIndex);
  dx.Text(kIdcTypePipeName, m_strPipeName);
  dx.MaxChars(kIdcTypePipeName, m_strPipeName, static_cast<int>(kTarnAlerterPathMax));
  dx.Check(kIdcTypeMultiple, m_bMultiple);
  dx.Check(kIdcTypeMinimized, m_bMinimized);
  // The indexes live in local variables, so they are written back to the members only when saving.
  // The timeout goes through its own edit control both ways and has no dx call.
  if (dx.saving()) {
    m_nInterface = interfaceIndex + 1;
    m_nIPC = ipcIndex + 1;
    m_nTimeout = timeoutEdit_.GetValue();
  } else {
    SetItemText(kIdcTypeTimeout, std::to_string(m_nTimeout));
  }
}

// Gives the message for the first missing value, or null when all that is required is there. It
// reads the members, so UpdateData(true) must have run. The command line and the timeout are not
// asked for.
const char* CTarnActionTypeDlg::FirstMissing() const {
  if (m_strName.empty()) return kTextTypeNameMissing;
  if (m_nInterface <= 0) return kTextInterfaceMissing;
  if (m_strInPath.empty()) return kTextInPathMissing;
  if (m_strOutPath.empty()) return kTextOutPathMissing;
  if (m_strInTempl.empty()) return kTextInTemplMissing;
  if (m_strOutTempl.empty()) return kTextOutTemplMissing;
  if (m_nIPC <= 0) return kTextIpcMissing;
  // The named pipe is the IPC that runs through a pipe of that name.
  if (m_nIPC == 3 && m_strPipeName.empty()) return kTextPipeNameMissing;
  return nullptr;
}

void CTarnActionTypeDlg::OnOK() {
  // With nothing changed the controls are not even read, so old values that would fail the checks
  // do not keep the dialog from closing.
  if (modified_ == 0) {
    EndDialog(vzk::ui::kIdOk);
    return;
  }
  // Runs DoDataExchange in its saving direction. A failure here or a missing value below returns
  // without EndDialog, so the dialog stays open with the input kept.
  if (!UpdateData(true)) return;
  if (const char* missing = FirstMissing()) {
    TarnShowFailure(this, missing);
    return;
  }
  if (command_ == kTarnCmdInsert) {
    // Without the tree of the type it was opened from there is nowhere to show a new one.
    if (parentType_ == nullptr || parentType_->GetTCTree() == nullptr) return;
    CreateType();
  } else if (command_ == kTarnCmdEditProperties && type_ != nullptr) {
    AlterType();
  }
  modified_ = 0;
  EndDialog(vzk::ui::kIdOk);
}

// Relies on OnOK having checked that parentType_ and its tree are not null.
void CTarnActionTypeDlg::CreateType() {
  CTarnTCTree* tree = parentType_->GetTCTree();
  auto type = std::make_unique<CTarnAlertActionType>(
      m_strName, kTarnAlertTypeBitmapA, kTarnAlertTypeBitmapB, kTarnAlertTypeMenu, parentType_->GetSession(),
      parentType_->GetSessionTag(), parentType_->GetMessageTimeout(), tree, nullptr, parentType_->GetAQorName(),
      parentType_->GetAgentName(), m_nInterface, m_strCmdLine, m_strInPath, m_strOutPath, m_strInTempl,
      m_strOutTempl, m_nIPC, m_strPipeName, m_nTimeout, m_bMultiple, m_bMinimized,
      tree->GetBitmapIndex(kTarnAlertTypeTreeKind, 0));
  // If the server refuses, the unique_ptr frees the new type here and the list is left alone; only
  // a created type is moved into the list.
  if (type->CreateOnServer() == 0) return;
  if (CTarnCTreeItemList* list = parentType_->GetOwnerList()) list->AddItem(std::move(type), 1, 0);
}

void CTarnActionTypeDlg::AlterType() {
  const Values now{m_nInterface, m_nIPC,        m_nTimeout,  m_bMultiple != 0 ? 1 : 0, m_bMinimized != 0 ? 1 : 0,
                   m_strCmdLine, m_strInPath,   m_strOutPath, m_strInTempl,           m_strOutTempl,
                   m_strPipeName};
  // Skips the server when the values are equal after all, for example when a text was changed and
  // then typed back.
  if (now == Of(*type_, true)) return;
  const Values old = Of(*type_, false);
  // The item must hold the new values before AlterOnServer, which takes no values as arguments. If
  // the call fails, the old ones are put back so that the item does not show what the server did
  // not take.
  Put(type_, now);
  if (type_->AlterOnServer() == 0) Put(type_, old);
}
