/*
 * Loads and streams a marker, which is a metric definition plus a colour that starts as light
 * yellow.
 */
#include "vzkmon/marker_def.h"

#include "bar_metric.h"

VZK_IMPLEMENT_SERIAL(CTarnCMarkerDef, CTarnCMetricDef, 0)

CTarnCMarkerDef::CTarnCMarkerDef() { color_.SetColor(kTarnColorLtYellow); }

// The base part goes first and the colour last, in both directions; changing the order makes
// stored streams unreadable.
void CTarnCMarkerDef::Serialize(vzk::ui::Archive& ar) {
  CTarnCMetricDef::Serialize(ar);
  color_.Serialize(ar);
}

int CTarnCMarkerDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                        const std::string& version, const std::string& control, const std::string& column,
                        const std::string& name) {
  const std::string path = vzkmon_def::BarMetricListPath(entity, window, version, control, column, "Markers") + "/" + name;
  return vzkmon_def::LoadBarMetric(*this, color_, cfgFile, path, name, "LTYELLOW", 0);
}
