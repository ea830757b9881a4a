// The graph's data against the real server and the test agent's scripted collections: the
// history its data object holds when the window opens, the window size a saved settings string
// gives, one interval per live result with the agent's cells, the gap of a series whose row a
// result lacks, the column types the data object does not convert, a second dictionary and
// the print lock.
#include <QSignalSpy>

#include "graph_fixture.h"
#include "vzk/ui/message.h"

namespace {

using graph_test::GraphDefs;
using graph_test::GraphTree;

// Round k (stamp 1000 + 10k): row a VALUE 10k, row b LOAD k + 0.5; round 7 lacks row b.
std::string History() {
  std::string s = "columns NAME:STRING:8 VALUE:LONG LOAD:DOUBLE\n";
  for (int k = 1; k <= 7; ++k) {
    s += "round " + std::to_string(1000 + 10 * k) + "\n";
    s += "a " + std::to_string(10 * k) + " 0\n";
    if (k != 7) s += "b 0 " + std::to_string(k) + ".5\n";
  }
  return s;
}

const std::vector<std::string> kSeries = {"PS.a.VALUE,LONG", "PS.b.LOAD,DOUBLE"};

TEST_F(GraphTree, TheHistoryHeldIsReplayedOldestFirstAndResultsAddOneIntervalEach) {
  t.Script("PS", History());
  Start();
  HTDATA own = OpenOwn("PS", 10);
  ASSERT_TRUE(WaitResults(1));
  for (long n = 2; n <= 5; ++n) {
    ASSERT_EQ(TDATA_Now(t.client.get(), own), 0);
    ASSERT_TRUE(WaitResults(n)) << n;
  }
  ASSERT_EQ(TDATA_GetInstanceCount(own), 5);

  auto g = Make(Definitions(GraphDefs("PS", kSeries, {",NumberIntervals,LONG,100"})));
  ASSERT_NE(g.host->Show(), nullptr);
  // All at once, as the window opens.
  EXPECT_EQ(g.ctrl->IntervalsReceived(), 5);
  EXPECT_EQ(g.Times(), (std::vector<int32_t>{1010, 1020, 1030, 1040, 1050}));
  EXPECT_EQ(g.Series(0), (std::vector<double>{10, 20, 30, 40, 50}));
  EXPECT_EQ(g.Series(1), (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5}));
  EXPECT_EQ(g.ctrl->NumIntervals(), 100);
  EXPECT_GE(TDATA_GetInstanceCapacity(g.ctrl->DataObject()), 100);
  EXPECT_EQ(g.GetLong(tarnctl::CtlMember::PtrToGraph), 11);
  ASSERT_TRUE(g.WaitBound());

  // Live: one interval with the agent's cells.
  g.host->events.clear();
  ASSERT_TRUE(g.host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(g.WaitIntervals(6));
  EXPECT_EQ(g.Times().back(), 1060);
  EXPECT_EQ(g.Series(0).back(), 60);
  EXPECT_EQ(g.Series(1).back(), 6.5);
  EXPECT_EQ(g.Events(tarnctl::kEventIconicPaint), 1u);
  EXPECT_TRUE(ui.beeps.empty());

  // Row b is missing: one beep, a gap for its series, the other series gets its value, and
  // both stay as long as the time stamps.
  ASSERT_TRUE(g.host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(g.WaitIntervals(7));
  EXPECT_EQ(ui.beeps, std::vector<uint32_t>{vzk::ui::kBeepSimple});
  EXPECT_EQ(g.Series(0).back(), 70);
  EXPECT_TRUE(std::isnan(g.Series(1).back()));
  EXPECT_EQ(g.Series(0).size(), g.Times().size());
  EXPECT_EQ(g.Series(1).size(), g.Times().size());
  TDATA_Close(own);
}

TEST_F(GraphTree, ASavedIntervalCountSizesTheGraphNotTheDataObject) {
  t.Script("PS", History());
  Start();
  HTDATA own = OpenOwn("PS", 10);
  ASSERT_TRUE(WaitResults(1));
  for (long n = 2; n <= 5; ++n) {
    ASSERT_EQ(TDATA_Now(t.client.get(), own), 0);
    ASSERT_TRUE(WaitResults(n));
  }
  const std::string cfg = Definitions(GraphDefs("PS", kSeries, {",NumberIntervals,LONG,100"}));
  const auto saved = [](int n) {
    return "CFGCTL_ID_CONTROL=G1;CFGCTL_ID_CTLTYPE=GRAPH;CFGCTL_GRAPH_INTERVAL_INFO=" + std::to_string(n) + ", 4";
  };
  auto fifty = Make(cfg, saved(50));
  ASSERT_NE(fifty.host->Show(), nullptr);
  EXPECT_EQ(fifty.ctrl->NumIntervals(), 50);
  EXPECT_EQ(fifty.ctrl->Intervals().GetNumIntervals(), 50);
  EXPECT_EQ(fifty.GetLong(tarnctl::CtlMember::MaxNumIntervals), 50);
  EXPECT_EQ(fifty.GetLong(tarnctl::CtlMember::lPixelsPerInterval), 4);
  EXPECT_GE(TDATA_GetInstanceCapacity(fifty.ctrl->DataObject()), 100);
  EXPECT_EQ(fifty.ctrl->Intervals().GetNumTimes(), 5);

  // A window of 3 takes the newest 3 instances and keeps 2 of them.
  auto three = Make(cfg, saved(3));
  ASSERT_NE(three.host->Show(), nullptr);
  EXPECT_EQ(three.ctrl->IntervalsReceived(), 3);
  EXPECT_EQ(three.Times(), (std::vector<int32_t>{1040, 1050}));
  EXPECT_EQ(three.Series(0), (std::vector<double>{40, 50}));
  TDATA_Close(own);
}

// The data object converts LONG, TIME_T, DOUBLE and text; the graph reads the other numeric
// columns by their own types. A value missing in a live result is a gap; in the history
// replayed when a window opens it counts as 0.
TEST_F(GraphTree, EveryNumericColumnTypeGivesItsValue) {
  t.Script("NUM",
           "columns NAME:STRING:8 S:SHORT U:USHORT UL:ULONG F:FLOAT T:STRING:8\n"
           "round 2000\nx -7 65535 3000000000 2.5 12.25\n"
           "round 2010\nx 8 1 4294967295 -0.5 abc\n");
  Start();
  const std::vector<std::string> series = {"NUM.x.S,SHORT", "NUM.x.U,USHORT", "NUM.x.UL,ULONG", "NUM.x.F,FLOAT",
                                           "NUM.x.T,STRING", "NUM.y.S,SHORT"};
  const std::string cfg = Definitions(GraphDefs("NUM", series));
  auto g = Make(cfg);
  ASSERT_NE(g.host->Show(), nullptr);
  ASSERT_TRUE(g.WaitIntervals(1));
  EXPECT_EQ(g.Series(0), std::vector<double>{-7});
  EXPECT_EQ(g.Series(1), std::vector<double>{65535});
  EXPECT_EQ(g.Series(2), std::vector<double>{3000000000.0});
  EXPECT_EQ(g.Series(3), std::vector<double>{2.5});
  EXPECT_EQ(g.Series(4), std::vector<double>{12.25});
  EXPECT_TRUE(std::isnan(g.Series(5).back()));  // no row y
  EXPECT_EQ(ui.beeps.size(), 1u);
  ASSERT_TRUE(g.host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(g.WaitIntervals(2));
  EXPECT_EQ(g.Series(0).back(), 8);
  EXPECT_EQ(g.Series(1).back(), 1);
  EXPECT_EQ(g.Series(2).back(), 4294967295.0);
  EXPECT_EQ(g.Series(3).back(), -0.5);
  EXPECT_TRUE(std::isnan(g.Series(4).back()));  // a text that is no number
  EXPECT_TRUE(std::isnan(g.Series(5).back()));
  EXPECT_EQ(ui.beeps.size(), 2u);

  auto later = Make(cfg);
  ASSERT_NE(later.host->Show(), nullptr);
  ASSERT_EQ(later.ctrl->IntervalsReceived(), 2);
  EXPECT_EQ(later.Series(0), (std::vector<double>{-7, 8}));
  EXPECT_EQ(later.Series(2), (std::vector<double>{3000000000.0, 4294967295.0}));
  EXPECT_EQ(later.Series(3), (std::vector<double>{2.5, -0.5}));
  EXPECT_EQ(later.Series(4), (std::vector<double>{12.25, 0}));
  EXPECT_EQ(later.Series(5), (std::vector<double>{0, 0}));
}

TEST_F(GraphTree, ASecondDictionaryBeepsAndThePrintLockDefersTheResult) {
  t.Script("PS", History());
  Start();
  auto g = Make(Definitions(GraphDefs("PS", kSeries)));
  ASSERT_NE(g.host->Show(), nullptr);
  ASSERT_TRUE(g.WaitBound());
  ASSERT_EQ(g.ctrl->IntervalsReceived(), 1);
  const auto h = reinterpret_cast<intptr_t>(g.ctrl->DataObject());
  EXPECT_EQ(vzk::ui::SendMessage(g.window(), 1324, h, 1), 0);
  EXPECT_EQ(ui.beeps, std::vector<uint32_t>{vzk::ui::kBeepSimple});
  ui.beeps.clear();
  // Notices of another code or for another handle change nothing.
  EXPECT_EQ(vzk::ui::SendMessage(g.window(), 1324, h, 3), 1);
  EXPECT_EQ(vzk::ui::SendMessage(g.window(), 1324, h + 1, 2), 1);
  EXPECT_EQ(g.ctrl->IntervalsReceived(), 1);

  HTDATA own = OpenOwn("PS", 0);
  g.host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(1)});
  ASSERT_TRUE(g.host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(WaitResults(1));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(g.ctrl->IntervalsReceived(), 1);
  g.host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(0)});
  ASSERT_TRUE(g.WaitIntervals(2));
  EXPECT_EQ(g.Series(0).back(), 20);
  EXPECT_TRUE(ui.beeps.empty());
  TDATA_Close(own);
}

}  // namespace
