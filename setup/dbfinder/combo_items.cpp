#include "dbfinder/combo_items.h"

#include <QComboBox>

namespace dbfinder {

int AddSorted(QComboBox* list, const QString& text, const QVariant& data) {
  int at = 0;
  while (at < list->count() && QString::compare(list->itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
  list->insertItem(at, text, data);
  return at;
}

int FindNoCase(const QComboBox* list, const QString& text) {
  for (int i = 0; i < list->count(); ++i)
    if (QString::compare(list->itemText(i), text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace dbfinder
