/*
 * Builds three property pages from templates made in code and ties their fields to the graph's
 * properties by name. Each constructor passes a template and a help keyword to CGraphPage; when
 * the Scale and Style pages open, they also ask the first control for limits or series data
 * through CallFirst. The style page works on two integer arrays inside the graph through addresses
 * read as properties: a pick in a list writes to the array at once, and OnApply sets the property
 * afterwards. ShowSeries and the pick handlers therefore depend on the addresses from the last
 * load and on numSeries_.
 */
#include "graph_pages.h"

#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <limits>

#include "style_combos.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog_template.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"

namespace {

using vzk::ole::Variant;
using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// A range edit's field: digits with the arrows of a vertical scroll bar.
constexpr uint32_t kRangeStyle = vzk::ui::kStyleVScroll | vzk::ui::kStyleAutoHScroll;
// These controls cannot be seen or used, yet they must stay in the template because the style
// page's exchange binds their ids and marks two of them as changed.
constexpr uint32_t kHiddenStyle = vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled;
constexpr const char* kHelpFile = ".\\vzkmon.hlp";

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. Converting a double outside
// the int32_t range is undefined, so the limits are tested before the cast: 3e9 gives 2147483647,
// and NaN gives 0.
int32_t Truncated(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

vzk::ui::DialogDef ScaleTemplate() {
  vzk::ui::DialogDef d;
  d.id = CTARNGrphPropPage::kTemplateId;
  d.caption = "Scale";
  d.cx = 250;
  d.cy = 143;
  using P = CTARNGrphPropPage;
  d.controls = {
      {P::kIdLowGroup, ControlKind::kGroupBox, "&Low Scale", 7, 7, 113, 40},
      {P::kIdLow, ControlKind::kEdit, "", 15, 22, 95, 14, kRangeStyle},
      {P::kIdHighGroup, ControlKind::kGroupBox, "&High Scale", 130, 7, 113, 40},
      {P::kIdHigh, ControlKind::kEdit, "", 138, 22, 95, 14, kRangeStyle},
      {P::kIdAutoScale, ControlKind::kCheckBox, "&Auto Scale", 15, 60, 80, 10},
  };
  return d;
}

vzk::ui::DialogDef StyleTemplate() {
  vzk::ui::DialogDef d;
  d.id = CTARNStylePropPage::kTemplateId;
  d.caption = "Color / Style";
  d.cx = 251;
  d.cy = 142;
  using P = CTARNStylePropPage;
  // The order of the two radio buttons carries meaning: kIdLine opens the group and kIdStacked
  // follows, so the radio index is 0 for Line and 1 for Stacked, the values stackedStyle_ holds.
  // The three lists are custom controls created by class name, and OnInitDialog casts them to
  // their combo types.
  d.controls = {
      {P::kIdSeriesGroup, ControlKind::kGroupBox, "Series", 7, 4, 118, 32},
      ControlDef::Custom(P::kIdSeries, kSeriesComboClass, 14, 16, 104, 80, 0),
      {P::kIdColorGroup, ControlKind::kGroupBox, "Colors", 7, 40, 118, 32},
      ControlDef::Custom(P::kIdColor, kColorComboClass, 14, 52, 104, 120, 0),
      {P::kIdPatternGroup, ControlKind::kGroupBox, "Patterns", 7, 76, 118, 32},
      ControlDef::Custom(P::kIdPattern, kPatternComboClass, 14, 88, 104, 120, 0),
      {P::kIdStyleGroup, ControlKind::kGroupBox, "Graph Style", 132, 4, 112, 40},
      {P::kIdLine, ControlKind::kRadioButton, "Line", 140, 16, 60, 10, vzk::ui::kStyleGroup},
      {P::kIdStacked, ControlKind::kRadioButton, "Stacked", 140, 29, 60, 10},
      {P::kIdWidthGroup, ControlKind::kGroupBox, "Line Width", 132, 48, 112, 32},
      {P::kIdLineWidth, ControlKind::kEdit, "", 140, 60, 40, 14, kRangeStyle},
      {P::kIdDisplayGroup, ControlKind::kGroupBox, "Display", 132, 84, 112, 52, kHiddenStyle},
      {P::kIdLegend, ControlKind::kCheckBox, "Legend", 140, 95, 60, 10, kHiddenStyle},
      {P::kIdScale, ControlKind::kCheckBox, "Scale", 140, 107, 60, 10, kHiddenStyle},
      {P::kIdTimestamps, ControlKind::kCheckBox, "Timestamps", 140, 119, 60, 10, kHiddenStyle},
      {P::kIdColorArray, ControlKind::kEdit, "", 200, 95, 30, 12, kHiddenStyle},
      {P::kIdPatternArray, ControlKind::kEdit, "", 200, 110, 30, 12, kHiddenStyle},
  };
  return d;
}

vzk::ui::DialogDef IntervalTemplate() {
  vzk::ui::DialogDef d;
  d.id = CIntervalPropPage::kTemplateId;
  d.caption = "Interval";
  d.cx = 250;
  d.cy = 145;
  using P = CIntervalPropPage;
  d.controls = {
      {-1, ControlKind::kGroupBox, "Intervals", 7, 7, 236, 60},
      {P::kIdIntervalsLabel, ControlKind::kStatic, "Number of Intervals:", 15, 24, 80, 10},
      {P::kIdIntervals, ControlKind::kEdit, "", 100, 21, 60, 14, kRangeStyle},
      {P::kIdPixelsLabel, ControlKind::kStatic, "Pixels Per Interval:", 15, 44, 80, 10},
      {P::kIdPixels, ControlKind::kEdit, "", 100, 41, 60, 14, kRangeStyle},
  };
  return d;
}

}  // namespace

// ---- shared

CGraphPage::CGraphPage(const vzk::ui::DialogDef& def, std::string helpDocument, std::string helpKeyword)
    : vzk::ole::ControlPage(def), keyword_(std::move(helpKeyword)) {
  SetHelpInfo({std::move(helpDocument), kHelpFile, 1});
}

// Looks the page up by keyword_ and reports the request as handled in every case.
bool CGraphPage::OnHelp() {
  vzk::ui::HelpRequest r;
  r.file = kHelpFile;
  r.command = vzk::ui::HelpCommand::kKeyword;
  r.keyword = keyword_;
  vzk::ui::ShowHelp(this, r);
  return true;
}

// The method is looked up by name first, and an unknown name is never called. Callers preset their
// own defaults and read the result only when this returns true.
bool CGraphPage::CallFirst(const std::string& method, std::initializer_list<Variant> args, Variant* result) const {
  if (Controls().empty() || Controls()[0] == nullptr) return false;
  vzk::ole::Control& c = *Controls()[0];
  const int32_t id = c.IdOfName(method);
  return id != vzk::ole::kDispidUnknown && vzk::ole::CallMethod(c, id, args, result) == vzk::ole::kOleOk;
}

// ---- Scale

CTARNGrphPropPage::CTARNGrphPropPage()
    : CGraphPage(ScaleTemplate(), "Graph Scale Properties Help", "Graph Scale Properties") {}

void CTARNGrphPropPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  PropCheck(dx, kIdAutoScale, "AutoScale", autoScale_);
  PropLong(dx, kIdHigh, "HighScale", highScale_);
  PropLong(dx, kIdLow, "LowScale", lowScale_);
}

bool CTARNGrphPropPage::OnInitDialog() {
  const bool r = CGraphPage::OnInitDialog();
  // These limits stand when the graph does not answer.
  double minimum = 0, maximum = 2147483647.0;
  Variant v;
  if (CallFirst("GetMinScale", {}, &v)) v.ToDouble(&minimum);
  if (CallFirst("GetMaxScale", {}, &v)) v.ToDouble(&maximum);
  // Held in 64 bits so that hi - 1 and lo + 1 cannot overflow at the ends of the int32_t range;
  // fit then brings the result back into it.
  const int64_t lo = Truncated(minimum), hi = Truncated(maximum);
  const auto fit = [](int64_t x) {
    return static_cast<int32_t>(std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  low_.Attach(kIdLow, this, true);
  high_.Attach(kIdHigh, this, true);
  // The ranges are offset by one so that a high value above the low one can still be entered:
  // limits 0 and 100 give 0 to 99 for low and 1 to 100 for high.
  low_.SetRange(fit(lo), fit(hi - 1));
  high_.SetRange(fit(lo + 1), fit(hi));
  // Each edit is given the other as its partner, so both must be attached and ranged as a pair.
  low_.SetPartner(&high_, 0);
  high_.SetPartner(&low_, 1);
  return r;
}

// ---- Color / Style

CTARNStylePropPage::CTARNStylePropPage()
    : CGraphPage(StyleTemplate(), "Graph Style Properties Help", "Graph Style Properties") {
  // The handlers capture this page and are registered on it; the lists report their picks through
  // these three messages.
  vzk::ui::SetMessageHandler(this, kMsgColorChanged, [this](intptr_t w, intptr_t l) { return OnColor(w, l); });
  vzk::ui::SetMessageHandler(this, kMsgPatternChanged, [this](intptr_t w, intptr_t l) { return OnPattern(w, l); });
  vzk::ui::SetMessageHandler(this, kMsgSeriesChanged, [this](intptr_t w, intptr_t l) { return OnSeries(w, l); });
}

// Reads a property whose value is a memory address. No control, an unknown name, a failed read and
// a value that does not convert all give 0, so callers must test the pointer before using it. The
// address has meaning only within this process.
intptr_t CTARNStylePropPage::ReadAddress(const std::string& property) const {
  if (Controls().empty() || Controls()[0] == nullptr) return 0;
  vzk::ole::Control& c = *Controls()[0];
  const int32_t id = c.IdOfName(property);
  Variant v;
  if (id == vzk::ole::kDispidUnknown || vzk::ole::GetProperty(c, id, &v) != vzk::ole::kOleOk) return 0;
  intptr_t a = 0;
  return v.ToIntPtr(&a) ? a : 0;
}

void CTARNStylePropPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  PropLong(dx, kIdLineWidth, "LineWidth", lineWidth_);
  PropCheck(dx, kIdLegend, "bDisplayLegend", displayLegend_);
  PropCheck(dx, kIdScale, "bDisplayScale", displayScale_);
  PropCheck(dx, kIdTimestamps, "bDisplayTimestamps", displayTimestamps_);
  // Loading fetches the style and both addresses by hand. Saving takes just the radio index, and
  // OnApply writes it to the controls.
  if (!dx.saving()) {
    // The style as a radio index, the arrays by their addresses.
    if (!Controls().empty() && Controls()[0] != nullptr) {
      Variant v;
      int32_t style = 0;
      vzk::ole::Control& c = *Controls()[0];
      // A nonzero style becomes 1, the index of Stacked. When the read fails stackedStyle_ keeps
      // its value, which is -1 until a first read succeeds.
      if (vzk::ole::GetProperty(c, c.IdOfName("StackedStyle"), &v) == vzk::ole::kOleOk && v.ToInt32(&style))
        stackedStyle_ = style != 0 ? 1 : 0;
    }
    dx.Radio(kIdLine, stackedStyle_);
    colorArray_ = reinterpret_cast<int32_t*>(ReadAddress("ColorArray"));
    patternArray_ = reinterpret_cast<int32_t*>(ReadAddress("PatternArray"));
    // The hidden field shows the address as decimal text; it is not read back, and colorArray_
    // remains the pointer in use.
    SetItemText(kIdColorArray, std::to_string(reinterpret_cast<intptr_t>(colorArray_)));
    SetItemText(kIdPatternArray, std::to_string(reinterpret_cast<intptr_t>(patternArray_)));
  } else {
    dx.Radio(kIdLine, stackedStyle_);
  }
}

bool CTARNStylePropPage::OnInitDialog() {
  // The cast gives null for a missing item or one of another class, and the list setup below is
  // skipped if any of the three is null.
  series_ = dynamic_cast<CSeriesCombo*>(Item(kIdSeries));
  colors_ = dynamic_cast<CColorCombo*>(Item(kIdColor));
  patterns_ = dynamic_cast<CPatternCombo*>(Item(kIdPattern));
  const bool r = CGraphPage::OnInitDialog();
  if (series_ == nullptr || colors_ == nullptr || patterns_ == nullptr) return r;
  series_->clear();
  numSeries_ = 0;
  Variant v;
  if (CallFirst("GetNumMetrics", {}, &v)) v.ToInt32(&numSeries_);
  // A negative count would otherwise reach the index checks in ShowSeries and the pick handlers.
  numSeries_ = std::max(numSeries_, 0);
  for (int32_t i = 0; i < numSeries_; ++i) {
    Variant label;
    std::string text;
    if (CallFirst("GetMetricLabel", {Variant::Int32(i)}, &label) && label.AsString() != nullptr) text = *label.AsString();
    // A series without a label still gets an item, with empty text, because the list index is used
    // directly as the series and array index.
    series_->addItem(QString::fromStdString(text));
  }
  colors_->Fill();
  patterns_->Fill();
  series_->setCurrentIndex(numSeries_ > 0 ? 0 : -1);
  // Does nothing when there are no series, since index 0 is then already out of range.
  ShowSeries(0);
  lineWidthEdit_.Attach(kIdLineWidth, this, true);
  lineWidthEdit_.SetRange(1, 5);
  return r;
}

// The colour and pattern of a series, from the arrays, in the two lists.
void CTARNStylePropPage::ShowSeries(int index) {
  // This is the bound for both arrays, so they have to hold at least numSeries_ entries.
  if (index < 0 || index >= numSeries_) return;
  if (colorArray_ != nullptr) {
    currentColor_ = colorArray_[index];
    colors_->SetCurrentColor(currentColor_);
    // A code outside the list leaves no item selected, while the line above still hands the code
    // itself to the list.
    colors_->setCurrentIndex(currentColor_ >= 0 && currentColor_ < kColorItemCount ? static_cast<int>(currentColor_) : -1);
  }
  if (patternArray_ != nullptr) {
    currentPattern_ = patternArray_[index];
    patterns_->SetCurrentPattern(currentPattern_);
    patterns_->setCurrentIndex(currentPattern_ >= 0 && currentPattern_ < kPatternItemCount ? static_cast<int>(currentPattern_)
                                                                                           : -1);
  }
}

// Acts only on wParam 1 and takes the colour code from the low 16 bits of lParam, so 0x10003 gives
// 3. The code goes into the graph's array immediately; what waits for OnApply is setting the
// property, which arraysChanged_[0] requests.
intptr_t CTARNStylePropPage::OnColor(intptr_t wParam, intptr_t lParam) {
  if (wParam != 1 || series_ == nullptr) return 0;
  const int s = series_->currentIndex();
  if (s < 0 || s >= numSeries_ || colorArray_ == nullptr) return 0;
  currentColor_ = static_cast<long>(lParam & 0xFFFF);
  colorArray_[s] = static_cast<int32_t>(currentColor_);
  colors_->SetCurrentColor(currentColor_);
  arraysChanged_[0] = true;
  MarkChanged(kIdColorArray);
  return 0;
}

// Works as OnColor does, on the pattern array and with arraysChanged_[1].
intptr_t CTARNStylePropPage::OnPattern(intptr_t wParam, intptr_t lParam) {
  if (wParam != 1 || series_ == nullptr) return 0;
  const int s = series_->currentIndex();
  if (s < 0 || s >= numSeries_ || patternArray_ == nullptr) return 0;
  currentPattern_ = static_cast<long>(lParam & 0xFFFF);
  patternArray_[s] = static_cast<int32_t>(currentPattern_);
  patterns_->SetCurrentPattern(currentPattern_);
  arraysChanged_[1] = true;
  MarkChanged(kIdPatternArray);
  return 0;
}

// Choosing another series only refreshes the two lists; it marks nothing as changed.
intptr_t CTARNStylePropPage::OnSeries(intptr_t wParam, intptr_t) {
  if (wParam != 1 || series_ == nullptr) return 0;
  ShowSeries(series_->currentIndex());
  return 0;
}

bool CTARNStylePropPage::OnApply() {
  // Taken before the base call so that the answer does not depend on what that call does to the
  // change marks.
  const bool styleChanged = IsChanged(kIdLine) || IsChanged(kIdStacked);
  // A failed apply leaves arraysChanged_ set, so the next one still sends the arrays.
  if (!CGraphPage::OnApply()) return false;
  // The style by its radio index; the arrays by their own addresses, which makes the graph
  // take the codes they now hold.
  for (vzk::ole::Control* c : Controls()) {
    if (c == nullptr) continue;
    // The test for 0 or more keeps a style that was never read, -1, from being written.
    if (styleChanged && stackedStyle_ >= 0) vzk::ole::SetProperty(*c, c->IdOfName("StackedStyle"), Variant::Int32(stackedStyle_));
    if (arraysChanged_[0]) vzk::ole::SetProperty(*c, c->IdOfName("ColorArray"), Variant::Pointer(colorArray_));
    if (arraysChanged_[1]) vzk::ole::SetProperty(*c, c->IdOfName("PatternArray"), Variant::Pointer(patternArray_));
  }
  arraysChanged_[0] = arraysChanged_[1] = false;
  return true;
}

// ---- Interval

CIntervalPropPage::CIntervalPropPage()
    : CGraphPage(IntervalTemplate(), "Graph Interval Properties Help", "Graph Interval Properties") {}

void CIntervalPropPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  PropLong(dx, kIdIntervals, "MaxNumIntervals", maxNumIntervals_);
  // Limits are checked on the way out only, so a value loaded from the graph is shown as it is.
  if (dx.saving()) dx.Range(kIdIntervals, maxNumIntervals_, 10, 10000);
  // Once the first field has failed, the second is left alone.
  if (dx.failed()) return;
  PropLong(dx, kIdPixels, "lPixelsPerInterval", pixelsPerInterval_);
  // The lower limit matters to the layout, which is not drawable below 1 pixel per interval.
  if (dx.saving()) dx.Range(kIdPixels, pixelsPerInterval_, 1, 100);
}

bool CIntervalPropPage::OnInitDialog() {
  const bool r = CGraphPage::OnInitDialog();
  intervals_.Attach(kIdIntervals, this, true);
  intervals_.SetRange(1, 10000);
  pixels_.Attach(kIdPixels, this, true);
  pixels_.SetRange(1, 100);
  return r;
}
