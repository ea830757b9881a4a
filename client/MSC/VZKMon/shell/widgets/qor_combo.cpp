// The QOR list's combo box filling, which needs the widgets.
#include <QComboBox>
#include <QLineEdit>

#include "vzkmon/qor.h"

int CTarnCQORList::FillComboBox(QComboBox* box) const {
  if (items_.empty() || box == nullptr) return 0;
  box->clear();
  int added = 0;
  for (const auto& q : items_) {
    if (q == nullptr) continue;
    box->addItem(QString::fromStdString(q->GetName()));
    ++added;
  }
  box->setCurrentIndex(-1);
  if (QLineEdit* edit = box->lineEdit()) {
    edit->selectAll();
    edit->clear();
  }
  return added;
}
