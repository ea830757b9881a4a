#pragma once
// The program's bitmap resources: packed DIBs (a 40-byte header, its colour table and the
// bits) by resource id, set by the program at start (or by a test) and read by the splash
// and the drawing surfaces, as a Windows program reads the bitmaps built into it.
#include <cstdint>
#include <span>
#include <vector>

#include "vzkmon/dib.h"

// Sets (or, with an empty block, removes) the bitmap of that id.
void SetBitmapResource(uint32_t id, CTarnDib dib);
void ClearBitmapResources();
// The block of that id: empty when there is none.
std::span<const uint8_t> LoadBitmapResourceData(uint32_t id);
