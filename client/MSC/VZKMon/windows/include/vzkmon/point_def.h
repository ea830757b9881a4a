#pragma once
// A point of a bar-graph column: a metric stacked with the column's other points to make the
// bar, drawn in its colour ("LTBLUE" unless defined).
#include "vzkmon/color.h"
#include "vzkmon/metric_def.h"

class CTarnCPointDef : public CTarnCMetricDef {
  VZK_DECLARE_DYNCREATE(CTarnCPointDef)

 public:
  CTarnCPointDef();
  // The metric part, then the colour.
  void Serialize(vzk::ui::Archive& ar) override;

  void SetColor(long code) { color_.SetColor(code); }
  COLORREF GetColorRGB() const { return color_.GetRGB(); }
  long GetColorCode() const { return color_.GetCode(); }

  // <column>/Data/Points/<name>: Metric and Type required, Color, Required (1 unless
  // given). control may name a form row.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string& column, const std::string& name);

 private:
  CTarnCColor color_;
};
