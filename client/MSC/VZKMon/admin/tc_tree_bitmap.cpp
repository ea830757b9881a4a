/*
 * Loads two to four bitmaps by resource id and registers them with a tree control as one set,
 * keeping the index the control returns. A load either succeeds completely or ends in the released
 * state, with index -1 and no bitmaps.
 */
#include "vzkmon/tc_tree_bitmap.h"

#include "vzk/tctree/tctree.h"

VZK_IMPLEMENT_DYNCREATE(CTarnTCTreeBitmap, Object)

CTarnTCTreeBitmap::CTarnTCTreeBitmap() = default;
CTarnTCTreeBitmap::~CTarnTCTreeBitmap() = default;

void CTarnTCTreeBitmap::Release() {
  index_ = -1;
  first_.reset();
  second_.reset();
  third_.reset();
  fourth_.reset();
}

int CTarnTCTreeBitmap::Load(vzk::tctree::TcTree* treeWindow, uint16_t id1, uint16_t id2, uint16_t id3, uint16_t id4) {
  Release();
  if (treeWindow == nullptr) return 0;
  // Each bitmap is loaded only when those before it were.
  first_ = LoadBitmapResource(id1);
  if (first_ != nullptr) second_ = LoadBitmapResource(id2);
  if (second_ != nullptr && id3 != 0) third_ = LoadBitmapResource(id3);
  const bool thirdLoaded = second_ != nullptr && (id3 == 0 || third_ != nullptr);
  if (thirdLoaded && id4 != 0) fourth_ = LoadBitmapResource(id4);
  if (!thirdLoaded || (id4 != 0 && fourth_ == nullptr)) {
    Release();
    return 0;
  }
  const QImage b1 = first_->Image(), b2 = second_->Image();
  const QImage b3 = third_ ? third_->Image() : b1, b4 = fourth_ ? fourth_->Image() : b2;
  // The second and third change places in this call: ids 842, 842, 841, 841 go in as 842, 841,
  // 842, 841, and 809, 808, 0, 0 as 809, 809, 808, 808.
  const int index = treeWindow->AddBitmapSet(b1, b3, b2, b4);
  if (index < 0) {
    Release();
    return 0;
  }
  index_ = index;
  return 1;
}
