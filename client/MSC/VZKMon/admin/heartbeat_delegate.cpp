#include "heartbeat_delegate.h"

#include <QPainter>

#include "vzk/ui/colors.h"
#include "vzkmon/heartbeat_list.h"
#include "vzkmon/in_place_edit.h"
#include "vzkmon/in_place_list.h"

namespace {

int32_t ValueOf(const QorMonitorEntry& e, int column) {
  return column == 1 ? e.beatRate : column == 2 ? e.overdue : e.expiration;
}

int32_t UnitOf(const QorMonitorEntry& e, int column) {
  return column == 1 ? e.beatRateUnit : column == 2 ? e.overdueUnit : e.expirationUnit;
}

bool Beating(const QorMonitorEntry* e) { return e != nullptr && (e->status == 1 || e->status == 2); }

}  // namespace

CTarnHeartbeatDelegate::CTarnHeartbeatDelegate(CTarnHeartbeatList* list) : QStyledItemDelegate(list), list_(list) {}

void CTarnHeartbeatDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  p->save();
  const bool lit = (option.state & QStyle::State_Selected) && list_->hasFocus();
  p->fillRect(option.rect, vzk::ui::SystemColor(lit ? vzk::ui::SysColor::kHighlight : vzk::ui::SysColor::kButtonFace));
  p->setPen(vzk::ui::SystemColor(lit ? vzk::ui::SysColor::kHighlightText : vzk::ui::SysColor::kWindowText));
  p->setFont(option.font);
  p->setClipRect(option.rect);
  if (index.column() == 0)
    PaintName(p, option.rect, index.row(), index.data(Qt::DisplayRole).toString());
  else
    PaintValue(p, option.rect, index.row(), index.column());
  p->restore();
}

void CTarnHeartbeatDelegate::PaintName(QPainter* p, const QRect& label, int row, const QString& name) const {
  bool status = true;
  bool beating = false;
  if (list_->GetActive() != 0) {
    const QorMonitorEntry* beat = list_->BeatRecordOf(row);
    status = beat != nullptr;
    beating = Beating(beat);
    const QImage& box = list_->CheckPicture(beat != nullptr);
    p->drawImage(list_->CheckRectIn(label).topLeft(), box);
  } else {
    beating = Beating(list_->RecordOf(row));
  }
  if (status) {
    const QImage& pic = list_->StatusPicture(beating);
    p->drawImage(list_->StatusRectIn(label).topLeft(), pic);
  }
  const QRect text = list_->NameRectIn(label);
  if (text.width() > 0)
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                p->fontMetrics().elidedText(name, Qt::ElideRight, text.width()));
}

void CTarnHeartbeatDelegate::PaintValue(QPainter* p, const QRect& column, int row, int columnIndex) const {
  const QorMonitorEntry* e = list_->RecordOf(row);
  const QRect box = list_->ValueBoxIn(column);
  const QRect unit = list_->UnitRectIn(column);
  const int32_t value = e != nullptr ? ValueOf(*e, columnIndex) : 0;
  if (value != 0 && box.width() > 0) {
    const QRect at = box.translated(-3, 0);
    const Qt::Alignment format =
        list_->headerItem()->data(columnIndex, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
    p->drawText(at, static_cast<int>(format | Qt::AlignVCenter) | Qt::TextSingleLine,
                p->fontMetrics().elidedText(QString::number(value), Qt::ElideRight, at.width()));
  }
  p->drawImage(unit.topLeft(), list_->UnitPicture(e != nullptr ? UnitOf(*e, columnIndex) : 0));
  // Each value sits in a dotted box, so that the cells read as fields to type in.
  QPen dots(p->pen().color());
  dots.setStyle(Qt::DotLine);
  p->setPen(dots);
  p->setBrush(Qt::NoBrush);
  if (box.width() > 1) p->drawRect(box.adjusted(0, 0, -1, -1));
}

QSize CTarnHeartbeatDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(QFontMetrics(option.font).horizontalAdvance(QString(10, QLatin1Char(' '))), list_->RowHeight());
}

QWidget* CTarnHeartbeatDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                              const QModelIndex& index) const {
  auto* self = const_cast<CTarnHeartbeatDelegate*>(this);
  const auto close = [self](QWidget* w) { emit self->closeEditor(w, QAbstractItemDelegate::NoHint); };
  const std::string text = index.data(Qt::DisplayRole).toString().toStdString();
  const CTarnHeartbeatList::EditorKind kind = list_->PendingEditor();
  if (kind == CTarnHeartbeatList::EditorKind::kValue) {
    auto* edit = new CTarnInPlaceEdit(index.row(), index.column(), text);  // the view owns and destroys it
    const Qt::Alignment format =
        list_->headerItem()->data(index.column(), Qt::TextAlignmentRole).value<Qt::Alignment>() &
        Qt::AlignHorizontal_Mask;
    edit->Create(format | Qt::AlignVCenter, list_->EditorRect(index, kind), parent, kTarnInPlaceEditId,
                 list_->ReportTarget());
    edit->SetCloser(close);
    list_->EditorMade(edit);
    return edit;
  }
  if (kind == CTarnHeartbeatList::EditorKind::kUnit) {
    auto* units = new CTarnInPlaceList(index.row(), index.column(), text);  // the view owns and destroys it
    units->Create(list_->EditorRect(index, kind), parent, kTarnInPlaceListId, list_->ReportTarget());
    units->addItems({QStringLiteral("sec"), QStringLiteral("min"), QStringLiteral("hour")});
    units->SetCloser(close);
    list_->EditorMade(units);
    return units;
  }
  return nullptr;
}

void CTarnHeartbeatDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem&,
                                                  const QModelIndex& index) const {
  const auto kind = dynamic_cast<CTarnInPlaceList*>(editor) != nullptr ? CTarnHeartbeatList::EditorKind::kUnit
                                                                         : CTarnHeartbeatList::EditorKind::kValue;
  editor->setGeometry(list_->EditorRect(index, kind));
}

// The editors take their own Enter, Esc and loss of focus: the view's handling would end
// them a second way.
bool CTarnHeartbeatDelegate::eventFilter(QObject* watched, QEvent* e) { return QObject::eventFilter(watched, e); }
