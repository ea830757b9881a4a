#include "vzkmon/mdi_client_wnd.h"

#include <QEvent>
#include <QMdiArea>
#include <QPainter>
#include <QResizeEvent>

#include "vzk/ui/frame.h"
#include "vzkmon/console_ids.h"

CTarnMDIClientWnd::~CTarnMDIClientWnd() {
  logo_.Release();
  drawDib_.Close();
}

int CTarnMDIClientWnd::SubclassWindow(vzk::ui::MainFrame* frame) {
  frame_ = frame;
  LoadDrawDibLibrary();
  drawDib_.Open();
  logo_.LoadBitmapResource(vzkmon::kBitmapLogo);
  frame_->MdiArea()->viewport()->installEventFilter(this);
  frame_->SetBackgroundPainter([this](QPainter& p, const QRect& r) { EraseBackground(p, r); });
  return 0;
}

void CTarnMDIClientWnd::Enable(bool on) {
  enabled_ = on;
  if (frame_ != nullptr) frame_->MdiArea()->viewport()->update();
}

bool CTarnMDIClientWnd::EraseBackground(QPainter& dc, const QRect& client) {
  if (!enabled_) return false;
  const int l = client.x(), t = client.y();
  const int r = l + client.width(), b = t + client.height();
  const int logoW = logo_.Width(), logoH = logo_.Height();
  // A side that the logo leaves no room for makes its surface empty: it is not drawn.
  CTarnDibSurface gradient, band;
  gradient.Create(r - l, b - t - logoH);
  band.Create(r - l - logoW, logoH);
  for (int row = 0; row < band.Height(); ++row)
    band.DrawLine(0, row, band.Width(), row, kBandRed, kBandGreen, kBandBlue);
  // Row 0 is the bottom row: the dark end lies next to the band.
  gradient.FillGradient(l, t, r, b - logoH, kBandRed | kBandGreen << 8 | kBandBlue << 16,
                        kLightRed | kLightGreen << 8 | kLightBlue << 16);
  drawDib_.Draw(gradient, &dc, l, t, gradient.Width(), gradient.Height(), kDdfHalftone);
  drawDib_.Draw(band, &dc, l, b - logoH, band.Width(), band.Height(), kDdfHalftone);
  if (client.width() > logoW && client.height() > logoH)
    drawDib_.Draw(logo_, &dc, r - logoW, b - logoH, logoW, logoH, kDdfHalftone);
  else
    drawDib_.Draw(logo_, &dc, l, t, logoW, logoH, kDdfHalftone);
  dc.setBackgroundMode(Qt::OpaqueMode);
  return true;
}

void CTarnMDIClientWnd::OnSize(QSize size) {
  const bool known = last_.width() != 0 || last_.height() != 0;
  if (!known) {
    last_ = size;
    return;
  }
  if (size == last_) return;
  last_ = size;
  RedrawNow();
}

void CTarnMDIClientWnd::RedrawNow() {
  if (frame_ != nullptr) frame_->MdiArea()->viewport()->update();
}

bool CTarnMDIClientWnd::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize && frame_ != nullptr && watched == frame_->MdiArea()->viewport())
    OnSize(static_cast<QResizeEvent*>(e)->size());
  return false;
}
