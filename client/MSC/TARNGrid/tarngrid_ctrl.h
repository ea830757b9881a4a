#pragma once
// The grid control: the rows of one data object as a table with an optional title bar, a
// heading row and a row-heading column. Text columns write their metrics with their formats,
// bar-graph columns draw their points, markers, scale and total. Sorting and post filtering
// are handed to the data object, which orders and filters the rows it gives.
#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <memory>
#include <string>
#include <vector>

#include "grid_scroll.h"
#include "grid_view_range.h"
#include "tarnctl/display_ctrl.h"
#include "vzk/ole/font_object.h"
#include "vzkmon/ctl_def_grid.h"

class CTarngridCtrl;

// The grid's window: it paints the control and hands it the focus, the keys, the mouse, the
// size changes and the scroll bars' requests.
class CTarnGridArea : public QAbstractScrollArea {
 public:
  explicit CTarnGridArea(QWidget* parent, CTarngridCtrl* ctrl);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // The grid moves its own pixels.
  void scrollContentsBy(int, int) override {}

 private:
  CTarngridCtrl* ctrl_;
  QSize viewportSize_;
};

class CTarngridCtrl : public tarnctl::CTarnDisplayCtrl {
 public:
  using GridWindow = tarnctl::CTarnCtlWindow<CTarnGridArea>;
  // The sort-key record handed to the data object: a count and six pairs.
  static constexpr int kMaxSortKeys = 6;

  CTarngridCtrl();

  bool SetCtlStruct(const std::string& text) override;
  std::string GetCtlStruct() override;
  void DoPropExchange(vzk::ole::PropExchange& px) override;

  // The properties as the dispatch interface sets them.
  void SetCurrentSort(const std::string& text);
  void SetCurrentPostFilter(const std::string& text);
  const std::string& CurrentSort() const { return currentSort_; }
  const std::string& CurrentPostFilter() const { return currentPostFilter_; }
  const std::string& SortFields() const { return sortFields_; }
  // The record the last sort handed over (count, then column and direction pairs).
  const std::vector<int32_t>& SortRecord() const { return sortRecord_; }
  // The filter the data object was last given (empty when the check refused it).
  const std::string& FilterHandedOver() const { return filterHandedOver_; }

  CTarnGridViewRange* View() const { return view_.get(); }
  CTarnCCtlDefGrid& GridDef() { return def_; }
  long FirstRow() const { return scroll_.FirstRow(); }
  int FirstColumn() const { return scroll_.FirstColumn(); }
  const CTarnGridScroll& Scrolling() const { return scroll_; }
  long RowCount() const { return DataSource() != nullptr ? DataSource()->GetRowCount() : 0; }
  long DisableScrollBars() const { return disableScrollBars_; }
  long DisableHdgsRow() const { return disableHdgsRow_; }
  bool OffscreenPending() const { return offscreen_; }
  QFont HeadingQFont() const;
  QFont DataQFont() const;
  // Selects the row of that key (as a click will), false when no row has it.
  bool SelectRowByKey(const std::string& key);

  // Draws the control into bounds (painter units), only what meets clip. depth: the bits a
  // pixel the bar graphs take (0: the painter's device's).
  void DrawControl(QPainter* dc, const QRect& bounds, const QRect& clip, int depth = 0);
  // The window's painting: everything through one image, then onto the window.
  void Paint(QWidget* viewport, const QRect& invalid);
  void FocusChanged(bool focus);
  // What the window's paints drew (not only copied from its pixels) since the last call.
  QRegion TakeDrawn();

  // The window's messages. Every scroll request first fires the stock Click.
  void OnScrollMessage(bool vertical, GridScrollCode code, int pos = 0);
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void OnSize(QSize old, QSize now);
  void OnMouseMove(QPoint p);
  void OnLeftDown(QPoint p);
  void OnLeftUp(QPoint p);
  void OnLeftDoubleClick(QPoint p);
  // The right button: the press's selection, then the menu of the row's and the control's
  // actions.
  void ShowActionMenu(QPoint globalPos) override;
  // The resize zone under the pointer (0 none) and whether a drag is under way.
  int ResizeCode() const { return resize_.code; }
  bool ResizeTracking() const { return resize_.tracking; }
  const CTarnGridViewRange::CellHit& LastHit() const { return lastHit_; }

 protected:
  int LoadDefinition() override;
  CTarnCCtlDef* Definition() override { return &def_; }
  CTarnCDataObMgrDefArray* DataObjectDefs() override { return def_.GetDataObMgrDefArray(); }
  QWidget* MakeWindow(QWidget* parent) override;
  void OnAttached(QWidget* window) override;
  bool PrepareBinding(CTarnDataSrc* source) override;
  int BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) override;
  std::string BindFailure() const override { return "BindColDefArray failed!"; }
  void OnBound() override;
  intptr_t OnResults(long code) override;
  void MinimizeMaximize() override;
  bool ProcedureRowKey(std::string* key) override;
  bool ProcedurePlaceholder(const std::string& name, std::string* value) override;
  int32_t PrintCtlPageCount(intptr_t dc, float headingInches, float footingInches) override;
  void PrintCtl(intptr_t dc, int32_t page, float headingInches, float footingInches) override;

 private:
  void AddGridMembers();
  // Invalidates the whole window (its viewport, where the grid draws).
  void Repaint();
  void ApplyPendingWidths();
  void RecalcScrolling(bool reset);
  QAbstractScrollArea* Area() const;
  QRect Client() const;
  // Marks r to be drawn again at the next paint.
  void Invalidate(const QRect& r);
  // Moves the pixels of the scrolled part and draws only what was uncovered.
  void ScrollPixels(int dx, int dy);
  // The press's selection (both buttons): kind, row and column of the hit.
  void SelectAt(QPoint p);
  // The row the last press or double click hit, found again by its key.
  long HitRow() const;
  void SetCursorAt(QPoint p);
  void MoveEdge(QPoint p);
  void ToggleTrackingLine();
  long RowsPerPage(QPainter* printer, float headingInches) const;
  bool Fail(const std::string& what);
  // The console's default font into both fonts; false after the message of a refused value.
  bool ApplyDefaultFont();

  CTarnCCtlDefGrid def_;
  std::shared_ptr<vzk::ole::FontObject> headingFont_, dataFont_;
  std::string currentSort_, sortFields_, currentPostFilter_, postFilterFields_;
  std::vector<int32_t> sortRecord_;
  std::string filterHandedOver_;
  std::unique_ptr<CTarnGridViewRange> view_;
  bool hasDefaultAction_ = false, autoScale_ = false;
  std::string lastSettings_;
  std::string pendingPostFilter_, pendingSort_;
  long pendingHdgHeight_ = -1, pendingDataHeight_ = -1;
  std::vector<long> pendingWidths_;
  long disableHdgsRow_ = 0, disableScrollBars_ = 0;
  CTarnGridScroll scroll_;
  QImage pixels_;      // what the window shows
  QRegion dirty_;      // what must be drawn again before it is shown
  QRegion drawn_;
  CTarnGridViewRange::CellHit lastHit_;
  std::string hitKey_;
  struct Resize {
    int code = 0;
    bool tracking = false;
    CTarnGridViewRange::ResizeHit hit;
    int last = 0, offset = 0;
    bool lineShown = false;
    int cursor = -1;
  } resize_;
  bool offscreen_ = false, hasFocus_ = false, printing_ = false;
  long rowsPerPage_ = 0;
  bool firstExchange_ = true;
};
