// The replaceable notifier and common dialogs, the wait cursor and the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QPainter>
#include <QPrinter>
#include <cstdio>

#include "testkit/run_program.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/clipboard.h"
#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/notifier.h"

namespace {

using namespace vzk::ui;

TEST(UiNotifier, EveryBoxAndBeepIsRecordedAndAnsweredAsTheTestChooses) {
  testkit::UiRecorder rec;
  struct Case {
    uint32_t flags;
    int defaultAnswer;
  };
  // With no answer queued, the recorder gives the default button: the first one unless the flags
  // name another. The second of Yes/No is No, the third of Yes/No/Cancel is Cancel.
  const Case cases[] = {
      {kMbOk | kMbIconInformation, kIdOk},
      {kMbYesNo | kMbIconQuestion, kIdYes},
      {kMbYesNo | kMbDefaultButton2, kIdNo},
      {kMbYesNoCancel | kMbDefaultButton3, kIdCancel},
      {kMbOkCancel | kMbIconExclamation, kIdOk},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.flags), c.defaultAnswer);
  // A queued answer goes before the default, which would be Yes for these flags.
  rec.answers = {kIdNo};
  EXPECT_EQ(MessageBox(nullptr, "Opening a workspace will close all currently open windows.", "", kMbYesNo), kIdNo);
  MessageBeep();
  Tone(880, 120);
  MessageBeep(kMbIconExclamation);
  EXPECT_TRUE(ShowHelp(nullptr, {"vzkmon.hlp", HelpCommand::kKeyword, "Options Startup", 0}));

  // Five boxes from the loop and the queued one, which is therefore at index 5.
  ASSERT_EQ(rec.boxes.size(), 6u);
  EXPECT_EQ(rec.boxes[1].icon(), kMbIconQuestion);
  EXPECT_EQ(rec.boxes[1].buttons(), kMbYesNo);
  EXPECT_EQ(rec.boxes[5].answer, kIdNo);
  // A beep without an argument is kept as kBeepSimple; tones go to a list of their own.
  EXPECT_EQ(rec.beeps, (std::vector<uint32_t>{kBeepSimple, kMbIconExclamation}));
  EXPECT_EQ(rec.tones, (std::vector<std::pair<uint32_t, uint32_t>>{{880, 120}}));
  ASSERT_EQ(rec.help.size(), 1u);
  EXPECT_EQ(rec.help[0].file, "vzkmon.hlp");
  EXPECT_EQ(rec.help[0].keyword, "Options Startup");
}

TEST(UiCommonDialogs, TestsAnswerTheFileAndFontDialogs) {
  testkit::UiRecorder rec;
  // Each FileName call takes the next answer, and nullopt plays the user's cancel.
  rec.fileAnswers = {std::string("/tmp/w.qxw"), std::nullopt};
  FileDialogRequest save{true, "Save Workspace As", "Workspace Files (*.qxw)|*.qxw||", "qxw", "", false, true};
  EXPECT_EQ(GetCommonDialogs().FileName(nullptr, save), std::optional<std::string>("/tmp/w.qxw"));
  EXPECT_EQ(GetCommonDialogs().FileName(nullptr, save), std::nullopt);
  ASSERT_EQ(rec.fileRequests.size(), 2u);
  EXPECT_TRUE(rec.fileRequests[0].overwritePrompt);

  // A point is 1/72 inch, so 120 tenths give 120 * 96 / 720 = 16 pixels; the height carries them
  // with a minus sign.
  FontChoice chosen{"Arial", FontHeightFromTenths(120), 700, true, false, false, 120};
  rec.fontAnswer = chosen;
  FontChoice out;
  EXPECT_EQ(GetCommonDialogs().ChooseFont(nullptr, nullptr, &out), DialogOutcome::kOk);
  EXPECT_EQ(out.pointSizeTenths, 120);
  EXPECT_EQ(out.height, -16);  // 12 points at 96 pixels an inch
  // A null initial font is recorded as an empty optional, not as a default font.
  EXPECT_FALSE(rec.fontInitial[0].has_value());
}

// Without a recorder the folder browser is Qt's own dialog, for folders only, starting on the
// folder asked for; the folder chosen comes back, a cancel gives nothing.
TEST(UiCommonDialogs, TheDesktopFolderBrowserOffersFoldersOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("scripts"));
  const FolderDialogRequest request{"Choose the folder containing your scripts:", dir.path().toStdString()};
  QString title, start;
  bool foldersOnly = false;
  // Has to be called before ChooseFolder, which blocks in its own event loop. The zero timer fires
  // inside that loop, when the dialog is the active modal widget.
  auto answer = [&](bool accept) {
    // accept is copied because the parameter is gone by the time the timer fires; the other
    // captures are locals of the test and outlive the call.
    QTimer::singleShot(0, [&, accept] {
      auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (fd == nullptr) return;
      title = fd->windowTitle();
      start = fd->directory().absolutePath();
      foldersOnly = fd->fileMode() == QFileDialog::Directory && fd->testOption(QFileDialog::ShowDirsOnly);
      // A folder other than the starting one, so that the result cannot be the start handed back.
      fd->selectFile(dir.filePath("scripts"));
      // accept() is protected in QFileDialog but public in QDialog; being virtual, the call still
      // runs the file dialog's version.
      QDialog* asked = fd;  // as the user's OK or Cancel would
      if (accept) asked->accept();
      else asked->reject();
    });
  };
  answer(true);
  EXPECT_EQ(GetCommonDialogs().ChooseFolder(nullptr, request), dir.filePath("scripts").toStdString());
  EXPECT_EQ(title.toStdString(), request.title);
  EXPECT_EQ(start, QDir(dir.path()).absolutePath());
  EXPECT_TRUE(foldersOnly);
  answer(false);
  EXPECT_EQ(GetCommonDialogs().ChooseFolder(nullptr, request), std::nullopt);
}

// The recorder paints the preview once on a PDF printer of the caller's page layout; the PDF
// it made has the caller's page size, as pdfinfo reads it.
TEST(UiCommonDialogs, ThePrintPreviewPaintsOnceAtTheCallersPageSize) {
  testkit::UiRecorder rec;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                    QPageLayout::Millimeter));
  int paints = 0;
  QRect painted;
  const DialogOutcome outcome = GetCommonDialogs().PrintPreview(nullptr, &printer, [&](QPrinter* p) {
    ++paints;
    painted = p->pageLayout().paintRectPixels(p->resolution());
    QPainter painter(p);
    painter.drawText(QPointF(100, 100), QStringLiteral("QOR1 heartbeat"));
  });
  EXPECT_EQ(outcome, DialogOutcome::kCancel);
  EXPECT_EQ(paints, 1);
  // Pixels depend on layout and resolution, so equality shows that the recorder's printer took
  // over both.
  EXPECT_EQ(painted, printer.pageLayout().paintRectPixels(printer.resolution()));
  ASSERT_EQ(rec.previews.size(), 1u);
  EXPECT_TRUE(rec.previews[0].layout.isEquivalentTo(printer.pageLayout()));
  const testkit::ProgramResult info = testkit::RunProgram({"pdfinfo", rec.previews[0].pdfPath});
  ASSERT_EQ(info.status, 0) << info.err;
  // The label is searched first because sscanf matches from the start of the text it is given, and
  // pdfinfo prints other lines too.
  const size_t at = info.out.find("Page size:");
  double w = 0, h = 0;
  ASSERT_NE(at, std::string::npos) << info.out;
  // The sizes are in points, 72 to the inch: 11 * 72 = 792 and 8.5 * 72 = 612.
  ASSERT_EQ(std::sscanf(info.out.c_str() + at, "Page size: %lf x %lf pts", &w, &h), 2) << info.out;
  EXPECT_NEAR(w, 792, 0.5);  // 11 inches across: letter, on its side
  EXPECT_NEAR(h, 612, 0.5);
  // Without a printer there is no page layout to preview, which is a failure and not a cancel.
  EXPECT_EQ(GetCommonDialogs().PrintPreview(nullptr, nullptr, [](QPrinter*) {}), DialogOutcome::kFailed);
}

// The framework's form is a name and its patterns, each closed by a bar, with one more bar at the
// end. Qt wants the patterns in brackets after the name, parted by blanks, and ";;" between
// filters. "Logs" has no brackets and gets its patterns added; a name that already shows them is
// kept as it is.
TEST(UiCommonDialogs, FrameworkFiltersBecomeQtFilters) {
  EXPECT_EQ(QtFileFilter("Workspace Files (*.qxw)|*.qxw||"), "Workspace Files (*.qxw)");
  EXPECT_EQ(QtFileFilter("Logs|*.log;*.txt|All Files (*.*)|*.*||"), "Logs (*.log *.txt);;All Files (*.*)");
  EXPECT_EQ(QtFileFilter(""), "");
}

TEST(UiDesktop, TheWaitCursorIsCountedAndTheClipboardKeepsText) {
  {
    WaitCursor outer;
    EXPECT_TRUE(IsWaitCursorShown());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    { WaitCursor inner; }
    // The inner cursor took the count from 1 to 2 and back, so the outer one still holds.
    EXPECT_TRUE(IsWaitCursorShown());
  }
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EndWaitCursor();  // an extra end does nothing
  EXPECT_FALSE(IsWaitCursorShown());

  SetClipboardText("QOR1\tNUV\t12:00:00");
  EXPECT_EQ(ClipboardText(), "QOR1\tNUV\t12:00:00");
}

}  // namespace
