#pragma once
// The graph's own property pages: Scale (CTARNGrphPropPage), Color / Style
// (CTARNStylePropPage) and Interval (CIntervalPropPage). Each is bound to properties of the
// graph by name, reads extra state from the first control it edits through the graph's
// methods, and opens ".\vzkmon.hlp" at its keyword when help is asked for.
#include <cstdint>
#include <string>

#include <QLineEdit>
#include <QScrollBar>

#include "vzk/ole/property_frame.h"
#include "vzkmon/range_edit.h"

class CColorCombo;
class CPatternCombo;
class CSeriesCombo;

// What the three pages share: the help information and the keyword search.
class CGraphPage : public vzk::ole::ControlPage {
 public:
  CGraphPage(const vzk::ui::DialogDef& def, std::string helpDocument, std::string helpKeyword);
  bool OnHelp() override;
  const std::string& HelpKeyword() const { return keyword_; }

 protected:
  // A method of the first control by name; false without a control or such a method.
  bool CallFirst(const std::string& method, std::initializer_list<vzk::ole::Variant> args,
                 vzk::ole::Variant* result) const;

 private:
  std::string keyword_;
};

class CTARNGrphPropPage : public CGraphPage {
 public:
  static constexpr int kTemplateId = 101;
  enum : int { kIdLowGroup = 244, kIdLow = 241, kIdHighGroup = 245, kIdHigh = 243, kIdAutoScale = 211 };
  CTARNGrphPropPage();
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  CTarnRangeEdit& LowEdit() { return low_; }
  CTarnRangeEdit& HighEdit() { return high_; }

 private:
  CTarnRangeEdit low_, high_;
  int autoScale_ = 0;
  int32_t highScale_ = 0, lowScale_ = 0;
};

class CTARNStylePropPage : public CGraphPage {
 public:
  static constexpr int kTemplateId = 204;
  enum : int {
    kIdSeriesGroup = 212, kIdSeries = 216, kIdColorGroup = 213, kIdColor = 219, kIdPatternGroup = 214,
    kIdPattern = 220, kIdStyleGroup = 215, kIdLine = 246, kIdStacked = 247, kIdWidthGroup = 218,
    kIdLineWidth = 222, kIdDisplayGroup = 265, kIdLegend = 260, kIdScale = 259, kIdTimestamps = 261,
    kIdColorArray = 255, kIdPatternArray = 256
  };
  CTARNStylePropPage();
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnApply() override;
  int32_t NumSeries() const { return numSeries_; }
  CTarnRangeEdit& LineWidthEdit() { return lineWidthEdit_; }

 private:
  intptr_t ReadAddress(const std::string& property) const;
  intptr_t OnColor(intptr_t wParam, intptr_t lParam);
  intptr_t OnPattern(intptr_t wParam, intptr_t lParam);
  intptr_t OnSeries(intptr_t wParam, intptr_t lParam);
  void ShowSeries(int index);

  long currentColor_ = 0, currentPattern_ = 0;
  int32_t numSeries_ = 0;
  CTarnRangeEdit lineWidthEdit_;
  CSeriesCombo* series_ = nullptr;
  CPatternCombo* patterns_ = nullptr;
  CColorCombo* colors_ = nullptr;
  int32_t lineWidth_ = 1;
  int stackedStyle_ = -1;
  int32_t* colorArray_ = nullptr;
  int32_t* patternArray_ = nullptr;
  int displayLegend_ = 0, displayScale_ = 0, displayTimestamps_ = 0;
  bool arraysChanged_[2] = {false, false};
};

class CIntervalPropPage : public CGraphPage {
 public:
  static constexpr int kTemplateId = 209;
  enum : int { kIdIntervalsLabel = 224, kIdIntervals = 228, kIdPixelsLabel = 234, kIdPixels = 235 };
  CIntervalPropPage();
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  CTarnRangeEdit intervals_, pixels_;
  int32_t maxNumIntervals_ = 0, pixelsPerInterval_ = 0;
};
