// The crash report: its records and bytes, the dialogs driven as a person would, and real
// processes that fault (a segmentation fault of their own, a SIGSEGV sent with kill).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/host_tools.h"
#include "testkit/run_program.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/clipboard.h"
#include "vzkmon/crash_dialogs.h"
#include "vzkmon/crash_handler.h"
#include "vzkmon/crash_report.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) { return vzkmon_test::TempFolder::ReadFile(path); }

// The search resumes one character after each hit, so overlapping matches count too: a run of 71
// '=' holds the 70-wide separator twice. An exact count of separators therefore also checks their
// width.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

CrashFrameList TwoFrames() {
  CrashFrameList l;
  const int64_t p[4] = {0, 255, -1, 7};
  l.push_back(std::make_unique<StackFrameRecord>(MakeFrameRecord("main", 31, "/bin/x", p, "x.cpp", 12)));
  l.push_back(std::make_unique<StackFrameRecord>(MakeFrameRecord("", 0, "", nullptr, "", 99)));
  return l;
}

TEST(CrashReport, RecordsAreFormattedAsShown) {
  const CrashFrameList l = TwoFrames();
  // Names are padded to 30 columns and offsets take 15, so the module begins at column 45, where
  // the list header is expected to have "Module".
  EXPECT_EQ(l[0]->function, "main" + std::string(26, ' '));
  EXPECT_EQ(l[0]->offset, " 31            ");
  EXPECT_EQ(l[0]->parameter[1], "Parameter[ 1 ] 0xff  ( 255 )");
  // Parameters are shown as 64-bit hexadecimal and as signed decimal, hence sixteen f digits for
  // -1.
  EXPECT_EQ(l[0]->parameter[2], "Parameter[ 2 ] 0xffffffffffffffff  ( -1 )");
  EXPECT_EQ(l[0]->line, "12");
  EXPECT_EQ(l[1]->function, "-no symbol" + std::string(20, ' '));
  EXPECT_EQ(l[1]->sourceFile, "NOT found");
  // The 99 passed in is dropped: with no source file the line reads 0.
  EXPECT_EQ(l[1]->line, "0");
  EXPECT_EQ(l[1]->parameter[3], "Parameter[ 3 ] 0x0  ( 0 )");
  // A name wider than its 30 columns is kept whole, neither cut nor padded.
  const std::string longName(45, 'f');
  EXPECT_EQ(MakeFrameRecord(longName, 0, "", nullptr, "", 0).function, longName);
}

TEST(CrashReport, NamesAndBytes) {
  struct Name {
    const char* utc;
    const char* name;
  };
  // Numbers in the name carry no leading zeros: 14:05 gives 14_5 and midnight gives 0_0. The last
  // two rows sit on either side of a year's end or start.
  for (const Name& n : std::vector<Name>{{"2026-02-03 14:05", "zelko_2026_2_3_14_5.txt"},
                                         {"2025-12-31 23:59", "zelko_2025_12_31_23_59.txt"},
                                         {"2027-01-01 00:00", "zelko_2027_1_1_0_0.txt"}}) {
    std::tm t{};
    ASSERT_NE(strptime(n.utc, "%Y-%m-%d %H:%M", &t), nullptr);
    // timegm reads the fields as UTC, so the names match in every time zone only if they are built
    // from UTC as well.
    EXPECT_EQ(CrashReportName(timegm(&t)), n.name);
  }
  const std::string head =
      "Function                   \t\tBinaryModule   \t\tSource    \tLine  \r\n" + std::string(86, '-') + "\r\n";
  // An empty list still yields the heading and its rule of dashes.
  EXPECT_EQ(CrashReportBytes({}), head);
  const CrashFrameList l = TwoFrames();
  // The bytes are compared exactly, carriage returns included: the heading ends in one before the
  // newline, the frame rows in two. The frame's offset, 31, does not appear in this format.
  const std::string first = "main" + std::string(26, ' ') + "\t/bin/x\t\tx.cpp\t\t12\r\r\n\r\n" +
                            "Parameter[ 0 ] 0x0  ( 0 )\r\r\nParameter[ 1 ] 0xff  ( 255 )\r\r\n"
                            "Parameter[ 2 ] 0xffffffffffffffff  ( -1 )\r\r\nParameter[ 3 ] 0x7  ( 7 )\r\r\n\r\r\n\r\n";
  EXPECT_EQ(CrashReportBytes(l).substr(0, head.size() + first.size()), head + first);

  EXPECT_EQ(StackListHeader().size(), 70u);
  EXPECT_EQ(StackListHeader().find("Offset"), 31u);
  EXPECT_EQ(StackListHeader().find("Module"), 45u);
  const std::string line0 = l[0]->function + l[0]->offset + "/bin/x";
  EXPECT_EQ(StackListLine(*l[0]), line0);
  EXPECT_EQ(StackListExportBytes(l), StackListHeader() + "\r\n" + std::string(70, '=') + "\r\n" + line0 + "\r\n" +
                                         StackListLine(*l[1]) + "\r\n");
  // Clipboard text starts with a newline and ends its lines with a bare one, unlike the exported
  // file, which uses carriage return and newline.
  EXPECT_EQ(StackListClipboardText({}), "\n" + StackListHeader() + "\n" + std::string(70, '=') + "\n");
}

TEST(CrashReport, RemoveGivesTheReplacedHandlersBack) {
  struct sigaction before {}, during {}, after {};
  sigaction(SIGBUS, nullptr, &before);
  ASSERT_TRUE(InstallCrashFilter());
  sigaction(SIGBUS, nullptr, &during);
  EXPECT_EQ(during.sa_sigaction, &CrashFilter);
  // With SA_ONSTACK the handler runs on the alternate signal stack where one is set, which matters
  // when the fault is an exhausted stack.
  EXPECT_NE(during.sa_flags & SA_ONSTACK, 0);
  // A frame is put in first so that the check for an empty list after removal proves something.
  CrashFrames().push_back(std::make_unique<StackFrameRecord>());
  RemoveCrashFilter();
  sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_TRUE(CrashFrames().empty());
}

class CrashFolder : public vzkmon_test::TempFolder {};

TEST_F(CrashFolder, EscapeOpensTheStackListWhichPrintsExportsAndCopies) {
  testkit::UiRecorder ui;
  ui.printOutcome = vzk::ui::DialogOutcome::kOk;
  const std::string exported = dir_ + "/Zelko.txt";
  const std::string pdf = dir_ + "/stack.pdf";
  ui.fileAnswers.push_back(exported);
  const CrashFrameList frames = TwoFrames();
  // The whole script has to be queued before DoModal, which blocks until the dialogs end. Dialog
  // 147 opens 146 twice, by Escape and by button 2, so 146 has two entries, used in that order.
  testkit::DialogDriver driver(ui);
  driver.Dialog(147).Key(0, Qt::Key_Escape).Press(2).Press(1);
  driver.Dialog(146)
      .Do([&](vzk::ui::Dialog& d) {
        auto* list = d.ItemAs<QTreeWidget>(CTarnStackListDlg::kList);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->headerItem()->text(3), "SourceFile");
        EXPECT_EQ(list->columnWidth(0), 200);
        EXPECT_EQ(list->topLevelItem(0)->text(2), "/bin/x");
        EXPECT_EQ(list->topLevelItem(1)->text(3), "NOT found");
        auto& printer = static_cast<CTarnStackListDlg&>(d).Printer();
        // Printing is directed to a PDF before the Print button is pressed, so the test needs no
        // real printer and can read the text back.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
      })
      .Press(CTarnStackListDlg::kToClipboard)
      .Press(CTarnStackListDlg::kExport)
      .Press(CTarnStackListDlg::kPrint)
      .Press(1);
  driver.Dialog(146).Press(2);  // Display Info opens it again
  CTarnUnrecoverableErrorDlg dlg(&frames);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());

  EXPECT_EQ(vzk::ui::ClipboardText(), StackListClipboardText(frames));
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_TRUE(ui.fileRequests[0].save);
  EXPECT_EQ(ui.fileRequests[0].initialName, "Zelko");
  EXPECT_EQ(ui.fileRequests[0].defaultExtension, "txt");
  EXPECT_EQ(ui.fileRequests[0].filter, "Text File (*.txt)|*.txt||");
  EXPECT_TRUE(ui.fileRequests[0].overwritePrompt);
  EXPECT_EQ(ReadAll(exported), StackListExportBytes(frames));
  EXPECT_EQ(ui.prints, 1);
  const testkit::ProgramResult text = testkit::RunProgram({"pdftotext", "-layout", pdf, "-"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Function"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(std::string(70, '=')), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("-no symbol"), std::string::npos) << text.out;
}

TEST_F(CrashFolder, PrintingManyFramesFillsSeveralPages) {
  CrashFrameList frames;
  for (int i = 0; i < 150; ++i)
    frames.push_back(std::make_unique<StackFrameRecord>(
        MakeFrameRecord("frame_" + std::to_string(i), i, "/lib/m.so", nullptr, "", 0)));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir_ + "/many.pdf"));
  ASSERT_TRUE(PrintStackList(&printer, frames));
  const testkit::ProgramResult info = testkit::RunProgram({"pdfinfo", dir_ + "/many.pdf"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out.find("Pages:          1\n"), std::string::npos) << info.out;
  const testkit::ProgramResult text = testkit::RunProgram({"pdftotext", "-layout", dir_ + "/many.pdf", "-"});
  EXPECT_NE(text.out.find("frame_0 "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("frame_149 "), std::string::npos) << text.out;
  // Every page starts with the header and the separator.
  const size_t pages = std::count(text.out.begin(), text.out.end(), '\f');
  // pdftotext ends each page with a form feed, so their number is the page count, and exactly one
  // separator is expected for each.
  EXPECT_EQ(Count(text.out, std::string(70, '=')), pages);
}

// The probe program run in dir_: waits for its report, ends the reporter (standing for the
// person who chose Exit) and returns the probe's wait status with the report.
struct Crash {
  // Stays -1 when the probe could not be started or had to be killed here. WIFSIGNALED(-1) is
  // false, so the tests' first assertion catches that.
  int status = -1;
  std::string reportPath;
  std::string report;
};

Crash RunProbe(const std::string& dir, const std::vector<std::string>& args, bool sendSegv) {
  Crash c;
  std::vector<std::string> words = {std::string(VZK_TEST_BIN_DIR) + "/vzkmon_crash_probe"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into the strings of words, which must not grow or change from here until
  // the spawn.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return c;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  // Both pipe ends are close-on-exec; the copy made on descriptor 1 is not, so the probe keeps
  // only its standard output.
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end must go, or the read below could never see end of file if the probe
  // died before writing.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return c;
  }
  // One 60-second limit is shared by all the later timed waits, so a slow step leaves less time
  // for the next.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  if (sendSegv) {
    char buf[16] = {};
    (void)!read(out[0], buf, sizeof buf - 1);  // "ready"
    kill(pid, SIGSEGV);
  }
  close(out[0]);
  const auto left = [&] {
    // Clamped at zero because poll takes a negative timeout as waiting without limit.
    return std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
  };
  // The report appears while the reporter shows its window.
  testkit::WaitFor(
      [&] {
        for (const auto& e : fs::directory_iterator(dir))
          if (e.path().filename().string().rfind("zelko_", 0) == 0) c.reportPath = e.path();
        return !c.reportPath.empty();
      },
      left());
  // The report is renamed into place whole; the reporter, the probe's child, then shows its
  // window until it is ended.
  std::string children;
  if (!c.reportPath.empty())
    testkit::WaitFor(
        [&] {
          children = ReadAll("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
          return !children.empty();
        },
        left());
  // The kernel lists child ids separated by spaces and atoi takes the first. An empty list must be
  // skipped: atoi would give 0, and kill(0, ...) signals the caller's whole process group.
  if (!children.empty()) kill(std::atoi(children.c_str()), SIGTERM);
  // The probe's end, as its pidfd tells it.
  int status = 0;
  // A pidfd becomes readable when the process ends, which allows a wait with a time limit; waitpid
  // alone has none. The status remains to be collected by waitpid afterwards.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd ended{pidfd, POLLIN, 0};
  const bool gone = pidfd >= 0 && poll(&ended, 1, static_cast<int>(left())) == 1;
  if (pidfd >= 0) close(pidfd);
  if (!gone || waitpid(pid, &status, WNOHANG) != pid) {
    // The probe is killed and reaped so that it doesn't outlive the test; c.status is left at -1
    // and the report is not read.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return c;
  }
  c.status = status;
  if (!c.reportPath.empty()) c.report = ReadAll(c.reportPath);
  return c;
}

TEST_F(CrashFolder, RealFaultLeavesTheReportAndEndsByItsSignal) {
  // The name holds the minute, which may change while the probe runs, so the names for the times
  // before and after are both accepted.
  const std::time_t before = std::time(nullptr);
  const Crash c = RunProbe(dir_, {"fault", "150"}, false);
  ASSERT_TRUE(WIFSIGNALED(c.status)) << c.status;
  EXPECT_EQ(WTERMSIG(c.status), SIGSEGV);
  ASSERT_FALSE(c.reportPath.empty());
  const std::string name = fs::path(c.reportPath).filename();
  EXPECT_TRUE(name == CrashReportName(before) || name == CrashReportName(std::time(nullptr))) << name;
  EXPECT_EQ(c.report.rfind("Function                   \t\tBinaryModule   \t\tSource    \tLine  \r\n" +
                           std::string(86, '-') + "\r\n", 0), 0u);
  // One block a frame, the first 100 of the 150 calls deep.
  EXPECT_EQ(Count(c.report, "Parameter[ 0 ]"), 100u);
  // The name exceeds 30 columns, so the tab follows it directly. All 100 blocks must be this
  // function, which leaves no room for frames of the signal handler.
  EXPECT_EQ(Count(c.report, "CrashProbeDescendsThroughManyFramesBeforeFaulting(int)\t"), 100u) << c.report.substr(0, 2000);
  EXPECT_NE(c.report.find("crash_probe.cpp\t\t19\r\r\n"), std::string::npos) << c.report.substr(0, 2000);
  EXPECT_NE(c.report.find("/vzkmon_crash_probe\t\t"), std::string::npos);
  // The dump was taken away.
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().extension(), ".txt") << e.path();
}

TEST_F(CrashFolder, SegvSentWithKillLeavesTheReport) {
  const Crash c = RunProbe(dir_, {"wait"}, true);
  ASSERT_TRUE(WIFSIGNALED(c.status)) << c.status;
  // After a signal sent with kill there is no faulting instruction to run again, yet the probe
  // must still end by SIGSEGV.
  EXPECT_EQ(WTERMSIG(c.status), SIGSEGV);
  ASSERT_FALSE(c.reportPath.empty());
  EXPECT_GE(Count(c.report, "Parameter[ 3 ]"), 2u);
  EXPECT_NE(c.report.find("main" + std::string(26, ' ') + "\t"), std::string::npos) << c.report.substr(0, 3000);
  EXPECT_NE(c.report.find("/libc.so"), std::string::npos);
}

}  // namespace
