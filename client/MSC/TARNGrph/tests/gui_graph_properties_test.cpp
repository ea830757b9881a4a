// The graph's own properties and methods on a hosted graph: the change sequence, the scale
// read as longs, the interval count and its refusal, colours and patterns by address, the
// metric labels, PtrToGraph, the double click, autoscale at the start of each drawing, the
// property exchange's keys and defaults, and a saved settings string applied at the attach.
#include <QImage>
#include <QPainter>
#include <limits>

#include "graph_fixture.h"
#include "vzk/ole/prop_exchange.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/color.h"

namespace {

using graph_test::Graph;
using graph_test::GraphDefs;
using graph_test::GraphTree;
using tarnctl::CtlMember;
using vzk::ole::Variant;

// Two rounds of the same two rows, stamped 1000 and 1010. With kSeries, the first series reads 1
// then 3 from row a and the second reads 2 then 4 from row b. The zeros sit in the columns that
// neither series reads, so a mix-up of columns shows up as a 0.
const char* const kTwoRows = "columns NAME:STRING:8 VALUE:LONG LOAD:DOUBLE\nround 1000\na 1 0\nb 0 2\nround 1010\na 3 0\nb 0 4\n";
// The order here fixes the index used everywhere below: PS.a.VALUE is series 0 and PS.b.LOAD is
// series 1, in Series(), in the metric labels and in the colour and pattern arrays.
const std::vector<std::string> kSeries = {"PS.a.VALUE,LONG", "PS.b.LOAD,DOUBLE"};

// Copies n codes out of the control's own array. The address carries no length, so the caller must
// pass a count the array really holds. A null address or a value that is no address gives an empty
// vector, which fails the comparison instead of reading through null. Because it is a copy, later
// writes to the array do not change it.
std::vector<int32_t> Codes(const Variant& address, size_t n) {
  intptr_t a = 0;
  if (!address.ToIntPtr(&a) || a == 0) return {};
  const auto* p = reinterpret_cast<const int32_t*>(a);
  return std::vector<int32_t>(p, p + n);
}

TEST_F(GraphTree, PropertiesFollowTheChangeSequence) {
  t.Script("PS", kTwoRows);
  Start();
  // The low scale has a fraction so that reading it as a long shows the cut from 7.9 to 7.
  // Autoscale and style are given as 0 because the table of changes below takes those as the
  // stored values.
  std::vector<std::string> defs = GraphDefs(
      "PS", kSeries,
      {"/Scale,Low,DOUBLE,7.9", "/Scale,High,DOUBLE,250", "/Scale,Minimum,DOUBLE,1", "/Scale,Maximum,DOUBLE,900",
       "/Scale,AutoScale,LONG,0", ",Style,LONG,0"});
  Graph g = Make(Definitions(defs));
  // Before the window: no arrays yet, and setting them still repaints.
  EXPECT_EQ(g.Get(CtlMember::ColorArray), Variant::IntPtr(0));
  EXPECT_EQ(g.Get(CtlMember::PatternArray), Variant::IntPtr(0));
  EXPECT_EQ(g.Set(CtlMember::ColorArray, Variant::IntPtr(0)), vzk::ole::kOleOk);
  EXPECT_EQ(g.Events(tarnctl::kEventIconicPaint), 1u);
  EXPECT_EQ(g.GetLong(CtlMember::PtrToGraph), 0);

  ASSERT_NE(g.host->Show(), nullptr);
  ASSERT_TRUE(g.WaitIntervals(1));
  // The value goes from 0 to 11 with the window, so code that reads it before Show sees 0.
  EXPECT_EQ(g.GetLong(CtlMember::PtrToGraph), 11);
  EXPECT_EQ(g.GetLong(CtlMember::LowScale), 7);
  EXPECT_EQ(g.GetLong(CtlMember::HighScale), 250);
  Variant r;
  // The two scale limits come back as doubles through methods, unlike LowScale and HighScale,
  // which are properties read as longs.
  ASSERT_EQ(g.host->Call(CtlMember::GetMinScale, {}, &r), vzk::ole::kOleOk);
  EXPECT_EQ(r, Variant::Double(1));
  ASSERT_EQ(g.host->Call(CtlMember::GetMaxScale, {}, &r), vzk::ole::kOleOk);
  EXPECT_EQ(r, Variant::Double(900));

  // A value equal to the stored one fires nothing; a new one is stored and fires IconicPaint.
  const struct {
    // Each row names a property, the value it should hold already and a different one. Both carry
    // the property's own variant type, since the value read back is compared as a whole Variant.
    CtlMember member;
    Variant same, other;
  } changes[] = {
      {CtlMember::LowScale, Variant::Int32(7), Variant::Int32(7)},  // 7.9 is not 7: a change, then none
      {CtlMember::HighScale, Variant::Int32(250), Variant::Int32(300)},
      {CtlMember::LineWidth, Variant::Int32(1), Variant::Int32(3)},
      {CtlMember::Pattern, Variant::Int32(0), Variant::Int32(5)},
      {CtlMember::StackedStyle, Variant::Int32(0), Variant::Int32(1)},
      {CtlMember::lPixelsPerInterval, Variant::Int32(3), Variant::Int32(2)},
      {CtlMember::AutoScale, Variant::Bool(false), Variant::Bool(true)},
      {CtlMember::bDisplayLegend, Variant::Bool(true), Variant::Bool(false)},
      {CtlMember::bDisplayScale, Variant::Bool(true), Variant::Bool(false)},
      {CtlMember::bDisplayTimestamps, Variant::Bool(true), Variant::Bool(false)},
  };
  // Each property goes through three writes: the stored value, a new value, and the new value once
  // more. The expected event counts are 0, 1 and still 1.
  for (const auto& c : changes) {
    SCOPED_TRACE(tarnctl::CtlMemberInfo(c.member).name);
    // Events add up over the life of the host, so they are cleared for each member to make the
    // counts below its own.
    g.host->events.clear();
    // LowScale has no "same" step: it reads as 7, but 7.9 is stored, so writing 7 is already a
    // change.
    if (c.member != CtlMember::LowScale) {
      EXPECT_EQ(g.Set(c.member, c.same), vzk::ole::kOleOk);
      EXPECT_EQ(g.Events(tarnctl::kEventIconicPaint), 0u);
    }
    EXPECT_EQ(g.Set(c.member, c.other), vzk::ole::kOleOk);
    EXPECT_EQ(g.Events(tarnctl::kEventIconicPaint), 1u);
    EXPECT_EQ(g.Get(c.member), c.other);
    // Writing the new value again must leave the count at 1; a count of 2 would mean that the
    // comparison with the stored value was lost.
    EXPECT_EQ(g.Set(c.member, c.other), vzk::ole::kOleOk);
    EXPECT_EQ(g.Events(tarnctl::kEventIconicPaint), 1u);
  }
  // Read as a double, the stored value shows that writing 7 replaced 7.9 and did not merely match
  // its truncated reading.
  EXPECT_EQ(g.ctrl->Low(), 7.0);

  // PtrToGraph is stored without a repaint or an event.
  g.host->events.clear();
  EXPECT_EQ(g.Set(CtlMember::PtrToGraph, Variant::Int32(42)), vzk::ole::kOleOk);
  EXPECT_EQ(g.GetLong(CtlMember::PtrToGraph), 42);
  EXPECT_TRUE(g.host->events.empty());

  // Metrics: counted from the series definitions; an index without a metric beeps.
  ASSERT_EQ(g.host->Call(CtlMember::GetNumMetrics, {}, &r), vzk::ole::kOleOk);
  EXPECT_EQ(r, Variant::Int32(2));
  ASSERT_EQ(g.host->Call(CtlMember::GetMetricLabel, {Variant::Int32(1)}, &r), vzk::ole::kOleOk);
  EXPECT_EQ(r, Variant::String("LOAD"));
  EXPECT_TRUE(ui.beeps.empty());
  // With two metrics the valid indexes are 0 and 1, so 2 and -1 are the nearest ones outside. The
  // call itself still succeeds with an empty label, which leaves the beep as the only sign of a
  // refusal.
  for (int32_t bad : {2, -1}) {
    ASSERT_EQ(g.host->Call(CtlMember::GetMetricLabel, {Variant::Int32(bad)}, &r), vzk::ole::kOleOk);
    EXPECT_EQ(r, Variant::String(""));
  }
  // The parentheses make this a count and a value: two equal beeps, one for each refused index.
  EXPECT_EQ(ui.beeps, std::vector<uint32_t>(2, vzk::ui::kBeepSimple));
}

TEST_F(GraphTree, TheIntervalCountAndItsRefusal) {
  t.Script("PS", kTwoRows);
  Start();
  Graph g = Make(Definitions(GraphDefs("PS", kSeries, {",NumberIntervals,LONG,10"})));
  ASSERT_NE(g.host->Show(), nullptr);
  ASSERT_TRUE(g.WaitIntervals(1));
  // Asks for the second round, so that the graph holds 1010 as well as 1000 before its size is
  // changed.
  ASSERT_TRUE(g.host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(g.WaitIntervals(2));
  g.host->events.clear();
  // Writing the count already in force is no change, so it must cause neither an event nor a
  // refusal.
  EXPECT_EQ(g.Set(CtlMember::MaxNumIntervals, Variant::Int32(10)), vzk::ole::kOleOk);
  EXPECT_TRUE(g.host->events.empty());
  // A window of N intervals keeps N - 1 values, so 1 would hold nothing and is refused like 0 and
  // the negative count.
  for (int32_t bad : {1, 0, -3}) {
    SCOPED_TRACE(bad);
    ui.beeps.clear();
    ui.boxes.clear();
    EXPECT_EQ(g.Set(CtlMember::MaxNumIntervals, Variant::Int32(bad)), vzk::ole::kOleOk);
    // The property and the interval set must agree after a refusal; a count stored in one but not
    // in the other would let them drift apart.
    EXPECT_EQ(g.GetLong(CtlMember::MaxNumIntervals), 10);
    EXPECT_EQ(g.ctrl->Intervals().GetNumIntervals(), 10);
    EXPECT_EQ(ui.beeps, std::vector<uint32_t>{vzk::ui::kBeepSimple});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Failed setting number of intervals!\nNumber of intervals not set.");
    EXPECT_EQ(ui.boxes[0].icon(), vzk::ui::kMbIconExclamation);
    EXPECT_TRUE(g.host->events.empty());
  }
  // Shrinking keeps the newest intervals of every series.
  EXPECT_EQ(g.Set(CtlMember::MaxNumIntervals, Variant::Int32(2)), vzk::ole::kOleOk);
  EXPECT_EQ(g.Events(tarnctl::kEventIconicPaint), 1u);
  EXPECT_EQ(g.Times(), std::vector<int32_t>{1010});
  EXPECT_EQ(g.Series(0), std::vector<double>{3});
  EXPECT_EQ(g.Series(1), std::vector<double>{4});
}

TEST_F(GraphTree, ColoursAndPatternsByAddress) {
  t.Script("PS", kTwoRows);
  Start();
  Graph g = Make(Definitions(GraphDefs("PS", kSeries)));
  ASSERT_NE(g.host->Show(), nullptr);
  const int32_t red = static_cast<int32_t>(CTarnCColor::NameToCode("LTRED"));
  const int32_t blue = static_cast<int32_t>(CTarnCColor::NameToCode("DKBLUE"));
  const int32_t green = static_cast<int32_t>(CTarnCColor::NameToCode("DKGREEN"));
  const int32_t cross = static_cast<int32_t>(CTarnCColor::PatternNameToCode("HS_CROSS"));
  const Variant colours = g.Get(CtlMember::ColorArray);
  // These are the colours and patterns the series start with, by series index. They are asserted
  // because the writes below are only meaningful when the array has two entries.
  ASSERT_EQ(Codes(colours, 2), (std::vector<int32_t>{red, blue}));
  ASSERT_EQ(Codes(g.Get(CtlMember::PatternArray), 2), (std::vector<int32_t>{0, cross}));

  // A page writes into the array and sets the property: the series take the codes.
  intptr_t a = 0;
  ASSERT_TRUE(colours.ToIntPtr(&a));
  // The write goes straight into the control's memory, and nothing repaints or reaches the series
  // until the property is set. The address is used again after that, so the array must stay where
  // it is.
  reinterpret_cast<int32_t*>(a)[0] = green;
  g.host->events.clear();
  // The argument is not a new array: passing 0 still applies what was written in place. The set
  // serves as the signal that the contents have changed.
  EXPECT_EQ(g.Set(CtlMember::ColorArray, Variant::IntPtr(0)), vzk::ole::kOleOk);
  EXPECT_EQ(g.Events(tarnctl::kEventIconicPaint), 1u);
  // Without this reset the next check could pass on the test's own earlier write. Getting green
  // back proves that series 0 took the code.
  reinterpret_cast<int32_t*>(a)[0] = 0;  // the getter fills it from the series again
  EXPECT_EQ(Codes(g.Get(CtlMember::ColorArray), 2), (std::vector<int32_t>{green, blue}));
  intptr_t p = 0;
  ASSERT_TRUE(g.Get(CtlMember::PatternArray).ToIntPtr(&p));
  // Series 1 already has the cross pattern, so after the set both entries read the same; only
  // series 0 has changed.
  reinterpret_cast<int32_t*>(p)[0] = cross;
  EXPECT_EQ(g.Set(CtlMember::PatternArray, Variant::IntPtr(0)), vzk::ole::kOleOk);
  EXPECT_EQ(Codes(g.Get(CtlMember::PatternArray), 2), (std::vector<int32_t>{cross, cross}));
  // The settings string gives names rather than codes, so this also checks the way back from code
  // to name for the changed series.
  EXPECT_NE(g.ctrl->GetCtlStruct().find("{PS.a.VALUE,LONG,DKGREEN,HS_CROSS}"), std::string::npos)
      << g.ctrl->GetCtlStruct();
}

// A double click toggles small mode only where the window definition offers it as exactly 1.
TEST_F(GraphTree, TheDoubleClickTogglesSmallModeOnlyWhenOffered) {
  t.Script("PS", kTwoRows);
  Start();
  // The value 2 tells a test for exactly 1 apart from a test for any value other than zero.
  for (const char* offered : {"1", "0", "2"}) {
    SCOPED_TRACE(offered);
    std::vector<std::string> defs = GraphDefs("PS", kSeries);
    defs.push_back(std::string(",SmallModeAvailable,LONG,") + offered);
    // Each case gets a definition file name of its own, so one window does not read the
    // definitions of another case.
    Graph g = Make(Definitions(defs, std::string("small") + offered + ".cfg"));
    ASSERT_NE(g.host->Show(), nullptr);
    QTest::mouseDClick(g.window(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(g.Events(tarnctl::kEventToggleSmallMode), std::string(offered) == "1" ? 1u : 0u);
  }
}

TEST_F(GraphTree, AutoscaleRaisesTheScaleAtTheStartOfADrawing) {
  const struct {
    // In each case the largest value, or the sum when stacked, is set against the high scale.
    // Reaching the top is enough to raise it: 100 at a scale of 100 gives 500. Stacked, 40 + 40 +
    // 40 = 120 passes 100 and also gives 500, though no single value would. 99 stays below, so the
    // scale remains 100.
    const char* what;
    int style;
    double high;
    std::vector<std::string> values;  // one row each, series r1, r2, ...
    double raised;
  } cases[] = {
      {"a value at the top", 0, 100, {"100"}, 500},
      {"a value above a zero scale", 0, 0, {"4"}, 5},
      {"stacked series adding up", 1, 100, {"40", "40", "40"}, 500},
      {"a byte counter", 0, 100, {"3000000000"}, 5e9},
      {"values below the top and the bottom", 0, 100, {"99", "-50"}, 100},
  };
  // Every case has its own object, AS0, AS1 and so on, and all are scripted before Start. Case 2,
  // for example, gets the rows r0, r1 and r2 with 40 each.
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string script = "columns NAME:STRING:8 V:DOUBLE\nround 1000\n";
    for (size_t r = 0; r < cases[i].values.size(); ++r) script += "r" + std::to_string(r) + " " + cases[i].values[r] + "\n";
    t.Script("AS" + std::to_string(i), script);
  }
  Start();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string object = "AS" + std::to_string(i);
    std::vector<std::string> series;
    // Must build the same row names as the script above, since the series find their rows by key.
    for (size_t r = 0; r < c.values.size(); ++r) series.push_back(object + ".r" + std::to_string(r) + ".V,DOUBLE");
    Graph g = Make(Definitions(GraphDefs(object, series,
                                         {",Style,LONG," + std::to_string(c.style), "/Scale,AutoScale,LONG,1",
                                          "/Scale,High,DOUBLE," + std::to_string(c.high)}),
                               object + ".cfg"));
    ASSERT_NE(g.host->Show(), nullptr);
    ASSERT_TRUE(g.WaitIntervals(1));
    g.host->events.clear();
    // repaint() draws before it returns, so the raised scale and its event can be checked without
    // running the event loop.
    g.window()->repaint();
    EXPECT_EQ(g.ctrl->DrawHigh(), c.raised);
    EXPECT_EQ(g.ctrl->High(), c.raised);
    // The property is a 32-bit long, so a scale of 5e9 reads as 2147483647 while High() keeps the
    // full value.
    EXPECT_EQ(g.GetLong(CtlMember::HighScale),
              c.raised > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(c.raised));
    // A drawing that leaves the scale alone must not fire; otherwise each repaint would send an
    // event to the host.
    EXPECT_EQ(g.Events(tarnctl::kEventIconicPaint), c.raised != c.high ? 1u : 0u);
    // Raised once; the next drawing keeps it.
    g.window()->repaint();
    EXPECT_EQ(g.ctrl->DrawHigh(), c.raised);
  }
}

// One page for any printer and margins; the page shows what the window shows.
TEST_F(GraphTree, PrintingIsOnePage) {
  t.Script("EMPTY", "columns NAME:STRING:8 V:LONG\n");  // no round: the graph keeps waiting
  Start();
  Graph g = Make(Definitions(GraphDefs("EMPTY", {"EMPTY.a.V,LONG"})));
  ASSERT_NE(g.host->Show(), nullptr);
  // An image takes the place of the printer, so that the printed pixels can be read back.
  QImage page(850, 1100, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  // Margins from none to three inches must not change the page count.
  for (float margin : {0.0f, 0.5f, 3.0f}) {
    Variant r;
    ASSERT_EQ(g.host->Call(CtlMember::PrintCtlPageCount,
                           {Variant::Pointer(&painter), Variant::Float(margin), Variant::Float(margin)}, &r),
              vzk::ole::kOleOk);
    EXPECT_EQ(r, Variant::Int32(1)) << margin;
  }
  ASSERT_EQ(g.host->Call(CtlMember::PrintCtl, {Variant::Pointer(&painter), Variant::Int32(1), Variant::Float(0.5),
                                               Variant::Float(0.5)}),
            vzk::ole::kOleOk);
  // The painter must be finished before the image is read below.
  painter.end();
  int dark = 0;
  // Counts dark pixels in the top left 120 by 40 corner. The loose limits on grey level and count
  // let the text be found without depending on the exact font or its smoothing.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) dark += qGray(page.pixel(x, y)) < 110 ? 1 : 0;
  EXPECT_GT(dark, 10);  // "Waiting..." at the top left
}

TEST(GraphScale, TheAutoscaleSequence) {
  const struct {
    double v, step;
  } cases[] = {{-3, 5}, {0, 5}, {4.9, 5}, {5, 10}, {9, 10}, {10, 50}, {100, 500}, {499, 500}, {3e9, 5e9}, {1e10, 5e10}};
  for (const auto& c : cases) EXPECT_EQ(CTARNGrphCtrl::AutoScaleStep(c.v), c.step) << c.v;
}

TEST_F(GraphTree, ThePropertyExchangeAndASavedSettingsString) {
  // The keys and defaults, from a fresh control.
  CTARNGrphCtrl fresh;
  vzk::ole::PropertyBag bag;
  fresh.SaveProperties(&bag);
  EXPECT_EQ(bag.version, 0x10000);
  // The types matter as much as the values: the scales are exchanged as 32-bit integers, though
  // the control holds them as doubles, and Stacked as a boolean, though StackedStyle reads as a
  // long.
  const std::map<std::string, Variant> expected = {
      {"LineWidth", Variant::Int32(1)},       {"HighScale", Variant::Int32(100)},     {"LowScale", Variant::Int32(0)},
      {"Stacked", Variant::Bool(false)},      {"Pattern", Variant::Int32(0)},         {"AutoScale", Variant::Bool(false)},
      {"MaxNumIntervals", Variant::Int32(200)}, {"lPixelsPerInterval", Variant::Int32(3)},
      {"bDisplayLegend", Variant::Bool(true)}, {"bDisplayScale", Variant::Bool(true)},
      {"bDisplayTimestamps", Variant::Bool(true)}};
  for (const auto& [key, value] : expected) {
    // The check for the key must come first and must stop the test, because operator[] would add
    // an empty entry for a missing key.
    ASSERT_TRUE(bag.values.count(key)) << key;
    EXPECT_EQ(bag.values[key], value) << key;
  }
  for (const char* font : {"Key Font", "Label Font", "Time Stamp Font"}) {
    ASSERT_TRUE(bag.values.count(font)) << font;
    const auto f = bag.values[font].AsFont();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Desc(), vzk::ole::FontDesc()) << font;  // Arial, 8 pt, 400
  }
  // Stored values come back on a load.
  bag.values["HighScale"] = Variant::Int32(250);
  bag.values["Stacked"] = Variant::Bool(true);
  // A second control is used so that the values can only have come from the bag.
  CTARNGrphCtrl loaded;
  loaded.LoadProperties(bag);
  EXPECT_EQ(loaded.High(), 250);
  EXPECT_TRUE(loaded.Stacked());

  // A workspace's settings string replaces the definition's values at the attach.
  t.Script("PS", kTwoRows);
  Start();
  // The scale entry starts with the low and high scale and ends with the autoscale flag; the
  // interval entry is the count, then the pixels per interval. The braces group each series with
  // its colour and pattern.
  const std::string saved =
      "CFGCTL_ID_CONTROL=G1;CFGCTL_ID_CTLTYPE=GRAPH;CFGCTL_GRAPH_STYLE=1;CFGCTL_GRAPH_LINEWIDTH=4;"
      "CFGCTL_GRAPH_SCALE=2.5, 300.0, 1.0, 2.0, 1;CFGCTL_GRAPH_INTERVAL_INFO=20, 6;"
      "CFGCTL_GRAPH_LIST_ID_SERIES={PS.a.VALUE,LONG,DKGREEN,HS_CROSS},{PS.b.LOAD,DOUBLE,LTBLUE,SOLID}";
  // The definition sets style and autoscale to 0, the opposite of the saved string, so the values
  // of 1 read below show which of the two won.
  Graph g = Make(Definitions(GraphDefs("PS", kSeries, {",Style,LONG,0", "/Scale,AutoScale,LONG,0"})), saved);
  ASSERT_NE(g.host->Show(), nullptr);
  // No message box means that the whole string was accepted; a refused entry could otherwise hide
  // behind a matching default.
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(g.GetLong(CtlMember::StackedStyle), 1);
  EXPECT_EQ(g.GetLong(CtlMember::LineWidth), 4);
  // The saved 2.5 is read through the long property, which drops the fraction.
  EXPECT_EQ(g.GetLong(CtlMember::LowScale), 2);
  EXPECT_EQ(g.GetLong(CtlMember::HighScale), 300);
  EXPECT_EQ(g.Get(CtlMember::AutoScale), Variant::Bool(true));
  EXPECT_EQ(g.GetLong(CtlMember::MaxNumIntervals), 20);
  EXPECT_EQ(g.GetLong(CtlMember::lPixelsPerInterval), 6);
  EXPECT_EQ(Codes(g.Get(CtlMember::ColorArray), 2),
            (std::vector<int32_t>{static_cast<int32_t>(CTarnCColor::NameToCode("DKGREEN")),
                                  static_cast<int32_t>(CTarnCColor::NameToCode("LTBLUE"))}));
  // The name SOLID corresponds to pattern code 0.
  EXPECT_EQ(Codes(g.Get(CtlMember::PatternArray), 2),
            (std::vector<int32_t>{static_cast<int32_t>(CTarnCColor::PatternNameToCode("HS_CROSS")), 0}));
}

}  // namespace
