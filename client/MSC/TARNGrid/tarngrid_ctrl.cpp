#include "tarngrid_ctrl.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QPaintEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "grid_expr_check.h"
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

vzk::ole::FontDesc GridFont(int16_t weight) {
  vzk::ole::FontDesc d;
  d.face = "Arial";
  d.size = 8 * vzk::ole::kFontSizeUnit;
  d.weight = weight;
  return d;
}

std::string TrimBlanks(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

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
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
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

// ---- the control

CTarngridCtrl::CTarngridCtrl()
    : tarnctl::CTarnDisplayCtrl(CtlKind::kGrid),
      headingFont_(vzk::ole::FontObject::Create(GridFont(700))),
      dataFont_(vzk::ole::FontObject::Create(GridFont(400))) {
  SetPropertyPages(tarnctl::CtlListedPages(CtlKind::kGrid));
  AddGridMembers();
  ResetProperties();
}

void CTarngridCtrl::AddGridMembers() {
  vzk::ole::DispatchTable& t = Table();
  auto font = [&](CtlMember m, std::shared_ptr<vzk::ole::FontObject>* slot) {
    t.AddProperty(CtlDispid(CtlKind::kGrid, m), tarnctl::CtlMemberInfo(m).name, vzk::ole::VarType::kFont,
                  [slot] { return Variant::Font(*slot); },
                  [this, slot](const Variant& v) {
                    std::shared_ptr<vzk::ole::FontObject> f = v.AsFont();
                    if (f == nullptr) return vzk::ole::kOleTypeMismatch;
                    *slot = f;
                    SetModified();
                    Repaint();
                    return kOleOk;
                  });
  };
  font(CtlMember::HeadingFont, &headingFont_);
  font(CtlMember::DataFont, &dataFont_);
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
  px.Font("HeadingFont", headingFont_, GridFont(700));
  px.Font("DataFont", dataFont_, GridFont(400));
  px.String("CurrentSort", currentSort_, "");
  if (firstExchange_ && !ApplyDefaultFont()) return;
  firstExchange_ = false;
}

// A new grid takes the console's default font for both fonts, the heading in bold.
bool CTarngridCtrl::ApplyDefaultFont() {
  CTarnCDefaultFont def;
  if (!def.Load()) return true;
  const struct {
    vzk::ole::FontObject* font;
    const char* name;
    int16_t weight;
  } fonts[] = {{headingFont_.get(), "Heading", 700}, {dataFont_.get(), "Data", static_cast<int16_t>(def.GetWeight())}};
  for (const auto& f : fonts) {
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
  hasDefaultAction_ = def_.GetRowDef() != nullptr && def_.GetRowDef()->GetDefaultAction() != nullptr;
  autoScale_ = def_.HasAutoScaleColumn() != 0;
  return 1;
}

QWidget* CTarngridCtrl::MakeWindow(QWidget* parent) {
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
  if (!pendingPostFilter_.empty()) SetCurrentPostFilter(pendingPostFilter_);
  if (!pendingSort_.empty()) SetCurrentSort(pendingSort_);
  if (pendingHdgHeight_ != -1) def_.SetHdgHeight(pendingHdgHeight_);
  if (pendingDataHeight_ != -1) def_.SetDataHeight(pendingDataHeight_);
  ApplyPendingWidths();
  TDATA_ReserveInstances(DataObject(), def_.GetNumberIntervals(), 1);
  firstRow_ = 0;
  firstColumn_ = 0;
}

void CTarngridCtrl::ApplyPendingWidths() {
  CTarnCColDefArray* cols = def_.GetColDefArray();
  if (cols == nullptr) return;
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
  for (int i = 0; i < source->GetColumnCount(); ++i) {
    if (i > 0) sortFields_ += ",";
    if (const CTarnDataSrcCol* c = source->GetColumns().GetAt(i)) sortFields_ += c->GetName();
  }
  postFilterFields_ = sortFields_;
  CTarnCColDefArray* cols = def_.GetColDefArray();
  if (cols == nullptr) return false;
  if (cols->GetCount() == 0 && cols->BuildFromDataSource(source) <= 0) return false;
  ApplyPendingWidths();
  return true;
}

int CTarngridCtrl::BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) {
  return def_.GetColDefArray()->BindColDefArray(source, errors);
}

void CTarngridCtrl::OnBound() {
  SetModified();
  const std::string highlight =
      def_.GetRowDef() != nullptr ? TrimBlanks(def_.GetRowDef()->GetHighlightColumnID()) : std::string();
  view_ = std::make_unique<CTarnGridViewRange>(def_.GetColDefArray(), def_.GetHdgHeight(), def_.GetDataHeight(),
                                               def_.GetDisplayTitle(), def_.GetTitleText());
  if (!highlight.empty()) view_->SetHighlightColumn(highlight);
  if (disableHdgsRow_ != 0) view_->ShowRowHeadings(false);
  view_->SetTitleFocus(hasFocus_);
  firstRow_ = 0;
  firstColumn_ = 0;
  RecalcScrolling(false);
  Repaint();
  // Rows already there come as a result of their own.
  if (DataObject() != nullptr && TDATA_GetRowCount(DataObject(), 0) > 0)
    vzk::ui::PostMessage(Window(), tarnctl::kMsgDataReady, reinterpret_cast<intptr_t>(DataObject()), 2);
}

intptr_t CTarngridCtrl::OnResults(long) {
  CTarnDataSrc* src = DataSource();
  if (src == nullptr) return 1;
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

void CTarngridCtrl::RecalcScrolling(bool reset) {
  auto* area = qobject_cast<QAbstractScrollArea*>(Window());
  if (area == nullptr) return;
  long rows = 0, cols = 0;
  if (view_ != nullptr) {
    const int pitch = std::max(1, view_->RowPitch());
    const long visible = std::max(1L, static_cast<long>(area->viewport()->height() - view_->DataAreaRect().top()) / pitch);
    rows = std::max(0L, RowCount() - visible);
    const int width = view_->DataAreaRect().right() + 1;
    cols = width > area->viewport()->width() ? view_->ColumnCount() - 1 : 0;
  }
  area->verticalScrollBar()->setRange(0, static_cast<int>(rows));
  area->horizontalScrollBar()->setRange(0, static_cast<int>(cols));
  if (reset) {
    area->verticalScrollBar()->setValue(0);
    area->horizontalScrollBar()->setValue(0);
  }
}

bool CTarngridCtrl::SelectRowByKey(const std::string& key) {
  if (view_ == nullptr) return false;
  view_->SelectRow(firstRow_, key, true);
  Repaint();
  return view_->SelectedRowKey() == key;
}

void CTarngridCtrl::FocusChanged(bool focus) {
  hasFocus_ = focus;
  if (view_ == nullptr) return;
  view_->SetTitleFocus(focus);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(Window())) area->viewport()->update(view_->TitleRect());
}

void CTarngridCtrl::MinimizeMaximize() { Repaint(); }

void CTarngridCtrl::Repaint() {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(Window())) area->viewport()->update();
}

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
    view_->Draw(dc, bounds, clip, hdg, data, src, src->GetRowCount(), firstRow_, firstColumn_, printing_,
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
  // The highlight reads back what lies under it: the drawing goes through an image.
  QImage image(viewport->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    DrawControl(&p, QRect(QPoint(0, 0), viewport->size()), invalid);
  }
  QPainter w(viewport);
  w.drawImage(invalid.topLeft(), image, invalid);
}

// ---- sort and post filter

void CTarngridCtrl::SetCurrentSort(const std::string& text) {
  currentSort_ = text;
  std::vector<long> numbers;
  size_t start = 0;
  while (!text.empty() && start <= text.size()) {
    const size_t comma = text.find(',', start);
    numbers.push_back(std::atol(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start).c_str()));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const long count = numbers.empty() ? 0 : std::clamp(numbers[0], 0L, static_cast<long>(kMaxSortKeys));
  sortRecord_.assign(1 + 2 * kMaxSortKeys, 0);
  sortRecord_[0] = static_cast<int32_t>(count);
  for (long i = 0; i < 2 * count; ++i)
    if (static_cast<size_t>(i + 1) < numbers.size()) sortRecord_[static_cast<size_t>(i + 1)] = static_cast<int32_t>(numbers[static_cast<size_t>(i + 1)]);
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
  currentPostFilter_ = text;
  // A refused filter is ignored as the message says: the rows are shown unfiltered.
  filterHandedOver_ = refused ? std::string() : text;
  if (DataObject() != nullptr) TDATA_SetPostFilter(DataObject(), filterHandedOver_.c_str(), 1);
  SetModified();
}

// ---- settings string

bool CTarngridCtrl::Fail(const std::string& what) {
  tarnctl::ShowSettingsMessage(Window(), tarnctl::ParseFailure(kSettingsKey, what));
  return false;
}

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
    const tarnctl::SettingsList widths(v, kWidthWidth);
    if (!widths.ok()) {
      tarnctl::ShowSettingsMessage(Window(), "Failed to parse CFGCTL_GRID_STRUCT \\ CFGCTL_GRID_LIST_COLUMN_STRUCT!");
      return false;
    }
    const long n = TSL_ParmGetParmCount(widths.get());
    for (long i = 0; i < n; ++i) {
      char w[kWidthWidth + 1] = {};
      if (TSL_ParmGetValByIdx(widths.get(), i, 0, w, sizeof w) < 0)
        return Fail("CFGCTL_GRID_LIST_COLUMN_STRUCT value not found!");
      pendingWidths_.push_back(std::atol(w));
    }
  }
  return true;
}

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

int32_t CTarngridCtrl::PrintCtlPageCount(intptr_t dc, float headingInches, float) {
  auto* painter = reinterpret_cast<QPainter*>(dc);
  if (view_ == nullptr) return 0;
  const long n = RowCount();
  if (n == 0) return 1;
  if (painter == nullptr || painter->device() == nullptr) return 0;
  const long per = RowsPerPage(painter, headingInches);
  return static_cast<int32_t>((n + per - 1) / per);
}

void CTarngridCtrl::PrintCtl(intptr_t dc, int32_t page, float headingInches, float) {
  auto* painter = reinterpret_cast<QPainter*>(dc);
  if (view_ == nullptr || painter == nullptr || painter->device() == nullptr) return;
  rowsPerPage_ = RowsPerPage(painter, headingInches);
  const bool offscreen = offscreen_;
  const long firstRow = firstRow_;
  const int firstColumn = firstColumn_;
  const bool rowHeadings = view_->RowHeadingsShown();
  offscreen_ = false;
  firstRow_ = std::max(0L, static_cast<long>(page - 1) * rowsPerPage_);
  firstColumn_ = 0;
  view_->Layout(0);
  printing_ = true;
  const QPaintDevice* d = painter->device();
  const double screenDpi = QGuiApplication::primaryScreen() != nullptr
                               ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                               : 96.0;
  const double scale = d->logicalDpiY() / screenDpi;
  const long margin = static_cast<long>(d->logicalDpiY() * headingInches);
  painter->save();
  painter->scale(scale, scale);
  const QRect bounds(0, 0, static_cast<int>(d->width() / scale), static_cast<int>((d->height() - margin) / scale));
  painter->setClipRect(bounds);
  DrawControl(painter, bounds, bounds);
  painter->restore();
  printing_ = false;
  view_->Layout(firstColumn);
  firstRow_ = firstRow;
  firstColumn_ = firstColumn;
  offscreen_ = offscreen;
  // A grid shown without row headings keeps them hidden after printing.
  view_->ShowRowHeadings(rowHeadings);
}
