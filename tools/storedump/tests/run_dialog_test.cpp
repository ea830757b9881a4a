// The program with its dialog (offscreen, driven as the user would): a store named on the
// command line is exported with what the dialog was given, and Cancel ends it with -1 and
// writes nothing.
#include <clocale>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "export_fixture.h"
#include "storedump/export_dialog.h"
#include "testkit/dialog_driver.h"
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

// The dialog's step: its fields typed as the user would (the separator chosen from its
// list), then the button pressed.
void Fill(testkit::DialogDriver& driver, const std::vector<std::pair<int, std::string>>& fields, int button) {
  auto step = driver.Dialog(kExportDialogId);
  for (const auto& [id, text] : fields) {
    if (id == kIdSeparator) step.Choose(id, text);
    else step.Type(id, text);
  }
  step.Press(button);
}

TEST(StoreDumpProgram, AStoreNamedOnTheCommandLineIsExportedWithTheDialogsParameters) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  Folder dir;
  const std::string store = dir / "ONE";
  ASSERT_EQ(dumptest::WriteStore(store, {{1000000000, {dumptest::MakeRow(2, 0), dumptest::MakeRow(2, 1)}},
                                         {1000000060, {dumptest::MakeRow(3, 0)}}}),
            "");
  // The config file named in the dialog does not exist: with a store path it is not read.
  Fill(driver,
       {{kIdServer, "NOQOR"}, {kIdEntity, "NOHOST"}, {kIdStore, "NOSTORE"}, {kIdStartDate, "2001/09/09"},
        {kIdStartTime, "01:46:40"}, {kIdEndDate, "2001/09/09"}, {kIdEndTime, "01:46:40"},
        {kIdConfig, dir / "none.cfg"}, {kIdLog, dir / "dump"}, {kIdOutput, dir / "one.csv"}, {kIdSeparator, "LF"}},
       vzk::ui::kIdOk);
  // The process's locale has a decimal comma, as Qt would take it from LC_ALL=de_DE.UTF-8.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  std::string program = "storedump", path = store;
  char* argv[] = {program.data(), path.data(), nullptr};
  EXPECT_EQ(Main(2, argv), 0) << ReadFile(dir / "dump.log");
  EXPECT_TRUE(driver.Finished());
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
  testkit::DialogDriver driver(ui);
  Fill(driver, {{kIdServer, "QOR1"}, {kIdEntity, "HOST1"}, {kIdStore, "DISKSTATS"}, {kIdOutput, dir / "never.csv"}},
       vzk::ui::kIdCancel);
  std::string program = "storedump";
  char* argv[] = {program.data(), nullptr};
  EXPECT_EQ(Main(1, argv), -1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_FALSE(fs::exists(dir / "never.csv"));
  EXPECT_FALSE(fs::exists(defaultLog));
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
