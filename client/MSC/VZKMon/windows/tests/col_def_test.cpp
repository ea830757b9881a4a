// Columns of grids and form rows, with their headings, points and markers, read from
// configuration texts and bound to a data source built from a dictionary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs_fixture.h"
#include "vzkmon/col_def_array.h"

namespace {

using defs_test::AsDict;
using defs_test::Dictionary;
using defs_test::Entity;
using defs_test::Lines;

// Must agree with the entity, window, version and control that LoadColumns and the direct Load
// calls pass; otherwise the loaders would look below another key.
constexpr const char* kGrid = "Windows/NUV/W1/Versions/1.0/Controls/G1";

// Load lines "relative path,name,TYPE,value" below the grid control's key.
std::string Under(const std::vector<std::string>& lines) {
  std::string text;
  // "Columns/C1,Width,LONG,50" becomes
  // "Windows/NUV/W1/Versions/1.0/Controls/G1/Columns/C1,Width,LONG,50".
  for (const std::string& l : lines) text += std::string(kGrid) + "/" + l + "\n";
  return text;
}

// The lines of a column C below prefix (Columns/ of the grid or of a form row) with one
// metric of the type, and the extra lines given relative to the column.
std::vector<std::string> Column(const std::string& prefix, const std::string& name, const std::string& metric,
                                const std::string& type, std::vector<std::string> extra = {}) {
  // Only the metric and its type are written, so whatever else a test sees on the column is a
  // default or comes from extra.
  std::vector<std::string> out = {prefix + name + "/Data/Metrics/M1,Metric,STRING," + metric,
                                  prefix + name + "/Data/Metrics/M1,Type,STRING," + type};
  // No separator is added. An extra line starts with a slash for a key below the column, as in
  // "/Alignment,WrapText,LONG,1", or with a comma for a value of the column itself, as in
  // ",Width,LONG,250".
  for (const std::string& e : extra) out.push_back(prefix + name + e);
  return out;
}

// Joins the lines of several columns in one expression. The order is kept, and tests rely on it,
// since columns load in the order their names were made.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One array serves every load of a test, and each load replaces its contents, so a pointer from
// GetAt has to be fetched again after the next LoadColumns.
class ColumnDefs : public defs_test::CfgFolder {
 protected:
  // Loads the grid's columns (or ROW1's, form set) from the lines.
  int LoadColumns(const std::vector<std::string>& lines, bool form = false) {
    cfg_ = Cfg(Under(lines));
    // The result is the number of columns, except that a grid without columns gives 1; 0 is a
    // failure.
    return cols.Load(cfg_, Entity(), "W1", "1.0", "G1", form ? "ROW1" : "", form ? 1 : 0);
  }
  CTarnCColDefArray cols;
  std::string cfg_;
};

// Two lists with one entry per border side, so that a whole border is compared in a single
// expectation.
struct Sides {
  std::vector<int> styles;
  std::vector<long> colors;
};

// The sides come out as outline, left, right, top, bottom, the order that the border case of
// KeysOfOneColumn shows.
Sides SidesOf(const CTarnCColDef& c) {
  Sides s;
  for (int i = 0; i < CTarnBorder::kSides; ++i) {
    s.styles.push_back(c.GetBorder()->GetStyle(i));
    s.colors.push_back(c.GetBorder()->GetColorCode(i));
  }
  return s;
}

// Writes nothing but one metric, so each value checked here is what a column gets when its key is
// absent.
TEST_F(ColumnDefs, DefaultsOfAGridColumnAndOfAFormRowColumn) {
  ASSERT_EQ(LoadColumns(Column("Columns/", "C1", "A", "LONG")), 1);
  const CTarnCColDef* grid = cols.GetAt(0);
  // Without a FormatType the column is of the CSTYLE kind.
  ASSERT_NE(dynamic_cast<const CTarnCColDefCStyle*>(grid), nullptr);
  EXPECT_EQ(grid->GetID(), "C1");
  EXPECT_EQ(grid->GetFormatType(), "CSTYLE");
  EXPECT_EQ(grid->GetWidth(), 100);
  EXPECT_EQ(grid->GetRequired(), 0);
  EXPECT_EQ(grid->GetAlign()->GetHorizontal(), kTarnAlignLeft);
  EXPECT_EQ(grid->GetAlign()->GetVertical(), kTarnVAlignCenter);
  EXPECT_EQ(grid->GetAlign()->GetDirection(), kTarnDirLeftRight);
  // Stays 1 only while no alignment key is stored; KeysOfOneColumn shows that even WrapText alone
  // clears it.
  EXPECT_EQ(grid->GetAlign()->GetAutomatic(), 1);
  EXPECT_EQ(SidesOf(*grid).styles, (std::vector<int>{0, 0, 0, 0, 0}));
  // By default the right and bottom sides take colour 15 on a grid and the others take 7. In a
  // form row the same two sides take 0.
  EXPECT_EQ(SidesOf(*grid).colors, (std::vector<long>{7, 7, 15, 7, 15}));

  ASSERT_EQ(LoadColumns(Column("Rows/ROW1/Columns/", "C1", "A", "LONG"), true), 1);
  EXPECT_EQ(SidesOf(*cols.GetAt(0)).colors, (std::vector<long>{7, 7, 0, 7, 0}));

  // Without columns: a grid has none to show yet, a form row cannot be loaded.
  EXPECT_EQ(LoadColumns({"Rows,HighlightColumnID,STRING,X"}), 1);
  // The 1 returned above is no count here, so an empty grid has to be told by the array itself.
  EXPECT_EQ(cols.GetCount(), 0);
  // The height line makes ROW1 exist, so the failure comes from its missing columns and not from a
  // missing row.
  EXPECT_EQ(LoadColumns({"Rows/ROW1,HdgHeight,LONG,20"}, true), 0);
}

// Each case loads a fresh column with a few extra keys and compares everything those keys may
// affect, so that a key changing a neighbouring setting is noticed too.
TEST_F(ColumnDefs, KeysOfOneColumn) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;  // below the column C1 (one LONG metric)
    // When this is 0 the remaining figures of the case are fillers and are not compared.
    int loaded;
    // The words map to positions: CENTER is 1 and RIGHT is 2 across, BOTTOM is 2 down, and
    // RBOTTOMTOP is 3 as a direction.
    int16_t horizontal, vertical, direction;
    long wrap, automatic, width;
    // Left empty where borders are not the subject. In the border case, Outline "double" gives
    // style 3 in the first place, Right "Null" gives style 7 in the third and Bottom "DASHDOTDOT"
    // gives 6 in the last. The unknown colour NOSUCH loads as 0, whereas an unknown style fails
    // the column.
    Sides sides;
  } cases[] = {
      {"horizontal given", {"/Alignment,Horizontal,STRING,center"}, 1, 1, 1, 0, 0, 0, 100, {}},
      {"only WrapText given", {"/Alignment,WrapText,LONG,1"}, 1, 0, 1, 0, 1, 0, 100, {}},
      {"every alignment word", {"/Alignment,Horizontal,STRING,RIGHT", "/Alignment,Vertical,STRING,bottom",
                                "/Alignment,Orientation,STRING,RBottomTop", ",Width,LONG,250"},
       1, 2, 2, 3, 0, 0, 250, {}},
      {"a vertical word outside the table", {"/Alignment,Vertical,STRING,MIDDLE"}, 0, 0, 0, 0, 0, 0, 0, {}},
      {"an orientation word outside the table", {"/Alignment,Orientation,STRING,UP"}, 0, 0, 0, 0, 0, 0, 0, {}},
      {"border words in any case",
       {"/Border/Outline,Style,STRING,double", "/Border/Left,Color,STRING,dkred", "/Border/Right,Style,STRING,Null",
        "/Border/Right,Color,STRING,NOSUCH", "/Border/Bottom,Style,STRING,DASHDOTDOT"},
       1, 0, 1, 0, 0, 1, 100, {{3, 0, 7, 0, 6}, {7, 12, 0, 7, 15}}},
      {"a style outside the table", {"/Border/Top,Style,STRING,SOLID_4"}, 0, 0, 0, 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    // The checks below are shared by all cases, so a failure would not say which case it belongs
    // to without this.
    SCOPED_TRACE(c.what);
    ASSERT_EQ(LoadColumns(Column("Columns/", "C1", "A", "LONG", c.extra)), c.loaded);
    // A failed load leaves its slot empty, so there is no column to dereference.
    if (!c.loaded) continue;
    const CTarnCColDef& col = *cols.GetAt(0);
    EXPECT_EQ(col.GetAlign()->GetHorizontal(), c.horizontal);
    EXPECT_EQ(col.GetAlign()->GetVertical(), c.vertical);
    EXPECT_EQ(col.GetAlign()->GetDirection(), c.direction);
    EXPECT_EQ(col.GetAlign()->GetWrapText(), c.wrap);
    EXPECT_EQ(col.GetAlign()->GetAutomatic(), c.automatic);
    EXPECT_EQ(col.GetWidth(), c.width);
    // Tells a case that gives no borders from one that does; comparing the empty lists would fail.
    if (!c.sides.styles.empty()) {
      EXPECT_EQ(SidesOf(col).styles, c.sides.styles);
      EXPECT_EQ(SidesOf(col).colors, c.sides.colors);
    }
  }
}

// Covers the CSTYLE and BARGRAPH kinds: what each needs in order to load, the values a bar graph
// starts with, and what an array holds after a failed load.
TEST_F(ColumnDefs, KindsOfColumnAndWhatEachNeeds) {
  // Both lists are relative to a column, so bar can place them below a grid or below a form row.
  const std::vector<std::string> point = {"/Data/Points/P1,Metric,STRING,A", "/Data/Points/P1,Type,STRING,DOUBLE"};
  const std::vector<std::string> marker = {"/Data/Markers/K1,Metric,STRING,B", "/Data/Markers/K1,Type,STRING,DOUBLE"};
  // Unlike Column, this writes no metric: a bar graph is drawn from its points and markers.
  auto bar = [&](const std::string& prefix, std::vector<std::string> extra) {
    std::vector<std::string> out = {prefix + "C1,FormatType,STRING,bargraph"};
    for (const std::string& e : extra) out.push_back(prefix + "C1" + e);
    return out;
  };
  // A FormatType in lower case names its kind; a BARGRAPH column takes its defaults.
  ASSERT_EQ(LoadColumns(bar("Columns/", point)), 1);
  // The scale getters exist on the bar graph class only, so the cast checks the kind and gives
  // access to them.
  auto* b = dynamic_cast<CTarnCColDefBarGraph*>(cols.GetAt(0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetFormatType(), "BARGRAPH");
  // In order: auto scaling, scale shown, total shown, digits reserved. Nothing is stored for them,
  // so these are the defaults.
  EXPECT_EQ((std::vector<long>{b->GetAutoScaleColumn(), b->GetDisplayScale(), b->GetDisplayTotal(), b->GetReserveDigits()}),
            (std::vector<long>{1, 1, 1, 7}));
  EXPECT_EQ((std::vector<double>{b->GetLow(), b->GetHigh(), b->GetMinimum(), b->GetMaximum(), b->GetHighest()}),
            (std::vector<double>{0.0, 5.0, 0.0, 999999999999.0, 0.0}));
  EXPECT_EQ(b->GetPointDefArray()->GetCount(), 1);
  EXPECT_EQ(b->GetMarkerDefArray()->GetCount(), 0);
  // Follows from the default of 1 for AutoScaleColumn; no key in this text asks for it.
  EXPECT_EQ(cols.HasAutoScaleColumn(), 1);

  // Stored values; in a form row AutoScaleColumn is never read.
  const std::vector<std::string> stored = {
      "/Data,AutoScaleColumn,LONG,1", "/Data,DisplayScale,LONG,0", "/Data,ReserveDigits,LONG,3",
      "/Data/Scale,Low,DOUBLE,10", "/Data/Scale,High,DOUBLE,90.5", "/Data/Scale,Maximum,DOUBLE,1e15"};
  // The stored AutoScaleColumn of 1 is there on purpose, to show that a form row ignores it.
  ASSERT_EQ(LoadColumns(bar("Rows/ROW1/Columns/", point + marker + stored), true), 1);
  // The earlier pointer belonged to the previous load.
  b = dynamic_cast<CTarnCColDefBarGraph*>(cols.GetAt(0));
  ASSERT_NE(b, nullptr);
  // AutoScaleColumn is 0 despite the stored 1, and DisplayTotal keeps its default of 1 because no
  // line sets it.
  EXPECT_EQ((std::vector<long>{b->GetAutoScaleColumn(), b->GetDisplayScale(), b->GetDisplayTotal(), b->GetReserveDigits()}),
            (std::vector<long>{0, 0, 1, 3}));
  // The stored maximum of 1e15 lies above the default of 999999999999, so the default is no upper
  // bound for it.
  EXPECT_EQ((std::vector<double>{b->GetLow(), b->GetHigh(), b->GetMaximum()}), (std::vector<double>{10, 90.5, 1e15}));
  EXPECT_EQ(cols.HasAutoScaleColumn(), 0);
  EXPECT_EQ(b->GetMarkerDefArray()->GetCount(), 1);

  // What fails a column, and with it the whole array.
  const struct {
    const char* what;
    std::vector<std::string> lines;
  } failing[] = {
      {"a BARGRAPH column with markers but no points", bar("Columns/", marker)},
      {"a CSTYLE column without metrics", {"Columns/C1,Width,LONG,50"}},
      {"a FormatType of no kind", {"Columns/C1,FormatType,STRING,PIE"}},
      {"a point without Type", bar("Columns/", {"/Data/Points/P1,Metric,STRING,A"})},
  };
  // Every failing column follows a good C0, which shows that one bad column fails the load even
  // when an earlier one succeeded.
  for (const auto& f : failing) EXPECT_EQ(LoadColumns(Column("Columns/", "C0", "A", "LONG") + f.lines), 0) << f.what;
  // The column loaded before the failing one (the database lists names in the order they were
  // made) stays; the failing slot is empty.
  ASSERT_EQ(cols.GetCount(), 2);
  EXPECT_NE(cols.GetAt(0), nullptr);
  EXPECT_EQ(cols.GetAt(1), nullptr);
}

// Reads headings, points and markers with their own loaders rather than through a column. C1 has
// all three, C2 and C4 have a heading only, and C3 is not there at all.
TEST_F(ColumnDefs, HeadingsPointsAndMarkers) {
  const std::vector<std::string> lines = {
      "Columns/C1/Hdg,Text,STRING,Resident\\nsize",
      "Columns/C2/Hdg,Text,STRING,Plain",
      "Columns/C4/Hdg,Text,STRING,NULL",
      "Columns/C1/Data/Points/P1,Metric,STRING,RSS",
      "Columns/C1/Data/Points/P1,Type,STRING,double",
      "Columns/C1/Data/Points/P2,Metric,STRING,VSZ",
      "Columns/C1/Data/Points/P2,Type,STRING,DOUBLE",
      "Columns/C1/Data/Points/P2,Color,STRING,dkgreen",
      "Columns/C1/Data/Points/P2,Required,LONG,0",
      "Columns/C1/Data/Markers/K1,Metric,STRING,LIMIT",
      "Columns/C1/Data/Markers/K1,Type,STRING,DOUBLE",
      "Columns/C1/Data/Markers/K2,Metric,STRING,PEAK",
      "Columns/C1/Data/Markers/K2,Type,STRING,DOUBLE",
      "Columns/C1/Data/Markers/K2,Color,STRING,purple",
      "Columns/C1/Data/Markers/K2,Required,LONG,1",
  };
  const std::string cfg = Cfg(Under(lines));
  const auto e = Entity();
  CTarnCColHdgDef h;
  ASSERT_EQ(h.Load(cfg, e, "W1", "1.0", "G1", "C1"), 1);
  // The configuration holds a backslash and an n as two characters. Loading turns them into one
  // line break, and that is what sets MultiLine.
  EXPECT_EQ(h.GetText(), "Resident\nsize");
  EXPECT_EQ(h.GetMultiLine(), 1);
  ASSERT_EQ(h.Load(cfg, e, "W1", "1.0", "G1", "C2"), 1);
  EXPECT_EQ(h.GetText(), "Plain");
  EXPECT_EQ(h.GetMultiLine(), 0);
  // The word NULL is kept as the text; the grid shows it as an empty heading.
  ASSERT_EQ(h.Load(cfg, e, "W1", "1.0", "G1", "C4"), 1);
  EXPECT_EQ(h.GetText(), "NULL");
  // Set by hand so that the next load has something to clear: C3 has no heading, and both the text
  // and the flag must return to empty and 0.
  h.SetMultiLine(1);
  ASSERT_EQ(h.Load(cfg, e, "W1", "1.0", "G1", "C3"), 1);
  EXPECT_EQ(h.GetText(), "");
  EXPECT_EQ(h.GetMultiLine(), 0);

  CTarnCPointDefArray points;
  // P1 gives only the required keys and P2 also sets colour and Required, so the pair shows
  // defaults beside stored values.
  ASSERT_EQ(points.Load(cfg, e, "W1", "1.0", "G1", "C1"), 2);
  const CTarnCPointDef& p1 = *points.GetAt(0);
  const CTarnCPointDef& p2 = *points.GetAt(1);
  EXPECT_EQ(p1.GetType(), "double");  // kept as written
  EXPECT_EQ(p1.GetColorCode(), kTarnColorLtBlue);
  // Blue sits in the highest of the three bytes, as in a Windows COLORREF.
  EXPECT_EQ(p1.GetColorRGB(), 0xFF0000u);
  // Points are required unless told otherwise, while markers are optional by default, as K1 shows
  // below.
  EXPECT_EQ(p1.GetRequired(), 1);
  EXPECT_EQ(p1.GetFormat(), "");
  EXPECT_EQ(p2.GetColorCode(), 10);
  EXPECT_EQ(p2.GetRequired(), 0);
  CTarnCMarkerDefArray markers;
  ASSERT_EQ(markers.Load(cfg, e, "W1", "1.0", "G1", "C1"), 2);
  EXPECT_EQ(markers.GetAt(0)->GetColorCode(), kTarnColorLtYellow);
  EXPECT_EQ(markers.GetAt(0)->GetRequired(), 0);
  EXPECT_EQ(markers.GetAt(1)->GetColorCode(), kTarnColorBlack);  // not a colour of the table
  EXPECT_EQ(markers.GetAt(1)->GetRequired(), 1);
  // None there: no points is a failure, no markers is not.
  EXPECT_EQ(points.Load(cfg, e, "W1", "1.0", "G1", "C2"), 0);
  // Not a count in this case: two markers gave 2 above, and none gives 1.
  EXPECT_EQ(markers.Load(cfg, e, "W1", "1.0", "G1", "C2"), 1);
  EXPECT_EQ(markers.GetCount(), 0);
}

// A grid of four columns bound to a data source of DOUBLE, LONG and STRING columns.
TEST_F(ColumnDefs, BindingKeepsWhatCanBeShownAndSaysWhy) {
  // Each column stands for one outcome. C1 takes its alignment from the data type, C2 names a
  // metric the source lacks, C3 and C4 store alignment keys of their own, and C5 has a good point
  // but a marker that cannot be bound.
  const std::vector<std::string> lines =
      Column("Columns/", "C1", "LOAD", "DOUBLE") +                                              // right-aligned
      Column("Columns/", "C2", "GONE", "LONG") +                                                // dropped
      Column("Columns/", "C3", "LOAD", "DOUBLE", {"/Alignment,Horizontal,STRING,CENTER"}) +   // kept centred
      Column("Columns/", "C4", "COUNT", "LONG", {"/Alignment,WrapText,LONG,1", ",Required,LONG,1"}) +
      std::vector<std::string>{
          "Columns/C5,FormatType,STRING,BARGRAPH", "Columns/C5/Data/Points/P1,Metric,STRING,LOAD",
          "Columns/C5/Data/Points/P1,Type,STRING,DOUBLE", "Columns/C5/Data/Markers/K1,Metric,STRING,NOPE",
          "Columns/C5/Data/Markers/K1,Type,STRING,DOUBLE"};
  ASSERT_EQ(LoadColumns(lines), 5);
  const auto dict = Dictionary({{"LOAD", 6, 8}, {"COUNT", 3, 4}, {"NAME", 11, 16}}, {2});
  CTarnDataSrc src;
  ASSERT_TRUE(src.BuildColumns(AsDict(dict), static_cast<long>(dict.size())));
  CTarnCErrorArray errors;
  // Two columns had something fail: C2 as a whole and C5 in its marker. A bind without failures
  // returns 0.
  EXPECT_EQ(cols.BindColDefArray(&src, &errors), 2);
  const std::string where = "CTarnCColDefArray::BindColDefArray|";
  // The order matters. Each failure is reported from the innermost step outwards, and the removal
  // of C2 comes last, after C5 has been tried, so columns are dropped only once all of them have
  // been bound.
  EXPECT_EQ(Lines(errors),
            (std::vector<std::string>{
                "CTarnCMetricDef::BindName|Metric (GONE) not found in the data source!",
                "CTarnCMetricDef::Bind|BindName failed!",
                "CTarnCMetricDefArray::BindMetricDefArray|Bind failed!",
                "CTarnCMetricDefArray::BindMetricDefArray|Removing optional metric (Name: GONE) which failed bind!",
                where + "Bind (CSTYLE) metrics failed for column (ID: C2)!",
                where + "Bind (CSTYLE) failed for all metrics within column (ID: C2)!",
                "CTarnCMetricDef::BindName|Metric (NOPE) not found in the data source!",
                "CTarnCMetricDef::Bind|BindName failed!",
                "CTarnCMarkerDefArray::BindMarkerDefArray|Bind failed!",
                "CTarnCMarkerDefArray::BindMarkerDefArray|Removing optional marker (Name: NOPE) which failed bind!",
                where + "Bind (BARGRAPH) markers failed for column (ID: C5)!",
                where + "Removing optional column (ID: C2) which failed bind!",
            }));
  ASSERT_EQ(cols.GetCount(), 4);
  std::vector<std::string> ids;
  for (int i = 0; i < cols.GetCount(); ++i) ids.push_back(cols.GetAt(i)->GetID());
  EXPECT_EQ(ids, (std::vector<std::string>{"C1", "C3", "C4", "C5"}));
  // Horizontal was not stored, so the DOUBLE metric moves the column from the default left to the
  // right.
  EXPECT_EQ(cols.GetAt(0)->GetAlign()->GetHorizontal(), kTarnAlignRight);
  // A stored Horizontal wins over the alignment by type.
  EXPECT_EQ(cols.GetAt(1)->GetAlign()->GetHorizontal(), kTarnAlignCenter);
  EXPECT_EQ(cols.GetAt(2)->GetAlign()->GetHorizontal(), kTarnAlignLeft);  // WrapText alone turns Automatic off
  auto* bar = dynamic_cast<CTarnCColDefBarGraph*>(cols.GetAt(3));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetPointDefArray()->GetCount(), 1);
  // The optional marker was removed, but its column stays because the point was bound.
  EXPECT_EQ(bar->GetMarkerDefArray()->GetCount(), 0);
  EXPECT_EQ(bar->GetBindFailed(), 0);

  // A required column whose metrics all fail ends the bind, and nothing is removed.
  ASSERT_EQ(LoadColumns(Column("Columns/", "C1", "GONE", "LONG", {",Required,LONG,1"}) + Column("Columns/", "C2", "X", "LONG")), 2);
  CTarnCErrorArray required;
  // -1 sets a broken required column apart from the positive results, after which the grid can
  // still be shown.
  EXPECT_EQ(cols.BindColDefArray(&src, &required), -1);
  EXPECT_EQ(cols.GetCount(), 2);
  // The last line concerns C1, so the bind ended there.
  EXPECT_EQ(Lines(required).back(), where + "Bind (CSTYLE) failed for all metrics within column (ID: C1)!");
  // So does a required point, and a column of no known kind.
  ASSERT_EQ(LoadColumns({"Columns/C1,FormatType,STRING,BARGRAPH", "Columns/C1/Data/Points/P1,Metric,STRING,GONE",
                         "Columns/C1/Data/Points/P1,Type,STRING,DOUBLE"}), 1);
  CTarnCErrorArray point;
  // The point gives no Required key, and points are required by default, so this ends the bind
  // although the column itself is optional.
  EXPECT_EQ(cols.BindColDefArray(&src, &point), -1);
  EXPECT_EQ(Lines(point).back(), where + "Bind (BARGRAPH) points failed for column (ID: C1)!");
  ASSERT_EQ(LoadColumns(Column("Columns/", "C1", "LOAD", "DOUBLE")), 1);
  // Set after loading because Load refuses a FormatType of no kind. The message shows PIE, so the
  // bind compares it in upper case.
  cols.GetAt(0)->SetFormatType("pie");
  CTarnCErrorArray kind;
  // 1 and not -1: the column is optional, so it is dropped and the bind runs to its end.
  EXPECT_EQ(cols.BindColDefArray(&src, &kind), 1);
  EXPECT_EQ(Lines(kind), (std::vector<std::string>{
                             where + "Bind failed due to invalid format type, PIE, for column (ID: C1)!",
                             where + "Removing optional column (ID: C1) which failed bind!"}));
}

// Takes the path without stored columns: one column is made per source column and then bound like
// a loaded one.
TEST_F(ColumnDefs, BuiltFromTheDataSourceWhenTheGridHasNone) {
  const auto dict = Dictionary({{"LOAD", 6, 8}, {"COUNT", 3, 4}, {"NAME", 11, 16}}, {2});
  CTarnDataSrc src;
  ASSERT_TRUE(src.BuildColumns(AsDict(dict), static_cast<long>(dict.size())));
  ASSERT_EQ(cols.BuildFromDataSource(&src), 3);
  CTarnCErrorArray errors;
  // Columns made from the source name metrics that exist there, so binding them again must succeed
  // without a message.
  EXPECT_EQ(cols.BindColDefArray(&src, &errors), 0);
  EXPECT_EQ(errors.GetCount(), 0);
  const int16_t align[] = {kTarnAlignRight, kTarnAlignRight, kTarnAlignLeft};
  for (int i = 0; i < 3; ++i) {
    auto* c = dynamic_cast<CTarnCColDefCStyle*>(cols.GetAt(i));
    ASSERT_NE(c, nullptr);
    // The number is the position padded to two digits, starting at COLUMN_00.
    EXPECT_EQ(c->GetID(), "COLUMN_0" + std::to_string(i));
    EXPECT_EQ(c->GetWidth(), 100);
    EXPECT_EQ(c->GetMetricDefArray()->GetCount(), 1);
    EXPECT_EQ(c->GetMetricDefArray()->GetAt(0)->GetColumnIndex(), i);
    // The two numeric columns end up on the right and the string column on the left, without any
    // stored alignment.
    EXPECT_EQ(c->GetAlign()->GetHorizontal(), align[i]);
  }
  // Alignment by type: the numeric types right, the others left, no others.
  CTarnCColDefCStyle c;
  // Types 0 to 13 are accepted, and of these 1 to 6 align right. The calls after the loop try the
  // first value beyond each end.
  for (long t = 0; t < 14; ++t) {
    ASSERT_EQ(c.SetAlignmentByType(t), 1);
    EXPECT_EQ(c.GetAlign()->GetHorizontal(), t >= 1 && t <= 6 ? kTarnAlignRight : kTarnAlignLeft) << t;
  }
  EXPECT_EQ(c.SetAlignmentByType(14), 0);
  EXPECT_EQ(c.SetAlignmentByType(-1), 0);
}

// Fixes the archive layout by its length and then reads it back into a second object.
TEST(ColumnArchives, BarGraphWritesItsBaseThenItsValues) {
  CTarnCColDefBarGraph b;
  b.SetID("C1");
  b.SetFormatType("BARGRAPH");
  b.SetReserveDigits(4);
  b.SetHigh(50.0);
  b.SetHighest(20.0);
  vzk::ui::Archive out;
  b.Serialize(out);
  // Adds up to 72 bytes. "C1" takes 3 and "BARGRAPH" takes 9, one more than their characters; four
  // 4-byte integers and five 8-byte doubles follow the base. A field added to Serialize changes
  // this sum.
  EXPECT_EQ(out.bytes().size(), 3u + 4u + 9u + 4u * 4u + 5u * 8u);
  vzk::ui::Archive in(out.bytes());
  CTarnCColDefBarGraph back;
  back.Serialize(in);
  // Reading must use up exactly what writing produced; bytes left over would mean that the two
  // directions disagree.
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(back.GetID(), "C1");
  EXPECT_EQ(back.GetReserveDigits(), 4);
  EXPECT_EQ(back.GetHigh(), 50.0);
  EXPECT_EQ(back.GetHighest(), 20.0);
  // Not set on the first object, so its default has to come through the archive unchanged.
  EXPECT_EQ(back.GetMaximum(), 999999999999.0);
}

}  // namespace
