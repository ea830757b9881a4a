#pragma once
// The console's splash: a captionless window with a thin border whose picture cross-fades
// from one bitmap resource to another in 61 ticks of 50 ms and closes itself at the 62nd; a
// click, a double click or Escape closes it at once. Beside it, the bitmap utilities.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vzk/ui/dialog.h"
#include "vzkmon/dib_surface.h"

inline constexpr int kSplashDialogId = 900;
inline constexpr uint32_t kSplashTimerId = 1;
inline constexpr int kSplashPeriodMs = 50;

class CTarnSplashDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnSplashDlg(QWidget* parent = nullptr);
  ~CTarnSplashDlg() override;

  void SetBitmapIds(uint32_t first, uint32_t second) {
    firstId_ = first;
    secondId_ = second;
  }
  const CTarnDibSurface& Shown() const { return shown_; }
  int Ticks() const { return ticks_; }
  QSize FirstBitmapSize() const { return firstSize_; }

  // One tick of timer 1 (the layer's timer sends it as its message).
  void OnTimerTick();

 protected:
  bool OnInitDialog() override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Finish(int result);

  uint32_t firstId_ = 0;
  uint32_t secondId_ = 0;
  QSize firstSize_;
  CTarnDrawDib drawDib_;
  CTarnDibSurface shown_;
  CTarnDibSurface target_;
  int ticks_ = 0;
};

// Copies the bitmap at x, y (logical units of the painter).
void DrawBitmap(QPainter* dc, const QImage& bitmap, int x, int y);

// The offset of the pixels in a packed DIB of dib.size() bytes: behind the header and its
// colour table, which exists only up to 8 bits a pixel (its used-colour count, else 2 to the
// bit count, entries of 4 bytes). None when the header or the table does not lie inside the
// data, or the header's sizes lie.
std::optional<size_t> FindDIBBits(std::span<const uint8_t> dib);

struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
  bool operator==(const PaletteEntry&) const = default;
};
struct LogPalette {
  uint16_t version = 0x300;
  std::vector<PaletteEntry> entries;
};
// The logical palette of a DIB's colour table; none when it has no table (more than 8 bits
// a pixel) or the table does not lie inside the data.
std::optional<LogPalette> CreateDIBPalette(std::span<const uint8_t> dib);
