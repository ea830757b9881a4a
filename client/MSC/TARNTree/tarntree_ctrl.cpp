/*
 * Shows rows of a data source as a tree in a scrolling window, and turns clicks on its nodes into
 * actions. Arriving results go through OnResults, which loads the rows, builds the node table from
 * their ids and labels, and sets the scroll ranges; painting then draws from that table. A changed
 * font only sets layoutNeeded_, and the next drawing measures and lays out again. Clicks are
 * mapped through the scroll position to a row, kept in clickedRow_ for filling placeholders.
 * Properties and a settings string carry the label font between sessions.
 */
#include "tarntree_ctrl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cctype>

#include "tarnctl/font_struct.h"
#include "tarnctl/procedure_text.h"
#include "tarnctl/row_placeholders.h"
#include "tarnctl/settings_frame.h"
#include "tree_paint.h"
#include "vzk/ole/property_frame.h"
#include "vzk/ui/frame.h"
#include "vzkmon/color.h"
#include "vzkmon/default_font.h"
#include "vzkmon/value_type.h"

using tarnctl::CtlDispid;
using tarnctl::CtlKind;
using tarnctl::CtlMember;
using vzk::ole::kOleOk;
using vzk::ole::Variant;

namespace {

constexpr const char* kSettingsKey = "CFGCTL_TREE_STRUCT";
constexpr size_t kValueWidth = 1023;
// The columns a row gives the tree.
constexpr long kIdColumn = 0, kParentColumn = 2, kLabelColumn = 4;

std::string Upper(std::string s) {
  // toupper is undefined for negative values, so a character above 127 must pass through unsigned
  // char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A colour missing from the array takes the fallback, so a short or empty array still draws. The
// lowest byte of the RGB value is red: 0x000000FF comes out as pure red.
QColor CodeColour(const std::vector<int32_t>& colors, size_t i, long fallback) {
  const long code = i < colors.size() ? colors[i] : fallback;
  const COLORREF c = CTarnCColor::CodeToRGB(code);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

// ---- the window

CTarnTreeArea::CTarnTreeArea(QWidget* parent, CTARNTreeCtrl* ctrl) : QAbstractScrollArea(parent), ctrl_(ctrl) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Tells Qt not to clear the viewport before painting, so each drawing has to fill the whole of
  // it, as DrawControl does.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTarnTreeArea::paintEvent(QPaintEvent*) { ctrl_->Paint(viewport()); }

void CTarnTreeArea::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  ctrl_->RecalcScrolling(false);
}

void CTarnTreeArea::mouseDoubleClickEvent(QMouseEvent* e) {
  // Mouse events reach a scroll area in viewport coordinates, which is what DoubleClick expects
  // before it adds the scroll offset.
  if (e->button() == Qt::LeftButton) ctrl_->DoubleClick(e->position().toPoint());
  QAbstractScrollArea::mouseDoubleClickEvent(e);
}

// Nothing is shifted on the screen: the whole viewport is drawn again, and the drawing reads the
// new offset from the scroll bars.
void CTarnTreeArea::scrollContentsBy(int, int) { viewport()->update(); }

// ---- the control

CTARNTreeCtrl::CTARNTreeCtrl()
    : tarnctl::CTarnDisplayCtrl(CtlKind::kTree), labelFont_(vzk::ole::FontObject::Create(tarnctl::StockFont(400))) {
  SetPropertyPages(tarnctl::CtlListedPages(CtlKind::kTree));
  AddTreeMembers();
  ResetProperties();
  WatchLabelFont();
}

CTARNTreeCtrl::~CTARNTreeCtrl() {
  // The callback holds this control's address, and the font object can outlive the control when
  // others share it, so the registration must end here.
  if (auto f = watched_.lock()) f->Unadvise(watchCookie_);
}

// Moves the change notification to the font now in labelFont_. It must run wherever that pointer
// may have been replaced. The same font returns early, which avoids a second registration, and a
// font that is already gone needs no Unadvise because watched_ does not keep it alive.
void CTARNTreeCtrl::WatchLabelFont() {
  if (auto f = watched_.lock()) {
    if (f == labelFont_) return;
    f->Unadvise(watchCookie_);
  }
  watched_ = labelFont_;
  // The callback covers changes inside the font object; a replacement of the object itself goes
  // through the property's handler or the property exchange.
  watchCookie_ = labelFont_->Advise([this](int32_t) {
    layoutNeeded_ = true;
    Repaint();
  });
}

void CTARNTreeCtrl::AddTreeMembers() {
  vzk::ole::DispatchTable& t = Table();
  AddFontProperty(CtlMember::LabelFont, &labelFont_, [this] {
    WatchLabelFont();
    layoutNeeded_ = true;
    Repaint();
  });
  // The page changes the array in place through its address; writing only tells of it.
  t.AddProperty(CtlDispid(CtlKind::kTree, CtlMember::ColorArray), "ColorArray", vzk::ole::VarType::kIntPtr,
                [this] { return colors_.empty() ? Variant::IntPtr(0) : Variant::Pointer(colors_.data()); },
                [this](const Variant&) {
                  SetModified();
                  Repaint();
                  return kOleOk;
                });
}

// On the first exchange the default font, if one loads, overrides the label font just exchanged.
// Later exchanges keep what px.Font gave. When setting the default fails, firstExchange_ stays
// true and the next exchange tries again.
void CTARNTreeCtrl::DoPropExchange(vzk::ole::PropExchange& px) {
  int32_t version = 0x10000;
  px.Version(version, 0x10000);
  px.Font("Label Font", labelFont_, tarnctl::StockFont(400));
  WatchLabelFont();
  if (firstExchange_ && !ApplyDefaultFont()) return;
  firstExchange_ = false;
}

bool CTARNTreeCtrl::ApplyDefaultFont() {
  CTarnCDefaultFont def;
  // Having no default font to load is not a failure: the label font stays as it is.
  if (!def.Load()) return true;
  vzk::ole::FontObject* f = labelFont_.get();
  // The setters run in this order and stop at the first that fails, whose name goes into the
  // message; those before it have already taken effect. The weight is fixed at 700, while the
  // other attributes come from the loaded font.
  const char* failed = !f->SetName(def.GetFaceName())                                       ? "NAME"
                       : !f->SetSize(int64_t{def.GetPointSize()} * vzk::ole::kFontSizeUnit) ? "SIZE"
                       : !f->SetWeight(700)                                                 ? "WEIGHT"
                       : !f->SetItalic(def.GetItalic() != 0)                                ? "ITALIC"
                       : !f->SetUnderline(def.GetUnderline() != 0)                          ? "UNDERLINE"
                       : !f->SetStrikethrough(def.GetStrikeout() != 0)                      ? "STRIKETHROUGH"
                                                                                            : nullptr;
  if (failed != nullptr) {
    ShowMessage(std::string("Failed to set Label Font ") + failed + "!");
    return false;
  }
  layoutNeeded_ = true;
  return true;
}

QFont CTARNTreeCtrl::LabelQFont() const { return vzk::ole::ToQFont(*labelFont_); }

// The offset in pixels from the top left of the tree to that of the viewport. Without a scrolling
// window it is 0, 0.
QPoint CTARNTreeCtrl::ScrollPos() const {
  auto* area = qobject_cast<QAbstractScrollArea*>(Window());
  if (area == nullptr) return {};
  return QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
}

int CTARNTreeCtrl::LoadDefinition() {
  const CTarnCEntity* entity = Entity();
  if (entity == nullptr) return 0;
  return def_.Load(CfgFileName(), *entity, WindowID(), Version(), CtlID());
}

QWidget* CTARNTreeCtrl::MakeWindow(QWidget* parent) { return new TreeWindow(parent, this); }

void CTARNTreeCtrl::ComputeMetrics() {
  const QFontMetrics fm(LabelQFont());
  metrics_ = CTarnTreeMetrics::From(fm.averageCharWidth(), fm.height());
}

void CTARNTreeCtrl::OnAttached(QWidget* window) {
  // The metrics must be ready before the first results, because OnResults builds the table with
  // them.
  ComputeMetrics();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(window)) {
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
  }
  // Only an empty array gets the defaults, so colours that are already there survive. Entry 1 is
  // the background; entry 0 is the colour passed on to CTarnTreePaint.
  if (colors_.empty()) colors_ = {kTarnColorLtYellow, kTarnColorWhite};
}

bool CTARNTreeCtrl::PrepareBinding(CTarnDataSrc* source) {
  CTarnCMetricDefArray* metrics = def_.GetMetricDefArray();
  // Metrics from the definition take precedence; the source is asked to supply them only when
  // there are none. The result is false when both leave the array empty.
  return metrics->GetCount() > 0 || metrics->BuildFromDataSource(source) > 0;
}

int CTARNTreeCtrl::BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) {
  return def_.GetMetricDefArray()->BindMetricDefArray(source, errors);
}

void CTARNTreeCtrl::OnBound() {
  SetModified();
  Repaint();
  // Rows that are there already at binding are announced by a posted message, so they are handled
  // after this call has returned.
  if (DataObject() != nullptr && TDATA_GetRowCount(DataObject(), 0) > 0)
    vzk::ui::PostMessage(Window(), tarnctl::kMsgDataReady, reinterpret_cast<intptr_t>(DataObject()), 2);
}

// Ids by their column's type, as a metric reads them; a column of another type gives 0.
std::vector<CTarnTreeRow> CTARNTreeCtrl::ReadRows() const {
  const CTarnDataSrc* src = DataSource();
  std::vector<CTarnTreeRow> rows;
  // Each check guards the raw read at the end: the column must exist, the cell must have data, the
  // type must be numeric and the column wide enough for that type. Any other case gives 0.
  auto number = [&](long row, long column) -> long {
    if (column >= src->GetColumnCount()) return 0;
    const CTarnDataSrcCol* col = src->GetColumns().GetAt(static_cast<int>(column));
    const unsigned char* cell = src->CellPointer(row, column);
    if (col == nullptr || cell == nullptr || !CTarnIsNumericType(col->GetType()) ||
        col->GetSize() < static_cast<long>(CTarnNumericWidth(col->GetType())))
      return 0;
    return static_cast<long>(CTarnReadNumber(col->GetType(), cell));
  };
  for (long r = 0; r < src->GetRowCount(); ++r) {
    CTarnTreeRow row;
    row.nodeId = number(r, kIdColumn);
    row.parentId = number(r, kParentColumn);
    if (kLabelColumn < src->GetColumnCount()) src->GetCellText(r, kLabelColumn, row.label);
    // A row is added even when its ids read as 0, because the row found by a hit test is later
    // used as a row number of the data source.
    rows.push_back(std::move(row));
  }
  return rows;
}

intptr_t CTARNTreeCtrl::OnResults(long) {
  CTarnDataSrc* src = DataSource();
  if (src == nullptr) return 1;
  status_ = "None";
  // When loading fails the source is dropped, so later clicks find no source and do nothing. A
  // failed Build below only beeps, and the control goes on with the table as it stands.
  if (!src->LoadRows(DataObject())) {
    Beep();
    DropDataSource();
    Repaint();
    return 0;
  }
  if (!table_.Build(ReadRows(), metrics_)) Beep();
  layoutNeeded_ = false;
  RecalcScrolling(false);
  Repaint();
  return 1;
}

void CTARNTreeCtrl::RecalcScrolling(bool growOnly) {
  auto* area = qobject_cast<QAbstractScrollArea*>(Window());
  if (area == nullptr) return;
  const QSize extent = table_.Extent();
  // The client size as it will be with the bars the extent needs (a bar takes room from the
  // other direction, so that the last row and column can be scrolled into view).
  QSize client = area->maximumViewportSize();
  const int barW = area->verticalScrollBar()->sizeHint().width();
  const int barH = area->horizontalScrollBar()->sizeHint().height();
  // One bar can make the other necessary. With a 200 by 100 client, bars 15 thick and an extent of
  // 190 by 120, the height needs a vertical bar; that leaves a width of 185, less than 190, so the
  // horizontal one is needed too. The client becomes 185 by 85 and the ranges 5 and 35.
  bool needH = extent.width() > client.width(), needV = extent.height() > client.height();
  if (needH && !needV) needV = extent.height() > client.height() - barH;
  if (needV && !needH) needH = extent.width() > client.width() - barW;
  if (needH) client.rheight() -= barH;
  if (needV) client.rwidth() -= barW;
  const struct {
    QScrollBar* bar;
    int range, line, page;
  } bars[] = {{area->horizontalScrollBar(), std::max(0, extent.width() - client.width()), metrics_.hLineStep, client.width()},
              {area->verticalScrollBar(), std::max(0, extent.height() - client.height()), metrics_.vLineStep, client.height()}};
  for (const auto& b : bars) {
    // With growOnly the present range is a lower limit, so the scroll position is not clamped
    // back.
    const int range = growOnly ? std::max(b.range, b.bar->maximum()) : b.range;
    b.bar->setRange(0, range);  // clamps the position
    b.bar->setSingleStep(std::max(1, b.line));
    b.bar->setPageStep(std::max(1, b.page));
  }
}

void CTARNTreeCtrl::Repaint() {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(Window())) area->viewport()->update();
}

// Draws for the window and for the printer alike. A pending layout is done first, since the font
// may have changed since the table was laid out. The origin is moved to the corner of bounds, so
// the rest can count from 0, 0.
void CTARNTreeCtrl::DrawControl(QPainter* dc, const QRect& bounds) {
  if (layoutNeeded_) {
    ComputeMetrics();
    table_.Layout(metrics_);
    layoutNeeded_ = false;
  }
  dc->save();
  dc->translate(bounds.left(), bounds.top());
  const QRect all(QPoint(0, 0), bounds.size());
  dc->fillRect(all, CodeColour(colors_, 1, kTarnColorWhite));
  dc->setFont(LabelQFont());
  dc->setPen(Qt::black);
  // An empty table shows the status text instead, which is "None" once results have arrived
  // without giving any nodes.
  if (table_.Count() == 0)
    dc->drawText(QRect(10, 10, 4000, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                 QString::fromStdString(status_));
  else
    CTarnTreePaint(dc, table_, metrics_, ScrollPos(), CodeColour(colors_, 0, kTarnColorLtYellow));
  dc->restore();
}

void CTARNTreeCtrl::Paint(QWidget* viewport) {
  // Must be read before drawing, because DrawControl clears the flag. The inner block ends the
  // painter before the scroll ranges change.
  const bool relaid = layoutNeeded_;
  {
    QPainter p(viewport);
    DrawControl(&p, viewport->rect());
  }
  if (relaid) RecalcScrolling(false);
}

void CTARNTreeCtrl::PrintCtl(intptr_t dc, int32_t, float headingInches, float) {
  auto* painter = reinterpret_cast<QPainter*>(dc);
  if (painter == nullptr || painter->device() == nullptr) return;
  const QPaintDevice* d = painter->device();
  // The heading is taken off the height: on a device 1100 pixels high at 100 dpi, half an inch
  // leaves 1050. A heading that takes up the whole page prints nothing.
  const QRect target(0, 0, d->width(), d->height() - static_cast<int>(d->logicalDpiY() * headingInches));
  if (target.height() <= 0) return;
  painter->save();
  painter->setClipRect(target);
  // The drawing uses the window's scroll position, so the page starts with the part of the tree
  // that the window shows.
  DrawControl(painter, target);
  painter->restore();
}

// ---- the clicked node, its placeholders and its actions

std::string CTARNTreeCtrl::RowKey(long row) const {
  std::string key;
  const CTarnDataSrc* src = DataSource();
  // A negative row, a missing source or a row without a key all give an empty key, so callers need
  // not check the row first.
  if (src == nullptr || row < 0 || !src->GetRowKey(row, key)) return {};
  return Upper(key);
}

std::string CTARNTreeCtrl::FillText(const std::string& text, long row) const {
  return tarnctl::FillRowText(text, DataSource(), row, RowKey(row));
}

// Succeeds whenever there is a source; with no node clicked the key is simply empty.
bool CTARNTreeCtrl::ProcedureRowKey(std::string* key) {
  if (DataSource() == nullptr) return false;
  *key = RowKey(clickedRow_);
  return true;
}

bool CTARNTreeCtrl::ProcedurePlaceholder(const std::string& name, std::string* value) {
  return tarnctl::ColumnPlaceholder(DataSource(), clickedRow_, name, value);
}

void CTARNTreeCtrl::DoubleClick(QPoint client) {
  const CTarnDataSrc* src = DataSource();
  if (src == nullptr || src->GetRowCount() == 0) return;
  // The table works in tree coordinates: a click at 30, 10 in a view scrolled down by 200 is
  // looked up at 30, 210. The row is kept because the placeholder methods use it later.
  clickedRow_ = table_.HitTest(client + ScrollPos());
  if (clickedRow_ < 0) return;
  const std::string key = RowKey(clickedRow_);
  const CTarnCActionDef* action = def_.GetNodeActionDefArray()->GetDefaultAction();
  if (action == nullptr) return;
  const std::vector<std::string> names = action->GetProcedureNames();
  for (const std::string& name : names) {
    const CTarnCProcedureDef* p = def_.FindProcedureDef(name);
    // Of the default action's procedures only those that create a window run on a double click;
    // unknown names and other types are passed over.
    if (p == nullptr || p->GetType() != "CREATEWINDOW") continue;
    const std::string chosen = tarnctl::ChooseProcedureText(*p, key);
    if (chosen.empty()) continue;
    std::string text, why;
    const bool ok = tarnctl::FillParameterText(
        chosen,
        [&](const std::string& n, std::string* v) {
          // ROW stands for the row's key and is answered before the columns are searched. The
          // comma expression stores the key and returns true.
          if (n == "ROW") return *v = key, true;
          return tarnctl::ColumnPlaceholder(src, clickedRow_, n, v);
        },
        &text, &why);
    if (!ok) {
      // One procedure that cannot be filled in is reported and skipped; the remaining ones still
      // get their turn.
      ShowMessage(why + "\nThe procedure " + p->GetName() + " was not run.");
      continue;
    }
    FireEvent(tarnctl::kEventCreateWnd, {Variant::String(text)});
  }
}

void CTARNTreeCtrl::ShowActionMenu(QPoint globalPos) {
  const CTarnDataSrc* src = DataSource();
  auto* area = qobject_cast<QAbstractScrollArea*>(Window());
  if (src == nullptr || src->GetRowCount() == 0 || area == nullptr) return;
  clickedRow_ = table_.HitTest(area->viewport()->mapFromGlobal(globalPos) + ScrollPos());
  // A node's own actions come first, only when the press was on a node.
  std::vector<CTarnCActionDef*> nodeActions;
  // Off a node the array is null and the loop adds nothing, but the menu is still tracked with an
  // empty list of node actions.
  CTarnCActionDefArray* defs = clickedRow_ >= 0 ? def_.GetNodeActionDefArray() : nullptr;
  for (int i = 0; defs != nullptr && i < defs->GetCount(); ++i) nodeActions.push_back(defs->GetAt(i));
  // The row is captured by value, so the menu's texts keep to the node that was pressed even if
  // clickedRow_ changes in the meantime.
  const long row = clickedRow_;
  TrackActionMenu(globalPos, nodeActions, [this, row](const std::string& text) { return FillText(text, row); });
}

// ---- the settings string

bool CTARNTreeCtrl::Fail(const std::string& what) {
  tarnctl::ShowSettingsMessage(Window(), tarnctl::ParseFailure(kSettingsKey, what));
  return false;
}

bool CTARNTreeCtrl::SetCtlStruct(const std::string& text) {
  // The text is remembered before it is checked, so lastSettings_ also holds a string that is then
  // refused.
  lastSettings_ = text;
  if (text.empty()) return true;
  const tarnctl::SettingsList list(text, kValueWidth);
  if (!list.ok()) {
    tarnctl::ShowSettingsMessage(Window(), tarnctl::ParseFailure(kSettingsKey));
    return false;
  }
  // The frame must match this control's id and the TREE type before any setting is applied, so
  // another control's string leaves the font alone.
  if (!tarnctl::CheckSettingsFrame(list, kSettingsKey, CtlID(), "TREE", Window())) return false;
  // The font entry may be missing, which keeps the present font; an entry that is there but cannot
  // be read is an error.
  if (list.Has("CFGCTL_TREE_FONTLABEL")) {
    std::string v;
    if (!list.Value("CFGCTL_TREE_FONTLABEL", 0, &v)) return Fail("CFGCTL_TREE_FONTLABEL value not found!");
    if (!tarnctl::SetFontStruct(labelFont_.get(), v, Window())) return Fail("CFGCTL_TREE_FONTLABEL error!");
    layoutNeeded_ = true;
    Repaint();
  }
  return true;
}

std::string CTARNTreeCtrl::GetCtlStruct() {
  std::string s = tarnctl::SettingsHead(kSettingsKey, CtlID(), "TREE") + ";";
  std::string fs;
  // A font that cannot be written out is left out of the string, which SetCtlStruct accepts as a
  // string without a font entry.
  if (tarnctl::GetFontStruct(labelFont_.get(), &fs)) s += "CFGCTL_TREE_FONTLABEL=" + fs + ";";
  s += "}";
  lastSettings_ = s;
  return s;
}
