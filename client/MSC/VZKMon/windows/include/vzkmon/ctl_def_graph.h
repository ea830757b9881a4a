#pragma once
// A graph control's full definition: the common part, its data objects, intervals, style,
// line width, scale and series.
#include <memory>

#include "vzkmon/ctl_def.h"
#include "vzkmon/data_ob_mgr_def_array.h"
#include "vzkmon/series_def_array.h"

class CTarnCCtlDefGraph : public CTarnCCtlDef {
  VZK_DECLARE_DYNCREATE(CTarnCCtlDefGraph)

 public:
  static constexpr double kNewMaximum = 999999999999.0;
  static constexpr double kDefaultMaximum = 2147483647.0;

  CTarnCCtlDefGraph();
  // The common part, then NumberIntervals, Style, LineWidth, Low, High, Minimum, Maximum,
  // AutoScale.
  void Serialize(vzk::ui::Archive& ar) override;

  // The run-time parameter string (nullptr: none) may hold the data objects and the series.
  // 1, or 0 with the definition as a new one.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string* runtimeParms);

  long GetNumberIntervals() const { return numberIntervals_; }
  int SetNumberIntervals(long v) { return numberIntervals_ = static_cast<int32_t>(v), 1; }
  long GetStyle() const { return style_; }
  int SetStyle(long v) { return style_ = static_cast<int32_t>(v), 1; }
  long GetLineWidth() const { return lineWidth_; }
  int SetLineWidth(long v) { return lineWidth_ = static_cast<int32_t>(v), 1; }
  double GetLow() const { return low_; }
  int SetLow(double v) { return low_ = v, 1; }
  double GetHigh() const { return high_; }
  int SetHigh(double v) { return high_ = v, 1; }
  double GetMinimum() const { return minimum_; }
  int SetMinimum(double v) { return minimum_ = v, 1; }
  double GetMaximum() const { return maximum_; }
  int SetMaximum(double v) { return maximum_ = v, 1; }
  long GetAutoScale() const { return autoScale_; }
  int SetAutoScale(long v) { return autoScale_ = static_cast<int32_t>(v), 1; }
  CTarnCDataObMgrDefArray* GetDataObMgrDefArray() { return dataObjects_.get(); }
  CTarnCSeriesDefArray* GetSeriesDefArray() { return series_.get(); }

 private:
  int LoadTyped(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                const std::string& version, const std::string& control, const std::string* runtimeParms);
  void Reset();

  std::unique_ptr<CTarnCDataObMgrDefArray> dataObjects_;
  int32_t numberIntervals_ = 200, style_ = 1, lineWidth_ = 1;
  double low_ = 0.0, high_ = 5.0, minimum_ = 0.0, maximum_ = kNewMaximum;
  int32_t autoScale_ = 1;
  std::unique_ptr<CTarnCSeriesDefArray> series_;
};
