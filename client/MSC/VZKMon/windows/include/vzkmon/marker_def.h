#pragma once
// A marker of a bar-graph column: one value drawn as a mark against the column's scale, in
// its colour ("LTYELLOW" unless defined).
#include "vzkmon/color.h"
#include "vzkmon/metric_def.h"

class CTarnCMarkerDef : public CTarnCMetricDef {
  VZK_DECLARE_DYNCREATE(CTarnCMarkerDef)

 public:
  CTarnCMarkerDef();
  // The metric part, then the colour.
  void Serialize(vzk::ui::Archive& ar) override;

  void SetColor(long code) { color_.SetColor(code); }
  COLORREF GetColorRGB() const { return color_.GetRGB(); }
  long GetColorCode() const { return color_.GetCode(); }

  // <column>/Data/Markers/<name>: Metric and Type required, Color, Required (0 unless
  // given). control may name a form row.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string& column, const std::string& name);

 private:
  CTarnCColor color_;
};
