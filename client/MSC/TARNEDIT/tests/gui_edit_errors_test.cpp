// Errors of binding the edit control's metrics to its data: a required metric that does not
// bind shows the Errors dialog and writes the errors to the log named by SetLogFile (opened
// for appending under exactly that name), drops the data source and leaves "Waiting..."; an
// optional one is only removed, with a line in the log.
#include <QListWidget>

#include "edit_fixture.h"
#include "testkit/dialog_driver.h"

namespace {

using edit_test::EditTree;
using edit_test::FileLines;

std::vector<std::string> Defs(const std::string& required) {
  return {"Controls/E1,Type,STRING,EDIT",
          "Controls/E1/DataObjects/PS,Type,STRING,TABLE",
          "Controls/E1/Metrics/M1,Metric,STRING,NOSUCH",
          "Controls/E1/Metrics/M1,Type,STRING,STRING",
          "Controls/E1/Metrics/M1,Required,LONG," + required,
          "Controls/E1/Metrics/M2,Metric,STRING,NAME",
          "Controls/E1/Metrics/M2,Type,STRING,STRING"};
}

// What follows the time stamp and log name of each line: "<level>,<text>".
std::vector<std::string> Texts(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const size_t a = l.find(',');
    const size_t b = a == std::string::npos ? a : l.find(',', a + 1);
    out.push_back(b == std::string::npos ? "(" + l + ")" : l.substr(b + 1));
  }
  return out;
}

TEST_F(EditTree, ARequiredMetricThatDoesNotBindShowsAndLogsItsErrors) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\n");
  Start();
  const std::string log = t.tree.root() + "/edit errors";
  std::ofstream(log) << "an earlier line\n";
  auto host = Host(Definitions(Defs("1")));
  host->context.logEnabled = 1;
  host->context.logAppend = 0;  // the control always appends
  host->context.logFile = log;
  host->Start(t.client.get());
  // A control name handed over empty later leaves the error list's name as it was.
  const std::string empty;
  host->CallAddress(tarnctl::CtlMember::SetCtlID, &empty);

  const std::vector<std::string> errors = {
      "CTarnCMetricDef::BindName - Metric (NOSUCH) not found in the data source!",
      "CTarnCMetricDef::Bind - BindName failed!",
      "CTarnCMetricDefArray::BindMetricDefArray - Bind failed!",
      "CTarneditCtrl::OnNotifyDataReady - BindMetricDefArray failed!",
  };
  testkit::DialogDriver driver(ui);
  driver.Dialog(905)
      .Do([&](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Errors - W1 <DB1> - E1");
        auto* list = d.ItemAs<QListWidget>(9025);
        ASSERT_NE(list, nullptr);
        std::vector<std::string> shown;
        for (int i = 0; i < list->count(); ++i) shown.push_back(list->item(i)->text().toStdString());
        EXPECT_EQ(shown, std::vector<std::string>(errors.rbegin(), errors.rend()));  // the last first
      })
      .Press(vzk::ui::kIdOk);
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(driver.WaitFinished());

  std::vector<std::string> expected = {"0,Errors - W1 <DB1> - E1"};
  for (const std::string& e : errors) expected.push_back("0," + e);
  const std::vector<std::string> lines = FileLines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "an earlier line");
  EXPECT_EQ(Texts({lines.begin() + 1, lines.end()}), expected);
  EXPECT_FALSE(std::filesystem::exists(log + ".log"));

  // Without its data source the control waits for a dictionary: results and the right button
  // do nothing.
  ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(WaitRecord(".rounds", 2));
  QTest::mouseClick(Edit(*host)->viewport(), Qt::RightButton, {}, QPoint(10, 10));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Text(*host), "Waiting...");
  EXPECT_TRUE(ui.menus.empty());
  EXPECT_TRUE(ui.beeps.empty());
}

TEST_F(EditTree, AnOptionalMetricThatDoesNotBindIsRemovedWithALogLine) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\n");
  Start();
  const std::string log = t.tree.root() + "/edit.log";
  auto host = Host(Definitions(Defs("0")));
  host->context.logEnabled = 1;
  host->context.logFile = log;
  host->Start(t.client.get());
  testkit::DialogDriver driver(ui);  // no dialog may open
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(Shows(*host, "r1")) << Text(*host);
  EXPECT_EQ(Texts(FileLines(log)),
            (std::vector<std::string>{"0,Errors - W1 <DB1> - E1",
                                      "0,CTarnCMetricDef::BindName - Metric (NOSUCH) not found in the data source!",
                                      "0,CTarnCMetricDef::Bind - BindName failed!",
                                      "0,CTarnCMetricDefArray::BindMetricDefArray - Bind failed!",
                                      "0,CTarnCMetricDefArray::BindMetricDefArray - Removing optional metric (Name: "
                                      "NOSUCH) which failed bind!"}));
  EXPECT_TRUE(driver.Finished());

  // With logging off nothing is written.
  auto quiet = Host(Definitions(Defs("0"), "quiet.cfg"));
  quiet->context.logFile = t.tree.root() + "/quiet.log";
  quiet->Start(t.client.get());
  ASSERT_NE(quiet->Show(), nullptr);
  // It has bound its metrics once its right button offers the menu.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QTest::mouseClick(Edit(*quiet)->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        return !ui.menus.empty();
      },
      10000));
  EXPECT_FALSE(std::filesystem::exists(t.tree.root() + "/quiet.log"));
}

}  // namespace
