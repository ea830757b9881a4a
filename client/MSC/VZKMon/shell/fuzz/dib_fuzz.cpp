// BMP BLOBs from a configuration database: the layout checks, the decoding of what passes
// them, and the stored form of what was decoded.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vzkmon/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const CTarnDib dib = DibFromBmpFile(file);
  if (dib.empty()) return 0;
  (void)DibNumColors(dib);
  (void)DibColorTable(dib);
  const CTarnBitmap bm = DibToBitmap(dib);
  if (bm.IsNull() || bm.pixels.size() > 4096) return 0;
  for (int bits : {1, 8, 24}) {
    const CTarnDib back = BitmapToDib(bm, bits);
    const std::vector<uint8_t> stored = BmpFileFromDib(back);
    if (stored.empty() || DibFromBmpFile(stored).empty()) __builtin_trap();
  }
  return 0;
}
