// A monitor window's printing with recording controls, on a PDF printer read back with
// pdfinfo and pdftotext: the pages of each control in definition order under the heading of
// the date, title, page number, time and control title; controls of no pages skipped; only
// the first ten controls printed, all of them locked for the job; print preview running the
// same steps.
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "monitor_fixture.h"
#include "testkit/run_program.h"

namespace {

using monitor_test::Console;
using monitor_test::MonitorWindow;

// The helpers form a chain: Window opens the document, Print writes its PDF, and Pages and Text
// run pdfinfo and pdftotext on that file. The assertions therefore rest on the finished pages as
// well as on the calls the controls recorded.
class MonitorPrint : public MonitorWindow {
 protected:
  // A window of controls C1, C2, ... of the kinds given, each reporting its page count.
  CTarnQXMonDoc* Window(const std::vector<std::pair<std::string, int>>& controls, std::vector<std::string> more = {}) {
    std::vector<std::string> defs = {",Name,STRING,Sessions"};
    // Control names count from 1 while Items() counts from 0, so controls[0] is C1 and is reached
    // as Items()[0].
    for (size_t i = 0; i < controls.size(); ++i)
      defs.push_back("Controls/C" + std::to_string(i + 1) + ",Type,STRING," + controls[i].first);
    defs.insert(defs.end(), more.begin(), more.end());
    Defs(defs);
    CTarnQXMonDoc* d = console().Open("W1");
    EXPECT_NE(d, nullptr);
    EXPECT_TRUE(Console::Started(d));
    // Member 903 gives the recording control the page count it will report, so this must happen
    // before any printing. The EXPECT above does not leave the helper, so the loop checks d itself
    // and the caller's ASSERT_NE ends the test.
    for (size_t i = 0; d != nullptr && i < controls.size(); ++i)
      vzk::ole::CallMethod(*d->Items()[i]->GetControl(), 903, {vzk::ole::Variant::Int32(controls[i].second)});
    return d;
  }
  std::string Print(CTarnQXMonDoc* d) {
    // The counter gives each print its own file, out0.pdf, then out1.pdf, so a later job cannot
    // overwrite one still being read. The files go away with dir_.
    const std::string pdf = dir_.filePath(QStringLiteral("out%1.pdf").arg(n_++)).toStdString();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // The view gets the printer directly here. The route through command 57607 and its dialog has
    // tests of its own below.
    Console::View(d)->PrintTo(&printer);
    return pdf;
  }
  static int Pages(const std::string& pdf) {
    const testkit::ProgramResult r = testkit::RunProgram({"pdfinfo", pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(r.out));
    // -1 can equal no expected page count, so output without a "Pages:" line fails the caller's
    // comparison.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }
  // The lines of page n that hold text.
  static std::vector<std::string> Text(const std::string& pdf, int n) {
    // The same number for -f and -l limits the output to page n, and "-" sends it to standard
    // output. With -layout, text side by side on the page stays on one line, which ExpectPage
    // needs to compare positions within the heading.
    const testkit::ProgramResult r =
        testkit::RunProgram({"pdftotext", "-layout", "-f", std::to_string(n), "-l", std::to_string(n), pdf, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    // Lines of blanks and form feeds alone are dropped, so index 0 is the first heading line, 1
    // the second and 2 the control's first line. Kept lines are not trimmed.
    for (std::string l; std::getline(in, l);)
      if (l.find_first_not_of(" \f") != std::string::npos) lines.push_back(l);
    return lines;
  }
  // Formats in local time. Month names and AM or PM follow the process locale.
  static std::string Stamp(time_t t, const char* format) {
    struct tm local {};
    char text[64] = {};
    localtime_r(&t, &local);
    strftime(text, sizeof text, format, &local);
    return text;
  }

  QTemporaryDir dir_;
  int n_ = 0;
};

// A heading's two lines and the control's own text below them.
void ExpectPage(const std::vector<std::string>& lines, const std::string& date, const std::string& title, int page,
                const std::string& time, const std::string& controlTitle, const std::string& body) {
  // Guards the indexes 0 to 2 used below. A failed ASSERT leaves this function only, and the
  // calling test goes on.
  ASSERT_GE(lines.size(), 3u);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(lines[0].rfind(date, 0), 0u) << lines[0];
  const size_t t = lines[0].find(title);
  const size_t p = lines[0].find("Page: " + std::to_string(page));
  EXPECT_NE(t, std::string::npos) << lines[0];
  // The page number must stand to the right of the title, not merely on the same line.
  EXPECT_TRUE(p != std::string::npos && p > t) << lines[0];
  EXPECT_EQ(lines[1].rfind(time, 0), 0u) << lines[1];
  if (controlTitle.empty()) {
    // Without a control title the time must be the last text on the line: "Time: 09:05 AM" has 14
    // characters, so the last one that is not a blank is at index 13.
    EXPECT_EQ(lines[1].find_last_not_of(' '), time.size() - 1) << lines[1];
  } else {
    EXPECT_NE(lines[1].find(controlTitle), std::string::npos) << lines[1];
  }
  EXPECT_NE(lines[2].find(body), std::string::npos) << lines[2];
}

TEST_F(MonitorPrint, AGridOfThreePagesAndAGraphOfOnePrintFourPages) {
  // C1 has DisplayTitle set to 1 and C2 has only the text, so C1's title is expected in its
  // headings and C2's is not.
  CTarnQXMonDoc* d = Window({{"GRID", 3}, {"GRAPH", 1}},
                            {"Controls/C1/Title,DisplayTitle,LONG,1", "Controls/C1/Title,Text,STRING,Top Sessions",
                             "Controls/C2/Title,Text,STRING,Not shown"});
  ASSERT_NE(d, nullptr);
  const std::string pdf = Print(d);
  ASSERT_EQ(Pages(pdf), 4);
  CTarnQXMonView* v = Console::View(d);
  // Only the first three counts are compared: 3 and 1 for the two controls, and 0 for the next
  // place, which has no control.
  EXPECT_EQ((std::vector<int32_t>(v->PrintPageCounts().begin(), v->PrintPageCounts().begin() + 3)),
            (std::vector<int32_t>{3, 1, 0}));
  // The expected texts come from the time the view kept for the job, not from the clock now, so a
  // minute passing during the test cannot make them differ.
  const std::string date = Stamp(v->PrintTime(), "Date: %B %d, %Y");
  const std::string time = Stamp(v->PrintTime(), "Time: %I:%M %p");
  // These patterns check the shape of the texts independently, since a wrong format in Stamp could
  // otherwise only be compared with itself.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Date: [A-Z][a-z]+ \\d\\d, \\d{4}$")).match(QString::fromStdString(date)).hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Time: (0[1-9]|1[0-2]):\\d\\d (AM|PM)$")).match(QString::fromStdString(time)).hasMatch());
  // Page numbers in the heading run through the whole job, while a control counts its own pages.
  // C2's single page is therefore headed 4 but has "C2 page 1" as its body.
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    ExpectPage(Text(pdf, page), date, v->Title(), page, time, "Top Sessions", "C1 page " + std::to_string(page));
  }
  ExpectPage(Text(pdf, 4), date, v->Title(), 4, time, "", "C2 page 1");
  // Each control is asked once and prints its own pages; both were locked for the job.
  EXPECT_EQ(Calls(d, 0, "PrintCtlPageCount").size(), 1u);
  EXPECT_EQ(Calls(d, 0, "PrintCtl").size(), 3u);
  EXPECT_EQ(Calls(d, 1, "PrintCtl").size(), 1u);
  for (size_t i = 0; i < 2; ++i) {
    const std::vector<std::string> r = Record(d, i);
    // Gives the index of the first equal record, or r.size() when there is none, so a missing
    // PrintLock(1) fails the order check below.
    const auto at = [&](const std::string& line) { return std::find(r.begin(), r.end(), line) - r.begin(); };
    EXPECT_LT(at("PrintLock(1)"), at("PrintCtlPageCount(IntPtr,0.750000,0.000000)")) << i;
    EXPECT_EQ(r.back(), "PrintLock(0)") << i;
  }
}

TEST_F(MonitorPrint, AControlOfNoPagesIsSkipped) {
  // The control without pages comes first, so C2 must start on page 1 of the PDF and no blank page
  // may be left for C1.
  CTarnQXMonDoc* d = Window({{"EDIT", 0}, {"GRID", 2}});
  ASSERT_NE(d, nullptr);
  const std::string pdf = Print(d);
  ASSERT_EQ(Pages(pdf), 2);
  EXPECT_NE(Text(pdf, 1)[2].find("C2 page 1"), std::string::npos);
  EXPECT_NE(Text(pdf, 2)[2].find("C2 page 2"), std::string::npos);
  EXPECT_TRUE(Calls(d, 0, "PrintCtl(").empty());
  // Having no pages does not exempt a control from the lock or its release.
  EXPECT_EQ(Calls(d, 0, "PrintLock"), (std::vector<std::string>{"PrintLock(1)", "PrintLock(0)"}));
}

TEST_F(MonitorPrint, OnlyTheFirstTenControlsPrintAndAllTwelveAreLocked) {
  std::vector<std::pair<std::string, int>> twelve(12, {"EDIT", 1});
  CTarnQXMonDoc* d = Window(twelve);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Items().size(), 12u);
  const std::string pdf = Print(d);
  // Twelve controls of one page each would give 12 pages; the limit of ten leaves 10, the last
  // being C10's.
  ASSERT_EQ(Pages(pdf), 10);
  EXPECT_NE(Text(pdf, 10)[2].find("C10 page 1"), std::string::npos);
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Calls(d, i, "PrintLock"), (std::vector<std::string>{"PrintLock(1)", "PrintLock(0)"}));
    size_t printed = 0;
    // The opening parenthesis keeps PrintCtlPageCount records out of the count.
    for (const std::string& l : Record(d, i)) printed += l.rfind("PrintCtl(", 0) == 0;
    EXPECT_EQ(printed, i < 10 ? 1u : 0u);
  }
}

TEST_F(MonitorPrint, PreviewRunsTheSameStepsAndPrintGoesThroughTheDialog) {
  CTarnQXMonDoc* d = Window({{"GRID", 3}, {"GRAPH", 1}});
  ASSERT_NE(d, nullptr);
  CTarnQXMonView* v = Console::View(d);
  ASSERT_TRUE(v->ExecuteCommand(57608));
  ASSERT_EQ(ui.previews.size(), 1u);
  EXPECT_EQ(Pages(ui.previews[0].pdfPath), 4);
  EXPECT_NE(Text(ui.previews[0].pdfPath, 4)[2].find("C2 page 1"), std::string::npos);
  EXPECT_EQ(Calls(d, 1, "PrintLock"), (std::vector<std::string>{"PrintLock(1)", "PrintLock(0)"}));
  // Print: the print dialog first; cancelled, nothing is asked of the controls.
  ui.printOutcome = vzk::ui::DialogOutcome::kCancel;
  ASSERT_TRUE(v->ExecuteCommand(57607));
  EXPECT_EQ(ui.prints, 1);
  // The two calls are the lock and release left by the preview; the cancelled print added none.
  EXPECT_EQ(Calls(d, 1, "PrintLock").size(), 2u);
}

TEST_F(MonitorPrint, PrintAndPreviewUseTheApplicationsPrinterAsPrintSetupLeftIt) {
  CTarnQXMonDoc* d = Window({{"GRID", 1}});
  ASSERT_NE(d, nullptr);
  CTarnQXMonView* v = Console::View(d);
  QPrinter* app = console().host.GetPrinter();
  ASSERT_NE(app, nullptr);
  // Setting the orientation on the application's printer takes the place of running print setup.
  app->setPageOrientation(QPageLayout::Landscape);
  // Cancelling avoids a real job, and the dialog still records which printer it was offered.
  ui.printOutcome = vzk::ui::DialogOutcome::kCancel;
  ASSERT_TRUE(v->ExecuteCommand(57607));
  EXPECT_EQ(ui.lastPrinter, app);
  ASSERT_TRUE(v->ExecuteCommand(57608));
  ASSERT_EQ(ui.previews.size(), 1u);
  EXPECT_EQ(ui.previews[0].layout.orientation(), QPageLayout::Landscape);
}

}  // namespace
