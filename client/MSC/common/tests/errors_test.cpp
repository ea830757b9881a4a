// The errors of a display control: the Errors dialog (its caption, the last error first), the
// error log opened for appending under exactly its name, and the attach's option string and
// object path that a control's data object is opened with.
#include <gtest/gtest.h>

#include <QListWidget>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tarnctl/display_ctrl.h"
#include "tarnctl/error_log.h"
#include "tarnctl/errors_dlg.h"
#include "testkit/dialog_driver.h"
#include "vzkmon/def_paths.h"

namespace {

using tarnctl::CTarnDisplayCtrl;

// The "%s%n" at the end of the messages must come out as plain characters in the dialog and in the
// log; a text used as a printf format would not keep it.
std::unique_ptr<CTarnCErrorArray> Three(const std::string& window, const std::string& entity, const std::string& control) {
  auto a = std::make_unique<CTarnCErrorArray>();
  a->SetWindowID(window);
  a->SetEntity(entity);
  a->SetCtlID(control);
  for (const char* e : {"E1", "E2", "E3"}) CTarnRecordError(a.get(), std::string("L") + e, std::string("message ") + e + " %s%n");
  return a;
}

// Gives the rows from top to bottom. A missing list control reads as no rows.
std::vector<std::string> Shown(vzk::ui::Dialog& d) {
  std::vector<std::string> out;
  auto* list = d.ItemAs<QListWidget>(tarnctl::CTarnCtlErrorsDlg::kIdList);
  for (int i = 0; list != nullptr && i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

TEST(ErrorsDialog, CaptionAndTheLastErrorFirst) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const struct {
    std::unique_ptr<CTarnCErrorArray> errors;
    const char* caption;
  } cases[] = {
      {Three("W1", "DB1", "E1"), "Errors - W1 <DB1> - E1"},
      {Three("", "DB1", ""), "Errors -  <DB1> - "},
      {Three("", "", ""), "Errors - VZKMON"},
  };
  for (const auto& c : cases) {
    // The checks and the button are set up before the call that opens the dialog, so the driver
    // has them ready when it appears.
    driver.Dialog(905)
        .Do([&](vzk::ui::Dialog& d) {
          // An empty window or control leaves its place blank, which gives two blanks in "Errors -
          // <DB1> - ". Only when the entity is empty as well does the caption become "Errors -
          // VZKMON".
          EXPECT_EQ(d.windowTitle().toStdString(), c.caption);
          EXPECT_EQ(Shown(d), (std::vector<std::string>{"LE3 - message E3 %s%n", "LE2 - message E2 %s%n",
                                                        "LE1 - message E1 %s%n"}));
        })
        .Press(vzk::ui::kIdCancel);
    tarnctl::ShowErrorsDialog(nullptr, *c.errors);
  }
  // Without a list the dialog keeps its own caption and shows nothing.
  driver.Dialog(905)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Errors");
        EXPECT_TRUE(Shown(d).empty());
      })
      .Press(vzk::ui::kIdOk);
  tarnctl::CTarnCtlErrorsDlg plain;
  EXPECT_EQ(plain.DoModal(), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());
}

TEST(ErrorLog, AppendedUnderExactlyItsName) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::string dir = std::filesystem::temp_directory_path() / ("tarnctl_log_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/errors";
  // Opening this way empties an older file, so finding "before" as the first line later shows that
  // the log was appended to.
  std::ofstream(file) << "before\n";
  const auto errors = Three("W1", "DB1", "E1");
  CTarnCErrorArray& a = *errors;
  // Null takes the place of E2, which leaves the caption, E1 and E3: with "before" that makes four
  // lines. The log runs from the oldest error to the newest, the reverse of the dialog.
  a.SetAtGrow(1, nullptr);  // an empty slot is skipped
  ASSERT_EQ(tarnctl::WriteErrorsToLog(a, file), 1);
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "before");
  const std::vector<std::string> tails = {",0,Errors - W1 <DB1> - E1", ",0,LE1 - message E1 %s%n",
                                          ",0,LE3 - message E3 %s%n"};
  for (size_t i = 0; i < tails.size(); ++i) {
    const std::string& l = lines[i + 1];
    // Without this check a shorter line would make the subtraction below wrap around, and substr
    // would throw instead of reporting a failure.
    ASSERT_GE(l.size(), tails[i].size());
    EXPECT_EQ(l.substr(l.size() - tails[i].size()), tails[i]) << l;
    EXPECT_EQ(l[4], '/') << l;  // the time stamp first
  }
  EXPECT_FALSE(std::filesystem::exists(file + ".log"));
  // A log that cannot be opened is not written.
  EXPECT_EQ(tarnctl::WriteErrorsToLog(a, dir + "/no/such/folder/errors"), 0);
  std::filesystem::remove_all(dir);
}

TEST(Attach, OptionStringAndObjectPath) {
  const struct {
    const char* parms;
    int32_t interval;
    const char* options;
  } options[] = {
      {"", -1, "ENTITY_TYPE=ORACLE;PERSIST;"},
      {"", 60, "ENTITY_TYPE=ORACLE;Refresh=60;PERSIST;"},
      {"", 0, "ENTITY_TYPE=ORACLE;Refresh=0;PERSIST;"},
      {"ROWS=5;SORT={a,b}", -1, "ROWS=5;SORT={a,b};ENTITY_TYPE=ORACLE;PERSIST;"},
  };
  // An interval of -1 leaves Refresh out, while 0 is a real value and is written. Given options
  // that lack a final ";" get one before ENTITY_TYPE.
  for (const auto& o : options)
    EXPECT_EQ(CTarnDisplayCtrl::AttachOptions(o.parms, "ORACLE", o.interval), o.options);

  // Neither expected kind is -1, so a call that does not set it is noticed.
  long kind = -1;
  const CTarnCEntity alerter("Q1", "ALRT1", "HOST1", "ALRT1", "ALERTER", "1.0", "", "", "");
  EXPECT_EQ(CTarnDisplayCtrl::AttachPath(alerter, "EVENTS", &kind), "Q1.ALRT1.EVENTS");
  EXPECT_EQ(kind, 2);
  // The database path joins the first four entity values and the object name. The alerter's path
  // above takes just the first two, Q1 and ALRT1, before EVENTS.
  const CTarnCEntity db("Q1", "ORA1", "SRV1", "DB1", "ORACLE", "8.0", "", "", "");
  EXPECT_EQ(CTarnDisplayCtrl::AttachPath(db, "SESSIONS", &kind), "Q1.ORA1.SRV1.DB1.SESSIONS");
  EXPECT_EQ(kind, 0);
}

}  // namespace
