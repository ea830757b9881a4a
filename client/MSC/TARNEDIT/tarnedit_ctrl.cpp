/*
 * Shows the rows of a data source as running text in a read-only edit window. The loaded
 * definition supplies the metrics, or the source does if the definition has none, and binding ties
 * them to the source's columns. When results arrive, the rows are loaded, BuildText joins their
 * cells and SetWindowText shows the outcome. Printing repaints that same window, scaled to the
 * page, so it depends on the window existing. The settings text carries only a head, which is
 * checked when it comes in and written afresh when asked for.
 */
#include "tarnedit_ctrl.h"

#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>

#include "tarnctl/settings_frame.h"
#include "vzk/ui/fonts.h"

namespace {

constexpr const char* kSettingsKey = "CFGCTL_EDIT_STRUCT";
constexpr size_t kSettingsWidth = 1023;

}  // namespace

CTarneditCtrl::CTarneditCtrl() : tarnctl::CTarnDisplayCtrl(tarnctl::CtlKind::kEdit) {
  SetPropertyPages(tarnctl::CtlListedPages(tarnctl::CtlKind::kEdit));
  ResetProperties();
}

void CTarneditCtrl::DoPropExchange(vzk::ole::PropExchange& px) {
  int32_t version = 0x10000;
  px.Version(version, 0x10000);
}

QFont CTarneditCtrl::TextFont() {
  QFont f(vzk::ui::MapFontFace("MS Sans Serif"));
  // Sized in pixels, so the text does not grow or shrink with the screen's resolution.
  f.setPixelSize(12);
  f.setWeight(vzk::ui::FontWeightToQt(500));
  f.setItalic(false);
  f.setUnderline(false);
  f.setStrikeOut(false);
  return f;
}

// Without an entity there is nothing to load for, and 0 reports that; the pointer is dereferenced
// right after.
int CTarneditCtrl::LoadDefinition() {
  const CTarnCEntity* entity = Entity();
  if (entity == nullptr) return 0;
  return def_.Load(CfgFileName(), *entity, WindowID(), Version(), CtlID());
}

QWidget* CTarneditCtrl::MakeWindow(QWidget* parent) {
  auto* w = new EditWindow(parent);
  w->setReadOnly(true);
  w->setFrameShape(QFrame::NoFrame);
  w->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  w->setContextMenuPolicy(Qt::NoContextMenu);
  w->setFont(TextFont());
  // Black text on white, as the edit window's colour request is answered.
  QPalette p = w->palette();
  // All three groups are set, or the colours could change when the window loses the focus or is
  // disabled.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Base, Qt::white);
    p.setColor(g, QPalette::Text, Qt::black);
  }
  w->setPalette(p);
  // Set here directly, since SetWindowText writes to Window() and not to the widget still being
  // made.
  windowText_ = "Waiting...";
  w->setPlainText(QStringLiteral("Waiting..."));
  return w;
}

// Metrics named by the definition win; the source is asked to supply them only when there are
// none. False means that neither gave any.
bool CTarneditCtrl::PrepareBinding(CTarnDataSrc* source) {
  CTarnCMetricDefArray* metrics = def_.GetMetricDefArray();
  return metrics->GetCount() > 0 || metrics->BuildFromDataSource(source) > 0;
}

int CTarneditCtrl::BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) {
  return def_.GetMetricDefArray()->BindMetricDefArray(source, errors);
}

void CTarneditCtrl::OnBound() {
  SetModified();
  if (Window() != nullptr) Window()->update();
}

// Needs a data source, which OnResults checks. Cells are joined with nothing between them, not
// even between rows, so line breaks come from the data alone: cells "ab" and "cd" give "abcd". No
// rows give an empty text and true. On failure *text is left untouched, because the result is
// built in a local string.
bool CTarneditCtrl::BuildText(std::string* text) {
  const CTarnDataSrc* src = DataSource();
  const CTarnCMetricDefArray* metrics = def_.GetMetricDefArray();
  std::string out;
  for (long row = 0; row < src->GetRowCount(); ++row) {
    for (int m = 0; m < metrics->GetCount(); ++m) {
      const CTarnCMetricDef* metric = metrics->GetAt(m);
      if (metric == nullptr) return false;
      const long column = metric->GetColumnIndex();
      if (column < 0 || column >= src->GetColumnCount()) return false;
      std::string cell;
      if (!src->GetCellText(row, column, cell)) return false;
      out += cell;
    }
  }
  *text = std::move(out);
  return true;
}

intptr_t CTarneditCtrl::OnResults(long) {
  CTarnDataSrc* src = DataSource();
  if (src == nullptr) return 1;
  std::string text;
  if (!src->LoadRows(DataObject()) || !BuildText(&text)) {
    Beep();
    DropDataSource();
    return 1;
  }
  // Every carriage return and every line feed becomes a line break of the edit window.
  std::string shown;
  // Leaves an eighth for breaks that grow from one character to two: 800 characters reserve 900.
  // More breaks than that only cost a reallocation.
  shown.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    if (c == '\r' || c == '\n') shown += "\r\n";
    else shown += c;
  }
  SetWindowText(shown);
  return 1;
}

// windowText_ keeps the text with its carriage returns, even when there is no window; the widget
// gets single line feeds.
void CTarneditCtrl::SetWindowText(const std::string& text) {
  windowText_ = text;
  auto* w = qobject_cast<QPlainTextEdit*>(Window());
  if (w == nullptr) return;
  QString q = QString::fromUtf8(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  w->setPlainText(q);
  w->update();
}

// The dc argument carries a QPainter pointer. Nothing is drawn without a painter, its device or a
// window.
void CTarneditCtrl::PrintCtl(intptr_t dc, int32_t, float headingInches, float) {
  auto* painter = reinterpret_cast<QPainter*>(dc);
  QWidget* w = Window();
  if (painter == nullptr || w == nullptr || painter->device() == nullptr) return;
  const QPaintDevice* d = painter->device();
  QRect target(0, 0, d->width(), d->height() - static_cast<int>(d->logicalDpiY() * headingInches));
  // Under a host's mapping (a monitor window puts the page below its heading in logical
  // units) the page is what that mapping shows of the device, from its origin on.
  if (const QTransform t = painter->transform(); !t.isIdentity() && t.isInvertible()) {
    // Mapping the device back gives the page in the host's units. If the host moved the origin
    // down 150 on a device 3300 high, the device spans -150 to 3149 and the target runs from 0 to
    // 3149.
    const QRect logical = t.inverted().mapRect(QRect(0, 0, d->width(), d->height()));
    target = QRect(QPoint(0, 0), logical.bottomRight());
  }
  // Also keeps the division by the window's width below from dividing by zero.
  if (target.height() <= 0 || target.width() <= 0 || w->width() <= 0) return;
  // The window's own painting, scaled to the width of the page below the heading.
  painter->save();
  // The clip is set before scaling because target is in unscaled units.
  painter->setClipRect(target);
  // Only the width is fitted: a window 600 wide on a target 2400 wide is drawn at 4, and whatever
  // then reaches below the target is clipped.
  const double scale = static_cast<double>(target.width()) / w->width();
  painter->scale(scale, scale);
  w->render(painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
  painter->restore();
}

// Remembers the text even if it is then refused. An empty text is accepted as it is; any other
// must parse and pass the check of its head against this control's id and kind.
bool CTarneditCtrl::SetCtlStruct(const std::string& text) {
  lastSettings_ = text;
  if (text.empty()) return true;
  const tarnctl::SettingsList list(text, kSettingsWidth);
  if (!list.ok()) {
    tarnctl::ShowSettingsMessage(Window(), tarnctl::ParseFailure(kSettingsKey));
    return false;
  }
  return tarnctl::CheckSettingsFrame(list, kSettingsKey, CtlID(), "EDIT", Window());
}

std::string CTarneditCtrl::GetCtlStruct() {
  // The head comes without its closing brace, which is added here as no settings follow it.
  lastSettings_ = tarnctl::SettingsHead(kSettingsKey, CtlID(), "EDIT") + "}";
  return lastSettings_;
}
