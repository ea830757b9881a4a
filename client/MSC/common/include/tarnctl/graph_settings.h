#pragma once
// The graph's settings string: its fonts, style, line width, scale, intervals and the
// colours and patterns of its series. Reading records the values (fonts apart, which change
// at once) without touching the display; they replace the definition's values each time the
// graph takes its display settings from its definition, until the next reading.
#include <cstdint>
#include <string>
#include <vector>

#include "vzk/ole/font_object.h"
#include "vzkmon/series_def_array.h"

class QWidget;

namespace tarnctl {

// What the graph shows, as its definition gives it or as it stands.
struct GraphDisplay {
  int32_t style = 0;  // 0 line, otherwise stacked
  int32_t lineWidth = 1;
  double low = 0, high = 0, minimum = 0, maximum = 0;
  int32_t autoScale = 0;
  int32_t numIntervals = 0;
  int32_t pixelsPerInterval = 0;
};

// The graph's three fonts; any may be missing.
struct GraphFonts {
  vzk::ole::FontObject* key = nullptr;
  vzk::ole::FontObject* label = nullptr;
  vzk::ole::FontObject* timeStamp = nullptr;
};

class CTarnGraphSettings {
 public:
  static constexpr int32_t kNotRecorded = -1;

  // Reads the pairs of a settings string (the value of CFGCTL_GRAPH_STRUCT) for the graph
  // named control. True for an empty text (everything then stays unrecorded); false after
  // the message of the first key that failed, the values recorded before it kept.
  bool SetCtlStruct(const std::string& text, const std::string& control, const GraphFonts& fonts, QWidget* owner);
  // The whole string CFGCTL_GRAPH_STRUCT={...} of the graph as it stands; the series list
  // is written when series is given.
  std::string GetCtlStruct(const std::string& control, const GraphFonts& fonts, const GraphDisplay& now,
                           const CTarnCSeriesDefArray* series);

  // Each recorded value replaces the one in display.
  void ApplyRecorded(GraphDisplay* display) const;
  // The recorded colour and pattern of the i-th series to the i-th definition; false at a
  // null entry (the ones before it changed).
  bool ApplySeriesStyles(CTarnCSeriesDefArray* series) const;

  // The recorded values, kNotRecorded (-1) where none was; empty lists where none were.
  int32_t style = kNotRecorded;
  int32_t lineWidth = kNotRecorded;
  double low = kNotRecorded, high = kNotRecorded, minimum = kNotRecorded, maximum = kNotRecorded;
  int32_t autoScale = kNotRecorded;
  int32_t numIntervals = kNotRecorded;
  int32_t pixelsPerInterval = kNotRecorded;
  std::vector<int32_t> colors, patterns;
  // The text SetCtlStruct was given last, or the one GetCtlStruct built last.
  std::string lastText;

 private:
  void Clear();
};

}  // namespace tarnctl
