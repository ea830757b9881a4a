// The tree control wrapper and its bitmap sets: each kind's sets registered with the control
// and read back from it, the bounds of the indexes, the control's set-up, the bitmaps it
// holds and releases; and the compiled-in pictures in their sizes.
#include <gtest/gtest.h>

#include <QTest>
#include <set>

#include "testkit/ui_recorder.h"
#include "vzkmon/bitmap_resource.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tc_tree_bitmap.h"

namespace {

using vzk::tctree::TcTree;

// An id that loads no bitmap gives a null QImage, so a test can compare the result directly
// without checking a pointer first.
QImage Picture(uint16_t id) {
  auto b = LoadBitmapResource(id);
  return b ? b->Image() : QImage();
}

// The four pictures of a set as the control holds them.
std::vector<QImage> SetOf(const TcTree& tree, int set) {
  std::vector<QImage> out;
  // The indexes 0 to 3 are the places inside the control's set, not the order in which the ids
  // were passed to a load. The tests on registration order depend on that difference.
  for (int i = 0; i < 4; ++i) out.push_back(tree.BitmapOfSet(set, i));
  return out;
}

// Builds the expected value in the same shape as SetOf, so the two vectors compare with == picture
// by picture, by image content.
std::vector<QImage> Pictures(std::initializer_list<uint16_t> ids) {
  std::vector<QImage> out;
  for (uint16_t id : ids) out.push_back(Picture(id));
  return out;
}

TEST(TcTreeWrapper, InitOfEachKindRegistersItsSetsOnAControlSetUpForTheTree) {
  // The number of sets for kinds 1 to 10, so a kind is looked up at kind - 1. LastEntry gives the
  // last valid entry and not the count: kind 1 has 20 sets and its LastEntry is 19.
  const int entries[] = {20, 1, 1, 2, 2, 1, 1, 13, 4, 1};
  for (int kind = 1; kind <= kTarnTreeKinds; ++kind) {
    TcTree tree;
    CTarnTCTree wrapper;
    ASSERT_EQ(wrapper.Init(&tree, kind), 1) << kind;
    EXPECT_EQ(wrapper.GetTreeWindow(), &tree);
    EXPECT_EQ(CTarnTCTree::LastEntry(kind) + 1, entries[kind - 1]);
    // Collects the distinct indexes. Its size equals the entry count only if no two entries of the
    // kind share a set: for kind 8, the 13 entries must give 13 different indexes.
    std::set<int> seen;
    for (int n = 0; n <= CTarnTCTree::LastEntry(kind); ++n) {
      const int index = wrapper.GetBitmapIndex(kind, n);
      EXPECT_GE(index, 0) << kind << "/" << n;
      seen.insert(index);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), entries[kind - 1]) << kind;
    EXPECT_EQ(tree.RowHeight(), 24);
    EXPECT_EQ(tree.BitmapSize(), QSize(23, 17));
    EXPECT_EQ(tree.LineStyle(), 4);
    EXPECT_EQ(tree.SelectionStyle(), 4);
  }
}

// The expected ids stand in the control's order, places 0 to 3. An entry with two pictures fills
// places 0 and 1 with its first and places 2 and 3 with its second, so domain reads 809, 809, 808,
// 808.
TEST(TcTreeWrapper, EntriesAreRegisteredFirstThirdSecondFourthFromTheTables) {
  const struct {
    int kind, n;
    std::initializer_list<uint16_t> pictures;
  } cases[] = {
      {1, 0, {809, 809, 808, 808}},  // domain
      {1, 1, {811, 811, 810, 810}},  // QOR
      {1, 3, {960, 960, 959, 959}},  // OS agent
      {1, 7, {821, 821, 820, 820}},  // entity
      {1, 19, {989, 989, 989, 989}},  // VUV entity, one id
      {8, 0, {826, 826, 826, 826}},
      {9, 3, {838, 838, 838, 838}},
      {10, 0, {842, 841, 842, 841}},  // 842 first and second, 841 third and fourth
  };
  for (const auto& c : cases) {
    TcTree tree;
    CTarnTCTree wrapper;
    ASSERT_EQ(wrapper.Init(&tree, c.kind), 1);
    EXPECT_EQ(SetOf(tree, wrapper.GetBitmapIndex(c.kind, c.n)), Pictures(c.pictures)) << c.kind << "/" << c.n;
  }
}

// A refused Init must leave the wrapper as if it had not been called: no window, kind -1, index -1
// for a lookup and 0 from ResetTree. Kinds 0 and 11 lie just outside the valid range of 1 to 10.
TEST(TcTreeWrapper, InitRefusesKind11AndNoWindowAndBindsNothing) {
  TcTree tree;
  const struct {
    TcTree* window;
    int kind;
  } refused[] = {{&tree, 11}, {&tree, 0}, {&tree, -1}, {nullptr, 1}};
  for (const auto& r : refused) {
    CTarnTCTree wrapper;
    EXPECT_EQ(wrapper.Init(r.window, r.kind), 0) << r.kind;
    EXPECT_EQ(wrapper.GetTreeWindow(), nullptr);
    EXPECT_EQ(wrapper.GetKind(), -1);
    EXPECT_EQ(wrapper.GetBitmapIndex(1, 0), -1);
    EXPECT_EQ(wrapper.ResetTree(), 0);
  }
  // One tree serves all the refused calls, so this covers them together. An accepted Init would
  // have set the row height to 24 and filled the default set, which is read as set -1 below.
  EXPECT_EQ(tree.RowHeight(), 0);  // the control was not touched
  EXPECT_TRUE(tree.BitmapOfSet(-1, 0).isNull());
}

// An index is given only when the kind asked for is the one bound and the entry lies between 0 and
// LastEntry. With kind 1 bound, entry 19 is found and entry 20 is not; kind 2 gives -1 even for
// entry 0, because its sets are not on this control.
TEST(TcTreeWrapper, GetBitmapIndexHoldsToTheBoundKindAndItsEntries) {
  TcTree tree1, tree2;
  CTarnTCTree one, two;
  ASSERT_EQ(one.Init(&tree1, 1), 1);
  ASSERT_EQ(two.Init(&tree2, 2), 1);
  const struct {
    const CTarnTCTree* wrapper;
    int kind, n;
    bool found;
  } cases[] = {
      {&one, 1, 20, false}, {&one, 1, -1, false}, {&one, 1, 19, true}, {&one, 1, 0, true},
      {&one, 2, 0, false},  {&one, 8, 0, false},  {&two, 2, 1, false}, {&two, 2, 0, true},
      {&two, 1, 0, false},  {&two, 3, 0, false},  {&two, 0, 0, false}, {&two, 11, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.wrapper->GetBitmapIndex(c.kind, c.n) >= 0, c.found) << c.kind << "/" << c.n;
  for (int kind = 3; kind <= kTarnTreeKinds; ++kind) EXPECT_EQ(two.GetBitmapIndex(kind, 0), -1) << kind;
}

TEST(TcTreeWrapper, ResetTreeDeletesEveryNodeOnceBound) {
  TcTree tree;
  CTarnTCTree wrapper;
  // Before Init there is no control to empty, so the result is 0. After Init the same call gives
  // 1.
  EXPECT_EQ(wrapper.ResetTree(), 0);
  ASSERT_EQ(wrapper.Init(&tree, 3), 1);
  vzk::tctree::TcDefs defs(2);
  defs.SetText(0, "A");
  defs.SetText(1, "B");
  // A null parent inserts the two nodes as roots, and 0 is the control's success code. The nodes
  // are inserted past the wrapper, so ResetTree has to clear nodes it did not make itself.
  ASSERT_EQ(tree.InsertChildren(nullptr, 2, defs), 0);
  EXPECT_EQ(wrapper.ResetTree(), 1);
  EXPECT_EQ(tree.NodeCount(), 0);
}

// The wrapper holds six default bitmaps but the control's default set takes only four of them. In
// wrapper indexes, set -1 is made of 3, 5, 0 and 2, which are 969, 972, 973 and 975; 974 and 971
// are held without being in that set.
TEST(TcTreeWrapper, TheSixDefaultBitmapsAndTheDefaultSet) {
  TcTree tree;
  CTarnTCTree wrapper;
  ASSERT_EQ(wrapper.Init(&tree, 5), 1);
  const uint16_t ids[] = {973, 974, 975, 969, 971, 972};
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(wrapper.GetDefaultBitmap(i), nullptr) << i;
    EXPECT_EQ(wrapper.GetDefaultBitmap(i)->Image(), Picture(ids[i])) << ids[i];
    EXPECT_EQ(wrapper.GetDefaultBitmap(i)->Image().size(), QSize(11, 11));
  }
  EXPECT_EQ(wrapper.GetDefaultBitmap(6), nullptr);
  EXPECT_EQ(SetOf(tree, -1), Pictures({969, 972, 973, 975}));
}

TEST(TcTreeWrapper, TheWrapperHoldsItsBitmapsUntilItIsDestroyed) {
  const int before = CTarnLoadedBitmap::LiveCount();
  TcTree tree;
  {
    CTarnTCTree wrapper;
    ASSERT_EQ(wrapper.Init(&tree, 1), 1);
    // Six default bitmaps plus two for each of the 20 entries of kind 1 make 46. An entry whose
    // places all show one picture, such as entry 19, is part of that count.
    EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), before + 6 + 20 * 2);
    ASSERT_EQ(wrapper.Init(&tree, 10), 1);  // bound again: the first kind's go
    // Kind 10 has a single entry with four ids, so the count drops from 46 to 10. Its ids 842 and
    // 841 each occur twice and are still counted as four bitmaps.
    EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), before + 6 + 4);
  }
  // The tree is still alive here, so the count returns to its start through the wrapper's
  // destruction alone.
  EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), before);
}

TEST(TcTreeWrapper, InitEndsAtTheFirstEntryThatCannotLoadKeepingThoseBefore) {
  // These nine bytes are no valid DIB and hide the compiled-in 811, which entry 1 of kind 1 uses.
  // Entry 0 loads before it and does not need 811.
  SetBitmapResource(811, CTarnDib{'n', 'o', 't', ' ', 'a', ' ', 'D', 'I', 'B'});
  const int before = CTarnLoadedBitmap::LiveCount();
  {
    TcTree tree;
    CTarnTCTree wrapper;
    EXPECT_EQ(wrapper.Init(&tree, 1), 0);
    EXPECT_GE(wrapper.GetBitmapIndex(1, 0), 0);
    for (int n = 1; n <= 19; ++n) EXPECT_EQ(wrapper.GetBitmapIndex(1, n), -1) << n;
    // Six defaults and the two bitmaps of entry 0 remain. Entry 1 leaves nothing behind, and the
    // entries after it are not tried, which is why they all give -1 above.
    EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), before + 6 + 2);
  }
  // Empty data removes the replacement. It is set for the whole process, so without this line
  // later tests that use 811 would fail to load it.
  SetBitmapResource(811, {});
  EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), before);
}

// The missing id takes each of the four places in turn, while 0 means that no picture is given. In
// the last case three bitmaps load before 65000 fails, and the live count shows that those three
// are released again.
TEST(TcTreeBitmap, LoadWithAMissingIdGivesZeroKeepsNothingAndIndexMinusOne) {
  TcTree tree;
  const int before = CTarnLoadedBitmap::LiveCount();
  const struct {
    uint16_t id1, id2, id3, id4;
  } cases[] = {{809, 65000, 0, 0}, {65000, 809, 0, 0}, {809, 808, 65000, 0}, {809, 808, 811, 65000}};
  for (const auto& c : cases) {
    CTarnTCTreeBitmap b;
    EXPECT_EQ(b.Load(&tree, c.id1, c.id2, c.id3, c.id4), 0) << c.id1 << " " << c.id2 << " " << c.id3 << " " << c.id4;
    EXPECT_EQ(b.GetIndex(), -1);
    EXPECT_EQ(b.GetFirstBitmap(), nullptr);
    EXPECT_EQ(b.GetSecondBitmap(), nullptr);
    EXPECT_EQ(b.GetThirdBitmap(), nullptr);
    EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), before);
  }
  CTarnTCTreeBitmap none;
  EXPECT_EQ(none.Load(nullptr, 809, 808, 0, 0), 0);
  EXPECT_TRUE(tree.BitmapOfSet(0, 0).isNull());  // nothing was registered
}

TEST(TcTreeBitmap, SetsAreRegisteredInTheOrderFirstThirdSecondFourth) {
  TcTree tree;
  CTarnTCTreeBitmap two, four;
  ASSERT_EQ(two.Load(&tree, 809, 808, 0, 0), 1);
  // With the third and fourth ids 0, the first picture also takes the third's place and the second
  // the fourth's. Nothing is loaded for the absent ones, so GetThirdBitmap is null.
  EXPECT_EQ(SetOf(tree, two.GetIndex()), Pictures({809, 809, 808, 808}));
  EXPECT_EQ(two.GetThirdBitmap(), nullptr);
  ASSERT_EQ(four.Load(&tree, 809, 808, 811, 810), 1);
  // The arguments were 809, 808, 811, 810, and the control holds 809, 811, 808, 810: the second
  // and third change places on the way in.
  EXPECT_EQ(SetOf(tree, four.GetIndex()), Pictures({809, 811, 808, 810}));
  EXPECT_NE(two.GetIndex(), four.GetIndex());
  ASSERT_NE(four.GetFourthBitmap(), nullptr);
  EXPECT_EQ(four.GetFourthBitmap()->Image(), Picture(810));
}

TEST(TcTreeBitmap, AControlThatRefusesTheSetLeavesNoBitmapHeld) {
  TcTree tree;
  // Fills the control to its limit, so that the next set is refused although its bitmaps load. The
  // count is taken after this, so it measures only what the failed Load leaves behind.
  for (int i = 0; i < vzk::tctree::kTcMaxBitmapSets; ++i) ASSERT_GE(tree.AddBitmapSet(Picture(808), {}, {}, {}), 0);
  const int before = CTarnLoadedBitmap::LiveCount();
  CTarnTCTreeBitmap b;
  EXPECT_EQ(b.Load(&tree, 809, 808, 0, 0), 0);
  EXPECT_EQ(b.GetIndex(), -1);
  EXPECT_EQ(b.GetFirstBitmap(), nullptr);
  EXPECT_EQ(CTarnLoadedBitmap::LiveCount(), before);
  EXPECT_NE(vzk::ui::RuntimeClass::CreateObject("CTarnTCTreeBitmap"), nullptr);  // made by name
}

TEST(BitmapResources, TheCompiledInPicturesHaveTheirSizesInSixteenColours) {
  std::vector<uint16_t> nodes = {802, 803, 804, 805};
  for (uint16_t id = 808; id <= 821; ++id) nodes.push_back(id);
  for (uint16_t id = 824; id <= 842; ++id) nodes.push_back(id);
  for (uint16_t id = 959; id <= 966; ++id) nodes.push_back(id);
  nodes.insert(nodes.end(), {989, 990});
  for (uint16_t id : nodes) {
    const auto dib = LoadBitmapResourceData(id);
    ASSERT_TRUE(DibIsSound(dib)) << id;
    EXPECT_TRUE(DibWidth(dib) == 16 || DibWidth(dib) == 17) << id;
    // A DIB may store its height as a negative number when its rows run from top to bottom, so
    // only the size of the number is compared with the width.
    EXPECT_EQ(std::abs(DibHeight(dib)), DibWidth(dib)) << id;
    EXPECT_EQ(DibBitCount(dib), 4) << id;
  }
  for (uint16_t id : {969, 971, 972, 973, 974, 975}) {
    const auto dib = LoadBitmapResourceData(id);
    ASSERT_TRUE(DibIsSound(dib)) << id;
    EXPECT_EQ(DibWidth(dib), 11) << id;
    EXPECT_EQ(DibHeight(dib), 11) << id;
  }
  // The pictures of the menus and lists are there too.
  for (uint16_t id : {976, 977, 978, 979, 980, 981, 982, 983, 985, 986, 987, 988, 994})
    EXPECT_TRUE(DibIsSound(LoadBitmapResourceData(id))) << id;
  EXPECT_TRUE(LoadBitmapResourceData(65000).empty());
  // A picture set at run time stands in front of the compiled-in one, until it is removed.
  const QImage compiled = Picture(808);
  const auto other = LoadBitmapResourceData(809);
  // The replacement is a copy of the data of 809, so picture 808 must now equal 809. Removing it
  // with empty data must bring back the compiled-in image saved above.
  SetBitmapResource(808, CTarnDib(other.begin(), other.end()));
  EXPECT_EQ(Picture(808), Picture(809));
  SetBitmapResource(808, {});
  EXPECT_EQ(Picture(808), compiled);
}

}  // namespace
