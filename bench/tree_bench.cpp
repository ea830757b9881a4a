// The tree control's layout and drawing of a forest of 10,000 nodes (random parents, depth up
// to 20, a few cycles), each against a reference in the same run: the node table's layout
// against a placement of the same boxes from an index of children (one hash map from parent
// id to children, built once), and one full drawing of the boxes and lines into a QImage
// against plain QPainter drawRect, drawLine and drawText calls for the same boxes.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "bench_util.h"
#include "tree_node_table.h"
#include "tree_paint.h"

namespace {

// Timed rounds per comparison in a full run; a quick run does one.
constexpr int kRounds = 5;
constexpr long kNodes = 10000;
// Depth counts from 0 at a root, so the deepest node sits at depth 19.
constexpr int kMaxDepth = 20;
constexpr int kCycles = 5;

// Ends the process with status 1 and does not return, so the code after a failed check can rely on
// what was checked.
void Fail(const char* why) {
  std::fprintf(stderr, "tree_bench: %s\n", why);
  std::exit(1);
}

// The seed is fixed, so each run measures the same forest. A parent is drawn only from smaller
// ids, which keeps the links free of cycles until the loop further down adds some.
std::vector<CTarnTreeRow> Forest() {
  std::mt19937 rng(42);
  std::vector<CTarnTreeRow> rows;
  std::vector<int> depth(kNodes + 1, 0);
  for (long id = 1; id <= kNodes; ++id) {
    long parent = 0;
    if (id > 1 && rng() % 50 != 0) {
      // A node that finds no parent shallow enough in eight draws stays a root. A parent at depth
      // 18 is accepted and puts its child at 19, while one at depth 19 is refused.
      for (int tries = 0; tries < 8; ++tries) {
        const long p = 1 + static_cast<long>(rng() % static_cast<unsigned>(id - 1));
        if (depth[p] < kMaxDepth - 1) {
          parent = p;
          break;
        }
      }
    }
    depth[id] = parent == 0 ? 0 : depth[parent] + 1;
    rows.push_back({id, parent, "process " + std::to_string(id)});
  }
  // A few waits on each other: a node and one of its children name each other.
  int made = 0;
  // This has to run before the shuffle, because it finds the row of an id at index id - 1. If 7
  // hangs under 3 and 3 under 2, then 3 is put under 7, and no root leads to either of them any
  // more. Parents that are roots are passed over.
  for (auto& r : rows) {
    if (made == kCycles) break;
    if (r.parentId == 0) continue;
    CTarnTreeRow& parent = rows[static_cast<size_t>(r.parentId - 1)];
    if (parent.parentId == 0) continue;
    parent.parentId = r.nodeId;
    ++made;
  }
  // After this a child can come before its parent, so neither layout can count on the order of the
  // rows.
  std::shuffle(rows.begin(), rows.end(), rng);
  return rows;
}

// The reference: the same boxes placed from one index of children built once, recursively.
struct Indexed {
  struct Box {
    int left, top;
  };
  std::vector<Box> boxes;
  long row = 0;
  // Fills boxes and returns their number, which can exceed the number of rows: a node that closes
  // a cycle gets a second box. With A and B naming each other, the walk from A places A, B and A
  // again, three boxes for two rows.
  long Place(const std::vector<CTarnTreeRow>& rows, const CTarnTreeMetrics& m) {
    std::unordered_map<long, std::vector<long>> kids;
    std::vector<long> parent(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      // A working copy, because breaking a cycle clears a parent while the rows stay constant and
      // the index keeps its old entry.
      parent[i] = rows[i].parentId;
      if (rows[i].nodeId != 0) kids[rows[i].parentId].push_back(static_cast<long>(i));
    }
    std::vector<char> placed(rows.size(), 0);
    // Holds the ids from the root of the current tree down to the node being placed. Finding a
    // child's id here means that the child is its own ancestor.
    std::unordered_set<long> path;
    boxes.clear();
    row = 0;
    // Depth sets the left edge and the running row the top. At depth 2 in row 3 the box starts at
    // 2 * depthPitch + leftMargin and 3 * rowPitch + h / 4.
    auto box = [&](int d) { boxes.push_back({d * m.depthPitch + m.leftMargin, m.rowPitch * static_cast<int>(row) + m.h / 4}); };
    auto tree = [&](auto&& self, long e, int d) -> void {
      box(d);
      placed[static_cast<size_t>(e)] = 1;
      const long id = rows[static_cast<size_t>(e)].nodeId;
      const auto it = kids.find(id);
      if (it == kids.end()) return;
      path.insert(id);
      bool any = false;
      for (long c : it->second) {
        if (parent[static_cast<size_t>(c)] != id) continue;
        const bool cycle = path.count(rows[static_cast<size_t>(c)].nodeId) != 0;
        if (!cycle && placed[static_cast<size_t>(c)]) continue;
        // The first child shares its parent's row and each later one starts a row below all that
        // the earlier ones used. A root with two leaves takes rows 0, 0 and 1. Children skipped
        // above use up no row.
        if (any) ++row;
        any = true;
        if (cycle) {
          // Cutting the link stops the recursion here and lets the test against parent skip this
          // child if the same list is walked again.
          parent[static_cast<size_t>(c)] = 0;
          box(d + 1);
        } else {
          self(self, c, d + 1);
        }
      }
      // Only ancestors may stay in the path, or a node met in a sibling branch would pass for a
      // cycle.
      path.erase(id);
    };
    // Roots go first, and the row advances after each tree so that the next one starts on a fresh
    // row.
    for (size_t i = 0; i < rows.size(); ++i)
      if (parent[i] == 0 && !placed[i]) tree(tree, static_cast<long>(i), 0), ++row;
    // What is left hangs on a cycle or on a parent that no root reaches; the first such entry in
    // row order serves as the root of its group.
    for (size_t i = 0; i < rows.size(); ++i)
      if (!placed[i]) tree(tree, static_cast<long>(i), 0), ++row;
    return static_cast<long>(boxes.size());
  }
};

// Compares the two results before timing anything, so that the rates stand for the same work. The
// boxes are sorted first because the two sides may list them in different orders.
void Layout(const std::vector<CTarnTreeRow>& rows, const CTarnTreeMetrics& m, int rounds) {
  CTarnTreeNodeTable table;
  Indexed ref;
  if (!table.Build(rows, m)) Fail("no memory for the table");
  // The same boxes: the same number, and the same places as a set.
  if (ref.Place(rows, m) != table.Count()) Fail("the two layouts differ in their boxes");
  std::vector<std::pair<int, int>> a, b;
  for (long i = 0; i < table.Count(); ++i) a.emplace_back(table.At(i).left, table.At(i).top);
  for (const Indexed::Box& x : ref.boxes) b.emplace_back(x.left, x.top);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a != b) Fail("the two layouts place their boxes differently");
  bench::Paired p(2);
  bench::AbbaRounds(
      p, 0, 1, rounds,
      [&] {
        return bench::Rate([&] {
          table.Build(rows, m);
          return 1;
        });
      },
      [&] { return bench::Rate([&] { return ref.Place(rows, m) > 0 ? 1 : 0; }); });
  std::printf("figure: tree_layout_10k %.1f per_s\n", p.Rate(0));
  std::printf("figure: indexed_layout_10k %.1f per_s\n", p.Rate(1));
  std::printf("ratio: tree_layout_10k_vs_indexed %.3f\n", p.Ratio(0, 1));
}

// The table is built once, outside the timing, so only drawing is measured. Each timed call opens
// its own painter on the shared image, on both sides, and whatever falls outside the image is
// clipped.
void Paint(const std::vector<CTarnTreeRow>& rows, const CTarnTreeMetrics& m, const QFont& font, int rounds) {
  CTarnTreeNodeTable table;
  if (!table.Build(rows, m)) Fail("no memory for the table");
  QImage img(2000, 2000, QImage::Format_RGB32);
  const QColor yellow(255, 255, 0);
  bench::Paired p(2);
  bench::AbbaRounds(
      p, 0, 1, rounds,
      [&] {
        return bench::Rate([&] {
          QPainter dc(&img);
          dc.setFont(font);
          CTarnTreePaint(&dc, table, m, QPoint(0, 0), yellow);
          return 1;
        });
      },
      [&] {
        return bench::Rate([&] {
          QPainter dc(&img);
          dc.setFont(font);
          dc.setPen(QPen(Qt::black, 0));
          dc.setBrush(yellow);
          // Follows the table's own draw order. A negative parent means that no line leads to the
          // box; otherwise the line runs from the middle of the parent's right edge to the middle
          // of the box's left edge.
          for (const auto& s : table.DrawOrder()) {
            const CTarnTreeNode& n = table.At(s.entry);
            if (s.parent >= 0) {
              const CTarnTreeNode& q = table.At(s.parent);
              dc.drawLine(q.right, (q.top + q.bottom) / 2, n.left, (n.top + n.bottom) / 2);
            }
            // With a thin pen drawRect covers one pixel more than the width it is given: a box
            // from 10 to 50 gets width 38 and has its outline at 10 and 48.
            dc.drawRect(n.left, n.top, n.right - n.left - 2, n.bottom - n.top - 2);
            dc.drawText(QRect(n.left, n.top + m.h / 4, n.right - n.left, m.h), Qt::AlignHCenter,
                        QString::number(n.nodeId));
            dc.drawText(QRect(n.left, n.top + m.h / 4 + m.h + 1, n.right - n.left, m.h), Qt::AlignHCenter,
                        QString::fromUtf8(n.label));
          }
          return 1;
        });
      });
  std::printf("figure: tree_paint_10k %.1f per_s\n", p.Rate(0));
  std::printf("figure: qpainter_paint_10k %.1f per_s\n", p.Rate(1));
  std::printf("ratio: tree_paint_10k_vs_qpainter %.3f\n", p.Ratio(0, 1));
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin when constructed. The
  // default needs no display, and a value already set wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bench::Args args;
  args.Parse(argc, argv);
  QGuiApplication app(argc, argv);
  const int rounds = args.quick ? 1 : kRounds;
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  // Fonts need the application object to exist. The metrics come from the same font that Paint
  // draws with, so boxes and text fit together.
  const QFontMetrics fm(font);
  const CTarnTreeMetrics m = CTarnTreeMetrics::From(fm.averageCharWidth(), fm.height());
  const std::vector<CTarnTreeRow> rows = Forest();
  Layout(rows, m, rounds);
  Paint(rows, m, font, rounds);
  return 0;
}
