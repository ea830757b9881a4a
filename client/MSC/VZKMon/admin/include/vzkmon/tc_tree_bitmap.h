#pragma once
// One bitmap set of a tree control: up to four bitmaps of the program's resources,
// registered with the control as one set, and the index the control gave it. The object
// owns the bitmaps it loaded.
#include <cstdint>
#include <memory>

#include "vzk/ui/runtime_class.h"
#include "vzkmon/bitmap_resource.h"

namespace vzk::tctree {
class TcTree;
}

class CTarnTCTreeBitmap : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnTCTreeBitmap)

 public:
  CTarnTCTreeBitmap();
  ~CTarnTCTreeBitmap() override;

  // Loads bitmaps id1 and id2 and, when not 0, id3 and id4, and registers them with the
  // control in the order id1, id3 (else id1), id2, id4 (else id2). 1 when the control took
  // them; otherwise 0 with no bitmap kept and the index -1. A null control gives 0. Loading
  // again releases what was loaded before.
  virtual int Load(vzk::tctree::TcTree* treeWindow, uint16_t id1, uint16_t id2, uint16_t id3, uint16_t id4);
  int GetIndex() const { return index_; }
  const CTarnLoadedBitmap* GetFirstBitmap() const { return first_.get(); }
  const CTarnLoadedBitmap* GetSecondBitmap() const { return second_.get(); }
  const CTarnLoadedBitmap* GetThirdBitmap() const { return third_.get(); }
  const CTarnLoadedBitmap* GetFourthBitmap() const { return fourth_.get(); }

 private:
  void Release();

  int32_t index_ = -1;
  std::unique_ptr<CTarnLoadedBitmap> first_, second_, third_, fourth_;
};
