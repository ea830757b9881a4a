/*
 * Describes one series of a graph: a metric with a colour, a pattern and a label. Its texts come
 * from the configuration or from one comma-separated runtime value, and in both cases Set turns
 * them into fields. Set leaves the series unbound, with column index -1, and BindName later looks
 * up the index in a data source.
 */
#include "vzkmon/series_def.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCSeriesDef, CTarnCMetricDef, 0)

void CTarnCSeriesDef::Serialize(vzk::ui::Archive& ar) {
  CTarnCMetricDef::Serialize(ar);
  color_.Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteInt32(pattern_);
    ar.WriteString(seriesLabel_);
    return;
  }
  int32_t pattern = 0;
  std::string label;
  ar.ReadInt32(pattern);
  ar.ReadString(label);
  // The base and the colour have already been read into place; only the pattern and the label wait
  // for this check.
  if (!ar.ok()) return;
  pattern_ = pattern;
  seriesLabel_ = std::move(label);
}

int CTarnCSeriesDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                          const std::string& version, const std::string& control, const std::string& series) {
  using vzkmon_def::IsReadError;
  const std::string path = CTarnControlPath(entity, window, version, control) + "/Series/" + series;
  std::string texts[4], label;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    const char* keys[] = {"Metric", "Type", "Color", "Pattern"};
    for (int i = 0; i < 4; ++i) {
      const long rc = vzkmon_cfg::ReadText(db.get(), path, keys[i], 254, &texts[i]);
      // All four keys are required, so -3 fails the load as a read error does. The label below is
      // optional.
      if (IsReadError(rc) || rc == -3) return 0;
    }
    if (IsReadError(vzkmon_cfg::ReadText(db.get(), path, "Label", 254, &label))) return 0;
  }
  return Set(series, texts[0], texts[1], texts[2], texts[3], label);
}

int CTarnCSeriesDef::Set(const std::string& id, const std::string& metric, const std::string& type,
                         const std::string& colorName, const std::string& patternName, const std::string& label) {
  SetID(id);
  SetMetric(metric);
  SetType(type);
  SetColor(CTarnCColor::NameToCode(colorName));
  SetPattern(CTarnCColor::PatternNameToCode(patternName));
  SetSeriesLabel(label);
  // -1 marks the series as not bound; an index from an earlier data source would not fit the new
  // metric.
  SetColumnIndex(-1);
  return 1;
}

int CTarnCSeriesDef::BuildFromDataSourceColumn(const CTarnDataSrcCol& column, long index) {
  const int rc = CTarnCMetricDef::BuildFromDataSourceColumn(column, index);
  SetColor(0);
  SetPattern(0);
  SetSeriesLabel("");
  // The index passed to the base call is not kept here, so a built series needs a bind like a
  // loaded one.
  SetColumnIndex(-1);
  return rc;
}

int CTarnCSeriesDef::Bind(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  return BindSteps(source, errors, "CTarnCSeriesDef::Bind");
}

// Expects a metric of three parts parted by dots. For Proc.Key.Load and a source named PROC, the
// first part must equal the source name and LOAD is then sought among its columns, all without
// regard to case. The middle part must be present but is not compared. Returns 0 once the index is
// set; each failure goes through Fail.
int CTarnCSeriesDef::BindName(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  static constexpr const char* kWhere = "CTarnCSeriesDef::BindName";
  const std::string defined = GetMetric();
  if (source == nullptr) return Fail(errors, kWhere, "NULL data source!");
  const std::string sourceName = CTarnUpper(source->GetName());
  const std::string metric = CTarnUpper(defined);
  const size_t first = metric.find('.');
  if (first == std::string::npos)
    return Fail(errors, kWhere, "Data object name for the series (" + defined + ") was omitted and is required!");
  if (metric.substr(0, first) != sourceName)
    return Fail(errors, kWhere,
                "Data object name for the series (" + metric + ") and the data source (" + sourceName + ") do not match!");
  const size_t second = metric.find('.', first + 1);
  if (second == std::string::npos)
    return Fail(errors, kWhere, "Key for the series (" + defined + ") was omitted and is required!");
  // Everything after the second dot is the column name, further dots included.
  const std::string column = metric.substr(second + 1);
  const CTarnDataSrcColArray& cols = source->GetColumns();
  for (int i = 0; i < cols.GetSize(); ++i) {
    const CTarnDataSrcCol* c = cols.GetAt(i);
    if (c == nullptr) return Fail(errors, kWhere, "Series (" + defined + ") encountered NULL pointer in the data source!");
    if (CTarnUpper(c->GetName()) == column) {
      // The first column of that name wins when a source has duplicates.
      SetColumnIndex(i);
      return 0;
    }
  }
  return Fail(errors, kWhere, "Series (" + defined + ") not found in the data source!");
}

// Splits "metric,type,color,pattern[,label]". Fewer than three commas return false with the
// outputs untouched; exactly three give an empty label.
bool CTarnCSeriesDef::SplitRuntimeValue(const std::string& value, std::string* metric, std::string* type,
                                        std::string* color, std::string* pattern, std::string* label) {
  std::vector<size_t> commas;
  // The search stops at the fourth comma, so a label may hold commas itself: "A.B.C, LONG, RED,
  // SOLID, Used, MB" gives the label "Used, MB".
  for (size_t p = value.find(','); p != std::string::npos && commas.size() < 4; p = value.find(',', p + 1))
    commas.push_back(p);
  if (commas.size() < 3) return false;
  const auto field = [&](size_t from, size_t to) {
    // Only leading blanks and tabs are dropped, and a field of nothing else becomes empty. The
    // metric does not pass through here and keeps its blanks.
    const std::string f = value.substr(from, to == std::string::npos ? std::string::npos : to - from);
    const size_t b = f.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : f.substr(b);
  };
  *metric = value.substr(0, commas[0]);
  *type = field(commas[0] + 1, commas[1]);
  *color = field(commas[1] + 1, commas[2]);
  *pattern = field(commas[2] + 1, commas.size() > 3 ? commas[3] : std::string::npos);
  *label = commas.size() > 3 ? field(commas[3] + 1, std::string::npos) : std::string();
  return true;
}
