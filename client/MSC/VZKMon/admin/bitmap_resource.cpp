#include "vzkmon/bitmap_resource.h"

#include <atomic>
#include <map>

#include "builtin_bitmaps.h"
#include "vzkmon/image_well.h"

namespace {

std::map<uint32_t, CTarnDib>& Table() {
  static std::map<uint32_t, CTarnDib> table;
  return table;
}

// The compiled-in BMP files as packed DIBs, made once.
const std::map<uint32_t, CTarnDib>& BuiltIn() {
  static const std::map<uint32_t, CTarnDib> table = [] {
    std::map<uint32_t, CTarnDib> t;
    for (size_t i = 0; i < kTarnBuiltInBitmapCount; ++i) {
      const CTarnBuiltInBitmap& b = kTarnBuiltInBitmaps[i];
      CTarnDib dib = DibFromBmpFile(std::span<const uint8_t>(b.bmp, b.size));
      if (!dib.empty()) t.emplace(b.id, std::move(dib));
    }
    return t;
  }();
  return table;
}

std::atomic<int> gLiveBitmaps{0};

}  // namespace

void SetBitmapResource(uint32_t id, CTarnDib dib) {
  if (dib.empty()) Table().erase(id);
  else Table()[id] = std::move(dib);
}

void ClearBitmapResources() { Table().clear(); }

std::span<const uint8_t> LoadBitmapResourceData(uint32_t id) {
  if (const auto it = Table().find(id); it != Table().end()) return it->second;
  if (const auto it = BuiltIn().find(id); it != BuiltIn().end()) return it->second;
  return {};
}

CTarnLoadedBitmap::CTarnLoadedBitmap(QImage image) : image_(std::move(image)) { ++gLiveBitmaps; }
CTarnLoadedBitmap::~CTarnLoadedBitmap() { --gLiveBitmaps; }
int CTarnLoadedBitmap::LiveCount() { return gLiveBitmaps; }

std::unique_ptr<CTarnLoadedBitmap> LoadBitmapResource(uint32_t id) {
  const std::span<const uint8_t> dib = LoadBitmapResourceData(id);
  if (dib.empty()) return nullptr;
  QImage image = CTarnImageWell::ToImage(DibToBitmap(dib));
  if (image.isNull()) return nullptr;
  return std::make_unique<CTarnLoadedBitmap>(std::move(image));
}
