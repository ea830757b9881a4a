#include "tree_node_table.h"

#include <algorithm>
#include <cstring>
#include <new>

CTarnTreeMetrics CTarnTreeMetrics::From(int a, int h) {
  CTarnTreeMetrics m;
  m.a = a;
  m.h = h;
  m.boxWidth = 17 * a;
  m.boxHeight = 2 * h + h / 2;
  m.rowPitch = h + m.boxHeight;
  m.depthPitch = 21 * a;
  m.leftMargin = a;
  m.hLineStep = 21 * a / 2;
  m.vLineStep = (h + m.boxHeight) / 2;
  return m;
}

bool CTarnTreeNodeTable::Build(const std::vector<CTarnTreeRow>& rows, const CTarnTreeMetrics& m) {
  long capacity = capacity_;
  const long need = static_cast<long>(rows.size()) + 10;
  while (capacity < need) capacity += kGrowStep;
  try {
    entries_.reserve(static_cast<size_t>(capacity) + 1);
    if (&rows != &rows_) rows_ = rows;
  } catch (const std::bad_alloc&) {
    return false;
  }
  capacity_ = capacity;
  Layout(m);
  return true;
}

long CTarnTreeNodeTable::Append(const CTarnTreeNode& n) {
  // Every entry the table gets counts, the "Deadlock!" ones too.
  if (Count() >= capacity_) capacity_ += kGrowStep;
  entries_.push_back(n);
  slotOf_.push_back(nullptr);
  return Count() - 1;
}

void CTarnTreeNodeTable::Place(long e, int depth, const CTarnTreeMetrics& m) {
  CTarnTreeNode& n = entries_[static_cast<size_t>(e)];
  n.left = depth * m.depthPitch + m.leftMargin;
  n.top = m.rowPitch * static_cast<int>(row_) + m.h / 4;
  n.right = n.left + m.boxWidth;
  n.bottom = n.top + m.boxHeight;
  n.state = 1;
  extent_ = extent_.expandedTo(QSize(n.right, n.bottom));
}

void CTarnTreeNodeTable::Layout(const CTarnTreeMetrics& m) {
  entries_.clear();
  slots_.clear();
  slotOf_.clear();
  extent_ = QSize();
  row_ = 0;
  const size_t n = std::min(rows_.size(), static_cast<size_t>(capacity_));
  entries_.resize(n);
  slotOf_.resize(n);
  slots_.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    CTarnTreeNode& e = entries_[i];
    e.nodeId = rows_[i].nodeId;
    e.parentId = rows_[i].parentId;
    e.row = static_cast<long>(i);
    const size_t len = strnlen(rows_[i].label.c_str(), CTarnTreeNode::kLabelSize - 1);
    std::memcpy(e.label, rows_[i].label.data(), len);
    slotOf_[i] = &slots_[e.nodeId];
  }
  for (size_t i = 0; i < n; ++i) {
    const CTarnTreeNode& e = entries_[i];
    if (e.parentId == 0) continue;
    Slot& parent = slots_[e.parentId];
    (e.nodeId != 0 ? parent.kids : parent.zeroKids).push_back(static_cast<long>(i));
  }
  const long rowCount = Count();
  // First the roots in table order, then each entry still not placed as a tree of its own.
  for (long i = 0; i < rowCount; ++i)
    if (entries_[static_cast<size_t>(i)].parentId == 0 && entries_[static_cast<size_t>(i)].state == 0) {
      LayoutTree(i, m);
      ++row_;
    }
  for (long i = 0; i < rowCount; ++i)
    if (entries_[static_cast<size_t>(i)].state == 0) {
      LayoutTree(i, m);
      ++row_;
    }
  MakeDrawOrder();
}

// Depth first without recursion: a frame per node on the current path. A node whose id is
// already on the path closes a cycle, which is cut there; a node laid out before (a repeated
// id) is not laid out again; a node with id 0 has no children (0 means "no parent").
void CTarnTreeNodeTable::LayoutTree(long start, const CTarnTreeMetrics& m) {
  struct Frame {
    long entry;
    int depth;
    Slot* slot;
    size_t next;
    bool any;
  };
  std::vector<Frame> stack;
  auto enter = [&](long e, int depth) {
    Place(e, depth, m);
    if (entries_[static_cast<size_t>(e)].nodeId == 0) return;
    Slot* slot = slotOf_[static_cast<size_t>(e)];
    ++slot->onPath;
    stack.push_back({e, depth, slot, 0, false});
  };
  enter(start, 0);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const long id = entries_[static_cast<size_t>(f.entry)].nodeId;
    long child = -1;
    const std::vector<long>& kids = f.slot->kids;
    while (f.next < kids.size() && child < 0) {
      const long c = kids[f.next++];
      const CTarnTreeNode& n = entries_[static_cast<size_t>(c)];
      if (n.parentId != id) continue;                                     // cut from this parent meanwhile
      if (n.state != 0 && slotOf_[static_cast<size_t>(c)]->onPath == 0) continue;  // laid out once already
      child = c;
    }
    if (child < 0) {
      --f.slot->onPath;
      stack.pop_back();
      continue;
    }
    const int depth = f.depth + 1;
    if (f.any) ++row_;
    f.any = true;
    if (slotOf_[static_cast<size_t>(child)]->onPath != 0) {
      // The chain has closed: the node becomes a root and a "Deadlock!" entry takes its place.
      CTarnTreeNode& c = entries_[static_cast<size_t>(child)];
      CTarnTreeNode d;
      d.parentId = c.parentId;
      d.cycleId = c.nodeId;
      d.row = c.row;
      std::memcpy(d.label, "Deadlock!", sizeof "Deadlock!");
      c.parentId = 0;
      Slot* parent = f.slot;
      const long mark = Append(d);
      parent->zeroKids.push_back(mark);
      Place(mark, depth, m);
      continue;
    }
    enter(child, depth);
  }
}

// A node's children in table order: the two lists of its id's slot merged by entry.
void CTarnTreeNodeTable::MakeDrawOrder() {
  drawOrder_.clear();
  drawOrder_.reserve(entries_.size());
  struct Frame {
    long entry;
    const Slot* slot;
    size_t a, b;
  };
  std::vector<Frame> stack;
  auto draw = [&](long e, long parent) {
    CTarnTreeNode& n = entries_[static_cast<size_t>(e)];
    n.state = 2;
    drawOrder_.push_back({e, parent});
    if (n.nodeId == 0) return;  // a "Deadlock!" box, or a row that can be no one's parent
    stack.push_back({e, slotOf_[static_cast<size_t>(e)], 0, 0});
  };
  for (long i = 0; i < Count(); ++i) {
    if (entries_[static_cast<size_t>(i)].parentId != 0 || entries_[static_cast<size_t>(i)].state == 2) continue;
    draw(i, -1);
    while (!stack.empty()) {
      Frame& f = stack.back();
      const std::vector<long>& a = f.slot->kids;
      const std::vector<long>& b = f.slot->zeroKids;
      long c = -1;
      if (f.a < a.size() && (f.b >= b.size() || a[f.a] < b[f.b])) c = a[f.a++];
      else if (f.b < b.size()) c = b[f.b++];
      if (c < 0) {
        stack.pop_back();
        continue;
      }
      const CTarnTreeNode& n = entries_[static_cast<size_t>(c)];
      // Each box once, and only under the parent it still names.
      if (n.state == 2 || n.parentId != entries_[static_cast<size_t>(f.entry)].nodeId) continue;
      draw(c, f.entry);
    }
  }
}

long CTarnTreeNodeTable::HitTest(QPoint p) const {
  for (const CTarnTreeNode& n : entries_)
    if (n.state == 2 && p.x() >= n.left && p.x() < n.right && p.y() >= n.top && p.y() < n.bottom) return n.row;
  return -1;
}
