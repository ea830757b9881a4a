#pragma once
// CEntityNameEdit: the edit of an entity name. Typed characters pass only when they are
// "0" to "9", "A" to "Z", "a" to "z", "_" or the erase character; Enter and Escape move the
// focus to the page and never reach the dialog or the sheet (no Next, no Cancel).
#include <QLineEdit>

#include "vzk/ui/dialog_template.h"

namespace dbfinder {

inline constexpr const char* kEntityNameEditClass = "DbfEntityNameEdit";

class CEntityNameEdit : public QLineEdit {
 public:
  explicit CEntityNameEdit(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

vzk::ui::ControlDef EntityNameEdit(int id, int x, int y, int cx, int cy);

}  // namespace dbfinder
