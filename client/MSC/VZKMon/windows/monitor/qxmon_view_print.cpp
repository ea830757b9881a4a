// A monitor window's printing: its controls one after another, each printing as many pages as
// it says it needs, under a heading of three quarters of an inch with the date, the window
// title, the page number, the time and the control's title. The controls are locked from the
// job's beginning to its end, so that data arriving meanwhile changes no page.
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "vzk/ui/common_dialogs.h"
#include "vzkmon/ctl_def.h"
#include "vzkmon/ctl_def_array.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"

namespace {

// SetControlMapping sets this height aside at the top of the page, and the controls get the same
// figure in inches, so both agree on where a control's area begins.
constexpr float kHeadingInches = 0.75f;
constexpr float kFootingInches = 0.0f;
// A control whose index reaches this limit gets no entry in pageCounts_, and OnPrint passes over
// it by the same test.
constexpr size_t kCountedControls = 10;

// The values of one print step from the printer (P) and the screen (S).
struct PrintScale {
  // Raw device pixels of the page and of the whole screen, not of the monitor window.
  int pWidth = 0, pHeight = 0, sWidth = 0, sHeight = 0;
  // The heading's height in each device's own pixels: 72 at 96 dpi, 450 at 600 dpi.
  int screenHeading = 0, printerHeading = 0;
  // The paper's size and the heading expressed in screen pixels, by the ratio of paper inches to
  // screen inches.
  int scaledWidth = 0, scaledHeight = 0, scaledHeading = 0;
};

// Every figure is worked out afresh from the device and the view's current screen; without any
// screen, 1024 by 768 at 96 dpi stands in.
PrintScale WorkOut(const QPaintDevice* printer, const QWidget* view) {
  PrintScale v;
  const QScreen* screen = view->screen() != nullptr ? view->screen() : QGuiApplication::primaryScreen();
  const QSize s = screen != nullptr ? screen->geometry().size() : QSize(1024, 768);
  const double sx = screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
  const double sy = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
  v.pWidth = printer->width();
  v.pHeight = printer->height();
  v.sWidth = s.width();
  v.sHeight = s.height();
  // Inches over inches: a page 5100 pixels wide at 600 dpi is 8.5 inches, a screen 1920 wide at 96
  // dpi is 20, so the ratio is 0.425 and scaledWidth becomes 816, which is 8.5 inches at 96 dpi.
  const float horizontal = static_cast<float>((double(v.pWidth) / printer->logicalDpiX()) / (v.sWidth / sx));
  const float vertical = static_cast<float>((double(v.pHeight) / printer->logicalDpiY()) / (v.sHeight / sy));
  v.screenHeading = static_cast<int>(sy * kHeadingInches);
  v.printerHeading = static_cast<int>(printer->logicalDpiY() * kHeadingInches);
  v.scaledWidth = static_cast<int>(horizontal * v.sWidth);
  v.scaledHeight = static_cast<int>(vertical * v.sHeight);
  v.scaledHeading = static_cast<int>(v.screenHeading * vertical);
  return v;
}

// Gives an empty string when the time can't be converted or the text doesn't fit the buffer, so
// the heading then lacks that text and printing goes on.
std::string Formatted(time_t t, const char* format) {
  struct tm local {};
  char text[128] = {};
  if (localtime_r(&t, &local) == nullptr || strftime(text, sizeof text, format, &local) == 0) return std::string();
  return text;
}

}  // namespace

void CTarnQXMonView::SetControlMapping(QPainter* dc, const std::string& kind) const {
  const PrintScale v = WorkOut(dc->device(), this);
  // Isotropic: one scale both ways, the window's extent fitted into the viewport's.
  const bool graph = kind == "GRAPH";
  // A graph is laid out on the full screen width and shrunk to the page, other kinds on the
  // paper's own size in screen pixels. With the 1920 and 5100 pixel widths above, a graph's
  // horizontal scale is 2.66, another control's 6.25.
  const double we = graph ? v.sWidth : v.scaledWidth;
  const double he = graph ? v.sHeight - v.screenHeading : v.scaledHeight - v.scaledHeading;
  const double ve = v.pWidth, vh = v.pHeight - v.printerHeading;
  if (we <= 0 || he <= 0 || ve <= 0 || vh <= 0) return;
  const double s = std::min(ve / we, vh / he);
  QTransform t;
  // Translating before scaling keeps the offset in printer pixels; the other way round it would be
  // multiplied by the scale.
  t.translate(0, v.printerHeading);
  t.scale(s, s);
  // Replaces the transform instead of adding to it, so calls for one control after another don't
  // accumulate.
  dc->setTransform(t);
}

bool CTarnQXMonView::OnPreparePrinting(CTarnPrintInfo*) { return true; }

void CTarnQXMonView::OnBeginPrinting(QPainter* dc, CTarnPrintInfo* info) {
  CTarnCCtlDefArray* defs = wndDef_ != nullptr ? wndDef_->GetCtlDefArray() : nullptr;
  if (defs == nullptr) {
    // With no pages PrintTo's loop doesn't run at all.
    info->maxPage = 0;
  } else {
    dc->save();
    pageCounts_.fill(0);
    WalkControls([&](int i, CTarnCCtlDef&, const std::string& kind, CTarnQXMonCntrItem& item) {
      SetControlMapping(dc, kind);
      // Locked before it is counted, so that the count still fits the data when OnPrint draws the
      // pages.
      item.PrintLock(kind, 1);
      const int32_t n = item.PrintCtlPageCount(kind, reinterpret_cast<intptr_t>(dc), kHeadingInches, kFootingInches);
      if (static_cast<size_t>(i) < kCountedControls) pageCounts_[static_cast<size_t>(i)] = std::max(n, 0);
    });
    dc->restore();
    int32_t sum = 0;
    for (int32_t n : pageCounts_) sum += n;
    info->maxPage = sum;
  }
  // Taken once for the job, so each page's heading shows the same date and time.
  printTime_ = time(nullptr);
}

// Finds the control that owns curPage by adding up the page counts. With counts 2, 0 and 3, page 4
// passes the first two controls with before at 2 and prints the third control's page 2.
void CTarnQXMonView::OnPrint(QPainter* dc, CTarnPrintInfo* info) {
  if (wndDef_ == nullptr || wndDef_->GetCtlDefArray() == nullptr) return;
  dc->save();
  int32_t before = 0;
  bool done = false;
  WalkControls([&](int i, CTarnCCtlDef& def, const std::string& kind, CTarnQXMonCntrItem& item) {
    // The callback can't end the walk, so done turns the remaining calls into no-ops.
    if (done || static_cast<size_t>(i) >= kCountedControls) return;
    const int32_t count = pageCounts_[static_cast<size_t>(i)];
    if (count == 0 || info->curPage > before + count) {
      before += count;
      return;
    }
    done = true;
    // The heading is laid out in printer pixels and must be drawn before the control's mapping
    // scales the painter; the restore at the end clears that mapping for the next page.
    PrintPageHeader(dc, info, &def);
    SetControlMapping(dc, kind);
    item.PrintCtl(kind, reinterpret_cast<intptr_t>(dc), info->curPage - before, kHeadingInches, kFootingInches);
  });
  dc->restore();
}

// Releases the controls past the counting limit too, since OnBeginPrinting locked those as well.
void CTarnQXMonView::OnEndPrinting(QPainter*, CTarnPrintInfo*) {
  WalkControls([](int, CTarnCCtlDef&, const std::string& kind, CTarnQXMonCntrItem& item) { item.PrintLock(kind, 0); });
}

void CTarnQXMonView::PrintPageHeader(QPainter* dc, CTarnPrintInfo* info, CTarnCCtlDef* def) {
  dc->save();
  QRect r = info->drawRect;
  const auto text = [](const std::string& s) { return QString::fromStdString(s); };
  dc->drawText(r, Qt::AlignLeft | Qt::AlignTop, text(Formatted(printTime_, "Date: %B %d, %Y")));
  dc->drawText(r, Qt::AlignHCenter | Qt::AlignTop, text(title_));
  dc->drawText(r, Qt::AlignRight | Qt::AlignTop, text("Page: " + std::to_string(info->curPage) + " "));
  // Measured on the painter's device: screen metrics would put the second line too close to the
  // first at printer resolution.
  r.setTop(r.top() + QFontMetrics(dc->font(), dc->device()).height() + 2);
  dc->drawText(r, Qt::AlignLeft | Qt::AlignTop, text(Formatted(printTime_, "Time: %I:%M %p")));
  if (def != nullptr && def->GetDisplayTitle()) dc->drawText(r, Qt::AlignHCenter | Qt::AlignTop, text(def->GetTitleText()));
  dc->restore();
}

void CTarnQXMonView::PrintTo(QPrinter* printer, bool preview) {
  if (printer == nullptr) return;
  CTarnPrintInfo info;
  info.preview = preview;
  if (!OnPreparePrinting(&info)) return;
  QPainter dc;
  // Both this return and the ones before it come ahead of OnBeginPrinting, so no control is left
  // locked.
  if (!dc.begin(printer)) return;
  info.drawRect = QRect(0, 0, printer->width(), printer->height());
  OnBeginPrinting(&dc, &info);
  for (int32_t page = 1; page <= info.maxPage; ++page) {
    // The painter starts on the first page already. A failed page change leaves only the loop, so
    // OnEndPrinting still unlocks the controls.
    if (page > 1 && !printer->newPage()) break;
    info.curPage = page;
    OnPrint(&dc, &info);
  }
  OnEndPrinting(&dc, &info);
  dc.end();
}

namespace {

// The application's printer, as Print Setup left it; a printer of its own without a host.
QPrinter* PrinterOf(std::unique_ptr<QPrinter>* own) {
  // The host keeps its printer and own stays empty; otherwise own holds the new one and must
  // outlive the returned pointer.
  if (CTarnMonitorHost* host = MonitorHost(); host != nullptr && host->GetPrinter() != nullptr)
    return host->GetPrinter();
  *own = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return own->get();
}

}  // namespace

void CTarnQXMonView::OnFilePrint() {
  std::unique_ptr<QPrinter> own;
  QPrinter* printer = PrinterOf(&own);
  if (vzk::ui::GetCommonDialogs().Print(this, printer) != vzk::ui::DialogOutcome::kOk) return;
  PrintTo(printer);
}

void CTarnQXMonView::OnFilePrintPreview() {
  std::unique_ptr<QPrinter> own;
  // Each rendering is a complete PrintTo run, with its own locking, counting and unlocking.
  vzk::ui::GetCommonDialogs().PrintPreview(this, PrinterOf(&own), [this](QPrinter* p) { PrintTo(p, true); });
}
