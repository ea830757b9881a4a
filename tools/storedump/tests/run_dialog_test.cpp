// The program with its dialog (offscreen): a store named on the command line is exported
// with what the dialog was given, and Cancel ends it with -1 and writes nothing.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "export_fixture.h"
#include "storedump/export_dialog.h"
#include "testkit/ui_recorder.h"
#include "tsl/locks.h"

namespace {

namespace fs = std::filesystem;
using namespace storedump;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Folder {
 public:
  Folder() {
    char templ[] = "/tmp/storedump_ui_XXXXXX";
    path_ = mkdtemp(templ);
    TSL_InitLocks();
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Fills the dialog once it shows, then presses the button.
void WhenShown(std::function<void(ExportDialog*)> fill, int button) {
  QTimer::singleShot(0, [fill, button] {
    auto* dlg = dynamic_cast<ExportDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    fill(dlg);
    dlg->ItemAs<QPushButton>(button)->click();
  });
}

TEST(StoreDumpProgram, AStoreNamedOnTheCommandLineIsExportedWithTheDialogsParameters) {
  testkit::UiRecorder ui;
  Folder dir;
  const std::string store = dir / "ONE";
  ASSERT_EQ(dumptest::WriteStore(store, {{1000000000, {dumptest::MakeRow(2, 0), dumptest::MakeRow(2, 1)}},
                                         {1000000060, {dumptest::MakeRow(3, 0)}}}),
            "");
  // The config file named in the dialog does not exist: with a store path it is not read.
  WhenShown(
      [&](ExportDialog* d) {
        d->SetItemText(kIdServer, "NOQOR");
        d->SetItemText(kIdEntity, "NOHOST");
        d->SetItemText(kIdStore, "NOSTORE");
        d->SetItemText(kIdStartDate, "2001/09/09");
        d->SetItemText(kIdStartTime, "01:46:40");
        d->SetItemText(kIdEndDate, "2001/09/09");
        d->SetItemText(kIdEndTime, "01:46:40");
        d->SetItemText(kIdConfig, dir / "none.cfg");
        d->SetItemText(kIdLog, dir / "dump");
        d->SetItemText(kIdOutput, dir / "one.csv");
        d->SetItemText(kIdSeparator, "LF");
      },
      vzk::ui::kIdOk);
  // The process's locale has a decimal comma, as Qt would take it from LC_ALL=de_DE.UTF-8.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  std::string program = "storedump", path = store;
  char* argv[] = {program.data(), path.data(), nullptr};
  EXPECT_EQ(Main(2, argv), 0) << ReadFile(dir / "dump.log");
  std::setlocale(LC_ALL, "C");
  EXPECT_TRUE(ui.boxes.empty());
  const std::string file = ReadFile(dir / "one.csv");
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3) << file;  // the header and the first record's rows
  EXPECT_EQ(file.find("\r"), std::string::npos);
  const dumptest::Row row = dumptest::MakeRow(2, 0);
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, ",%.2f,%.2f,", static_cast<double>(row.ratio), row.value);
  EXPECT_NE(file.find(numbers), std::string::npos) << numbers << "\n" << file;
  const std::string log = ReadFile(dir / "dump.log");
  EXPECT_EQ(log.find("Opening Config File"), std::string::npos) << log;
  EXPECT_NE(log.find("1 records processed."), std::string::npos) << log;
}

TEST(StoreDumpProgram, CancelEndsWithMinusOneAndWritesNothing) {
  testkit::UiRecorder ui;
  // Where the dialog's default log would go.
  const std::string defaultLog = fs::path(ProgramFolder()).parent_path().string() + "/data/storedump.log";
  std::error_code ec;
  fs::remove(defaultLog, ec);
  Folder dir;
  WhenShown(
      [&](ExportDialog* d) {
        d->SetItemText(kIdServer, "QOR1");
        d->SetItemText(kIdEntity, "HOST1");
        d->SetItemText(kIdStore, "DISKSTATS");
        d->SetItemText(kIdOutput, dir / "never.csv");
      },
      vzk::ui::kIdCancel);
  std::string program = "storedump";
  char* argv[] = {program.data(), nullptr};
  EXPECT_EQ(Main(1, argv), -1);
  EXPECT_FALSE(fs::exists(dir / "never.csv"));
  EXPECT_FALSE(fs::exists(defaultLog));
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
