// The tree control inside the console itself: a real QOR with the test agent TA1 serves the
// rows of a forest, the console's window shows it, and a double click on a box after
// scrolling opens the window its node's default action names for that row.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <memory>
#include <string>

#include "logged_in_console.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"

namespace {

constexpr int kWaitMs = 30000;

class ConsoleTree : public vzkmon_test::LoggedInConsole {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartQor({TARNTREE_MODULE, TARNEDIT_MODULE}));
    // Forty roots, one a row.
    std::ofstream script(AgentScript());
    script << "pace 600000\ncolumns ID:LONG X:STRING:8 PARENT:LONG Y:STRING:8 LABEL:STRING:32\nkeys ID\nround\n";
    for (int i = 1; i <= 40; ++i) script << i << " x 0 y proc" << i << "\n";
  }

  void StartConsole() {
    const std::string w = "Windows/ORACLE/";
    LoggedInConsole::StartConsole(ConsoleDb(
            w + "TREE/Versions/1.0,Name,STRING,Forest\n" +
            w + "TREE/Versions/1.0/Toolbars/ActivitiesToolbar,Type,STRING,STANDARD\n" +
            w + "TREE/Versions/1.0/Controls/T1,Type,STRING,TREE\n" +
            w + "TREE/Versions/1.0/Controls/T1/DataObjects/PS,Type,STRING,TABLE\n" +
            w + "TREE/Versions/1.0/Controls/T1/Metrics/M1,Metric,STRING,ID\n" +
            w + "TREE/Versions/1.0/Controls/T1/Metrics/M1,Type,STRING,LONG\n" +
            w + "TREE/Versions/1.0/Controls/T1/Procedures/P_OPEN,Type,STRING,CREATEWINDOW\n" +
            w + "TREE/Versions/1.0/Controls/T1/Procedures/P_OPEN,Parms,STRING,CFGWND_ID_WINDOW=PROC;ROW=@ROW@;\n" +
            w + "TREE/Versions/1.0/Controls/T1/Node/Actions/N1,Default,LONG,1\n" +
            w + "TREE/Versions/1.0/Controls/T1/Node/Actions/N1,MenuText,STRING,Open\n" +
            w + "TREE/Versions/1.0/Controls/T1/Node/Actions/N1/Procedures,P_OPEN,KEY,\n" +
            w + "PROC/Versions/1.0,Name,STRING,Process @ROW@\n" +
            w + "PROC/Versions/1.0/Toolbars/ActivitiesToolbar,Type,STRING,STANDARD\n" +
            w + "PROC/Versions/1.0/Controls/E1,Type,STRING,EDIT\n" +
            w + "PROC/Versions/1.0/Controls/E1/DataObjects/PS,Type,STRING,TABLE\n"));
  }
};

TEST_F(ConsoleTree, ADoubleClickAfterScrollingOpensTheWindowOfTheNodeUnderTheCursor) {
  ASSERT_NO_FATAL_FAILURE(StartConsole());
  frame_->SetSelectedEntity(CTarnCEntity("QORM", "TA1", "SRV1", "DB1", "ORACLE", "1.0", "", "", ""));
  frame_->SetNextWindow("TREE", "");
  ::MonitorHost()->OpenPendingWindow();
  ASSERT_EQ(app_->Documents().size(), 1u) << (ui_.boxes.empty() ? std::string() : ui_.boxes[0].text);
  auto* d = dynamic_cast<CTarnQXMonDoc*>(app_->Documents()[0]);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d->Items().empty() && d->Items()[0]->GetInPlaceWindow() != nullptr; },
                              kWaitMs));
  auto* area = qobject_cast<QAbstractScrollArea*>(d->Items()[0]->GetInPlaceWindow());
  ASSERT_NE(area, nullptr);
  // The forest is in when the window can scroll through its forty rows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->maximum() > 200; }, kWaitMs)) << qor_->Log();
  // About one row down: a line step of the bar is half a row.
  const int pitch = area->verticalScrollBar()->singleStep() * 2;
  area->verticalScrollBar()->setValue(pitch);
  QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, QPoint(20, pitch / 2));
  // The first box is above the window now; the one under the cursor is the second row's.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->Documents().size() == 2u; }, kWaitMs));
  auto* proc = dynamic_cast<CTarnQXMonDoc*>(app_->Documents().back());
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc->GetWindowName(), "PROC");
  EXPECT_EQ(proc->GetWindowParms(), "CFGWND_ID_WINDOW=PROC;ROW=2;");
  EXPECT_EQ(proc->GetEntity().GetName(), "DB1");
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
