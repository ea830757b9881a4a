#pragma once
// The tree's nodes and where they go, without any window: one entry per data row (node id,
// parent id, label), laid out as a forest of boxes in rows and depths, with every chain of
// parents that closes on itself cut and marked by a "Deadlock!" entry; then the order in
// which the boxes are drawn with the line from each to its parent, and the hit test of a
// point in layout coordinates.
#include <QPoint>
#include <QSize>
#include <string>
#include <unordered_map>
#include <vector>

// The box metrics of a label font (average character width a, height h), integer divisions.
struct CTarnTreeMetrics {
  int a = 0, h = 0;
  int boxWidth = 0, boxHeight = 0, rowPitch = 0, depthPitch = 0, leftMargin = 0, hLineStep = 0, vLineStep = 0;
  static CTarnTreeMetrics From(int averageCharWidth, int height);
};

struct CTarnTreeNode {
  static constexpr int kLabelSize = 100;  // with the terminating zero
  long nodeId = 0;    // 0 for a "Deadlock!" entry
  long parentId = 0;  // 0: a root
  long state = 0;     // 0 not placed, 1 placed, 2 drawn
  long cycleId = 0;   // a "Deadlock!" entry: the id that closes the cycle
  long row = 0;       // the data row
  int left = 0, top = 0, right = 0, bottom = 0;
  char label[kLabelSize] = {};
  bool IsDeadlock() const { return nodeId == 0 && cycleId != 0; }
};

// What a data row gives the table.
struct CTarnTreeRow {
  long nodeId = 0;
  long parentId = 0;
  std::string label;
};

class CTarnTreeNodeTable {
 public:
  static constexpr long kGrowStep = 100;
  // A box to draw, and the entry of its parent (-1 for a root): the line runs between them.
  struct DrawStep {
    long entry;
    long parent;
  };

  long Capacity() const { return capacity_; }
  long Count() const { return static_cast<long>(entries_.size()); }
  const CTarnTreeNode& At(long i) const { return entries_[static_cast<size_t>(i)]; }

  // Takes the rows and lays them out. The table grows by the grow step until it holds the
  // rows and 10 more; false, the old table kept, when the memory cannot be had.
  bool Build(const std::vector<CTarnTreeRow>& rows, const CTarnTreeMetrics& m);
  // Lays the rows taken last out again (another font).
  void Layout(const CTarnTreeMetrics& m);

  // The boxes in drawing order: each root in table order with its subtree, children in table
  // order; each entry once. An entry whose parent names no row is laid out but never drawn.
  const std::vector<DrawStep>& DrawOrder() const { return drawOrder_; }
  // The data row of the first drawn box holding the point (layout coordinates), or -1. A
  // "Deadlock!" box answers the row of the node that closed its cycle.
  long HitTest(QPoint p) const;
  // The largest right and bottom edges of the laid-out boxes.
  QSize Extent() const { return extent_; }

 private:
  long Append(const CTarnTreeNode& n);
  void Place(long e, int depth, const CTarnTreeMetrics& m);
  void LayoutTree(long e, const CTarnTreeMetrics& m);
  void MakeDrawOrder();

  // What one node id has: the entries that name it as their parent, in table order (those
  // with a non-zero id, which the layout follows; and those with id 0, which only the
  // drawing shows), and how often it is on the current path.
  struct Slot {
    std::vector<long> kids;
    std::vector<long> zeroKids;
    int onPath = 0;
  };

  long capacity_ = kGrowStep;
  std::vector<CTarnTreeNode> entries_;
  std::vector<CTarnTreeRow> rows_;
  // One slot per node id and parent id, found once per layout; each entry's own.
  std::unordered_map<long, Slot> slots_;
  std::vector<Slot*> slotOf_;
  long row_ = 0;
  std::vector<DrawStep> drawOrder_;
  QSize extent_;
};
