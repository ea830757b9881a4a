#include "vzkmon/heartbeat_list.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "heartbeat_delegate.h"
#include "vzk/ui/colors.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/in_place_edit.h"
#include "vzkmon/in_place_list.h"
#include "vzkmon/tarn_a_qor.h"

namespace {

constexpr int kColumns = 4;
const char* const kHeaders[kColumns] = {"QOR", "Beat Rate", "Overdue Threshold", "Expiration"};
constexpr int kWidths[kColumns] = {200, 80, 140, 110};

QImage Picture(const std::unique_ptr<CTarnLoadedBitmap>& b) { return ImageOf(b); }

// The picture with its background colour see-through.
QImage Transparent(const QImage& src, uint32_t ref) {
  if (src.isNull()) return src;
  QImage img = src.convertToFormat(QImage::Format_ARGB32);
  const QColor key = vzk::ui::ColorFromRef(ref);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFFu) == (key.rgb() & 0xFFFFFFu)) img.setPixel(x, y, 0);
  return img;
}

int32_t* ValueField(QorMonitorEntry* e, int column) {
  return column == 1 ? &e->beatRate : column == 2 ? &e->overdue : &e->expiration;
}

int32_t* UnitField(QorMonitorEntry* e, int column) {
  return column == 1 ? &e->beatRateUnit : column == 2 ? &e->overdueUnit : &e->expirationUnit;
}

// A picture of h pixels centred in a row of r.
int CentredTop(const QRect& r, int h) { return r.y() + (r.height() - h) / 2; }

}  // namespace

CTarnHeartbeatList::CTarnHeartbeatList(CTarnCAQor* qor) : qor_(qor) {
  const uint32_t units[4] = {kTarnHbUnitNoneBitmap, kTarnHbUnitSecBitmap, kTarnHbUnitMinBitmap, kTarnHbUnitHourBitmap};
  for (size_t i = 0; i < 4; ++i) {
    unitBitmaps_[i] = LoadBitmapResource(units[i]);
    units_[i] = Picture(unitBitmaps_[i]);
  }
  checkedBitmap_ = LoadBitmapResource(kTarnHbCheckedBitmap);
  uncheckedBitmap_ = LoadBitmapResource(kTarnHbUncheckedBitmap);
  checked_ = Picture(checkedBitmap_);
  unchecked_ = Picture(uncheckedBitmap_);
  LoadStatusPictures();

  setColumnCount(kColumns);
  QStringList headers;
  for (const char* h : kHeaders) headers << QString::fromLatin1(h);
  setHeaderLabels(headers);
  // All columns are right-aligned; the first shows its text at the left as a report does.
  for (int i = 1; i < kColumns; ++i) headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(false);
  header()->setSectionsMovable(false);
  for (int i = 0; i < kColumns; ++i) header()->resizeSection(i, kWidths[i]);
  setSortingEnabled(false);
  setRootIsDecorated(false);
  setIndentation(0);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::StyledPanel);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, vzk::ui::SystemColor(vzk::ui::SysColor::kButtonFace));
  setPalette(pal);
  setItemDelegate(new CTarnHeartbeatDelegate(this));  // a child of the list
  vzk::ui::SetMessageHandler(this, kTarnWmNotify, [this](intptr_t, intptr_t lParam) -> intptr_t {
    const auto* r = reinterpret_cast<const CTarnEndLabelEdit*>(lParam);
    return r != nullptr ? OnEndLabelEdit(*r) : 0;
  });
}

CTarnHeartbeatList::~CTarnHeartbeatList() {
  // The list going ends an open edit as a loss of focus does, while the list is whole.
  if (editor_ != nullptr) EndOpenEditor(editor_, false);
  vzk::ui::SetMessageHandler(this, kTarnWmNotify, nullptr);
}

int CTarnHeartbeatList::Create(uint32_t, const QRect& rect, QWidget* parent, int id) {
  if (parent == nullptr) return 0;
  setParent(parent);
  setProperty("vzkControlId", id);
  setGeometry(rect);
  show();
  return 1;
}

void CTarnHeartbeatList::LoadStatusPictures() {
  beatingBitmap_ = LoadBitmapResource(active_ != 0 ? kTarnHbBeatingBitmap : kTarnHbGreyBeatingBitmap);
  flatBitmap_ = LoadBitmapResource(active_ != 0 ? kTarnHbFlatBitmap : kTarnHbGreyFlatBitmap);
  beating_ = Transparent(Picture(beatingBitmap_), kTarnHbTransparent);
  flat_ = Transparent(Picture(flatBitmap_), kTarnHbTransparent);
}

int CTarnHeartbeatList::GetColumnCount() const { return header()->count(); }

int CTarnHeartbeatList::SetActive(int active) {
  if (qor_ == nullptr || qor_->GetListedServerCount() == 0) return 0;
  // The rows are made again from tables that may have been reloaded: an edit still open
  // belongs to the old rows and is dropped.
  if (editor_ != nullptr) EndOpenEditor(editor_, true);
  active_ = active;
  LoadStatusPictures();
  clear();
  const auto add = [this](const QorMonitorEntry* e, int data) {
    auto* item = new QTreeWidgetItem(this);  // the list owns its rows
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    if (data >= 0) item->setData(0, Qt::UserRole, data);
    SetRowTexts(item, e);
  };
  if (active_ != 0) {
    for (int j = 0; j < qor_->GetListedServerCount(); ++j) {
      QorMonitorEntry* listed = qor_->GetListedServer(j);
      if (listed == nullptr || qor_->FindMonitoredServer(listed->name, nullptr) != 0) continue;
      QorMonitorEntry* beat = nullptr;
      if (qor_->FindBeatServer(listed->name, &beat) != 0) *listed = *beat;
      add(listed, j);
    }
  } else {
    for (int i = 0; i < qor_->GetMonitoredServerCount(); ++i) {
      const QorMonitorEntry* m = qor_->GetMonitoredServer(i);
      if (m != nullptr) add(m, -1);
    }
  }
  return topLevelItemCount();
}

void CTarnHeartbeatList::SetRowTexts(QTreeWidgetItem* item, const QorMonitorEntry* e) {
  item->setText(0, QString::fromStdString(e->name));
  item->setText(1, QString::number(e->beatRate));
  item->setText(2, QString::number(e->overdue));
  item->setText(3, QString::number(e->expiration));
}

QorMonitorEntry* CTarnHeartbeatList::RecordOf(int row) const {
  if (qor_ == nullptr || row < 0 || row >= topLevelItemCount()) return nullptr;
  if (active_ == 0) return qor_->GetMonitoredServer(row);
  const QVariant data = topLevelItem(row)->data(0, Qt::UserRole);
  return data.isValid() ? qor_->GetListedServer(data.toInt()) : nullptr;
}

QorMonitorEntry* CTarnHeartbeatList::BeatRecordOf(int row) const {
  const QorMonitorEntry* listed = active_ != 0 ? RecordOf(row) : nullptr;
  QorMonitorEntry* beat = nullptr;
  if (listed == nullptr || qor_->FindBeatServer(listed->name, &beat) == 0) return nullptr;
  return beat;
}

int CTarnHeartbeatList::RowHeight() const {
  const QFontMetrics fm(font());
  return std::min(fm.height() + std::max(0, fm.leading()) + 4, kTarnHbMaxRowHeight);
}

const QImage& CTarnHeartbeatList::UnitPicture(int32_t unit) const {
  return units_[unit >= 1 && unit <= 3 ? static_cast<size_t>(unit) : 0];
}
const QImage& CTarnHeartbeatList::CheckPicture(bool checked) const { return checked ? checked_ : unchecked_; }
const QImage& CTarnHeartbeatList::StatusPicture(bool beating) const { return beating ? beating_ : flat_; }

QRect CTarnHeartbeatList::CheckRectIn(const QRect& label) const {
  return QRect(label.x() + 3, CentredTop(label, checked_.height()), checked_.width(), checked_.height());
}

QRect CTarnHeartbeatList::StatusRectIn(const QRect& label) const {
  return QRect(label.x() + label.width() - 2 - beating_.width(), CentredTop(label, beating_.height()),
               beating_.width(), beating_.height());
}

QRect CTarnHeartbeatList::NameRectIn(const QRect& label) const {
  const int b = fontMetrics().horizontalAdvance(QLatin1Char(' '));
  const int left = label.x() + checked_.width() + 3 + b;
  const int right = label.x() + label.width() - (beating_.width() + 2 * b + 3);
  return QRect(left, label.y(), std::max(0, right - left), label.height());
}

QRect CTarnHeartbeatList::UnitRectIn(const QRect& column) const {
  const QImage& u = units_[0];
  return QRect(column.x() + column.width() - 3 - u.width(), CentredTop(column, u.height()), u.width(), u.height());
}

QRect CTarnHeartbeatList::ValueBoxIn(const QRect& column) const {
  const int left = column.x() + 4;
  const int right = UnitRectIn(column).x() - 3;
  return QRect(left, column.y(), std::max(0, right - left), column.height());
}

QRect CTarnHeartbeatList::ColumnRect(int row, int column) const {
  QTreeWidgetItem* item = row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
  return item != nullptr ? visualRect(indexFromItem(item, column)) : QRect();
}

QRect CTarnHeartbeatList::CheckRect(int row) const { return CheckRectIn(ColumnRect(row, 0)); }
QRect CTarnHeartbeatList::StatusRect(int row) const { return StatusRectIn(ColumnRect(row, 0)); }
QRect CTarnHeartbeatList::NameRect(int row) const { return NameRectIn(ColumnRect(row, 0)); }
QRect CTarnHeartbeatList::ValueBox(int row, int column) const { return ValueBoxIn(ColumnRect(row, column)); }
QRect CTarnHeartbeatList::UnitRect(int row, int column) const { return UnitRectIn(ColumnRect(row, column)); }

QRect CTarnHeartbeatList::EditorRect(const QModelIndex& index, EditorKind kind) const {
  const QRect column = visualRect(index);
  return kind == EditorKind::kUnit ? UnitRectIn(column) : ValueBoxIn(column);
}

void CTarnHeartbeatList::mousePressEvent(QMouseEvent* e) {
  QTreeWidget::mousePressEvent(e);
  if (active_ == 0 || e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  const QModelIndex index = indexAt(at);
  if (!index.isValid()) return;
  const int row = index.row();
  const int column = index.column();
  if (column == 0) {
    if (CheckRect(row).contains(at)) Toggle(row);
    return;
  }
  if (column > 3 || !topLevelItem(row)->isSelected()) return;
  if (ValueBox(row, column).contains(at))
    EditValue(row, column);
  else if (UnitRect(row, column).contains(at))
    PickUnit(row, column);
}

void CTarnHeartbeatList::Toggle(int row) {
  QorMonitorEntry* listed = RecordOf(row);
  if (listed == nullptr) return;
  if (qor_->FindBeatServer(listed->name, nullptr) != 0) {
    listed->beatRate = listed->overdue = listed->expiration = 0;
    qor_->RemoveBeatServer(listed->name);
  } else {
    auto beat = std::make_unique<QorMonitorEntry>(*listed);
    beat->status = 0;
    beat->beatRate = kTarnHbNewBeatRate;
    beat->overdue = kTarnHbNewOverdue;
    beat->expiration = kTarnHbNewExpiration;
    const QorMonitorEntry values = *beat;
    if (qor_->AddBeatServer(std::move(beat)) < 0) return;
    listed->beatRate = values.beatRate;
    listed->overdue = values.overdue;
    listed->expiration = values.expiration;
  }
  SetRowTexts(topLevelItem(row), listed);
  viewport()->update(visualItemRect(topLevelItem(row)).adjusted(0, 0, viewport()->width(), 0));
}

void CTarnHeartbeatList::EditValue(int row, int column) { OpenEditorAt(row, column, EditorKind::kValue); }

void CTarnHeartbeatList::PickUnit(int row, int column) {
  if (OpenEditorAt(row, column, EditorKind::kUnit))
    if (auto* units = dynamic_cast<CTarnInPlaceList*>(editor_.data())) units->Drop();
}

bool CTarnHeartbeatList::OpenEditorAt(int row, int column, EditorKind kind) {
  if (editor_ != nullptr) return false;
  const QModelIndex index = indexFromItem(topLevelItem(row), column);
  // A cell below the drawing area or past its right edge comes into view first.
  scrollTo(index, QAbstractItemView::EnsureVisible);
  pending_ = kind;
  const bool opened = edit(index, QAbstractItemView::AllEditTriggers, nullptr);
  pending_ = EditorKind::kNone;
  return opened && editor_ != nullptr;
}

void CTarnHeartbeatList::EndOpenEditor(QWidget* editor, bool abandon) {
  if (auto* edit = dynamic_cast<CTarnInPlaceEdit*>(editor)) {
    if (abandon)
      edit->Abandon();
    else
      edit->EndEdit();
  } else if (auto* units = dynamic_cast<CTarnInPlaceList*>(editor)) {
    units->Abandon();
  }
}

void CTarnHeartbeatList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // The editor's own end asks for this again: it is closed once.
  if (editor == nullptr || editor == closing_) return;
  QWidget* const outer = closing_;
  closing_ = editor;
  EndOpenEditor(editor, false);
  QTreeWidget::closeEditor(editor, hint);
  closing_ = outer;
  if (editor_ == editor) editor_ = nullptr;
}

int CTarnHeartbeatList::OnEndLabelEdit(const CTarnEndLabelEdit& r) {
  if (r.code != kTarnLvnEndLabelEdit) return 0;
  const int editor = TarnEndEditorId(r);
  if (editor != kTarnInPlaceEditId && editor != kTarnInPlaceListId) return 0;
  // Rows filled again since the editor opened: its row may be gone.
  if (active_ == 0 || r.item < 0 || r.item >= topLevelItemCount() || r.subItem < 1 || r.subItem > 3) return 1;
  QTreeWidgetItem* item = topLevelItem(r.item);
  QorMonitorEntry* listed = RecordOf(r.item);
  QorMonitorEntry* beat = nullptr;
  if (listed != nullptr) qor_->FindBeatServer(listed->name, &beat);
  if (editor == kTarnInPlaceEditId) {
    if (!r.text.has_value()) return 1;  // cancelled: the old value stays
    const std::string& text = *r.text;
    int64_t value = 0;
    for (const char c : text) {
      // Digits only, and a number that fits its field.
      if (c < '0' || c > '9' || value > (int64_t{INT32_MAX} - (c - '0')) / 10) {
        vzk::ui::MessageBeep();
        return 1;
      }
      value = value * 10 + (c - '0');
    }
    item->setText(r.subItem, QString::fromStdString(text));
    if (listed == nullptr) return 1;
    *ValueField(listed, r.subItem) = static_cast<int32_t>(value);
    if (beat != nullptr) *ValueField(beat, r.subItem) = static_cast<int32_t>(value);
  } else {
    if (listed == nullptr) return 1;
    const int32_t unit = TarnEndPick(r);
    *UnitField(listed, r.subItem) = unit;
    if (beat != nullptr) *UnitField(beat, r.subItem) = unit;
  }
  viewport()->update();
  return 1;
}

void CTarnHeartbeatList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The highlight of the selected row runs to the right edge of the drawing area.
  if (selectionModel()->isSelected(index) && hasFocus()) {
    QRect r = option.rect;
    r.setRight(std::max(r.right(), viewport()->width()));
    painter->fillRect(r, vzk::ui::SystemColor(vzk::ui::SysColor::kHighlight));
  }
  QTreeWidget::drawRow(painter, option, index);
}
