#pragma once
// Items of the wizard's sorted lists: kept in the order of a comparison without regard to
// case, as the platform's sorted lists keep theirs.
#include <QString>
#include <QVariant>

class QComboBox;

namespace dbfinder {

// Inserts text at its sorted place; its index.
int AddSorted(QComboBox* list, const QString& text, const QVariant& data = {});
// The index of the item equal to text without regard to case, or -1.
int FindNoCase(const QComboBox* list, const QString& text);

}  // namespace dbfinder
