/*
 * Reads an icon file from the configuration database and turns its first image into a QIcon. Load
 * fetches the bytes and Decode checks and converts them; name and icon are replaced once both have
 * succeeded. Decode works out where the color table, pixels and mask lie and tests those ranges
 * against the size before it reads them.
 */
#include "vzkmon/icon.h"

#include <QPixmap>
#include <cstring>
#include <vector>

VZK_IMPLEMENT_SERIAL(CTarnCIcon, Object, 0)

namespace {

constexpr int kSide = 32;
constexpr size_t kMaskRow = kSide / 8;  // bytes of a mask row
constexpr size_t kDirEntry = 6;         // the first directory entry

// The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 does not fit a
// signed int.
uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t I32(const unsigned char* p) { return static_cast<int32_t>(U32(p)); }

// n bytes at offset lie inside size bytes.
bool Inside(uint64_t offset, uint64_t n, size_t size) { return offset <= size && n <= size - offset; }

}  // namespace

bool CTarnCIcon::Decode(const unsigned char* d, size_t size, QImage* out) {
  // 22 bytes cover the file header and the first directory entry, whose color count is at 8 and
  // image offset at 18.
  if (d == nullptr || !Inside(0, kDirEntry + 16, size)) return false;
  const uint32_t colorCount = d[8];
  const uint64_t image = U32(d + 18);
  if (!Inside(image, 40, size)) return false;
  const uint64_t headerSize = U32(d + image);
  const int32_t width = I32(d + image + 4);
  const int32_t height = I32(d + image + 8) / 2;  // the colour bitmap and the mask
  const unsigned bits = U16(d + image + 14);
  const uint32_t compression = U32(d + image + 16);
  const uint32_t used = U32(d + image + 32);
  if (headerSize < 40 || width != kSide || height != kSide || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  // The colour table as the directory counts it; a palette it leaves uncounted is as the
  // header counts it, else every colour of the depth.
  uint64_t colors = colorCount;
  // With 4 bits and both counts 0 this gives 16 colors.
  if (bits <= 8 && colors == 0) colors = used != 0 ? used : 1u << bits;
  if (bits <= 8 && colors > 256) return false;
  const uint64_t table = image + headerSize;
  const uint64_t rowBytes = static_cast<uint64_t>(kSide) * bits / 8;  // 32 pixels need no padding at these depths
  // The parts follow one another. A 4-bit image with 16 colors and a 40-byte header has its table
  // at image + 40, pixels at image + 104 and mask at image + 616, ending at image + 744. The
  // 64-bit sums cannot wrap with these 32-bit inputs.
  const uint64_t xorStart = table + 4 * colors;
  const uint64_t maskStart = xorStart + rowBytes * kSide;
  if (!Inside(table, 4 * colors, size) || !Inside(xorStart, rowBytes * kSide, size) ||
      !Inside(maskStart, kMaskRow * kSide, size))
    return false;

  // The mask turned top-down, 32 rows of 4 bytes.
  unsigned char mask[kSide][kMaskRow];
  for (int i = 0; i < kSide; ++i) std::memcpy(mask[kSide - 1 - i], d + maskStart + kMaskRow * i, kMaskRow);

  QImage img(kSide, kSide, QImage::Format_ARGB32);
  for (int y = 0; y < kSide; ++y) {
    // Pixel rows are stored bottom-up, so y = 0 takes the last one.
    const unsigned char* row = d + xorStart + rowBytes * static_cast<uint64_t>(kSide - 1 - y);
    for (int x = 0; x < kSide; ++x) {
      uint32_t b = 0, g = 0, r = 0, a = 255;
      if (bits <= 8) {
        const unsigned perByte = 8 / bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 5 is the second pixel of
        // byte 2, so shift is 0 and the low half is taken.
        const unsigned shift = 8 - bits * (1 + x % perByte);
        const unsigned index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
        // The table may hold fewer colors than the depth allows, and a larger index would read
        // beyond it.
        if (index >= colors) return false;
        const unsigned char* c = d + table + 4 * index;
        b = c[0], g = c[1], r = c[2];
      } else {
        const unsigned char* p = row + static_cast<size_t>(x) * bits / 8;
        b = p[0], g = p[1], r = p[2];
        if (bits == 32) a = p[3];
      }
      // A set mask bit makes the pixel transparent. A 32-bit image uses its own alpha instead,
      // though its mask must still lie inside the data.
      if (bits != 32 && (mask[y][x / 8] >> (7 - x % 8) & 1) != 0) a = 0;
      img.setPixel(x, y, qRgba(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), static_cast<int>(a)));
    }
  }
  *out = img;
  return true;
}

void CTarnCIcon::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    return;
  }
  std::string name;
  if (ar.ReadString(name)) name_ = std::move(name);
}

int CTarnCIcon::Load(HCFG cfg, const std::string& name) {
  // The first call has no buffer and asks for the size; the second must deliver exactly that many
  // bytes.
  const long size = TSL_CfgRead(cfg, "Windows/Icons", name.c_str(), T_BLOB, 0, nullptr, nullptr, nullptr);
  if (size <= 0) return 0;
  std::vector<unsigned char> blob(static_cast<size_t>(size));
  const long read = TSL_CfgRead(cfg, "Windows/Icons", name.c_str(), T_BLOB, size, nullptr, blob.data(), nullptr);
  if (read != size) return 0;
  QImage img;
  if (!Decode(blob.data(), blob.size(), &img)) return 0;
  icon_ = QIcon(QPixmap::fromImage(img));
  name_ = name;
  return 1;
}
