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
    std::vector<CTarnTreeRow> copy = rows;
    entries_.reserve(static_cast<size_t>(capacity) + 1);
    rows_ = std::move(copy);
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
  children_.clear();
  onPath_.clear();
  extent_ = QSize();
  row_ = 0;
  for (size_t i = 0; i < rows_.size() && static_cast<long>(i) < capacity_; ++i) {
    CTarnTreeNode n;
    n.nodeId = rows_[i].nodeId;
    n.parentId = rows_[i].parentId;
    n.row = static_cast<long>(i);
    const size_t len = strnlen(rows_[i].label.c_str(), CTarnTreeNode::kLabelSize - 1);
    std::memcpy(n.label, rows_[i].label.data(), len);
    entries_.push_back(n);
  }
  const long rowCount = Count();
  for (long i = 0; i < rowCount; ++i) {
    const CTarnTreeNode& n = entries_[static_cast<size_t>(i)];
    if (n.nodeId != 0) children_[n.parentId].push_back(i);
  }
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
    const std::vector<long>* kids;
    size_t next;
    bool any;
  };
  std::vector<Frame> stack;
  static const std::vector<long> kNone;
  auto enter = [&](long e, int depth) {
    Place(e, depth, m);
    const long id = entries_[static_cast<size_t>(e)].nodeId;
    if (id == 0) return;
    const auto it = children_.find(id);
    ++onPath_[id];
    stack.push_back({e, depth, it != children_.end() ? &it->second : &kNone, 0, false});
  };
  enter(start, 0);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const long id = entries_[static_cast<size_t>(f.entry)].nodeId;
    long child = -1;
    while (f.next < f.kids->size() && child < 0) {
      const long c = (*f.kids)[f.next++];
      const CTarnTreeNode& n = entries_[static_cast<size_t>(c)];
      if (n.parentId != id) continue;                         // cut from this parent meanwhile
      if (n.state != 0 && onPath_.count(n.nodeId) == 0) continue;  // laid out once already
      child = c;
    }
    if (child < 0) {
      if (--onPath_[id] == 0) onPath_.erase(id);
      stack.pop_back();
      continue;
    }
    const int depth = f.depth + 1;
    if (f.any) ++row_;
    f.any = true;
    CTarnTreeNode& c = entries_[static_cast<size_t>(child)];
    if (onPath_.count(c.nodeId) != 0) {
      // The chain has closed: the node becomes a root and a "Deadlock!" entry takes its place.
      CTarnTreeNode d;
      d.parentId = c.parentId;
      d.cycleId = c.nodeId;
      d.row = c.row;
      std::memcpy(d.label, "Deadlock!", sizeof "Deadlock!");
      c.parentId = 0;
      Place(Append(d), depth, m);
      continue;
    }
    enter(child, depth);
  }
}

void CTarnTreeNodeTable::MakeDrawOrder() {
  drawOrder_.clear();
  std::unordered_map<long, std::vector<long>> byParent;
  for (long i = 0; i < Count(); ++i) byParent[entries_[static_cast<size_t>(i)].parentId].push_back(i);
  struct Frame {
    long entry;
    const std::vector<long>* kids;
    size_t next;
  };
  static const std::vector<long> kNone;
  std::vector<Frame> stack;
  auto draw = [&](long e, long parent) {
    CTarnTreeNode& n = entries_[static_cast<size_t>(e)];
    n.state = 2;
    drawOrder_.push_back({e, parent});
    if (n.nodeId == 0) return;  // a "Deadlock!" box, or a row that can be no one's parent
    const auto it = byParent.find(n.nodeId);
    stack.push_back({e, it != byParent.end() ? &it->second : &kNone, 0});
  };
  for (long i = 0; i < Count(); ++i) {
    if (entries_[static_cast<size_t>(i)].parentId != 0 || entries_[static_cast<size_t>(i)].state == 2) continue;
    draw(i, -1);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.kids->size()) {
        stack.pop_back();
        continue;
      }
      const long c = (*f.kids)[f.next++];
      if (entries_[static_cast<size_t>(c)].state == 2) continue;  // each box once
      draw(c, f.entry);
    }
  }
}

long CTarnTreeNodeTable::HitTest(QPoint p) const {
  for (const CTarnTreeNode& n : entries_)
    if (n.state == 2 && p.x() >= n.left && p.x() < n.right && p.y() >= n.top && p.y() < n.bottom) return n.row;
  return -1;
}
