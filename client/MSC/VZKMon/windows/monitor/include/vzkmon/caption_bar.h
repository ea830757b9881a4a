#pragma once
// The thin bar that stands in for the title bar of a monitor window shrunk to a small tile:
// the window's title drawn as a caption in the active or inactive caption colours, the full
// title (up to 79 characters) as its tool tip. Pressing it drags the tile with the mouse; a
// double-click switches the window back to normal.
#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>

class CTarnCaptionBar : public QWidget {
 public:
  explicit CTarnCaptionBar(QWidget* parent = nullptr);

  void SetCaption(const std::string& text);
  std::string GetCaption() const { return caption_; }
  void SetActive(bool active);
  bool IsActive() const { return active_; }
  // Three quarters of the system caption height, at most 14 pixels.
  static int BarHeight(const QWidget* w);

  // What the bar moves while dragged (the tile), and what a double-click runs.
  void SetMoveTarget(QWidget* target) { target_ = target; }
  void SetOnDoubleClick(std::function<void()> f) { onDoubleClick_ = std::move(f); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  std::string caption_;
  bool active_ = false;
  QWidget* target_ = nullptr;
  bool dragging_ = false;
  QPoint grabOffset_;  // the press point in the target's parent, less the target's corner
  std::function<void()> onDoubleClick_;
};
