// The monitor windows inside the console itself: the application object answers as their
// host (its session, QOR, default font and refresh setting; the frame's databases, icon
// cache, log settings and window to open next), its template makes each window, the frame's
// own message timer pumps the session, and a real QOR with the test agent TA1 serves the
// rows that the edit control shows. A window's stored form opens again from the command line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "logged_in_console.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ole/registration.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/message.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/options_log_page.h"
#include "vzkmon/options_sheet.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"
#include "vzkmon/server_logon_dlg.h"

namespace {

using namespace vzkmon;
constexpr int kWaitMs = 30000;
// The edit control's text of the agent's two rounds.
const std::string kRound1 = "ora_pmon_DB1 running\nora_smon_DB1 running\n";
const std::string kRound2 = "ora_pmon_DB1 running\nora_lgwr_DB1 waiting\n";

class ConsoleMonitor : public vzkmon_test::LoggedInConsole {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartQor({TARNEDIT_MODULE}));
    // Served one round at the attach and one more on each Collect Now.
    std::ofstream(AgentScript()) << "pace 600000\ncolumns NAME:STRING:24 STATE:STRING:16\n"
                                    "round\nora_pmon_DB1 ' running\\n'\nora_smon_DB1 ' running\\n'\n"
                                    "round\nora_pmon_DB1 ' running\\n'\nora_lgwr_DB1 ' waiting\\n'\n";
  }

  // The window W1 of ORACLE entities with one edit control on the agent's PS.
  void StartConsole(const ConsoleCommandLine& line = {}) {
    LoggedInConsole::StartConsole(ConsoleDb("Windows/ORACLE/W1/Versions/1.0,Name,STRING,Processes @ROW@\n"
                                            "Windows/ORACLE/W1/Versions/1.0,Interval,LONG,60\n"
                                            "Windows/ORACLE/W1/Versions/1.0/Toolbars/ActivitiesToolbar,Type,STRING,"
                                            "STANDARD\n"
                                            "Windows/ORACLE/W1/Versions/1.0/Controls/E1,Type,STRING,EDIT\n"
                                            "Windows/ORACLE/W1/Versions/1.0/Controls/E1/DataObjects/PS,Type,STRING,"
                                            "TABLE\n"),
                                  line);
  }

  static CTarnCEntity Entity() { return CTarnCEntity("QORM", "TA1", "SRV1", "DB1", "ORACLE", "1.0", "", "", ""); }

  // The window W1 of the entity through the frame's window to open next; the new document.
  CTarnQXMonDoc* Open(const std::string& parms) {
    const size_t before = app_->Documents().size();
    frame_->SetSelectedEntity(Entity());
    frame_->SetNextWindow("W1", parms);
    ::MonitorHost()->OpenPendingWindow();
    const auto docs = app_->Documents();
    return docs.size() > before ? dynamic_cast<CTarnQXMonDoc*>(docs.back()) : nullptr;
  }

  static std::string Text(CTarnQXMonDoc* d) {
    if (d == nullptr || d->Items().empty()) return "(no item)";
    auto* e = qobject_cast<QPlainTextEdit*>(d->Items()[0]->GetInPlaceWindow());
    return e != nullptr ? e->toPlainText().toStdString() : std::string("(no window)");
  }
  // Waits, with the frame's own timer pumping the session.
  static bool Shows(CTarnQXMonDoc* d, const std::string& text) {
    return QTest::qWaitFor([&] { return Text(d) == text; }, kWaitMs);
  }
  std::string Boxes() const {
    std::string out;
    for (const auto& b : ui_.boxes) out += " [" + b.text + "]";
    return out + " beeps " + std::to_string(ui_.beeps.size());
  }
  static bool Started(CTarnQXMonDoc* d) {
    return QTest::qWaitFor([&] { return d->FirstView() != nullptr && d->FirstView()->ControlsStarted(); }, kWaitMs);
  }

};

TEST_F(ConsoleMonitor, TheConsoleIsTheWindowsHost) {
  ASSERT_NO_FATAL_FAILURE(StartConsole());
  CTarnMonitorHost* host = ::MonitorHost();
  ASSERT_EQ(host, &app_->GetMonitorHost());
  EXPECT_EQ(host->GetSession(), app_->GetSession());
  EXPECT_EQ(host->GetConnectedQOR().GetName(), "QORM");
  EXPECT_EQ(&host->GetDefaultFont(), &app_->GetDefaultFont());
  int32_t interval = 0;
  std::string unit;
  ASSERT_TRUE(host->GetRefreshInterval(&interval, &unit));
  EXPECT_EQ(interval, 30);
  EXPECT_FALSE(host->GetRefreshInterval(nullptr, &unit));
  EXPECT_EQ(host->GetMainFrame(), frame_);
  EXPECT_EQ(host->GetConfigFile(), frame_->GetConfigFile());
  EXPECT_EQ(host->GetModuleConfigFile("ORACLE"), frame_->GetConfigFile());
  EXPECT_EQ(host->GetIconArray(), frame_->GetIconArray());
  EXPECT_NE(host->GetIconArray(), nullptr);
  // The windows print on the printer that Print Setup chooses.
  EXPECT_EQ(host->GetPrinter(), &app_->Printer());
  EXPECT_EQ(host->GetLogFile(), Path("console.log"));
  // The window to open next is the frame's: what the host is told, the frame holds, and the
  // other way round.
  host->SetPendingEntity(Entity());
  host->SetPendingWindowName("W9");
  host->SetPendingParameters("ROW=3;");
  EXPECT_EQ(frame_->GetSelectedEntity().GetServer(), "SRV1");
  EXPECT_EQ(frame_->GetNextWindowName(), "W9");
  EXPECT_EQ(frame_->GetNextWindowParms(), "ROW=3;");
  frame_->SetNextWindow("W1", "");
  EXPECT_EQ(host->GetPendingWindowName(), "W1");
  EXPECT_EQ(host->GetPendingWindowParms(), "");
  EXPECT_EQ(host->GetPendingEntity().GetName(), "DB1");
}

TEST_F(ConsoleMonitor, CollectedRowsReachAWindowOpenedThroughTheFramesNextWindow) {
  ASSERT_NO_FATAL_FAILURE(StartConsole());
  CTarnQXMonDoc* d = Open("ROW=7;");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetSession(), app_->GetSession());
  EXPECT_EQ(d->GetQOR().GetName(), "QORM");
  ASSERT_TRUE(Shows(d, kRound1)) << Text(d) << Boxes();
  EXPECT_EQ(d->FirstFrame()->SubWindow()->windowTitle().toStdString(), "Processes 7 <SRV1.DB1>");
  // The attach at the agent: the entity's object path and the definition's interval.
  EXPECT_NE(qor_->AgentRecord("attach").find("attach SRV1.DB1.PS ; REFRESH = 60"), std::string::npos)
      << qor_->AgentRecord("attach");
  // The console's Collect Now: the next round, through the frame's pump.
  vzk::ui::SendMessage(frame_, vzk::ui::kWmCommand, kIdCollectNow);
  EXPECT_TRUE(Shows(d, kRound2)) << Text(d);
  // The same window asked for again is brought forward, not opened twice.
  EXPECT_EQ(Open("row=7;"), nullptr);
  EXPECT_EQ(app_->Documents().size(), 1u);
  EXPECT_TRUE(ui_.boxes.empty());
  // Disconnect closes it before the session goes.
  app_->DisconnectSequence();
  EXPECT_TRUE(app_->Documents().empty());
}

// The recording control of the test kit in the place of the edit control: it keeps every
// call its host makes.
TEST_F(ConsoleMonitor, NewLogSettingsOfTheOptionsSheetReachEveryWindowsControls) {
  ASSERT_TRUE(testkit::RegisterControlModules({RECORDING_MODULE}));
  ASSERT_NO_FATAL_FAILURE(StartConsole());
  CTarnQXMonDoc* first = Open("ROW=1;");
  CTarnQXMonDoc* second = Open("ROW=2;");
  ASSERT_TRUE(first != nullptr && second != nullptr);
  ASSERT_TRUE(Started(first) && Started(second));
  auto logCalls = [](CTarnQXMonDoc* d) {
    std::vector<std::string> out;
    vzk::ole::Variant r;
    vzk::ole::CallMethod(*d->Items()[0]->GetControl(), 900, {}, &r);
    std::istringstream in(r.AsString() != nullptr ? *r.AsString() : "");
    for (std::string l; std::getline(in, l);)
      if (l.rfind("SetLog", 0) == 0) out.push_back(l);
    return out;
  };
  const std::string file = Path("console.log");
  const std::vector<std::string> atStart = {"SetLogEnabled(0)", "SetLogAppend(0)", "SetLogFile(" + file + ")"};
  EXPECT_EQ(logCalls(first), atStart);
  // The Log page's Enabled box ticked, then the sheet's OK.
  testkit::DialogDriver driver(ui_);
  driver.Sheet("Options").Page(2).Check(kIdcLogEnabled, 1).PressSheet(vzk::ui::kIdOk);
  driver.Box(kTextOptionsUpdated, vzk::ui::kIdOk);
  vzk::ui::SendMessage(frame_, vzk::ui::kWmCommand, kIdConfiguration);
  ASSERT_TRUE(driver.WaitFinished());
  EXPECT_EQ(frame_->GetLogEnabled(), 1);
  std::vector<std::string> after = atStart;
  for (const char* l : {"SetLogEnabled(1)", "SetLogAppend(0)"}) after.push_back(l);
  after.push_back("SetLogFile(" + file + ")");
  EXPECT_EQ(logCalls(first), after);
  EXPECT_EQ(logCalls(second), after);
}

// The stored form of a window, written by the document, opens from the console's command
// line as a monitor window once the console's Connect is done, with the session of that
// logon: its rows arrive.
TEST_F(ConsoleMonitor, AQxmFileNamedOnTheCommandLineOpensAsAMonitorWindow) {
  const std::string file = Path("processes.qxm");
  {
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CTarnQXMonDoc* d = Open("ROW=5;");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(Started(d));
    ASSERT_TRUE(d->OnSaveDocument(file));
    app_->ExitInstance();
    app_.reset();
  }
  ConsoleCommandLine line;
  line.workspace = file;
  ASSERT_NO_FATAL_FAILURE(StartConsole(line));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->Documents().size() == 1; }, kWaitMs));
  auto* d = dynamic_cast<CTarnQXMonDoc*>(app_->Documents().front());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetWindowName(), "W1");
  EXPECT_EQ(d->GetRow(), "5");
  EXPECT_EQ(d->GetEntity().GetServer(), "SRV1");
  EXPECT_EQ(d->GetSession(), app_->GetSession());
  // The agent serves the round after the one the first console had.
  ASSERT_TRUE(Shows(d, kRound2)) << Text(d);
  EXPECT_EQ(d->FirstFrame()->SubWindow()->windowTitle().toStdString(), "Processes 5 <SRV1.DB1>");
  EXPECT_TRUE(app_->CommandLineFile().empty());
}

}  // namespace
