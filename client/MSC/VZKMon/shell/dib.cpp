/*
 * Converts between packed device-independent bitmaps, BMP files and plain pixel arrays. A packed
 * bitmap is a header, a colour table and the pixel rows in one block, and the small Dib functions
 * read its fields for both the 12-byte core header and the 40-byte info header. DibIsSound checks
 * that the described parts fit in the block; DibFromBmpFile and DibToBitmap rely on it before they
 * go on. BitmapToDib goes the other way and builds an uncompressed bitmap at a depth suited to the
 * device. Colours in memory are 0xRRGGBB, while the stored bytes run blue, green, red.
 */
#include "vzkmon/dib.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "tsl/bytes.h"

namespace {

// A bitmap larger than this many pixels is refused: RLE bits can describe any size in a few
// bytes, and nothing here needs more.
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

// Neither this nor the next reader checks bounds; callers compare the block's size with the header
// size first.
uint16_t U16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t U32(std::span<const uint8_t> b, size_t at) { return static_cast<uint32_t>(tsl::LoadLE32(b.data(), at)); }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { tsl::StoreLE32(b.data(), at, static_cast<int32_t>(v)); }

bool IsCore(std::span<const uint8_t> dib) { return DibHeaderSize(dib) == kBitmapCoreHeaderSize; }

// Rows are padded to a multiple of four bytes: 10 pixels of 24 bits are 240 bits, which round up
// to 8 words or 32 bytes. 64-bit arithmetic keeps wide rows from overflowing.
uint64_t Stride(uint64_t width, uint64_t bits) { return ((bits * width + 31) / 32) * 4; }

// The bytes of the bits as the header describes them; 0 when unknown.
uint64_t BitsBytes(std::span<const uint8_t> dib) {
  const uint32_t c = DibCompression(dib);
  // Compressed rows have no fixed length, so the size must come from the header's image size field
  // at offset 20.
  if (c == kBiRle8 || c == kBiRle4) return U32(dib, 20);
  const int64_t h = DibHeight(dib);
  return Stride(static_cast<uint64_t>(DibWidth(dib)), DibBitCount(dib)) * static_cast<uint64_t>(h < 0 ? -h : h);
}

// The Windows default palette: the twenty static colours, at both ends of 256 entries.
constexpr std::array<uint32_t, 20> kStatic = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr std::array<uint32_t, 16> kVga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                           0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                           0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

std::vector<uint32_t> DefaultPalette(int bits) {
  if (bits == 1) return {0x000000, 0xFFFFFF};
  if (bits == 4) return std::vector<uint32_t>(kVga.begin(), kVga.end());
  // The ten colours of each half land at 0 to 9 and 246 to 255; the 236 entries between them stay
  // black.
  std::vector<uint32_t> p(256, 0);
  std::copy(kStatic.begin(), kStatic.begin() + 10, p.begin());
  std::copy(kStatic.begin() + 10, kStatic.end(), p.end() - 10);
  return p;
}

uint32_t Nearest(const std::vector<uint32_t>& palette, uint32_t rgb) {
  uint32_t best = 0;
  int64_t bestD = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = static_cast<int>((rgb >> 16) & 0xFF) - static_cast<int>((palette[i] >> 16) & 0xFF);
    const int dg = static_cast<int>((rgb >> 8) & 0xFF) - static_cast<int>((palette[i] >> 8) & 0xFF);
    const int db = static_cast<int>(rgb & 0xFF) - static_cast<int>(palette[i] & 0xFF);
    // The squared distance orders colours like the true one, without a root.
    const int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
    // The strict comparison keeps the lowest index on a tie, so black maps to entry 0 and not to
    // one of the black filler entries.
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = static_cast<uint32_t>(i);
    }
  }
  return best;
}

// Decodes RLE8 or RLE4 bits into indexes (rows from the bottom); unknown codes and runs past
// the picture end the decoding, the rest keeps index 0.
void DecodeRle(std::span<const uint8_t> bits, bool four, int32_t width, int32_t height, std::vector<uint8_t>& idx) {
  size_t p = 0;
  int32_t x = 0, y = 0;
  auto put = [&](uint8_t v) {
    // Pixels beyond the right edge are dropped while x goes on counting, so a long run does not
    // spill into the next row.
    if (x < width && y < height) idx[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = v;
    ++x;
  };
  while (p + 1 < bits.size() && y < height) {
    const uint8_t n = bits[p], v = bits[p + 1];
    p += 2;
    if (n > 0) {
      // In RLE4 the two halves of the byte alternate: 05 12 gives the indexes 1, 2, 1, 2, 1. In
      // RLE8, 03 07 gives 7 three times.
      for (int i = 0; i < n; ++i) put(four ? static_cast<uint8_t>(i % 2 == 0 ? v >> 4 : v & 0x0F) : v);
      continue;
    }
    if (v == 0) {  // end of line
      x = 0;
      ++y;
    } else if (v == 1) {  // end of bitmap
      return;
    } else if (v == 2) {  // delta
      if (p + 1 >= bits.size()) return;
      // The skipped pixels are not written and keep index 0.
      x += bits[p];
      y += bits[p + 1];
      p += 2;
    } else {  // v literal pixels, padded to a 16-bit boundary
      // Five RLE4 pixels take 3 bytes and one byte of padding, so the next code starts 4 bytes on.
      const size_t bytes = four ? (static_cast<size_t>(v) + 1) / 2 : v;
      if (p + bytes > bits.size()) return;
      for (int i = 0; i < v; ++i) {
        const uint8_t b = bits[p + (four ? static_cast<size_t>(i) / 2 : static_cast<size_t>(i))];
        put(four ? static_cast<uint8_t>(i % 2 == 0 ? b >> 4 : b & 0x0F) : b);
      }
      p += bytes + (bytes % 2);
    }
  }
}

}  // namespace

// Fewer than four bytes give 0, which matches neither known header.
uint32_t DibHeaderSize(std::span<const uint8_t> dib) { return dib.size() >= 4 ? U32(dib, 0) : 0; }

int32_t DibWidth(std::span<const uint8_t> dib) {
  // The core header stores its sizes as unsigned 16-bit values, the info header as signed 32-bit
  // ones.
  if (IsCore(dib)) return dib.size() >= kBitmapCoreHeaderSize ? U16(dib, 4) : 0;
  return dib.size() >= kBitmapInfoHeaderSize ? static_cast<int32_t>(U32(dib, 4)) : 0;
}

// A negative height, possible only with the info header, means that the rows are stored from the
// top down.
int32_t DibHeight(std::span<const uint8_t> dib) {
  if (IsCore(dib)) return dib.size() >= kBitmapCoreHeaderSize ? U16(dib, 6) : 0;
  return dib.size() >= kBitmapInfoHeaderSize ? static_cast<int32_t>(U32(dib, 8)) : 0;
}

uint16_t DibBitCount(std::span<const uint8_t> dib) {
  if (IsCore(dib)) return dib.size() >= kBitmapCoreHeaderSize ? U16(dib, 10) : 0;
  return dib.size() >= kBitmapInfoHeaderSize ? U16(dib, 14) : 0;
}

uint32_t DibCompression(std::span<const uint8_t> dib) {
  // The core header has no compression field and is always uncompressed.
  return !IsCore(dib) && dib.size() >= kBitmapInfoHeaderSize ? U32(dib, 16) : kBiRgb;
}

uint32_t DibNumColors(std::span<const uint8_t> dib) {
  if (!IsCore(dib) && dib.size() >= kBitmapInfoHeaderSize) {
    const uint32_t used = U32(dib, 32);
    // A non-zero count in the header wins over the depth, even for 24-bit pictures, and is not
    // limited here; DibIsSound compares the table's size with the block.
    if (used != 0) return used;
  }
  switch (DibBitCount(dib)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

uint32_t DibPaletteSize(std::span<const uint8_t> dib) {
  const uint64_t n = DibNumColors(dib);
  // Core entries have three bytes, info entries four. The product is formed in 64 bits because
  // 0x40000000 entries of four bytes already exceed 32 bits; the result is then capped.
  const uint64_t bytes = n * (IsCore(dib) ? 3 : 4);
  return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

bool DibIsSound(std::span<const uint8_t> dib) {
  const uint32_t hs = DibHeaderSize(dib);
  if ((hs != kBitmapInfoHeaderSize && hs != kBitmapCoreHeaderSize) || dib.size() < hs) return false;
  const int64_t width = DibWidth(dib), height = DibHeight(dib);
  const uint16_t bits = DibBitCount(dib);
  const uint16_t planes = hs == kBitmapCoreHeaderSize ? U16(dib, 8) : U16(dib, 12);
  if (width <= 0 || height == 0 || planes != 1) return false;
  // The height is negated as a 64-bit value, so the smallest 32-bit number has a positive
  // counterpart too.
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height < 0 ? -height : height);
  if (pixels > kMaxPixels) return false;
  const uint32_t comp = DibCompression(dib);
  if (hs == kBitmapCoreHeaderSize) {
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  } else if (comp == kBiRgb) {
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  } else if (comp == kBiRle8 || comp == kBiRle4) {
    // Compressed pictures must match their depth, be stored from the bottom up and state their
    // size, since it can't be computed.
    if (bits != (comp == kBiRle8 ? 8 : 4) || height < 0 || U32(dib, 20) == 0) return false;
  } else {
    return false;
  }
  // For a 2 by 2 picture of 24 bits this is 40 + 0 + 2 * 8 = 56 bytes. Extra bytes at the end are
  // accepted.
  const uint64_t need = uint64_t{hs} + uint64_t{DibNumColors(dib)} * (hs == kBitmapCoreHeaderSize ? 3 : 4) + BitsBytes(dib);
  return need <= dib.size();
}

std::vector<uint32_t> DibColorTable(std::span<const uint8_t> dib) {
  std::vector<uint32_t> out;
  const uint32_t hs = DibHeaderSize(dib);
  const size_t entry = IsCore(dib) ? 3 : 4;
  const uint64_t n = DibNumColors(dib);
  // A table that is cut short gives an empty result rather than a partial one.
  if (hs > dib.size() || n * entry > dib.size() - hs) return out;
  out.reserve(static_cast<size_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const size_t at = hs + i * entry;
    out.push_back((uint32_t{dib[at + 2]} << 16) | (uint32_t{dib[at + 1]} << 8) | dib[at]);
  }
  return out;
}

CTarnDib DibFromBmpFile(std::span<const uint8_t> file) {
  // Only the signature of the file header is tested; the rest of the file is taken as a packed
  // bitmap, with the pixels directly after the colour table.
  if (file.size() < kBmpFileHeaderSize || file[0] != 'B' || file[1] != 'M') return {};
  CTarnDib dib(file.begin() + kBmpFileHeaderSize, file.end());
  if (!DibIsSound(dib)) return {};
  return dib;
}

std::vector<uint8_t> BmpFileFromDib(std::span<const uint8_t> dib) {
  // Core headers are refused, because the offsets written below assume the 40-byte header.
  if (DibHeaderSize(dib) != kBitmapInfoHeaderSize || dib.size() < kBitmapInfoHeaderSize) return {};
  const uint32_t comp = DibCompression(dib);
  const uint32_t palette = DibPaletteSize(dib);
  uint64_t image = 0;
  if (comp == kBiRle8 || comp == kBiRle4) {
    image = U32(dib, 20);
  } else {
    const int64_t h = DibHeight(dib);
    image = Stride(static_cast<uint64_t>(DibWidth(dib)), DibBitCount(dib)) * static_cast<uint64_t>(h < 0 ? -h : h);
  }
  const uint64_t bitmapSize = uint64_t{kBitmapInfoHeaderSize} + palette + image;
  // The bitmap must hold everything its header describes, and the file size must fit the 32-bit
  // field.
  if (bitmapSize > dib.size() || kBmpFileHeaderSize + bitmapSize > UINT32_MAX) return {};
  std::vector<uint8_t> file(kBmpFileHeaderSize + static_cast<size_t>(bitmapSize), 0);
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 2, static_cast<uint32_t>(kBmpFileHeaderSize + bitmapSize));
  // The offset of the pixels counts from the start of the file: with 256 palette entries it is 14
  // + 40 + 1024 = 1078.
  Put32(file, 10, static_cast<uint32_t>(kBmpFileHeaderSize + kBitmapInfoHeaderSize + palette));
  std::copy(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(bitmapSize), file.begin() + kBmpFileHeaderSize);
  // An uncompressed bitmap may carry 0 as its image size, so the computed size is stored in the
  // copy.
  if (comp != kBiRle8 && comp != kBiRle4) Put32(file, kBmpFileHeaderSize + 20, static_cast<uint32_t>(image));
  return file;
}

CTarnBitmap DibToBitmap(std::span<const uint8_t> dib) {
  CTarnBitmap bm;
  if (!DibIsSound(dib)) return bm;
  const int32_t width = DibWidth(dib);
  const int32_t stored = DibHeight(dib);
  const int32_t height = stored < 0 ? -stored : stored;
  const bool topDown = stored < 0;
  const uint16_t bits = DibBitCount(dib);
  const uint32_t comp = DibCompression(dib);
  const std::vector<uint32_t> table = DibColorTable(dib);
  const size_t bitsAt = DibHeaderSize(dib) + DibPaletteSize(dib);
  const std::span<const uint8_t> data = dib.subspan(bitsAt);
  // Pixels may name entries beyond a shortened colour table; these come out black.
  auto colour = [&](uint32_t index) { return index < table.size() ? table[index] : 0u; };
  bm.width = width;
  bm.height = height;
  bm.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  auto set = [&](int32_t x, int32_t fileRow, uint32_t rgb) {
    // The result has its top row first: in a bottom-up picture of height 3, stored row 0 becomes
    // row 2.
    const int32_t y = topDown ? fileRow : height - 1 - fileRow;
    bm.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = rgb;
  };
  if (comp == kBiRle8 || comp == kBiRle4) {
    std::vector<uint8_t> idx(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // DibIsSound has already shown that this many bytes are present.
    DecodeRle(data.first(U32(dib, 20)), comp == kBiRle4, width, height, idx);
    for (int32_t r = 0; r < height; ++r)
      for (int32_t x = 0; x < width; ++x) set(x, r, colour(idx[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(x)]));
    return bm;
  }
  const size_t stride = static_cast<size_t>(Stride(static_cast<uint64_t>(width), bits));
  for (int32_t r = 0; r < height; ++r) {
    const std::span<const uint8_t> row = data.subspan(static_cast<size_t>(r) * stride, stride);
    for (int32_t x = 0; x < width; ++x) {
      const size_t ux = static_cast<size_t>(x);
      uint32_t rgb = 0;
      switch (bits) {
        // The leftmost pixel is the highest bit of the byte, so x = 0 reads bit 7.
        case 1: rgb = colour((row[ux / 8] >> (7 - ux % 8)) & 1); break;
        case 4: rgb = colour(ux % 2 == 0 ? row[ux / 2] >> 4 : row[ux / 2] & 0x0F); break;
        case 8: rgb = colour(row[ux]); break;
        case 16: {
          const uint32_t v = static_cast<uint32_t>(row[2 * ux] | (row[2 * ux + 1] << 8));
          // Stretches five bits to eight with rounding: 31 gives 255 and 16 gives 132. The top bit
          // of the 16-bit pixel is not used.
          const auto scale = [](uint32_t c) { return (c * 255 + 15) / 31; };
          rgb = (scale((v >> 10) & 31) << 16) | (scale((v >> 5) & 31) << 8) | scale(v & 31);
          break;
        }
        case 24: rgb = (uint32_t{row[3 * ux + 2]} << 16) | (uint32_t{row[3 * ux + 1]} << 8) | row[3 * ux]; break;
        case 32: rgb = (uint32_t{row[4 * ux + 2]} << 16) | (uint32_t{row[4 * ux + 1]} << 8) | row[4 * ux]; break;
        default: break;
      }
      set(x, r, rgb);
    }
  }
  return bm;
}

// A null picture, or one whose pixel count does not match its size, gives an empty result.
CTarnDib BitmapToDib(const CTarnBitmap& bitmap, int deviceBits) {
  if (bitmap.IsNull() || bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height))
    return {};
  // Rounds the depth up to 1, 4 or 8; everything above, such as 16 or 32, becomes 24 bits without
  // a palette.
  const int bits = deviceBits <= 1 ? 1 : deviceBits <= 4 ? 4 : deviceBits <= 8 ? 8 : 24;
  const std::vector<uint32_t> palette = bits <= 8 ? DefaultPalette(bits) : std::vector<uint32_t>{};
  const size_t stride = static_cast<size_t>(Stride(static_cast<uint64_t>(bitmap.width), static_cast<uint64_t>(bits)));
  const size_t image = stride * static_cast<size_t>(bitmap.height);
  const size_t bitsAt = kBitmapInfoHeaderSize + 4 * palette.size();
  // The zero fill matters: compression and colour count stay 0, so readers derive the table size
  // from the depth, which matches DefaultPalette. Row padding is zero as well.
  CTarnDib dib(bitsAt + image, 0);
  Put32(dib, 0, kBitmapInfoHeaderSize);
  Put32(dib, 4, static_cast<uint32_t>(bitmap.width));
  Put32(dib, 8, static_cast<uint32_t>(bitmap.height));
  Put16(dib, 12, 1);
  Put16(dib, 14, static_cast<uint16_t>(bits));
  Put32(dib, 20, static_cast<uint32_t>(image));
  for (size_t i = 0; i < palette.size(); ++i) {
    const size_t at = kBitmapInfoHeaderSize + 4 * i;
    dib[at] = static_cast<uint8_t>(palette[i] & 0xFF);
    dib[at + 1] = static_cast<uint8_t>((palette[i] >> 8) & 0xFF);
    dib[at + 2] = static_cast<uint8_t>((palette[i] >> 16) & 0xFF);
  }
  for (int32_t y = 0; y < bitmap.height; ++y) {
    // Bottom-up: the last row of the picture comes first.
    uint8_t* row = dib.data() + bitsAt + static_cast<size_t>(bitmap.height - 1 - y) * stride;
    for (int32_t x = 0; x < bitmap.width; ++x) {
      const uint32_t rgb = bitmap.At(x, y) & 0xFFFFFF;
      const size_t ux = static_cast<size_t>(x);
      if (bits == 24) {
        row[3 * ux] = static_cast<uint8_t>(rgb & 0xFF);
        row[3 * ux + 1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
        row[3 * ux + 2] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
        continue;
      }
      // With 8 bits, pure red 0xFF0000 finds an exact match at entry 249. With 1 bit, the grey
      // 0x808080 lies slightly nearer to white and gives 1.
      const uint32_t i = Nearest(palette, rgb);
      if (bits == 8) {
        row[ux] = static_cast<uint8_t>(i);
      } else if (bits == 4) {
        // Two pixels share a byte, the even one in the upper half, so the second is joined to the
        // first with OR; this needs the byte to start at zero.
        row[ux / 2] = static_cast<uint8_t>(row[ux / 2] | (ux % 2 == 0 ? i << 4 : i));
      } else if (i != 0) {
        // Index 0 needs no write, as the bit is already clear.
        row[ux / 8] = static_cast<uint8_t>(row[ux / 8] | (0x80 >> (ux % 8)));
      }
    }
  }
  return dib;
}
