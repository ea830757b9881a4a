#pragma once
// Device-independent bitmaps in the packed form (a 40-byte BITMAPINFOHEADER or a 12-byte
// BITMAPCOREHEADER, its colour table and the pixel bits in one block) and their exchange
// with plain bitmaps. Fields are read and written byte by byte, little-endian. Every
// function takes blocks from outside: sizes are checked before anything is read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using CTarnDib = std::vector<uint8_t>;

// A device-dependent bitmap as this system keeps one: rows from the top, 0x00RRGGBB.
struct CTarnBitmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  bool IsNull() const { return width <= 0 || height <= 0; }
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

inline constexpr size_t kBmpFileHeaderSize = 14;
inline constexpr uint32_t kBitmapInfoHeaderSize = 40;
inline constexpr uint32_t kBitmapCoreHeaderSize = 12;
inline constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2;

// True when the block is a packed DIB whose header this system reads (info or core, one
// plane, 1, 4, 8, 16, 24 or 32 bits, no compression or RLE of its own depth), and whose
// colour table and bits fit the block, with every size computed without overflow.
bool DibIsSound(std::span<const uint8_t> dib);

// Header fields (0 when the block is too short for them).
uint32_t DibHeaderSize(std::span<const uint8_t> dib);
int32_t DibWidth(std::span<const uint8_t> dib);
// The height as stored: negative for a DIB stored top row first.
int32_t DibHeight(std::span<const uint8_t> dib);
uint16_t DibBitCount(std::span<const uint8_t> dib);
uint32_t DibCompression(std::span<const uint8_t> dib);
// The used-colour count of an info header when not 0, else 2, 16 or 256 for 1, 4 or 8
// bits, else 0.
uint32_t DibNumColors(std::span<const uint8_t> dib);
// Colour-table bytes: 4 a colour for an info header, 3 for a core header.
uint32_t DibPaletteSize(std::span<const uint8_t> dib);
// The colour table as 0x00RRGGBB values.
std::vector<uint32_t> DibColorTable(std::span<const uint8_t> dib);

// The packed DIB of a BMP file (its 14-byte file header dropped); empty when the file does
// not start with "BM" or the DIB is not sound.
CTarnDib DibFromBmpFile(std::span<const uint8_t> file);
// The BMP file of an info-header DIB: the file header, then the DIB with its image size
// filled in (kept as stored for RLE). Empty for another header.
std::vector<uint8_t> BmpFileFromDib(std::span<const uint8_t> dib);

// The bitmap a sound DIB describes; a null bitmap otherwise.
CTarnBitmap DibToBitmap(std::span<const uint8_t> dib);
// A DIB of the bitmap with the bit count of a device of deviceBits bits a pixel rounded up
// to 1, 4, 8 or 24; depths up to 8 use the system's default palette. Empty for a null
// bitmap.
CTarnDib BitmapToDib(const CTarnBitmap& bitmap, int deviceBits);
