#pragma once
// The background of the console's MDI area: a grey gradient, lighter towards the top, over
// most of it, a solid grey band along the bottom as high as the logo, and the logo in the
// bottom-right corner (at the top left when the area is narrower or lower than the logo).
// Until it is enabled the area keeps its own background.
#include <QObject>
#include <QSize>

#include "vzkmon/dib_surface.h"

class QPainter;
class QRect;
class QWidget;

namespace vzk::ui {
class MainFrame;
}

class CTarnMDIClientWnd : public QObject {
 public:
  // The band's colour and the gradient's light end.
  static constexpr int kBandRed = 130, kBandGreen = 129, kBandBlue = 131;
  static constexpr int kLightRed = 208, kLightGreen = 208, kLightBlue = 208;

  CTarnMDIClientWnd() = default;
  ~CTarnMDIClientWnd() override;
  CTarnMDIClientWnd(const CTarnMDIClientWnd&) = delete;
  CTarnMDIClientWnd& operator=(const CTarnMDIClientWnd&) = delete;

  // Takes over the background of the frame's MDI area: opens the drawing object and loads
  // the logo bitmap. 0.
  int SubclassWindow(vzk::ui::MainFrame* frame);
  // Switches the painting on or off and repaints the whole area.
  void Enable(bool on);
  bool IsEnabled() const { return enabled_; }

  // Paints the background of the area's rectangle; false (nothing drawn) while not enabled.
  bool EraseBackground(QPainter& dc, const QRect& client);
  // A new size of the area: remembered, and the whole area repainted unless it is the first.
  void OnSize(QSize size);

  const CTarnDibSurface& Logo() const { return logo_; }
  QSize LastSize() const { return last_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void RedrawNow();

  vzk::ui::MainFrame* frame_ = nullptr;
  QSize last_{0, 0};
  bool enabled_ = false;
  CTarnDrawDib drawDib_;
  CTarnDibSurface logo_;
};
