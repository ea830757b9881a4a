#pragma once
// A series of a graph: a metric that always names its data object, a key and a column
// ("PS.1234.RSS"), drawn with a colour, a fill pattern and a label.
#include "vzkmon/color.h"
#include "vzkmon/metric_def.h"

class CTarnCSeriesDef : public CTarnCMetricDef {
  VZK_DECLARE_DYNCREATE(CTarnCSeriesDef)

 public:
  // The metric part, then the colour, the pattern and the label.
  void Serialize(vzk::ui::Archive& ar) override;

  int SetColor(long code) { return color_.SetColor(code), 1; }
  long GetColorCode() const { return color_.GetCode(); }
  COLORREF GetColorRGB() const { return color_.GetRGB(); }
  int SetPattern(long code) { return pattern_ = static_cast<int32_t>(code), 1; }
  long GetPattern() const { return pattern_; }
  int SetSeriesLabel(const std::string& v) { return seriesLabel_ = v, 1; }
  std::string GetSeriesLabel() const { return seriesLabel_; }
  CTarnCSeriesDef* GetSeriesDef() { return this; }

  // Controls/<control>/Series/<series>: Metric, Type, Color, Pattern required, Label; 1 or 0.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string& series);
  // The values as given, colour and pattern by name; the column index is -1 again.
  int Set(const std::string& id, const std::string& metric, const std::string& type, const std::string& colorName,
          const std::string& patternName, const std::string& label);
  // The metric part from the column; colour 0, pattern 0, no label, unbound.
  int BuildFromDataSourceColumn(const CTarnDataSrcCol& column, long index);

  int Bind(const CTarnDataSrc* source, CTarnCErrorArray* errors) override;
  // The column named after the data object's name and the key.
  int BindName(const CTarnDataSrc* source, CTarnCErrorArray* errors) override;

  // Splits a run-time value "metric, type, colour, pattern[, label]"; false with fewer than
  // three commas.
  static bool SplitRuntimeValue(const std::string& value, std::string* metric, std::string* type, std::string* color,
                                std::string* pattern, std::string* label);

 private:
  CTarnCColor color_;
  int32_t pattern_ = 0;
  std::string seriesLabel_;
};
