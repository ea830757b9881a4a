/*
 * Runs the grid control around a CTarnGridViewRange: loading, binding, scrolling, selecting,
 * resizing, printing and the settings string. OnAttached applies settings held back earlier;
 * PrepareBinding readies the columns that BindDefinitions binds and OnBound turns into a view, and
 * OnResults takes in rows. Until OnBound view_ is null, so the handlers test it. Screen output
 * goes through the image pixels_: changes mark dirty_, and Paint redraws that region and copies
 * the image to the window. Line scrolling and the drag line alter the image directly. Printing
 * borrows the same view and puts its state back.
 */
#include "tarngrid_ctrl.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "grid_cursors.h"
#include "grid_expr_check.h"
#include "grid_row_text.h"
#include "grid_sort_text.h"
#include "tarnctl/error_log.h"
#include "tarnctl/font_struct.h"
#include "tarnctl/settings_frame.h"
#include "tsl/cfg.h"
#include "vzk/ole/property_frame.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/def_paths.h"
#include "vzkmon/default_font.h"

using tarnctl::CtlDispid;
using tarnctl::CtlKind;
using tarnctl::CtlMember;
using vzk::ole::kOleOk;
using vzk::ole::Variant;

namespace {

constexpr const char* kSettingsKey = "CFGCTL_GRID_STRUCT";
constexpr size_t kValueWidth = 1023;
constexpr size_t kWidthWidth = 127;

std::string TrimBlanks(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Failure reads as 0: a file that does not open, or a value that does not come back as exactly 4
// bytes. For both switches read this way 0 means not disabled.
long ReadControlLong(const std::string& cfgFile, const std::string& path, const char* name) {
  HCFG h = TSL_CfgOpen(cfgFile.c_str(), 0);
  if (TSL_CfgBadHandle(h)) return 0;
  int32_t v = 0;
  const long rc = TSL_CfgRead(h, path.c_str(), name, T_LONG, 4, nullptr, &v, nullptr);
  TSL_CfgClose(h);
  return rc == 4 ? v : 0;
}

}  // namespace

// ---- the window

CTarnGridArea::CTarnGridArea(QWidget* parent, CTarngridCtrl* ctrl) : QAbstractScrollArea(parent), ctrl_(ctrl) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // Paint covers the requested rectangle from its own image, so Qt need not clear it first. Mouse
  // tracking delivers moves without a pressed button, which the cursor changes over edges and
  // headings depend on.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setMouseTracking(true);
  // The bars' requests as scroll messages; a dragged thumb is followed when it is let go.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    const bool vertical = bar == verticalScrollBar();
    // Qt emits actionTriggered with the slider position already moved but the value not yet set.
    // The grid decides where it really goes, and writing that row or column back here makes the
    // bar take it instead of its own step. A dragged thumb is left where the mouse holds it.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
      GridScrollCode code;
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = GridScrollCode::kLineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: code = GridScrollCode::kLineDown; break;
        case QAbstractSlider::SliderPageStepSub: code = GridScrollCode::kPageUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = GridScrollCode::kPageDown; break;
        case QAbstractSlider::SliderToMinimum: code = GridScrollCode::kTop; break;
        case QAbstractSlider::SliderToMaximum: code = GridScrollCode::kBottom; break;
        case QAbstractSlider::SliderMove: code = GridScrollCode::kThumbTrack; break;
        default: return;
      }
      ctrl_->OnScrollMessage(vertical, code, bar->sliderPosition());
      if (code != GridScrollCode::kThumbTrack)
        bar->setSliderPosition(vertical ? static_cast<int>(ctrl_->FirstRow()) : ctrl_->FirstColumn());
    });
    connect(bar, &QAbstractSlider::sliderReleased, this,
            [this, vertical] { ctrl_->OnScrollMessage(vertical, GridScrollCode::kEndScroll); });
  }
}

void CTarnGridArea::paintEvent(QPaintEvent* e) { ctrl_->Paint(viewport(), e->rect()); }

void CTarnGridArea::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  ctrl_->FocusChanged(true);
}

void CTarnGridArea::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  ctrl_->FocusChanged(false);
}

void CTarnGridArea::keyPressEvent(QKeyEvent* e) {
  // Keys the grid does not scroll by are left to the base class.
  if (!ctrl_->OnKeyDown(e->key(), e->modifiers())) QAbstractScrollArea::keyPressEvent(e);
}

void CTarnGridArea::mousePressEvent(QMouseEvent* e) {
  // The right button's press is the action menu's, which selects first.
  if (e->button() == Qt::LeftButton) ctrl_->OnLeftDown(e->position().toPoint());
  QAbstractScrollArea::mousePressEvent(e);
}

void CTarnGridArea::mouseMoveEvent(QMouseEvent* e) {
  ctrl_->OnMouseMove(e->position().toPoint());
  QAbstractScrollArea::mouseMoveEvent(e);
}

void CTarnGridArea::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) ctrl_->OnLeftUp(e->position().toPoint());
  QAbstractScrollArea::mouseReleaseEvent(e);
}

void CTarnGridArea::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) ctrl_->OnLeftDoubleClick(e->position().toPoint());
  QAbstractScrollArea::mouseDoubleClickEvent(e);
}

void CTarnGridArea::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // OnSize needs the former viewport size to tell new strips from pixels it can keep, so the size
  // is stored after the call.
  ctrl_->OnSize(viewportSize_, viewport()->size());
  viewportSize_ = viewport()->size();
}

// ---- the control

CTarngridCtrl::CTarngridCtrl()
    : tarnctl::CTarnDisplayCtrl(CtlKind::kGrid),
      headingFont_(vzk::ole::FontObject::Create(tarnctl::StockFont(700))),
      dataFont_(vzk::ole::FontObject::Create(tarnctl::StockFont(400))) {
  SetPropertyPages(tarnctl::CtlListedPages(CtlKind::kGrid));
  AddGridMembers();
  ResetProperties();
}

void CTarngridCtrl::AddGridMembers() {
  vzk::ole::DispatchTable& t = Table();
  AddFontProperty(CtlMember::HeadingFont, &headingFont_, [this] { Repaint(); });
  AddFontProperty(CtlMember::DataFont, &dataFont_, [this] { Repaint(); });
  // Adds a string property backed by a member. The accessors hold a pointer to that member, so the
  // control must stay at one address. With apply given, the setter it calls stores the text
  // itself; without it the text goes straight into the slot. A value that is not a string is
  // refused and changes nothing.
  auto text = [&](CtlMember m, std::string* slot, std::function<void(const std::string&)> apply) {
    t.AddProperty(CtlDispid(CtlKind::kGrid, m), tarnctl::CtlMemberInfo(m).name, vzk::ole::VarType::kString,
                  [slot] { return Variant::String(*slot); },
                  [this, slot, apply](const Variant& v) {
                    const std::string* s = v.AsString();
                    if (s == nullptr) return vzk::ole::kOleTypeMismatch;
                    if (apply) apply(*s);
                    else *slot = *s;
                    SetModified();
                    return kOleOk;
                  });
  };
  text(CtlMember::CurrentSort, &currentSort_, [this](const std::string& s) { SetCurrentSort(s); });
  text(CtlMember::SortFields, &sortFields_, nullptr);
  text(CtlMember::CurrentPostFilter, &currentPostFilter_, [this](const std::string& s) { SetCurrentPostFilter(s); });
  text(CtlMember::PostFilterFields, &postFilterFields_, nullptr);
}

void CTarngridCtrl::DoPropExchange(vzk::ole::PropExchange& px) {
  int32_t version = 0x10000;
  px.Version(version, 0x10000);
  px.Font("HeadingFont", headingFont_, tarnctl::StockFont(700));
  px.Font("DataFont", dataFont_, tarnctl::StockFont(400));
  px.String("CurrentSort", currentSort_, "");
  // On the first exchange the default font replaces what the two Font calls just exchanged.
  // firstExchange_ is cleared after that has worked, so a failure is tried again at the next
  // exchange.
  if (firstExchange_ && !ApplyDefaultFont()) return;
  firstExchange_ = false;
}

// A new grid takes the console's default font for both fonts, the heading in bold.
bool CTarngridCtrl::ApplyDefaultFont() {
  CTarnCDefaultFont def;
  // Having no default font to load is not a failure: both fonts stay as they are.
  if (!def.Load()) return true;
  const struct {
    vzk::ole::FontObject* font;
    const char* name;
    int16_t weight;
  } fonts[] = {{headingFont_.get(), "Heading", 700}, {dataFont_.get(), "Data", static_cast<int16_t>(def.GetWeight())}};
  for (const auto& f : fonts) {
    // The chain stops at the first setter that fails and names it; what was set before it stays
    // set. The point size is widened to 64 bits before the multiplication, so the product is not
    // cut to an int.
    const char* failed = !f.font->SetName(def.GetFaceName())                                       ? "NAME"
                         : !f.font->SetSize(int64_t{def.GetPointSize()} * vzk::ole::kFontSizeUnit) ? "SIZE"
                         : !f.font->SetWeight(f.weight)                                            ? "WEIGHT"
                         : !f.font->SetItalic(def.GetItalic() != 0)                                ? "ITALIC"
                         : !f.font->SetUnderline(def.GetUnderline() != 0)                          ? "UNDERLINE"
                         : !f.font->SetStrikethrough(def.GetStrikeout() != 0)                      ? "STRIKETHROUGH"
                                                                                                   : nullptr;
    if (failed != nullptr) {
      ShowMessage(std::string("Failed to set ") + f.name + " Font " + failed + "!");
      return false;
    }
  }
  return true;
}

QFont CTarngridCtrl::HeadingQFont() const { return vzk::ole::ToQFont(*headingFont_); }
QFont CTarngridCtrl::DataQFont() const { return vzk::ole::ToQFont(*dataFont_); }

int CTarngridCtrl::LoadDefinition() {
  const CTarnCEntity* entity = Entity();
  if (entity == nullptr || !def_.Load(CfgFileName(), *entity, WindowID(), Version(), CtlID())) return 0;
  // Both flags are kept for later: OnLeftDoubleClick tests hasDefaultAction_ and can then use
  // GetRowDef without a null check, and OnResults tests autoScale_.
  hasDefaultAction_ = def_.GetRowDef() != nullptr && def_.GetRowDef()->GetDefaultAction() != nullptr;
  autoScale_ = def_.HasAutoScaleColumn() != 0;
  return 1;
}

QWidget* CTarngridCtrl::MakeWindow(QWidget* parent) {
  // The switches are read before the window is created because the bar policy depends on one of
  // them; the other waits until OnBound hides the row headings.
  if (const CTarnCEntity* e = Entity()) {
    const std::string path = CTarnControlPath(*e, WindowID(), Version(), CtlID());
    disableScrollBars_ = ReadControlLong(CfgFileName(), path, "DisableScrollBars");
    disableHdgsRow_ = ReadControlLong(CfgFileName(), path, "DisableHdgsRow");
  }
  auto* w = new GridWindow(parent, this);
  const Qt::ScrollBarPolicy policy = disableScrollBars_ != 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  w->setVerticalScrollBarPolicy(policy);
  w->setHorizontalScrollBarPolicy(policy);
  return w;
}

void CTarngridCtrl::OnAttached(QWidget*) {
  // Values that SetCtlStruct parked take effect here; empty text and -1 mean that the settings
  // held none. The heights have to be in def_ before OnBound builds the view from it.
  if (!pendingPostFilter_.empty()) SetCurrentPostFilter(pendingPostFilter_);
  if (!pendingSort_.empty()) SetCurrentSort(pendingSort_);
  if (pendingHdgHeight_ != -1) def_.SetHdgHeight(pendingHdgHeight_);
  if (pendingDataHeight_ != -1) def_.SetDataHeight(pendingDataHeight_);
  ApplyPendingWidths();
  TDATA_ReserveInstances(DataObject(), def_.GetNumberIntervals(), 1);
  scroll_.SetFirstRow(0);
  scroll_.SetFirstColumn(0);
}

void CTarngridCtrl::ApplyPendingWidths() {
  CTarnCColDefArray* cols = def_.GetColDefArray();
  if (cols == nullptr) return;
  // Widths go by position: three widths for five columns set the first three, and surplus widths
  // are ignored.
  const size_t n = std::min(static_cast<size_t>(cols->GetCount()), pendingWidths_.size());
  for (size_t i = 0; i < n; ++i) {
    CTarnCColDef* c = cols->GetAt(static_cast<int>(i));
    if (c == nullptr) return;
    c->SetWidth(pendingWidths_[i]);
  }
}

bool CTarngridCtrl::PrepareBinding(CTarnDataSrc* source) {
  // A dictionary bound again after a failed binding lists its names once.
  sortFields_.clear();
  // Columns A, B and C give "A,B,C". SetCurrentPostFilter checks a filter against this list, so
  // until it is filled a filter is handed on unchecked.
  for (int i = 0; i < source->GetColumnCount(); ++i) {
    if (i > 0) sortFields_ += ",";
    if (const CTarnDataSrcCol* c = source->GetColumns().GetAt(i)) sortFields_ += c->GetName();
  }
  postFilterFields_ = sortFields_;
  CTarnCColDefArray* cols = def_.GetColDefArray();
  if (cols == nullptr) return false;
  // A definition without columns takes them from the source. In that case ApplyPendingWidths found
  // nothing to set in OnAttached, which is why it runs again here.
  if (cols->GetCount() == 0 && cols->BuildFromDataSource(source) <= 0) return false;
  ApplyPendingWidths();
  return true;
}

int CTarngridCtrl::BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) {
  // Relies on PrepareBinding having returned true, which rules out a null column array.
  return def_.GetColDefArray()->BindColDefArray(source, errors);
}

void CTarngridCtrl::OnBound() {
  SetModified();
  const std::string highlight =
      def_.GetRowDef() != nullptr ? TrimBlanks(def_.GetRowDef()->GetHighlightColumnID()) : std::string();
  // The view takes its widths and heights from the definitions at this moment, so the pending ones
  // must be in place by now. A new view has no selection and no key index; OnResults supplies the
  // index.
  view_ = std::make_unique<CTarnGridViewRange>(def_.GetColDefArray(), def_.GetHdgHeight(), def_.GetDataHeight(),
                                               def_.GetDisplayTitle(), def_.GetTitleText());
  if (!highlight.empty()) view_->SetHighlightColumn(highlight);
  if (disableHdgsRow_ != 0) view_->ShowRowHeadings(false);
  view_->SetTitleFocus(hasFocus_);
  scroll_.SetFirstRow(0);
  scroll_.SetFirstColumn(0);
  RecalcScrolling(false);
  Repaint();
  // Rows already there come as a result of their own.
  if (DataObject() != nullptr && TDATA_GetRowCount(DataObject(), 0) > 0)
    vzk::ui::PostMessage(Window(), tarnctl::kMsgDataReady, reinterpret_cast<intptr_t>(DataObject()), 2);
}

// Loads the new rows, rescales, indexes their keys and recomputes scrolling, in that order, since
// the later steps read the loaded rows. The selection lives in the view as a key, so it reappears
// on the row that now carries it. A failed load or scaling drops the data source and returns 0.
intptr_t CTarngridCtrl::OnResults(long) {
  CTarnDataSrc* src = DataSource();
  if (src == nullptr) return 1;
  // The view's keys are those of the rows now loaded, or of none once they are gone.
  if (view_ != nullptr) view_->IndexKeys(nullptr);
  if (!src->LoadRows(DataObject())) {
    Beep();
    DropDataSource();
    Repaint();
    return 0;
  }
  if (autoScale_ && def_.GetColDefArray()->AutoScaleColDefArray(src, &Errors()) < 0) {
    CTarnRecordError(&Errors(), "CTARNGridCtrl::OnNotifyDataReady", "AutoScaleColDefArray failed!");
    if (LogEnabled() && Errors().GetCount() > 0) tarnctl::WriteErrorsToLog(Errors(), LogFile());
    DropDataSource();
    ShowErrors();
    Errors().RemoveAll();
    Repaint();
    return 0;
  }
  if (view_ != nullptr) view_->IndexKeys(src);
  RecalcScrolling(false);
  offscreen_ = true;
  Repaint();
  return 1;
}

QAbstractScrollArea* CTarngridCtrl::Area() const { return qobject_cast<QAbstractScrollArea*>(Window()); }

QRect CTarngridCtrl::Client() const {
  QAbstractScrollArea* area = Area();
  // An empty rectangle stands for having no window, and Invalidate ignores it.
  return area != nullptr ? area->viewport()->rect() : QRect();
}

void CTarngridCtrl::RecalcScrolling(bool reset) {
  if (reset) {
    scroll_.Reset();
    return;
  }
  QAbstractScrollArea* area = Area();
  if (area == nullptr || view_ == nullptr || DataSource() == nullptr) return;
  const QRect client = Client();
  const long n = RowCount();
  scroll_.Recalc(view_.get(), client, n);
  // The return comes after scroll_.Recalc because keys scroll the grid even when its bars are off.
  if (disableScrollBars_ != 0) return;
  // The ranges are the whole grid; a bar shows only while part of the grid is out of view.
  const bool rowsHidden = FirstRow() > 0 || view_->DataAreaRect().top() + n * view_->RowPitch() > client.bottom() + 1;
  // Both edges here are inclusive and compare directly. The row sum above is the first y past the
  // last row, hence its + 1: 34 + 20 * 17 = 374 still fits a client whose bottom is 373.
  const bool columnsHidden = FirstColumn() > 0 || view_->DataAreaRect().right() > client.right();
  for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
    const bool vertical = bar == area->verticalScrollBar();
    // Blocked signals keep these updates from being reported as changes of the bar.
    const QSignalBlocker quiet(bar);
    bar->setRange(vertical ? static_cast<int>(scroll_.VertMin()) : scroll_.HorzMin(),
                  vertical ? static_cast<int>(scroll_.VertMax()) : scroll_.HorzMax());
    // Page targets come from scroll_, so the bar's own page step does not decide how far a page
    // goes.
    bar->setPageStep(1);
    // While the thumb is dragged its value is left alone, or a refresh would pull it from under
    // the mouse.
    if (!scroll_.ThumbTracking()) bar->setValue(vertical ? static_cast<int>(FirstRow()) : FirstColumn());
  }
  // A bar that appears or goes changes the viewport's size, which can lead through OnSize into a
  // nested RecalcScrolling.
  area->setVerticalScrollBarPolicy(rowsHidden ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(columnsHidden ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void CTarngridCtrl::Invalidate(const QRect& r) {
  QAbstractScrollArea* area = Area();
  if (area == nullptr || r.isEmpty()) return;
  // Both halves are needed: dirty_ tells Paint what to redraw in the image, and update() gets
  // Paint called. With update() alone the old pixels would be shown again.
  dirty_ += r;
  area->viewport()->update(r);
}

QRegion CTarngridCtrl::TakeDrawn() {
  // Paint collects the regions it drew; taking them empties the collection, so a region is handed
  // out once.
  const QRegion r = drawn_;
  drawn_ = QRegion();
  return r;
}

void CTarngridCtrl::OnScrollMessage(bool vertical, GridScrollCode code, int pos) {
  OnClick();
  if (view_ == nullptr || DataSource() == nullptr || Area() == nullptr) return;
  const QRect client = Client();
  const GridScrollStep step = scroll_.Scroll(view_.get(), client, RowCount(), vertical, code, pos);
  if (step.kind == GridScrollStep::kNone) return;
  RecalcScrolling(false);
  if (step.kind == GridScrollStep::kLine) {
    ScrollPixels(step.dx, step.dy);
    return;
  }
  // A page, edge or thumb step draws the scrolled part again: the data area with the heading
  // row or with the row headings, never the title.
  const QRect& with = vertical ? view_->RowHdgColRect() : view_->HdgRowRect();
  Invalidate(QRect(QPoint(with.left(), with.top()), client.bottomRight()).intersected(client));
}

// Shifts the scrolled part inside pixels_ and marks the strip this uncovers. With part spanning x
// 6 to 305 and dx -50, from is 56 to 305, it lands on 6 to 255, and 256 to 305 has to be drawn. If
// the image does not match the client in size, the whole client is redrawn.
void CTarngridCtrl::ScrollPixels(int dx, int dy) {
  QAbstractScrollArea* area = Area();
  const QRect client = Client();
  const QRect& with = dx != 0 ? view_->HdgRowRect() : view_->RowHdgColRect();
  const QRect part = QRect(QPoint(with.left(), with.top()), client.bottomRight()).intersected(client);
  if (pixels_.size() != client.size() || part.isEmpty()) {
    Invalidate(client);
    return;
  }
  const QRect from = part.translated(-dx, -dy).intersected(part);
  QRect uncovered;
  if (dx < 0) uncovered = QRect(QPoint(part.right() + dx + 1, part.top()), part.bottomRight());
  else if (dx > 0) uncovered = QRect(part.topLeft(), QPoint(part.left() + dx - 1, part.bottom()));
  else if (dy < 0) uncovered = QRect(QPoint(part.left(), part.bottom() + dy + 1), part.bottomRight());
  else if (dy > 0) uncovered = QRect(part.topLeft(), QPoint(part.right(), part.top() + dy - 1));
  uncovered = uncovered.intersected(part);
  if (!from.isEmpty()) {
    // A separate copy is taken because source and target overlap within one image.
    const QImage moved = pixels_.copy(from);
    QPainter p(&pixels_);
    p.drawImage(from.translated(dx, dy).topLeft(), moved);
  }
  if (uncovered.isEmpty()) {
    vzk::ui::MessageBox(Window(), "IsRectEmpty()", "ERROR", vzk::ui::kMbOk);
    area->viewport()->update(part);
    return;
  }
  // Just the strip is marked for drawing, yet the whole part is updated, since the shifted pixels
  // have to reach the window too.
  dirty_ += uncovered.adjusted(0, 0, 1, 1).intersected(client);
  area->viewport()->update(part);
}

bool CTarngridCtrl::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  bool vertical = true;
  GridScrollCode code;
  if (!GridKeyScroll(key, (modifiers & Qt::ControlModifier) != 0, &vertical, &code)) return false;
  OnScrollMessage(vertical, code);
  return true;
}

void CTarngridCtrl::OnSize(QSize old, QSize now) {
  // The pixels already shown stay; only the strips the window grew by are drawn.
  QImage grown(now, QImage::Format_RGB32);
  grown.fill(Qt::white);
  QRegion fresh(QRect(QPoint(0, 0), now));
  // Without former pixels or a former size the whole area counts as fresh. Growing from 300 to 340
  // wide adds a strip from x 300 on, and the title.
  if (!pixels_.isNull() && old.isValid()) {
    QPainter p(&grown);
    p.drawImage(0, 0, pixels_);
    fresh = QRegion();
    if (now.width() > old.width()) fresh += QRect(QPoint(old.width(), 0), QPoint(now.width(), old.height()));
    if (now.height() > old.height()) fresh += QRect(QPoint(0, old.height()), QPoint(now.width(), now.height()));
    // The title is centred on the width: it is written again when that changes.
    if (view_ != nullptr && now.width() != old.width()) fresh += view_->TitleRect().intersected(QRect(QPoint(0, 0), now));
  }
  // The image takes the new size here; otherwise Paint would see a mismatch, replace it and draw
  // everything.
  pixels_ = grown;
  dirty_ = dirty_.intersected(QRect(QPoint(0, 0), now)) + fresh;
  if (QAbstractScrollArea* area = Area()) area->viewport()->update(fresh);
  RecalcScrolling(false);
}

// Records the hit with its row key for HitRow, then moves the selection: a row heading selects its
// row, a column heading its column, and either drops the other kind. The fallthroughs send a
// heading hit without a row or column to the default case, which clears both, as a click on a data
// cell does. The corner, or a grid without rows, leaves the selection as it is.
void CTarngridCtrl::SelectAt(QPoint p) {
  if (view_ == nullptr) return;
  const CTarnDataSrc* src = DataSource();
  lastHit_ = view_->HitTestCell(Client(), p, RowCount(), FirstRow(), FirstColumn());
  hitKey_.clear();
  if (src != nullptr && lastHit_.row >= 0) src->GetRowKey(lastHit_.row, hitKey_);
  if (src == nullptr || RowCount() == 0) return;
  QRect repaint;
  switch (lastHit_.kind) {
    case CTarnGridViewRange::kHitCorner:
      return;
    case CTarnGridViewRange::kHitRowHdg:
      if (lastHit_.row >= 0) {
        repaint = view_->SelectColumn(-1, false).united(view_->SelectRow(FirstRow(), hitKey_, true));
        break;
      }
      [[fallthrough]];
    case CTarnGridViewRange::kHitColumnHdg:
      if (lastHit_.kind == CTarnGridViewRange::kHitColumnHdg && lastHit_.column >= 0) {
        repaint = view_->SelectRow(FirstRow(), "", false).united(view_->SelectColumn(lastHit_.column, true));
        break;
      }
      [[fallthrough]];
    default:
      repaint = view_->SelectColumn(-1, false).united(view_->SelectRow(FirstRow(), "", false));
  }
  Invalidate(repaint.intersected(Client()));
}

long CTarngridCtrl::HitRow() const {
  if (view_ == nullptr || lastHit_.row < 0) return -1;
  // A refresh while the menu was open may have moved the row: its key finds it again.
  if (!hitKey_.empty()) return view_->RowOfKey(hitKey_);
  // A row without a key can be found by position alone, as long as that position still exists.
  return lastHit_.row < RowCount() ? lastHit_.row : -1;
}

void CTarngridCtrl::ShowActionMenu(QPoint globalPos) {
  QAbstractScrollArea* area = Area();
  if (area == nullptr || DataSource() == nullptr) return;
  SelectAt(area->viewport()->mapFromGlobal(globalPos));
  std::vector<CTarnCActionDef*> rowActions;
  const long row = HitRow();
  if (row >= 0 && def_.GetRowDef() != nullptr) {
    CTarnCActionDefArray* a = def_.GetRowDef()->GetActionDefArray();
    for (int i = 0; a != nullptr && i < a->GetCount(); ++i) rowActions.push_back(a->GetAt(i));
  }
  // The callback holds copies of row and key, so a later click, which overwrites hitKey_, does not
  // change what this menu refers to.
  const std::string key = hitKey_;
  TrackActionMenu(globalPos, rowActions, [this, row, key](const std::string& text) {
    return GridRowText(text, DataSource(), row, key);
  });
}

bool CTarngridCtrl::ProcedureRowKey(std::string* key) {
  if (HitRow() < 0) return false;
  *key = hitKey_;
  // Just the copy handed out is upper-cased; hitKey_ keeps its case, because RowOfKey compares
  // exactly.
  for (char& c : *key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return true;
}

bool CTarngridCtrl::ProcedurePlaceholder(const std::string& name, std::string* value) {
  return GridRowValue(DataSource(), HitRow(), name, value);
}

void CTarngridCtrl::OnLeftDoubleClick(QPoint p) {
  if (view_ == nullptr) return;
  // A double click on a shown title fires its event and goes no further. Elsewhere the hit is
  // recorded, and on a row heading or data cell that has a row the default action runs those of
  // its procedures whose type is CREATEWINDOW.
  if (def_.GetDisplayTitle() != 0 && view_->TitleRect().contains(p)) {
    FireEvent(tarnctl::kEventMinMax);
    return;
  }
  const CTarnDataSrc* src = DataSource();
  lastHit_ = view_->HitTestCell(Client(), p, RowCount(), FirstRow(), FirstColumn());
  hitKey_.clear();
  if (src != nullptr && lastHit_.row >= 0) src->GetRowKey(lastHit_.row, hitKey_);
  if (!hasDefaultAction_ || src == nullptr || lastHit_.row < 0) return;
  if (lastHit_.kind != CTarnGridViewRange::kHitRowHdg && lastHit_.kind != CTarnGridViewRange::kHitData) return;
  const CTarnCActionDef* action = def_.GetRowDef()->GetDefaultAction();
  if (action == nullptr) return;
  const std::vector<std::string> names = action->GetProcedureNames();
  for (const std::string& name : names) {
    const CTarnCProcedureDef* proc = def_.FindProcedureDef(name);
    if (proc != nullptr && proc->GetType() == "CREATEWINDOW") RunProcedure(*proc);
  }
}

// ---- resizing

void CTarngridCtrl::SetCursorAt(QPoint p) {
  QAbstractScrollArea* area = Area();
  if (area == nullptr || view_ == nullptr) return;
  const CTarnGridViewRange::ResizeHit hit = view_->HitTestResize(Client(), p, RowCount(), FirstRow(), FirstColumn());
  const int previous = resize_.code;
  resize_.code = hit.code;
  if (hit.code != 0) {
    // Within one zone the cursor stays as it was set on entering, so repeated moves cost nothing.
    if (hit.code == previous) return;
    const int id = hit.code == 1 || hit.code == 5 ? kCursorSplitV : hit.code == 4 ? kCursorSolidH : kCursorSplitH;
    resize_.cursor = id;
    area->viewport()->setCursor(GridCursor(id));
    return;
  }
  const int kind = view_->HitTestCell(Client(), p, RowCount(), FirstRow(), FirstColumn()).kind;
  const int id = kind == CTarnGridViewRange::kHitCorner      ? kCursorAll
                 : kind == CTarnGridViewRange::kHitColumnHdg ? kCursorColumn
                 : kind == CTarnGridViewRange::kHitRowHdg    ? kCursorRow
                                                             : 0;
  resize_.cursor = id;
  area->viewport()->setCursor(GridCursor(id));
}

// XOR with white inverts the pixels, and a second call over the same line restores them: 0x102030
// becomes 0xEFDFCF and then 0x102030 again. Calls therefore come in pairs with track unchanged
// between them, and lineShown tells whether an erasing call is due.
void CTarngridCtrl::ToggleTrackingLine() {
  const QRect client = Client();
  if (pixels_.size() != client.size()) return;
  const QRect& t = resize_.hit.track;
  const bool rows = resize_.hit.code == 1 || resize_.hit.code == 5;
  const QRect line = rows ? QRect(client.left(), t.bottom() + 1, client.width(), 1)
                          : QRect(t.right() + 1, client.top(), 1, client.height());
  {
    QPainter p(&pixels_);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(line, Qt::white);
  }
  resize_.lineShown = !resize_.lineShown;
  if (QAbstractScrollArea* area = Area()) area->viewport()->update(line);
}

// Moves the edge of the copied track; the cells follow at release. offset is the distance from the
// edge to the press, so a grip beside the edge does not make it jump. Pressed at 183 on a column
// from 100 with its edge at 180, offset is 3; a move to 203 puts the edge at 200, and a move to 90
// holds it at the limit of 100, a width of 0.
void CTarngridCtrl::MoveEdge(QPoint p) {
  QRect& t = resize_.hit.track;
  const bool rows = resize_.hit.code == 1 || resize_.hit.code == 5;
  const int at = rows ? p.y() : p.x();
  int edge = rows ? t.bottom() + 1 : t.right() + 1;
  if (resize_.hit.limit < at - resize_.offset) {
    edge += at - resize_.last;
    resize_.last = at;
  } else {
    edge = resize_.hit.limit;
    resize_.last = resize_.hit.limit;
  }
  edge = std::max(edge, resize_.hit.limit);
  if (rows) t.setBottom(edge - 1);
  else t.setRight(edge - 1);
}

void CTarngridCtrl::OnMouseMove(QPoint p) {
  if (!resize_.tracking) {
    SetCursorAt(p);
    return;
  }
  // Erase, move, draw: ToggleTrackingLine works out the line from track, so moving first would
  // leave the old line behind. Outside the client no line is drawn, while the edge goes on
  // following.
  if (resize_.lineShown) ToggleTrackingLine();
  MoveEdge(p);
  if (CTarnGridViewRange::PointWithinResizeAxis(resize_.hit.code, Client(), p)) ToggleTrackingLine();
}

void CTarngridCtrl::OnLeftDown(QPoint p) {
  if (view_ != nullptr && !resize_.tracking) {
    // Edges take precedence over selection: a press in a resize zone starts a drag and selects
    // nothing.
    const CTarnGridViewRange::ResizeHit hit = view_->HitTestResize(Client(), p, RowCount(), FirstRow(), FirstColumn());
    if (hit.code != 0) {
      resize_.hit = hit;
      resize_.code = hit.code;
      resize_.tracking = true;
      const bool rows = hit.code == 1 || hit.code == 5;
      resize_.last = rows ? p.y() : p.x();
      resize_.offset = rows ? p.y() - (hit.track.bottom() + 1) : p.x() - (hit.track.right() + 1);
      resize_.lineShown = false;
      // The data source and the view stay as they are until the drag ends.
      HoldNotifications(true);
      ToggleTrackingLine();
      return;
    }
  }
  SelectAt(p);
}

// Released outside the client along the drag axis, the drag is dropped and the sizes stay.
// HoldNotifications(false) pairs with the call in OnLeftDown and has to run in either case.
// resize_ is reset before SetCursorAt, which compares with the former code and would otherwise
// keep the drag cursor.
void CTarngridCtrl::OnLeftUp(QPoint p) {
  if (!resize_.tracking) return;
  if (resize_.lineShown) ToggleTrackingLine();
  if (view_ != nullptr && CTarnGridViewRange::PointWithinResizeAxis(resize_.hit.code, Client(), p)) {
    view_->ApplyResize(resize_.hit.code, resize_.hit.track, resize_.hit.index, FirstColumn());
    RecalcScrolling(false);
    SetModified();
    Invalidate(Client());
  }
  resize_ = Resize{};
  HoldNotifications(false);
  SetCursorAt(p);
}

bool CTarngridCtrl::SelectRowByKey(const std::string& key) {
  if (view_ == nullptr) return false;
  view_->SelectRow(FirstRow(), key, true);
  Repaint();
  // SelectRow drops an unknown key, so the comparison tells whether the row was found. An empty
  // key clears the selection and gives true.
  return view_->SelectedRowKey() == key;
}

void CTarngridCtrl::FocusChanged(bool focus) {
  // Stored here as well because focus can arrive before there is a view; OnBound passes it on.
  hasFocus_ = focus;
  if (view_ == nullptr) return;
  view_->SetTitleFocus(focus);
  Invalidate(view_->TitleRect().intersected(Client()));
}

void CTarngridCtrl::MinimizeMaximize() { Repaint(); }

void CTarngridCtrl::Repaint() { Invalidate(Client()); }

// Shared by Paint and PrintCtl; printing_ and rowsPerPage_ decide which rows and marks appear. The
// view draws from the origin, so bounds that start elsewhere are translated first. Without a data
// source a waiting text takes the place of the grid.
void CTarngridCtrl::DrawControl(QPainter* dc, const QRect& bounds, const QRect& clip, int depth) {
  dc->save();
  if (bounds.topLeft() != QPoint(0, 0)) dc->translate(-bounds.left(), -bounds.top());
  const QFont hdg = HeadingQFont();
  const QFont data = DataQFont();
  const CTarnDataSrc* src = DataSource();
  if (src == nullptr) {
    dc->fillRect(bounds, Qt::white);
    dc->setFont(data);
    dc->setPen(Qt::black);
    dc->drawText(QRect(10, 10, std::max(1, bounds.width()), std::max(1, bounds.height())),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("Waiting..."));
  } else if (!clip.isEmpty() && view_ != nullptr) {
    view_->Draw(dc, bounds, clip, hdg, data, src, src->GetRowCount(), FirstRow(), FirstColumn(), printing_,
                rowsPerPage_, depth);
    if (def_.GetDisplayBorder() != 0) {
      dc->setPen(QPen(Qt::black, 0));
      dc->drawLine(bounds.width() - 1, 1, bounds.width() - 1, bounds.height() - 2);
    }
  }
  offscreen_ = false;
  dc->restore();
}

void CTarngridCtrl::Paint(QWidget* viewport, const QRect& invalid) {
  // The window's pixels are kept: a paint draws what was marked (or all, for new pixels) and
  // shows the rest as it stands. The highlight reads back what lies under it, which an image
  // allows.
  if (pixels_.size() != viewport->size()) {
    pixels_ = QImage(viewport->size(), QImage::Format_RGB32);
    dirty_ = QRegion(viewport->rect());
  }
  // dirty_ is emptied before the drawing, so that a region marked meanwhile is kept for the next
  // paint.
  const QRegion todo = dirty_.intersected(viewport->rect());
  dirty_ = QRegion();
  if (!todo.isEmpty()) {
    QPainter p(&pixels_);
    p.setClipRegion(todo);
    // The fill names the bounding rectangle, but the clip region limits it to the marked parts;
    // pixels between them stay.
    p.fillRect(todo.boundingRect(), Qt::white);
    DrawControl(&p, QRect(QPoint(0, 0), viewport->size()), todo.boundingRect());
    drawn_ += todo;
  }
  QPainter w(viewport);
  w.drawImage(invalid.topLeft(), pixels_, invalid);
  // A region drawn now that lies outside this paint is shown by its own.
  const QRegion outside = todo.subtracted(invalid);
  if (!outside.isEmpty()) viewport->update(outside);
}

// ---- sort and post filter

void CTarngridCtrl::SetCurrentSort(const std::string& text) {
  // The text is kept as given even when it is faulty, so the property and the settings string
  // return what was set; the sort itself uses the keys that could be read.
  currentSort_ = text;
  bool faulty = false;
  const std::vector<GridSortKey> keys = ReadGridSort(text, &faulty);
  if (faulty) {
    // Only what follows the format sorts; the rest is left out and said so in the log.
    CTarnRecordError(&Errors(), "CTARNGridCtrl::SetCurrentSort",
                     "CurrentSort \"" + text + "\" is not well formed; read as \"" + WriteGridSort(keys) + "\"");
    if (LogEnabled()) tarnctl::WriteErrorsToLog(Errors(), LogFile());
    Errors().RemoveAll();
  }
  // The record holds the number of keys, then column and direction for each, then zeros: two keys
  // fill slots 0 to 4. Its size is fixed, so the loop relies on ReadGridSort giving at most
  // kMaxSortKeys keys.
  sortRecord_.assign(1 + 2 * kMaxSortKeys, 0);
  sortRecord_[0] = static_cast<int32_t>(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    sortRecord_[1 + 2 * i] = static_cast<int32_t>(keys[i].column);
    sortRecord_[2 + 2 * i] = static_cast<int32_t>(keys[i].direction);
  }
  if (DataObject() != nullptr) TDATA_SetSortKeys(DataObject(), sortRecord_.data(), 1);
  SetModified();
}

void CTarngridCtrl::SetCurrentPostFilter(const std::string& text) {
  bool refused = false;
  if (!postFilterFields_.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos) {
    std::string message;
    if (GridExprCheck(text, &postFilterFields_, &message) != 0) {
      refused = true;
      vzk::ui::MessageBox(Window(), message.empty() ? "Filter will be ignored!" : "Filter will be ignored: " + message,
                          "Filter Syntax Error", vzk::ui::kMbOk);
    }
  }
  // A refused text is kept too, so the property still shows it, while the data object gets an
  // empty filter.
  currentPostFilter_ = text;
  // A refused filter is ignored as the message says: the rows are shown unfiltered.
  filterHandedOver_ = refused ? std::string() : text;
  if (DataObject() != nullptr) TDATA_SetPostFilter(DataObject(), filterHandedOver_.c_str(), 1);
  SetModified();
}

// ---- settings string

bool CTarngridCtrl::Fail(const std::string& what) {
  // Returning false lets a caller report and leave in a single return statement.
  tarnctl::ShowSettingsMessage(Window(), tarnctl::ParseFailure(kSettingsKey, what));
  return false;
}

// Fonts take effect at once; filter, sort, heights and widths are parked until OnAttached. Values
// parked by an earlier call are cleared first. An error part way returns false but leaves what was
// taken before it, fonts included. Empty text is valid and leaves nothing parked.
bool CTarngridCtrl::SetCtlStruct(const std::string& text) {
  lastSettings_ = text;
  pendingPostFilter_.clear();
  pendingSort_.clear();
  pendingHdgHeight_ = pendingDataHeight_ = -1;
  pendingWidths_.clear();
  if (text.empty()) return true;
  const tarnctl::SettingsList list(text, kValueWidth);
  if (!list.ok()) {
    tarnctl::ShowSettingsMessage(Window(), tarnctl::ParseFailure(kSettingsKey));
    return false;
  }
  if (!tarnctl::CheckSettingsFrame(list, kSettingsKey, CtlID(), "GRID", Window())) return false;
  std::string v;
  auto value = [&](const char* key) { return list.Value(key, 0, &v); };
  const struct {
    const char* key;
    vzk::ole::FontObject* font;
  } fonts[] = {{"CFGCTL_GRID_FONTHDG", headingFont_.get()}, {"CFGCTL_GRID_FONTDATA", dataFont_.get()}};
  for (const auto& f : fonts) {
    // A missing key is accepted and changes nothing; a key that is there but yields no value is an
    // error. The blocks below follow the same rule.
    if (!list.Has(f.key)) continue;
    if (!value(f.key)) return Fail(std::string(f.key) + " value not found!");
    if (!tarnctl::SetFontStruct(f.font, v, Window())) return Fail(std::string(f.key) + " error!");
  }
  if (list.Has("CFGCTL_GRID_POSTFILTER")) {
    if (!value("CFGCTL_GRID_POSTFILTER")) return Fail("CFGCTL_GRID_POSTFILTER value not found!");
    pendingPostFilter_ = v;
  }
  if (list.Has("CFGCTL_GRID_SORT")) {
    if (!value("CFGCTL_GRID_SORT")) return Fail("CFGCTL_GRID_SORT value not found!");
    pendingSort_ = v;
  }
  if (list.Has("CFGCTL_GRID_HDGHEIGHT")) {
    if (!value("CFGCTL_GRID_HDGHEIGHT")) return Fail("CFGCTL_GRID_HDGHEIGHT value not found!");
    pendingHdgHeight_ = std::atol(v.c_str());
  }
  if (list.Has("CFGCTL_GRID_DATAHEIGHT")) {
    if (!value("CFGCTL_GRID_DATAHEIGHT")) return Fail("CFGCTL_GRID_DATAHEIGHT value not found!");
    pendingDataHeight_ = std::atol(v.c_str());
  }
  if (list.Has("CFGCTL_GRID_LIST_COLUMN_STRUCT")) {
    if (!value("CFGCTL_GRID_LIST_COLUMN_STRUCT")) return Fail("CFGCTL_GRID_LIST_COLUMN_STRUCT value not found!");
    // The value is itself a list such as col=80;col=120, parsed a second time and read by
    // position, so these widths go to columns 0 and 1.
    const tarnctl::SettingsList widths(v, kWidthWidth);
    if (!widths.ok()) {
      tarnctl::ShowSettingsMessage(Window(), "Failed to parse CFGCTL_GRID_STRUCT \\ CFGCTL_GRID_LIST_COLUMN_STRUCT!");
      return false;
    }
    const long n = TSL_ParmGetParmCount(widths.get());
    for (long i = 0; i < n; ++i) {
      // One byte more than the widest value, for the closing zero.
      char w[kWidthWidth + 1] = {};
      if (TSL_ParmGetValByIdx(widths.get(), i, 0, w, sizeof w) < 0)
        return Fail("CFGCTL_GRID_LIST_COLUMN_STRUCT value not found!");
      pendingWidths_.push_back(std::atol(w));
    }
  }
  return true;
}

// Writes the keys that SetCtlStruct reads. Heights and widths come from the view rather than the
// definition, so sizes dragged by the user are kept; without a view they are left out.
std::string CTarngridCtrl::GetCtlStruct() {
  std::string s = tarnctl::SettingsHead(kSettingsKey, CtlID(), "GRID") + ";";
  std::string fs;
  if (tarnctl::GetFontStruct(headingFont_.get(), &fs)) s += "CFGCTL_GRID_FONTHDG=" + fs + ";";
  if (tarnctl::GetFontStruct(dataFont_.get(), &fs)) s += "CFGCTL_GRID_FONTDATA=" + fs + ";";
  if (!currentPostFilter_.empty()) s += "CFGCTL_GRID_POSTFILTER={" + currentPostFilter_ + "};";
  if (!currentSort_.empty()) s += "CFGCTL_GRID_SORT={" + currentSort_ + "};";
  if (view_ != nullptr) {
    s += "CFGCTL_GRID_HDGHEIGHT=" + std::to_string(view_->HdgHeight()) + ";";
    s += "CFGCTL_GRID_DATAHEIGHT=" + std::to_string(view_->RowPitch()) + ";";
    s += "CFGCTL_GRID_LIST_COLUMN_STRUCT={";
    for (int i = 0; i < view_->ColumnCount(); ++i)
      s += (i == 0 ? "col=" : ";col=") + std::to_string(view_->ColumnWidth(i));
    s += "}";
  }
  s += "}";
  lastSettings_ = s;
  return s;
}

// ---- printing

long CTarngridCtrl::RowsPerPage(QPainter* printer, float headingInches) const {
  // Works in printer pixels. At 600 dpi against a 96 dpi screen the scale is 6.25: a height of
  // 6600 less a half-inch margin (300) and a heading of 20 (125) leaves 6175, and a pitch of 17
  // takes 106.25, so 58 rows fit. The result is at least 1, because PrintCtlPageCount divides by
  // it.
  const QPaintDevice* d = printer->device();
  const double screenDpi = QGuiApplication::primaryScreen() != nullptr
                               ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                               : 96.0;
  const float scale = static_cast<float>(d->logicalDpiY() / screenDpi);
  const long margin = static_cast<long>(d->logicalDpiY() * headingInches);
  const long usable = static_cast<long>(d->height() - (margin + view_->HdgHeight() * scale));
  const long rows = static_cast<long>(usable / (view_->RowPitch() * scale));
  return std::max(1L, rows);
}

// Rounds up: 120 rows at 58 a page give (120 + 57) / 58 = 3 pages. An empty grid still takes one
// page. Having no view, or rows but no device, gives 0.
int32_t CTarngridCtrl::PrintCtlPageCount(intptr_t dc, float headingInches, float) {
  auto* painter = reinterpret_cast<QPainter*>(dc);
  if (view_ == nullptr) return 0;
  const long n = RowCount();
  if (n == 0) return 1;
  if (painter == nullptr || painter->device() == nullptr) return 0;
  const long per = RowsPerPage(painter, headingInches);
  return static_cast<int32_t>((n + per - 1) / per);
}

// Printing uses the live view and scroll state, so first row, first column and the offscreen flag
// are saved, changed for the page and put back at the end. A return added in between would leave
// the window showing the printed page's position.
void CTarngridCtrl::PrintCtl(intptr_t dc, int32_t page, float headingInches, float) {
  auto* painter = reinterpret_cast<QPainter*>(dc);
  if (view_ == nullptr || painter == nullptr || painter->device() == nullptr) return;
  rowsPerPage_ = RowsPerPage(painter, headingInches);
  const bool offscreen = offscreen_;
  const long firstRow = FirstRow();
  const int firstColumn = FirstColumn();
  const bool rowHeadings = view_->RowHeadingsShown();
  offscreen_ = false;
  // Pages count from 1: with 58 rows a page, page 3 starts at row 116.
  scroll_.SetFirstRow(std::max(0L, static_cast<long>(page - 1) * rowsPerPage_));
  scroll_.SetFirstColumn(0);
  // The page starts with column 0 whatever the window shows; the second Layout after the drawing
  // moves the cells back.
  view_->Layout(0);
  printing_ = true;
  const QPaintDevice* d = painter->device();
  const double screenDpi = QGuiApplication::primaryScreen() != nullptr
                               ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                               : 96.0;
  const double scale = d->logicalDpiY() / screenDpi;
  const long margin = static_cast<long>(d->logicalDpiY() * headingInches);
  painter->save();
  QRect bounds;
  if (painter->transform().isIdentity()) {
    // A bare printer: the grid scales itself from the screen's resolution to the printer's.
    painter->scale(scale, scale);
    // Bounds are in grid units, as the painter is scaled already: a page 5100 pixels wide at scale
    // 6.25 is 816 units wide.
    bounds = QRect(0, 0, static_cast<int>(d->width() / scale), static_cast<int>((d->height() - margin) / scale));
  } else {
    // The container mapped the window onto the page below its heading (a monitor window's
    // print): the page's area in that mapping, which scaling again would overflow.
    bounds = painter->transform().inverted().mapRect(
        QRect(0, static_cast<int>(margin), d->width(), d->height() - static_cast<int>(margin)));
    // A top left of 0, 0 keeps DrawControl from translating on top of the container's mapping.
    bounds.moveTopLeft(QPoint(0, 0));
  }
  painter->setClipRect(bounds);
  DrawControl(painter, bounds, bounds);
  painter->restore();
  printing_ = false;
  view_->Layout(firstColumn);
  scroll_.SetFirstRow(firstRow);
  scroll_.SetFirstColumn(firstColumn);
  offscreen_ = offscreen;
  // A grid shown without row headings keeps them hidden after printing.
  view_->ShowRowHeadings(rowHeadings);
}
