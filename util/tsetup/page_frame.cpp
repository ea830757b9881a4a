#include "page_frame.h"

#include <QApplication>
#include <QWidget>
#include <memory>

#include "bounded_text.h"
#include "module.h"
#include "module_state.h"
#include "templates.h"
#include "vzk/ui/notifier.h"

namespace tsetup {

Page::Page(const vzk::ui::DialogDef& def, QWidget* owner, TSETUP_DLGPROC proc) : Dialog(def, owner), proc_(proc) {}

bool Page::OnInitDialog() {
  proc_(this, TSETUP_WM_INITDIALOG, 0, 0);
  return true;
}

bool Page::OnCommandId(uint32_t id) {
  if (proc_(this, TSETUP_WM_COMMAND, id, 0) != 0) return true;
  return Dialog::OnCommandId(id);
}

std::unique_ptr<QApplication> OwnApplication() {
  static int argc = 1;
  static char arg0[] = "tsetup";
  static char* argv[] = {arg0, nullptr};
  if (QCoreApplication::instance() != nullptr) return nullptr;
  return std::make_unique<QApplication>(argc, argv);
}

bool WidgetsUsable() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

int32_t RunPage(const char* name, TSETUP_DLGPROC proc, void* owner) {
  const vzk::ui::DialogDef* def = FindTemplate(ModuleHandle(), name);
  if (def == nullptr || proc == nullptr) return -1;
  // A program that runs an application without widgets cannot show a page.
  const std::unique_ptr<QApplication> own = OwnApplication();
  if (!WidgetsUsable()) return -1;
  State().pageResult = TSETUP_PAGE_CANCEL;
  int result = 0;
  {
    Page page(*def, static_cast<QWidget*>(owner), proc);
    result = page.DoModal();
  }
  return result < 0 ? -1 : State().pageResult;
}

vzk::ui::Dialog* PageOf(void* window) {
  return window != nullptr ? dynamic_cast<vzk::ui::Dialog*>(static_cast<QWidget*>(window)) : nullptr;
}

void CenterPage(vzk::ui::Dialog& page) {
  // The window is made first, so that its frame is part of the size that is centred.
  (void)page.winId();
  page.CenterWindow(page.parentWidget());
}

void EndPage(vzk::ui::Dialog& page, int32_t result) {
  State().pageResult = result;
  page.EndDialog(result);
}

bool BackOrCancel(vzk::ui::Dialog& page, uintptr_t command) {
  if (command == static_cast<uintptr_t>(kCmdBack)) {
    EndPage(page, TSETUP_PAGE_BACK);
    return true;
  }
  if (command == static_cast<uintptr_t>(kCmdCancel)) {
    EndPage(page, TSETUP_PAGE_CANCEL);
    return true;
  }
  return false;
}

void RefuseField(vzk::ui::Dialog& page, int field, const std::string& message) {
  vzk::ui::MessageBeep(vzk::ui::kMbIconInformation);
  page.SetItemText(kMessageLine, message);
  page.FocusItem(field);
}

std::string FieldText(const vzk::ui::Dialog& page, int field, size_t size) {
  return CutToBuffer(page.ItemText(field), size);
}

}  // namespace tsetup
