/*
 * Turns keys and scroll requests into a new first row or column and tells the caller how the
 * pixels should follow. GridKeyScroll gives the axis and code, Scroll tests them against the
 * current range and moves, and Recalc then renews the ranges and page targets for the next
 * request. Recalc must therefore run before the first request, since until then the ranges are all
 * 0 and steps forward do nothing.
 */
#include "grid_scroll.h"

#include <algorithm>

void CTarnGridScroll::Reset() {
  hMin_ = hMax_ = pageLeft_ = pageRight_ = 0;
  vMin_ = vMax_ = pageUp_ = pageDown_ = 0;
  pendingH_ = 0;
  pendingV_ = 0;
  thumbTracking_ = false;
}

void CTarnGridScroll::Recalc(CTarnGridViewRange* view, const QRect& client, long n) {
  if (view == nullptr) return;
  hMin_ = 0;
  // The lower bound of 0 keeps the range valid for a view without columns, where the count less 1
  // would be -1.
  hMax_ = std::max(0, view->ColumnCount() - 1);
  view->HorzPageTargets(client, firstColumn_, &pageLeft_, &pageRight_);
  vMin_ = 0;
  // Ten rows give a range of 0 to 9; with no row or one row the maximum is still 1.
  vMax_ = n < 2 ? 1 : n - 1;
  view->VertPageTargets(client, n, firstRow_, &pageUp_, &pageDown_);
  firstRow_ = std::clamp(firstRow_, vMin_, vMax_);
}

GridScrollStep CTarnGridScroll::Scroll(CTarnGridViewRange* view, const QRect& client, long n, bool vertical,
                                       GridScrollCode code, int pos) {
  GridScrollStep step;
  if (view == nullptr) return step;
  if (vertical) {
    long to = firstRow_;
    switch (code) {
      case GridScrollCode::kLineUp:
      case GridScrollCode::kLineDown: {
        const bool up = code == GridScrollCode::kLineUp;
        // At the end of the range the step stays kNone, which tells the caller that nothing moved.
        if (up ? firstRow_ <= vMin_ : firstRow_ >= vMax_) return step;
        firstRow_ += up ? -1 : 1;
        Recalc(view, client, n);
        step.kind = GridScrollStep::kLine;
        // Moving to an earlier row shifts the pixels down, so dy is positive going up and negative
        // going down.
        step.dy = up ? view->RowPitch() : -view->RowPitch();
        return step;
      }
      case GridScrollCode::kPageUp: if (firstRow_ <= vMin_) return step; to = pageUp_; break;
      case GridScrollCode::kPageDown: if (firstRow_ >= vMax_) return step; to = pageDown_; break;
      case GridScrollCode::kTop: if (firstRow_ <= vMin_) return step; to = vMin_; break;
      case GridScrollCode::kBottom: if (firstRow_ >= vMax_) return step; to = vMax_; break;
      case GridScrollCode::kThumbPosition:
      case GridScrollCode::kThumbTrack:
        // Dragging only records the position; the grid moves once, when kEndScroll arrives. A
        // kEndScroll without a drag before it does nothing.
        pendingV_ = pos;
        thumbTracking_ = true;
        return step;
      case GridScrollCode::kEndScroll:
        if (!thumbTracking_) return step;
        thumbTracking_ = false;
        // The thumb position was stored unchecked, so it is brought into the present range here.
        to = std::clamp(pendingV_, vMin_, vMax_);
        break;
    }
    firstRow_ = to;
    Recalc(view, client, n);
    step.kind = GridScrollStep::kRepaint;
    return step;
  }
  int to = firstColumn_;
  switch (code) {
    case GridScrollCode::kLineUp:
    case GridScrollCode::kLineDown: {
      const bool left = code == GridScrollCode::kLineUp;
      if (left ? firstColumn_ <= hMin_ : firstColumn_ >= hMax_) return step;
      // The pixels move by the width of the column that comes into view or leaves it.
      const int width = view->ColumnWidth(left ? firstColumn_ - 1 : firstColumn_);
      firstColumn_ += left ? -1 : 1;
      // The layout comes first so that Recalc asks for page targets from a view already arranged
      // for the new column.
      view->Layout(firstColumn_);
      Recalc(view, client, n);
      step.kind = GridScrollStep::kLine;
      // If column 3 is first and 80 pixels wide, a step right gives dx = -80; a step left gives
      // the width of column 2 instead.
      step.dx = left ? width : -width;
      return step;
    }
    case GridScrollCode::kPageUp: if (firstColumn_ <= hMin_) return step; to = pageLeft_; break;
    case GridScrollCode::kPageDown: if (firstColumn_ >= hMax_) return step; to = pageRight_; break;
    case GridScrollCode::kTop: if (firstColumn_ <= hMin_) return step; to = hMin_; break;
    case GridScrollCode::kBottom: if (firstColumn_ >= hMax_) return step; to = hMax_; break;
    case GridScrollCode::kThumbPosition:
    case GridScrollCode::kThumbTrack:
      pendingH_ = pos;
      thumbTracking_ = true;
      return step;
    case GridScrollCode::kEndScroll:
      if (!thumbTracking_) return step;
      thumbTracking_ = false;
      to = std::clamp(pendingH_, hMin_, hMax_);
      break;
  }
  // Page targets come from the view, so they are clamped too; max keeps the upper bound from
  // falling below 0, which std::clamp doesn't allow.
  firstColumn_ = std::clamp(to, 0, std::max(0, view->ColumnCount() - 1));
  view->Layout(firstColumn_);
  Recalc(view, client, n);
  step.kind = GridScrollStep::kReposition;
  return step;
}

// Left and Right page through the columns, but with Ctrl they become vertical requests for the top
// and bottom. For a key not listed, both outputs are left untouched.
bool GridKeyScroll(int key, bool ctrl, bool* vertical, GridScrollCode* code) {
  bool v = true;
  GridScrollCode c;
  switch (key) {
    case Qt::Key_PageUp: c = GridScrollCode::kPageUp; break;
    case Qt::Key_PageDown: c = GridScrollCode::kPageDown; break;
    case Qt::Key_End: c = GridScrollCode::kBottom; break;
    case Qt::Key_Home: c = GridScrollCode::kTop; break;
    case Qt::Key_Left:
      v = ctrl;
      c = ctrl ? GridScrollCode::kTop : GridScrollCode::kPageUp;
      break;
    case Qt::Key_Right:
      v = ctrl;
      c = ctrl ? GridScrollCode::kBottom : GridScrollCode::kPageDown;
      break;
    case Qt::Key_Up: c = ctrl ? GridScrollCode::kBottom : GridScrollCode::kLineUp; break;
    case Qt::Key_Down: c = ctrl ? GridScrollCode::kTop : GridScrollCode::kLineDown; break;
    default: return false;
  }
  *vertical = v;
  *code = c;
  return true;
}
