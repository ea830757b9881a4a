#include "vzkmon/sizing_control_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

namespace {

// The caption of the bar, which asks for no width of its own.
class Caption : public QLabel {
 public:
  Caption(const QString& text, QWidget* parent) : QLabel(text, parent) {}
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
};

}  // namespace

CTarnSizingControlBar::CTarnSizingControlBar(const QString& caption, QMainWindow* frame)
    : QDockWidget(caption, frame), frame_(frame) {
  // Movable and floatable, never closable: a floating bar has no system menu.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  setMinimumSize(minimum_);
  // The caption as the bar's title: it never holds the bar wider than its minimum.
  auto* title = new Caption(caption, this);
  title->setObjectName(QStringLiteral("caption"));
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  title->setMargin(3);
  setTitleBarWidget(title);
  connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) { OnFloatingChanged(floating); });
  if (frame_ != nullptr) frame_->installEventFilter(this);
}

CTarnSizingControlBar::~CTarnSizingControlBar() = default;

bool CTarnSizingControlBar::Create(QWidget* content, uint32_t controlId, int width, int height) {
  if (content == nullptr) return false;
  horizontal_ = vertical_ = floating_ = QSize(width, height);
  setObjectName(QStringLiteral("bar%1").arg(controlId));
  setWidget(content);
  return true;
}

int CTarnSizingControlBar::BoundedExtent(int old, int wanted, int frameExtent, int minimum) {
  int extent = wanted;
  if (extent >= old + frameExtent) extent = old + frameExtent;
  if (minimum >= extent) extent = minimum;
  return extent;
}

int CTarnSizingControlBar::FrameExtent() const {
  if (frame_ == nullptr) return 0;
  return IsHorizontal() ? frame_->height() : frame_->width();
}

int CTarnSizingControlBar::SetDockedExtent(int extent) {
  const bool horizontal = IsHorizontal();
  const int old = horizontal ? horizontal_.height() : vertical_.width();
  const int bounded = BoundedExtent(old, extent, FrameExtent(), horizontal ? minimum_.height() : minimum_.width());
  if (horizontal) horizontal_.setHeight(bounded);
  else vertical_.setWidth(bounded);
  if (frame_ != nullptr && !isFloating()) {
    setting_ = true;
    frame_->resizeDocks({this}, {bounded}, horizontal ? Qt::Vertical : Qt::Horizontal);
    setting_ = false;
  }
  return bounded;
}

QSize CTarnSizingControlBar::sizeHint() const {
  if (isFloating()) return floating_;
  return IsHorizontal() ? horizontal_ : vertical_;
}

void CTarnSizingControlBar::resizeEvent(QResizeEvent* e) {
  QDockWidget::resizeEvent(e);
  if (isFloating()) {
    if (isVisible()) floating_ = e->size();
    return;
  }
  if (isVisible()) docked_ = e->size();
  // Not the user's drag: the layout squeezed or stretched the bar (shown again, the frame
  // laid out anew), which goes back to its own extent.
  if (!setting_ && !pressed_) KeepExtent();
}

void CTarnSizingControlBar::showEvent(QShowEvent* e) {
  QDockWidget::showEvent(e);
  if (!isFloating()) KeepExtent();
}

void CTarnSizingControlBar::KeepExtent() {
  if (keeping_) return;
  keeping_ = true;
  QTimer::singleShot(0, this, [this]() {
    keeping_ = false;
    if (!isVisible() || isFloating() || DockBarId() == 0 || pressed_) return;
    const int own = IsHorizontal() ? horizontal_.height() : vertical_.width();
    if ((IsHorizontal() ? height() : width()) != own) SetDockedExtent(own);
  });
}

bool CTarnSizingControlBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == frame_) {
    if (e->type() == QEvent::MouseButtonPress) {
      pressed_ = true;
    } else if (e->type() == QEvent::MouseButtonRelease && pressed_) {
      pressed_ = false;
      // After the frame's own handling has moved the separator to its end.
      QTimer::singleShot(0, this, [this]() { TakeDraggedExtent(); });
    }
  }
  return QDockWidget::eventFilter(watched, e);
}

void CTarnSizingControlBar::TakeDraggedExtent() {
  if (setting_ || !isVisible() || isFloating() || DockBarId() == 0) return;
  const bool horizontal = IsHorizontal();
  const int old = horizontal ? horizontal_.height() : vertical_.width();
  const int now = horizontal ? height() : width();
  if (now == old) return;
  SetDockedExtent(now);
}

uint32_t CTarnSizingControlBar::DockBarId() const {
  if (frame_ == nullptr || isFloating()) return 0;
  switch (frame_->dockWidgetArea(const_cast<CTarnSizingControlBar*>(this))) {
    case Qt::TopDockWidgetArea: return kDockBarTop;
    case Qt::LeftDockWidgetArea: return kDockBarLeft;
    case Qt::RightDockWidgetArea: return kDockBarRight;
    case Qt::BottomDockWidgetArea: return kDockBarBottom;
    default: return 0;
  }
}

bool CTarnSizingControlBar::IsHorizontal() const {
  const uint32_t id = DockBarId();
  return id == kDockBarTop || id == kDockBarBottom;
}

void CTarnSizingControlBar::OnFloatingChanged(bool floating) {
  if (floating) {
    // Whatever the features were made since, the floating bar has no close box.
    setFeatures(features() & ~QDockWidget::DockWidgetClosable);
    // Floated the first time, the bar keeps the size it had docked.
    if (!floated_ && docked_.isValid() && !docked_.isEmpty()) floating_ = docked_;
    floated_ = true;
    resize(floating_);
  }
}
