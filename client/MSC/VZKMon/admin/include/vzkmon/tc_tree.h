#pragma once
// The wrapper of one tree control: it binds the control to one of ten kinds of tree and
// registers, once per control, the bitmap sets that the nodes of that kind use. Items built
// on a wrapper take the index of a shared set from it instead of registering their own.
//
//   kind  host                                     entries
//   1     the servers/entities hierarchy bar       0 to 19 (domain, QOR, agents, entities)
//   2     the QOR users page                       0
//   3     the alerter's event handlers page        0
//   4     the event handler dialog                 0, 1
//   5     the alerter's action templates page      0, 1
//   6     the alerter's action types page          0
//   7     the alerter's parameter definitions page 0
//   8     the analyzer rules page of an agent      0 to 12
//   9     the analyzer rules page of an entity     0 to 3
//   10    the repository stores page of an entity  0
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

#include "vzk/tctree/tctree.h"
#include "vzk/ui/runtime_class.h"
#include "vzkmon/bitmap_resource.h"
#include "vzkmon/tc_tree_bitmap.h"

inline constexpr int kTarnTreeKinds = 10;
// The control's pictures and rows.
inline constexpr int kTarnTreeBitmapWidth = 23;
inline constexpr int kTarnTreeBitmapHeight = 17;
inline constexpr int kTarnTreeRowHeight = 24;

class CTarnTCTree : public vzk::ui::Object {
  VZK_DECLARE_DYNAMIC(CTarnTCTree)

 public:
  CTarnTCTree();
  // Releases every entry's bitmaps and the six default bitmaps.
  ~CTarnTCTree() override;
  CTarnTCTree(const CTarnTCTree&) = delete;
  CTarnTCTree& operator=(const CTarnTCTree&) = delete;

  // Binds the control and the kind, sets the control up and registers the default set and
  // the kind's entries. 0 when the window is null or the kind is outside 1..10 (nothing is
  // bound), or when an entry cannot be loaded (the entries before it stay).
  int Init(vzk::tctree::TcTree* treeWindow, int kind);
  // The set index of entry n of the bound kind; -1 for another kind, an n outside the
  // kind's entries or an entry that is missing.
  int GetBitmapIndex(int kind, int n) const;
  vzk::tctree::TcTree* GetTreeWindow() const { return window_; }
  int GetKind() const { return kind_; }
  // Deletes every node of the bound control; 0 when none is bound.
  int ResetTree();

  // The entry of that number (null when missing) and the six default bitmaps, in the
  // order of their resources 973, 974, 975, 969, 971, 972.
  const CTarnTCTreeBitmap* GetEntry(int n) const;
  const CTarnLoadedBitmap* GetDefaultBitmap(int i) const;
  // The highest entry number of a kind, -1 for an unknown kind.
  static int LastEntry(int kind);

 private:
  void ReleaseAll();

  QPointer<vzk::tctree::TcTree> window_;
  int kind_ = -1;
  std::vector<std::unique_ptr<CTarnTCTreeBitmap>> entries_;
  std::array<std::unique_ptr<CTarnLoadedBitmap>, 6> defaults_;
};
