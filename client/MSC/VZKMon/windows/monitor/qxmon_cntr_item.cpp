/*
 * Keeps a control's pixel rectangle in the view and its HIMETRIC extent, and carries both through
 * the document's archive. A change notice takes the size from the control window's size hint,
 * while the view's layout sets the whole rectangle. Both paths repaint through InvalidateItem and
 * mark the document modified.
 */
#include "vzkmon/qxmon_cntr_item.h"

#include <QGuiApplication>
#include <QScreen>

#include "vzkmon/control_layout.h"
#include "vzkmon/qxmon_doc.h"

void CTarnQXMonCntrItem::OnChange(int code) {
  if (code == kChanged) {
    UpdateFromServerExtent();
    InvalidateItem();
  } else if (code == kStateChanged || code == kAspectChanged) {
    InvalidateItem();
  }
}

bool CTarnQXMonCntrItem::OnChangeItemPosition(const QRect& position) {
  if (GetControl() == nullptr) return false;
  // InvalidateItem works on position_ as it stands, so it runs before the change for the area left
  // and after it for the area taken.
  InvalidateItem();
  if (QWidget* w = GetInPlaceWindow()) w->setGeometry(position);
  position_ = position;
  InvalidateItem();
  if (GetDocument() != nullptr) GetDocument()->SetModifiedFlag();
  return true;
}

bool CTarnQXMonCntrItem::UpdateFromServerExtent() {
  // The control's extent is its window's preferred size, at the screen's resolution.
  QWidget* w = GetInPlaceWindow();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (w == nullptr || screen == nullptr || !w->sizeHint().isValid()) return false;
  const double dx = screen->logicalDotsPerInchX(), dy = screen->logicalDotsPerInchY();
  return UpdateFromExtent(CTarnPixelsToHimetric(w->sizeHint(), dx, dy), dx, dy);
}

bool CTarnQXMonCntrItem::UpdateFromExtent(QSize himetric, double dpiX, double dpiY) {
  if (!himetric.isValid()) return false;
  extent_ = himetric;
  const QSize pixels = CTarnHimetricToPixels(himetric, dpiX, dpiY);
  // An unchanged pixel size neither repaints nor marks the document modified. When it differs, the
  // top left corner stays and just the size moves.
  if (pixels != position_.size()) {
    InvalidateItem();
    position_.setSize(pixels);
    InvalidateItem();
    if (GetDocument() != nullptr) GetDocument()->SetModifiedFlag();
  }
  return true;
}

void CTarnQXMonCntrItem::InvalidateItem() {
  if (GetDocument() == nullptr) return;
  for (vzk::ui::View* v : GetDocument()->Views()) v->update(position_);
}

void CTarnQXMonCntrItem::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(position_.left());
    ar.WriteInt32(position_.top());
    // Right and bottom are stored as exclusive edges: left 10 and width 100 store 110, where
    // QRect::right() would give 109. Reading subtracts them back to 100.
    ar.WriteInt32(position_.left() + position_.width());
    ar.WriteInt32(position_.top() + position_.height());
    ar.WriteInt32(extent_.width());
    ar.WriteInt32(extent_.height());
    return;
  }
  int32_t l = 0, t = 0, r = 0, b = 0, cx = 0, cy = 0;
  // The values go to locals first, so a short archive leaves the item's rectangle and extent as
  // they were.
  if (!ar.ReadInt32(l) || !ar.ReadInt32(t) || !ar.ReadInt32(r) || !ar.ReadInt32(b) || !ar.ReadInt32(cx) ||
      !ar.ReadInt32(cy))
    return;
  position_ = QRect(l, t, r - l, b - t);
  extent_ = QSize(cx, cy);
}
