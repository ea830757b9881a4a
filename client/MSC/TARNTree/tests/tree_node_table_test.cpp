// The tree's node table without a window: where the boxes of a forest go, how cycles are cut
// and marked, rows that name no parent or an id of 0, growth of the table, labels, the order
// of drawing and the hit test.
#include "tree_node_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// a = 6, h = 14: boxes 102 x 35, rows 49 apart, depths 126 apart, margin 6.
const CTarnTreeMetrics kM = CTarnTreeMetrics::From(6, 14);

// The expected or actual place of one entry, in grid units instead of pixels. The defaulted
// comparison covers all five fields, so one vector comparison checks ids, cut parents, cycle marks
// and positions together.
struct Box {
  long id, parent, cycle;
  int depth, row;
  bool operator==(const Box&) const = default;
};
// Lets gtest print a box readably when two vectors differ; its fallback is a dump of the bytes.
std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << "{" << b.id << "," << b.parent << "," << b.cycle << ",d" << b.depth << ",r" << b.row << "}";
}

// Turns pixel edges back into depth and row by undoing the arithmetic of the layout: with kM a
// left edge of 132 gives (132 - 6) / 126 = depth 1, and a top of 52 gives (52 - 3) / 49 = row 1.
// The order is that of the table, so appended "Deadlock!" entries come after the data rows.
std::vector<Box> Boxes(const CTarnTreeNodeTable& t) {
  std::vector<Box> out;
  for (long i = 0; i < t.Count(); ++i) {
    const CTarnTreeNode& n = t.At(i);
    EXPECT_NE(n.state, 0) << "entry " << i << " not placed";
    out.push_back({n.nodeId, n.parentId, n.cycleId, (n.left - kM.leftMargin) / kM.depthPitch,
                   (n.top - kM.h / 4) / kM.rowPitch});
  }
  return out;
}
// Ids are used instead of entry numbers to keep the expected lists readable. The minus sign
// separates a mark from a data row whose id is 0, which has no cycle id and so stays 0. A parent
// of 0 stands for a root.
std::vector<std::pair<long, long>> Drawn(const CTarnTreeNodeTable& t) {
  std::vector<std::pair<long, long>> out;
  for (const auto& s : t.DrawOrder()) out.emplace_back(t.At(s.entry).nodeId != 0 ? t.At(s.entry).nodeId : -t.At(s.entry).cycleId,
                                                       s.parent < 0 ? 0 : t.At(s.parent).nodeId);
  return out;
}

TEST(TreeMetrics, FromTheLabelFont) {
  EXPECT_EQ(kM.boxWidth, 102);
  EXPECT_EQ(kM.boxHeight, 35);
  EXPECT_EQ(kM.rowPitch, 49);
  EXPECT_EQ(kM.depthPitch, 126);
  EXPECT_EQ(kM.leftMargin, 6);
  EXPECT_EQ(kM.hLineStep, 63);
  EXPECT_EQ(kM.vLineStep, 24);
}

// Each case: the rows, the boxes that result (node id, parent id, cycle id, depth, row) and
// the drawing order (node id, or minus the cycle id of a "Deadlock!" box; parent's id).
TEST(TreeNodeTable, ForestsCyclesAndOrphans) {
  const struct Case {
    const char* what;
    std::vector<CTarnTreeRow> rows;
    std::vector<Box> boxes;
    std::vector<std::pair<long, long>> drawn;
  } cases[] = {
      {"a root and two children",
       {{1, 0, "a"}, {2, 1, "b"}, {3, 1, "c"}},
       {{1, 0, 0, 0, 0}, {2, 1, 0, 1, 0}, {3, 1, 0, 1, 1}},
       {{1, 0}, {2, 1}, {3, 1}}},
      {"a cycle of two: 5 becomes the root, the mark showing 5 hangs under 6",
       {{5, 6, "x"}, {6, 5, "y"}},
       {{5, 0, 0, 0, 0}, {6, 5, 0, 1, 0}, {0, 6, 5, 2, 0}},
       {{5, 0}, {6, 5}, {-5, 6}}},
      {"a parent without a row: laid out on a row of its own, not drawn",
       {{1, 0, "a"}, {4, 9, "lost"}, {2, 0, "b"}},
       {{1, 0, 0, 0, 0}, {4, 9, 0, 0, 2}, {2, 0, 0, 0, 1}},
       {{1, 0}, {2, 0}}},
      {"a row with id 0 is a root without children",
       {{0, 0, "zero"}, {1, 0, "a"}, {2, 1, "b"}},
       {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {2, 1, 0, 1, 1}},
       {{0, 0}, {1, 0}, {2, 1}}},
      {"a cycle through a repeated id, below a root",
       {{1, 0, "a"}, {2, 1, "b"}, {3, 2, "c"}, {2, 3, "b again"}},
       {{1, 0, 0, 0, 0}, {2, 1, 0, 1, 0}, {3, 2, 0, 2, 0}, {2, 0, 0, 0, 1}, {0, 3, 2, 3, 0}},
       {{1, 0}, {2, 1}, {3, 2}, {-2, 3}, {2, 0}}},
      {"a node that is its own parent",
       {{7, 7, "self"}},
       {{7, 0, 0, 0, 0}, {0, 7, 7, 1, 0}},
       {{7, 0}, {-7, 7}}},
      {"a cycle of three hanging from nowhere, and a later root",
       {{1, 3, "a"}, {2, 1, "b"}, {3, 2, "c"}, {8, 0, "r"}},
       {{1, 0, 0, 0, 1}, {2, 1, 0, 1, 1}, {3, 2, 0, 2, 1}, {8, 0, 0, 0, 0}, {0, 3, 1, 3, 1}},
       {{1, 0}, {2, 1}, {3, 2}, {-1, 3}, {8, 0}}},
  };
  // The expected rows follow the two passes of the layout: entries that name no parent come first,
  // then whatever is still unplaced. This is why 8 gets row 0 ahead of the cycle of three,
  // although the drawing, which goes by table order, starts with 1. In the repeated-id case the
  // cut turns the second 2 into a root during the first pass, which reaches it later and gives it
  // row 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTarnTreeNodeTable t;
    ASSERT_TRUE(t.Build(c.rows, kM));
    EXPECT_EQ(Boxes(t), c.boxes);
    EXPECT_EQ(Drawn(t), c.drawn);
  }
}

TEST(TreeNodeTable, DeadlockEntriesHoldTheirLabelAndTheClosingRow) {
  CTarnTreeNodeTable t;
  ASSERT_TRUE(t.Build({{5, 6, "x"}, {6, 5, "y"}}, kM));
  ASSERT_EQ(t.Count(), 3);
  EXPECT_STREQ(t.At(2).label, "Deadlock!");
  EXPECT_TRUE(t.At(2).IsDeadlock());
  // The mark carries the data row of node 5, whose link to its parent was cut, and not that of
  // node 6, under which it hangs.
  EXPECT_EQ(t.At(2).row, 0);
  EXPECT_FALSE(t.At(0).IsDeadlock());
}

TEST(TreeNodeTable, TheTableGrowsForEveryEntryItGets) {
  auto chain = [](long n) {
    std::vector<CTarnTreeRow> rows;
    for (long i = 1; i <= n; ++i) rows.push_back({i, i - 1, "n"});
    return rows;
  };
  // Pairs that name each other: one "Deadlock!" entry per pair.
  auto pairs = [](long n) {
    std::vector<CTarnTreeRow> rows;
    // Steps by two, so n has to be even for the result to hold exactly n rows.
    for (long i = 1; i <= n; i += 2) {
      rows.push_back({i, i + 1, "p"});
      rows.push_back({i + 1, i, "q"});
    }
    return rows;
  };
  // Capacity grows at two points. Build makes room for the rows and 10 more: 91 need 101, hence
  // 200. Marks appended later can push it further: 90 rows start at 100, but their 45 marks bring
  // the count to 135, hence 200.
  const struct {
    const char* what;
    std::vector<CTarnTreeRow> rows;
    long capacity, count;
  } cases[] = {
      {"none", {}, 100, 0},
      {"90 rows and the reserve of 10", chain(90), 100, 90},
      {"91 rows", chain(91), 200, 91},
      {"150 rows", chain(150), 200, 150},
      {"90 rows that make 45 cycles", pairs(90), 200, 135},
      {"180 rows that make 90 cycles", pairs(180), 300, 270},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTarnTreeNodeTable t;
    ASSERT_TRUE(t.Build(c.rows, kM));
    EXPECT_EQ(t.Capacity(), c.capacity);
    EXPECT_EQ(t.Count(), c.count);
    EXPECT_LE(t.Count(), t.Capacity());
  }
  // It never shrinks.
  CTarnTreeNodeTable t;
  ASSERT_TRUE(t.Build(chain(150), kM));
  ASSERT_TRUE(t.Build(chain(3), kM));
  EXPECT_EQ(t.Capacity(), 200);
  EXPECT_EQ(t.Count(), 3);
}

TEST(TreeNodeTable, LabelsAreCutTo99Characters) {
  CTarnTreeNodeTable t;
  const std::string longLabel(150, 'x');
  std::string withZero("ab");
  // Appended as a single character, because a literal with a zero inside would end there when
  // converted to a string.
  withZero += '\0';
  withZero += "cd";
  ASSERT_TRUE(t.Build({{1, 0, longLabel}, {2, 0, withZero}}, kM));
  EXPECT_EQ(std::strlen(t.At(0).label), 99u);
  // Copying stops at the first zero, so the "cd" behind it never reaches the label.
  EXPECT_STREQ(t.At(1).label, "ab");
}

TEST(TreeNodeTable, AChainOfTwentyThousandIsLaidOutWithoutRecursion) {
  std::vector<CTarnTreeRow> rows;
  // Row 1 names 20000 as its parent, so no row is a root and the second pass has to start the tree
  // at entry 0.
  for (long i = 1; i <= 20000; ++i) rows.push_back({i, i == 1 ? 20000 : i - 1, "n"});  // one long cycle
  CTarnTreeNodeTable t;
  ASSERT_TRUE(t.Build(rows, kM));
  EXPECT_EQ(t.Count(), 20001);
  EXPECT_EQ(t.DrawOrder().size(), 20001u);
  // The mark closing the cycle sits one level below the last node, at depth 20000, and sets the
  // widest right edge.
  EXPECT_EQ(t.Extent().width(), 20000 * kM.depthPitch + kM.leftMargin + kM.boxWidth);
}

TEST(TreeNodeTable, AHitGivesTheRowOfTheDrawnBoxUnderThePoint) {
  CTarnTreeNodeTable t;
  // Entries 0 to 5 are the rows; entry 6 is the mark made when 5, at entry 4, closes the cycle
  // with 6.
  ASSERT_TRUE(t.Build({{1, 0, "a"}, {2, 1, "b"}, {3, 1, "c"}, {4, 9, "lost"}, {5, 6, "x"}, {6, 5, "y"}}, kM));
  auto centre = [&](long e) { return QPoint((t.At(e).left + t.At(e).right) / 2, (t.At(e).top + t.At(e).bottom) / 2); };
  const struct {
    const char* what;
    QPoint p;
    long row;
  } cases[] = {
      {"box 2", centre(1), 1},
      {"box 3", centre(2), 2},
      {"box 3's top left corner", QPoint(t.At(2).left, t.At(2).top), 2},
      {"just right of box 1", QPoint(t.At(0).right, t.At(0).top + 1), -1},
      {"the orphan's box is not drawn", centre(3), -1},
      {"the mark answers the row that closed the cycle", centre(6), 4},
      {"nowhere", QPoint(-5, -5), -1},
  };
  // Left and top edges belong to a box, right and bottom edges do not, so x = 108 already misses
  // box 1.
  for (const auto& c : cases) EXPECT_EQ(t.HitTest(c.p), c.row) << c.what;
}

}  // namespace
