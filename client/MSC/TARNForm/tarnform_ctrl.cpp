/*
 * Shows the first row of a data object as stacked form rows and keeps the two fonts they are drawn
 * in. PrepareBinding drops the old ranges, BindDefinitions builds one range per form row, and
 * OnResults loads the rows and raises rowsLoaded_. DrawControl reads that state to choose between
 * a waiting text, a no-data text and the ranges; window painting and printing both go through it.
 * The fonts can change through properties, the property exchange or the settings string.
 */
#include "tarnform_ctrl.h"

#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cctype>

#include "tarnctl/font_struct.h"
#include "tarnctl/row_placeholders.h"
#include "tarnctl/settings_frame.h"
#include "vzk/ole/property_frame.h"
#include "vzk/ui/frame.h"
#include "vzkmon/default_font.h"

using tarnctl::CtlDispid;
using tarnctl::CtlKind;
using tarnctl::CtlMember;
using vzk::ole::kOleOk;
using vzk::ole::Variant;

namespace {

constexpr const char* kSettingsKey = "CFGCTL_FORM_STRUCT";
constexpr size_t kValueWidth = 1023;

std::string Upper(std::string s) {
  // toupper is undefined for negative values, so a char above 127 must pass through unsigned char
  // first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void WriteAt(QPainter* dc, const QFont& font, int x, int y, const char* text) {
  dc->setFont(font);
  dc->setPen(Qt::black);
  dc->drawText(QRect(x, y, 4000, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromUtf8(text));
}

}  // namespace

// ---- the window

CTarnFormArea::CTarnFormArea(QWidget* parent, CTARNFormCtrl* ctrl) : QWidget(parent), ctrl_(ctrl) {
  // What is already drawn stays: a growth exposes only the new strips.
  setAttribute(Qt::WA_StaticContents);
  // Qt does not erase the background before a paint, so DrawControl has to cover the whole area
  // itself, including what lies beside and below the cells.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTarnFormArea::paintEvent(QPaintEvent* e) { ctrl_->Paint(this, e->region()); }

void CTarnFormArea::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ctrl_->Resized(this, e->oldSize(), e->size());
}

// ---- the control

CTARNFormCtrl::CTARNFormCtrl()
    : tarnctl::CTarnDisplayCtrl(CtlKind::kForm),
      headingFont_(vzk::ole::FontObject::Create(tarnctl::StockFont(700))),
      dataFont_(vzk::ole::FontObject::Create(tarnctl::StockFont(400))) {
  SetPropertyPages(tarnctl::CtlListedPages(CtlKind::kForm));
  AddFormMembers();
  ResetProperties();
}

void CTARNFormCtrl::AddFormMembers() {
  AddFontProperty(CtlMember::HeadingFont, &headingFont_, [this] { Repaint(); });
  AddFontProperty(CtlMember::DataFont, &dataFont_, [this] { Repaint(); });
}

void CTARNFormCtrl::DoPropExchange(vzk::ole::PropExchange& px) {
  int32_t version = 0x10000;
  px.Version(version, 0x10000);
  px.Font("HeadingFont", headingFont_, tarnctl::StockFont(700));
  px.Font("DataFont", dataFont_, tarnctl::StockFont(400));
  // The default font comes after the exchange and so replaces what that left in both fonts. If it
  // fails, firstExchange_ stays true and the next exchange tries again.
  if (firstExchange_ && !ApplyDefaultFont()) return;
  firstExchange_ = false;
}

// A new form takes the console's default font for both fonts, the headings in bold.
bool CTARNFormCtrl::ApplyDefaultFont() {
  CTarnCDefaultFont def;
  // A default font that cannot be loaded is no failure: both fonts stay as they are.
  if (!def.Load()) return true;
  const struct {
    vzk::ole::FontObject* font;
    const char* name;
    int16_t weight;
  } fonts[] = {{headingFont_.get(), "Heading", 700}, {dataFont_.get(), "Data", static_cast<int16_t>(def.GetWeight())}};
  // Name, size, weight, italic, underline and strikethrough, both fonts at each step.
  for (int step = 0; step < 6; ++step)
    for (const auto& f : fonts) {
      bool ok = true;
      const char* what = "";
      switch (step) {
        case 0: ok = f.font->SetName(def.GetFaceName()), what = "NAME"; break;
        case 1: ok = f.font->SetSize(int64_t{def.GetPointSize()} * vzk::ole::kFontSizeUnit), what = "SIZE"; break;
        case 2: ok = f.font->SetWeight(f.weight), what = "WEIGHT"; break;
        case 3: ok = f.font->SetItalic(def.GetItalic() != 0), what = "ITALIC"; break;
        case 4: ok = f.font->SetUnderline(def.GetUnderline() != 0), what = "UNDERLINE"; break;
        default: ok = f.font->SetStrikethrough(def.GetStrikeout() != 0), what = "STRIKETHROUGH"; break;
      }
      if (!ok) {
        // The first failure ends the work without undoing earlier steps: if the data font's size
        // fails, both names and the heading size are already changed.
        ShowMessage(std::string("Failed to set ") + f.name + " Font " + what + "!");
        return false;
      }
    }
  return true;
}

QFont CTARNFormCtrl::HeadingQFont() const { return vzk::ole::ToQFont(*headingFont_); }
QFont CTARNFormCtrl::DataQFont() const { return vzk::ole::ToQFont(*dataFont_); }

int CTARNFormCtrl::LoadDefinition() {
  const CTarnCEntity* entity = Entity();
  if (entity == nullptr) return 0;
  return def_.Load(CfgFileName(), *entity, WindowID(), Version(), CtlID());
}

QWidget* CTARNFormCtrl::MakeWindow(QWidget* parent) {
  auto* w = new FormWindow(parent, this);
  clientRect_ = w->rect();
  return w;
}

bool CTARNFormCtrl::PrepareBinding(CTarnDataSrc*) {
  // With no ranges, DrawControl shows the waiting text until new ones are bound. The result is
  // false when the definition has no form rows.
  ranges_.clear();
  rowsLoaded_ = false;
  return def_.GetFormRowDefArray() != nullptr && def_.GetFormRowDefArray()->GetCount() > 0;
}

int CTARNFormCtrl::BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) {
  CTarnCFormRowDefArray* rows = def_.GetFormRowDefArray();
  int top = 0;
  int removed = 0;
  for (int i = 0; i < rows->GetCount(); ++i) {
    CTarnCFormRowDef* row = rows->GetAt(i);
    if (row == nullptr) return -1;
    // Binding comes before the range is made, so the cells and their positions follow the column
    // array as binding left it.
    const int rc = row->GetColDefArray()->BindColDefArray(source, errors);
    if (rc < 0) {
      // Ranges already built for earlier rows go too, so a half-bound form is not drawn.
      ranges_.clear();
      return -1;
    }
    removed += rc;
    ranges_.push_back(std::make_unique<CTarnFormViewRange>(row->GetColDefArray(), row->GetHdgHeight(),
                                                           row->GetDataHeight(), top));
    // With top 0, heading height 20 and data height 18, the next form row starts at 38.
    top = ranges_.back()->NextTop();
  }
  return removed;
}

void CTARNFormCtrl::OnBound() {
  SetModified();
  Repaint();
  // The data object may already hold rows by now. The message is posted, so it is handled after
  // this call has returned.
  if (DataObject() != nullptr && TDATA_GetRowCount(DataObject(), 0) > 0)
    vzk::ui::PostMessage(Window(), tarnctl::kMsgDataReady, reinterpret_cast<intptr_t>(DataObject()), 2);
}

intptr_t CTARNFormCtrl::OnResults(long) {
  CTarnDataSrc* src = DataSource();
  if (src == nullptr) return 1;
  // A failed load gives up the data source and the ranges together, which takes the display back
  // to the waiting text.
  if (!src->LoadRows(DataObject())) {
    Beep();
    DropDataSource();
    ranges_.clear();
    rowsLoaded_ = false;
    Repaint();
    return 0;
  }
  rowsLoaded_ = true;
  Repaint();
  return 1;
}

void CTARNFormCtrl::MinimizeMaximize() {
  // repaint() paints at once, while the update() in Repaint waits for the event loop, where
  // several requests merge into one paint.
  if (Window() != nullptr) Window()->repaint();
}

void CTARNFormCtrl::Repaint() {
  if (Window() != nullptr) Window()->update();
}

void CTARNFormCtrl::DrawControl(QPainter* dc, const QRect& boundsIn) {
  dc->save();
  // The ranges are laid out from (0, 0), so the origin moves to the corner of the bounds and the
  // rest works in local coordinates.
  dc->translate(boundsIn.left(), boundsIn.top());
  const QRect bounds(QPoint(0, 0), boundsIn.size());
  const QFont hdg = HeadingQFont();
  const QFont data = DataQFont();
  const CTarnDataSrc* src = DataSource();
  if (src == nullptr || ranges_.empty()) {
    CTarnFormWindowFill(dc, bounds);
    WriteAt(dc, data, 10, 10, "Waiting...");
  } else if (!rowsLoaded_ || src->GetRowCount() == 0) {
    CTarnFormWindowFill(dc, bounds);
    // The dots tell the two states apart: three before any rows were loaded, four after a load
    // that brought none.
    WriteAt(dc, data, 10, 10, rowsLoaded_ ? "No data for display...." : "No data for display...");
  } else {
    // Only the first row, whatever the row count.
    for (const auto& range : ranges_) range->Draw(dc, bounds, hdg, data, src, 0, 1);
  }
  dc->restore();
}

void CTARNFormCtrl::Paint(QWidget* w, const QRegion& invalid) {
  lastPainted_ = invalid;
  if (invalid.isEmpty()) return;
  QPainter p(w);
  // DrawControl draws the form for the full window; the clip keeps the output to the invalid
  // region.
  p.setClipRegion(invalid);
  DrawControl(&p, w->rect());
}

// Only the strips a growth uncovered are painted: right of the old width over the old
// height, and below the old height over the new width.
void CTARNFormCtrl::Resized(QWidget* w, const QSize& old, const QSize& now) {
  lastStrips_.clear();
  // Qt reports an invalid old size with a widget's first resize, when there is no earlier content
  // to keep. Growing from 200 x 100 to 260 x 150 gives the strips (200, 0, 60, 100) and (0, 100,
  // 260, 50), which do not overlap.
  if (old.isValid() && (now.width() > old.width() || now.height() > old.height())) {
    if (now.width() > old.width() && old.height() > 0)
      lastStrips_.push_back(QRect(old.width(), 0, now.width() - old.width(), old.height()));
    if (now.height() > old.height()) lastStrips_.push_back(QRect(0, old.height(), now.width(), now.height() - old.height()));
    for (const QRect& r : lastStrips_) w->update(r);
  }
  clientRect_ = w->rect();
}

void CTARNFormCtrl::PrintCtl(intptr_t dc, int32_t, float headingInches, float) {
  // The handle is a QPainter pointer passed as an integer.
  auto* painter = reinterpret_cast<QPainter*>(dc);
  if (painter == nullptr || painter->device() == nullptr) return;
  const QPaintDevice* d = painter->device();
  // The heading's height is taken off in device pixels: 3300 pixels at 300 dpi with a heading of
  // 0.5 inch leave 3150.
  const QRect target(0, 0, d->width(), d->height() - static_cast<int>(d->logicalDpiY() * headingInches));
  if (target.height() <= 0) return;
  painter->save();
  painter->setClipRect(target);
  DrawControl(painter, target);
  painter->restore();
}

// ---- placeholders and the action menu

bool CTARNFormCtrl::ProcedureRowKey(std::string* key) {
  // Only a missing data source gives false. No rows, or a key that cannot be read, give an empty
  // key and true.
  const CTarnDataSrc* src = DataSource();
  if (src == nullptr) return false;
  std::string k;
  if (src->GetRowCount() > 0 && !src->GetRowKey(0, k)) k.clear();
  *key = Upper(k);
  return true;
}

bool CTARNFormCtrl::ProcedurePlaceholder(const std::string& name, std::string* value) {
  return tarnctl::ColumnPlaceholder(DataSource(), 0, name, value);
}

std::string CTARNFormCtrl::FillMenuText(const std::string& text) const {
  const CTarnDataSrc* src = DataSource();
  std::string key;
  if (src != nullptr && src->GetRowCount() > 0 && !src->GetRowKey(0, key)) key.clear();
  // Row -1 stands for no row, used when there is no data source or it is empty.
  return tarnctl::FillRowText(text, src, src != nullptr && src->GetRowCount() > 0 ? 0 : -1, key);
}

void CTARNFormCtrl::ShowActionMenu(QPoint globalPos) {
  if (DataSource() == nullptr) return;
  TrackActionMenu(globalPos, {}, [this](const std::string& text) { return FillMenuText(text); });
}

// ---- the settings string

bool CTARNFormCtrl::Fail(const std::string& what) {
  tarnctl::ShowSettingsMessage(Window(), tarnctl::ParseFailure(kSettingsKey, what));
  return false;
}

bool CTARNFormCtrl::SetCtlStruct(const std::string& text) {
  // The text is kept before it is checked, so lastSettings_ also holds a rejected one. An empty
  // text succeeds and changes nothing.
  lastSettings_ = text;
  if (text.empty()) return true;
  const tarnctl::SettingsList list(text, kValueWidth);
  if (!list.ok()) {
    tarnctl::ShowSettingsMessage(Window(), tarnctl::ParseFailure(kSettingsKey));
    return false;
  }
  if (!tarnctl::CheckSettingsFrame(list, kSettingsKey, CtlID(), "FORM", Window())) return false;
  const struct {
    const char* key;
    vzk::ole::FontObject* font;
  } fonts[] = {{"CFGCTL_FORM_FONTHDG", headingFont_.get()}, {"CFGCTL_FORM_FONTDATA", dataFont_.get()}};
  for (const auto& f : fonts) {
    // A missing key leaves its font alone. An error in the data font comes after the heading font
    // was set, and that change stays.
    if (!list.Has(f.key)) continue;
    std::string v;
    if (!list.Value(f.key, 0, &v)) return Fail(std::string(f.key) + " value not found!");
    if (!tarnctl::SetFontStruct(f.font, v, Window())) return Fail(std::string(f.key) + " error!");
  }
  Repaint();
  return true;
}

std::string CTARNFormCtrl::GetCtlStruct() {
  std::string s = tarnctl::SettingsHead(kSettingsKey, CtlID(), "FORM") + ";";
  std::string fs;
  // A font that cannot be written is left out, which SetCtlStruct reads as no change to it.
  if (tarnctl::GetFontStruct(headingFont_.get(), &fs)) s += "CFGCTL_FORM_FONTHDG=" + fs + ";";
  if (tarnctl::GetFontStruct(dataFont_.get(), &fs)) s += "CFGCTL_FORM_FONTDATA=" + fs + ";";
  s += "}";
  lastSettings_ = s;
  return s;
}
