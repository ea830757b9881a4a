#pragma once
// A bar that docks on an edge of the frame or floats, sized by the user through the main
// window's own dock separator. It keeps the three sizes of the bar (docked across the top or
// bottom, docked left or right, floating), which the frame's dock layout asks for as the
// bar's size hint, and holds a new docked extent within the bar's rules: never below the
// minimum (32) and never above the old extent plus the frame's client extent. A floating bar
// has no system menu (no close box): it is put back by docking it.
#include <QDockWidget>
#include <QSize>
#include <cstdint>

class QMainWindow;

class CTarnSizingControlBar : public QDockWidget {
 public:
  // The dock bar ids the bar reports for its side; 0 while it floats.
  static constexpr uint32_t kDockBarTop = 59419;
  static constexpr uint32_t kDockBarLeft = 59420;
  static constexpr uint32_t kDockBarRight = 59421;
  static constexpr uint32_t kDockBarBottom = 59422;
  // The width of the edge the content keeps free on its inner side.
  static constexpr int kEdgeWidth = 10;
  static constexpr int kMinimumExtent = 32;

  explicit CTarnSizingControlBar(const QString& caption, QMainWindow* frame);
  ~CTarnSizingControlBar() override;

  // Creation around content (the bar owns it): the three sizes become (width, height), the
  // bar takes the control id as its object name. False without content.
  bool Create(QWidget* content, uint32_t controlId, int width, int height);

  QSize HorizontalSize() const { return horizontal_; }
  QSize VerticalSize() const { return vertical_; }
  QSize FloatingSize() const { return floating_; }
  QSize MinimumSize() const { return minimum_; }
  // The side the bar sits on (0 while it floats or is not docked).
  uint32_t DockBarId() const;
  bool IsHorizontal() const;
  QMainWindow* Frame() const { return frame_; }

  // A new docked extent (the width left or right, the height top or bottom) from the old one
  // and what was asked: at most old + frameExtent, at least minimum.
  static int BoundedExtent(int old, int wanted, int frameExtent, int minimum);
  // Sets the docked extent through the frame's dock layout, bounded as above; the extent set.
  int SetDockedExtent(int extent);

  // The size the frame's dock layout gives the bar: its docked size for its side, or its
  // floating size.
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // The frame's own mouse buttons move its dock separators: a release there ends a drag.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void OnFloatingChanged(bool floating);
  int FrameExtent() const;
  // Takes the extent the frame's separator gave the bar as the bar's, within its rules.
  void TakeDraggedExtent();
  // Gives the docked bar its own extent again, once the layout has settled.
  void KeepExtent();

  QMainWindow* frame_;
  QSize minimum_{kMinimumExtent, kMinimumExtent};
  QSize horizontal_{200, 200};
  QSize vertical_{200, 200};
  QSize floating_{200, 200};
  QSize docked_;          // the size the docked bar last had
  bool floated_ = false;  // the bar has floated before
  bool setting_ = false;  // a size set by the bar itself is not taken as the user's
  bool keeping_ = false;  // a KeepExtent is on its way
  bool pressed_ = false;  // a button is down on the frame: its separator may be moving
};
