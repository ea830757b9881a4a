#pragma once
// The program's bitmap resources: packed DIBs (a 40-byte header, its colour table and the
// bits) by resource id, as a Windows program reads the bitmaps built into it. The pictures
// of res/ are compiled in; a bitmap set at run time (by the program or a test) stands in
// front of the compiled-in one of its id. Read by the splash, the drawing surfaces and the
// tree pictures.
#include <QImage>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vzkmon/dib.h"

// Sets (or, with an empty block, removes) the run-time bitmap of that id.
void SetBitmapResource(uint32_t id, CTarnDib dib);
void ClearBitmapResources();
// The block of that id: the run-time one, else the compiled-in one; empty when there is none.
std::span<const uint8_t> LoadBitmapResourceData(uint32_t id);

// A bitmap loaded from the resources, owned by whoever loaded it as the platform's graphics
// objects are. The number of those alive shows that owners release what they load.
class CTarnLoadedBitmap {
 public:
  explicit CTarnLoadedBitmap(QImage image);
  ~CTarnLoadedBitmap();
  CTarnLoadedBitmap(const CTarnLoadedBitmap&) = delete;
  CTarnLoadedBitmap& operator=(const CTarnLoadedBitmap&) = delete;

  const QImage& Image() const { return image_; }
  static int LiveCount();

 private:
  QImage image_;
};

// The bitmap of that id; null when there is none or its block is not a sound DIB.
std::unique_ptr<CTarnLoadedBitmap> LoadBitmapResource(uint32_t id);
// The image of a loaded bitmap, a null image for none.
inline QImage ImageOf(const std::unique_ptr<CTarnLoadedBitmap>& b) { return b ? b->Image() : QImage(); }
