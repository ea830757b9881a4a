#pragma once
// The BMP files of res/, compiled in by the build (builtin_bitmaps.cpp is generated).
#include <cstddef>
#include <cstdint>

struct CTarnBuiltInBitmap {
  uint32_t id;
  const uint8_t* bmp;  // the whole file
  size_t size;
};

extern const CTarnBuiltInBitmap kTarnBuiltInBitmaps[];
extern const size_t kTarnBuiltInBitmapCount;
