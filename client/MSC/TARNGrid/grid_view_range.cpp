/*
 * Keeps the geometry of one grid view and uses it to paint, hit-test, page and resize. One
 * rectangle per column stands for that column in all rows: Layout places it beside the corner
 * cell, and drawing shifts it down by RowPitch from row to row. Heading cells and data cells share
 * their index, so a width change has to reach both vectors and be followed by Layout. The selected
 * row is held as key text and looked up through a hash index, so it follows its row when a refresh
 * moves it. The first visible row and column come from the caller.
 */
#include "grid_view_range.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "grid_paint.h"
#include "vzkmon/dib_surface.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The row-heading template or a data cell moved down to a row, and put back after.
struct MovedDown {
  QRect& r;
  const QRect saved;
  explicit MovedDown(QRect& rect) : r(rect), saved(rect) {}
  // Restoring in the destructor also covers a break out of the drawing loops; a template left
  // shifted would displace later hit tests and layouts.
  ~MovedDown() { r = saved; }
};

constexpr uint32_t kDrawDibFlags = 512;

}  // namespace

// The two cell vectors grow in pairs and stop together at the first null definition, so one index
// names the same column in both. Layout(0) has to come last: it derives the heading row, the
// row-heading column and the data area from the rectangles set before it.
CTarnGridViewRange::CTarnGridViewRange(CTarnCColDefArray* columns, long hdgHeight, long dataHeight,
                                       long displayTitle, const std::string& titleText)
    : displayTitle_(displayTitle), titleText_(titleText) {
  int t = 0;
  if (displayTitle_ != 0) {
    // 0.75 * 19 is 14.25, cut to 14: the title covers y 0 to 13 and the corner starts at y 14.
    // Without a title t stays 0.
    t = static_cast<int>(0.75 * kCaptionHeight);
    titleRect_ = QRect(QPoint(0, 0), QPoint(kFarEdge, t - 1));
  }
  corner_.Rect() = QRect(QPoint(0, t), QPoint(5, t + static_cast<int>(hdgHeight) - 1));
  rowHdg_.Rect() = QRect(QPoint(0, t), QPoint(5, t + static_cast<int>(dataHeight) - 1));
  corner_.SetRaised();
  rowHdg_.SetRaised();
  if (columns != nullptr) {
    for (int i = 0; i < columns->GetCount(); ++i) {
      CTarnCColDef* c = columns->GetAt(i);
      if (c == nullptr) break;
      hdgCells_.push_back(std::make_unique<CTarnGridViewHdgCell>(c));
      dataCells_.push_back(std::make_unique<CTarnGridViewDataCell>(c));
    }
  }
  Layout(0);
}

void CTarnGridViewRange::SetHighlightColumn(const std::string& id) {
  highlightColumn_ = -1;
  const std::string want = Upper(id);
  for (size_t i = 0; i < dataCells_.size(); ++i)
    if (Upper(dataCells_[i]->Column()->GetID()) == want) {
      highlightColumn_ = static_cast<long>(i);
      return;
    }
}

int CTarnGridViewRange::ColumnWidth(int i) const {
  return i >= 0 && i < ColumnCount() ? dataCells_[static_cast<size_t>(i)]->Rect().width() : 0;
}

// Widths are kept and positions recomputed from the corner cell. With the corner ending at x 5,
// widths 50, 30 and 40 and first 1, column 0 lands at -44 to 5, column 1 at 6 to 35 and column 2
// at 36 to 75.
void CTarnGridViewRange::Layout(int first) {
  const QRect& c = corner_.Rect();
  QRect& h = rowHdg_.Rect();
  h.moveTo(c.left(), c.bottom() + 1);
  rowHdgColRect_ = QRect(QPoint(h.left(), h.top()), QPoint(h.right(), kFarEdge));
  // The columns before the first lie left of the data area, side by side, so that a scroll
  // back finds them where they were.
  auto lay = [&](auto& cells, int top, int bottom) {
    const int start = std::clamp(first, 0, static_cast<int>(cells.size()));
    int x = c.right() + 1;
    for (int j = start - 1; j >= 0; --j) {
      QRect& r = cells[static_cast<size_t>(j)]->Rect();
      const int w = r.width();
      r.setLeft(x - w);
      r.setRight(x - 1);
      x -= w;
    }
    x = c.right() + 1;
    // With no columns the right end stays at the corner's edge, which gives the heading row and
    // the data area zero width.
    int last = c.right();
    for (size_t j = 0; j < cells.size(); ++j) {
      QRect& r = cells[j]->Rect();
      const int w = r.width();
      if (static_cast<int>(j) >= start) {
        r.setLeft(x);
        r.setRight(x + w - 1);
        x = r.right() + 1;
      }
      r.setTop(top);
      r.setBottom(bottom);
      last = r.right();
    }
    return last;
  };
  const int hdgRight = lay(hdgCells_, c.top(), c.bottom());
  hdgRowRect_ = QRect(QPoint(c.right() + 1, c.top()), QPoint(hdgRight, c.bottom()));
  const int dataRight = lay(dataCells_, h.top(), h.bottom());
  dataAreaRect_ = QRect(QPoint(c.right() + 1, h.top()), QPoint(dataRight, kFarEdge));
}

void CTarnGridViewRange::MoveHdgCells(int dx, int dy) {
  for (auto& cell : hdgCells_) cell->Rect().translate(dx, dy);
}

void CTarnGridViewRange::MoveDataCells(int dx, int dy) {
  for (auto& cell : dataCells_) cell->Rect().translate(dx, dy);
}

// The shift is relative, so the early return matters: hiding twice would push the cells a second
// width to the left. Hiding a six-pixel column takes the corner from 0..5 to -6..-1, and Layout
// keeps it hidden because it starts from the corner.
void CTarnGridViewRange::ShowRowHeadings(bool show) {
  if (show == rowHdgShown_) return;
  const int w = rowHdgColRect_.width();
  const int dx = show ? w : -w;
  corner_.Rect().translate(dx, 0);
  rowHdg_.Rect().translate(dx, 0);
  for (QRect* r : {&rowHdgColRect_, &hdgRowRect_, &dataAreaRect_}) r->translate(dx, 0);
  MoveHdgCells(dx, 0);
  MoveDataCells(dx, 0);
  rowHdgShown_ = show;
}

// The source is borrowed and read again at lookups, so the control passes nullptr before it
// reloads rows and the source once they are loaded. selectedKey_ is left alone, which lets the
// selection survive a refresh.
void CTarnGridViewRange::IndexKeys(const CTarnDataSrc* source) {
  keySource_ = source;
  keysIndexed_ = false;
  keyRows_.clear();
}

// Builds the index on first use from a const method, hence the mutable members. Rows without a
// readable key are left out. Different keys can share a hash, so the walk goes on until the text
// matches too.
long CTarnGridViewRange::RowOfKey(const std::string& key) const {
  if (key.empty() || keySource_ == nullptr) return -1;
  const std::hash<std::string> hash;
  std::string text;
  if (!keysIndexed_) {
    const long n = keySource_->GetRowCount();
    keyRows_.reserve(static_cast<size_t>(std::max(0L, n)));
    for (long i = 0; i < n; ++i)
      if (keySource_->GetRowKey(i, text)) keyRows_.emplace_back(hash(text), i);
    std::sort(keyRows_.begin(), keyRows_.end());
    keysIndexed_ = true;
  }
  const size_t h = hash(key);
  // Rows of one hash in row order: the first row of a key holds it.
  for (auto it = std::lower_bound(keyRows_.begin(), keyRows_.end(), std::make_pair(h, 0L));
       it != keyRows_.end() && it->first == h; ++it)
    if (keySource_->GetRowKey(it->second, text) && text == key) return it->second;
  return -1;
}

// Returns the union of the old and the new strip, so one repaint clears one and shows the other.
// An unknown key still drops the old selection. A row above firstRow, or a lookup of -1, gives an
// empty rectangle. With row headings from y 34, pitch 17 and first row 10, row 12 starts at 34 + 2
// * 17 = 68.
QRect CTarnGridViewRange::SelectRow(long firstRow, const std::string& key, bool select) {
  auto rowRect = [&](long row) {
    if (row < firstRow) return QRect();
    QRect r = rowHdg_.Rect().translated(0, static_cast<int>((row - firstRow) * RowPitch()));
    r.setRight(kFarEdge);
    return r;
  };
  QRect repaint;
  if (!selectedKey_.empty()) repaint = rowRect(RowOfKey(selectedKey_));
  selectedKey_.clear();
  if (select) {
    const long row = RowOfKey(key);
    if (row >= 0) {
      selectedKey_ = key;
      repaint = repaint.united(rowRect(row));
    }
  }
  return repaint;
}

// Index -1 with select false clears the selection. The old strip is worked out before
// selectedColumn_ is overwritten.
QRect CTarnGridViewRange::SelectColumn(long index, bool select) {
  auto colRect = [&](long i) {
    if (i < 0 || i >= ColumnCount()) return QRect();
    QRect r = hdgCells_[static_cast<size_t>(i)]->Rect();
    r.setBottom(kFarEdge);
    return r;
  };
  QRect repaint = colRect(selectedColumn_);
  selectedColumn_ = -1;
  if (select && index >= 0 && index < ColumnCount()) {
    selectedColumn_ = index;
    repaint = repaint.united(colRect(index));
  }
  return repaint;
}

// ---- geometry

namespace {

// The edges as the pixels after the last: a cell's extent is edge - left (or - top).
int RightEdge(const QRect& r) { return r.right() + 1; }
int BottomEdge(const QRect& r) { return r.bottom() + 1; }
// The comparison is strict: with a zone of 6, an edge at 100 is caught from 95 to 105.
bool Near(int v, int edge, int zone) { return std::abs(v - edge) < zone; }

}  // namespace

// Page left shifts the visible area left by its width less that of column f and takes the first
// column that shows there; page right takes the first cut-off column, or the last one that fits.
// Ten columns of 100 pixels in a 300-pixel view with f 3 give 1 and 5, so one column stays in
// sight either way, unless a target equals one kept from before and is moved on by one.
void CTarnGridViewRange::HorzPageTargets(const QRect& client, int f, int* left, int* right) {
  const int n = ColumnCount();
  const QRect v = client.intersected(dataAreaRect_);
  // A recalculation at the same place gives the same targets: compared with themselves they
  // would move on at every data refresh.
  const HorzKey key{f, v, dataAreaRect_.left()};
  if (horzKey_ == key) {
    if (left != nullptr) *left = lastPageLeft_;
    if (right != nullptr) *right = lastPageRight_;
    return;
  }
  horzKey_ = key;
  auto meets = [](const QRect& cell, const QRect& area) {
    return cell.width() > 0 && cell.left() <= area.right() && cell.right() >= area.left();
  };
  int l = 0;
  if (f > 0 && f < n) {
    const QRect moved = v.translated(-v.width() + ColumnWidth(f), 0);
    l = f;
    for (int j = 0; j < n; ++j)
      if (meets(dataCells_[static_cast<size_t>(j)]->Rect(), moved)) {
        l = j;
        break;
      }
    if (l == lastPageLeft_ || l == lastPageRight_ || l > n - 1) l = std::max(0, l - 1);
  }
  int rt = f;
  if (f < n - 1) {
    int j = f;
    for (; j < n; ++j) {
      const QRect& cell = dataCells_[static_cast<size_t>(j)]->Rect();
      if (cell.width() == 0) continue;
      if (!meets(cell, v)) {
        rt = std::max(0, j - 1);
        break;
      }
      if (cell.left() >= v.left() && cell.right() <= v.right()) continue;
      rt = j;
      break;
    }
    // Running off the end means that the remaining columns fit; n is out of range, and the next
    // line brings it back to n - 1.
    if (j >= n) rt = n;
    if (rt == l || rt == lastPageRight_ || rt > n - 1) rt = std::min(n - 1, rt + 1);
  }
  lastPageLeft_ = l;
  lastPageRight_ = rt;
  if (left != nullptr) *left = l;
  if (right != nullptr) *right = rt;
}

// k counts rows over the full client height, headings included, and a page moves k - 2 rows: a
// height of 340 and a pitch of 17 give k 20, so from row 50 of 200 the targets are 32 and 68. An
// empty grid gives 0 for both.
void CTarnGridViewRange::VertPageTargets(const QRect& client, long n, long r, long* up, long* down) {
  const long k = client.height() / std::max(1, RowPitch());
  const VertKey key{r, n, k};
  if (vertKey_ == key) {
    if (up != nullptr) *up = lastPageUp_;
    if (down != nullptr) *down = lastPageDown_;
    return;
  }
  vertKey_ = key;
  long u = 0;
  if (r > 0) {
    u = std::max(0L, r - k + 2);
    if (u == lastPageUp_ || u == lastPageDown_ || u > n - 1) u = std::max(0L, u - 1);
  }
  long d = r;
  if (r != n - 1) {
    d = std::max(0L, std::min(n - 1, r + k - 2));
    if (d == u || d == lastPageDown_) d = std::max(0L, std::min(n - 1, d + 1));
  }
  lastPageUp_ = u;
  lastPageDown_ = d;
  if (up != nullptr) *up = u;
  if (down != nullptr) *down = d;
}

// Kind and position are separate answers: below the last row the data area still reports its kind
// with row -1, so callers check row as well. In the data area the row is found from y alone and
// the column from x alone, because no heading cell contains such a point. With row headings from y
// 34, pitch 17 and r 10, y 70 falls in 68 to 84, which is row 12.
CTarnGridViewRange::CellHit CTarnGridViewRange::HitTestCell(const QRect& client, QPoint p, long n, long r,
                                                            int f) const {
  CellHit hit;
  const int pitch = RowPitch();
  auto rowAt = [&](bool fullWidth) -> long {
    for (long i = std::max(0L, r); i < n; ++i) {
      const QRect h = rowHdg_.Rect().translated(0, static_cast<int>((i - r) * pitch));
      if (h.top() > client.bottom()) break;
      if (fullWidth ? p.y() >= h.top() && p.y() <= h.bottom() : h.contains(p)) return i;
    }
    return -1;
  };
  auto columnAt = [&](bool fullHeight) -> int {
    for (int j = std::max(0, f); j < ColumnCount(); ++j) {
      const QRect& h = hdgCells_[static_cast<size_t>(j)]->Rect();
      if (fullHeight ? h.width() > 0 && p.x() >= h.left() && p.x() <= h.right() : h.contains(p)) return j;
    }
    return -1;
  };
  if (corner_.Rect().contains(p)) {
    hit.kind = kHitCorner;
  } else if (rowHdgShown_ && rowHdgColRect_.contains(p)) {
    hit.kind = kHitRowHdg;
    hit.row = rowAt(false);
  } else if (hdgRowRect_.contains(p)) {
    hit.kind = kHitColumnHdg;
    hit.column = columnAt(false);
  } else if (dataAreaRect_.contains(p)) {
    hit.kind = kHitData;
    hit.row = rowAt(true);
    hit.column = columnAt(true);
  }
  return hit;
}

// The first zone that matches wins: corner bottom, corner right, row edges, column edges. track is
// a copy that the caller can stretch; the view itself changes in ApplyResize.
CTarnGridViewRange::ResizeHit CTarnGridViewRange::HitTestResize(const QRect& client, QPoint p, long n, long r,
                                                                int f) const {
  ResizeHit hit;
  const QRect& c = corner_.Rect();
  if (p.x() >= c.left() && p.x() <= c.right() && Near(p.y(), BottomEdge(c), kResizeZone)) {
    hit.code = 1;
    hit.track = c;
    hit.limit = c.top();
    return hit;
  }
  if (p.y() >= c.top() && p.y() <= c.bottom() && Near(p.x(), RightEdge(c), kResizeZone)) {
    hit.code = 2;
    hit.track = c;
    hit.limit = 0;
    return hit;
  }
  if (rowHdgShown_ && p.x() >= rowHdgColRect_.left() && p.x() <= rowHdgColRect_.right()) {
    const int pitch = RowPitch();
    for (long i = std::max(0L, r); i < n; ++i) {
      const QRect h = rowHdg_.Rect().translated(0, static_cast<int>((i - r) * pitch));
      if (h.top() > client.bottom()) break;
      if (Near(p.y(), BottomEdge(h), kResizeZone)) {
        hit.code = 5;
        hit.track = h;
        hit.limit = h.top();
        hit.index = i;
        return hit;
      }
    }
  }
  if (p.y() >= hdgRowRect_.top() && p.y() <= hdgRowRect_.bottom()) {
    // From right to left, so that a column dragged shut is found before its left neighbour, whose
    // edge it shares. With both edges at 200, x 202 resizes the neighbour (code 4), while x 204
    // opens the shut column again (code 3).
    for (int h = ColumnCount() - 1; h >= std::max(0, f); --h) {
      const QRect& cell = hdgCells_[static_cast<size_t>(h)]->Rect();
      if (!Near(p.x(), RightEdge(cell), kResizeZone)) continue;
      int chosen = h;
      hit.code = 3;
      if (h > 0 && Near(p.x(), RightEdge(hdgCells_[static_cast<size_t>(h - 1)]->Rect()), kNarrowZone)) {
        chosen = h - 1;
        hit.code = 4;
      }
      hit.track = hdgCells_[static_cast<size_t>(chosen)]->Rect();
      hit.index = chosen;
      hit.limit = hit.track.left();
      return hit;
    }
  }
  return hit;
}

bool CTarnGridViewRange::PointWithinResizeAxis(int code, const QRect& client, QPoint p) {
  if (code == 1 || code == 5) return p.y() >= client.top() && p.y() <= client.bottom();
  return p.x() >= client.left() && p.x() <= client.right();
}

// The paging key holds no column widths, so it is cleared here, or targets worked out for the old
// widths would come back. Columns may shrink to 0, the row-heading column to 1. For code 5 the
// height of track becomes the pitch of the whole grid, whichever row was dragged.
void CTarnGridViewRange::ApplyResize(int code, const QRect& track, long index, int f) {
  horzKey_ = {};
  const int width = std::max(0, track.width());
  const int height = std::max(1, track.height());
  switch (code) {
    case 1:
      corner_.Rect().setBottom(corner_.Rect().top() + height - 1);
      break;
    case 2:
      corner_.Rect().setRight(corner_.Rect().left() + std::max(1, width) - 1);
      rowHdg_.Rect().setRight(rowHdg_.Rect().left() + std::max(1, width) - 1);
      break;
    case 5:
      rowHdg_.Rect().setBottom(rowHdg_.Rect().top() + height - 1);
      break;
    case 3:
    case 4:
      if (index >= 0 && index < ColumnCount()) {
        QRect& h = hdgCells_[static_cast<size_t>(index)]->Rect();
        QRect& d = dataCells_[static_cast<size_t>(index)]->Rect();
        h.setRight(h.left() + width - 1);
        d.setRight(d.left() + width - 1);
      }
      break;
    default:
      return;
  }
  Layout(f);
}

void CTarnGridViewRange::EraseRect(QPainter* dc, const QRect& r) { dc->fillRect(r, Qt::white); }

// Copies pixels out of the painter's image, tints them and draws them back, so it has to run after
// the cell is painted. The library handle is shared between calls, and opening is tried again
// while it is 0; without it no highlight appears.
void CTarnSelectionHighlight(QPainter* dc, const QRect& r) {
  static CTarnDrawDib drawDib;
  if (drawDib.Handle() == 0 && (LoadDrawDibLibrary(), drawDib.Open()) == 0) return;
  QPaintDevice* device = dc->device();
  if (device == nullptr || device->devType() != QInternal::Image) return;
  // Width and height as right - left and bottom - top of the inclusive rectangle.
  const int w = r.right() - r.left();
  const int h = r.bottom() - r.top();
  if (w <= 0 || h <= 0) return;
  const QPoint at = dc->transform().map(r.topLeft());
  CTarnDibSurface surface;
  surface.CopyFromDC(device, at.x(), at.y(), w, h);
  if (surface.IsEmpty()) return;
  surface.BlendToColor(127, 127, 255, 64);
  drawDib.Draw(surface, dc, r.left(), r.top(), w, h, kDrawDibFlags);
}

void CTarnGridViewRange::Highlight(QPainter* dc, const QRect& r) const { CTarnSelectionHighlight(dc, r); }

// Paints in layers: corner, row headings, column headings, data cells, white for what lies outside
// the grid, then the title. rowsPerPage counts just when printing. The clip is widened by a pixel
// on each side, so cells that touch its edge are drawn too.
int CTarnGridViewRange::Draw(QPainter* dc, const QRect&, const QRect& clipIn, const QFont& hdgFont,
                             const QFont& dataFont, const CTarnDataSrc* source, long n, long r, int f, bool printing,
                             long rowsPerPage, int depth) {
  if (dc == nullptr) return 0;
  dc->save();
  const QRect clip = clipIn.adjusted(-1, -1, 1, 1);
  if (corner_.Rect().intersects(clip)) corner_.DrawBackground(dc, 0);
  const long selected = RowOfKey(selectedKey_);
  const int pitch = RowPitch();

  {
    MovedDown moved(rowHdg_.Rect());
    for (long i = r; i < n; ++i) {
      if (rowHdg_.Rect().top() > clip.bottom()) break;
      if (rowHdg_.Rect().intersects(clip)) {
        const long state = highlightColumn_ >= 0
                               ? dataCells_[static_cast<size_t>(highlightColumn_)]->GetHighlightState(source, i)
                               : 0;
        rowHdg_.DrawBackground(dc, state);
        if (i == selected && !printing) Highlight(dc, rowHdg_.Rect());
      }
      rowHdg_.Rect().translate(0, pitch);
    }
  }

  if (hdgRowRect_.intersects(clip)) {
    for (int j = std::max(f, 0); j < ColumnCount(); ++j) {
      CTarnGridViewHdgCell& cell = *hdgCells_[static_cast<size_t>(j)];
      if (cell.Rect().intersects(clip)) {
        cell.Draw(dc, hdgFont);
        if (j == selectedColumn_ && !printing) Highlight(dc, cell.Rect());
      }
      if (cell.Rect().right() > clip.right()) break;
    }
  }

  if (dataAreaRect_.intersects(clip)) {
    for (int j = std::max(f, 0); j < ColumnCount(); ++j) {
      CTarnGridViewDataCell& cell = *dataCells_[static_cast<size_t>(j)];
      // The strip stands for the column in all rows; the template alone covers the first one and
      // would miss a clip further down.
      QRect strip = cell.Rect();
      strip.setBottom(kFarEdge);
      if (strip.intersects(clip)) {
        MovedDown moved(cell.Rect());
        long drawn = 0;
        for (long i = r; i < n; ++i) {
          if (cell.Rect().top() > clip.bottom()) break;
          if (printing && drawn >= rowsPerPage) break;
          if (cell.Rect().intersects(clip)) {
            cell.Draw(dc, dataFont, source, i, depth);
            if (!printing) {
              if (j == selectedColumn_) Highlight(dc, cell.Rect());
              if (i == selected) Highlight(dc, cell.Rect());
            }
          }
          // Rows above the clip count too: drawn is a position on the page, not a number of
          // painted cells.
          ++drawn;
          cell.Rect().translate(0, pitch);
        }
      }
      if (cell.Rect().right() > clip.right()) break;
    }
  }

  // The white fill starts at x 0, so on a printed page it also wipes row headings that ran past
  // rowsPerPage, as their loop has no page limit. Three rows of 17 from y 34 end at 34 + 51 = 85,
  // the first y to clear.
  const long shown = printing ? std::min(n - r, rowsPerPage) : n - r;
  const long lastBottom = dataAreaRect_.top() + static_cast<long>(pitch) * std::max(shown, 0L);
  if (lastBottom < clip.bottom())
    EraseRect(dc, QRect(QPoint(0, static_cast<int>(lastBottom)), QPoint(clip.right(), clip.bottom())));
  if (!hdgCells_.empty() && hdgCells_.back()->Rect().right() < clip.right())
    EraseRect(dc, QRect(QPoint(hdgCells_.back()->Rect().right() + 1, 0), QPoint(clip.right(), clip.bottom())));
  dc->restore();
  if (displayTitle_ != 0 && !printing) DrawTitle(dc, clipIn, titleFocus_);
  return 1;
}

void CTarnGridViewRange::DrawTitle(QPainter* dc, const QRect& bounds, bool focus) {
  if (displayTitle_ == 0) return;
  dc->save();
  const QColor caption = focus ? QColor(0, 0, 128) : QColor(128, 128, 128);
  const QColor text = focus ? QColor(255, 255, 255) : QColor(192, 192, 192);
  const QRect r(QPoint(titleRect_.left(), titleRect_.top()),
                QPoint(std::max(bounds.right() + 1, titleRect_.left()), titleRect_.bottom() + 1));
  dc->setPen(QPen(Qt::black, 0));
  dc->setBrush(caption);
  dc->drawRect(QRect(r.topLeft(), r.size() - QSize(1, 1)));
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(std::max(1, kCaptionHeight / 2));
  font.setWeight(QFont::Bold);
  dc->setFont(font);
  dc->setPen(text);
  dc->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(titleText_));
  dc->restore();
}
