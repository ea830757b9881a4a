#pragma once
// What points and markers share: their keys (Metric, Type, Color, Required) and where they are.
#include <string>

#include "vzkmon/color.h"
#include "vzkmon/metric_def.h"

namespace vzkmon_def {

// <control>/Columns/<column>/Data/<kind> ("Points" or "Markers").
std::string BarMetricListPath(const CTarnCEntity& entity, const std::string& window, const std::string& version,
                              const std::string& control, const std::string& column, const char* kind);

// Reads the definition at path; Type is kept as written. 1, or 0 on a read error or without
// Metric or Type.
int LoadBarMetric(CTarnCMetricDef& def, CTarnCColor& color, const std::string& cfgFile, const std::string& path,
                  const std::string& name, const char* defaultColor, int32_t defaultRequired);

}  // namespace vzkmon_def
