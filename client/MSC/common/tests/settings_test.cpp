// Settings strings: the graph's string read into its recorded values and written back, keys in
// any order and case, the refusals of the frame and of each graph key, the recorded values put
// onto a definition, and FONTSTRUCT to and from a font object.
#include <gtest/gtest.h>

#include <memory>

#include "tarnctl/font_struct.h"
#include "tarnctl/graph_settings.h"
#include "tarnctl/settings_frame.h"
#include "testkit/ui_recorder.h"
#include "tsl/parms.h"

namespace {

using tarnctl::CTarnGraphSettings;
using tarnctl::GraphDisplay;
using tarnctl::GraphFonts;
using vzk::ole::FontDesc;
using vzk::ole::FontObject;

// What GetFontStruct writes for Arial at 8 * kFontSizeUnit and weight 400, so one unit of size is
// 10000.
constexpr const char* kFont = "{NAME=Arial;SIZELO=80000;SIZEHI=0;WEIGHT=400;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0}";

// The round trip compares this text character by character, so the order of the keys, the blanks
// after the commas and the six decimals all count. With series the text ends in "}}"; without them
// it ends in ";}".
std::string GraphString() {
  return std::string("CFGCTL_GRAPH_STRUCT={CFGCTL_ID_CONTROL=Graph1;CFGCTL_ID_CTLTYPE=GRAPH;") +
         "CFGCTL_GRAPH_FONTKEY=" + kFont + ";CFGCTL_GRAPH_FONTLABEL=" + kFont + ";CFGCTL_GRAPH_FONTTIMESTAMP=" + kFont +
         ";CFGCTL_GRAPH_STYLE=0;CFGCTL_GRAPH_LINEWIDTH=1;"
         "CFGCTL_GRAPH_SCALE=0.000000, 100.000000, 0.000000, 100.000000, 1;CFGCTL_GRAPH_INTERVAL_INFO=60, 5;"
         "CFGCTL_GRAPH_LIST_ID_SERIES={m1,t1,LTRED,SOLID},{m2,t2,DKBLUE,HS_CROSS}}";
}

// The pairs of a whole settings string, as the console keeps them.
std::string Pairs(const std::string& whole, const char* key = "CFGCTL_GRAPH_STRUCT") {
  // The value is a part of the text it is read from, so a buffer of the text's length plus the
  // terminating zero is large enough.
  std::unique_ptr<TPARMLIST, decltype(&TSL_ParmFree)> l(TSL_ParmAlloc(whole.c_str()), TSL_ParmFree);
  std::string buf(whole.size() + 1, '\0');
  // The value comes back without its outer braces, which is the form SetCtlStruct takes; the text
  // with its key still in front is refused for lack of CFGCTL_ID_CONTROL.
  EXPECT_GT(TSL_ParmGetWholeVal(l.get(), key, buf.data(), static_cast<long>(buf.size())), 0);
  return buf.c_str();
}

// Each test gets a new fixture, so s starts with nothing recorded and the fonts with the values
// given here.
class GraphSettings : public ::testing::Test {
 protected:
  // Hands over the boxes shown since the last call and empties the record, so one step's messages
  // do not turn up in the next.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : ui.boxes) out.push_back(b.text);
    ui.boxes.clear();
    return out;
  }
  // Passes plain pointers to the fixture's own fonts. The fixture keeps them alive, and what
  // SetCtlStruct changes can be read back through key, label and stamp.
  GraphFonts Fonts() { return {key.get(), label.get(), stamp.get()}; }

  testkit::UiRecorder ui;
  // This font and stamp start out unlike kFont, so finding Arial at 80000 in them later shows that
  // they were set.
  std::shared_ptr<FontObject> key = FontObject::Create({"Courier New", 12 * vzk::ole::kFontSizeUnit, 700, true});
  std::shared_ptr<FontObject> label = FontObject::Create();
  std::shared_ptr<FontObject> stamp = FontObject::Create({"Arial", 10 * vzk::ole::kFontSizeUnit});
  CTarnGraphSettings s;
};

TEST_F(GraphSettings, AWholeStringIsRecordedAndWrittenBackTheSame) {
  const std::string pairs = Pairs(GraphString());
  ASSERT_TRUE(s.SetCtlStruct(pairs, "Graph1", Fonts(), nullptr));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(s.lastText, pairs);
  EXPECT_EQ((std::vector<int32_t>{s.style, s.lineWidth, s.autoScale, s.numIntervals, s.pixelsPerInterval}),
            (std::vector<int32_t>{0, 1, 1, 60, 5}));
  // CFGCTL_GRAPH_SCALE holds low, high, minimum and maximum in this order, with the autoscale flag
  // as its fifth value.
  EXPECT_EQ((std::vector<double>{s.low, s.high, s.minimum, s.maximum}), (std::vector<double>{0, 100, 0, 100}));
  EXPECT_EQ(s.colors, (std::vector<int32_t>{static_cast<int32_t>(CTarnCColor::NameToCode("LTRED")),
                                            static_cast<int32_t>(CTarnCColor::NameToCode("DKBLUE"))}));
  // SOLID is 0 and HS_CROSS is 2. An unknown pattern name also gives 0, so a 0 alone does not show
  // that SOLID was recognized.
  EXPECT_EQ(s.patterns, (std::vector<int32_t>{0, 2}));
  // The fonts change at once.
  for (const auto& f : {key, label, stamp}) EXPECT_EQ(f->Desc(), (FontDesc{"Arial", 80000, 400}));

  // The series groups are written from this array, not from the recorded colours and patterns, so
  // it has to repeat the names in GraphString.
  CTarnCSeriesDefArray series;
  for (const auto& [m, t, c, p] : {std::tuple{"m1", "t1", "LTRED", "SOLID"}, std::tuple{"m2", "t2", "DKBLUE", "HS_CROSS"}}) {
    auto d = std::make_unique<CTarnCSeriesDef>();
    d->Set("S", m, t, c, p, "");
    series.Add(std::move(d));
  }
  // The members in order are style, line width, low, high, minimum, maximum, autoscale, number of
  // intervals and pixels per interval.
  const GraphDisplay now{0, 1, 0, 100, 0, 100, 1, 60, 5};
  EXPECT_EQ(s.GetCtlStruct("Graph1", Fonts(), now, &series), GraphString());
  // Writing replaces lastText as reading does, but here it holds the key and the outer braces,
  // where reading left the bare pairs.
  EXPECT_EQ(s.lastText, GraphString());
  // A stacked style is written as 1; the scale always with six decimals; without fonts or
  // series those keys are left out.
  const GraphDisplay stacked{7, 2, -1.5, 1e6, 0.25, 3, 0, 10, 0};
  EXPECT_EQ(s.GetCtlStruct("G", {}, stacked, nullptr),
            "CFGCTL_GRAPH_STRUCT={CFGCTL_ID_CONTROL=G;CFGCTL_ID_CTLTYPE=GRAPH;CFGCTL_GRAPH_STYLE=1;"
            "CFGCTL_GRAPH_LINEWIDTH=2;CFGCTL_GRAPH_SCALE=-1.500000, 1000000.000000, 0.250000, 3.000000, 0;"
            "CFGCTL_GRAPH_INTERVAL_INFO=10, 0;}");
}

TEST_F(GraphSettings, KeysInAnyOrderAndCaseAndOnlyTheFrameRequired) {
  // Blanks around keys and values are dropped, an unknown key is passed over without a message,
  // and GRAPH1 is accepted for Graph1.
  ASSERT_TRUE(s.SetCtlStruct("cfgctl_graph_linewidth = 3 ; Cfgctl_Id_CtlType = graph ; UNKNOWN = x ; "
                             "cfgctl_id_control = GRAPH1 ; cfgctl_graph_scale = 1.5,2e1, -3 , 4, 0",
                             "Graph1", Fonts(), nullptr));
  EXPECT_EQ(s.lineWidth, 3);
  // Exponents are understood, so 2e1 is 20, and a negative number other than -1 is an ordinary
  // value.
  EXPECT_EQ((std::vector<double>{s.low, s.high, s.minimum, s.maximum}), (std::vector<double>{1.5, 20, -3, 4}));
  EXPECT_EQ(s.autoScale, 0);
  EXPECT_EQ(s.style, CTarnGraphSettings::kNotRecorded);
  EXPECT_TRUE(s.colors.empty());
  // The recorded values replace the definition's, the others stay.
  GraphDisplay d{1, 1, 0, 5, 0, 9, 1, 200, 4};
  // Line width 3 and the scale 1.5, 20, -3, 4, 0 were recorded and go into d. Style 1 and the
  // intervals 200 and 4 were not in the text and stay.
  s.ApplyRecorded(&d);
  EXPECT_EQ((std::vector<double>{double(d.style), double(d.lineWidth), d.low, d.high, d.minimum, d.maximum,
                                 double(d.autoScale), double(d.numIntervals), double(d.pixelsPerInterval)}),
            (std::vector<double>{1, 3, 1.5, 20, -3, 4, 0, 200, 4}));
  // An empty text clears what was recorded.
  s.style = 4;
  // The earlier text had no style, so one is set by hand first to show that clearing reaches it
  // too. The empty text is accepted although it lacks the two frame keys.
  ASSERT_TRUE(s.SetCtlStruct("", "Graph1", Fonts(), nullptr));
  EXPECT_EQ(s.lineWidth, CTarnGraphSettings::kNotRecorded);
  EXPECT_EQ(s.style, CTarnGraphSettings::kNotRecorded);
  EXPECT_EQ(s.low, -1.0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(GraphSettings, EdgeCasesOfReading) {
  // This much is valid for Graph1, so a case that begins with it can fail only at the key that
  // follows.
  const std::string frame = "CFGCTL_ID_CONTROL=Graph1;CFGCTL_ID_CTLTYPE=GRAPH;";
  const std::string head = "Failed to parse CFGCTL_GRAPH_STRUCT,\n";
  const struct {
    const char* what;
    std::string text;
    bool ok;
    std::vector<std::string> boxes;
    std::function<void(const CTarnGraphSettings&)> check;
  } cases[] = {
      {"the whole string with its key", GraphString(), false, {head + "CFGCTL_ID_CONTROL not found!"}, nullptr},
      {"another control's settings", "CFGCTL_ID_CONTROL=Graph2;CFGCTL_ID_CTLTYPE=GRAPH;", false,
       {head + "invalid CFGCTL_ID_CONTROL value!"}, nullptr},
      {"another kind", "CFGCTL_ID_CONTROL=Graph1;CFGCTL_ID_CTLTYPE=GRID;", false,
       {head + "invalid CFGCTL_ID_CTLTYPE value!"}, nullptr},
      {"no kind value", "CFGCTL_ID_CONTROL=Graph1;CFGCTL_ID_CTLTYPE;", false,
       {head + "CFGCTL_ID_CTLTYPE value not found!"}, nullptr},
      {"intervals of 0 are not recorded", frame + "CFGCTL_GRAPH_INTERVAL_INFO=0, 0;", true, {},
       [](const CTarnGraphSettings& g) {
         // -1 is the mark for a value that was not recorded; a 0 in the text leaves both numbers
         // at it.
         EXPECT_EQ(g.numIntervals, -1);
         EXPECT_EQ(g.pixelsPerInterval, -1);
       }},
      {"saved values of -1 count as not recorded", frame + "CFGCTL_GRAPH_SCALE=-1, 7, 0, 9, -1;CFGCTL_GRAPH_STYLE=-1;", true,
       {}, [](const CTarnGraphSettings& g) {
         GraphDisplay d{0, 1, 2, 3, 4, 5, 1, 6, 7};
         // The recorded scale is -1, 7, 0, 9, -1 and the style -1. So high changes from 3 to 7,
         // while low stays 2, autoscale 1 and style 0.
         g.ApplyRecorded(&d);
         EXPECT_EQ((std::vector<double>{d.low, d.high, double(d.autoScale), double(d.style)}),
                   (std::vector<double>{2, 7, 1, 0}));
       }},
      {"three scale values fail at the fourth", frame + "CFGCTL_GRAPH_SCALE=1, 2, 3;", false,
       {head + "CFGCTL_GRAPH_SCALE (Max) value not found!"},
       [](const CTarnGraphSettings& g) {
         // Values are recorded as they are read: the failure at the fourth keeps the first three
         // and leaves the maximum at -1.
         EXPECT_EQ((std::vector<double>{g.low, g.high, g.minimum, g.maximum}), (std::vector<double>{1, 2, 3, -1}));
       }},
      {"text that is no number counts as 0", frame + "CFGCTL_GRAPH_LINEWIDTH=wide;CFGCTL_GRAPH_STYLE= +5x;", true, {},
       [](const CTarnGraphSettings& g) {
         // Reading a number stops at the first character that does not belong to it: "wide" gives
         // 0 and " +5x" gives 5.
         EXPECT_EQ(g.lineWidth, 0);
         EXPECT_EQ(g.style, 5);
       }},
      {"a style without a value", frame + "CFGCTL_GRAPH_STYLE;", false, {head + "CFGCTL_GRAPH_STYLE value not found!"},
       nullptr},
      {"one interval value", frame + "CFGCTL_GRAPH_INTERVAL_INFO=30;", false,
       {head + "CFGCTL_GRAPH_INTERVAL_INFO (Pixels Per Interval) value not found!"},
       [](const CTarnGraphSettings& g) { EXPECT_EQ(g.numIntervals, 30); }},
      {"a group of three values gives a colour and no pattern; unknown names give 0",
       frame + "CFGCTL_GRAPH_LIST_ID_SERIES={a,b,LTRED},{c,d,NOSUCH,NOSUCH},{e,f,DKBLUE,HS_CROSS};", true, {},
       [](const CTarnGraphSettings& g) {
         // Colours and patterns are counted apart. The three groups give three colours but only
         // two patterns, so the third group's HS_CROSS stands at index 1.
         EXPECT_EQ(g.colors, (std::vector<int32_t>{static_cast<int32_t>(CTarnCColor::NameToCode("LTRED")), 0,
                                                   static_cast<int32_t>(CTarnCColor::NameToCode("DKBLUE"))}));
         EXPECT_EQ(g.patterns, (std::vector<int32_t>{0, 2}));
       }},
      {"a FONTSTRUCT without STRIKETHROUGH sets nothing of the font",
       frame + "CFGCTL_GRAPH_FONTKEY={NAME=Times;SIZELO=90000;SIZEHI=0;WEIGHT=400;ITALIC=0;UNDERLINE=0};", false,
       {"Failed to parse FONTSTRUCT,\nSTRIKETHROUGH not found!", head + "CFGCTL_GRAPH_FONTKEY error!"}, nullptr},
      {"a font key without a value", frame + "CFGCTL_GRAPH_FONTLABEL;", false,
       {head + "CFGCTL_GRAPH_FONTLABEL value not found!"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FontDesc before = key->Desc();
    // One s serves all cases, so they also show that a call clears what the one before recorded:
    // the case with three scale values expects a maximum of -1 where the case before it had
    // recorded 9.
    EXPECT_EQ(s.SetCtlStruct(c.text, "Graph1", Fonts(), nullptr), c.ok);
    EXPECT_EQ(Boxes(), c.boxes);
    // The text is kept even when it is refused.
    EXPECT_EQ(s.lastText, c.text);
    // None of the cases may change the key font, not even the one whose FONTSTRUCT names Times and
    // lacks only its last key.
    EXPECT_EQ(key->Desc(), before);
    if (c.check) c.check(s);
  }
}

TEST_F(GraphSettings, RecordedStylesGoToTheSeriesByPlace) {
  // Records two colours but a single pattern, because the second group ends after its colour. Null
  // fonts are fine here, since the text has no font key.
  ASSERT_TRUE(s.SetCtlStruct("CFGCTL_ID_CONTROL=G;CFGCTL_ID_CTLTYPE=GRAPH;"
                             "CFGCTL_GRAPH_LIST_ID_SERIES={x,y,LTRED,SOLID},{x,y,DKBLUE};",
                             "G", {}, nullptr));
  CTarnCSeriesDefArray three;
  for (int i = 0; i < 3; ++i) {
    auto d = std::make_unique<CTarnCSeriesDef>();
    d->Set("S", "m", "LONG", "WHITE", "HS_VERTICAL", "");
    three.Add(std::move(d));
  }
  // The first series takes LTRED and pattern 0, and the second takes DKBLUE but keeps HS_VERTICAL.
  // The third has nothing recorded for its place and stays as it was; having more series than
  // recorded styles is no failure.
  EXPECT_TRUE(s.ApplySeriesStyles(&three));
  const long white = CTarnCColor::NameToCode("WHITE"), vertical = CTarnCColor::PatternNameToCode("HS_VERTICAL");
  EXPECT_EQ((std::vector<long>{three.GetAt(0)->GetColorCode(), three.GetAt(1)->GetColorCode(), three.GetAt(2)->GetColorCode()}),
            (std::vector<long>{CTarnCColor::NameToCode("LTRED"), CTarnCColor::NameToCode("DKBLUE"), white}));
  EXPECT_EQ((std::vector<long>{three.GetAt(0)->GetPattern(), three.GetAt(1)->GetPattern(), three.GetAt(2)->GetPattern()}),
            (std::vector<long>{0, vertical, vertical}));
  // A null entry stops it there.
  three.SetAtGrow(1, nullptr);
  EXPECT_FALSE(s.ApplySeriesStyles(&three));
  EXPECT_FALSE(s.ApplySeriesStyles(nullptr));
}

class FontStruct : public ::testing::Test {
 protected:
  testkit::UiRecorder ui;
};

TEST_F(FontStruct, ToAndFromAFontObject) {
  auto f = FontObject::Create({"Arial", 8 * vzk::ole::kFontSizeUnit, 400});
  std::string text;
  ASSERT_TRUE(tarnctl::GetFontStruct(f.get(), &text));
  EXPECT_EQ(text, kFont);
  EXPECT_FALSE(tarnctl::GetFontStruct(nullptr, &text));
  EXPECT_FALSE(tarnctl::GetFontStruct(f.get(), nullptr));

  auto g = FontObject::Create();
  // The fraction of SIZELO is cut off, so 105000.9 becomes 105000. A flag of -1 counts as set and
  // is written back as 1.
  ASSERT_TRUE(tarnctl::SetFontStruct(
      g.get(), "NAME=Times New Roman;SIZELO=105000.9;SIZEHI=0;WEIGHT=700;ITALIC=1;UNDERLINE=0;STRIKETHROUGH=-1", nullptr));
  EXPECT_EQ(g->Desc(), (FontDesc{"Times New Roman", 105000, 700, true, false, true}));
  ASSERT_TRUE(tarnctl::GetFontStruct(g.get(), &text));
  EXPECT_EQ(text, "{NAME=Times New Roman;SIZELO=105000;SIZEHI=0;WEIGHT=700;ITALIC=1;UNDERLINE=0;STRIKETHROUGH=1}");
  EXPECT_TRUE(ui.boxes.empty());

  // Refusals: the first missing key; the first value the font does not take, with the ones
  // before it set.
  const struct {
    const char* text;
    const char* message;
    FontDesc after;
  } refused[] = {
      {"SIZELO=1;SIZEHI=0;WEIGHT=400;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0", "Failed to parse FONTSTRUCT,\nNAME not found!",
       {"Arial", 80000, 400}},
      {"NAME=Arial;SIZELO=1;WEIGHT=400;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0", "Failed to parse FONTSTRUCT,\nSIZEHI not found!",
       {"Arial", 80000, 400}},
      {"NAME=;SIZELO=90000;SIZEHI=0;WEIGHT=400;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0", "Failed to parse FONTSTRUCT,\nNAME not found!",
       {"Arial", 80000, 400}},
      {"NAME=Courier;SIZELO=90000;SIZEHI=1;WEIGHT=400;ITALIC=1;UNDERLINE=0;STRIKETHROUGH=0", "Failed to set Font SIZE!",
       {"Courier", 80000, 400}},
      {"NAME=Courier;SIZELO=5e20;SIZEHI=0;WEIGHT=400;ITALIC=1;UNDERLINE=0;STRIKETHROUGH=0", "Failed to set Font SIZE!",
       {"Courier", 80000, 400}},
      {"NAME=Courier;SIZELO=90000;SIZEHI=0;WEIGHT=70000;ITALIC=1;UNDERLINE=0;STRIKETHROUGH=0", "Failed to set Font WEIGHT!",
       {"Courier", 90000, 400}},
      {"NAME=A name much longer than a face can be;SIZELO=1;SIZEHI=0;WEIGHT=1;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0",
       "Failed to set Font NAME!", {"Arial", 80000, 400}},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    ui.boxes.clear();
    // A new font for each case, so the description afterwards shows what this text alone changed.
    auto h = FontObject::Create({"Arial", 8 * vzk::ole::kFontSizeUnit, 400});
    // The keys are looked up before a value is set, so a missing one leaves the font as it was.
    // The values then go in the order name, size, weight: a refused size leaves Courier at 80000,
    // and a refused weight leaves Courier at 90000 with weight 400.
    EXPECT_FALSE(tarnctl::SetFontStruct(h.get(), r.text, nullptr));
    // Exactly one box, because the work stops at the first refusal.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, r.message);
    EXPECT_EQ(h->Desc(), r.after);
  }
}

}  // namespace
