#pragma once
// The program's pictures by their resource numbers: bitmaps 132, 133, 160, 169 to 178 and
// the icons 128 and 136 to 138, kept as image files beside the code and built into it.
#include <QIcon>
#include <QImage>

namespace dbfinder {

enum : int {
  kIconApp = 128,
  kBitmapHeader = 132,
  kBitmapStart = 133,
  kIconDone = 136,
  kIconFailed = 137,
  kIconRunning = 138,
  kBitmapPattern = 160,
  kBitmapList = 177,
};

// A null image for a number that has none.
QImage LoadPicture(int id);
QIcon LoadIcon(int id);

}  // namespace dbfinder
