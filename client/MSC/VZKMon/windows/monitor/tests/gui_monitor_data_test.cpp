// Collected data reaching a monitor window end to end: the test agent's collection through
// the real server, the console's session, the data objects, the edit control in the window;
// the window's commands reaching the agent; a window closed while its data arrives.
#include "data_fixture.h"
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
