// Collected data reaching a monitor window end to end: the test agent's collection through
// the real server, the console's session, the data objects, the edit control in the window;
// the window's commands reaching the agent; a window closed while its data arrives.
#include <QAbstractScrollArea>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "data_fixture.h"
#include "testkit/register_control_modules.h"
#include "testkit/run_program.h"
#include "vzkmon/monitor_ids.h"

namespace {

using monitor_data::MonitorData;

const std::vector<std::string> kDefs = {",Name,STRING,Processes @ROW@",
                                        "Toolbars/ActivitiesToolbar,Type,STRING,STANDARD",
                                        "Controls/E1,Type,STRING,EDIT",
                                        "Controls/E1/DataObjects/PS,Type,STRING,TABLE"};

std::vector<std::string> CommandsFor(const std::vector<std::string>& lines, const std::string& object) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind(object + "|", 0) == 0) out.push_back(l.substr(object.size() + 1));
  return out;
}

TEST_F(MonitorData, RowsReachTheWindowRoundByRound) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\nround\nr3\n");
  Start();
  std::vector<std::string> defs = kDefs;
  defs.push_back(",Interval,LONG,60");
  Definitions(defs);
  CTarnQXMonDoc* d = Open("ROW=7;");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Shows(d, "r1")) << Text(d);
  // The agent's attach: the object path of the entity and the options of the definition.
  ASSERT_TRUE(WaitRecord(".attach", 1));
  EXPECT_EQ(Record(".attach").back(), "attach SRV1.DB1.PS ; REFRESH = 60");
  EXPECT_EQ(d->FirstView()->Title(), "Processes 7 <SRV1.DB1>");
  // Collect Now reaches the agent; the next round is shown.
  CChildFrame* f = d->FirstFrame();
  ASSERT_TRUE(f->RouteCommand(vzkmon::kCmdCollectNow));
  EXPECT_TRUE(Shows(d, "r2")) << Text(d);
  // Two minutes as the window's interval: the agent is told.
  f->SetIntervalAsker([](int32_t* v, std::string* u, bool* s) {
    *v = 2;
    *u = "Minutes";
    *s = false;
    return true;
  });
  ASSERT_TRUE(f->RouteCommand(vzkmon::kCmdWindowInterval));
  ASSERT_TRUE(f->RouteCommand(vzkmon::kCmdPause));
  ASSERT_TRUE(f->RouteCommand(vzkmon::kCmdResume));
  ASSERT_TRUE(QTest::qWaitFor([&] { return CommandsFor(Record(".attachcmds"), "SRV1.DB1.PS").size() >= 4; }, 30000));
  EXPECT_EQ(CommandsFor(Record(".attachcmds"), "SRV1.DB1.PS"),
            (std::vector<std::string>{"now", "set refresh 120 seconds", "suspend", "resume"}));
  ASSERT_TRUE(f->RouteCommand(vzkmon::kCmdCollectNow));
  EXPECT_TRUE(Shows(d, "r3")) << Text(d);
  EXPECT_TRUE(ui.beeps.empty());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MonitorData, AWindowClosedWhileItsDataArrives) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\nround\nr3\nround\nr4\n");
  Start();
  Definitions(kDefs);
  CTarnQXMonDoc* d = Open("ROW=1;");
  ASSERT_TRUE(Shows(d, "r1")) << Text(d);
  // A round asked for, and the window gone before it arrives: the round's messages meet no
  // control and no freed data object.
  ASSERT_TRUE(d->FirstFrame()->RouteCommand(vzkmon::kCmdCollectNow));
  d->OnCloseDocument();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.Documents().empty(); }, 5000));
  // The control's Shutdown closed its data object: the agent is told it is no longer wanted.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const std::string& c : CommandsFor(Record(".attachcmds"), "SRV1.DB1.PS"))
      if (c == "release" || c.rfind("detach", 0) == 0) return true;
    return false;
  }, 30000));
  QTest::qWait(200);  // let the pump hand out whatever was still on its way
  // Another window on the same object works from its first round.
  CTarnQXMonDoc* again = Open("ROW=2;");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Text(again).rfind("r", 0) == 0; }, 30000)) << Text(again);
}

}  // namespace

namespace {

// The grid's default action: a double click on a row opens the window its procedure names,
// with the row's key in the parameters.
TEST_F(MonitorData, ADoubleClickOnAGridRowOpensTheWindowOfThatRow) {
  ASSERT_TRUE(testkit::RegisterControlModules({TARNGRID_MODULE}));
  t.Script("PS", "columns DB:STRING:8 SRV:STRING:8 N:LONG\nkeys DB SRV\nround\ndb1 srv 1\ndb2 srv 2\n");
  Start();
  const std::string g = "Controls/G1";
  const std::string detail = "/Windows/ORACLE/SESSION_DETAIL/Versions/1.0";
  std::vector<std::string> defs = {",Name,STRING,Sessions", g + ",Type,STRING,GRID", g + "/DataObjects/PS,Type,STRING,TABLE",
                                   g + ",HdgHeight,LONG,22", g + ",DataHeight,LONG,20",
                                   g + "/Rows/Actions/OPEN,MenuText,STRING,Open @ROW@",
                                   g + "/Rows/Actions/OPEN,Default,LONG,1",
                                   g + "/Rows/Actions/OPEN/Procedures,P_OPEN,KEY,",
                                   g + "/Procedures/P_OPEN,Type,STRING,CREATEWINDOW",
                                   g + "/Procedures/P_OPEN,Parms,STRING,CFGWND_ID_WINDOW=SESSION_DETAIL;SESSION=@ROW@;",
                                   detail + ",Name,STRING,Session @SESSION@",
                                   detail + "/Controls/E1,Type,STRING,EDIT",
                                   detail + "/Controls/E1/DataObjects/PS,Type,STRING,TABLE"};
  for (const char* c : {"DB:STRING", "SRV:STRING", "N:LONG"}) {
    const std::string name = std::string(c).substr(0, std::string(c).find(':'));
    const std::string type = std::string(c).substr(name.size() + 1);
    const std::string col = g + "/Columns/" + name;
    for (const std::string& l : {col + ",FormatType,STRING,CSTYLE", col + ",Width,LONG,60",
                                 col + "/Data/Metrics/M1,Metric,STRING," + name, col + "/Data/Metrics/M1,Type,STRING," + type,
                                 col + "/Data/Metrics/M1,Format,STRING," + std::string(type == "LONG" ? "%d" : "%s")})
      defs.push_back(l);
  }
  Definitions(defs);
  CTarnQXMonDoc* d = Open();
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(d->Items().empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return d->Items()[0]->GetInPlaceWindow() != nullptr; }, 30000));
  QWidget* inPlace = d->Items()[0]->GetInPlaceWindow();
  auto* area = qobject_cast<QAbstractScrollArea*>(inPlace);
  ASSERT_NE(area, nullptr) << inPlace->metaObject()->className();
  // Row 0's first cell, below the heading row; a double click before the rows came does
  // nothing, so it is tried until the window opens.
  const QPoint row0(30, 22 + 10);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, row0);
    return app.Documents().size() == 2;
  }, 30000));
  auto* opened = dynamic_cast<CTarnQXMonDoc*>(app.Documents().back());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetWindowName(), "SESSION_DETAIL");
  EXPECT_EQ(opened->GetWindowParms(), "CFGWND_ID_WINDOW=SESSION_DETAIL;SESSION=DB1:SRV;");
  EXPECT_EQ(opened->GetEntity().GetName(), "DB1");
  EXPECT_TRUE(ui.boxes.empty());
}

// Printed from its window, the grid draws in the mapping the window sets for it (the
// window's extent fitted to the page below the heading): every row lands on a page, once,
// and the pages are as many as the grid counts.
TEST_F(MonitorData, AGridPrintedFromItsWindowPutsEveryRowOnItsPagesOnce) {
  ASSERT_TRUE(testkit::RegisterControlModules({TARNGRID_MODULE}));
  constexpr int kRows = 150;
  std::string script = "columns NAME:STRING:16 N:LONG\nround\n";
  for (int i = 0; i < kRows; ++i) script += "item" + std::to_string(1000 + i) + " " + std::to_string(i) + "\n";
  t.Script("PS", script);
  Start();
  const std::string g = "Controls/G1";
  std::vector<std::string> defs = {",Name,STRING,Items", g + ",Type,STRING,GRID", g + "/DataObjects/PS,Type,STRING,TABLE",
                                   g + ",HdgHeight,LONG,22", g + ",DataHeight,LONG,20"};
  for (const char* c : {"NAME:STRING:%s", "N:LONG:%d"}) {
    const std::string f = c;
    const std::string name = f.substr(0, f.find(':'));
    const std::string type = f.substr(name.size() + 1, f.rfind(':') - name.size() - 1);
    const std::string col = g + "/Columns/" + name;
    for (const std::string& l : {col + ",FormatType,STRING,CSTYLE", col + ",Width,LONG,90",
                                 col + "/Data/Metrics/M1,Metric,STRING," + name, col + "/Data/Metrics/M1,Type,STRING," + type,
                                 col + "/Data/Metrics/M1,Format,STRING," + f.substr(f.rfind(':') + 1)})
      defs.push_back(l);
  }
  Definitions(defs);
  CTarnQXMonDoc* d = Open();
  ASSERT_NE(d, nullptr);
  // The rows come in one round: they are in once the grid counts more than its one empty page
  // on a small page of 100 dots an inch.
  QImage small(850, 1100, QImage::Format_RGB32);
  small.setDotsPerMeterX(3937);
  small.setDotsPerMeterY(3937);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (d->Items().empty() || d->Items()[0]->GetControl() == nullptr) return false;
    QPainter dc(&small);
    return d->Items()[0]->PrintCtlPageCount("GRID", reinterpret_cast<intptr_t>(&dc), 0.75f, 0.0f) > 1;
  }, 30000));
  QTemporaryDir dir;
  const std::string pdf = dir.filePath(QStringLiteral("grid.pdf")).toStdString();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  d->FirstView()->PrintTo(&printer);
  const testkit::ProgramResult info = testkit::RunProgram({"pdfinfo", pdf});
  ASSERT_EQ(info.status, 0) << info.err;
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(info.out));
  ASSERT_TRUE(m.hasMatch()) << info.out;
  const int pages = m.captured(1).toInt();
  EXPECT_GT(pages, 1);
  std::map<std::string, int> seen;
  for (int p = 1; p <= pages; ++p) {
    const testkit::ProgramResult text =
        testkit::RunProgram({"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), pdf, "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    const QString page = QString::fromStdString(text.out);
    for (const QRegularExpressionMatch& row : QRegularExpression(QStringLiteral("item\\d{4}")).globalMatch(page))
      ++seen[row.captured(0).toStdString()];
  }
  for (int i = 0; i < kRows; ++i) EXPECT_EQ(seen["item" + std::to_string(1000 + i)], 1) << i;
}

}  // namespace
