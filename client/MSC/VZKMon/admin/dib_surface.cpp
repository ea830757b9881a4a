#include "vzkmon/dib_surface.h"

#include <QPaintDevice>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "vzkmon/bitmap_resource.h"
#include "vzkmon/dib.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;  // byte 3, as Qt keeps it in RGB32

uint32_t Rgb(int r, int g, int b) {
  return kOpaque | (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
         static_cast<uint32_t>(b & 0xFF);
}

int ClampFactor(int f) { return std::clamp(f, 0, kBlendFull); }

// c' = (256 c + f (t - c)) >> 8 = ((256 - f) c + f t) >> 8 for bytes 0-2; byte 3 of p
// stays. Red and blue are worked together: each product sum stays below 65,536, so the two
// never run into each other.
inline uint32_t Blend(uint32_t p, uint32_t t, int f) {
  const uint32_t keep = static_cast<uint32_t>(kBlendFull - f), take = static_cast<uint32_t>(f);
  const uint32_t rb = (((p & 0xFF00FFu) * keep + (t & 0xFF00FFu) * take) >> 8) & 0xFF00FFu;
  const uint32_t g = (((p & 0x00FF00u) * keep + (t & 0x00FF00u) * take) >> 8) & 0x00FF00u;
  return (p & 0xFF000000u) | rb | g;
}

template <class ByteOp>
inline uint32_t PerByte(uint32_t p, uint32_t t, ByteOp op) {
  uint32_t out = p & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = static_cast<int>((p >> shift) & 0xFF);
    const int s = static_cast<int>((t >> shift) & 0xFF);
    out |= static_cast<uint32_t>(op(c, s) & 0xFF) << shift;
  }
  return out;
}

constexpr auto kDarken = [](int c, int s) { return std::min(c, s); };
constexpr auto kLighten = [](int c, int s) { return std::max(c, s); };
constexpr auto kDifference = [](int c, int s) { return std::abs(c - s); };
constexpr auto kMultiply = [](int c, int s) { return (c * s) >> 8; };
constexpr auto kScreen = [](int c, int s) { return 255 - (((255 - c) * (255 - s)) >> 8); };

// A rectangle cut to a surface of width × height; false when nothing is left.
bool Clip(int width, int height, int& x, int& y, int& w, int& h) {
  int64_t cx = x, cy = y, cw = w, ch = h;
  if (cx + cw >= width) cw = width - cx;
  if (cy + ch >= height) ch = height - cy;
  if (cx < 0) {
    cw += cx;
    cx = 0;
  }
  if (cy < 0) {
    ch += cy;
    cy = 0;
  }
  if (cw <= 0 || ch <= 0) return false;
  x = static_cast<int>(cx);
  y = static_cast<int>(cy);
  w = static_cast<int>(cw);
  h = static_cast<int>(ch);
  return true;
}

// The operation of a plain line: every pixel becomes the colour.
struct SetTo {
  uint32_t colour;
  uint32_t operator()(uint32_t) const { return colour; }
};

std::atomic<intptr_t> gNextHandle{1};
std::atomic<bool> gDrawDibLoaded{false};

// A picture of a packed DIB for drawing: rows top first, as QImage keeps them.
QImage ImageOfDib(std::span<const uint8_t> dib) {
  const CTarnBitmap bm = DibToBitmap(dib);
  if (bm.IsNull()) return {};
  QImage img(bm.width, bm.height, QImage::Format_RGB32);
  if (img.isNull()) return {};
  for (int y = 0; y < bm.height; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < bm.width; ++x) line[x] = kOpaque | bm.At(x, y);
  }
  return img;
}

}  // namespace

CTarnDibSurface::CTarnDibSurface() = default;
CTarnDibSurface::~CTarnDibSurface() { Release(); }

int CTarnDibSurface::Create(int width, int height) {
  Release();
  if (width <= 0 || height <= 0) return 0;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u > std::numeric_limits<int32_t>::max())
    return 0;
  QImage img(width, height, QImage::Format_RGB32);
  if (img.isNull() || img.bytesPerLine() != width * 4) return 0;
  img.fill(kOpaque);  // a new section is all zeros
  image_ = std::move(img);
  width_ = width;
  height_ = height;
  return 1;
}

void CTarnDibSurface::Release() {
  image_ = QImage();
  width_ = height_ = 0;
}

uint32_t* CTarnDibSurface::Pixels() { return IsEmpty() ? nullptr : reinterpret_cast<uint32_t*>(image_.bits()); }
const uint32_t* CTarnDibSurface::Pixels() const {
  return IsEmpty() ? nullptr : reinterpret_cast<const uint32_t*>(image_.constBits());
}

uint32_t CTarnDibSurface::ColorAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Pixels()[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] & 0xFFFFFFu;
}

std::array<uint8_t, 40> CTarnDibSurface::Header() const {
  std::array<uint8_t, 40> h{};
  if (IsEmpty()) return h;
  auto put = [&h](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + static_cast<size_t>(i)] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
  };
  put(0, 40, 4);
  put(4, static_cast<uint32_t>(width_), 4);
  put(8, static_cast<uint32_t>(height_), 4);
  put(12, 1, 2);
  put(14, 32, 2);
  put(16, 0, 4);
  put(20, ImageSize(), 4);
  return h;
}

std::vector<uint8_t> CTarnDibSurface::PackedDib() const {
  if (IsEmpty()) return {};
  const auto h = Header();
  std::vector<uint8_t> out(h.begin(), h.end());
  out.reserve(out.size() + ImageSize());
  const uint32_t* p = Pixels();
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<uint8_t>(p[i] & 0xFF));
    out.push_back(static_cast<uint8_t>((p[i] >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>((p[i] >> 16) & 0xFF));
    out.push_back(0);
  }
  return out;
}

bool CTarnDibSurface::Draw(QPainter* dc, int x, int y, int width, int height, uint32_t rop, bool halftone) const {
  if (dc == nullptr || IsEmpty() || rop != kSrcCopy) return false;
  dc->save();
  // Smooth scaling only when it scales: at the surface's own size every pixel is copied.
  dc->setRenderHint(QPainter::SmoothPixmapTransform, halftone && (width != width_ || height != height_));
  dc->setCompositionMode(QPainter::CompositionMode_Source);
  // Row 0 is the bottom row: flip while drawing.
  dc->translate(x, y + height);
  dc->scale(1, -1);
  dc->drawImage(QRect(0, 0, width, height), image_);
  dc->restore();
  return true;
}

void CTarnDibSurface::DrawToDevice(QPainter* dc, int x, int y) const { Draw(dc, x, y, width_, height_, kSrcCopy, false); }

void CTarnDibSurface::CopyFromDC(QPaintDevice* dc, int x, int y, int width, int height) {
  if (dc == nullptr) return;
  if (width != width_ || height != height_) {
    if (Create(width, height) == 0) return;
  }
  QImage from;
  if (dc->devType() == QInternal::Image) from = *static_cast<QImage*>(dc);
  else if (auto* w = dynamic_cast<QWidget*>(dc)) from = w->grab().toImage();
  if (from.isNull()) return;
  CopyFromBitmap(from.copy(x, y, width, height));
}

void CTarnDibSurface::CopyFromBitmap(const QImage& bitmap) {
  if (IsEmpty() || bitmap.isNull()) return;
  const QImage src = bitmap.convertToFormat(QImage::Format_RGB32);
  const int rows = std::min(height_, src.height());
  const int cols = std::min(width_, src.width());
  // The bitmap's top row is the surface's top row (row height - 1).
  for (int r = 0; r < rows; ++r) {
    const auto* from = reinterpret_cast<const uint32_t*>(src.constScanLine(r));
    uint32_t* to = Pixels() + static_cast<size_t>(height_ - 1 - r) * static_cast<size_t>(width_);
    for (int c = 0; c < cols; ++c) to[c] = kOpaque | (from[c] & 0xFFFFFFu);
  }
}

int CTarnDibSurface::LoadBitmapResource(uint32_t resourceId) {
  Release();
  const QImage img = ImageOfDib(LoadBitmapResourceData(resourceId));
  if (img.isNull() || Create(img.width(), img.height()) == 0) return 0;
  CopyFromBitmap(img);
  return 1;
}

void CTarnDibSurface::FillGradient(int left, int top, int right, int bottom, std::optional<uint32_t> start,
                                   std::optional<uint32_t> end) {
  if (top >= bottom) return;
  const uint32_t s = start.value_or(0xECECFFu);
  const uint32_t e = end.value_or(0x0000FFu);
  double ch[3] = {static_cast<double>(s & 0xFF), static_cast<double>((s >> 8) & 0xFF),
                  static_cast<double>((s >> 16) & 0xFF)};
  const double n = static_cast<double>(static_cast<int64_t>(bottom) - top);
  const double step[3] = {(static_cast<double>(e & 0xFF) - ch[0]) / n,
                          (static_cast<double>((e >> 8) & 0xFF) - ch[1]) / n,
                          (static_cast<double>((e >> 16) & 0xFF) - ch[2]) / n};
  // Rows beyond the surface draw nothing: walk only those that can show.
  for (int64_t row = top; row < bottom; ++row) {
    if (row >= 0 && row < height_)
      DrawLine(left, static_cast<int>(row), right, static_cast<int>(row), static_cast<int>(ch[0]),
               static_cast<int>(ch[1]), static_cast<int>(ch[2]));
    for (int i = 0; i < 3; ++i) ch[i] = std::clamp(ch[i] + step[i], 0.0, 255.0);
  }
}

template <class Op>
void CTarnDibSurface::Line(int x1, int y1, int x2, int y2, Op op) {
  if (IsEmpty()) return;
  uint32_t* px = Pixels();
  auto plot = [&](int64_t x, int64_t y) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
      uint32_t& p = px[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
      p = op(p);
    }
  };
  const int64_t dx2 = 2 * std::llabs(static_cast<int64_t>(x2) - x1);
  const int64_t dy2 = 2 * std::llabs(static_cast<int64_t>(y2) - y1);
  const int sx = x2 >= x1 ? 1 : -1;
  const int sy = y2 >= y1 ? 1 : -1;
  if (y1 == y2 && x1 != x2) {
    // A row (the gradient's): the walk's pixels x1 .. x2 less its end, cut to the surface.
    if (y1 < 0 || y1 >= height_) return;
    int64_t lo = sx > 0 ? x1 : static_cast<int64_t>(x2) + 1;
    int64_t hi = sx > 0 ? static_cast<int64_t>(x2) - 1 : x1;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, width_ - 1);
    if (lo > hi) return;
    uint32_t* row = px + static_cast<size_t>(y1) * static_cast<size_t>(width_);
    if constexpr (std::is_same_v<Op, SetTo>) {
      std::fill(row + lo, row + hi + 1, op.colour);
    } else {
      for (int64_t x = lo; x <= hi; ++x) row[x] = op(row[x]);
    }
    return;
  }
  int64_t x = x1, y = y1;
  if (dy2 < dx2) {
    int64_t err = dy2 - dx2 / 2;
    for (; x != x2; x += sx) {
      plot(x, y);
      if (err >= 0) {
        y += sy;
        err -= dx2;
      }
      err += dy2;
    }
  } else {
    int64_t err = dx2 - dy2 / 2;
    for (; y != y2; y += sy) {
      plot(x, y);
      if (err >= 0) {
        x += sx;
        err -= dy2;
      }
      err += dx2;
    }
  }
}

void CTarnDibSurface::DrawLine(int x1, int y1, int x2, int y2, int r, int g, int b) {
  Line(x1, y1, x2, y2, SetTo{Rgb(r, g, b)});
}

void CTarnDibSurface::DrawBlendedLine(int x1, int y1, int x2, int y2, int r, int g, int b, int f) {
  const uint32_t c = Rgb(r, g, b);
  f = ClampFactor(f);
  Line(x1, y1, x2, y2, [c, f](uint32_t p) { return Blend(p, c, f); });
}

void CTarnDibSurface::Fill(int r, int g, int b) {
  if (IsEmpty()) return;
  std::fill_n(Pixels(), static_cast<size_t>(width_) * static_cast<size_t>(height_), Rgb(r, g, b));
}

void CTarnDibSurface::FillChecker(int r, int g, int b) { CheckerRect(0, 0, width_, height_, r, g, b); }

void CTarnDibSurface::BlendToColor(int r, int g, int b, int f) { BlendRect(0, 0, width_, height_, r, g, b, f); }

void CTarnDibSurface::CopyTo(CTarnDibSurface& other) const {
  if (&other == this) return;
  if (IsEmpty()) return;
  if (!SameSize(other) && other.Create(width_, height_) == 0) return;
  std::copy_n(Pixels(), static_cast<size_t>(width_) * static_cast<size_t>(height_), other.Pixels());
}

void CTarnDibSurface::CopyFrom(const CTarnDibSurface& other) { other.CopyTo(*this); }

bool CTarnDibSurface::SameSize(const CTarnDibSurface& other) const {
  return width_ == other.width_ && height_ == other.height_;
}

template <class Op>
void CTarnDibSurface::Combine(const CTarnDibSurface& other, Op op) {
  if (IsEmpty() || !SameSize(other)) return;
  uint32_t* p = Pixels();
  const uint32_t* s = other.Pixels();
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  for (size_t i = 0; i < n; ++i) p[i] = op(p[i], s[i]);
}

void CTarnDibSurface::BlendWith(const CTarnDibSurface& other, int f) {
  f = ClampFactor(f);
  if (f == 0 || IsEmpty() || !SameSize(other) || &other == this) return;
  // Byte by byte in 16-bit steps, which the compiler turns into vector code. Byte 3 takes
  // the same formula: it is 0xFF in both surfaces, and so stays 0xFF.
  auto* __restrict d = reinterpret_cast<uint8_t*>(Pixels());
  const auto* __restrict s = reinterpret_cast<const uint8_t*>(other.Pixels());
  const uint16_t keep = static_cast<uint16_t>(kBlendFull - f), take = static_cast<uint16_t>(f);
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
  for (size_t i = 0; i < n; ++i)
    d[i] = static_cast<uint8_t>(static_cast<uint16_t>(keep * d[i] + take * s[i]) >> 8);
}
void CTarnDibSurface::Darken(const CTarnDibSurface& o) {
  Combine(o, [](uint32_t p, uint32_t s) { return PerByte(p, s, kDarken); });
}
void CTarnDibSurface::Lighten(const CTarnDibSurface& o) {
  Combine(o, [](uint32_t p, uint32_t s) { return PerByte(p, s, kLighten); });
}
void CTarnDibSurface::Difference(const CTarnDibSurface& o) {
  Combine(o, [](uint32_t p, uint32_t s) { return PerByte(p, s, kDifference); });
}
void CTarnDibSurface::Multiply(const CTarnDibSurface& o) {
  Combine(o, [](uint32_t p, uint32_t s) { return PerByte(p, s, kMultiply); });
}
void CTarnDibSurface::Screen(const CTarnDibSurface& o) {
  Combine(o, [](uint32_t p, uint32_t s) { return PerByte(p, s, kScreen); });
}

void CTarnDibSurface::FillRect(int x, int y, int w, int h, int r, int g, int b) {
  if (IsEmpty() || !Clip(width_, height_, x, y, w, h)) return;
  const uint32_t c = Rgb(r, g, b);
  for (int row = y; row < y + h; ++row)
    std::fill_n(Pixels() + static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x),
                static_cast<size_t>(w), c);
}

void CTarnDibSurface::BlendRect(int x, int y, int w, int h, int r, int g, int b, int f) {
  if (IsEmpty() || !Clip(width_, height_, x, y, w, h)) return;
  const uint32_t c = Rgb(r, g, b);
  f = ClampFactor(f);
  for (int row = y; row < y + h; ++row) {
    uint32_t* p = Pixels() + static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    for (int i = 0; i < w; ++i) p[i] = Blend(p[i], c, f);
  }
}

void CTarnDibSurface::CheckerRect(int x, int y, int w, int h, int r, int g, int b) {
  if (IsEmpty() || !Clip(width_, height_, x, y, w, h)) return;
  const uint32_t c = Rgb(r, g, b);
  for (int j = 0; j < h; ++j) {
    uint32_t* p = Pixels() + static_cast<size_t>(y + j) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    for (int i = j % 2; i < w; i += 2) p[i] = c;
  }
}

void CTarnDibSurface::CopyRectTo(CTarnDibSurface& other, int x, int y) const {
  if (&other == this || IsEmpty()) return;
  int w = other.width_, h = other.height_;
  if (!Clip(width_, height_, x, y, w, h)) return;
  if ((other.width_ != w || other.height_ != h) && other.Create(w, h) == 0) return;
  for (int j = 0; j < h; ++j)
    std::copy_n(Pixels() + static_cast<size_t>(y + j) * static_cast<size_t>(width_) + static_cast<size_t>(x),
                static_cast<size_t>(w), other.Pixels() + static_cast<size_t>(j) * static_cast<size_t>(w));
}

template <class Op>
void CTarnDibSurface::PasteWith(const CTarnDibSurface& other, int x, int y, Op op) {
  if (IsEmpty() || other.IsEmpty() || &other == this) return;
  // Only the part of the other surface that lands on this one is read.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + other.width_, width_);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + other.height_, height_);
  if (x1 <= x0 || y1 <= y0) return;
  const size_t w = static_cast<size_t>(x1 - x0);
  for (int64_t row = y0; row < y1; ++row) {
    uint32_t* d = Pixels() + static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x0);
    const uint32_t* s = other.Pixels() + static_cast<size_t>(row - y) * static_cast<size_t>(other.width_) +
                        static_cast<size_t>(x0 - x);
    for (size_t i = 0; i < w; ++i) d[i] = op(d[i], s[i]);
  }
}

void CTarnDibSurface::Paste(const CTarnDibSurface& o, int x, int y) {
  PasteWith(o, x, y, [](uint32_t p, uint32_t s) { return (p & 0xFF000000u) | (s & 0xFFFFFFu); });
}
void CTarnDibSurface::BlendPaste(const CTarnDibSurface& o, int x, int y, int f) {
  f = ClampFactor(f);
  PasteWith(o, x, y, [f](uint32_t p, uint32_t s) { return Blend(p, s, f); });
}
void CTarnDibSurface::DarkenPaste(const CTarnDibSurface& o, int x, int y) {
  PasteWith(o, x, y, [](uint32_t p, uint32_t s) { return PerByte(p, s, kDarken); });
}
void CTarnDibSurface::LightenPaste(const CTarnDibSurface& o, int x, int y) {
  PasteWith(o, x, y, [](uint32_t p, uint32_t s) { return PerByte(p, s, kLighten); });
}
void CTarnDibSurface::DifferencePaste(const CTarnDibSurface& o, int x, int y) {
  PasteWith(o, x, y, [](uint32_t p, uint32_t s) { return PerByte(p, s, kDifference); });
}
void CTarnDibSurface::MultiplyPaste(const CTarnDibSurface& o, int x, int y) {
  PasteWith(o, x, y, [](uint32_t p, uint32_t s) { return PerByte(p, s, kMultiply); });
}
void CTarnDibSurface::ScreenPaste(const CTarnDibSurface& o, int x, int y) {
  PasteWith(o, x, y, [](uint32_t p, uint32_t s) { return PerByte(p, s, kScreen); });
}

CTarnDrawDib::~CTarnDrawDib() {
  if (handle_ != 0) Close();
}

intptr_t CTarnDrawDib::Open() {
  if (handle_ == 0) handle_ = gNextHandle++;
  return handle_;
}

bool CTarnDrawDib::Close() {
  if (handle_ == 0) return false;
  handle_ = 0;
  return true;
}

bool CTarnDrawDib::Draw(const CTarnDibSurface& surface, QPainter* dc, int x, int y, int width, int height,
                        uint32_t flags) {
  if (handle_ == 0) return false;
  return surface.Draw(dc, x, y, width, height, kSrcCopy, (flags & kDdfHalftone) != 0);
}

bool CTarnDrawDib::DrawRaw(QPainter* dc, const QRect& dest, std::span<const uint8_t> dib, const QRect& source,
                           uint32_t flags) {
  if (handle_ == 0 || dc == nullptr) return false;
  const QImage img = ImageOfDib(dib);
  if (img.isNull()) return false;
  // The source rectangle counts rows from the bottom; the picture keeps them top first.
  const QRect src(source.x(), img.height() - source.y() - source.height(), source.width(), source.height());
  dc->save();
  dc->setRenderHint(QPainter::SmoothPixmapTransform, (flags & kDdfHalftone) != 0);
  dc->drawImage(dest, img, src);
  dc->restore();
  return true;
}

bool CTarnDrawDib::Begin(QPainter* dc, const QSize& dest, std::span<const uint8_t> dib, const QSize& source,
                         uint32_t) {
  return handle_ != 0 && dc != nullptr && dest.isValid() && source.isValid() && DibIsSound(dib);
}

bool CTarnDrawDib::End() { return handle_ != 0; }

int LoadDrawDibLibrary() {
  gDrawDibLoaded = true;
  return 1;
}

int FreeDrawDibLibrary() { return gDrawDibLoaded.exchange(false) ? 1 : 0; }
