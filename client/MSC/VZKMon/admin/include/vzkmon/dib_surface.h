#pragma once
// Off-screen 32-bit drawing surfaces with blends, gradients and lines, and the wrapper that
// draws them and packed DIBs onto a painter.
//
// A surface is a QImage of Format_RGB32: four bytes a pixel, byte 0 blue, 1 green, 2 red,
// byte 3 no colour (Qt keeps it 0xFF). Pixel (x, y) is element y × width + x of the block and
// row 0 is the bottom row of the picture: the block is kept in that order and flipped only
// when drawn. A colour (r, g, b) is the value r × 65536 + g × 256 + b; blends change bytes
// 0-2 only.
#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QPainter;
class QPaintDevice;

// Blend factors run from 0 (keep the pixel) to 256 (take the other colour).
inline constexpr int kBlendFull = 256;
// The raster operation of a plain copy.
inline constexpr uint32_t kSrcCopy = 0x00CC0020;
// DrawDib's flag for smooth scaling.
inline constexpr uint32_t kDdfHalftone = 0x1000;

class CTarnDibSurface {
 public:
  CTarnDibSurface();
  virtual ~CTarnDibSurface();
  CTarnDibSurface(const CTarnDibSurface&) = delete;
  CTarnDibSurface& operator=(const CTarnDibSurface&) = delete;

  // 1 with the size set, or 0 with an empty surface: a zero or negative size, or one whose
  // image size does not fit the header's 32-bit field, is refused before anything is made.
  int Create(int width, int height);
  void Release();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }
  uint32_t ImageSize() const { return static_cast<uint32_t>(width_) * static_cast<uint32_t>(height_) * 4u; }
  // The pixel block (null for an empty surface).
  uint32_t* Pixels();
  const uint32_t* Pixels() const;
  // r × 65536 + g × 256 + b of pixel (x, y); 0 outside the surface.
  uint32_t ColorAt(int x, int y) const;
  const QImage& Image() const { return image_; }

  // The 40-byte bitmap header: size 40, width, positive height (bottom-up), 1 plane, 32
  // bits, BI_RGB, image size. Zeros for an empty surface.
  std::array<uint8_t, 40> Header() const;
  // The header followed by the pixel block: a packed DIB (empty for an empty surface).
  std::vector<uint8_t> PackedDib() const;

  // Stretches the whole surface to the rectangle (SRCCOPY only; false for another
  // operation or an empty surface); halftone scales smoothly.
  bool Draw(QPainter* dc, int x, int y, int width, int height, uint32_t rop, bool halftone) const;
  // Copies the whole surface unscaled at x, y.
  void DrawToDevice(QPainter* dc, int x, int y) const;
  // Re-creates the surface at width × height when its size differs and copies that
  // rectangle of the device (an image or a widget) into it.
  void CopyFromDC(QPaintDevice* dc, int x, int y, int width, int height);
  // Reads as many rows of the bitmap (top first, as a bitmap is) as the surface has.
  void CopyFromBitmap(const QImage& bitmap);
  // The program's bitmap resource id at its own size; 0 (and an empty surface) when it is
  // missing or unsound.
  int LoadBitmapResource(uint32_t resourceId);

  // Windows colour values (red in the low byte); missing: 0xECECFF and 0x0000FF. Rows
  // top .. bottom - 1, counted from the bottom of the picture.
  void FillGradient(int left, int top, int right, int bottom, std::optional<uint32_t> start = std::nullopt,
                    std::optional<uint32_t> end = std::nullopt);
  void DrawLine(int x1, int y1, int x2, int y2, int r, int g, int b);
  void DrawBlendedLine(int x1, int y1, int x2, int y2, int r, int g, int b, int f);

  void Fill(int r, int g, int b);
  void FillChecker(int r, int g, int b);
  void BlendToColor(int r, int g, int b, int f);
  void CopyTo(CTarnDibSurface& other) const;
  void CopyFrom(const CTarnDibSurface& other);
  void BlendWith(const CTarnDibSurface& other, int f);
  void Darken(const CTarnDibSurface& other);
  void Lighten(const CTarnDibSurface& other);
  void Difference(const CTarnDibSurface& other);
  void Multiply(const CTarnDibSurface& other);
  void Screen(const CTarnDibSurface& other);
  void FillRect(int x, int y, int w, int h, int r, int g, int b);
  void BlendRect(int x, int y, int w, int h, int r, int g, int b, int f);
  void CheckerRect(int x, int y, int w, int h, int r, int g, int b);
  void CopyRectTo(CTarnDibSurface& other, int x, int y) const;
  void Paste(const CTarnDibSurface& other, int x, int y);
  void BlendPaste(const CTarnDibSurface& other, int x, int y, int f);
  void DarkenPaste(const CTarnDibSurface& other, int x, int y);
  void LightenPaste(const CTarnDibSurface& other, int x, int y);
  void DifferencePaste(const CTarnDibSurface& other, int x, int y);
  void MultiplyPaste(const CTarnDibSurface& other, int x, int y);
  void ScreenPaste(const CTarnDibSurface& other, int x, int y);

 private:
  template <class Op>
  void Combine(const CTarnDibSurface& other, Op op);
  template <class Op>
  void PasteWith(const CTarnDibSurface& other, int x, int y, Op op);
  template <class Op>
  void Line(int x1, int y1, int x2, int y2, Op op);
  bool SameSize(const CTarnDibSurface& other) const;

  QImage image_;
  int width_ = 0;
  int height_ = 0;
};

// Draws surfaces and packed DIBs onto a painter. The handle is a number of this process,
// not 0 while open.
class CTarnDrawDib {
 public:
  CTarnDrawDib() = default;
  virtual ~CTarnDrawDib();
  CTarnDrawDib(const CTarnDrawDib&) = delete;
  CTarnDrawDib& operator=(const CTarnDrawDib&) = delete;

  intptr_t Open();
  bool Close();
  intptr_t Handle() const { return handle_; }

  // The whole surface to the rectangle; false when closed or the surface is empty.
  bool Draw(const CTarnDibSurface& surface, QPainter* dc, int x, int y, int width, int height, uint32_t flags);
  // The source rectangle (rows counted from the bottom) of a packed DIB to the destination;
  // false when closed or the DIB is unsound.
  bool DrawRaw(QPainter* dc, const QRect& dest, std::span<const uint8_t> dib, const QRect& source, uint32_t flags);
  // Prepares drawing a DIB of that header at that size: false when closed or unsound.
  bool Begin(QPainter* dc, const QSize& dest, std::span<const uint8_t> dib, const QSize& source, uint32_t flags);
  bool End();

 private:
  intptr_t handle_ = 0;
};

// The drawing library is part of this program: loading finds it at once.
int LoadDrawDibLibrary();
// 1 when it was loaded and is now freed, 0 when it was not loaded.
int FreeDrawDibLibrary();
