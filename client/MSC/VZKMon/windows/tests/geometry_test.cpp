// Points, sizes and rectangles of window definitions, and their archive forms.
#include <gtest/gtest.h>

#include <vector>

#include "vzkmon/rect.h"

namespace {

// Checks the arithmetic, comparisons and archive layout of rectangles, points and sizes.
// Rectangles are flattened to six numbers, corners first and then width and height, so that one
// comparison covers the whole state. Corners keep the order they were given in, while width and
// height are distances without sign. Archive checks read the written bytes back as plain 32-bit
// integers.
std::vector<int32_t> Values(const CTarnCRect& r) {
  return {r.left(), r.top(), r.right(), r.bottom(), r.Width(), r.Height()};
}

// Serializes into a fresh archive and reads integers until fewer than four bytes remain, so a
// shorter tail would go unnoticed.
std::vector<int32_t> Archived(vzk::ui::Object& o) {
  vzk::ui::Archive ar;
  o.Serialize(ar);
  std::vector<int32_t> out;
  vzk::ui::Archive in(ar.bytes());
  int32_t v = 0;
  while (in.remaining() >= 4 && in.ReadInt32(v)) out.push_back(v);
  return out;
}

TEST(Rectangles, CornersStayAsGivenAndTheSizeFollowsThem) {
  struct Case {
    const char* what;
    CTarnCRect rect;
    std::vector<int32_t> values;  // left, top, right, bottom, width, height
  } cases[] = {
      {"new", CTarnCRect(), {0, 0, 0, 0, 0, 0}},
      {"reversed corners are kept", CTarnCRect(30, 40, 10, 20), {30, 40, 10, 20, 20, 20}},
      {"point and size", CTarnCRect(CTarnCPoint(5, 6), CTarnCSize(10, 20)), {5, 6, 15, 26, 10, 20}},
      {"two points", CTarnCRect(CTarnCPoint(1, 2), CTarnCPoint(-3, 7)), {1, 2, -3, 7, 4, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(Values(c.rect), c.values) << c.what;

  CTarnCRect r(10, 20, 30, 40);
  // Negative amounts shrink each side: left 10 becomes 12 and right 30 becomes 28, so the width
  // drops by 4 to 16.
  r.InflateRect(-2, -3);
  EXPECT_EQ(Values(r), (std::vector<int32_t>{12, 23, 28, 37, 16, 14}));
  r.InflateRect(CTarnCSize(2, 3));
  r.OffsetRect(CTarnCPoint(1, 1));
  EXPECT_EQ(Values(r), (std::vector<int32_t>{11, 21, 31, 41, 20, 20}));
  // The first step returns to 10, 20, 30, 40; taking off 9 and 19 then gives 1, 1, 21, 21.
  r += CTarnCPoint(-1, -1);
  r -= CTarnCPoint(9, 19);
  EXPECT_EQ(Values(r), (std::vector<int32_t>{1, 1, 21, 21, 20, 20}));
  r.SetRectEmpty();
  EXPECT_EQ(Values(r), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
}

TEST(Rectangles, TestsAndComparisons) {
  const CTarnCRect r(10, 20, 30, 40);
  // All four edges belong to the rectangle, so 30,40 is inside, unlike with the Win32 PtInRect.
  // 31,40 is the first point past the right edge.
  struct {
    int x, y, in;
  } points[] = {{10, 20, 1}, {30, 40, 1}, {20, 30, 1}, {31, 40, 0}, {9, 25, 0}, {15, 41, 0}};
  for (const auto& p : points) EXPECT_EQ(r.PtInRect(CTarnCPoint(p.x, p.y)), p.in) << p.x << "," << p.y;

  CTarnCRect thin(0, 0, 0, 5);
  thin.Size();
  // A width of 0 alone does not make a rectangle empty while the height is 5.
  EXPECT_EQ(thin.IsRectEmpty(), 0);
  // Null asks for zero coordinates, not just a zero size.
  EXPECT_EQ(CTarnCRect(5, 5, 5, 5).IsRectNull(), 0);
  EXPECT_EQ(CTarnCRect(5, 5, 5, 5).IsRectEmpty(), 1);
  EXPECT_EQ(CTarnCRect().IsRectNull(), 1);

  // EqualRect looks at left, top, right and the size; equality at both corners and the size.
  const CTarnCRect same(10, 20, 30, 40), flipped(10, 20, 30, 0);
  EXPECT_EQ(r.EqualRect(same), 1);
  EXPECT_EQ(r == same, 1);
  EXPECT_EQ(r.EqualRect(flipped), 1);  // bottom 0 is as far from top 20 as 40 is
  EXPECT_EQ(r == flipped, 0);
  EXPECT_EQ(r != flipped, 1);
  CTarnCRect copy;
  copy = r;
  EXPECT_EQ(copy == r, 1);
  copy.CopyRect(flipped);
  EXPECT_EQ(copy == flipped, 1);
}

TEST(Geometry, ArchiveForms) {
  CTarnCRect r(1, 2, 3, 4);
  r.Size();
  EXPECT_EQ(Archived(r), (std::vector<int32_t>{1, 2, 3, 4, 2, 2}));
  CTarnCPoint p(-7, 8);
  EXPECT_EQ(Archived(p), (std::vector<int32_t>{-7, 8}));
  CTarnCSize s(9, -10);
  EXPECT_EQ(Archived(s), (std::vector<int32_t>{9, -10}));

  vzk::ui::Archive out;
  r.Serialize(out);
  vzk::ui::Archive in(out.bytes());
  CTarnCRect back;
  back.Serialize(in);
  EXPECT_EQ(back == r, 1);
  // A short archive changes nothing.
  std::vector<uint8_t> cut(out.bytes().begin(), out.bytes().begin() + 10);
  // Ten of the 24 bytes hold left, top and half of right. Even the two complete values must not be
  // taken over.
  vzk::ui::Archive shortIn(cut);
  CTarnCRect untouched(5, 6, 7, 8);
  untouched.Serialize(shortIn);
  EXPECT_FALSE(shortIn.ok());
  EXPECT_EQ(Values(untouched), (std::vector<int32_t>{5, 6, 7, 8, 2, 2}));
}

TEST(Geometry, PointAndSizeArithmetic) {
  CTarnCPoint p(1, 2);
  p.Offset(3, 4);
  p += CTarnCSize(10, 20);
  p -= CTarnCSize(1, 1);
  // Step by step, x goes 1, 4, 14, 13 and y goes 2, 6, 26, 25.
  EXPECT_EQ(p == CTarnCPoint(13, 25), 1);
  EXPECT_EQ(p != CTarnCPoint(13, 25), 0);
  CTarnCSize s(1, 2);
  s += CTarnCSize(3, 4);
  s -= CTarnCSize(1, 1);
  EXPECT_EQ(s == CTarnCSize(3, 5), 1);
}

}  // namespace
