#include "vzk/dialogs/dyndlg_dialog.h"

#include <QLabel>
#include <QPointer>
#include <memory>

#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzk/ui/timer.h"

namespace tdyndlg {

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

uint32_t EditStyle(const Field& f) {
  uint32_t style = f.password ? uint32_t{vzk::ui::kStylePassword} : 0u;
  if (f.readOnly) return style | vzk::ui::kStyleReadOnly | vzk::ui::kStyleNoTabStop;
  // Only fields given a style take part in the tab order.
  return style | (f.styled ? uint32_t{vzk::ui::kStyleAutoHScroll} : uint32_t{vzk::ui::kStyleNoTabStop});
}

}  // namespace

vzk::ui::DialogDef DialogDefOf(const Template& t, const Layout& l) {
  vzk::ui::DialogDef d;
  d.caption = l.caption;
  d.cx = l.cx;
  d.cy = l.cy;
  for (const LaidControl& c : l.controls) {
    ControlDef def(c.id, ControlKind::kStatic, c.text, c.x, c.y, c.cx, c.cy);
    switch (c.role) {
      case ControlRole::kDescription:
      case ControlRole::kStatusLine:
        def.style = vzk::ui::kStyleCenter;
        break;
      case ControlRole::kLabel:
        def.style = vzk::ui::kStyleRight;
        break;
      case ControlRole::kEdit:
        def.kind = ControlKind::kEdit;
        def.style = EditStyle(t.fields[static_cast<size_t>(c.field)]);
        break;
      case ControlRole::kButton:
        def.kind = c.defaultButton ? ControlKind::kDefPushButton : ControlKind::kPushButton;
        break;
    }
    d.controls.push_back(std::move(def));
  }
  return d;
}

DynDialog::DynDialog(const tdyndlg::Template& t, QWidget* owner)
    : vzk::ui::Dialog(DialogDefOf(t, LayOut(t)), owner), template_(t), fields_(t.fields), owner_(owner) {
  // Texts come from other programs: never read as rich text.
  for (QLabel* label : findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  vzk::ui::SetMessageHandler(this, kMsgStartTimeout, [this](intptr_t, intptr_t) {
    StartTimeout();
    return intptr_t{0};
  });
  vzk::ui::SetMessageHandler(this, vzk::ui::kWmTimer, [this](intptr_t id, intptr_t) {
    if (id == static_cast<intptr_t>(kTimeoutTimer)) {
      vzk::ui::KillTimer(this, kTimeoutTimer);
      EndDialog(TimeoutResult(template_));
    }
    return intptr_t{0};
  });
}

DynDialog::~DynDialog() { vzk::ui::KillTimer(this, kTimeoutTimer); }

bool DynDialog::OnInitDialog() {
  CenterWindow(owner_);
  vzk::ui::PostMessage(this, kMsgStartTimeout);
  return true;
}

void DynDialog::StartTimeout() {
  if (template_.timeoutSeconds > 0) vzk::ui::SetTimer(this, kTimeoutTimer, template_.timeoutSeconds * 1000);
}

bool DynDialog::OnCommandId(uint32_t id) {
  switch (id) {
    case kResultOk:
    case kResultYes:
    case kResultNo:
      Answer(static_cast<int>(id));
      return true;
    case kResultCancel:
      EndDialog(kResultCancel);
      return true;
    default:
      return false;
  }
}

void DynDialog::Answer(int id) {
  StartTimeout();
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i].value = ItemText(EditId(static_cast<int>(i)));
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!fields_[i].required || !fields_[i].value.empty()) continue;
    FocusItem(EditId(static_cast<int>(i)));
    if (template_.hasStatusLine) SetItemText(kStatusLineId, "Required field '" + fields_[i].label + "' is blank");
    vzk::ui::MessageBeep(vzk::ui::kMbIconExclamation);
    return;
  }
  EndDialog(id);
}

int RunDialog(const Template& t, QWidget* owner, std::vector<Field>* fields) {
  auto dlg = std::make_unique<DynDialog>(t, owner);
  QPointer<DynDialog> alive(dlg.get());
  const int result = dlg->DoModal();
  if (alive.isNull()) {
    // Its owner went while it ran and took the dialog with it.
    (void)dlg.release();
    return -1;
  }
  *fields = dlg->Fields();
  return result;
}

}  // namespace tdyndlg
