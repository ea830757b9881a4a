// The exporter's dialog, driven by control id (offscreen): its fields, each validation text
// in an "Error" box, the defaults, and Cancel.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storedump/export_dialog.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"

namespace {

using namespace storedump;

// Drives the export dialog by control id and checks its field limits, the error box for each bad
// input, the defaults of empty fields and Cancel. A UiRecorder collects the message boxes, so a
// test presses OK and then looks at the newest box, or at Chosen() when the input was accepted.
// Zone sets TZ for one scope, because the dialog converts dates in local time; it copies the old
// value before setenv can invalidate getenv's pointer, and calls tzset after each change so that
// the C library takes it up.
class Zone {
 public:
  explicit Zone(const char* tz) {
    const char* old = std::getenv("TZ");
    // If TZ was not set before, the destructor leaves it set to UTC.
    saved_ = old != nullptr ? old : "UTC";
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zone() {
    setenv("TZ", saved_.c_str(), 1);
    tzset();
  }

 private:
  std::string saved_;
};

// click() runs the button's handler before it returns, so boxes and results can be checked on the
// next line.
void Press(ExportDialog& dlg, int id) { dlg.ItemAs<QPushButton>(id)->click(); }

TEST(StoreDumpDialog, FieldsOfTheDialog) {
  ExportDialog dlg;
  ASSERT_TRUE(dlg.IsBuilt()) << dlg.BuildError();
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Repository Export Utility");
  EXPECT_EQ(dlg.Template().id, 101);
  EXPECT_EQ(dlg.ItemText(1006), "Start   yyyy/mm/dd   hh:mm:ss:");
  EXPECT_EQ(dlg.ItemText(1009), "End   yyyy/mm/dd   hh:mm:ss:");
  EXPECT_EQ(dlg.ItemText(1020),
            "Note: When two digit yeas are entered, the century is assumed to be 1900!\n(e.g., 98 = 1998)");
  // Ten characters hold yyyy/mm/dd and eight hh:mm:ss. Server and entity are later joined with a
  // dot, which gives at most 127 + 1 + 126 = 254 characters.
  const std::vector<std::pair<int, int>> limits = {{kIdServer, 127}, {kIdEntity, 126},  {kIdStore, 255},
                                                   {kIdStartDate, 10}, {kIdStartTime, 8}, {kIdEndDate, 10},
                                                   {kIdEndTime, 8},   {kIdConfig, 255},  {kIdLog, 255},
                                                   {kIdOutput, 255}};
  for (const auto& [id, max] : limits) {
    auto* e = dlg.ItemAs<QLineEdit>(id);
    ASSERT_NE(e, nullptr) << id;
    EXPECT_EQ(e->maxLength(), max) << id;
    EXPECT_EQ(e->text(), "") << id;
  }
  auto* sep = dlg.ItemAs<QComboBox>(kIdSeparator);
  ASSERT_NE(sep, nullptr);
  ASSERT_EQ(sep->count(), 2);
  EXPECT_EQ(sep->itemText(0), "CRLF");
  EXPECT_EQ(sep->itemText(1), "LF");
  EXPECT_EQ(sep->currentText(), "CRLF");
  EXPECT_FALSE(sep->isEditable());
  EXPECT_EQ(dlg.ItemText(vzk::ui::kIdOk), "OK");
  EXPECT_EQ(dlg.ItemText(vzk::ui::kIdCancel), "Cancel");
}

TEST(StoreDumpDialog, EachCheckShowsItsErrorAndTheDialogStaysOpen) {
  testkit::UiRecorder ui;
  ExportDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // The steps build on each other: one dialog keeps all earlier input, and each step changes a
  // single field, so their order matters. The output file stays empty throughout, which makes even
  // a valid date range end in a box. 1999 is no leap year, hence the refused 02/29. The time
  // 9:00:00 is shown to be wrong by itself only once the date is the valid 98/04/03. The last step
  // ends at 09:59:59, one second before the start.
  struct Step {
    int id;
    const char* text;    // typed into the control before OK
    const char* error;   // the box that OK then shows
  } const steps[] = {
      {kIdOutput, "", "Error: Server required!"},
      {kIdServer, "QOR1", "Error: Entity required!"},
      {kIdEntity, "HOST1", "Error: Store required!"},
      {kIdStore, "DISKSTATS", "Error: Output file required!"},
      {kIdStartDate, "1999/02/29", "Error: Invalid Start YY/MM/DD (1999/02/29) and HH:MM:SS (00:00:00)!"},
      {kIdStartTime, "9:00:00", "Error: Invalid Start YY/MM/DD (1999/02/29) and HH:MM:SS (9:00:00)!"},
      // Blanks around a date are trimmed (the field takes ten characters).
      {kIdStartDate, " 98/04/03 ", "Error: Invalid Start YY/MM/DD (98/04/03) and HH:MM:SS (9:00:00)!"},
      {kIdStartTime, "10:00:00", "Error: Output file required!"},
      {kIdEndDate, "98/13/01", "Error: Invalid End YY/MM/DD (98/13/01) and HH:MM:SS (23:59:59)!"},
      {kIdEndDate, "98/04/02", "Error: End YY/MM/DD (98/04/02) and HH:MM:SS (23:59:59) < Start YY/MM/DD "
                               "(98/04/03) and HH:MM:SS (10:00:00)!"},
      {kIdEndTime, "24:00:00", "Error: Invalid End YY/MM/DD (98/04/02) and HH:MM:SS (24:00:00)!"},
      {kIdEndDate, "98/04/03", "Error: Invalid End YY/MM/DD (98/04/03) and HH:MM:SS (24:00:00)!"},
      {kIdEndTime, "09:59:59", "Error: End YY/MM/DD (98/04/03) and HH:MM:SS (09:59:59) < Start YY/MM/DD "
                               "(98/04/03) and HH:MM:SS (10:00:00)!"},
  };
  size_t boxes = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.error);
    dlg.SetItemText(s.id, s.text);
    Press(dlg, vzk::ui::kIdOk);
    // Exactly one new box per press; the assertion also ensures that back() below has an element.
    ASSERT_EQ(ui.boxes.size(), ++boxes);
    EXPECT_EQ(ui.boxes.back().text, s.error);
    EXPECT_EQ(ui.boxes.back().caption, "Error");
    EXPECT_EQ(ui.boxes.back().icon(), vzk::ui::kMbIconExclamation);
    EXPECT_EQ(ui.boxes.back().buttons(), vzk::ui::kMbOk);
    EXPECT_TRUE(dlg.isVisible());
  }
  // Emptying the end fields brings back their late default, so the start of 98/04/03 10:00:00 now
  // lies before the end and only the output file was still needed.
  dlg.SetItemText(kIdEndDate, "");
  dlg.SetItemText(kIdEndTime, "");
  dlg.SetItemText(kIdOutput, "out.csv");
  dlg.SetItemText(kIdSeparator, "LF");
  Press(dlg, vzk::ui::kIdOk);
  // The count is unchanged, so this OK raised no box.
  EXPECT_EQ(ui.boxes.size(), boxes);
  EXPECT_EQ(dlg.Result(), vzk::ui::kIdOk);
  const Parameters& p = dlg.Chosen();
  EXPECT_EQ(p.serverEntity, "QOR1.HOST1");
  EXPECT_EQ(p.storeName, "DISKSTATS");
  // The date keeps its two-digit year and has lost the blanks typed around it.
  EXPECT_EQ(p.startDate, "98/04/03");
  EXPECT_EQ(p.startTime, "10:00:00");
  EXPECT_EQ(p.separator, "LF");
  EXPECT_TRUE(p.converted);
}

TEST(StoreDumpDialog, EmptyFieldsTakeTheirDefaults) {
  testkit::UiRecorder ui;
  {
    // Fixes the zone so that the expected seconds below hold on any machine; the block ends before
    // the next Zone is made, so the two do not overlap.
    Zone utc("UTC");
    ExportDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetItemText(kIdServer, "QOR1");
    dlg.SetItemText(kIdEntity, "HOST1");
    dlg.SetItemText(kIdStore, "DISKSTATS");
    dlg.SetItemText(kIdOutput, "out.csv");
    Press(dlg, vzk::ui::kIdOk);
    // front() is evaluated only when the assertion fails, and then there is a box to show.
    ASSERT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    const Parameters& p = dlg.Chosen();
    EXPECT_EQ(p.startDate + " " + p.startTime, "1970/01/01 00:00:00");
    EXPECT_EQ(p.endDate + " " + p.endTime, "2033/12/31 23:59:59");
    EXPECT_EQ(p.start, 0);
    // From 1970 through 2033 there are 64 years with 16 leap days, 23376 days in all; times 86400,
    // less one second, gives 2019686399.
    EXPECT_EQ(p.end, 2019686399);
    EXPECT_EQ(p.separator, "CRLF");
    // Beside the program's own folder, with "/" for the defaults' backslashes.
    const std::string above = std::filesystem::path(ProgramFolder()).parent_path().string();
    EXPECT_EQ(p.configFile, above + "/cfg/vzkscom.cfg");
    EXPECT_EQ(p.logFile, above + "/data/storedump");
    EXPECT_EQ(p.outputFile, "out.csv");
  }
  // East of UTC the first second of 1970 is before 1970: the empty start fails.
  Zone berlin("Europe/Berlin");
  ExportDialog dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.SetItemText(kIdServer, "QOR1");
  dlg.SetItemText(kIdEntity, "HOST1");
  dlg.SetItemText(kIdStore, "DISKSTATS");
  dlg.SetItemText(kIdOutput, "out.csv");
  Press(dlg, vzk::ui::kIdOk);
  // Berlin was one hour ahead of UTC in January 1970, so its midnight is -3600 seconds. The
  // recorder is the one used above, so a count of 1 also relies on the UTC dialog having shown no
  // box.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Error: Invalid Start YY/MM/DD (1970/01/01) and HH:MM:SS (00:00:00)!");
  EXPECT_TRUE(dlg.isVisible());
}

TEST(StoreDumpDialog, CancelEndsTheDialogWithoutParameters) {
  testkit::UiRecorder ui;
  Parameters p;
  // A marker value: it shows afterwards that Cancel did not write to the caller's parameters.
  p.outputFile = "untouched";
  testkit::DialogDriver driver(ui);
  // Scripted beforehand, because RunDialog returns only after the dialog has ended.
  driver.Dialog(kExportDialogId).Type(kIdServer, "QOR1").Press(vzk::ui::kIdCancel);
  EXPECT_EQ(RunDialog(&p, ""), -1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(p.outputFile, "untouched");
  // Entity, store and output file were still empty, so the lack of a box shows that Cancel skips
  // the checks OK makes.
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
