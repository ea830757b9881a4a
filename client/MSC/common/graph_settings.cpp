/*
 * Reads and writes a graph control's settings as one text. SetCtlStruct applies fonts at once but
 * holds the other values in the object, where ApplyRecorded and ApplySeriesStyles later copy them
 * to the display and the series. GetCtlStruct builds the text from the display state passed in,
 * not from those held values. Both directions leave their text in lastText.
 */
#include "tarnctl/graph_settings.h"

#include <cstdio>
#include <cstdlib>

#include "tarnctl/font_struct.h"
#include "tarnctl/settings_frame.h"
#include "vzkmon/color.h"

namespace tarnctl {

namespace {

constexpr const char* kKey = "CFGCTL_GRAPH_STRUCT";
constexpr size_t kValueWidth = 1022;  // values are read into 1,024-byte buffers
constexpr size_t kGroupWidth = 126;   // a series group and its values into 128-byte ones

// printf's %f of a double, whatever its size.
std::string Fixed(double v) {
  // The first call only measures, the second writes. For 1.5 the length is 8 ("1.500000"), so the
  // string gets 9 characters to hold the terminator and is then cut back to 8.
  const int n = std::snprintf(nullptr, 0, "%f", v);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), "%f", v);
  s.resize(static_cast<size_t>(n));
  return s;
}

int32_t Long(const std::string& text) { return static_cast<int32_t>(std::atol(text.c_str())); }

}  // namespace

// kNotRecorded marks a field the text did not supply, which ApplyRecorded then skips. Clearing
// before each read keeps values of an earlier text from leaking into the next.
void CTarnGraphSettings::Clear() {
  style = lineWidth = autoScale = numIntervals = pixelsPerInterval = kNotRecorded;
  low = high = minimum = maximum = kNotRecorded;
  colors.clear();
  patterns.clear();
}

bool CTarnGraphSettings::SetCtlStruct(const std::string& text, const std::string& control, const GraphFonts& fonts,
                                      QWidget* owner) {
  // Stored before parsing, so lastText holds the text even when it is refused. Empty text is a
  // success that records nothing.
  lastText = text;
  Clear();
  if (text.empty()) return true;
  const SettingsList list(text, kValueWidth);
  if (!list.ok()) {
    ShowSettingsMessage(owner, ParseFailure(kKey));
    return false;
  }
  if (!CheckSettingsFrame(list, kKey, control, "GRAPH", owner)) return false;
  auto fail = [&](const std::string& what) {
    ShowSettingsMessage(owner, ParseFailure(kKey, what));
    return false;
  };

  const struct {
    const char* key;
    vzk::ole::FontObject* font;
  } fontKeys[] = {{"CFGCTL_GRAPH_FONTKEY", fonts.key},
                  {"CFGCTL_GRAPH_FONTLABEL", fonts.label},
                  {"CFGCTL_GRAPH_FONTTIMESTAMP", fonts.timeStamp}};
  // A key that is absent leaves its font alone. When SetFontStruct fails it has already shown its
  // own message, and fail adds a second one naming the key. Fonts set before the failure stay
  // changed.
  for (const auto& f : fontKeys) {
    if (!list.Has(f.key)) continue;
    std::string v;
    if (!list.Value(f.key, 0, &v)) return fail(std::string(f.key) + " value not found!");
    if (!SetFontStruct(f.font, v, owner)) return fail(std::string(f.key) + " error!");
  }

  std::string v;
  if (list.Has("CFGCTL_GRAPH_STYLE")) {
    if (!list.Value("CFGCTL_GRAPH_STYLE", 0, &v)) return fail("CFGCTL_GRAPH_STYLE value not found!");
    style = Long(v);
  }
  if (list.Has("CFGCTL_GRAPH_LINEWIDTH")) {
    if (!list.Value("CFGCTL_GRAPH_LINEWIDTH", 0, &v)) return fail("CFGCTL_GRAPH_LINEWIDTH value not found!");
    lineWidth = Long(v);
  }
  if (list.Has("CFGCTL_GRAPH_SCALE")) {
    // The values are positional: "0, 100, 5, 50, 1" gives low 0, high 100, minimum 5, maximum 50
    // and autoScale 1. The key must carry all five, or the read fails.
    double* scale[] = {&low, &high, &minimum, &maximum};
    static const char* const kNames[] = {"Low", "High", "Min", "Max", "Autoscale"};
    for (int i = 0; i < 5; ++i) {
      if (!list.Value("CFGCTL_GRAPH_SCALE", i, &v))
        return fail(std::string("CFGCTL_GRAPH_SCALE (") + kNames[i] + ") value not found!");
      if (i < 4) *scale[i] = std::atof(v.c_str());
      else autoScale = Long(v);
    }
  }
  if (list.Has("CFGCTL_GRAPH_INTERVAL_INFO")) {
    int32_t* info[] = {&numIntervals, &pixelsPerInterval};
    static const char* const kNames[] = {"Number Intervals", "Pixels Per Interval"};
    for (int i = 0; i < 2; ++i) {
      if (!list.Value("CFGCTL_GRAPH_INTERVAL_INFO", i, &v))
        return fail(std::string("CFGCTL_GRAPH_INTERVAL_INFO (") + kNames[i] + ") value not found!");
      // A zero is not stored, so the field stays kNotRecorded and the display keeps its own count
      // or width.
      if (const int32_t n = Long(v); n != 0) *info[i] = n;
    }
  }
  if (list.Has("CFGCTL_GRAPH_LIST_ID_SERIES")) {
    const long groups = list.ValueCount("CFGCTL_GRAPH_LIST_ID_SERIES");
    // The same text is parsed again with the narrower group width, because the width is fixed when
    // a list is built.
    const SettingsList series(text, kGroupWidth);
    for (long g = 0; g < groups; ++g) {
      std::string group;
      if (!series.Value("CFGCTL_GRAPH_LIST_ID_SERIES", g, &group))
        return fail("CFGCTL_GRAPH_LIST_ID_SERIES value not found!");
      // Putting a key in front turns the group into a setting of its own, so the same parser can
      // count and split its values.
      const SettingsList one("Series=" + group, kGroupWidth);
      if (!one.ok()) {
        ShowSettingsMessage(owner, std::string("Failed to parse ") + kKey + " \\ CFGCTL_GRAPH_LIST_ID_SERIES!");
        return false;
      }
      const long values = one.ValueCount("Series");
      for (long i = 0; i < values; ++i) {
        std::string value;
        if (!one.Value("Series", i, &value)) return fail("CFGCTL_GRAPH_LIST_ID_SERIES value not found!");
        // Positions follow the order GetCtlStruct writes: metric, type, color, pattern. The first
        // two are read but not kept, so styles are later matched to series by index, not by
        // metric.
        if (i == 2) colors.push_back(static_cast<int32_t>(CTarnCColor::NameToCode(value)));
        if (i == 3) patterns.push_back(static_cast<int32_t>(CTarnCColor::PatternNameToCode(value)));
      }
    }
  }
  return true;
}

std::string CTarnGraphSettings::GetCtlStruct(const std::string& control, const GraphFonts& fonts,
                                             const GraphDisplay& now, const CTarnCSeriesDefArray* series) {
  std::string s = SettingsHead(kKey, control, "GRAPH") + ";";
  const struct {
    const char* key;
    const vzk::ole::FontObject* font;
  } fontKeys[] = {{"CFGCTL_GRAPH_FONTKEY", fonts.key},
                  {"CFGCTL_GRAPH_FONTLABEL", fonts.label},
                  {"CFGCTL_GRAPH_FONTTIMESTAMP", fonts.timeStamp}};
  // GetFontStruct returns false for a null font, which leaves the key out; SetCtlStruct accepts
  // its absence.
  for (const auto& f : fontKeys) {
    std::string fs;
    if (GetFontStruct(f.font, &fs)) s += std::string(f.key) + "=" + fs + ";";
  }
  // Any nonzero style is written as 1, so a style of 3 reads back as 1.
  s += std::string("CFGCTL_GRAPH_STYLE=") + (now.style != 0 ? "1" : "0") + ";";
  s += "CFGCTL_GRAPH_LINEWIDTH=" + std::to_string(now.lineWidth) + ";";
  // The order must match the positions SetCtlStruct reads.
  s += "CFGCTL_GRAPH_SCALE=" + Fixed(now.low) + ", " + Fixed(now.high) + ", " + Fixed(now.minimum) + ", " +
       Fixed(now.maximum) + ", " + std::to_string(now.autoScale) + ";";
  s += "CFGCTL_GRAPH_INTERVAL_INFO=" + std::to_string(now.numIntervals) + ", " +
       std::to_string(now.pixelsPerInterval) + ";";
  // A null array omits the key, while an empty one writes the key with no groups.
  if (series != nullptr) {
    s += "CFGCTL_GRAPH_LIST_ID_SERIES=";
    bool first = true;
    for (int i = 0; i < series->GetCount(); ++i) {
      const CTarnCSeriesDef* d = series->GetAt(i);
      if (d == nullptr) continue;
      char color[32] = {}, pattern[32] = {};
      CTarnCColor::CodeToName(d->GetColorCode(), color, sizeof color);
      CTarnCColor::PatternCodeToName(d->GetPattern(), pattern, sizeof pattern);
      // A flag is used rather than the index because null entries are skipped: with entry 0 null,
      // testing the index would put a comma before the first group.
      if (!first) s += ",";
      first = false;
      s += "{" + d->GetMetric() + "," + d->GetType() + "," + color + "," + pattern + "}";
    }
  }
  s += "}";
  lastText = s;
  return s;
}

// Overwrites just the recorded fields; a recorded number equal to kNotRecorded counts as absent.
void CTarnGraphSettings::ApplyRecorded(GraphDisplay* d) const {
  if (style != kNotRecorded) d->style = style;
  if (lineWidth != kNotRecorded) d->lineWidth = lineWidth;
  if (low != kNotRecorded) d->low = low;
  if (high != kNotRecorded) d->high = high;
  if (minimum != kNotRecorded) d->minimum = minimum;
  if (maximum != kNotRecorded) d->maximum = maximum;
  if (autoScale != kNotRecorded) d->autoScale = autoScale;
  if (numIntervals != kNotRecorded) d->numIntervals = numIntervals;
  if (pixelsPerInterval != kNotRecorded) d->pixelsPerInterval = pixelsPerInterval;
}

// Matches by index: with two recorded colors and three series, the third keeps its color. A null
// entry ends the walk with false, and series before it keep their new styles.
bool CTarnGraphSettings::ApplySeriesStyles(CTarnCSeriesDefArray* series) const {
  if (series == nullptr) return false;
  for (int i = 0; i < series->GetCount(); ++i) {
    CTarnCSeriesDef* d = series->GetAt(i);
    if (d == nullptr) return false;
    if (static_cast<size_t>(i) < colors.size()) d->SetColor(colors[static_cast<size_t>(i)]);
    if (static_cast<size_t>(i) < patterns.size()) d->SetPattern(patterns[static_cast<size_t>(i)]);
  }
  return true;
}

}  // namespace tarnctl
