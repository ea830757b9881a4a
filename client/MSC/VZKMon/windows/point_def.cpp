/*
 * Loads and archives one point of a bar column: a metric with a colour, light blue unless the
 * configuration names another.
 */
#include "vzkmon/point_def.h"

#include "bar_metric.h"

VZK_IMPLEMENT_SERIAL(CTarnCPointDef, CTarnCMetricDef, 0)

CTarnCPointDef::CTarnCPointDef() { color_.SetColor(kTarnColorLtBlue); }

void CTarnCPointDef::Serialize(vzk::ui::Archive& ar) {
  // The base comes first in both directions, so the colour is read where it was written.
  CTarnCMetricDef::Serialize(ar);
  color_.Serialize(ar);
}

int CTarnCPointDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                        const std::string& version, const std::string& control, const std::string& column,
                        const std::string& name) {
  const std::string path = vzkmon_def::BarMetricListPath(entity, window, version, control, column, "Points") + "/" + name;
  // The last two arguments are a point's defaults, colour LTBLUE and Required 1.
  return vzkmon_def::LoadBarMetric(*this, color_, cfgFile, path, name, "LTBLUE", 1);
}
