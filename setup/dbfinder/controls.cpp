#include "dbfinder/controls.h"

#include <QProgressBar>

#include "dbfinder/entity_name_edit.h"
#include "dbfinder/ip_address_ctrl.h"
#include "dbfinder/page_label.h"
#include "dbfinder/transparent_bitmap.h"

namespace dbfinder {

void RegisterControls() {
  using vzk::ui::ControlDef;
  vzk::ui::RegisterControlClass(kPageLabelClass, [](QWidget* parent, const ControlDef& d) -> QWidget* {
    auto* l = new CPageLabel(QString::fromUtf8(d.text), parent);
    return l;
  });
  vzk::ui::RegisterControlClass(kTransparentBitmapClass,
                                [](QWidget* parent, const ControlDef&) -> QWidget* { return new CTransparentBitmap(parent); });
  vzk::ui::RegisterControlClass(kEntityNameEditClass,
                                [](QWidget* parent, const ControlDef&) -> QWidget* { return new CEntityNameEdit(parent); });
  vzk::ui::RegisterControlClass(kIpAddressClass,
                                [](QWidget* parent, const ControlDef&) -> QWidget* { return new CIpAddressCtrl(parent); });
  vzk::ui::RegisterControlClass(kProgressClass, [](QWidget* parent, const ControlDef&) -> QWidget* {
    auto* p = new QProgressBar(parent);
    p->setTextVisible(false);
    return p;
  });
}

vzk::ui::ControlDef ProgressBar(int id, int x, int y, int cx, int cy, uint32_t style) {
  return vzk::ui::ControlDef::Custom(id, kProgressClass, x, y, cx, cy, 0, style);
}

}  // namespace dbfinder
