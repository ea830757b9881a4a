/*
 * Builds the path of a column's bar items and reads one item's definition into a metric definition
 * and a color. Values go into locals first and reach def and color after the last read, so a
 * failed read changes neither.
 */
#include "bar_metric.h"

#include "metric_list.h"

namespace vzkmon_def {

std::string BarMetricListPath(const CTarnCEntity& entity, const std::string& window, const std::string& version,
                              const std::string& control, const std::string& column, const char* kind) {
  return CTarnControlPath(entity, window, version, control) + "/Columns/" + column + "/Data/" + kind;
}

int LoadBarMetric(CTarnCMetricDef& def, CTarnCColor& color, const std::string& cfgFile, const std::string& path,
                  const std::string& name, const char* defaultColor, int32_t defaultRequired) {
  std::string metric, type, colorName;
  int32_t required = 0;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    long rc = vzkmon_cfg::ReadText(db.get(), path, "Metric", 254, &metric);
    // -3 marks an absent key. Metric and Type have no default, so their absence fails the load,
    // while Color and Required fall back to the caller's values.
    if (IsReadError(rc) || rc == -3) return 0;
    rc = vzkmon_cfg::ReadText(db.get(), path, "Type", 254, &type);
    if (IsReadError(rc) || rc == -3) return 0;
    rc = vzkmon_cfg::ReadText(db.get(), path, "Color", 254, &colorName);
    if (IsReadError(rc)) return 0;
    if (rc == -3) colorName = defaultColor;
    rc = vzkmon_cfg::ReadLong(db.get(), path, "Required", &required);
    if (IsReadError(rc)) return 0;
    if (rc == -3) required = defaultRequired;
  }
  def.SetID(name);
  def.SetMetric(metric);
  def.SetType(type);
  // An unknown color name becomes code 0, BLACK.
  color.SetColor(CTarnCColor::NameToCode(colorName));
  def.SetColumnIndex(-1);
  def.SetRequired(required);
  return 1;
}

}  // namespace vzkmon_def
