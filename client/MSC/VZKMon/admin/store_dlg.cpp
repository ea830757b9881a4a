/*
 * Shows the properties of a repository store, and creates or alters the store when OK is pressed.
 * The setters must run before the dialog opens, since command_, store_, source_ and collections_
 * decide which controls are live and what OnOK does. OnOK reads the controls into the members,
 * checks them, then calls Insert() for a new store modelled on source_, or Edit() for changes to
 * store_. Text members carry the amounts and units; retain becomes a number just before it is
 * sent.
 */
#include "vzkmon/store_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <cstdlib>
#include <memory>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/collection_list.h"
#include "vzkmon/entity_repository_store.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// Each word starts with a different letter, so a shortened unit such as "min" finds its own entry
// through SelectByPrefix.
constexpr const char* kUnits[] = {"Seconds", "Minutes", "Hours", "Days"};
constexpr int kUnitLists[] = {kIdcStoreRefreshUnit, kIdcStorePartitionUnit, kIdcStoreOverdueUnit};
// OnInitDialog pairs these ids by position with its array of range edits, so both must keep the
// same order.
constexpr int kAmountEdits[] = {kIdcStoreRefresh, kIdcStorePartition, kIdcStoreRetain, kIdcStoreOverdue};

vzk::ui::DialogDef StoreTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnStoreDlgTemplate;
  d.caption = "Store";
  d.cx = 252;
  d.cy = 226;
  // Rows are placed at y, which then moves on, so a new row can be put in between without
  // renumbering the ones below it.
  constexpr int kLabelX = 7, kLabelW = 72, kFieldX = 84, kRow = 16;
  const uint32_t scroll = vzk::ui::kStyleAutoHScroll;
  int y = 8;
  auto label = [&](int id, const char* text) {
    d.controls.push_back({id, ControlKind::kStatic, text, kLabelX, y + 2, kLabelW, 8});
  };
  // An amount row takes 18 units, two more than a plain one, and unitId 0 leaves out the unit
  // list; Retain uses that because it counts partitions, not time.
  auto amount = [&](int labelId, const char* text, int editId, int unitId) {
    label(labelId, text);
    d.controls.push_back({editId, ControlKind::kEdit, "", kFieldX, y, 44, 14, vzk::ui::kStyleVScroll});
    if (unitId != 0)
      d.controls.push_back({unitId, ControlKind::kComboBox, "", kFieldX + 50, y, 60, 70, vzk::ui::kStyleDropDownList});
    y += kRow + 2;
  };
  label(kIdcStoreServerLabel, "Server:");
  d.controls.push_back({kIdcStoreServer, ControlKind::kEdit, "", kFieldX, y, 110, 12, scroll | vzk::ui::kStyleDisabled});
  y += kRow;
  label(kIdcStoreEntityLabel, "Entity:");
  d.controls.push_back({kIdcStoreEntity, ControlKind::kEdit, "", kFieldX, y, 110, 12, scroll | vzk::ui::kStyleDisabled});
  y += kRow;
  label(kIdcStoreNameLabel, "Name:");
  d.controls.push_back({kIdcStoreName, ControlKind::kEdit, "", kFieldX, y, 110, 12, scroll});
  y += kRow;
  label(kIdcStoreCollectionLabel, "Collection:");
  d.controls.push_back({kIdcStoreCollection, ControlKind::kComboBox, "", kFieldX, y, 110, 90, vzk::ui::kStyleSort});
  y += kRow;
  label(kIdcStorePathLabel, "Path:");
  d.controls.push_back({kIdcStorePath, ControlKind::kEdit, "", kFieldX, y, 160, 12, scroll | vzk::ui::kStyleDisabled});
  y += kRow;
  amount(kIdcStoreRefreshLabel, "Refresh every:", kIdcStoreRefresh, kIdcStoreRefreshUnit);
  amount(kIdcStorePartitionLabel, "Partition every:", kIdcStorePartition, kIdcStorePartitionUnit);
  // Placed before the Retain row is added, because amount() moves y on and the word would then
  // stand one row too low.
  d.controls.push_back({kIdcStorePartitionsLabel, ControlKind::kStatic, "Partitions.", kFieldX + 50, y + 3, 60, 8});
  amount(kIdcStoreRetainLabel, "Retain:", kIdcStoreRetain, 0);
  amount(kIdcStoreOverdueLabel, "Overdue Timeout:", kIdcStoreOverdue, kIdcStoreOverdueUnit);
  d.controls.push_back(
      {kIdcStoreAutoStartLabel, ControlKind::kStatic, "AutoStart store with repository agent?", kLabelX, y + 2, 140, 8});
  d.controls.push_back({kIdcStoreAutoStartYes, ControlKind::kRadioButton, "Yes", 154, y, 34, 12, vzk::ui::kStyleGroup});
  d.controls.push_back({kIdcStoreAutoStartNo, ControlKind::kRadioButton, "No", 194, y, 34, 12});
  y += kRow;
  label(kIdcStoreStatusLabel, "Status:");
  d.controls.push_back({kIdcStoreStatus, ControlKind::kStatic, "", kFieldX, y + 2, 160, 8});
  y += kRow - 4;
  label(kIdcStoreLastCollectLabel, "Last Collection:");
  d.controls.push_back({kIdcStoreLastCollect, ControlKind::kStatic, "", kFieldX, y + 2, 160, 8});
  y += kRow + 4;
  d.controls.push_back({vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 70, y, 50, 14});
  d.controls.push_back({vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 132, y, 50, 14});
  // Replaces the height set at the top by the real one: y ends at 208 here, which gives 230.
  d.cy = y + 22;
  return d;
}

// Selects the first item that starts with text, without regard to case.
void SelectByPrefix(QComboBox* box, const std::string& text) {
  if (box == nullptr) return;
  // The empty text is handled apart, since it is a prefix of every item and would select the first
  // one. A text that matches nothing gives -1, which clears the selection.
  box->setCurrentIndex(text.empty() ? -1 : box->findText(QString::fromStdString(text), Qt::MatchStartsWith));
}

}  // namespace

CTarnStoreDlg::CTarnStoreDlg(QWidget* parent) : vzk::ui::Dialog(StoreTable(), parent) {
  for (const int id : {int{kIdcStoreServer}, int{kIdcStoreEntity}, int{kIdcStoreName}, int{kIdcStorePath},
                       int{kIdcStoreRefresh}, int{kIdcStorePartition}, int{kIdcStoreRetain}, int{kIdcStoreOverdue},
                       int{kIdcStoreCollection}})
    OnNotify(id, vzk::ui::ControlNotify::kChanged, [this] { MarkChanged(); });
  // The collection box is in both loops because its text can be typed as well as picked.
  for (const int id : {int{kIdcStoreCollection}, int{kIdcStoreRefreshUnit}, int{kIdcStorePartitionUnit},
                       int{kIdcStoreOverdueUnit}})
    OnNotify(id, vzk::ui::ControlNotify::kSelChange, [this] { MarkChanged(); });
  for (const int id : {int{kIdcStoreAutoStartYes}, int{kIdcStoreAutoStartNo}})
    OnNotify(id, vzk::ui::ControlNotify::kClicked, [this] { MarkChanged(); });
}

int CTarnStoreDlg::SetCommand(uint32_t command) {
  command_ = command;
  return 1;
}
int CTarnStoreDlg::SetStore(CTarnEntityRepositoryStore* store) {
  store_ = store;
  return 1;
}
int CTarnStoreDlg::SetSourceStore(CTarnEntityRepositoryStore* store) {
  source_ = store;
  return 1;
}
// A null list is refused with 0 and leaves the earlier list and load result in place.
int CTarnStoreDlg::SetCollectionList(int32_t loadResult, CTarnCCollectionList* list) {
  if (list == nullptr) return 0;
  loadResult_ = loadResult;
  collections_ = list;
  return 1;
}

void CTarnStoreDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcStoreName, name);
  dx.Text(kIdcStoreServer, server);
  dx.Text(kIdcStoreEntity, entity);
  dx.ComboText(kIdcStoreCollection, collection);
  dx.Text(kIdcStorePath, path);
  dx.Text(kIdcStoreRefresh, refreshValue);
  dx.Text(kIdcStorePartition, partitionValue);
  dx.Text(kIdcStoreRetain, retain);
  // autoStart is the index inside the radio group: 0 for Yes, 1 for No. Insert() and Edit() turn
  // it round, so 0 becomes enabled = 1.
  dx.Radio(kIdcStoreAutoStartYes, autoStart);
  dx.Text(kIdcStoreLastCollect, lastCollection);
  dx.Text(kIdcStoreOverdue, overdueValue);
  dx.Text(kIdcStoreStatus, status);
  // The unit lists are set by prefix in OnInitDialog; here they are only read.
  if (dx.saving()) {
    dx.ComboText(kIdcStoreRefreshUnit, refreshUnit);
    dx.ComboText(kIdcStorePartitionUnit, partitionUnit);
    dx.ComboText(kIdcStoreOverdueUnit, overdueUnit);
  }
}

bool CTarnStoreDlg::OnInitDialog() {
  EnableItem(kIdcStoreServer, false);
  EnableItem(kIdcStoreEntity, false);
  if (command_ == kTarnCmdInsert) {
    for (const int id : {int{kIdcStoreStatusLabel}, int{kIdcStoreStatus}, int{kIdcStoreLastCollectLabel},
                         int{kIdcStoreLastCollect}})
      ShowItem(id, false);
  } else {
    // Edit() does not carry a name over, so the field is locked for commands other than insert.
    EnableItem(kIdcStoreName, false);
  }
  nameEdit_.SubclassDlgItem(kIdcStoreName, this);
  auto* box = ItemAs<QComboBox>(kIdcStoreCollection);
  if (box != nullptr && box->lineEdit() != nullptr) collectionEdit_.Attach(box->lineEdit());
  CTarnRangeEdit* ranges[] = {&refreshEdit_, &partitionEdit_, &retainEdit_, &overdueEdit_};
  for (size_t i = 0; i < 4; ++i)
    if (ranges[i]->Attach(kAmountEdits[i], this, true)) ranges[i]->SetRange(0, 2147483647);
  for (const int id : {int{kIdcStoreServer}, int{kIdcStoreEntity}, int{kIdcStoreName}})
    if (auto* e = ItemAs<QLineEdit>(id)) e->setMaxLength(31);
  if (box != nullptr && box->lineEdit() != nullptr) box->lineEdit()->setMaxLength(31);
  if (auto* e = ItemAs<QLineEdit>(kIdcStorePath)) e->setMaxLength(127);
  // Eight digits allow at most 99999999, which fits the int32_t that retain is converted to.
  for (const int id : kAmountEdits)
    if (auto* e = ItemAs<QLineEdit>(id)) e->setMaxLength(8);
  if (collections_ != nullptr && box != nullptr) {
    collections_->FillComboBox(box);
    // The whole name must match here; an unknown collection gives -1 and no selection.
    if (command_ == kTarnCmdEditProperties) box->setCurrentIndex(box->findText(QString::fromStdString(collection)));
  }
  const std::string* units[] = {&refreshUnit, &partitionUnit, &overdueUnit};
  for (size_t i = 0; i < 3; ++i) {
    auto* list = ItemAs<QComboBox>(kUnitLists[i]);
    if (list == nullptr) continue;
    list->clear();
    for (const char* u : kUnits) list->addItem(u);
    SelectByPrefix(list, *units[i]);
  }
  // The base class runs last, when the unit lists are filled and the limits are in place.
  const bool ok = vzk::ui::Dialog::OnInitDialog();
  // Filling the controls counts as a change.
  changed_ = 1;
  return ok;
}

void CTarnStoreDlg::OnOK() {
  if (changed_ == 0) {
    EndDialog(vzk::ui::kIdOk);
    return;
  }
  if (!UpdateData(true)) return;
  const char* missing = server.empty()       ? "A server must be specified"
                        : entity.empty()     ? "An entity must be specified"
                        : name.empty()       ? "A name must be specified"
                        : collection.empty() ? "A collection must be specified"
                                             : nullptr;
  if (missing != nullptr) {
    TarnShowFailure(this, missing);
    return;
  }
  // These values serve the check alone; retain goes along as text, so it can be judged before
  // Insert() or Edit() converts it.
  CTarnStoreValues v;
  v.collection = collection;
  v.path = path;
  v.refreshValue = refreshValue;
  v.refreshUnit = refreshUnit;
  v.partitionValue = partitionValue;
  v.partitionUnit = partitionUnit;
  v.overdueValue = overdueValue;
  v.overdueUnit = overdueUnit;
  // Refused here, with the dialog open, rather than sent in a command the agent would misread.
  if (const std::string why = TarnStoreRefusal(server, entity, name, v, retain); !why.empty()) {
    TarnShowFailure(this, why);
    return;
  }
  if (command_ == kTarnCmdInsert) {
    // Insert() uses the source and its tree without testing them, so this check has to come first.
    if (source_ == nullptr || source_->GetTCTree() == nullptr) return;
    Insert();
  } else if (command_ == kTarnCmdEditProperties) {
    Edit();
  }
  changed_ = 0;
  EndDialog(vzk::ui::kIdOk);
}

void CTarnStoreDlg::Insert() {
  CTarnTCTree* tree = source_->GetTCTree();
  const CTarnStoreValues& from = source_->GetValues();
  CTarnStoreValues v;
  v.collection = collection;
  v.path = path;
  v.refreshValue = refreshValue;
  v.refreshUnit = refreshUnit;
  v.partitionValue = partitionValue;
  v.partitionUnit = partitionUnit;
  v.retain = static_cast<int32_t>(std::strtol(retain.c_str(), nullptr, 10));
  v.enabled = autoStart == 0 ? 1 : 0;
  v.keepOpen = 1;
  v.overdueValue = overdueValue;
  v.overdueUnit = overdueUnit;
  // The attributes have no control in the dialog and are taken over from the source store.
  v.entityAttributes = from.entityAttributes;
  // The unique_ptr owns the new store until AddItem takes it, so a refusal by the server or a
  // missing owner list frees it on return.
  auto store = std::make_unique<CTarnEntityRepositoryStore>(
      name, kTarnStoreBitmapA, kTarnStoreBitmapB, kTarnStoreMenuId, source_->GetSession(), source_->GetSessionTag(),
      source_->GetTimeout(), tree, nullptr, source_->GetAgentQorName(), source_->GetAgentName(),
      source_->GetServerName(), source_->GetEntityName(), source_->GetEntityType(), source_->GetEntityVersion(), v,
      tree->GetBitmapIndex(kTarnStoreTreeKind, 0));
  if (store->CreateOnServer() == 0) return;
  store->ShowAsNode();
  CTarnCTreeItemList* list = source_->GetOwnerList();
  if (list == nullptr) return;
  // Kept before the move, which leaves store empty; store_ then points at an item handed to the
  // list.
  CTarnEntityRepositoryStore* made = store.get();
  list->AddItem(std::move(store), 1, 0);
  store_ = made;
}

void CTarnStoreDlg::Edit() {
  if (store_ == nullptr) return;
  // A copy is needed, since SetValues below changes the store and a failed alter puts these values
  // back.
  const CTarnStoreValues old = store_->GetValues();
  // Starting from the old values keeps what the dialog does not show, such as entityAttributes.
  CTarnStoreValues v = old;
  v.collection = collection;
  v.path = path;
  v.refreshValue = refreshValue;
  v.refreshUnit = refreshUnit;
  v.partitionValue = partitionValue;
  v.partitionUnit = partitionUnit;
  v.retain = static_cast<int32_t>(std::strtol(retain.c_str(), nullptr, 10));
  v.enabled = autoStart == 0 ? 1 : 0;
  v.overdueValue = overdueValue;
  v.overdueUnit = overdueUnit;
  // An untouched dialog also gets here, because OnInitDialog sets changed_ to 1; equal values then
  // send nothing.
  if (v == old) return;
  // AlterOnServer takes no values as arguments, so the store must hold the new ones before the
  // call.
  store_->SetValues(v);
  if (store_->AlterOnServer() == 0) store_->SetValues(old);
}
