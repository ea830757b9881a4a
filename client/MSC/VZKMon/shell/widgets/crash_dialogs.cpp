/*
 * Turns a crash dump into a report on disk and shows its frames in two dialogs. RunCrashReporter
 * drives it: it fills the shared CrashFrames() list, and the error dialog and the stack list it
 * opens only borrow a pointer to that list, so the list must outlive both. The stack list hands
 * the same frames to the printer, a text file or the clipboard, and a null pointer counts as an
 * empty list for all three.
 */
#include "vzkmon/crash_dialogs.h"

#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "vzk/ui/clipboard.h"
#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/crash_handler.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

constexpr const char* kListClass = "SysListView32";

vzk::ui::DialogDef ErrorTemplate() {
  vzk::ui::DialogDef d;
  d.id = 147;
  d.cx = 187;
  d.cy = 95;
  d.controls = {
      ControlDef(-1, ControlKind::kStatic, "Unrecoverable Error !", 7, 20, 173, 12, vzk::ui::kStyleCenter),
      ControlDef(1, ControlKind::kDefPushButton, "Exit", 30, 65, 50, 14),
      ControlDef(2, ControlKind::kPushButton, "Display Info", 107, 65, 50, 14),
  };
  return d;
}

// A report-view list: rows of columns.
void RegisterListClass() {
  // ListTemplate runs for each stack list dialog, so the class is registered only the first time.
  if (vzk::ui::IsControlClassRegistered(kListClass)) return;
  vzk::ui::RegisterControlClass(kListClass, [](QWidget* parent, const ControlDef&) -> QWidget* {
    auto* t = new QTreeWidget(parent);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    return t;
  });
}

vzk::ui::DialogDef ListTemplate() {
  RegisterListClass();
  vzk::ui::DialogDef d;
  d.id = 146;
  d.caption = "Stack";
  d.cx = 419;
  d.cy = 185;
  d.controls = {
      ControlDef::Custom(CTarnStackListDlg::kList, kListClass, 7, 7, 405, 150, 0),
      ControlDef(1, ControlKind::kDefPushButton, "OK", 7, 164, 60, 14),
      ControlDef(2, ControlKind::kPushButton, "Cancel", 75, 164, 60, 14),
      ControlDef(CTarnStackListDlg::kPrint, ControlKind::kPushButton, "Print", 143, 164, 60, 14),
      ControlDef(CTarnStackListDlg::kExport, ControlKind::kPushButton, "Export", 211, 164, 60, 14),
      ControlDef(CTarnStackListDlg::kToClipboard, ControlKind::kPushButton, "To Clipboard", 279, 164, 60, 14),
  };
  return d;
}

}  // namespace

CTarnUnrecoverableErrorDlg::CTarnUnrecoverableErrorDlg(const CrashFrameList* frames, QWidget* parent)
    : vzk::ui::Dialog(ErrorTemplate(), parent), frames_(frames) {}

// The list runs modally on top of this dialog. The base OnCancel is not called, so this override
// does not itself end the error dialog.
void CTarnUnrecoverableErrorDlg::OnCancel() {
  CTarnStackListDlg list(frames_, this);
  list.DoModal();
}

CTarnStackListDlg::CTarnStackListDlg(const CrashFrameList* frames, QWidget* parent)
    : vzk::ui::Dialog(ListTemplate(), parent), frames_(frames) {}

bool CTarnStackListDlg::OnInitDialog() {
  auto* list = ItemAs<QTreeWidget>(kList);
  if (list != nullptr) {
    const char* names[] = {"Function", "Offset", "Module", "SourceFile", "Line"};
    const int widths[] = {200, 100, 150, 250, 50};
    list->setColumnCount(5);
    QStringList labels;
    for (const char* n : names) labels << n;
    list->setHeaderLabels(labels);
    for (int i = 0; i < 5; ++i) {
      list->setColumnWidth(i, widths[i]);
      list->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (frames_ != nullptr) {
      for (const auto& r : *frames_) {
        auto* item = new QTreeWidgetItem(list);
        // The order must match the headings and widths above. Entries of the list must not be
        // null.
        const std::string* cols[] = {&r->function, &r->offset, &r->module, &r->sourceFile, &r->line};
        for (int i = 0; i < 5; ++i) item->setText(i, QString::fromStdString(*cols[i]));
      }
    }
  }
  return vzk::ui::Dialog::OnInitDialog();
}

bool CTarnStackListDlg::OnCommandId(uint32_t id) {
  switch (id) {
    case kPrint:
      Print();
      return true;
    case kExport:
      Export();
      return true;
    case kToClipboard:
      vzk::ui::SetClipboardText(frames_ != nullptr ? StackListClipboardText(*frames_) : StackListClipboardText({}));
      return true;
    default:
      return vzk::ui::Dialog::OnCommandId(id);
  }
}

void CTarnStackListDlg::Print() {
  if (vzk::ui::GetCommonDialogs().Print(this, &printer_) != vzk::ui::DialogOutcome::kOk) return;
  static const CrashFrameList none;
  PrintStackList(&printer_, frames_ != nullptr ? *frames_ : none);
}

void CTarnStackListDlg::Export() {
  vzk::ui::FileDialogRequest r;
  r.save = true;
  r.filter = "Text File (*.txt)|*.txt||";
  r.defaultExtension = "txt";
  r.initialName = "Zelko";
  r.overwritePrompt = true;
  const auto path = vzk::ui::GetCommonDialogs().FileName(this, r);
  if (!path) return;
  // Binary mode writes the export bytes as they are, without line-end translation, and trunc
  // replaces the content of an existing file.
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  if (!out) return;
  static const CrashFrameList none;
  out << StackListExportBytes(frames_ != nullptr ? *frames_ : none);
}

bool PrintStackList(QPrinter* printer, const CrashFrameList& frames) {
  QPainter p;
  if (printer == nullptr || !p.begin(printer)) return false;
  // Measuring against the printer gives heights in its own pixels, the unit that pageRect returns
  // below.
  const QFontMetrics fm(p.font(), printer);
  const int lineHeight = std::max(1, fm.height() + fm.leading());
  // Two lines of each page go to the header and separator. A page 1000 pixels high with lines of
  // 20 holds 1000 / 20 - 2 = 48 frames, so 120 frames take 120 / 48 + 1 = 3 pages. The minimum of
  // 1 keeps the division below from being by zero, and an empty list still prints one page with
  // the heading.
  const int perPage = std::max(1, printer->pageRect(QPrinter::DevicePixel).toRect().height() / lineHeight - 2);
  const size_t pages = frames.size() / static_cast<size_t>(perPage) + 1;
  size_t next = 0;
  for (size_t page = 0; page < pages; ++page) {
    if (page > 0) printer->newPage();
    p.drawText(0, fm.ascent(), QString::fromStdString(StackListHeader()));
    p.drawText(0, lineHeight + fm.ascent(), QString::fromStdString(StackListSeparator()));
    for (int k = 0; k < perPage && next < frames.size(); ++k, ++next)
      p.drawText(0, (2 + k) * lineHeight + fm.ascent(), QString::fromStdString(StackListLine(*frames[next])));
  }
  return p.end();
}

int RunCrashReporter(int argc, char** argv) {
  if (argc < 3 || argv == nullptr || std::strcmp(argv[1], kCrashReportOption) != 0) return -1;
  CrashDump dump;
  const bool read = ReadCrashDump(argv[2], &dump);
  // Removed before the result is looked at, so an unreadable dump does not stay behind either.
  unlink(argv[2]);
  if (!read) return 1;
  CrashFrames() = ResolveCrashFrames(dump);
  // The report is on disk before any window shows: a reporter that cannot show one, or is
  // closed some other way, still leaves it.
  WriteCrashReport(".", std::time(nullptr), CrashFrames());
  // Declared before the dialog so that it is destroyed after it; widgets must not outlive the
  // application object.
  std::unique_ptr<QApplication> app;
  if (QApplication::instance() == nullptr) {
    // QApplication keeps a reference to its argc, so the variable must outlive it. The value 1
    // hides the crash-report arguments from Qt.
    static int qargc = 1;
    app = std::make_unique<QApplication>(qargc, argv);
  }
  vzk::ui::GetNotifier().Tone(4500, 200);
  CTarnUnrecoverableErrorDlg dlg(&CrashFrames());
  dlg.DoModal();
  CrashFrames().clear();
  return 0;
}
