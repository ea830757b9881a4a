/*
 * Draws a thin caption strip and turns mouse input on it into moves of a target widget. A left
 * press stores the grab offset, mouse moves reposition the target while the drag flag is set, and
 * a release or double click ends the drag. The strip's height and its font size both follow from
 * the style's title bar height.
 */
#include "vzkmon/caption_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {
int SystemCaptionHeight(const QWidget* w) {
  const QStyle* s = w != nullptr ? w->style() : nullptr;
  return s != nullptr ? s->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w) : 18;
}
}  // namespace

CTarnCaptionBar::CTarnCaptionBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(BarHeight(this));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Three quarters of the title bar height in whole pixels, capped at 14: a height of 18 gives 54 /
// 4 = 13, while 24 gives 18 and is cut to 14.
int CTarnCaptionBar::BarHeight(const QWidget* w) { return std::min(14, SystemCaptionHeight(w) * 3 / 4); }

QSize CTarnCaptionBar::sizeHint() const { return QSize(64, BarHeight(this)); }

void CTarnCaptionBar::SetCaption(const std::string& text) {
  caption_ = text;
  setToolTip(QString::fromStdString(text).left(79));
  update();
}

void CTarnCaptionBar::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  repaint();
}

void CTarnCaptionBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette::ColorGroup group = active_ ? QPalette::Active : QPalette::Inactive;
  const QColor fill = active_ ? palette().color(group, QPalette::Highlight) : palette().color(group, QPalette::Mid);
  const QColor ink =
      active_ ? palette().color(group, QPalette::HighlightedText) : palette().color(group, QPalette::BrightText);
  p.setPen(palette().color(QPalette::WindowText));
  p.setBrush(fill);
  // The outline is drawn one pixel past the rectangle's right and bottom, so both shrink by one to
  // keep the border visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setPixelSize(std::max(1, SystemCaptionHeight(this) / 2));
  p.setFont(f);
  p.setPen(ink);
  p.drawText(rect().adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QString::fromStdString(caption_));
}

void CTarnCaptionBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || target_ == nullptr || target_->parentWidget() == nullptr) return;
  // The tile follows the mouse from here until the button is let go.
  dragging_ = true;
  // Measured in the parent's coordinates, as pos() is: a press at (50, 40) on a target at (30, 35)
  // stores (20, 5), and subtracting that on each move keeps the target from jumping to the cursor.
  grabOffset_ = target_->parentWidget()->mapFromGlobal(e->globalPosition().toPoint()) - target_->pos();
  if (QWidget* w = window()) w->setFocus();
}

void CTarnCaptionBar::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_ || target_ == nullptr || target_->parentWidget() == nullptr) return;
  target_->move(target_->parentWidget()->mapFromGlobal(e->globalPosition().toPoint()) - grabOffset_);
}

void CTarnCaptionBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dragging_ = false;
}

void CTarnCaptionBar::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Cleared before the callback, because the frame's handler may hide this bar and resize the
  // target.
  dragging_ = false;
  if (onDoubleClick_) onDoubleClick_();
}
