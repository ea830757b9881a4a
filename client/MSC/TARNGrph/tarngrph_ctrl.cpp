/*
 * Runs the graph control: it loads the definition, keeps a sliding history of the series' values,
 * draws it, and exposes the settings as automation properties. SetUpAttached merges the definition
 * with the recorded settings and has PrepareHistory fill intervals_ from the stored instances;
 * after that OnResults appends one interval per result and asks for a repaint. Painting and
 * printing meet in Draw, where PrepareScale settles the range before Scene copies it. intervals_,
 * points_ and numIntervals_ describe the same window and have to be resized together. drawLow_ and
 * drawHigh_ are the whole-number range drawn; low_ and high_ are the settings behind them.
 */
#include "tarngrph_ctrl.h"

#include <strings.h>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <cmath>
#include <limits>

#include "graph_paint.h"
#include "tsl/result.h"
#include "vzk/ui/fonts.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/default_font.h"
#include "vzkmon/value_type.h"

namespace {

using vzk::ole::Variant;
using vzk::ole::kOleOk;
using tarnctl::CtlMember;

constexpr double kNotSet = tarnctl::CTarnGraphSettings::kNotRecorded;

// A scale read as a long: truncated, and held inside the 32-bit range.
int32_t ScaleAsLong(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  // Casting a double outside the int32_t range is undefined, so both ends are clamped first: 3e9
  // gives 2147483647, while -2.7 has simply become -2.
  if (t >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

// The graph's window: its painting and double click go to the control.
class GraphWindow : public tarnctl::CTarnCtlWindow<QWidget> {
 public:
  GraphWindow(QWidget* parent, CTARNGrphCtrl* ctrl) : tarnctl::CTarnCtlWindow<QWidget>(parent), ctrl_(ctrl) {
    // Qt no longer clears the window before paintEvent, which avoids flicker; the drawing itself
    // has to cover the invalid area.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    ctrl_->Paint(p, rect(), e->rect());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) ctrl_->OnDoubleClick();
    QWidget::mouseDoubleClickEvent(e);
  }

 private:
  CTARNGrphCtrl* ctrl_;
};

}  // namespace

CTARNGrphCtrl::CTARNGrphCtrl() : tarnctl::CTarnDisplayCtrl(tarnctl::CtlKind::kGraph) {
  SetPropertyPages(tarnctl::CtlListedPages(tarnctl::CtlKind::kGraph));
  AddGraphMembers();
  ResetProperties();
}

CTARNGrphCtrl::~CTARNGrphCtrl() = default;

// ---- persistence

void CTARNGrphCtrl::DoPropExchange(vzk::ole::PropExchange& px) {
  int32_t version = 0x10000;
  px.Version(version, 0x10000);
  const bool loading = px.IsLoading();
  px.Long("LineWidth", lineWidth_, 1);
  // What is saved is the drawn range in whole numbers. high_ and low_ are written only when
  // loading, so a save leaves a fraction such as 99.9 in them.
  int32_t high = ScaleAsLong(drawHigh_), low = ScaleAsLong(drawLow_);
  px.Long("HighScale", high, 100);
  px.Long("LowScale", low, 0);
  if (loading) {
    high_ = drawHigh_ = high;
    low_ = drawLow_ = low;
  }
  // The store knows only stacked or not. A style_ of 2 is saved as true and comes back as 1;
  // saving leaves the field at 2.
  bool stacked = style_ != 0;
  px.Bool("Stacked", stacked, false);
  if (loading) style_ = stacked ? 1 : 0;
  px.Long("Pattern", pattern_, 0);
  px.Bool("AutoScale", autoScale_, false);
  px.Long("MaxNumIntervals", numIntervals_, 200);
  px.Long("lPixelsPerInterval", pixelsPerInterval_, 3);
  px.Bool("bDisplayLegend", displayLegend_, true);
  px.Bool("bDisplayScale", displayScale_, true);
  px.Bool("bDisplayTimestamps", displayTimestamps_, true);
  const vzk::ole::FontDesc arial;  // Arial, 8 pt, weight 400
  px.Font("Key Font", keyFont_, arial);
  px.Font("Label Font", labelFont_, arial);
  px.Font("Time Stamp Font", timeStampFont_, arial);
  // Runs after the three Font calls, so the console's font replaces what they loaded.
  // firstExchange_ stays set until ApplyDefaultFont has succeeded throughout, so later exchanges
  // try again.
  if (firstExchange_) ApplyDefaultFont();
}

// The console's default font on each of the three fonts, at weight 700; a refused setting
// is named once and the rest wait for the next exchange.
void CTARNGrphCtrl::ApplyDefaultFont() {
  CTarnCDefaultFont def;
  if (!def.Load()) return;
  const struct {
    const char* name;
    vzk::ole::FontObject* font;
  } fonts[] = {{"Key Font", keyFont_.get()}, {"Label Font", labelFont_.get()}, {"Timestamp Font", timeStampFont_.get()}};
  const struct {
    const char* what;
    bool (*set)(vzk::ole::FontObject&, const CTarnCDefaultFont&);
  } steps[] = {
      {"NAME", [](vzk::ole::FontObject& f, const CTarnCDefaultFont& d) { return f.SetName(d.GetFaceName()); }},
      {"SIZE", [](vzk::ole::FontObject& f, const CTarnCDefaultFont& d) {
         return f.SetSize(static_cast<int64_t>(d.GetPointSize()) * vzk::ole::kFontSizeUnit);
       }},
      {"WEIGHT", [](vzk::ole::FontObject& f, const CTarnCDefaultFont&) { return f.SetWeight(700); }},
      {"ITALIC", [](vzk::ole::FontObject& f, const CTarnCDefaultFont& d) { return f.SetItalic(d.GetItalic() != 0); }},
      {"UNDERLINE",
       [](vzk::ole::FontObject& f, const CTarnCDefaultFont& d) { return f.SetUnderline(d.GetUnderline() != 0); }},
      {"STRIKETHROUGH",
       [](vzk::ole::FontObject& f, const CTarnCDefaultFont& d) { return f.SetStrikethrough(d.GetStrikeout() != 0); }},
  };
  for (const auto& step : steps) {
    for (const auto& font : fonts) {
      if (font.font == nullptr || !step.set(*font.font, def)) {
        ShowMessage(std::string("Failed to set ") + font.name + " " + step.what + "!");
        return;
      }
    }
  }
  firstExchange_ = false;
}

// ---- settings strings

tarnctl::GraphDisplay CTARNGrphCtrl::Display() const {
  tarnctl::GraphDisplay d;
  d.style = style_;
  d.lineWidth = lineWidth_;
  d.low = low_;
  d.high = high_;
  d.minimum = minimum_;
  d.maximum = maximum_;
  d.autoScale = autoScale_ ? 1 : 0;
  d.numIntervals = numIntervals_;
  d.pixelsPerInterval = pixelsPerInterval_;
  return d;
}

// The fonts and the window are handed over, the display fields are not; SetUpAttached lays the
// recorded values over those.
bool CTARNGrphCtrl::SetCtlStruct(const std::string& text) {
  return settings_.SetCtlStruct(text, CtlID(), {keyFont_.get(), labelFont_.get(), timeStampFont_.get()}, Window());
}

std::string CTARNGrphCtrl::GetCtlStruct() {
  return settings_.GetCtlStruct(CtlID(), {keyFont_.get(), labelFont_.get(), timeStampFont_.get()}, Display(),
                                def_.GetSeriesDefArray());
}

// ---- definition, window, attach

int CTARNGrphCtrl::LoadDefinition() {
  const CTarnCEntity* entity = Entity();
  if (entity == nullptr) return 0;
  return def_.Load(CfgFileName(), *entity, WindowID(), Version(), CtlID(), &RuntimeParms());
}

QWidget* CTARNGrphCtrl::MakeWindow(QWidget* parent) {
  auto* w = new GraphWindow(parent, this);
  QPalette p = w->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Base, Qt::white);
    p.setColor(g, QPalette::Text, Qt::black);
  }
  w->setPalette(p);
  return w;
}

// An empty string means there is a graph to draw; Draw tests for just that. "None" stands for a
// data source without a stored interval yet.
std::string CTARNGrphCtrl::PlaceholderText() const {
  if (DataSource() == nullptr) return "Waiting...";
  if (intervals_.GetNumTimes() == 0) return "None";
  return std::string();
}

// Order matters: the definition's values go into the fields first, ApplyRecorded then works on a
// copy of them, and the result is written back before PrepareHistory sizes its windows by
// numIntervals_. pixelsPerInterval_ does not come from the definition; the copy carries the value
// the field already had.
bool CTARNGrphCtrl::SetUpAttached(QWidget*) {
  CTarnCSeriesDefArray* series = def_.GetSeriesDefArray();
  style_ = static_cast<int32_t>(def_.GetStyle());
  lineWidth_ = static_cast<int32_t>(def_.GetLineWidth());
  low_ = def_.GetLow();
  high_ = def_.GetHigh();
  autoScale_ = def_.GetAutoScale() != 0;
  minimum_ = def_.GetMinimum();
  maximum_ = def_.GetMaximum();
  numIntervals_ = static_cast<int32_t>(def_.GetNumberIntervals());
  displayBorder_ = def_.GetDisplayBorder();
  tarnctl::GraphDisplay d = Display();
  settings_.ApplyRecorded(&d);
  style_ = d.style;
  lineWidth_ = d.lineWidth;
  low_ = d.low;
  high_ = d.high;
  minimum_ = d.minimum;
  maximum_ = d.maximum;
  autoScale_ = d.autoScale != 0;
  numIntervals_ = d.numIntervals;
  pixelsPerInterval_ = d.pixelsPerInterval;
  drawLow_ = std::trunc(low_);
  drawHigh_ = std::trunc(high_);
  if (!settings_.colors.empty() || !settings_.patterns.empty()) {
    if (series == nullptr || !settings_.ApplySeriesStyles(series)) return false;
  }
  if (!PrepareHistory()) return false;
  ptrToGraph_ = 11;
  return true;
}

// Rebuilds the history from nothing: Init drops the old metrics, points_ gets the same dimensions,
// each series becomes a CMetric in the same order, and the stored instances are replayed. One bad
// series, such as a metric name with fewer than two points, fails the whole setup.
bool CTARNGrphCtrl::PrepareHistory() {
  const HTDATA h = DataObject();
  if (TDATA_ReserveInstances(h, def_.GetNumberIntervals(), 1) == -1) return false;
  CTarnCSeriesDefArray* series = def_.GetSeriesDefArray();
  const int32_t count = series != nullptr ? series->GetCount() : 0;
  if (!intervals_.Init(count, numIntervals_)) return false;
  points_.Rebuild(count, numIntervals_);
  received_ = 0;
  if (count > 0 && !styleArrays_) {
    colors_.assign(static_cast<size_t>(count), 0);
    patterns_.assign(static_cast<size_t>(count), 0);
    styleArrays_ = true;
  }
  for (int32_t i = 0; i < count; ++i) {
    const CTarnCSeriesDef* s = series->GetAt(i);
    auto metric = std::make_unique<CMetric>();
    if (s == nullptr || !metric->Init(s->GetMetric(), numIntervals_, s->GetSeriesLabel()) ||
        !intervals_.AddMetric(metric)) {
      Beep();
      return false;
    }
    colors_[static_cast<size_t>(i)] = static_cast<int32_t>(s->GetColorCode());
    patterns_[static_cast<size_t>(i)] = static_cast<int32_t>(s->GetPattern());
  }
  const long instances = TDATA_GetInstanceCount(h);
  if (instances == -1) return false;
  // The oldest first; a value missing in the stored history counts as 0.
  for (long k = std::min<long>(instances, numIntervals_) - 1; k >= 0; --k) {
    int32_t id[2] = {};
    const int rc = TDATA_GetInstanceID(h, k, id);
    if (rc == -1 || rc == -3 || !intervals_.AddInterval(id[0])) {
      Beep();
      return false;
    }
    ++received_;
    for (int32_t i = 0; i < intervals_.GetNumMetrics(); ++i) {
      double v = 0;
      const long got = ReadValue(k, i, &v);
      if (got == -1 || got == -3 || got == -6) v = 0.0;
      else if (got == 0) continue;
      if (!intervals_.SetValue(i, v)) {
        Beep();
        return false;
      }
    }
  }
  return true;
}

// Most column types go to TDATA_GetValue, whose code is returned as it is. Where the cell is read
// here, the result is sizeof(double) with *value set, 0 for a column that is not numeric or too
// narrow, and -3 when the column, the key's row or the cell is not found.
long CTARNGrphCtrl::ReadValue(long instance, int32_t series, double* value) const {
  const HTDATA h = DataObject();
  const std::string column = intervals_.GetMetricColumnName(series);
  const std::string key = intervals_.GetMetricKey(series);
  const long type = TDATA_GetColumnType(h, column.c_str());
  if (type == TSL_TYPE_LONG || type == TSL_TYPE_TIME_T || type == TSL_TYPE_DOUBLE || type == TSL_TYPE_STRING || type < 0)
    return TDATA_GetValue(h, instance, column.c_str(), key.c_str(), value, TSL_TYPE_DOUBLE, sizeof(double));
  // The data object converts only the types above: the others are read from the cell by the
  // column's own type, as a metric reads them.
  if (!CTarnIsNumericType(type) || TDATA_GetColumnSize(h, column.c_str()) < static_cast<long>(CTarnNumericWidth(type)))
    return 0;
  const long c = TDATA_GetColumnIndex(h, column.c_str());
  const TDICT* dict = TDATA_GetDictionary(h);
  // The dictionary is tested for null and for the pointer value -1; neither may be dereferenced.
  if (c < 0 || dict == nullptr || dict == reinterpret_cast<const TDICT*>(-1)) return -3;
  const long columns = tsl::DictColumnCount(dict);
  const long rows = TDATA_GetRowCount(h, instance);
  // At least one slot, so that TDATA_GetRows gets a real buffer even when the dictionary has no
  // columns; c >= columns then rejects the row.
  std::vector<const unsigned char*> cells(static_cast<size_t>(std::max<long>(columns, 1)));
  for (long p = 0; p < rows; ++p) {
    char rowKey[512] = {};
    // Keys are compared without regard to case, and the first matching row decides. A row whose
    // key cannot be read is passed over.
    if (TDATA_GetRowKey(h, instance, p, rowKey, sizeof rowKey) < 0 || strcasecmp(rowKey, key.c_str()) != 0) continue;
    const long size = static_cast<long>(cells.size() * sizeof(const unsigned char*));
    if (TDATA_GetRows(h, instance, 0, p, cells.data(), size, 1) <= 0 || c >= columns || cells[static_cast<size_t>(c)] == nullptr)
      return -3;
    *value = CTarnReadNumber(type, cells[static_cast<size_t>(c)]);
    return sizeof(double);
  }
  return -3;
}

// ---- data

bool CTARNGrphCtrl::PrepareBinding(CTarnDataSrc*) {
  const CTarnCSeriesDefArray* series = def_.GetSeriesDefArray();
  return series != nullptr && series->GetCount() > 0;
}

int CTARNGrphCtrl::BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) {
  // Dereferenced without a test: PrepareBinding has to have returned true first, which rules out a
  // missing or empty array.
  return def_.GetSeriesDefArray()->BindSeriesDefArray(source, errors);
}

void CTARNGrphCtrl::OnBound() { Repaint(); }

// Instance 0 is the newest result. Its time stamp goes in first, then one value per metric. 0 is
// returned both when the interval could not be stored and when it was stored with a value missing;
// in the second case the graph is still redrawn.
intptr_t CTARNGrphCtrl::OnResults(long) {
  const HTDATA h = DataObject();
  int32_t id[2] = {};
  const int rc = TDATA_GetInstanceID(h, 0, id);
  if (rc == -1 || rc == -3 || !intervals_.AddInterval(id[0])) {
    Beep();
    return 0;
  }
  ++received_;
  // Every series gets one value in every interval, a gap where the result has none, so that
  // all of them stay aligned with the time stamps.
  bool missing = false;
  for (int32_t i = 0; i < intervals_.GetNumMetrics(); ++i) {
    double v = std::numeric_limits<double>::quiet_NaN();
    const long got = ReadValue(0, i, &v);
    if (got == -1 || got == -3 || got == -6 || got == 0) {
      // A code of 0 leaves a gap too but does not count as missing: a column ReadValue cannot read
      // as a number would otherwise beep at every result.
      missing = missing || got != 0;
      v = std::numeric_limits<double>::quiet_NaN();
    }
    if (!intervals_.SetValue(i, v)) {
      Beep();
      return 0;
    }
  }
  // No SetModified here, unlike Repaint: new data changes nothing that DoPropExchange saves.
  if (Window() != nullptr) Window()->update();
  FireEvent(tarnctl::kEventIconicPaint);
  if (missing) {
    Beep();
    return 0;
  }
  return 1;
}

// ---- scale

double CTARNGrphCtrl::AutoScaleStep(double v) {
  // The steps are 5, 10, 50, 100, 500, 1000 and so on, and the first one above v is returned: 37
  // gives 50, and 50 itself gives 100. Anything below 5 gives 5. isfinite ends the loop for an
  // infinite v, once s has overflowed.
  double s = 5;
  bool times2 = true;
  while (s <= v && std::isfinite(s)) {
    s *= times2 ? 2 : 5;
    times2 = !times2;
  }
  return s;
}

// Autoscaling only raises the top. With high_ at 100 a value of 120 moves it to 500, and a value
// equal to the top moves it too. The new top is written back to high_, so later draws start from
// there and it does not come down when the large values leave the window.
void CTARNGrphCtrl::PrepareScale() {
  drawLow_ = std::trunc(low_);
  drawHigh_ = std::trunc(high_);
  if (!autoScale_) return;
  const double before = drawHigh_;
  const int32_t metrics = intervals_.GetNumMetrics();
  for (int32_t t = 0; t < intervals_.GetNumTimes(); ++t) {
    double sum = 0;
    for (int32_t m = 0; m < metrics; ++m) {
      double v = 0;
      try {
        v = intervals_.GetValue(m, t);
      } catch (const std::exception&) {
        continue;  // a metric with fewer values than time stamps
      }
      if (std::isnan(v)) continue;  // a gap
      // Stacked, the interval's sum decides, not the single value: 60 and 70 under a top of 100
      // add up to 130 and raise it to 500, while unstacked neither would.
      if (style_ != 0) sum += v;
      else if (v >= drawHigh_) drawHigh_ = AutoScaleStep(v);
    }
    if (style_ != 0 && sum >= drawHigh_) drawHigh_ = AutoScaleStep(sum);
  }
  // This runs while painting. The update() asks for another pass, which finds the top already high
  // enough for the same data and stops there, so the repaints do not go on.
  if (drawHigh_ != before) {
    high_ = drawHigh_;
    SetModified();
    if (Window() != nullptr) Window()->update();
    FireEvent(tarnctl::kEventIconicPaint);
  }
}

// ---- properties and methods

void CTARNGrphCtrl::Repaint() {
  SetModified();
  if (Window() != nullptr) Window()->update();
  FireEvent(tarnctl::kEventIconicPaint);
}

template <class T>
void CTARNGrphCtrl::Change(T& slot, T value) {
  // Writing the value already held does nothing, so it neither marks the control modified nor
  // fires an event.
  if (slot == value) return;
  slot = value;
  Repaint();
}

// The windows are resized first because they can refuse, as for n below 2; numIntervals_ and
// points_ follow only on success. From 200 to 50 the newest 49 entries of each window remain.
bool CTARNGrphCtrl::SetMaxNumIntervals(int32_t n) {
  if (n == numIntervals_) return true;
  if (!intervals_.SetNumIntervals(n)) {
    Beep();
    vzk::ui::MessageBox(Window(), "Failed setting number of intervals!\nNumber of intervals not set.", "",
                        vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
    return false;
  }
  numIntervals_ = n;
  points_.Rebuild(intervals_.GetNumMetrics(), n);
  Repaint();
  return true;
}

void CTARNGrphCtrl::OnDoubleClick() {
  if (def_.GetSmallModeAvailable() == 1) FireEvent(tarnctl::kEventToggleSmallMode);
}

void CTARNGrphCtrl::AddGraphMembers() {
  vzk::ole::DispatchTable& t = Table();
  const auto id = [](CtlMember m) { return tarnctl::CtlDispid(tarnctl::CtlKind::kGraph, m); };
  const auto name = [](CtlMember m) { return std::string(tarnctl::CtlMemberInfo(m).name); };
  auto longProp = [&](CtlMember m, std::function<int32_t()> get, std::function<void(int32_t)> set) {
    t.AddProperty(id(m), name(m), vzk::ole::VarType::kInt32, [get] { return Variant::Int32(get()); },
                  [set](const Variant& v) {
                    int32_t x = 0;
                    if (!v.ToInt32(&x)) return vzk::ole::kOleTypeMismatch;
                    set(x);
                    return kOleOk;
                  });
  };
  auto boolProp = [&](CtlMember m, bool* slot) {
    t.AddProperty(id(m), name(m), vzk::ole::VarType::kBool, [slot] { return Variant::Bool(*slot); },
                  [this, slot](const Variant& v) {
                    bool x = false;
                    if (!v.ToBool(&x)) return vzk::ole::kOleTypeMismatch;
                    Change(*slot, x);
                    return kOleOk;
                  });
  };
  auto fontProp = [&](CtlMember m, std::shared_ptr<vzk::ole::FontObject>* slot) {
    // The address of the slot is captured rather than the font, so a font object placed in the
    // slot later is the one handed out.
    t.AddProperty(id(m), name(m), vzk::ole::VarType::kFont, [slot] { return Variant::Font(*slot); },
                  [this](const Variant&) {
                    SetModified();
                    return kOleOk;
                  });
  };
  // Colours and patterns by the address of the control's own array.
  auto arrayProp = [&](CtlMember m, std::vector<int32_t>* codes, bool colours) {
    t.AddProperty(id(m), name(m), vzk::ole::VarType::kIntPtr,
                  [this, codes, colours] {
                    // Until PrepareHistory has made the arrays there is no address to give, and
                    // the property reads 0.
                    if (!styleArrays_) return Variant::IntPtr(0);
                    CTarnCSeriesDefArray* s = def_.GetSeriesDefArray();
                    for (size_t i = 0; s != nullptr && i < codes->size() && static_cast<int>(i) < s->GetCount(); ++i) {
                      const CTarnCSeriesDef* d = s->GetAt(static_cast<int>(i));
                      if (d != nullptr) (*codes)[i] = static_cast<int32_t>(colours ? d->GetColorCode() : d->GetPattern());
                    }
                    // The caller gets the address of the vector's own storage and edits the codes
                    // in place, so anything that reallocates the vector makes that address
                    // invalid.
                    return Variant::Pointer(codes->data());
                  },
                  [this, codes, colours](const Variant&) {
                    // The argument is ignored: the new codes are already in the array, and putting
                    // the property carries them into the series definitions.
                    CTarnCSeriesDefArray* s = def_.GetSeriesDefArray();
                    for (size_t i = 0; styleArrays_ && s != nullptr && i < codes->size() && static_cast<int>(i) < s->GetCount();
                         ++i) {
                      CTarnCSeriesDef* d = s->GetAt(static_cast<int>(i));
                      if (d == nullptr) continue;
                      if (colours) d->SetColor((*codes)[i]);
                      else d->SetPattern((*codes)[i]);
                    }
                    Repaint();
                    return kOleOk;
                  });
  };

  t.AddProperty(id(CtlMember::LineWidth), "LineWidth", vzk::ole::VarType::kInt32,
                [this] { return Variant::Int32(lineWidth_); },
                [this, id](const Variant& v) {
                  int32_t x = 0;
                  if (!v.ToInt32(&x)) return vzk::ole::kOleTypeMismatch;
                  // Without this test a container that writes back a value it was notified of
                  // would set off another notification.
                  if (x == lineWidth_) return kOleOk;
                  lineWidth_ = x;
                  Repaint();
                  // A bindable property: the container hears of the change when it allows it.
                  if (RequestEdit(id(CtlMember::LineWidth))) Changed(id(CtlMember::LineWidth));
                  return kOleOk;
                });
  longProp(CtlMember::HighScale, [this] { return ScaleAsLong(high_); }, [this](int32_t v) { Change(high_, double(v)); });
  longProp(CtlMember::LowScale, [this] { return ScaleAsLong(low_); }, [this](int32_t v) { Change(low_, double(v)); });
  longProp(CtlMember::Pattern, [this] { return pattern_; }, [this](int32_t v) { Change(pattern_, v); });
  boolProp(CtlMember::AutoScale, &autoScale_);
  t.AddProperty(id(CtlMember::MaxNumIntervals), "MaxNumIntervals", vzk::ole::VarType::kInt32,
                [this] { return Variant::Int32(numIntervals_); },
                [this](const Variant& v) {
                  int32_t x = 0;
                  if (!v.ToInt32(&x)) return vzk::ole::kOleTypeMismatch;
                  SetMaxNumIntervals(x);
                  return kOleOk;
                });
  fontProp(CtlMember::KeyFont, &keyFont_);
  fontProp(CtlMember::LabelFont, &labelFont_);
  fontProp(CtlMember::TimeStampFont, &timeStampFont_);
  longProp(CtlMember::PtrToGraph, [this] { return ptrToGraph_; },
           [this](int32_t v) {
             ptrToGraph_ = v;
             // Modified, but not repainted: Scene does not read ptrToGraph_.
             SetModified();
           });
  longProp(CtlMember::StackedStyle, [this] { return style_; }, [this](int32_t v) { Change(style_, v); });
  arrayProp(CtlMember::ColorArray, &colors_, true);
  arrayProp(CtlMember::PatternArray, &patterns_, false);
  longProp(CtlMember::lPixelsPerInterval, [this] { return pixelsPerInterval_; },
           [this](int32_t v) { Change(pixelsPerInterval_, v); });
  boolProp(CtlMember::bDisplayLegend, &displayLegend_);
  boolProp(CtlMember::bDisplayScale, &displayScale_);
  boolProp(CtlMember::bDisplayTimestamps, &displayTimestamps_);

  // The stock back colour: the fill of pattern 7; the container's until set.
  t.AddProperty(vzk::ole::kDispidBackColor, "BackColor", vzk::ole::VarType::kInt32,
                [this] { return Variant::Int32(static_cast<int32_t>(BackColor())); },
                [this](const Variant& v) {
                  int32_t x = 0;
                  if (!v.ToInt32(&x)) return vzk::ole::kOleTypeMismatch;
                  // Only the three colour bytes are kept, so -1 becomes 0xFFFFFF. From here on
                  // BackColor() no longer asks the container.
                  backColor_ = static_cast<uint32_t>(x) & 0xFFFFFFu;
                  Repaint();
                  return kOleOk;
                });

  t.AddMethod(id(CtlMember::GetMinScale), "GetMinScale", [this](vzk::ole::Args, Variant* r) {
    *r = Variant::Double(minimum_);
    return kOleOk;
  });
  t.AddMethod(id(CtlMember::GetMaxScale), "GetMaxScale", [this](vzk::ole::Args, Variant* r) {
    *r = Variant::Double(maximum_);
    return kOleOk;
  });
  t.AddMethod(id(CtlMember::GetNumMetrics), "GetNumMetrics", [this](vzk::ole::Args, Variant* r) {
    const CTarnCSeriesDefArray* s = def_.GetSeriesDefArray();
    *r = Variant::Int32(s != nullptr ? s->GetCount() : 0);
    return kOleOk;
  });
  t.AddMethod(id(CtlMember::GetMetricLabel), "GetMetricLabel", [this](vzk::ole::Args a, Variant* r) {
    int32_t index = 0;
    if (const int32_t rc = vzk::ole::ArgInt32(a, 0, &index); rc != kOleOk) return rc;
    std::string label;
    try {
      // An index outside the metrics throws in CIntervals; it is answered with a beep and an empty
      // label, and the call still succeeds.
      label = intervals_.GetMetricLabel(index);
    } catch (const std::exception&) {
      Beep();
    }
    *r = Variant::String(label);
    return kOleOk;
  });
}

// ---- printing

void CTARNGrphCtrl::PrintCtl(intptr_t dc, int32_t, float headingInches, float) {
  // dc carries the address of a QPainter, not a device handle; the painter stays the caller's.
  auto* painter = reinterpret_cast<QPainter*>(dc);
  QWidget* w = Window();
  if (painter == nullptr || w == nullptr || painter->device() == nullptr) return;
  const QPaintDevice* printer = painter->device();
  const QSize screen = w->screen() != nullptr ? w->screen()->size() : w->size();
  // The graph gets at most the screen's size, counted in printer pixels. With a screen 1080 high
  // at 96 dots an inch, a printer 3300 high and a heading of 0.5 inch, height is 1080, heading 48
  // and the graph 1032 high.
  const int width = std::min(printer->width(), screen.width());
  int height = 0, heading = 0;
  if (printer->height() < screen.height()) {
    height = printer->height();
    heading = static_cast<int>(printer->logicalDpiY() * headingInches);
  } else {
    height = screen.height();
    heading = static_cast<int>(w->logicalDpiY() * headingInches);
  }
  const QRect bounds(0, 0, width, height - heading);
  if (bounds.height() <= 0 || bounds.width() <= 0) return;
  painter->save();
  painter->setClipRect(bounds, Qt::IntersectClip);
  painter->setPen(QPen(Qt::black, 1));
  painter->setBrush(Qt::white);
  painter->setBackgroundMode(Qt::TransparentMode);
  Draw(*painter, bounds, bounds, false);
  painter->restore();
}

// ---- drawing

namespace {

// A font of the control in logical pixels (8 points are 11 pixels at 96 an inch), so that the
// graph measures and draws alike on the screen, in an image and in a printer's mapping.
QFont ToQFont(const vzk::ole::FontObject* f) {
  QFont q(QStringLiteral("Arial"));
  double points = 8;
  if (f != nullptr) {
    q = QFont(vzk::ui::MapFontFace(f->Name()));
    points = f->PointSize();
    q.setWeight(vzk::ui::FontWeightToQt(f->Weight()));
    q.setItalic(f->Italic());
    q.setUnderline(f->Underline());
    q.setStrikeOut(f->Strikethrough());
  } else {
    q = QFont(vzk::ui::MapFontFace("Arial"));
  }
  // Qt refuses a pixel size of 0 or less, so a tiny font still gets 1.
  q.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
  return q;
}

}  // namespace

QFont CTARNGrphCtrl::DrawingFont(int which) const {
  const vzk::ole::FontObject* f = which == 0 ? keyFont_.get() : which == 1 ? labelFont_.get() : timeStampFont_.get();
  return ToQFont(f);
}

graph_paint::Scene CTARNGrphCtrl::Scene() const {
  graph_paint::Scene s;
  s.keyFont = DrawingFont(0);
  s.labelFont = DrawingFont(1);
  s.stampFont = DrawingFont(2);
  if (const CTarnCSeriesDefArray* series = const_cast<CTarnCCtlDefGraph&>(def_).GetSeriesDefArray()) {
    for (int i = 0; i < series->GetCount(); ++i) {
      const CTarnCSeriesDef* d = series->GetAt(i);
      // Stopping, rather than skipping, keeps each position in s.series equal to its series
      // number.
      if (d == nullptr) break;
      s.series.push_back({graph_paint::FromColorRef(d->GetColorRGB()), static_cast<int32_t>(d->GetPattern()),
                          d->GetSeriesLabel()});
    }
  }
  s.lineWidth = lineWidth_;
  s.stacked = style_ != 0;
  s.backColor = graph_paint::FromColorRef(BackColor());
  s.low = ScaleAsLong(drawLow_);
  s.high = ScaleAsLong(drawHigh_);
  s.pixelsPerInterval = pixelsPerInterval_;
  s.legend = displayLegend_;
  s.scale = displayScale_;
  s.stamps = displayTimestamps_;
  s.maxIntervals = numIntervals_;
  s.received = received_;
  // A pointer, not a copy: the scene is good only while this control's history stands unchanged,
  // as during one Draw.
  s.intervals = &intervals_;
  return s;
}

uint32_t CTARNGrphCtrl::BackColor() const {
  // A colour set through the property wins, then the container's ambient colour, then white.
  if (backColor_) return *backColor_;
  Variant v;
  int32_t rgb = 0;
  if (Ambient(vzk::ole::kAmbientBackColor, &v) && v.ToInt32(&rgb)) return static_cast<uint32_t>(rgb);
  return 0xFFFFFF;
}

void CTARNGrphCtrl::Paint(QPainter& p, const QRect& bounds, const QRect& invalid) { Draw(p, bounds, invalid, true); }

void CTARNGrphCtrl::Draw(QPainter& p, const QRect& bounds, const QRect& invalid, bool screen) {
  // Has to come before Scene, which copies drawLow_ and drawHigh_; it may raise the latter for the
  // values now in the window.
  PrepareScale();
  const std::string text = PlaceholderText();
  if (!text.empty()) {
    graph_paint::DrawPlaceholder(p, screen && Window() != nullptr ? Window()->rect() : bounds, DrawingFont(0), text);
    return;
  }
  const graph_paint::Scene s = Scene();
  if (screen) {
    // The border setting is used on the screen only; a print comes without the frame.
    graph_paint::DrawOffscreen(p, bounds, invalid, displayBorder_ != 0, s, points_);
  } else {
    graph_paint::DrawGraph(p, bounds, s, points_);
  }
}
