#pragma once
// The graph control: per interval one value for each series of its definition, kept over a
// sliding window of intervals (CIntervals). It takes its scale, style, line width, interval
// count and series colours and patterns from its definition and from a saved settings string,
// replays the history its data object holds when its window opens, binds its series when the
// dictionary arrives and adds one interval per result. Its window shows "Waiting..." until a
// data source is bound and "None" while no interval is held.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graph_layout.h"
#include "graph_paint.h"
#include "intervals.h"
#include "tarnctl/display_ctrl.h"
#include "tarnctl/graph_settings.h"
#include "vzk/ole/font_object.h"
#include "vzkmon/ctl_def_graph.h"

class CTARNGrphCtrl : public tarnctl::CTarnDisplayCtrl {
 public:
  CTARNGrphCtrl();
  ~CTARNGrphCtrl() override;

  void DoPropExchange(vzk::ole::PropExchange& px) override;
  bool SetCtlStruct(const std::string& text) override;
  std::string GetCtlStruct() override;

  // What the graph holds, as its drawing reads it.
  const CIntervals& Intervals() const { return intervals_; }
  long IntervalsReceived() const { return received_; }
  double Low() const { return low_; }
  double High() const { return high_; }
  // The scale the last drawing used (truncated low and high, raised by autoscale).
  double DrawLow() const { return drawLow_; }
  double DrawHigh() const { return drawHigh_; }
  int32_t NumIntervals() const { return numIntervals_; }
  bool Stacked() const { return style_ != 0; }
  const std::shared_ptr<vzk::ole::FontObject>& KeyFont() const { return keyFont_; }
  const std::shared_ptr<vzk::ole::FontObject>& LabelFont() const { return labelFont_; }
  const std::shared_ptr<vzk::ole::FontObject>& TimeStampFont() const { return timeStampFont_; }
  // The text the window shows while it has nothing to plot; empty once it has.
  std::string PlaceholderText() const;

  // Sets the drawing scale from the low and high scale and raises it by autoscale; run at
  // the start of every drawing.
  void PrepareScale();
  // The first of 5, 10, 50, 100, 500, ... above v.
  static double AutoScaleStep(double v);

  // A left double click in the window.
  void OnDoubleClick();

  // The window's painting: the graph composed off-screen and copied in one step, or the
  // placeholder text.
  void Paint(QPainter& p, const QRect& bounds, const QRect& invalid);
  // What a drawing reads, and the fonts it draws with (0 key, 1 label, 2 time stamp).
  graph_paint::Scene Scene() const;
  QFont DrawingFont(int which) const;
  // The stock BackColor (the ambient one until set), as 0x00BBGGRR.
  uint32_t BackColor() const;
  const graph_layout::PointArrays& Points() const { return points_; }

 protected:
  int LoadDefinition() override;
  CTarnCCtlDef* Definition() override { return &def_; }
  CTarnCDataObMgrDefArray* DataObjectDefs() override { return def_.GetDataObMgrDefArray(); }
  QWidget* MakeWindow(QWidget* parent) override;
  bool SetUpAttached(QWidget* window) override;
  bool PrepareBinding(CTarnDataSrc* source) override;
  int BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) override;
  std::string BindFailure() const override { return "BindSeriesDefArray failed!"; }
  void OnBound() override;
  bool TakesResults(long code) const override { return code == 2; }
  intptr_t OnResults(long code) override;
  bool HasSmallMode() const override { return def_.GetSmallModeAvailable() == 1; }
  int32_t PrintCtlPageCount(intptr_t, float, float) override { return 1; }
  void PrintCtl(intptr_t dc, int32_t page, float headingInches, float footingInches) override;

 private:
  void AddGraphMembers();
  void Draw(QPainter& p, const QRect& bounds, const QRect& invalid, bool screen);
  // Store, mark modified, repaint and fire IconicPaint, when the value changes.
  template <class T>
  void Change(T& slot, T value);
  void Repaint();
  bool SetMaxNumIntervals(int32_t n);
  bool PrepareHistory();
  // Reads one series' value in an instance: > 0 stored in *value, 0 nothing there, < 0 the
  // data object's failure (-1, -3 no such row or column, -6 not a number).
  long ReadValue(long instance, int32_t series, double* value) const;
  void ApplyDefaultFont();
  tarnctl::GraphDisplay Display() const;

  CTarnCCtlDefGraph def_;
  tarnctl::CTarnGraphSettings settings_;
  int32_t lineWidth_ = 1, pattern_ = 0, style_ = 0;
  double low_ = 0, high_ = 100, minimum_ = 0, maximum_ = 0;
  bool autoScale_ = false;
  int32_t numIntervals_ = 200, pixelsPerInterval_ = 3;
  bool displayLegend_ = true, displayScale_ = true, displayTimestamps_ = true;
  std::shared_ptr<vzk::ole::FontObject> keyFont_, labelFont_, timeStampFont_;
  int32_t ptrToGraph_ = 0;
  long displayBorder_ = 0;
  double drawLow_ = 0, drawHigh_ = 5;
  std::vector<int32_t> colors_, patterns_;
  bool styleArrays_ = false;  // colors_ and patterns_ exist (the series were prepared)
  long received_ = 0;
  CIntervals intervals_;
  bool firstExchange_ = true;
  std::optional<uint32_t> backColor_;
  graph_layout::PointArrays points_;
};
