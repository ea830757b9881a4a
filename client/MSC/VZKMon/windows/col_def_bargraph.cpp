/*
 * Adds to the common column a numeric scale, display flags, and the points and markers drawn on
 * the bar. Load runs the base load first, then reads its own keys below the column's Data path,
 * and last loads points, markers and heading. After a bind, AutoScaleColDef looks through the data
 * and raises the highest value seen. That value starts at 0 with each load and is not a database
 * setting.
 */
#include "vzkmon/col_def_bargraph.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCColDefBarGraph, CTarnCColDef, 0)

void CTarnCColDefBarGraph::Serialize(vzk::ui::Archive& ar) {
  CTarnCColDef::Serialize(ar);
  // Storing and loading walk these same two lists, so their order is the archive's order: four
  // longs, then five doubles. Moving an entry would make existing archives load into the wrong
  // members.
  int32_t* longs[] = {&autoScaleColumn_, &displayScale_, &displayTotal_, &reserveDigits_};
  double* doubles[] = {&low_, &high_, &minimum_, &maximum_, &highest_};
  if (ar.IsStoring()) {
    for (const int32_t* v : longs) ar.WriteInt32(*v);
    for (const double* v : doubles) ar.WriteDouble(*v);
    return;
  }
  int32_t l[4] = {};
  double d[5] = {};
  for (int32_t& v : l) ar.ReadInt32(v);
  for (double& v : d) ar.ReadDouble(v);
  // Values pass through l and d so that a failed read changes none of these nine members, though
  // the base part may have been read by then.
  if (!ar.ok()) return;
  for (size_t i = 0; i < 4; ++i) *longs[i] = l[i];
  for (size_t i = 0; i < 5; ++i) *doubles[i] = d[i];
}

int CTarnCColDefBarGraph::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                               const std::string& version, const std::string& control, const std::string& column,
                               long form) {
  using vzkmon_def::IsReadError;
  if (!CTarnCColDef::Load(cfgFile, entity, window, version, control, column, form)) return 0;
  const std::string data = CTarnColumnPath(entity, window, version, control, column) + "/Data";
  // A form starts with auto scaling off and does not read the AutoScaleColumn key at all, so a
  // value in the database has no effect there; a grid defaults to on.
  int32_t autoScale = form ? 0 : 1, displayScale = 1, displayTotal = 1, reserveDigits = 7;
  double low = 0.0, high = 5.0, minimum = 0.0, maximum = kDefaultMaximum;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    if (!form && IsReadError(vzkmon_cfg::ReadLong(db.get(), data, "AutoScaleColumn", &autoScale))) return 0;
    for (auto [name, v] : {std::pair{"DisplayScale", &displayScale}, std::pair{"DisplayTotal", &displayTotal},
                           std::pair{"ReserveDigits", &reserveDigits}})
      if (IsReadError(vzkmon_cfg::ReadLong(db.get(), data, name, v))) return 0;
    for (auto [name, v] : {std::pair{"Low", &low}, std::pair{"High", &high}, std::pair{"Minimum", &minimum},
                           std::pair{"Maximum", &maximum}})
      if (IsReadError(vzkmon_cfg::ReadDouble(db.get(), data + "/Scale", name, v))) return 0;
  }
  SetAutoScaleColumn(autoScale);
  SetDisplayScale(displayScale);
  SetDisplayTotal(displayTotal);
  SetReserveDigits(reserveDigits);
  SetLow(low);
  SetHigh(high);
  SetMinimum(minimum);
  SetMaximum(maximum);
  SetHighest(0.0);
  if (!points_.Load(cfgFile, entity, window, version, control, column)) return 0;
  if (!markers_.Load(cfgFile, entity, window, version, control, column)) return 0;
  return heading_.Load(cfgFile, entity, window, version, control, column);
}

int CTarnCColDefBarGraph::AutoScaleColDef(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  static constexpr const char* kWhere = "CTarnCColDefBarGraph::AutoScaleColDef";
  double points = 0.0, markers = 0.0;
  // Both searches must succeed before highest_ is touched; an error in either leaves the old value
  // standing.
  if (points_.AutoScaleMetricDefArray(source, &points, 1, errors) != 0) {
    CTarnRecordError(errors, kWhere, "Determine highest (BARGRAPH) points failed for column (ID: " + GetID() + ")!");
    return -1;
  }
  if (markers_.AutoScaleMetricDefArray(source, &markers, 0, errors) != 0) {
    CTarnRecordError(errors, kWhere, "Determine highest (BARGRAPH) markers failed for column (ID: " + GetID() + ")!");
    return -1;
  }
  const double top = markers > points ? markers : points;
  // The highest value only grows here: with highest_ at 0, points of 12 and markers of 15 give 15,
  // and a later pass that finds 9 keeps 15.
  if (top > highest_) highest_ = top;
  return 0;
}
