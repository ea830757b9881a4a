/*
 * Shows one analyzer rule on four tabs, either a new one or an existing one, and has it sent to
 * the server on OK. OnInitDialog fills the controls from members the caller has set; after that
 * UpdateData moves values between the two, and the Show methods reveal the controls that suit the
 * tab, condition mode and kind. OnOK runs UpdateData, Validate and CheckWholeValues before
 * OkInsert or OkEdit, which copy the members into a CTarnAnalyzerRule and let it send them.
 * parmList_ is the parameter list in use, owned through ownedList_ only when it was made here.
 */
#include "vzkmon/analyzer_rule_dlg.h"

#include <strings.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/collection_list.h"
#include "vzkmon/entity.h"
#include "vzkmon/rule_parm_dlg.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

namespace {

using vzk::ui::ControlKind;
using vzk::ui::ControlNotify;

// Characters for the four For and Of fields. OnInitDialog gives them to the edits, and
// CheckWholeValues tests the whole values against them once more.
constexpr const char* kTimeAllowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_@";
// These numbers index groups_ and kTabTexts and are also the positions in the tab bar, so all of
// them have to change together.
constexpr int kTabDefinition = 0;
constexpr int kTabCondition = 1;
constexpr int kTabParms = 2;
constexpr int kTabData = 3;
constexpr const char* kTabTexts[4] = {"Definition", "Condition", "Rule Parms", "Data"};

vzk::ui::DialogDef AnalyzerRuleTable() {
  // The unit combos use the unsorted style and so keep the order Seconds, Minutes, Hours in which
  // OnInitDialog adds them.
  constexpr uint32_t kList = vzk::ui::kStyleDropDownList;
  constexpr uint32_t kSortedList = vzk::ui::kStyleDropDownList | vzk::ui::kStyleSort;
  constexpr uint32_t kMulti = vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll;
  vzk::ui::DialogDef d;
  d.id = kAnalyzerRuleDialogId;
  d.caption = "Analyzer Rule";
  d.cx = 378;
  d.cy = 228;
  // The controls of the four tabs lie over one another, and within each condition row the Of
  // controls and the unit combo both begin at x 206. ShowTab, ShowSetRow and ShowResetRow decide
  // which are visible, so a new control on a tab has to join one of the groups set in the
  // constructor.
  d.controls = {
      {kIdcRuleNameLabel, ControlKind::kStatic, "Rule Name:", 7, 9, 50, 8},
      {kIdcRuleName, ControlKind::kEdit, "", 60, 7, 100, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcRuleTypeLabel, ControlKind::kStatic, "Type:", 170, 9, 40, 8},
      {kIdcRuleType, ControlKind::kComboBox, "", 212, 7, 100, 80, vzk::ui::kStyleSort},
      {kIdcRuleEventIdLabel, ControlKind::kStatic, "Event ID:", 7, 25, 50, 8},
      {kIdcRuleEventId, ControlKind::kEdit, "", 60, 23, 100, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcRuleCollectionLabel, ControlKind::kStatic, "Collection:", 170, 25, 40, 8},
      {kIdcRuleCollection, ControlKind::kComboBox, "", 212, 23, 100, 80, vzk::ui::kStyleSort},
      {kIdcRuleDescriptionLabel, ControlKind::kStatic, "Description:", 7, 41, 50, 8},
      {kIdcRuleDescription, ControlKind::kEdit, "", 60, 39, 252, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcRuleTabs, ControlKind::kTabControl, "", 7, 57, 305, 164},
      // Definition
      {kIdcRuleMessageLabel, ControlKind::kStatic, "Message:", 14, 78, 50, 8},
      {kIdcRuleMessage, ControlKind::kEdit, "", 66, 76, 238, 36, kMulti},
      {kIdcRuleWhereLabel, ControlKind::kStatic, "Where:", 14, 120, 50, 8},
      {kIdcRuleWhere, ControlKind::kEdit, "", 66, 118, 238, 36, kMulti},
      {kIdcRuleStdRule, ControlKind::kCheckBox, "Enable as a Standard Rule", 14, 184, 150, 10},
      {kIdcRulePerformLabel, ControlKind::kStatic, "Perform Every:", 14, 162, 50, 8},
      {kIdcRulePerformValue, ControlKind::kEdit, "", 66, 160, 40, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcRulePerformUnit, ControlKind::kComboBox, "", 110, 160, 60, 60, kList},
      // Condition
      {kIdcRuleConditionGroup, ControlKind::kGroupBox, "Condition", 14, 74, 290, 140},
      {kIdcRuleModeStandard, ControlKind::kRadioButton, "Standard", 22, 88, 60, 10, vzk::ui::kStyleGroup},
      {kIdcRuleModeSetDefault, ControlKind::kRadioButton, "Set / Default Reset", 86, 88, 88, 10},
      {kIdcRuleModeSetReset, ControlKind::kRadioButton, "Set / User Defined Reset", 178, 88, 120, 10},
      {kIdcRuleSetLabel, ControlKind::kStatic, "Set:", 22, 112, 24, 8},
      {kIdcRuleSetTrueFalse, ControlKind::kComboBox, "", 48, 110, 44, 50, kSortedList},
      {kIdcRuleSetKind, ControlKind::kComboBox, "", 96, 110, 56, 50, kSortedList},
      {kIdcRuleSetForLabel, ControlKind::kStatic, "For", 156, 112, 14, 8},
      {kIdcRuleSetFor, ControlKind::kEdit, "", 172, 110, 30, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcRuleSetOfLabel, ControlKind::kStatic, "Of", 206, 112, 12, 8},
      {kIdcRuleSetOf, ControlKind::kEdit, "", 220, 110, 30, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcRuleSetTimes, ControlKind::kStatic, "Times", 254, 112, 24, 8},
      {kIdcRuleSetUnit, ControlKind::kComboBox, "", 206, 110, 60, 50, kList},
      {kIdcRuleResetLabel, ControlKind::kStatic, "Reset:", 22, 136, 24, 8},
      {kIdcRuleResetTrueFalse, ControlKind::kComboBox, "", 48, 134, 44, 50, kSortedList},
      {kIdcRuleResetKind, ControlKind::kComboBox, "", 96, 134, 56, 50, kSortedList},
      {kIdcRuleResetForLabel, ControlKind::kStatic, "For", 156, 136, 14, 8},
      {kIdcRuleResetFor, ControlKind::kEdit, "", 172, 134, 30, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcRuleResetOfLabel, ControlKind::kStatic, "Of", 206, 136, 12, 8},
      {kIdcRuleResetOf, ControlKind::kEdit, "", 220, 134, 30, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcRuleResetTimes, ControlKind::kStatic, "Times", 254, 136, 24, 8},
      {kIdcRuleResetUnit, ControlKind::kComboBox, "", 206, 134, 60, 50, kList},
      {kIdcRuleResetNote, ControlKind::kStatic, "Generate a 'Reset' when the 'Set' condition is no longer TRUE.", 22,
       158, 276, 8},
      // Rule Parms
      {kIdcRuleParmGroup, ControlKind::kGroupBox, "Parameters", 14, 74, 290, 140},
      {kIdcRuleParmList, ControlKind::kListBox, "", 22, 88, 120, 118, vzk::ui::kStyleSort | vzk::ui::kStyleVScroll},
      {kIdcRuleParmDefaultLabel, ControlKind::kStatic, "Default Value:", 150, 90, 60, 8},
      {kIdcRuleParmDefault, ControlKind::kEdit, "", 150, 102, 146, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcRuleInsertParm, ControlKind::kPushButton, "Insert Parm", 150, 122, 60, 14},
      {kIdcRuleDeleteParm, ControlKind::kPushButton, "Delete Parm", 216, 122, 60, 14},
      // Data
      {kIdcRuleDataLabel, ControlKind::kStatic, "Data:", 14, 78, 40, 8},
      {kIdcRuleData, ControlKind::kEdit, "", 14, 90, 290, 124, kMulti},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 320, 7, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 320, 24, 50, 14},
  };
  return d;
}

// Both ends are included. The condition and parameter groups are built from such ranges, so an
// unrelated control id numbered between the two ends would be shown and hidden with them.
std::vector<int> IdRange(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

// Selects the first item that begins with text, without regard to case; an editable combo
// with no such item shows the text in its edit.
void SelectPrefix(QComboBox* c, const std::string& text) {
  if (c == nullptr) return;
  for (int i = 0; i < c->count(); ++i) {
    const std::string item = c->itemText(i).toStdString();
    // The length test keeps out items shorter than the text. SEC picks Seconds and ORACLE picks
    // Oracle; an empty text matches whatever comes first.
    if (item.size() >= text.size() && strncasecmp(item.c_str(), text.c_str(), text.size()) == 0) {
      c->setCurrentIndex(i);
      return;
    }
  }
  // A combo that is not editable ends up with nothing selected rather than with a wrong item.
  if (c->isEditable()) c->setEditText(QString::fromStdString(text));
  else c->setCurrentIndex(-1);
}

void SortCombo(QComboBox* c) {
  if (c != nullptr && c->model() != nullptr) c->model()->sort(0);
}

// Both spellings are shared with ParsePart in the rule, the combo items and Part below; changed in
// one place alone, the kind would no longer be recognised.
bool IsKnownKind(const std::string& k) { return k == "Occurence" || k == "Time"; }

std::string Part(const std::string& tf, const std::string& kind, const std::string& forV, const std::string& ofV,
                 const std::string& unit) {
  // Writes what the rule's ParsePart reads: TRUE 3 OF 5 for an occurrence, TRUE FOR 5 Minutes for
  // a time. Any other kind gives the truth word alone, but OnOK does not get that far because
  // Validate refuses it.
  std::string t = tf + " ";
  if (kind == "Occurence") t += forV + " OF " + ofV;
  else if (kind == "Time") t += "FOR " + forV + " " + unit;
  return t;
}

}  // namespace

CTarnAnalyzerRuleDlg::CTarnAnalyzerRuleDlg(QWidget* parent) : vzk::ui::Dialog(AnalyzerRuleTable(), parent) {
  // Each group holds the controls of one tab. Controls outside the groups, such as the name, the
  // type and the buttons, stay visible on all tabs.
  groups_[kTabDefinition] = {kIdcRuleMessageLabel, kIdcRuleMessage, kIdcRuleWhereLabel, kIdcRuleWhere,
                             kIdcRuleStdRule, kIdcRulePerformLabel, kIdcRulePerformValue, kIdcRulePerformUnit};
  groups_[kTabCondition] = IdRange(kIdcRuleConditionGroup, kIdcRuleResetNote);
  groups_[kTabParms] = IdRange(kIdcRuleParmGroup, kIdcRuleDeleteParm);
  groups_[kTabData] = {kIdcRuleDataLabel, kIdcRuleData};

  // Filling the controls in OnInitDialog can set off the same notifications as the user's input,
  // so they are ignored while initialising_ is set.
  auto modified = [this]() {
    if (!initialising_) modified_ = 1;
  };
  for (int id : {kIdcRuleName, kIdcRuleEventId, kIdcRuleDescription, kIdcRuleMessage, kIdcRuleWhere,
                 kIdcRulePerformValue, kIdcRuleSetFor, kIdcRuleSetOf, kIdcRuleResetFor, kIdcRuleResetOf, kIdcRuleData})
    OnNotify(id, ControlNotify::kChanged, modified);
  // Combos are connected to both notifications, since their text can change by typing as well as
  // by picking an item.
  for (int id : {kIdcRuleCollection, kIdcRulePerformUnit, kIdcRuleSetTrueFalse, kIdcRuleSetUnit,
                 kIdcRuleResetTrueFalse, kIdcRuleResetUnit}) {
    OnNotify(id, ControlNotify::kChanged, modified);
    OnNotify(id, ControlNotify::kSelChange, modified);
  }
  OnCommand(kIdcRuleStdRule, modified);
  for (ControlNotify n : {ControlNotify::kChanged, ControlNotify::kSelChange})
    OnNotify(kIdcRuleType, n, [this]() { OnTypeChange(); });
  // A new mode changes which reset fields are wanted, so the rows are laid out again besides
  // marking the change; the kind combos below do the same for their own row.
  for (int id : {kIdcRuleModeStandard, kIdcRuleModeSetDefault, kIdcRuleModeSetReset})
    OnCommand(static_cast<uint32_t>(id), [this, modified]() {
      ShowConditionMode();
      modified();
    });
  for (ControlNotify n : {ControlNotify::kChanged, ControlNotify::kSelChange}) {
    OnNotify(kIdcRuleSetKind, n, [this, modified]() {
      ShowSetRow();
      modified();
    });
    OnNotify(kIdcRuleResetKind, n, [this, modified]() {
      ShowResetRow();
      modified();
    });
  }
  OnNotify(kIdcRuleParmList, ControlNotify::kSelChange, [this]() { OnParmSelChange(); });
  OnNotify(kIdcRuleParmDefault, ControlNotify::kChanged, [this]() { OnDefaultChange(); });
  // The end of editing is taken as well as each change. OnDefaultChange returns at once when the
  // text is already stored, so being called twice does no harm.
  if (auto* e = ItemAs<QLineEdit>(kIdcRuleParmDefault)) connect(e, &QLineEdit::editingFinished, this, [this]() {
      OnDefaultChange();
    });
  OnCommand(kIdcRuleInsertParm, [this]() { OnInsertParm(); });
  OnCommand(kIdcRuleDeleteParm, [this]() { OnDeleteParm(); });
  OnNotify(kIdcRuleTabs, ControlNotify::kSelChange, [this]() {
    auto* tabs = ItemAs<QTabBar>(kIdcRuleTabs);
    const int at = tabs != nullptr ? tabs->currentIndex() : -1;
    // An index of -1 stands for no current tab or no tab bar; the groups exist for 0 to 3 only.
    if (at < 0 || at > 3) {
      vzk::ui::MessageBox(this, "Error during tab selection!");
      return;
    }
    ShowTab(at);
  });
}

CTarnAnalyzerRuleDlg::~CTarnAnalyzerRuleDlg() = default;

// Keeps the pointer, not a copy, so the vector has to live until OnInitDialog has filled the type
// combo. A null list gives 0 and leaves the old one in place.
int CTarnAnalyzerRuleDlg::SetTypeList(const std::vector<std::string>* types) {
  if (types == nullptr) return 0;
  types_ = types;
  return 1;
}

// The slot i is one of the five that FillCollections walks, 0 to 4. The list is borrowed and read
// again on each change of type, so it has to live as long as the dialog is in use.
int CTarnAnalyzerRuleDlg::SetCollectionsAt(int i, int flag, CTarnCCollectionList* list) {
  if (list == nullptr) return 0;
  collectionFlags_[static_cast<size_t>(i)] = flag;
  collections_[static_cast<size_t>(i)] = list;
  return 1;
}

// Offers the collections that go with one entity type. The type is compared exactly, so callers
// pass it through CTarnUpper first. A type without a slot, or one whose flag is 0, leaves the box
// empty.
void CTarnAnalyzerRuleDlg::FillCollections(const std::string& upperType, bool selectMember) {
  auto* box = ItemAs<QComboBox>(kIdcRuleCollection);
  if (box == nullptr) return;
  for (size_t i = 0; i < 5; ++i) {
    if (upperType != kTarnRuleCollectionTypes[i]) continue;
    if (collectionFlags_[i] == 0 || collections_[i] == nullptr) break;
    collections_[i]->FillComboBox(box);
    SortCombo(box);
    // MatchFixedString ignores case. When selectMember is false or the collection is not among the
    // items, the first item is chosen.
    const int at = selectMember ? box->findText(QString::fromStdString(collection), Qt::MatchFixedString) : -1;
    box->setCurrentIndex(at >= 0 ? at : 0);
    return;
  }
  box->clear();
}

bool CTarnAnalyzerRuleDlg::OnInitDialog() {
  initialising_ = true;
  const bool editing = command_ == kTarnCmdEditProperties;
  // The alter command finds the rule by its name, so the name is fixed while editing; renaming is
  // a command of its own.
  EnableItem(kIdcRuleName, !editing);
  const int ids[11] = {kIdcRuleName,   kIdcRuleEventId, kIdcRuleDescription, kIdcRuleData,
                       kIdcRuleMessage, kIdcRuleWhere,  kIdcRulePerformValue, kIdcRuleSetFor,
                       kIdcRuleSetOf,   kIdcRuleResetFor, kIdcRuleResetOf};
  // The loops below pick edits by their place in ids: 2 is the description, 3 the data, 4 to 6 the
  // message, where and perform value, and 7 to 10 the For and Of fields.
  for (size_t i = 0; i < 11; ++i) nameEdits_[i].SubclassDlgItem(ids[i], this);
  for (size_t i = 7; i < 11; ++i) nameEdits_[i].SetAllowedChars(kTimeAllowed);
  // The data is sent between braces, and the description and message between single quotes,
  // without escaping, so the closing characters are kept out of these edits. The where clause and
  // the perform value take no single quotes either.
  nameEdits_[3].SetExcludedChars("{}");
  for (size_t i : {2u, 4u, 5u, 6u}) nameEdits_[i].SetExcludedChars("'");
  for (int id : {kIdcRuleName, kIdcRuleEventId})
    if (auto* e = ItemAs<QLineEdit>(id)) e->setMaxLength(31);
  if (auto* c = ItemAs<QComboBox>(kIdcRuleCollection); c != nullptr && c->lineEdit() != nullptr)
    c->lineEdit()->setMaxLength(31);

  // The items have to be there before UpdateData(false) below, which selects one by the text of
  // the member; the same goes for the fixed combos that follow.
  if (auto* c = ItemAs<QComboBox>(kIdcRuleType); c != nullptr && types_ != nullptr) {
    for (const std::string& t : *types_) c->addItem(QString::fromStdString(t));
    SortCombo(c);
  }
  for (int id : {kIdcRulePerformUnit, kIdcRuleSetUnit, kIdcRuleResetUnit})
    if (auto* c = ItemAs<QComboBox>(id)) c->addItems({"Seconds", "Minutes", "Hours"});
  for (int id : {kIdcRuleSetTrueFalse, kIdcRuleResetTrueFalse})
    if (auto* c = ItemAs<QComboBox>(id)) c->addItems({"FALSE", "TRUE"});
  for (int id : {kIdcRuleSetKind, kIdcRuleResetKind})
    if (auto* c = ItemAs<QComboBox>(id)) c->addItems({"Occurence", "Time"});

  // The controls take the members (the combos by the first item each text begins).
  UpdateData(false);
  // Comes after UpdateData(false), which leaves the collection combo alone, and before
  // ShowConditionMode, whose UpdateData(true) would otherwise overwrite the collection member from
  // a combo not yet filled.
  FillCollections(CTarnUpper(type), editing);
  // FillCollections falls back to the first item when the rule's collection is not in the list.
  // This call puts the rule's own text back where the combo has an edit to show it.
  if (editing) SelectPrefix(ItemAs<QComboBox>(kIdcRuleCollection), collection);
  ShowConditionMode();
  if (!editing) {
    // Only the controls get these values; the members follow with the next UpdateData(true).
    SetItemText(kIdcRuleSetFor, "1");
    SetItemText(kIdcRuleSetOf, "1");
  } else {
    EnableItem(kIdcRuleType, false);
    // The list is borrowed from the rule being edited, not copied, so ownedList_ stays empty and
    // the parameter tab works on the rule's own list.
    if (editRule_ != nullptr && editRule_->GetHasParms() == "Y" && editRule_->GetParmList() != nullptr) {
      parmList_ = editRule_->GetParmList();
      auto* box = ItemAs<QListWidget>(kIdcRuleParmList);
      parmList_->FillListBox(box);
      if (box != nullptr && box->count() > 0) {
        box->setCurrentRow(0);
        // The notification leads to OnParmSelChange, which makes the first parameter the current
        // one and shows its default.
        PostNotify(kIdcRuleParmList, ControlNotify::kSelChange);
      }
    }
    // A rule that is not editable still opens, with part of its fields locked.
    if (editRule_ != nullptr && editRule_->GetEditable() == 0) LockFixedFields();
  }
  if (auto* tabs = ItemAs<QTabBar>(kIdcRuleTabs)) {
    for (int i = 0; i < 4; ++i)
      if (tabs->insertTab(i, kTabTexts[i]) < 0)
        vzk::ui::MessageBox(this, std::string("Insert Tab ") + kTabTexts[i] + " failed!");
    tabs->setCurrentIndex(0);
  }
  // Needed although the bar is already at the first tab: this hides the controls of the other
  // three.
  ShowTab(kTabDefinition);
  initialising_ = false;
  // OnTypeChange sets modified_ without asking initialising_, so the flag is cleared after
  // everything is filled. Otherwise OK on an untouched dialog could go on to send a command.
  modified_ = 0;
  return true;
}

// Runs in both directions: members take the control texts when saving, controls take the members
// otherwise. A new field has to be added here, or OnOK would not see what was entered.
void CTarnAnalyzerRuleDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcRuleName, ruleName);
  dx.MaxChars(kIdcRuleName, ruleName, 31);
  dx.Text(kIdcRuleEventId, eventId);
  dx.MaxChars(kIdcRuleEventId, eventId, 31);
  dx.Text(kIdcRuleDescription, description);
  dx.Text(kIdcRuleMessage, message);
  dx.Text(kIdcRuleWhere, where);
  dx.Text(kIdcRulePerformValue, performValue);
  dx.Text(kIdcRuleSetFor, cond.setFor);
  dx.Text(kIdcRuleSetOf, cond.setOf);
  dx.Text(kIdcRuleResetFor, cond.resetFor);
  dx.Text(kIdcRuleResetOf, cond.resetOf);
  dx.Text(kIdcRuleData, data);
  dx.Check(kIdcRuleStdRule, stdRule);
  // The three mode buttons count from the first, so the value is 0, 1 or 2, the modes that
  // ParseConditionText gives and BuildCondition expects.
  dx.Radio(kIdcRuleModeStandard, conditionMode);
  struct Combo {
    int id;
    std::string* value;
  };
  const Combo combos[] = {{kIdcRuleType, &type},
                          {kIdcRuleCollection, &collection},
                          {kIdcRulePerformUnit, &performUnit},
                          {kIdcRuleSetTrueFalse, &cond.setTrueFalse},
                          {kIdcRuleSetKind, &cond.setKind},
                          {kIdcRuleSetUnit, &cond.setUnit},
                          {kIdcRuleResetTrueFalse, &cond.resetTrueFalse},
                          {kIdcRuleResetKind, &cond.resetKind},
                          {kIdcRuleResetUnit, &cond.resetUnit}};
  for (const Combo& c : combos) {
    // A failed step ends the exchange, and the combo members not yet reached keep their values.
    if (dx.failed()) return;
    // When loading, items are chosen by prefix, so a stored ORACLE selects Oracle. The collection
    // is left out then because its items depend on the type and are filled later by
    // FillCollections.
    if (dx.saving()) dx.ComboText(c.id, *c.value);
    else if (c.id != kIdcRuleCollection) SelectPrefix(ItemAs<QComboBox>(c.id), *c.value);
  }
  dx.MaxChars(kIdcRuleCollection, collection, 31);
}

// Hides all four groups before showing one, since they share the same area. A tab outside 0 to 3
// is ignored.
void CTarnAnalyzerRuleDlg::ShowTab(int tab) {
  if (tab < 0 || tab > 3) return;
  for (const std::vector<int>& g : groups_)
    for (int id : g) ShowItem(id, false);
  for (int id : groups_[static_cast<size_t>(tab)]) ShowItem(id, true);
  // Refuse can ask for a tab that the bar does not show. Moving the bar may bring its handler back
  // into this method, where the indexes are then equal and the recursion ends.
  if (auto* tabs = ItemAs<QTabBar>(kIdcRuleTabs); tabs != nullptr && tabs->currentIndex() != tab)
    tabs->setCurrentIndex(tab);
  // The whole condition group has just been shown, including fields that the present mode or kind
  // has no use for; this hides them again.
  if (tab == kTabCondition) ShowConditionMode();
}

// Reads the buttons into conditionMode and then sets all three from it, so that exactly one is
// checked. A value other than 1 or 2 shows as Standard.
void CTarnAnalyzerRuleDlg::ShowConditionMode() {
  UpdateData(true);
  CheckButton(kIdcRuleModeStandard, conditionMode != 1 && conditionMode != 2 ? 1 : 0);
  CheckButton(kIdcRuleModeSetDefault, conditionMode == 1 ? 1 : 0);
  CheckButton(kIdcRuleModeSetReset, conditionMode == 2 ? 1 : 0);
  ShowSetRow();
  ShowResetRow();
}

void CTarnAnalyzerRuleDlg::ShowSetRow() {
  // The caller may be a change notification, and the members do not hold the new kind until they
  // are read from the controls.
  UpdateData(true);
  // The group box stands for the whole Condition tab. Without this test, a change made while
  // another tab is up would show fields of this row on top of that tab.
  const bool onTab = !ItemAs<QWidget>(kIdcRuleConditionGroup)->isHidden();
  if (!onTab) return;
  // An occurrence needs the Of and Times controls, a time needs the unit combo, and both use the
  // same place. An unknown kind leaves the row as it is.
  if (cond.setKind == "Occurence" || cond.setKind == "Time") {
    const bool occ = cond.setKind == "Occurence";
    for (int id : {kIdcRuleSetOfLabel, kIdcRuleSetOf, kIdcRuleSetTimes}) ShowItem(id, occ);
    ShowItem(kIdcRuleSetUnit, !occ);
  }
}

void CTarnAnalyzerRuleDlg::ShowResetRow() {
  UpdateData(true);
  const bool onTab = !ItemAs<QWidget>(kIdcRuleConditionGroup)->isHidden();
  if (!onTab) return;
  const std::vector<int> row = IdRange(kIdcRuleResetLabel, kIdcRuleResetUnit);
  // Mode 0 has no reset, so the row and the note are hidden. Mode 1 shows the label with the note
  // in place of the fields, and mode 2 the fields that go with the reset kind.
  const int mode = conditionMode == 1 || conditionMode == 2 ? conditionMode : 0;
  if (mode == 0) {
    for (int id : row) ShowItem(id, false);
    ShowItem(kIdcRuleResetNote, false);
  } else if (mode == 1) {
    for (int id : row) ShowItem(id, id == kIdcRuleResetLabel);
    ShowItem(kIdcRuleResetNote, true);
  } else {
    for (int id : {kIdcRuleResetLabel, kIdcRuleResetTrueFalse, kIdcRuleResetKind, kIdcRuleResetForLabel,
                   kIdcRuleResetFor})
      ShowItem(id, true);
    // Unlike in the set row, an unknown kind hides both the Of controls and the unit here.
    const bool occ = cond.resetKind == "Occurence";
    const bool time = cond.resetKind == "Time";
    for (int id : {kIdcRuleResetOfLabel, kIdcRuleResetOf, kIdcRuleResetTimes}) ShowItem(id, occ);
    ShowItem(kIdcRuleResetUnit, time);
    ShowItem(kIdcRuleResetNote, false);
  }
}

// The collections depend on the entity type, so the combo is filled again on each change.
// UpdateData(true) reads the collection as well, which stays selected if the new type offers it;
// otherwise the first one is taken.
void CTarnAnalyzerRuleDlg::OnTypeChange() {
  modified_ = 1;
  UpdateData(true);
  // The chosen item, or what was typed when it matches none: the combo's edit shows either.
  FillCollections(CTarnUpper(type), true);
}

// The perform interval, the condition, the standard flag and the parameter defaults are not
// locked. The longer texts become read-only rather than disabled, which still lets them be
// selected and scrolled.
void CTarnAnalyzerRuleDlg::LockFixedFields() {
  for (int id : {kIdcRuleName, kIdcRuleType, kIdcRuleEventId, kIdcRuleCollection, kIdcRuleInsertParm,
                 kIdcRuleDeleteParm})
    EnableItem(id, false);
  if (auto* e = ItemAs<QLineEdit>(kIdcRuleDescription)) e->setReadOnly(true);
  for (int id : {kIdcRuleData, kIdcRuleMessage, kIdcRuleWhere})
    if (auto* e = ItemAs<QPlainTextEdit>(id)) e->setReadOnly(true);
}

// ---- parameters ----

void CTarnAnalyzerRuleDlg::OnParmSelChange() {
  auto* box = ItemAs<QListWidget>(kIdcRuleParmList);
  // Parameters are looked up under the context rule's name, so without a context there is nothing
  // to find.
  if (contextRule_ == nullptr) {
    if (box != nullptr) box->clear();
    currentParm_ = nullptr;
    SetItemText(kIdcRuleParmDefault, "");
    return;
  }
  if (parmList_ == nullptr || box == nullptr) return;
  if (box->currentItem() == nullptr) {
    vzk::ui::MessageBeep();
    return;
  }
  // OnInsertParm stores new parameters under the same context name, which is why they are found
  // here even while a new rule is being entered.
  CTarnAnalyzerRuleParm* p = parmList_->Find(contextRule_->GetName(), box->currentItem()->text().toStdString());
  if (p == nullptr) return;
  // Has to come before the text is set: a change notification then finds the default it already
  // knows and does nothing. The other way round, the new text would be written into the parameter
  // selected before.
  currentParm_ = p;
  SetItemText(kIdcRuleParmDefault, p->GetDefVal());
}

// Stores each change straight into the selected parameter, so OnOK has nothing to collect from
// this field. Without a selected parameter the text is ignored.
void CTarnAnalyzerRuleDlg::OnDefaultChange() {
  if (currentParm_ == nullptr) return;
  const std::string text = ItemText(kIdcRuleParmDefault);
  if (text == currentParm_->GetDefVal()) return;
  currentParm_->SetDefVal(text);
  modified_ = 1;
  parmsChanged_ = 1;
}

void CTarnAnalyzerRuleDlg::OnInsertParm() {
  // The first parameter of a rule without a list makes one here. ownedList_ owns it and parmList_
  // points to it until OkInsert or OkEdit hands it to the rule.
  if (parmList_ == nullptr) {
    ownedList_ = std::make_unique<CTarnAnalyzerRuleParmList>(1);
    parmList_ = ownedList_.get();
  }
  const std::string ruleOfParms = contextRule_ != nullptr ? contextRule_->GetName() : std::string();
  CTarnRuleParmDlg dlg(this);
  dlg.SetRuleName(ruleOfParms);
  dlg.SetParmList(parmList_);
  // Only OK with a parameter actually added goes on. A list made just above stays even then; being
  // empty, it counts as no parameters later, when IsEmpty is asked.
  if (dlg.DoModal() != vzk::ui::kIdOk || dlg.GetAdded() == 0) return;
  HTSESS session = contextRule_ != nullptr ? contextRule_->GetSession() : nullptr;
  const intptr_t tag = contextRule_ != nullptr ? contextRule_->GetSessionTag() : 0;
  const int32_t timeout = contextRule_ != nullptr ? contextRule_->GetTimeout() : 0;
  const std::string qor = contextRule_ != nullptr ? contextRule_->GetAQorName() : std::string();
  const std::string agent = contextRule_ != nullptr ? contextRule_->GetAgentName() : std::string();
  // The same upper-case name goes into the parameter and the list box, since OnParmSelChange finds
  // the parameter by the text of the row.
  const std::string name = CTarnUpper(dlg.parmName);
  // The value entered serves as both the default and the current value.
  parmList_->AddSorted(std::make_unique<CTarnAnalyzerRuleParm>(qor, agent, ruleOfParms, name, dlg.defVal, dlg.defVal,
                                                               session, tag, timeout));
  if (auto* box = ItemAs<QListWidget>(kIdcRuleParmList)) {
    box->addItem(QString::fromStdString(name));
    box->sortItems();
    // Sorting may have moved the new row, so it is looked up by its text before it is selected.
    const auto found = box->findItems(QString::fromStdString(name), Qt::MatchExactly);
    if (!found.isEmpty()) box->setCurrentItem(found.front());
    PostNotify(kIdcRuleParmList, ControlNotify::kSelChange);
  }
  modified_ = 1;
  parmsChanged_ = 1;
}

void CTarnAnalyzerRuleDlg::OnDeleteParm() {
  auto* box = ItemAs<QListWidget>(kIdcRuleParmList);
  if (box == nullptr) return;
  if (box->currentItem() == nullptr || box->currentRow() < 0) {
    box->clear();
    currentParm_ = nullptr;
    SetItemText(kIdcRuleParmDefault, "");
    return;
  }
  const std::string name = box->currentItem()->text().toStdString();
  if (vzk::ui::MessageBox(this, "OK to delete " + name + "?", "", vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) !=
          vzk::ui::kIdYes ||
      parmList_ == nullptr)
    return;
  const std::string rule = contextRule_ != nullptr ? contextRule_->GetName() : std::string();
  // The parameter leaves the list but is kept in removed_, so the object is not destroyed at once
  // while the dialog still has a pointer to it.
  if (CTarnAnalyzerRuleParm* p = parmList_->Find(rule, name)) {
    currentParm_ = p;
    if (std::unique_ptr<CTarnAnalyzerRuleParm> taken = parmList_->Remove(*p)) removed_.push_back(std::move(taken));
  }
  const int row = box->currentRow();
  const int count = box->count();
  // The parameter is out of the list: clearing the field below must not change it.
  currentParm_ = nullptr;
  if (count <= 1) {
    box->clear();
    SetItemText(kIdcRuleParmDefault, "");
  } else {
    // takeItem gives the row up without freeing it, hence the delete. The selection stays at the
    // same row unless that was the last: of three rows, removing row 2 leaves two and selects row
    // 1, while removing row 0 selects the new row 0.
    delete box->takeItem(row);
    box->setCurrentRow(row < box->count() ? row : row - 1);
    PostNotify(kIdcRuleParmList, ControlNotify::kSelChange);
  }
  modified_ = 1;
  parmsChanged_ = 1;
}

// ---- the texts ----

std::string CTarnAnalyzerRuleDlg::BuildCondition() const {
  // Mode 2 gives, for example, SET TRUE 3 OF 5 RESET FALSE FOR 10 Minutes, and mode 0 only TRUE 3
  // OF 5, forms that ParseConditionText reads back. A mode outside 0 to 2 gives an empty text.
  std::string t;
  if (conditionMode == 1 || conditionMode == 2) t += "SET ";
  if (conditionMode >= 0 && conditionMode <= 2) t += Part(cond.setTrueFalse, cond.setKind, cond.setFor, cond.setOf, cond.setUnit);
  if (conditionMode == 2)
    t += " RESET " + Part(cond.resetTrueFalse, cond.resetKind, cond.resetFor, cond.resetOf, cond.resetUnit);
  return t;
}

// Compares the dialog's members with the rule, so it has to run before OkEdit copies them over.
// The name is left out because it is fixed in edit mode.
int CTarnAnalyzerRuleDlg::HasChanged(const CTarnAnalyzerRule& r) const {
  if (r.GetDescription() != description || r.GetData() != data || r.GetCollection() != collection ||
      r.GetWhere() != where || r.GetEventID() != eventId || r.GetMessage() != message)
    return 1;
  // The rule holds its type in upper case while the combo may say Oracle, so case makes no
  // difference here.
  if (strcasecmp(r.GetEntType().c_str(), type.c_str()) != 0) return 1;
  // These two are compared as the texts that would be sent. A rule holding TRUE FOR 5 MINUTES is
  // rebuilt as TRUE FOR 5 Minutes and so counts as changed.
  if (r.GetPerform() != BuildPerform() || r.GetCondition() != BuildCondition()) return 1;
  // A borrowed parameter list is changed in place, so comparing it with the rule's would find no
  // difference; the flag tells instead.
  if (parmsChanged_ != 0 || r.GetStdRule() != stdRule) return 1;
  return 0;
}

// A tab of -1 is for the fields above the tabs, which are visible anyway. The result is false in
// each case, so that a check can end with it directly.
bool CTarnAnalyzerRuleDlg::Refuse(int tab, const std::string& text) {
  if (tab >= 0) ShowTab(tab);
  vzk::ui::MessageBox(this, text);
  return false;
}

// Checks that the needed values are present and stops at the first gap; their content is left to
// CheckWholeValues. It reads the members, so UpdateData(true) has to come first.
bool CTarnAnalyzerRuleDlg::Validate() {
  if (ruleName.empty()) return Refuse(-1, "A rule name must be specified");
  if (type.empty()) return Refuse(-1, "An entity type must be specified");
  if (eventId.empty()) return Refuse(-1, "An event ID must be specified");
  if (collection.empty()) return Refuse(-1, "A collection must be specified");
  if (message.empty()) return Refuse(kTabDefinition, "A message must be specified");
  if (where.empty()) return Refuse(kTabDefinition, "A where must be specified");
  if (performValue.empty()) return Refuse(kTabDefinition, "A perform every 'Time Value' must be specified");
  if (performUnit.empty()) return Refuse(kTabDefinition, "A perform every 'Time Unit' must be specified");
  if (conditionMode < 0 || conditionMode > 2) return Refuse(kTabCondition, "A condition option must be specified");
  if (cond.setTrueFalse.empty()) return Refuse(kTabCondition, "Set TRUE / FALSE must be specified");
  if (!IsKnownKind(cond.setKind)) return Refuse(kTabCondition, "Set Occurence / Time must be specified");
  if (cond.setKind == "Occurence") {
    if (cond.setFor.empty()) return Refuse(kTabCondition, "Set 'For' must be specified");
    if (cond.setOf.empty()) return Refuse(kTabCondition, "Set 'Of' must be specified");
  } else {
    if (cond.setFor.empty()) return Refuse(kTabCondition, "Set 'Time Value' must be specified");
    if (cond.setUnit.empty()) return Refuse(kTabCondition, "Set 'Time Unit' must be specified");
  }
  // The reset fields count only in this mode. In the others they are hidden and may stay empty,
  // and BuildCondition leaves them out.
  if (conditionMode == 2) {
    if (cond.resetTrueFalse.empty()) return Refuse(kTabCondition, "Reset TRUE / FALSE must be specified");
    if (!IsKnownKind(cond.resetKind)) return Refuse(kTabCondition, "Reset Occurence / Time must be specified");
    if (cond.resetKind == "Occurence") {
      if (cond.resetFor.empty()) return Refuse(kTabCondition, "Reset 'For' must be specified");
      if (cond.resetOf.empty()) return Refuse(kTabCondition, "Reset 'Of' must be specified");
    } else {
      if (cond.resetFor.empty()) return Refuse(kTabCondition, "Reset 'Time Value' must be specified");
      if (cond.resetUnit.empty()) return Refuse(kTabCondition, "Reset 'Time Unit' must be specified");
    }
  }
  return true;
}

bool CTarnAnalyzerRuleDlg::CheckWholeValues() {
  // In edit mode a value the rule already holds came from the analyzer, not from the
  // operator: only what was typed or pasted here is held to the edits' rules.
  const CTarnAnalyzerRule* r = command_ == kTarnCmdEditProperties ? editRule_ : nullptr;
  // Without a rule being edited nothing counts as kept, so an insert has each of its values
  // checked.
  auto kept = [&](const std::string& v, const std::string& old) { return r != nullptr && v == old; };
  struct Check {
    int tab;
    const char* field;
    const std::string* value;
    std::string old;
    CTarnValueKind kind;
  };
  const std::string none;
  std::vector<Check> checks = {
      {-1, "The rule name", &ruleName, r ? r->GetName() : none, CTarnValueKind::kName},
      {-1, "The event ID", &eventId, r ? r->GetEventID() : none, CTarnValueKind::kName},
      {-1, "The collection", &collection, r ? r->GetCollection() : none, CTarnValueKind::kName},
      {-1, "The description", &description, r ? r->GetDescription() : none, CTarnValueKind::kSingleQuoted},
      {kTabDefinition, "The message", &message, r ? r->GetMessage() : none, CTarnValueKind::kSingleQuoted},
      {kTabDefinition, "The where clause", &where, r ? r->GetWhere() : none, CTarnValueKind::kSingleQuoted},
  };
  // The first value refused brings its tab to the front and ends the check.
  for (const Check& c : checks) {
    if (kept(*c.value, c.old)) continue;
    if (const std::string why = TarnCheckValue({c.field, *c.value, c.kind}); !why.empty()) return Refuse(c.tab, why);
  }
  // The where clause ends at ";": one inside it would start clauses of its own.
  if (!kept(where, r ? r->GetWhere() : none) && where.find(';') != std::string::npos)
    return Refuse(kTabDefinition, "The where clause is not valid: it may not hold ';'.");
  // The interval and the counts go into clauses that end at ";": they keep to their edits'
  // characters.
  std::string oldValue, oldUnit, first;
  // The field holds just the middle word of the perform text, so only that word is compared: 30
  // out of "X 30 Minutes".
  if (r != nullptr) CTarnAnalyzerRule::SplitPerformText(r->GetPerform(), &first, &oldValue, &oldUnit);
  if (!kept(performValue, oldValue)) {
    if (const std::string why = TarnCheckValue({"The perform value", performValue, CTarnValueKind::kSingleQuoted});
        !why.empty())
      return Refuse(kTabDefinition, why);
    if (performValue.find(';') != std::string::npos)
      return Refuse(kTabDefinition, "The perform value is not valid: it may not hold ';'.");
  }
  const std::pair<const char*, const std::string*> counts[] = {{"The Set 'For' value", &cond.setFor},
                                                               {"The Set 'Of' value", &cond.setOf},
                                                               {"The Reset 'For' value", &cond.resetFor},
                                                               {"The Reset 'Of' value", &cond.resetOf}};
  CTarnConditionFields oldCond;
  int32_t oldMode = -1;
  if (r != nullptr) CTarnAnalyzerRule::ParseConditionText(r->GetCondition(), &oldMode, &oldCond);
  // Has to keep the order of counts, since the loop pairs the two by index.
  const std::string* olds[] = {&oldCond.setFor, &oldCond.setOf, &oldCond.resetFor, &oldCond.resetOf};
  for (size_t i = 0; i < 4; ++i) {
    const auto& [field, value] = counts[i];
    if (kept(*value, *olds[i])) continue;
    // An empty value passes, as it has no character to refuse; whether a count may be empty is for
    // Validate to say.
    for (const char ch : *value)
      if (std::string(kTimeAllowed).find(ch) == std::string::npos)
        return Refuse(kTabCondition, std::string(field) +
                                         " is not valid: it may hold only letters, digits, '-', '_' and '@'.");
  }
  if (!kept(data, r ? r->GetData() : none) && data.find_first_of("{}") != std::string::npos)
    return Refuse(kTabData, "The data is not valid: it may not hold '{' or '}'.");
  if (!kept(data, r ? r->GetData() : none))
    if (const std::string why = TarnCheckValue({"The data", data, CTarnValueKind::kBraced}); !why.empty())
      return Refuse(kTabData, why);
  // A default changed in the dialog has already replaced the earlier one in the parameter, so
  // there is no old value to compare with and each default is checked.
  if (parmList_ != nullptr)
    for (int i = 0; i < parmList_->GetCount(); ++i) {
      const CTarnAnalyzerRuleParm* p = parmList_->GetAt(i);
      if (const std::string why =
              TarnCheckValue({"The default value of " + p->GetParmName(), p->GetDefVal(), CTarnValueKind::kBraced});
          !why.empty())
        return Refuse(kTabParms, why);
    }
  return true;
}

// ---- OK ----

void CTarnAnalyzerRuleDlg::OnOK() {
  // Nothing was changed, so the dialog closes without sending a command, for an insert as well.
  if (modified_ == 0) {
    EndDialog(vzk::ui::kIdOk);
    return;
  }
  // The order counts, since both checks read the members that UpdateData fills. When one of the
  // three fails, the dialog stays open with the input in place.
  if (!UpdateData(true) || !Validate() || !CheckWholeValues()) return;
  if (command_ == kTarnCmdInsert) {
    if (contextRule_ == nullptr || contextRule_->GetTCTree() == nullptr) return;
    // Tested before OkInsert, which looks the type up again and uses the numbers without asking
    // whether it was found. ALL is accepted here, unlike in RenameOrCopy.
    uint16_t bitmapId = 0;
    int pair = 0;
    if (!TarnRuleBitmap(type, stdRule, true, &bitmapId, &pair)) return;
    OkInsert();
  } else {
    OkEdit();
  }
  modified_ = 0;
  EndDialog(vzk::ui::kIdOk);
}

// Builds the complete rule, sends it, and puts it into the context rule's list only when the
// server has created it.
void CTarnAnalyzerRuleDlg::OkInsert() {
  uint16_t bitmapId = 0;
  int pair = 0;
  TarnRuleBitmap(type, stdRule, true, &bitmapId, &pair);
  // Session, timeout, tree, QOR and agent come from the context rule, so the new rule goes to the
  // same place; the definition comes from the dialog.
  CTarnAnalyzerRule& ctx = *contextRule_;
  const std::string hasParms = parmList_ != nullptr && !parmList_->IsEmpty() ? "Y" : "N";
  auto rule = std::make_unique<CTarnAnalyzerRule>(ruleName, bitmapId, bitmapId, kTarnRuleMenu, ctx.GetSession(),
                                                  ctx.GetSessionTag(), ctx.GetTimeout(), ctx.GetTCTree(), nullptr,
                                                  ctx.GetUserData(), ctx.GetAQorName(), ctx.GetAgentName(),
                                                  description, hasParms, 0, 0, pair);
  // Only a pointer: the local rule owns the object until AddItem takes it, so the paths below that
  // let the object go also clear editRule_.
  editRule_ = rule.get();
  rule->SetData(data);
  rule->SetEntType(type);
  rule->SetCollection(collection);
  rule->SetWhere(where);
  rule->SetPerform(BuildPerform());
  rule->SetCondition(BuildCondition());
  rule->SetEventID(eventId);
  rule->SetMessage(message);
  // A list of the rule being edited elsewhere stays there; one made here goes with the rule.
  if (ownedList_ != nullptr) rule->SetParmList(std::move(ownedList_));
  rule->SetEditable(1);
  rule->SetStdRule(stdRule);
  // The command is built from the rule's members and list, so all of them had to be set before. On
  // failure the list is taken back before the rule is destroyed; otherwise parmList_ would point
  // to freed memory.
  if (rule->CreateOnServer() == 0) {
    // The list made here stays the dialog's, and goes with it.
    ownedList_ = rule->TakeParmList();
    parmList_ = ownedList_.get();
    editRule_ = nullptr;
    return;
  }
  parmList_ = rule->GetParmList();
  // Has to come before AddItem, since the local pointer is empty after the move.
  rule->SetRuleDisplay(180);
  if (CTarnCTreeItemList* owner = ctx.GetOwnerList()) {
    owner->AddItem(std::move(rule), 1, 1);
  } else {
    // Nothing keeps the rule: it goes with this scope, and so does its list.
    editRule_ = nullptr;
    parmList_ = nullptr;
  }
}

// AlterOnServer builds its command from the rule's members, so they take the new values before it
// is sent. The old ones are saved first and put back when the command fails.
void CTarnAnalyzerRuleDlg::OkEdit() {
  CTarnAnalyzerRule* r = editRule_;
  if (r == nullptr) return;
  const std::string oldDescription = r->GetDescription(), oldData = r->GetData(), oldType = r->GetEntType(),
                    oldParms = r->GetHasParms(), oldCollection = r->GetCollection(), oldWhere = r->GetWhere(),
                    oldPerform = r->GetPerform(), oldCondition = r->GetCondition(), oldEventId = r->GetEventID(),
                    oldMessage = r->GetMessage();
  const int32_t oldStdRule = r->GetStdRule();
  // Input may have been changed and then changed back; nothing is sent in that case.
  if (HasChanged(*r) == 0) return;
  r->SetDescription(description);
  r->SetData(data);
  r->SetEntType(type);
  r->SetHasParms(parmList_ != nullptr && !parmList_->IsEmpty() ? "Y" : "N");
  r->SetCollection(collection);
  r->SetWhere(where);
  r->SetPerform(BuildPerform());
  r->SetCondition(BuildCondition());
  r->SetEventID(eventId);
  r->SetMessage(message);
  // Noted now because ownedList_ is empty after the move, and the undo below has to know whether
  // the list changed hands.
  const bool handedList = ownedList_ != nullptr;
  std::unique_ptr<CTarnAnalyzerRuleParmList> previous;
  if (handedList) {
    // Taken out first, since SetParmList would destroy it. It is held here until the server has
    // answered and goes with this scope on success.
    previous = r->TakeParmList();
    r->SetParmList(std::move(ownedList_));
  }
  r->SetStdRule(stdRule);
  if (r->AlterOnServer() != 0) return;
  r->SetDescription(oldDescription);
  r->SetData(oldData);
  r->SetEntType(oldType);
  r->SetHasParms(oldParms);
  r->SetCollection(oldCollection);
  r->SetWhere(oldWhere);
  r->SetPerform(oldPerform);
  r->SetCondition(oldCondition);
  r->SetEventID(oldEventId);
  r->SetMessage(oldMessage);
  r->SetStdRule(oldStdRule);
  if (handedList) {
    // The dialog's list has to come out before the previous one goes in; SetParmList would
    // otherwise destroy it while parmList_ still points to it.
    ownedList_ = r->TakeParmList();
    parmList_ = ownedList_.get();
    r->SetParmList(std::move(previous));
  }
}
