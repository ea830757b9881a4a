// The codec's records name a field "slots": their header comes before any Qt header.
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/action_editor_frame.h"

#include "vzkmon/action_data_mask.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vzk/tctree/tctree.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/alerter_command.h"
#include "vzkmon/entity.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/templates_dlg.h"
#include "vzkmon/time_window_dlg.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/window_line.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

constexpr int kUnitDrop = 60;  // a unit list's height with its list, in dialog units
constexpr const char* kUnits[4] = {"Seconds", "Minutes", "Hours", "Days"};
constexpr const char* kTabTexts[3] = {"General", "Delay / Repeat / Retry", "Condition"};
constexpr const char* kNote =
    "Note that all times are included by default.  Press the 'Insert' button to include or exclude specific times.  "
    "Press 'Help' for a detailed explanation on how times are included, excluded, and the effect on defaults.";

// The page area's top inside the tab control.
int PageTop(const CTarnEditorKind& k) { return k.variant == CTarnEditorVariant::kAction ? 58 : 42; }

void AddDelayPage(std::vector<ControlDef>* c, int f, int t) {
  const uint32_t num = vzk::ui::kStyleVScroll;
  const uint32_t list = vzk::ui::kStyleDropDownList | vzk::ui::kStyleVScroll;
  c->push_back({f, ControlKind::kStatic, "Delay this action for", 14, t + 4, 82, 8});
  c->push_back({f + 1, ControlKind::kEdit, "", 98, t + 2, 44, 12, num});
  c->push_back({f + 2, ControlKind::kComboBox, "", 146, t + 2, 52, kUnitDrop, list});
  c->push_back({f + 3, ControlKind::kStatic, "after event occurs.", 202, t + 4, 80, 8});
  c->push_back({f + 4, ControlKind::kStatic, "Repeat action every", 14, t + 24, 82, 8});
  c->push_back({f + 5, ControlKind::kEdit, "", 98, t + 22, 44, 12, num});
  c->push_back({f + 6, ControlKind::kComboBox, "", 146, t + 22, 52, kUnitDrop, list});
  c->push_back({f + 7, ControlKind::kStatic, "for", 202, t + 24, 14, 8});
  c->push_back({f + 8, ControlKind::kEdit, "", 218, t + 22, 40, 12, num});
  c->push_back({f + 9, ControlKind::kStatic, "times.", 262, t + 24, 24, 8});
  c->push_back({f + 10, ControlKind::kStatic, "On errors,retry every", 14, t + 44, 82, 8});
  c->push_back({f + 11, ControlKind::kEdit, "", 98, t + 42, 44, 12, num});
  c->push_back({f + 12, ControlKind::kComboBox, "", 146, t + 42, 52, kUnitDrop, list});
  c->push_back({f + 13, ControlKind::kStatic, "for", 202, t + 44, 14, 8});
  c->push_back({f + 14, ControlKind::kEdit, "", 218, t + 42, 40, 12, num});
  c->push_back({f + 15, ControlKind::kStatic, "times.", 262, t + 44, 24, 8});
  c->push_back({f + 16, ControlKind::kCheckBox, "Repeat action on duplicate events.", 14, t + 66, 200, 10});
}

void AddConditionPage(std::vector<ControlDef>* c, int t) {
  c->push_back({kIdcCondTypesGroup, ControlKind::kGroupBox, "Include Condition Types", 14, t, 270, 26});
  c->push_back({kIdcCondStandard, ControlKind::kCheckBox, "Standard", 24, t + 11, 70, 10});
  c->push_back({kIdcCondSet, ControlKind::kCheckBox, "Set", 108, t + 11, 70, 10});
  c->push_back({kIdcCondReset, ControlKind::kCheckBox, "Reset", 192, t + 11, 70, 10});
  c->push_back({kIdcCondTimesGroup, ControlKind::kGroupBox, "Include / Exclude Times", 14, t + 32, 270, 142});
  c->push_back({kIdcCondNote, ControlKind::kStatic, kNote, 22, t + 44, 254, 34});
  c->push_back({kIdcCondWindows, ControlKind::kListBox, "", 22, t + 80, 200, 88,
                vzk::ui::kStyleSort | vzk::ui::kStyleVScroll});
  c->push_back({kIdcCondInsert, ControlKind::kPushButton, "Insert", 228, t + 80, 50, 14});
  c->push_back({kIdcCondEdit, ControlKind::kPushButton, "Edit", 228, t + 98, 50, 14});
  c->push_back({kIdcCondDelete, ControlKind::kPushButton, "Delete", 228, t + 116, 50, 14});
}

vzk::ui::DialogDef FrameTable(const CTarnEditorKind& k, const CTarnEditorKindFields& fields) {
  vzk::ui::DialogDef d;
  d.id = k.dialogId;
  d.caption = k.caption;
  const int t = PageTop(k);
  d.cx = 300;
  d.cy = t + 208;
  auto& c = d.controls;
  if (k.variant == CTarnEditorVariant::kAction) {
    const int f = k.firstId;
    c.push_back({f, ControlKind::kStatic, "Object Mask:", 7, 9, 50, 8, vzk::ui::kStyleRight});
    c.push_back({f + 1, ControlKind::kEdit, "", 60, 7, 200, 12, vzk::ui::kStyleAutoHScroll});
    c.push_back({f + 2, ControlKind::kStatic, "Event:", 7, 25, 50, 8, vzk::ui::kStyleRight});
    c.push_back({f + 3, ControlKind::kEdit, "", 60, 23, 115, 12, vzk::ui::kStyleAutoHScroll});
    c.push_back({f + 4, ControlKind::kStatic, "Sequence#:", 177, 25, 42, 8, vzk::ui::kStyleRight});
    c.push_back({f + 5, ControlKind::kEdit, "", 221, 23, 39, 12});
  } else {
    c.push_back({k.firstId, ControlKind::kStatic, "Template Name:", 7, 9, 56, 8});
    c.push_back({k.firstId + 1, ControlKind::kEdit, "", 65, 7, 140, 12});
  }
  // Only the row of tabs: a taller tab row would draw over the page controls beneath it.
  c.push_back({k.tabId, ControlKind::kTabControl, "", 7, t - 17, 286, 14});
  fields.AddControls(&c, k.generalFirst, t);
  c.push_back({kIdcDisableAction, ControlKind::kCheckBox, "Disable the action", 14, fields.DisableTop(t), 120, 10});
  AddDelayPage(&c, k.delayFirst, t);
  AddConditionPage(&c, t);
  const int by = t + 186;
  c.push_back({vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 131, by, 50, 14});
  c.push_back({vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 187, by, 50, 14});
  c.push_back({k.helpId, ControlKind::kPushButton, "Help", 243, by, 50, 14});
  return d;
}

using action_record::Put;

void Apply(CTarnActionSettingsFields* item, const CTarnActionSettings& s) {
  item->SetData(s.data);
  item->SetFormat(s.format);
  item->SetTimeDelay(s.timeDelay);
  item->SetTimeDelayUnit(s.timeDelayUnit);
  item->SetRepeatInterval(s.repeatInterval);
  item->SetRepeatIntervalUnit(s.repeatIntervalUnit);
  item->SetRepeatCount(s.repeatCount);
  item->SetRetryInterval(s.retryInterval);
  item->SetRetryIntervalUnit(s.retryIntervalUnit);
  item->SetRetryCount(s.retryCount);
  item->SetRepeatOnDups(s.repeatOnDups);
  item->SetRunWhen(s.runWhen);
  item->SetInclude(s.include);
  item->SetExclude(s.exclude);
}

// The fourteen values an edit compares, the former Include and Exclude upper-cased.
bool SameValues(const CTarnActionSettings& former, const CTarnActionSettings& now) {
  return former.data == now.data && former.format == now.format && former.timeDelay == now.timeDelay &&
         former.timeDelayUnit == now.timeDelayUnit && former.repeatInterval == now.repeatInterval &&
         former.repeatIntervalUnit == now.repeatIntervalUnit && former.repeatCount == now.repeatCount &&
         former.retryInterval == now.retryInterval && former.retryIntervalUnit == now.retryIntervalUnit &&
         former.retryCount == now.retryCount && former.repeatOnDups == now.repeatOnDups &&
         former.runWhen == now.runWhen && CTarnUpper(former.include) == now.include &&
         CTarnUpper(former.exclude) == now.exclude;
}

void SetNodeBitmap(CTarnCTreeItem* parent, int index) {
  if (parent->GetTreeWindow() != nullptr && parent->GetNode() != nullptr)
    parent->GetTreeWindow()->SetNodeBitmapSet(parent->GetNode(), index);
}

}  // namespace

// The tree line of an event action: its data with the value of every password key masked.
std::string TarnEventActionLine(const std::string& sequence, const std::string& kind, const std::string& data) {
  return sequence + "\t" + kind + "\t" + TarnMaskActionData(data) + "\t ";
}

CTarnActionEditorFrame::CTarnActionEditorFrame(const CTarnEditorKind& kind,
                                               std::unique_ptr<CTarnEditorKindFields> fields)
    : vzk::ui::Dialog(FrameTable(kind, *fields)), kind_(kind), fields_(std::move(fields)), external_(std::make_unique<TACTEXTERNAL>()) {
  generalIds_ = fields_->PageIds(kind_.generalFirst);
  generalIds_.push_back(kIdcDisableAction);
  for (int i = 0; i < 17; ++i) delayIds_.push_back(kind_.delayFirst + i);
  conditionIds_ = {kIdcCondTypesGroup, kIdcCondStandard, kIdcCondSet,    kIdcCondReset,  kIdcCondTimesGroup,
                   kIdcCondNote,       kIdcCondWindows,  kIdcCondInsert, kIdcCondEdit,   kIdcCondDelete};
  const int f = kind_.delayFirst;
  watched_ = {f + kDelayValue, f + kDelayUnit,  f + kRepeatValue, f + kRepeatUnit,    f + kRepeatCount,
              f + kRetryValue, f + kRetryUnit,  f + kRetryCount,  f + kRepeatOnDups, kIdcDisableAction,
              kIdcCondStandard, kIdcCondSet, kIdcCondReset};
  if (IsAction())
    for (int i : {1, 3, 5}) watched_.push_back(kind_.firstId + i);
  for (int id : fields_->WatchedIds(kind_.generalFirst)) watched_.push_back(id);
  fields_->Bind(this, kind_.generalFirst);

  OnCommand(static_cast<uint32_t>(kind_.helpId), [this]() { OnHelp(); });
  OnCommand(kIdcCondInsert, [this]() { OnInsertTime(); });
  OnCommand(kIdcCondEdit, [this]() { OnEditTime(); });
  OnCommand(kIdcCondDelete, [this]() { OnDeleteTime(); });
  OnNotify(kind_.tabId, vzk::ui::ControlNotify::kSelChange, [this]() { OnTabSelChange(); });
  OnNotify(kIdcCondWindows, vzk::ui::ControlNotify::kDoubleClicked, [this]() { OnTimeListDblClk(); });

  // A multi-line edit takes typing up to its limit; a longer stored text stays whole.
  for (const auto& [id, limit] : fields_->MultiLineLimits(kind_.generalFirst)) {
    auto* e = ItemAs<QPlainTextEdit>(id);
    if (e == nullptr) continue;
    auto before = std::make_shared<QString>();
    QObject::connect(e, &QPlainTextEdit::textChanged, this, [this, e, limit = limit, before]() {
      const QString now = e->toPlainText();
      if (filling_ == 0 && now.size() > limit && now.size() > before->size()) {
        const QSignalBlocker block(e);
        e->setPlainText(*before);
        e->moveCursor(QTextCursor::End);
        vzk::ui::MessageBeep();
        return;
      }
      *before = now;
    });
  }
}

CTarnActionEditorFrame::~CTarnActionEditorFrame() = default;

void CTarnActionEditorFrame::HandOver(const CTarnActionHandOver& h) {
  SetCommand(static_cast<int32_t>(h.command));
  SetType(h.settings.type);
  SetData(h.settings.data);
  SetFormat(h.settings.format);
  SetRunWhen(h.settings.runWhen);
  SetInclude(h.settings.include);
  SetExclude(h.settings.exclude);
  if (h.timing) {
    m_strTimeDelay = h.settings.timeDelay;
    m_strTimeDelayUnit = h.settings.timeDelayUnit;
    m_strRepeatInterval = h.settings.repeatInterval;
    m_strRepeatIntervalUnit = h.settings.repeatIntervalUnit;
    m_nRepeatCount = h.settings.repeatCount;
    m_bRepeatOnDups = h.settings.repeatOnDups;
  }
  m_strRetryInterval = h.settings.retryInterval;
  m_strRetryIntervalUnit = h.settings.retryIntervalUnit;
  m_nRetryCount = h.settings.retryCount;
  m_bDisable = h.disable;
  SetActionType(h.actionType);
  if (IsAction()) {
    m_strObjectMask = h.objectMask;
    m_strEventID = h.eventId;
    m_strSequence = h.sequence;
    SetUseData(h.useData);
    SetUseTemplate(h.useTemplate);
    SetTemplateName(h.useTemplate != 0 ? h.templateName : std::string());
    SetEventAction(h.eventAction);
    SetParentAction(h.parentAction);
  } else {
    m_strTemplateName = h.templateName;
    SetActionDef(h.actionDef);
    SetParentDef(h.parentDef);
  }
}

std::string CTarnActionEditorFrame::Msg(const char* text, char point) const {
  return kind_.finalPoints ? std::string(text) + point : std::string(text);
}

CTarnCTreeItem* CTarnActionEditorFrame::Parent() const {
  return IsAction() ? static_cast<CTarnCTreeItem*>(parentAction_) : static_cast<CTarnCTreeItem*>(parentDef_);
}

bool CTarnActionEditorFrame::ConditionsAllowed() const {
  const CTarnCTreeItem* p = Parent();
  return p != nullptr && p->CompareVersion(2, 0, 0) >= 0;
}

void CTarnActionEditorFrame::OnControlNotify(int id, vzk::ui::ControlNotify code) {
  if (filling_ == 0 && IsAction() && std::find(watched_.begin(), watched_.end(), id) != watched_.end())
    m_nChanged = 1;
  vzk::ui::Dialog::OnControlNotify(id, code);
}

void CTarnActionEditorFrame::DoDataExchange(vzk::ui::DataExchange& dx) {
  if (IsAction()) {
    dx.Text(kind_.firstId + 1, m_strObjectMask);
    dx.MaxChars(kind_.firstId + 1, m_strObjectMask, 127);
    dx.Text(kind_.firstId + 3, m_strEventID);
    dx.MaxChars(kind_.firstId + 3, m_strEventID, 31);
    dx.Text(kind_.firstId + 5, m_strSequence);
    dx.MaxChars(kind_.firstId + 5, m_strSequence, 31);
  } else {
    dx.Text(kind_.firstId + 1, m_strTemplateName);
    dx.MaxChars(kind_.firstId + 1, m_strTemplateName, 31);
  }
  const int f = kind_.delayFirst;
  // A unit list shows the first unit its text begins, in any case ("1 minute" is Minutes);
  // none for an empty text. What it shows is what is kept.
  const auto unit = [&](int id, std::string& value) {
    auto* box = ItemAs<QComboBox>(id);
    if (box == nullptr || dx.failed()) return;
    if (dx.saving()) {
      value = box->currentText().toStdString();
      dx.MaxChars(id, value, 7);
      return;
    }
    const QString text = QString::fromStdString(value).trimmed();
    int at = -1;
    for (int i = 0; !text.isEmpty() && at < 0 && i < box->count(); ++i)
      if (box->itemText(i).startsWith(text, Qt::CaseInsensitive)) at = i;
    box->setCurrentIndex(at);
  };
  dx.Text(f + kDelayValue, m_strTimeDelay);
  dx.MaxChars(f + kDelayValue, m_strTimeDelay, 8);
  unit(f + kDelayUnit, m_strTimeDelayUnit);
  dx.Text(f + kRepeatValue, m_strRepeatInterval);
  dx.MaxChars(f + kRepeatValue, m_strRepeatInterval, 8);
  unit(f + kRepeatUnit, m_strRepeatIntervalUnit);
  dx.Int(f + kRepeatCount, m_nRepeatCount);
  dx.Text(f + kRetryValue, m_strRetryInterval);
  dx.MaxChars(f + kRetryValue, m_strRetryInterval, 8);
  unit(f + kRetryUnit, m_strRetryIntervalUnit);
  dx.Int(f + kRetryCount, m_nRetryCount);
  dx.Check(f + kRepeatOnDups, m_bRepeatOnDups);
  fields_->Exchange(dx, kind_.generalFirst);
  dx.Check(kIdcDisableAction, m_bDisable);
}

bool CTarnActionEditorFrame::OnInitDialog() {
  Filling(true);
  vzk::ui::Dialog::OnInitDialog();
  const bool edit = m_nCommand == static_cast<int32_t>(kTarnCmdEditProperties);
  if (IsAction()) {
    const char* const allowed[3] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.*",
                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_*",
                                    CTarnNameEdit::kDefaultAllowed};
    for (int i = 0; i < 3; ++i) {
      const int id = kind_.firstId + 1 + 2 * i;
      EnableItem(id, false);
      auto e = std::make_unique<CTarnNameEdit>();
      e->SubclassDlgItem(id, this);
      e->SetAllowedChars(allowed[i]);
      nameEdits_.push_back(std::move(e));
    }
  } else {
    if (edit) EnableItem(kind_.firstId + 1, false);
    auto e = std::make_unique<CTarnNameEdit>();
    e->SubclassDlgItem(kind_.firstId + 1, this);
    nameEdits_.push_back(std::move(e));
  }
  const int f = kind_.delayFirst;
  for (int off : {kDelayValue, kRepeatValue, kRepeatCount, kRetryValue, kRetryCount}) {
    auto r = std::make_unique<CTarnRangeEdit>();
    r->Attach(f + off, this, true);
    r->SetRange(0, INT32_MAX);
    rangeEdits_.push_back(std::move(r));
  }
  for (int off : {kRepeatCount, kRetryCount})
    if (auto* e = ItemAs<QLineEdit>(f + off)) e->setMaxLength(10);
  fields_->SetLimits(this, kind_.generalFirst);
  fields_->Attach(this, kind_.generalFirst);
  for (int off : {kDelayUnit, kRepeatUnit, kRetryUnit})
    if (auto* box = ItemAs<QComboBox>(f + off))
      for (const char* u : kUnits) box->addItem(QString::fromLatin1(u));
  if (auto* tabs = ItemAs<QTabBar>(kind_.tabId))
    for (int i = 0; i < 3; ++i)
      if (tabs->insertTab(i, QString::fromLatin1(kTabTexts[i])) < 0)
        vzk::ui::MessageBox(this, std::string("Insert Tab ") + kTabTexts[i] + " failed!");
  ShowGeneralPage();

  if (actionType_ != nullptr) {
    Put(external_->cmdLine, actionType_->GetCmdLine());
    Put(external_->inPath, actionType_->GetInPath());
    Put(external_->outPath, actionType_->GetOutPath());
    Put(external_->inTempl, actionType_->GetInTempl());
    Put(external_->outTempl, actionType_->GetOutTempl());
    external_->ipc = actionType_->GetIPC();
    Put(external_->pipeName, actionType_->GetPipeName());
    external_->multiple = actionType_->GetMultiple();
    external_->minimized = actionType_->GetMinimized();
    external_->timeout = actionType_->GetTimeout();
  }
  fields_->Opening(Parent());
  fields_->Preset();
  const bool sameKind = m_strType == fields_->Kind();
  // An action reads its texts when edited or taken from a template, and only then tests its
  // kind; a template reads them when edited, and always tests its kind (below).
  const bool parse = IsAction() ? (m_nUseData != 0 && edit) || m_nUseTemplate != 0 : edit && sameKind;
  const auto end = [this]() {
    Filling(false);
    return true;
  };
  if (IsAction() && parse && !sameKind) {
    vzk::ui::MessageBox(this, Msg(("Type is not " + std::string(fields_->Kind())).c_str(), '.'));
    return end();
  }
  if (parse) {
    void* record = nullptr;
    // The stored texts are read whole, whatever their length.
    if (ParseActionData(fields_->Kind(), m_strData.c_str(), m_strFormat.c_str(), external_.get(), &record) < 0) {
      vzk::ui::MessageBox(this, Msg(IsAction() ? "Error parsing action" : "Error parsing template", '!'));
      return end();
    }
    const std::unique_ptr<void, action_record::FreeRecord> owned(record);
    const std::string warning = fields_->FromRecord(*external_, record);
    if (!warning.empty()) vzk::ui::MessageBox(this, warning);
  }
  if (!IsAction() && !sameKind) {
    vzk::ui::MessageBox(this, Msg(("Type is not " + std::string(fields_->Kind())).c_str(), '.'));
    return end();
  }
  fields_->TakeExternal(*external_);
  if (!edit && !parse) fields_->Defaults();
  fields_->FromExternal(*external_);
  InitConditionGui();
  fields_->Filled(this, kind_.generalFirst);
  UpdateData(false);
  Filling(false);
  if (!IsAction() && !edit) {
    FocusItem(kind_.firstId + 1);
    return false;
  }
  return true;
}

void CTarnActionEditorFrame::ShowPage(const std::vector<int>& ids) {
  for (const std::vector<int>* page : {&generalIds_, &delayIds_, &conditionIds_})
    for (int id : *page) ShowItem(id, false);
  for (int id : ids) ShowItem(id, true);
}

void CTarnActionEditorFrame::ShowGeneralPage() {
  ShowPage(generalIds_);
  EnableItem(kIdcDisableAction, ConditionsAllowed());
  fields_->GeneralShown(this, kind_.generalFirst);
  fields_->EnableGeneral(this, kind_.generalFirst, Parent());
}

void CTarnActionEditorFrame::ShowDelayPage() { ShowPage(delayIds_); }

void CTarnActionEditorFrame::ShowConditionPage() {
  ShowPage(conditionIds_);
  const bool allowed = ConditionsAllowed();
  for (int id : conditionIds_) EnableItem(id, allowed);
}

void CTarnActionEditorFrame::SelectGeneral() {
  if (auto* tabs = ItemAs<QTabBar>(kind_.tabId)) tabs->setCurrentIndex(0);
  ShowGeneralPage();
}

void CTarnActionEditorFrame::OnTabSelChange() {
  auto* tabs = ItemAs<QTabBar>(kind_.tabId);
  const int at = tabs != nullptr ? tabs->currentIndex() : -1;
  switch (at) {
    case 0: ShowGeneralPage(); break;
    case 1: ShowDelayPage(); break;
    case 2: ShowConditionPage(); break;
    default:
      if (at > 2) vzk::ui::MessageBox(this, kTextTabSelection);
      break;
  }
}

QListWidget* CTarnActionEditorFrame::Windows() const { return ItemAs<QListWidget>(kIdcCondWindows); }

void CTarnActionEditorFrame::EnableEditDelete() {
  QListWidget* list = Windows();
  const bool selected = list != nullptr && list->currentItem() != nullptr;
  EnableItem(kIdcCondEdit, selected);
  EnableItem(kIdcCondDelete, selected);
}

void CTarnActionEditorFrame::InitConditionGui() {
  QListWidget* list = Windows();
  if (conds_.ConditionsToGUI(m_nRunWhen, m_strInclude, m_strExclude, ItemAs<QAbstractButton>(kIdcDisableAction),
                             ItemAs<QAbstractButton>(kIdcCondStandard), ItemAs<QAbstractButton>(kIdcCondSet),
                             ItemAs<QAbstractButton>(kIdcCondReset), list) < 0) {
    vzk::ui::MessageBox(this, kTextConditionGui);
    return;
  }
  EnableEditDelete();
}

bool CTarnActionEditorFrame::AddWindow(int include, const std::string& sd, const std::string& st,
                                       const std::string& ed, const std::string& et) {
  auto window = std::make_unique<CTarnCStartEndTime>();
  if (window->SetWindow(include, sd, st, ed, et) < 0) {
    vzk::ui::MessageBox(this, kTextTimeCreate);
    return false;
  }
  std::unique_ptr<CTarnWindowLine> line = CTarnWindowLine::Make(std::move(window));
  if (line == nullptr) {
    vzk::ui::MessageBox(this, kTextTimeFormatted);
    return false;
  }
  QListWidget* list = Windows();
  if (list == nullptr) {
    vzk::ui::MessageBox(this, kTextTimesListMissing);
    return false;
  }
  CTarnWindowLine* added = line.release();
  list->addItem(added);
  list->setCurrentItem(added);
  return true;
}

void CTarnActionEditorFrame::OnInsertTime() {
  CTarnTimeWindowDlg dlg;
  dlg.m_nIncludeExclude = 0;
  if (dlg.DoModal() != vzk::ui::kIdOk) return;
  if (!AddWindow(dlg.m_nIncludeExclude == 0 ? 1 : 0, dlg.m_strStartDay, dlg.m_strStartTime, dlg.m_strEndDay,
                 dlg.m_strEndTime))
    return;
  EnableEditDelete();
  if (IsAction()) m_nChanged = 1;
}

void CTarnActionEditorFrame::OnEditTime() {
  QListWidget* list = Windows();
  if (list == nullptr) return (void)vzk::ui::MessageBox(this, kTextTimesListMissing);
  QListWidgetItem* line = list->currentItem();
  if (line == nullptr) return (void)vzk::ui::MessageBox(this, kTextTimeNotSelectedEdit);
  const CTarnCStartEndTime* w = CTarnWindowLine::WindowOf(line);
  if (w == nullptr) return (void)vzk::ui::MessageBox(this, kTextTimeForEdit);
  int include = 0, ref = 0;
  std::string sd, st, ed, et;
  if (w->GetInclude(&include) < 0)
    return (void)vzk::ui::MessageBox(this, "Error retrieving Include / Exclude time (Include) for editing!");
  if (w->GetStartDay(&sd, &ref) < 0)
    return (void)vzk::ui::MessageBox(this, "Error retrieving Include / Exclude time (Start Day of Week) for editing!");
  if (w->GetStartTime(&st, &ref) < 0)
    return (void)vzk::ui::MessageBox(this, "Error retrieving Include / Exclude time (Start Time) for editing!");
  if (w->GetEndDay(&ed, &ref) < 0)
    return (void)vzk::ui::MessageBox(this, "Error retrieving Include / Exclude time (End Day of Week) for editing!");
  if (w->GetEndTime(&et, &ref) < 0)
    return (void)vzk::ui::MessageBox(this, "Error retrieving Include / Exclude time (End Time) for editing!");
  CTarnTimeWindowDlg dlg;
  dlg.m_nIncludeExclude = include != 0 ? 0 : 1;
  dlg.m_strStartDay = sd;
  dlg.m_strStartTime = st;
  dlg.m_strEndDay = ed;
  dlg.m_strEndTime = et;
  if (dlg.DoModal() != vzk::ui::kIdOk) return;
  delete list->takeItem(list->row(line));  // the line owns its window
  AddWindow(dlg.m_nIncludeExclude == 0 ? 1 : 0, dlg.m_strStartDay, dlg.m_strStartTime, dlg.m_strEndDay,
            dlg.m_strEndTime);
  EnableEditDelete();
  if (list->currentItem() == nullptr) FocusItem(kIdcCondInsert);
  if (IsAction()) m_nChanged = 1;
}

void CTarnActionEditorFrame::OnDeleteTime() {
  QListWidget* list = Windows();
  if (list == nullptr) return (void)vzk::ui::MessageBox(this, kTextTimesListMissing);
  QListWidgetItem* line = list->currentItem();
  if (line == nullptr) return (void)vzk::ui::MessageBox(this, kTextTimeNotSelectedDelete);
  const CTarnCStartEndTime* w = CTarnWindowLine::WindowOf(line);
  if (w == nullptr) return (void)vzk::ui::MessageBox(this, kTextTimeForDelete);
  std::string text;
  if (w->GetListText(&text, 1) < 0) return (void)vzk::ui::MessageBox(this, kTextTimeFormatted);
  if (vzk::ui::MessageBox(this, "OK to delete?\n" + text, kTextConfirmDelete, vzk::ui::kMbYesNo) != vzk::ui::kIdYes)
    return;
  delete list->takeItem(list->row(line));
  if (list->count() > 0) list->setCurrentRow(0);
  EnableEditDelete();
  if (list->currentItem() == nullptr) FocusItem(kIdcCondInsert);
  if (IsAction()) m_nChanged = 1;
}

void CTarnActionEditorFrame::OnHelp() {
  vzk::ui::HelpRequest r;
  r.file = "vzkmon.hlp";
  r.command = vzk::ui::HelpCommand::kKeyword;
  r.keyword = kind_.helpTopic;
  vzk::ui::ShowHelp(this, r);
}

bool CTarnActionEditorFrame::MakeTexts(std::string* data, std::string* format) {
  std::string bad;
  const char* failed = IsAction() ? "Error formatting new action" : "Error formatting new template";
  if (fields_->Format(*external_, data, format, &bad) < 0) {
    if (bad.empty()) {
      vzk::ui::MessageBox(this, Msg(failed, '!'));
    } else {
      SelectGeneral();
      vzk::ui::MessageBox(this, bad);
    }
    return false;
  }
  // What the alerter would read back must be what the fields hold.
  if (!fields_->ReadsBack(*data, *format, *external_)) {
    vzk::ui::MessageBox(this, Msg(failed, '!'));
    return false;
  }
  for (const auto& [what, text] : {std::pair<const char*, const std::string*>{"action data", data}, {"format", format}})
    if (text->size() > kAlerterTextMax) {
      SelectGeneral();
      vzk::ui::MessageBox(this, std::string("The ") + what + " would be cut by the alerter (" +
                                    std::to_string(text->size()) + " characters, at most " +
                                    std::to_string(kAlerterTextMax) + "): shorten " + fields_->LongFields() + ".");
      return false;
    }
  return true;
}

bool CTarnActionEditorFrame::MakeConditions(int* runWhen, std::string* include, std::string* exclude) {
  auto* disable = ItemAs<QAbstractButton>(kIdcDisableAction);
  auto* standard = ItemAs<QAbstractButton>(kIdcCondStandard);
  auto* set = ItemAs<QAbstractButton>(kIdcCondSet);
  auto* reset = ItemAs<QAbstractButton>(kIdcCondReset);
  if (disable != nullptr && standard != nullptr && set != nullptr && reset != nullptr && !disable->isChecked() &&
      !standard->isChecked() && !set->isChecked() && !reset->isChecked()) {
    vzk::ui::MessageBox(this, kTextConditionTypes);
    return false;
  }
  // Texts longer than the alerter keeps would be cut there: refused as not encodable.
  if (conds_.GUIToConditions(disable, standard, set, reset, Windows(), runWhen, include, exclude) < 0 ||
      include->size() > kAlerterTextMax || exclude->size() > kAlerterTextMax) {
    vzk::ui::MessageBox(this, kTextConditionFormat);
    return false;
  }
  *include = CTarnUpper(*include);
  *exclude = CTarnUpper(*exclude);
  return true;
}

CTarnActionSettings CTarnActionEditorFrame::NewSettings(const std::string& data, const std::string& format,
                                                        int runWhen, const std::string& include,
                                                        const std::string& exclude) const {
  CTarnActionSettings s;
  s.type = m_strType;
  s.data = data;
  s.format = format;
  s.timeDelay = m_strTimeDelay;
  s.timeDelayUnit = m_strTimeDelayUnit;
  s.repeatInterval = m_strRepeatInterval;
  s.repeatIntervalUnit = m_strRepeatIntervalUnit;
  s.repeatCount = m_nRepeatCount;
  s.retryInterval = m_strRetryInterval;
  s.retryIntervalUnit = m_strRetryIntervalUnit;
  s.retryCount = m_nRetryCount;
  s.repeatOnDups = m_bRepeatOnDups;
  s.runWhen = runWhen;
  s.include = include;
  s.exclude = exclude;
  return s;
}

void CTarnActionEditorFrame::OnOK() {
  if (!UpdateData(true)) return;
  const bool edit = m_nCommand == static_cast<int32_t>(kTarnCmdEditProperties);
  const bool byTemplate = IsAction() && m_nChanged == 0 && m_nUseTemplate != 0;
  if (IsAction()) {
    if (m_strObjectMask.empty()) return (void)vzk::ui::MessageBox(this, Msg("An object mask must be specified", '.'));
    if (m_strEventID.empty()) return (void)vzk::ui::MessageBox(this, Msg("An event must be specified", '.'));
    if (m_strSequence.empty()) return (void)vzk::ui::MessageBox(this, Msg("A sequence # must be specified", '.'));
  } else if (m_strTemplateName.empty()) {
    return (void)vzk::ui::MessageBox(this, Msg("A template name must be specified", '.'));
  }
  if (const std::string failed = fields_->Check(); !failed.empty()) {
    SelectGeneral();
    if (const int focus = fields_->FailedFocus(kind_.generalFirst); focus != 0) FocusItem(focus);
    vzk::ui::MessageBox(this, failed);
    return;
  }
  for (const std::string& question : fields_->Questions()) {
    SelectGeneral();
    if (vzk::ui::MessageBox(this, question, "", vzk::ui::kMbYesNo) != vzk::ui::kIdYes) return;
  }
  // An action from a template that the operator left untouched keeps referring to it.
  if (byTemplate && edit) return vzk::ui::Dialog::OnOK();
  std::string data = m_strData, format = m_strFormat;
  if (!IsAction() || m_nUseData != 0) {
    if (m_strType != fields_->Kind()) {
      vzk::ui::MessageBox(this, Msg(("Type is not " + std::string(fields_->Kind())).c_str(), '.'));
      return;
    }
    if (!MakeTexts(&data, &format)) return;
  }
  CTarnCTreeItem* parent = Parent();
  if (parent == nullptr || parent->GetTCTree() == nullptr) return;
  int runWhen = 0;
  std::string include, exclude;
  if (!MakeConditions(&runWhen, &include, &exclude)) return;
  m_strData = data;
  m_strFormat = format;
  if (IsAction()) {
    if (edit) AlterAction(data, format, runWhen, include, exclude);
    else CreateAction(byTemplate, data, format, runWhen, include, exclude);
    m_nChanged = 0;
  } else {
    if (edit) AlterTemplate(data, format, runWhen, include, exclude);
    else CreateTemplate(data, format, runWhen, include, exclude);
  }
  vzk::ui::Dialog::OnOK();
}

void CTarnActionEditorFrame::CreateTemplate(const std::string& data, const std::string& format, int runWhen,
                                            const std::string& include, const std::string& exclude) {
  CTarnAlertActionDef* p = parentDef_;
  const std::string name = CTarnUpper(m_strTemplateName);
  const int index = p->GetTCTree()->GetBitmapIndex(kTarnAlertDefTreeKind, TarnAlertDefBitmapPair(runWhen));
  auto def = std::make_unique<CTarnAlertActionDef>(
      name, kTarnAlertDefBitmapA, kTarnAlertDefBitmapB, kTarnAlertDefMenu, p->GetSession(), p->GetSessionTag(),
      p->GetTimeout(), p->GetTCTree(), nullptr, p->GetAQorName(), p->GetAgentName(),
      NewSettings(data, format, runWhen, include, exclude), index);
  int32_t v[4] = {};
  p->GetVersion(v);
  def->SetVersion(v[0], v[1], v[2], v[3]);
  if (def->CreateOnServer() == 0) return;
  def->SetDisplayText(name + "\t" + m_strType + "\t ");
  const int32_t stops[2] = {120, 1200};
  def->SetTabStops(2, 9, stops);
  actionDef_ = def.get();
  if (p->GetOwnerList() != nullptr) p->GetOwnerList()->AddItem(std::move(def), 1, 1);
  else actionDef_ = nullptr;
}

void CTarnActionEditorFrame::AlterTemplate(const std::string& data, const std::string& format, int runWhen,
                                           const std::string& include, const std::string& exclude) {
  CTarnAlertActionDef* d = actionDef_;
  if (d == nullptr) return;
  const CTarnActionSettings former = d->Settings();
  CTarnActionSettings now = NewSettings(data, format, runWhen, include, exclude);
  now.type = former.type;
  if (SameValues(former, now)) return;
  Apply(d, now);
  if (d->AlterOnServer() == 0) {
    Apply(d, former);
    return;
  }
  const int index = d->GetTCTree()->GetBitmapIndex(kTarnAlertDefTreeKind, TarnAlertDefBitmapPair(runWhen));
  d->SetBitmapIndex(index);
  SetNodeBitmap(parentDef_, index);
}

void CTarnActionEditorFrame::CreateAction(bool byTemplate, const std::string& data, const std::string& format,
                                          int runWhen, const std::string& include, const std::string& exclude) {
  CTarnAlertEventAction* p = parentAction_;
  const std::string name = m_strObjectMask + "." + m_strEventID + "." + m_strSequence;
  const uint16_t bitmap = runWhen == 1 ? kTarnAlertEventActionBitmapB : kTarnAlertEventActionBitmapA;
  const int index =
      p->GetTCTree()->GetBitmapIndex(kTarnAlertEventActionTreeKind, TarnAlertEventActionBitmapPair(runWhen));
  CTarnAlertEventAction::Key key{m_strObjectMask, m_strEventID, m_strSequence, byTemplate ? 1 : 0,
                                 byTemplate ? m_strTemplateRef : std::string()};
  auto a = std::make_unique<CTarnAlertEventAction>(
      name, bitmap, bitmap, kTarnAlertEventActionMenu, p->GetSession(), p->GetSessionTag(), p->GetTimeout(),
      p->GetTCTree(), nullptr, p->GetAQorName(), p->GetAgentName(), key,
      NewSettings(data, format, runWhen, include, exclude), index);
  int32_t v[4] = {};
  p->GetVersion(v);
  a->SetVersion(v[0], v[1], v[2], v[3]);
  if (a->CreateOnServer() == 0) return;
  a->SetDisplayText(TarnEventActionLine(m_strSequence, m_strType, data));
  const int32_t stops[3] = {30, 120, 1200};
  a->SetTabStops(3, 9, stops);
  eventAction_ = a.get();
  if (p->GetOwnerList() != nullptr) p->GetOwnerList()->AddItem(std::move(a), 1, 1);
  else eventAction_ = nullptr;
}

void CTarnActionEditorFrame::AlterAction(const std::string& data, const std::string& format, int runWhen,
                                         const std::string& include, const std::string& exclude) {
  CTarnAlertEventAction* a = eventAction_;
  if (a == nullptr) return;
  const CTarnActionSettings former = a->Settings();
  CTarnActionSettings now = NewSettings(data, format, runWhen, include, exclude);
  now.type = former.type;
  if (SameValues(former, now)) return;
  Apply(a, now);
  if (a->AlterOnServer() == 0) {
    Apply(a, former);
    return;
  }
  const int index =
      a->GetTCTree()->GetBitmapIndex(kTarnAlertEventActionTreeKind, TarnAlertEventActionBitmapPair(runWhen));
  a->SetBitmapIndex(index);
  SetNodeBitmap(parentAction_, index);
  // The alerter keeps the action's own values now, no longer the template's.
  if (a->GetUseTemplate() != 0) {
    a->SetUseTemplate(0);
    a->SetTemplateName("");
    a->SetDisplayText(TarnEventActionLine(a->GetSequence(), a->GetType(), data));
    if (a->GetTreeWindow() != nullptr && a->GetNode() != nullptr)
      a->GetTreeWindow()->SetNodeText(a->GetNode(), a->NodeText());
  }
}

bool CTarnActionEditorFrame::ChooseTemplates(std::string* input, std::string* output) {
  if (!UpdateData(true)) return false;
  CTarnTemplatesDlg dlg;
  if (IsAction()) {
    if (parentAction_ == nullptr) return false;
    CTarnAlertEventAction* p = parentAction_;
    dlg.SetContext(p->GetSession(), p->GetSessionTag(), p->GetTimeout(), p->GetAQorName(), p->GetAgentName(), 0);
  } else {
    if (parentDef_ == nullptr) return false;
    CTarnAlertActionDef* p = parentDef_;
    dlg.SetContext(p->GetSession(), p->GetSessionTag(), p->GetTimeout(), p->GetAQorName(), p->GetAgentName(), 0);
  }
  dlg.m_InputTemplate = *input;
  dlg.m_OutputTemplate = *output;
  if (dlg.DoModal() != vzk::ui::kIdOk) return false;
  *input = dlg.m_InputTemplate;
  *output = dlg.m_OutputTemplate;
  UpdateData(false);
  return true;
}
