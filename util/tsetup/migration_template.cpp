// The migration page: a report list of each product's installations, the two chosen
// folders, a status line and the wizard buttons.
#include <QHeaderView>
#include <QTreeWidget>

#include "migration.h"
#include "page_frame.h"
#include "templates.h"

namespace tsetup {
namespace {

// A report list: rows of columns under a header, one row chosen at a time.
void RegisterListView() {
  vzk::ui::RegisterControlClass(kListViewClass, [](QWidget* parent, const vzk::ui::ControlDef&) -> QWidget* {
    auto* t = new QTreeWidget(parent);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return t;
  });
}

}  // namespace

vzk::ui::DialogDef MigrationTemplate() {
  using vzk::ui::ControlDef;
  using vzk::ui::ControlKind;
  RegisterListView();
  constexpr uint32_t kPathStyle = vzk::ui::kStyleReadOnly | vzk::ui::kStyleAutoHScroll;
  vzk::ui::DialogDef d;
  d.id = kMigrationTemplateId;
  d.caption = "QEL to Varnosk Data/Configuration Migration";
  d.cx = 340;
  d.cy = 226;
  d.controls = {
      ControlDef(kMigQelLabel, ControlKind::kStatic, "Quelvane (QEL) Installation:", 10, 7, 150, 9),
      ControlDef(kMigQelHint, ControlKind::kStatic, "select one item from the list below...", 165, 7, 165, 9),
      ControlDef::Custom(kMigQelList, kListViewClass, 10, 18, 320, 52, 0),
      ControlDef(kMigVarnLabel, ControlKind::kStatic, "Varnosk Installation: ", 10, 76, 150, 9),
      ControlDef(kMigVarnHint, ControlKind::kStatic, "select one item from the list below...", 165, 76, 165, 9),
      ControlDef::Custom(kMigVarnList, kListViewClass, 10, 87, 320, 52, 0),
      ControlDef(kMigFromLabel, ControlKind::kStatic, "Migrating from:", 10, 147, 60, 9),
      ControlDef(kMigFromPath, ControlKind::kEdit, "", 72, 145, 258, 13, kPathStyle),
      ControlDef(kMigToLabel, ControlKind::kStatic, "to:", 10, 163, 60, 9),
      ControlDef(kMigToPath, ControlKind::kEdit, "", 72, 161, 258, 13, kPathStyle),
      ControlDef(kMigStatusLabel, ControlKind::kStatic, "Status:", 10, 181, 60, 9),
      ControlDef(kMigStatus, ControlKind::kStatic, "", 72, 179, 258, 12),
      ControlDef(kCmdBack, ControlKind::kPushButton, "< &Back", 170, 204, 50, 14),
      ControlDef(kCmdNext, ControlKind::kDefPushButton, "&Next >", 220, 204, 50, 14),
      ControlDef(kCmdCancel, ControlKind::kPushButton, "Cancel", 280, 204, 50, 14),
  };
  return d;
}

}  // namespace tsetup
