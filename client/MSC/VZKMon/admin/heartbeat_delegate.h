#pragma once
// How the heartbeat list's cells are drawn and edited: column 0 with its check box, name and
// status picture, the value columns with their value, unit picture and dotted box; the value
// edit and the unit drop list as the list asks for them. The editors handle their own keys
// and focus, and their values reach the list by their reports, not through the model.
#include <QStyledItemDelegate>

class CTarnHeartbeatList;

class CTarnHeartbeatDelegate : public QStyledItemDelegate {
 public:
  explicit CTarnHeartbeatDelegate(CTarnHeartbeatList* list);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  void setEditorData(QWidget*, const QModelIndex&) const override {}
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void PaintName(QPainter* p, const QRect& label, int row, const QString& name) const;
  void PaintValue(QPainter* p, const QRect& column, int row, int columnIndex) const;

  CTarnHeartbeatList* list_;
};
