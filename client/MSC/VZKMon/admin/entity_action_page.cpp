#include "vzkmon/entity_action_page.h"

#include <QHeaderView>

#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/entity_action_dlg.h"
#include "vzkmon/tarn_ent.h"

VZK_IMPLEMENT_DYNAMIC(CTarnEntityActionPage, CTarnPropertyPage)

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef ActionPageTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnEntityActionPageTemplate;
  d.caption = "Actions";
  d.cx = 300;
  d.cy = 166;
  // The list is wide enough for its three columns side by side.
  d.controls = {
      {kIdcActionList, ControlKind::kStatic, "ActionList", 7, 7, 286, 130, vzk::ui::kStyleHidden},
      {kIdcActionCreate, ControlKind::kPushButton, "&Create", 7, 145, 52, 14},
      {kIdcActionEdit, ControlKind::kPushButton, "&Edit", 65, 145, 52, 14},
      {kIdcActionDelete, ControlKind::kPushButton, "Delete", 123, 145, 52, 14},
      {kIdcActionExecute, ControlKind::kPushButton, "E&xecute", 181, 145, 52, 14},
      {kIdcActionRefresh, ControlKind::kPushButton, "Refresh &List", 239, 145, 54, 14},
  };
  return d;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CTarnEntityActionPage::CTarnEntityActionPage() : CTarnEntityActionPage(nullptr) {}

CTarnEntityActionPage::CTarnEntityActionPage(CTarnCEnt* entity)
    : CTarnPropertyPage(ActionPageTable()), entity_(entity) {
  OnCommand(kIdcActionCreate, [this] { OnCreate(); });
  OnCommand(kIdcActionEdit, [this] { OnEdit(); });
  OnCommand(kIdcActionDelete, [this] { OnDelete(); });
  OnCommand(kIdcActionExecute, [this] { OnExecute(); });
  OnCommand(kIdcActionRefresh, [this] { OnRefresh(); });
}

CTarnEntityActionPage::~CTarnEntityActionPage() = default;

bool CTarnEntityActionPage::OnInitDialog() {
  CTarnPropertyPage::OnInitDialog();
  EnableActionButtons(false);
  if (list_ == nullptr) {
    // In place of the hidden placeholder, as a report of three centred columns.
    QWidget* placeholder = Item(kIdcActionList);
    list_ = new QTreeWidget(this);  // the page owns it
    list_->setObjectName("ActionList");
    if (placeholder != nullptr) list_->setGeometry(placeholder->geometry());
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setColumnCount(3);
    list_->setHeaderLabels({"Name", "Type", "Description"});
    list_->header()->setDefaultAlignment(Qt::AlignCenter);
    const int widths[] = {200, 80, 200};
    for (int i = 0; i < 3; ++i) list_->setColumnWidth(i, widths[i]);
    list_->show();
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnListClick(); });
  }
  if (entity_ != nullptr) {
    entity_->ListActions(1);
    FillList();
  }
  return true;
}

void CTarnEntityActionPage::FillList() {
  if (list_ == nullptr) return;
  list_->clear();
  if (entity_ == nullptr) return;
  for (int i = 0; i < entity_->GetActionCount(); ++i) {
    const CTarnEntityAction* a = entity_->GetAction(i);
    auto* row = new QTreeWidgetItem(list_, {Q(a->name), Q(a->type), Q(a->description)});
    row->setData(0, Qt::UserRole, i);
  }
  EnableActionButtons(false);
}

void CTarnEntityActionPage::EnableActionButtons(bool enable) {
  for (const int id : {kIdcActionEdit, kIdcActionDelete, kIdcActionExecute}) EnableItem(id, enable);
}

int CTarnEntityActionPage::GetSelectedIndex() const {
  if (list_ == nullptr) return -1;
  const QList<QTreeWidgetItem*> s = list_->selectedItems();
  return s.isEmpty() ? -1 : list_->indexOfTopLevelItem(s.front());
}

void CTarnEntityActionPage::OnListClick() {
  const int i = GetSelectedIndex();
  EnableActionButtons(entity_ != nullptr && i >= 0 && i < entity_->GetActionCount());
}

void CTarnEntityActionPage::OnExecute() {
  const int i = GetSelectedIndex();
  if (entity_ != nullptr && i >= 0 && i < entity_->GetActionCount()) entity_->ExecuteAction(i);
}

void CTarnEntityActionPage::OnEdit() {
  const int i = GetSelectedIndex();
  if (entity_ == nullptr || entity_->GetAction(i) == nullptr) return;
  CTarnEntityAction record = *entity_->GetAction(i);
  CTarnEntityActionDlg dlg(&record, this);
  if (dlg.DoModal() != vzk::ui::kIdOk) return;
  CTarnEntityAction changed = record;
  if (!dlg.name.empty()) changed.name = dlg.name;
  if (!dlg.type.empty()) changed.type = dlg.type;
  changed.startVersion = dlg.startVersion;
  changed.endVersion = dlg.endVersion;
  changed.description = dlg.description;
  if (!dlg.definition.empty()) changed.definition = dlg.definition;
  if (changed.name == record.name && changed.type == record.type && changed.startVersion == record.startVersion &&
      changed.endVersion == record.endVersion && changed.description == record.description &&
      changed.definition == record.definition)
    return;
  entity_->CreateAction(&changed, 1);
  entity_->ListActions(1);
  FillList();
}

void CTarnEntityActionPage::OnCreate() {
  if (entity_ == nullptr) return;
  CTarnEntityActionDlg dlg(this);
  if (const CTarnEntityAction* from = entity_->GetAction(GetSelectedIndex())) {
    dlg.type = from->type;
    dlg.startVersion = from->startVersion;
    dlg.endVersion = from->endVersion;
    dlg.definition = from->definition;
  }
  if (dlg.DoModal() != vzk::ui::kIdOk) return;
  const CTarnEntityAction record{dlg.name, dlg.description, dlg.startVersion, dlg.endVersion, dlg.type,
                                 dlg.definition};
  entity_->CreateAction(&record, 0);
  entity_->ListActions(1);
  FillList();
}

void CTarnEntityActionPage::OnDelete() {
  if (vzk::ui::MessageBox(this, kTarnDeleteActionQuestion, "Delete Entity Action", vzk::ui::kMbOkCancel) !=
      vzk::ui::kIdOk)
    return;
  if (entity_ == nullptr) return;
  const CTarnEntityAction* a = entity_->GetAction(GetSelectedIndex());
  if (a == nullptr) return;
  const CTarnEntityAction record = *a;
  entity_->DeleteAction(&record);
  entity_->ListActions(1);
  FillList();
}

void CTarnEntityActionPage::OnRefresh() {
  if (entity_ == nullptr) return;
  // The rows stay when the entity now answers with none.
  if (entity_->ListActions(1) != 0) FillList();
}
