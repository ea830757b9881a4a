#include "vzkmon/bitmap_resource.h"

#include <map>

namespace {
std::map<uint32_t, CTarnDib>& Table() {
  static std::map<uint32_t, CTarnDib> table;
  return table;
}
}  // namespace

void SetBitmapResource(uint32_t id, CTarnDib dib) {
  if (dib.empty()) Table().erase(id);
  else Table()[id] = std::move(dib);
}

void ClearBitmapResources() { Table().clear(); }

std::span<const uint8_t> LoadBitmapResourceData(uint32_t id) {
  const auto it = Table().find(id);
  if (it == Table().end()) return {};
  return it->second;
}
