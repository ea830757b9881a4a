/*
 * Shows a frameless splash picture that fades from one bitmap towards a second and then closes by
 * itself. OnInitDialog loads both pictures, sizes the window and starts the timer; OnTimerTick
 * blends and repaints until the ticks run out, and paintEvent draws the current state with a
 * border. A left click or Escape ends it early through Finish. The DIB functions at the end work
 * on packed bytes and share ColourTable for their bounds checks.
 */
#include "vzkmon/splash_dlg.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzk/ui/timer.h"
#include "vzkmon/bitmap_resource.h"
#include "vzkmon/dib.h"

namespace {

vzk::ui::DialogDef SplashTable() {
  vzk::ui::DialogDef d;
  d.id = kSplashDialogId;
  d.cx = 237;
  d.cy = 177;
  d.controls = {{vzk::ui::kIdOk, vzk::ui::ControlKind::kDefPushButton, "OK", 180, 156, 50, 14, vzk::ui::kStyleHidden},
                {vzk::ui::kIdCancel, vzk::ui::ControlKind::kPushButton, "Cancel", 124, 156, 50, 14,
                 vzk::ui::kStyleHidden}};
  return d;
}

// Ticks count from 0, so 0 to 60 give 61 blends and the tick numbered 61 closes the dialog.
constexpr int kLastBlendTick = 60;

// Reads four little-endian bytes; the caller must have made sure that at + 3 lies inside b.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The colour table of an info-header DIB: its offset and entry count, when it lies inside.
struct Table {
  size_t offset = 0;
  size_t count = 0;
};
std::optional<Table> ColourTable(std::span<const uint8_t> dib) {
  if (dib.size() < kBitmapInfoHeaderSize) return std::nullopt;
  const uint32_t headerSize = U32(dib, 0);
  if (headerSize < kBitmapInfoHeaderSize || headerSize > dib.size()) return std::nullopt;
  const uint16_t bits = static_cast<uint16_t>(dib[14] | (dib[15] << 8));
  if (bits == 0 || bits > 32) return std::nullopt;
  Table t;
  t.offset = headerSize;
  if (bits <= 8) {
    // Offset 32 lies inside the header size checked above. A count of 0 means the full table: at 8
    // bits that is 1 << 8 = 256 entries, or 1024 bytes.
    const uint32_t used = U32(dib, 32);
    const uint32_t most = 1u << bits;
    if (used > most) return std::nullopt;  // more colours than the depth can index
    t.count = used != 0 ? used : most;
  }
  // headerSize is at most dib.size(), so the subtraction cannot wrap below zero.
  if (t.count * 4 > dib.size() - t.offset) return std::nullopt;
  return t;
}

}  // namespace

CTarnSplashDlg::CTarnSplashDlg(QWidget* parent) : vzk::ui::Dialog(SplashTable(), parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  vzk::ui::SetMessageHandler(this, vzk::ui::kWmTimer, [this](intptr_t id, intptr_t) -> intptr_t {
    if (static_cast<uint32_t>(id) == kSplashTimerId) OnTimerTick();
    return 0;
  });
}

CTarnSplashDlg::~CTarnSplashDlg() { vzk::ui::KillTimer(this, kSplashTimerId); }

bool CTarnSplashDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  LoadDrawDibLibrary();  // always there: nothing to decide when it is not
  bool endNow = false;
  const CTarnBitmap first = DibToBitmap(LoadBitmapResourceData(firstId_));
  if (first.IsNull()) {
    vzk::ui::MessageBeep(vzk::ui::kBeepSimple);
    endNow = true;
  } else {
    firstSize_ = QSize(first.width, first.height);
  }
  // The outer size, the thin border included, is the bitmap's.
  move(0, 0);
  if (!firstSize_.isEmpty()) setFixedSize(firstSize_);
  CenterWindow(parentWidget());
  drawDib_.Open();
  target_.LoadBitmapResource(secondId_);
  shown_.LoadBitmapResource(firstId_);
  ticks_ = 0;
  if (vzk::ui::SetTimer(this, kSplashTimerId, kSplashPeriodMs) == 0) {
    vzk::ui::MessageBeep(vzk::ui::kBeepSimple);
    endNow = true;
  }
  // Ended last, because Finish also stops a timer that may have started although the first picture
  // was missing.
  if (endNow) Finish(0);
  return true;
}

void CTarnSplashDlg::Finish(int result) {
  vzk::ui::KillTimer(this, kSplashTimerId);
  EndDialog(result);
}

void CTarnSplashDlg::OnTimerTick() {
  const int n = ticks_++;
  if (n > kLastBlendTick) {
    drawDib_.Close();
    shown_.Release();
    target_.Release();
    Finish(vzk::ui::kIdOk);
    return;
  }
  // The share passed grows by one every second tick: 0, 1, 1, 2 and so on, up to (60 + 1) / 2 =
  // 30.
  shown_.BlendWith(target_, (n + 1) / 2);
  if (isVisible()) repaint();
}

void CTarnSplashDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The picture from the client area's corner, inside the one-pixel border.
  p.setClipRect(rect().adjusted(1, 1, -1, -1));
  if (!drawDib_.Draw(shown_, &p, 1, 1, firstSize_.width(), firstSize_.height(), kDdfHalftone))
    p.fillRect(rect(), palette().window());
  p.setClipping(false);
  p.setPen(QColor(0, 0, 0));
  // QPainter's one-pixel outline reaches one pixel past the width and height it is given, hence
  // the -1 on both; otherwise the right and bottom edges would fall outside the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CTarnSplashDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Finish(vzk::ui::kIdOk);
}

void CTarnSplashDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Finish(vzk::ui::kIdOk);
}

void CTarnSplashDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) Finish(vzk::ui::kIdOk);
  // Other keys do nothing: no default button, no Cancel.
}

void DrawBitmap(QPainter* dc, const QImage& bitmap, int x, int y) {
  if (dc == nullptr || bitmap.isNull()) return;
  dc->save();
  dc->setCompositionMode(QPainter::CompositionMode_Source);
  dc->drawImage(QPoint(x, y), bitmap);
  dc->restore();
}

std::optional<size_t> FindDIBBits(std::span<const uint8_t> dib) {
  const auto t = ColourTable(dib);
  if (!t) return std::nullopt;
  // With a 40-byte header, 8 bits and 256 colours the pixels start at 40 + 256 * 4 = 1064; without
  // a colour table they start right after the header.
  const size_t at = t->offset + t->count * 4;
  if (at > dib.size()) return std::nullopt;
  return at;
}

std::optional<LogPalette> CreateDIBPalette(std::span<const uint8_t> dib) {
  const auto t = ColourTable(dib);
  if (!t || t->count == 0) return std::nullopt;
  LogPalette pal;
  pal.entries.reserve(t->count);
  for (size_t i = 0; i < t->count; ++i) {
    const size_t at = t->offset + i * 4;
    // The table stores blue, green, red, so the three bytes are taken in reverse to put red first.
    pal.entries.push_back({dib[at + 2], dib[at + 1], dib[at], 0});
  }
  return pal;
}
