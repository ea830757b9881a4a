#pragma once
// A bar-graph column: in each row a bar of stacked points and single markers against a scale
// from Low to High; Highest is the largest value seen by automatic scaling and never falls.
#include "vzkmon/col_def.h"
#include "vzkmon/col_hdg_def.h"
#include "vzkmon/marker_def_array.h"
#include "vzkmon/point_def_array.h"

class CTarnCColDefBarGraph : public CTarnCColDef {
  VZK_DECLARE_DYNCREATE(CTarnCColDefBarGraph)

 public:
  static constexpr double kDefaultMaximum = 999999999999.0;

  // The base part, AutoScaleColumn, DisplayScale, DisplayTotal, ReserveDigits (32 bits), then
  // Low, High, Minimum, Maximum and Highest (64-bit doubles).
  void Serialize(vzk::ui::Archive& ar) override;

  int SetAutoScaleColumn(long v) { return autoScaleColumn_ = static_cast<int32_t>(v), 1; }
  long GetAutoScaleColumn() const { return autoScaleColumn_; }
  int SetDisplayScale(long v) { return displayScale_ = static_cast<int32_t>(v), 1; }
  long GetDisplayScale() const { return displayScale_; }
  int SetDisplayTotal(long v) { return displayTotal_ = static_cast<int32_t>(v), 1; }
  long GetDisplayTotal() const { return displayTotal_; }
  int SetReserveDigits(long v) { return reserveDigits_ = static_cast<int32_t>(v), 1; }
  long GetReserveDigits() const { return reserveDigits_; }
  int SetLow(double v) { return low_ = v, 1; }
  double GetLow() const { return low_; }
  int SetHigh(double v) { return high_ = v, 1; }
  double GetHigh() const { return high_; }
  int SetMinimum(double v) { return minimum_ = v, 1; }
  double GetMinimum() const { return minimum_; }
  int SetMaximum(double v) { return maximum_ = v, 1; }
  double GetMaximum() const { return maximum_; }
  int SetHighest(double v) { return highest_ = v, 1; }
  double GetHighest() const { return highest_; }
  CTarnCPointDefArray* GetPointDefArray() { return &points_; }
  CTarnCMarkerDefArray* GetMarkerDefArray() { return &markers_; }
  CTarnCColHdgDef* GetColHdgDef() { return &heading_; }

  // The base part, the keys below Data and Data/Scale (AutoScaleColumn only outside a form
  // row), the points (at least one), the markers and the heading; Highest starts at 0.0.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string& column, long form) override;
  // Raises Highest to the larger of the highest point sum and the highest marker; 0 or -1.
  int AutoScaleColDef(const CTarnDataSrc* source, CTarnCErrorArray* errors);

 private:
  int32_t autoScaleColumn_ = 0, displayScale_ = 0, displayTotal_ = 0, reserveDigits_ = 7;
  double low_ = 0.0, high_ = 5.0, minimum_ = 0.0, maximum_ = kDefaultMaximum, highest_ = 0.0;
  CTarnCPointDefArray points_;
  CTarnCMarkerDefArray markers_;
  CTarnCColHdgDef heading_;
};
