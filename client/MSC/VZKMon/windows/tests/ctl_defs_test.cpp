// Control definitions with their actions, procedures, data objects, series and rows, read
// from configuration texts; every load is checked to leave the database closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs_fixture.h"
#include "vzkmon/ctl_def_array.h"
#include "vzkmon/ctl_def_edit.h"
#include "vzkmon/ctl_def_form.h"
#include "vzkmon/ctl_def_graph.h"
#include "vzkmon/ctl_def_grid.h"
#include "vzkmon/ctl_def_tree.h"

namespace {

using defs_test::Closed;
using defs_test::Entity;

constexpr const char* kVersion = "Windows/NUV/W1/Versions/1.0";

// Load lines "relative path,name,TYPE,value" below the version key.
std::string Under(const std::vector<std::string>& lines) {
  std::string text;
  // A line that starts with a comma is a value of the version key itself, so no slash goes in:
  // ",SmallModeAvailable,LONG,1" becomes "Windows/NUV/W1/Versions/1.0,SmallModeAvailable,LONG,1".
  // Any other line names a key below the version and gets the slash.
  for (const std::string& l : lines) text += std::string(kVersion) + (l[0] == ',' ? "" : "/") + l + "\n";
  return text;
}

// The left side is taken by value, so appending to it leaves the caller's vector as it was; the
// shared data lines of a test can be joined to several lists. Lines keep their order, which the
// tests rely on because controls are expected in the order they are written.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A null array and an array without entries both give an empty list, so a test that needs the
// difference checks the pointer itself. An entry that is null shows as "(empty)" instead of being
// dereferenced.
std::vector<std::string> MenuTexts(const CTarnCActionDefArray* a) {
  std::vector<std::string> out;
  for (int i = 0; a != nullptr && i < a->GetCount(); ++i) out.push_back(a->GetAt(i) ? a->GetAt(i)->GetMenuText() : "(empty)");
  return out;
}

// Gives "name:TYPE" for each procedure. Only the array may be null here; unlike in MenuTexts, the
// entries are dereferenced unchecked.
std::vector<std::string> ProcedureNames(const CTarnCProcedureDefArray* a) {
  std::vector<std::string> out;
  for (int i = 0; a != nullptr && i < a->GetCount(); ++i) out.push_back(a->GetAt(i)->GetName() + ":" + a->GetAt(i)->GetType());
  return out;
}

class CtlDefs : public defs_test::CfgFolder {
 protected:
  // Replaces the configuration that later loads of the same test read. Lines given to an earlier
  // call are no longer part of it, so a test must repeat what it still needs.
  std::string Db(const std::vector<std::string>& lines) { return cfg_ = Cfg(Under(lines)); }
  // Loads one control into a definition the caller keeps, which lets a test load the same object
  // again and see what the second load resets. The default reads the common part only; pass 0 for
  // actions and procedures as well.
  int Common(CTarnCCtlDef& d, const std::string& control, long commonOnly = 1) {
    return Closed(cfg_, [&] { return d.Load(cfg_, Entity(), "W1", "1.0", control, commonOnly); });
  }
  std::string cfg_;
};

TEST_F(CtlDefs, LocationTokensOfEachAxisAndNumbers) {
  // Each case is checked twice: first the stored rectangle, where a token is held as a code above
  // 1000000000, then the rectangle worked out for a real client area. CLIENT_BOTTOM*.50 as Top is
  // stored as 1000000007 and becomes 300 * .50 = 150; CLIENT_RIGHT*.66 as Right is stored as
  // 1000000013 and becomes 400 * .66 = 264.
  struct Case {
    const char* what;
    // The order here is free, while the expected values below are in left, top, right, bottom
    // order. An edge accepts only its own tokens: Top takes CLIENT_BOTTOM*.50, but plain
    // CLIENT_BOTTOM is read there as a number and gives 0.
    std::vector<std::string> keys;  // "Top,value" ... below Location
    std::vector<int32_t> stored;    // left, top, right, bottom
    std::vector<int32_t> laidOut;   // in a client area 400 wide and 300 high
  } cases[] = {
      {"fractions of the bottom and right edges",
       {"Top,CLIENT_BOTTOM*.50", "Left,0", "Bottom,CLIENT_BOTTOM", "Right,CLIENT_RIGHT*.50"},
       {0, 1000000007, 1000000012, 1000000003},
       {0, 150, 200, 300}},
      {"no Right: the whole client area", {"Top,5", "Left,5", "Bottom,50"}, {1000000002, 1000000001, 1000000004, 1000000003},
       {0, 0, 400, 300}},
      {"a token of the other axis is a number", {"Top,CLIENT_BOTTOM", "Left,CLIENT_TOP", "Bottom,client_bottom", "Right,CLIENT_BOTTOM*.25"},
       {0, 0, 0, 1000000003}, {0, 0, 0, 300}},
      {"tokens in any case", {"Top,client_top", "Left,client_right*.25", "Bottom,Client_Bottom*.75", "Right,CLIENT_RIGHT*.66"},
       {1000000010, 1000000001, 1000000013, 1000000009}, {100, 0, 264, 225}},
      {"numbers as C reads them", {"Top, \t+7", "Left,12abc", "Bottom,x1", "Right,-10"}, {12, 7, -10, 0}, {12, 7, -10, 0}},
      {"a number equal to a code acts as the code", {"Top,1000000003", "Left,1000000014", "Bottom,99999999999", "Right,1000000004"},
       {1000000014, 1000000003, 1000000004, 2147483647}, {300, 300, 400, 2147483647}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The Type line is needed because a control without one does not load, and the location could
    // then not be looked at.
    std::vector<std::string> lines = {"Controls/C1,Type,STRING,GRID"};
    for (const std::string& k : c.keys) {
      // Splits at the first comma only and trims nothing, so "Top, \t+7" hands the blank and the
      // tab on to the load, which must skip them to arrive at 7.
      const size_t comma = k.find(',');
      lines.push_back("Controls/C1/Location," + k.substr(0, comma) + ",STRING," + k.substr(comma + 1));
    }
    Db(lines);
    CTarnCCtlDef d;
    ASSERT_EQ(Common(d, "C1"), 1);
    const CTarnCRect& r = *d.GetLocation();
    EXPECT_EQ((std::vector<int32_t>{r.left(), r.top(), r.right(), r.bottom()}), c.stored);
    // The resolver sees only numbers and cannot tell a code from a plain value. Left 1000000014
    // therefore becomes 400 * .75 = 300, while 99999999999, cut to 2147483647 when stored, is no
    // code and comes through unchanged.
    const CTarnCRect out = CTarnResolveLocation(r, CTarnCRect(0, 0, 400, 300));
    EXPECT_EQ((std::vector<int32_t>{out.left(), out.top(), out.right(), out.bottom()}), c.laidOut);
  }
}

TEST_F(CtlDefs, CommonPartTypeHelpAndTheBuiltInActions) {
  Db({"Controls/A1,Type,STRING,Grid",
      "Controls/A1/Title,DisplayTitle,LONG,1",
      "Controls/A1/Title,Text,STRING,Processes",
      "Controls/A1,DisplayBorder,LONG,1",
      "Controls/A1/Actions/OPEN,MenuText,STRING,Open",
      "Controls/A1/Actions/OPEN/Procedures,P1,KEY,",
      "Controls/A1/Procedures/P1,Type,STRING,createwindow",
      "Controls/B1/Title,Text,STRING,no type",
      "Controls/C1,Type,STRING,EDIT",
      "Controls/C1/Help,File,STRING,vzknuv.hlp",
      "Controls/D1,Type,STRING,EDIT",
      "Controls/D1/Help,File,STRING,vzknuv.hlp",
      "Controls/D1/Help,ID,STRING,Processes",
      "Controls/E1,Type,LONG,3"});
  CTarnCCtlDef d;
  // The following checks read only the common part. The same object is then loaded in full, so
  // what appears afterwards comes from the second load.
  ASSERT_EQ(Common(d, "A1"), 1);
  EXPECT_EQ(d.GetType(), "Grid");
  EXPECT_EQ(d.GetTitleText(), "Processes");
  EXPECT_EQ(d.GetDisplayTitle(), 1);
  EXPECT_EQ(d.GetDisplayBorder(), 1);
  EXPECT_EQ(d.GetProcedureDefArray(), nullptr);  // common part only
  EXPECT_EQ(d.GetActionDefArray(), nullptr);
  EXPECT_EQ(d.GetSmallModeAvailable(), 0);
  // A full load adds "Save Settings" (the version does not say otherwise) and "Properties...".
  ASSERT_EQ(Common(d, "A1", 0), 1);
  // The control's own actions come first and the built-in ones are appended, so the index of
  // "Properties..." depends on how many stand before it: here it is 2.
  EXPECT_EQ(MenuTexts(d.GetActionDefArray()), (std::vector<std::string>{"Open", "Save Settings", "Properties..."}));
  // A procedure's type is turned into capitals on load, "createwindow" to CREATEWINDOW, whereas
  // the control's own Type keeps its spelling. Each built-in procedure uses its type as its name
  // as well.
  EXPECT_EQ(ProcedureNames(d.GetProcedureDefArray()),
            (std::vector<std::string>{"P1:CREATEWINDOW", "SAVEWINDOWSETTINGS:SAVEWINDOWSETTINGS", "PROPERTIES:PROPERTIES"}));
  const CTarnCActionDef* props = d.GetActionDefArray()->GetAt(2);
  EXPECT_EQ(props->GetProcedureNames(), std::vector<std::string>{"PROPERTIES"});
  // An action without attributes has no list at all, and such an action matches even when the
  // entity has no parameters to offer.
  EXPECT_EQ(props->GetAttributeList(), nullptr);
  EXPECT_EQ(props->MatchesAttributes(nullptr), 1);
  // Procedures are found by exact case, although types are accepted in any case.
  EXPECT_NE(d.FindProcedureDef("PROPERTIES"), nullptr);
  EXPECT_EQ(d.FindProcedureDef("properties"), nullptr);
  EXPECT_EQ(d.GetDefaultAction(), nullptr);

  // No Type, or help given by half: not loaded, also as a common part; the definition is a
  // new one again.
  for (const char* c : {"B1", "C1"}) {
    // B1 has a title but no Type, and C1 names a help file without an ID. The object still holds
    // A1 from the load before, so the empty ID and the null action array show that a failed load
    // leaves nothing of the earlier control behind.
    EXPECT_EQ(Common(d, c), 0) << c;
    EXPECT_EQ(Common(d, c, 0), 0) << c;
    EXPECT_EQ(d.GetID(), "");
    EXPECT_EQ(d.GetActionDefArray(), nullptr);
  }
  // A Type stored as a number is there but empty.
  EXPECT_EQ(Common(d, "E1"), 1);
  EXPECT_EQ(d.GetType(), "");
  ASSERT_EQ(Common(d, "D1", 0), 1);
  // With both File and ID present the help action is added, between "Save Settings" and
  // "Properties...".
  EXPECT_EQ(MenuTexts(d.GetActionDefArray()), (std::vector<std::string>{"Save Settings", "Help...", "Properties..."}));
  EXPECT_NE(d.FindProcedureDef("QUICKHELP"), nullptr);

  // The version's SaveSettings and SmallModeAvailable choose the other built-in actions.
  Db({"Controls/D1,Type,STRING,EDIT", "SavedSettings,SaveSettings,LONG,0", ",SmallModeAvailable,LONG,1"});
  ASSERT_EQ(Common(d, "D1", 0), 1);
  // SaveSettings 0 takes "Save Settings" away and SmallModeAvailable 1 adds the toggle. "Help..."
  // is missing because this configuration no longer gives D1 any help values.
  EXPECT_EQ(MenuTexts(d.GetActionDefArray()), (std::vector<std::string>{"Small Window Toggle", "Properties..."}));
  EXPECT_EQ(d.GetSmallModeAvailable(), 1);
  EXPECT_EQ(Common(d, "D1", 1), 1);
  // The same object held 1 after the full load. A load of the common part sets the value back to 0
  // and does not read it from the version.
  EXPECT_EQ(d.GetSmallModeAvailable(), 0);
}

TEST_F(CtlDefs, TypedDefinitionsTheirDefaultsAndTheArray) {
  const std::vector<std::string> data = {"/DataObjects/D,Type,STRING,TABLE"};
  // Builds the lines of one control with a data object included. An extra starts with "/" for a
  // key below the control or with "," for a value or key entry of the control itself, since it is
  // joined straight to the name: "X1" and ",Metrics,KEY," give "Controls/X1,Metrics,KEY,".
  const auto control = [&](const std::string& name, const std::string& type, std::vector<std::string> extra) {
    std::vector<std::string> out = {"Controls/" + name + ",Type,STRING," + type};
    for (const std::string& e : data + extra) out.push_back("Controls/" + name + e);
    return out;
  };
  Db(control("G1", "grid", {}) +
     control("P1", "GRAPH", {"/Series/S1,Metric,STRING,D.K.V", "/Series/S1,Type,STRING,LONG", "/Series/S1,Color,STRING,LTRED",
                             "/Series/S1,Pattern,STRING,SOLID"}) +
     control("T1", "TREE", {"/Metrics/M1,Metric,STRING,V", "/Metrics/M1,Type,STRING,LONG"}) +
     control("F1", "Form", {"/Rows/R1/Columns/C1/Data/Metrics/M1,Metric,STRING,V",
                            "/Rows/R1/Columns/C1/Data/Metrics/M1,Type,STRING,LONG"}) +
     control("E1", "EDIT", {"/Metrics/M1,Metric,STRING,V", "/Metrics/M1,Type,STRING,LONG"}));
  CTarnCCtlDefArray all;
  // On success the load returns the number of controls. Their order is that of the configuration
  // text, not of the names, and the list of kinds below depends on it.
  ASSERT_EQ(Closed(cfg_, [&] { return all.Load(cfg_, Entity(), "W1", "1.0", 0); }), 5);
  const char* kinds[] = {"CTarnCCtlDefGrid", "CTarnCCtlDefGraph", "CTarnCCtlDefTree", "CTarnCCtlDefForm", "CTarnCCtlDefEdit"};
  // The Type, compared without regard to case, decides the class that is created: "grid" and
  // "Form" work as well as "GRAPH".
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(all.GetAt(i)->GetRuntimeClass()->name, kinds[i]);
  EXPECT_EQ(all.GetAt(0)->GetType(), "grid");  // as written
  auto* grid = dynamic_cast<CTarnCCtlDefGrid*>(all.GetAt(0));
  // None of these values is in the configuration, so they are the defaults a grid gets from its
  // load.
  EXPECT_EQ((std::vector<long>{grid->GetNumberIntervals(), grid->GetFilter(), grid->GetDrillDown(), grid->GetHdgHeight(),
                               grid->GetDataHeight(), grid->HasAutoScaleColumn()}),
            (std::vector<long>{1, 0, 0, 26, 26, 0}));
  EXPECT_EQ(grid->GetColDefArray()->GetCount(), 0);  // built from the data later
  EXPECT_EQ(grid->GetRowDef()->GetHighlightColumnID(), "");
  EXPECT_EQ(grid->GetRowDef()->GetDefaultAction(), nullptr);
  auto* graph = dynamic_cast<CTarnCCtlDefGraph*>(all.GetAt(1));
  // The maximum after a load without a stored value is 2147483647, which differs from the
  // 999999999999 of a graph that was never loaded. Both defaults are checked, so a change to one
  // must not be carried over to the other.
  EXPECT_EQ((std::vector<double>{graph->GetLow(), graph->GetHigh(), graph->GetMinimum(), graph->GetMaximum()}),
            (std::vector<double>{0.0, 5.0, 0.0, 2147483647.0}));
  EXPECT_EQ((std::vector<long>{graph->GetNumberIntervals(), graph->GetStyle(), graph->GetLineWidth(), graph->GetAutoScale()}),
            (std::vector<long>{200, 1, 1, 1}));
  EXPECT_EQ(graph->GetSeriesDefArray()->GetCount(), 1);
  // New definitions hold what no load has given yet.
  CTarnCCtlDefGrid newGrid;
  CTarnCCtlDefGraph newGraph;
  EXPECT_EQ(newGrid.GetNumberIntervals(), 0);
  EXPECT_EQ(newGrid.GetHdgHeight(), 26);
  EXPECT_EQ(newGraph.GetMaximum(), 999999999999.0);

  // A Type of no kind stops the array; the controls before it stay. As common parts they load.
  Db(control("A1", "EDIT", {"/Metrics/M1,Metric,STRING,V", "/Metrics/M1,Type,STRING,LONG"}) + control("B1", "CHART", {}) +
     control("C1", "EDIT", {"/Metrics/M1,Metric,STRING,V", "/Metrics/M1,Type,STRING,LONG"}));
  // The return value is 0 although A1 did load, so it tells nothing about how many entries are
  // usable. The array already has its full size of 3, and the slots from the failing control on
  // are null; code that walks the array after a failure has to check each entry.
  EXPECT_EQ(Closed(cfg_, [&] { return all.Load(cfg_, Entity(), "W1", "1.0", 0); }), 0);
  ASSERT_EQ(all.GetCount(), 3);
  EXPECT_NE(all.GetAt(0), nullptr);
  EXPECT_EQ(all.GetAt(1), nullptr);
  EXPECT_EQ(all.GetAt(2), nullptr);
  // With the common part only, no class has to be chosen from the Type, so CHART is accepted and
  // C1 behind it is reached too.
  EXPECT_EQ(Closed(cfg_, [&] { return all.Load(cfg_, Entity(), "W1", "1.0", 1); }), 3);
  EXPECT_EQ(all.GetAt(1)->GetType(), "CHART");

  // What each kind cannot do without.
  const struct {
    const char* what;
    std::vector<std::string> lines;
  } failing[] = {
      {"a grid without data objects", {"Controls/X1,Type,STRING,GRID"}},
      {"a grid with an empty DataObjects key", {"Controls/X1,Type,STRING,GRID", "Controls/X1,DataObjects,KEY,"}},
      {"a tree without metrics", control("X1", "TREE", {})},
      {"an edit whose metric has no Type", control("X1", "EDIT", {"/Metrics/M1,Metric,STRING,V"})},
      {"a form without rows", control("X1", "FORM", {})},
      {"a form whose row has no columns", control("X1", "FORM", {"/Rows/R1,HdgHeight,LONG,20"})},
      {"a graph without series", control("X1", "GRAPH", {})},
      {"a graph series without Pattern",
       control("X1", "GRAPH", {"/Series/S1,Metric,STRING,D.K.V", "/Series/S1,Type,STRING,LONG", "/Series/S1,Color,STRING,LTRED"})},
      {"a version without controls", {",Name,STRING,no controls"}},
      {"an empty Controls key", {",Controls,KEY,"}},
  };
  // One array is used for all the cases, so each load also starts from what the previous failure
  // left in it.
  for (const auto& f : failing) {
    Db(f.lines);
    EXPECT_EQ(Closed(cfg_, [&] { return all.Load(cfg_, Entity(), "W1", "1.0", 0); }), 0) << f.what;
  }
  // An edit that names no metrics loads: it shows every column of its data.
  for (const auto& lines : {control("X1", "EDIT", {}), control("X1", "EDIT", {",Metrics,KEY,"})}) {
    Db(lines);
    ASSERT_EQ(Closed(cfg_, [&] { return all.Load(cfg_, Entity(), "W1", "1.0", 0); }), 1);
    auto* edit = dynamic_cast<CTarnCCtlDefEdit*>(all.GetAt(0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetMetricDefArray()->GetCount(), 0);
    EXPECT_EQ(edit->GetDataObMgrDefArray()->GetCount(), 1);
  }
}

TEST_F(CtlDefs, ActionsAndProcedures) {
  const std::string p = "Controls/C1/";
  // A1 has no MenuText and may omit it because ShowInMenu is 0. C2 holds the same kind of action
  // without that value, and its load fails.
  Db({p + "Actions/A1,ShowInMenu,LONG,0", p + "Actions/A1/Procedures,P1,KEY,", p + "Actions/A2,Default,LONG,1",
      p + "Actions/A2,MenuText,STRING,Second", p + "Actions/A2/Procedures,P2,KEY,", p + "Actions/A2/Procedures,P1,KEY,",
      p + "Actions/A3,Default,LONG,1", p + "Actions/A3,MenuText,STRING,Third", p + "Actions/A3,Attributes,STRING,OS=LINUX;",
      p + "Actions/A3/Procedures,P1,KEY,",
      // an action without its menu text, one without procedures, one with an empty Procedures key
      "Controls/C2/Actions/A1/Procedures,P1,KEY,", "Controls/C3/Actions/A1,MenuText,STRING,X",
      "Controls/C4/Actions/A1,MenuText,STRING,X", "Controls/C4/Actions/A1,Procedures,KEY,",
      // procedures
      p + "Procedures/P1,Type,STRING,tdata_suspend", p + "Procedures/P2,Type,STRING,TSESS_CMD",
      p + "Procedures/P2,Parms,STRING,CMD=show;", p + "Procedures/P2/MapToParms/HIGH,Parms,STRING,CMD=show all;",
      "Controls/C5/Procedures/P1,Type,STRING,PROPERTIES", "Controls/C6/Procedures/P1,Type,STRING,SaveWindowSettings",
      "Controls/C7/Procedures/P1,Type,STRING,TOGGLESMALLMODE", "Controls/C8/Procedures/P1,Type,STRING,REBOOT",
      "Controls/C9/Procedures/P1,Type,STRING,EXTERNAL", "Controls/C9/Procedures/P1/MapToParms/HIGH,Other,STRING,x",
      "Controls/C10/Procedures/P1,Parms,STRING,no type"});
  const std::string control = std::string(kVersion) + "/Controls/";
  CTarnCActionDefArray actions;
  ASSERT_EQ(Closed(cfg_, [&] { return actions.Load(cfg_, control + "C1"); }), 3);
  EXPECT_EQ(MenuTexts(&actions), (std::vector<std::string>{"", "Second", "Third"}));
  EXPECT_EQ(actions.GetAt(0)->GetShowInMenu(), 0);
  // Names stay in stored order, P2 before P1, and are not sorted.
  EXPECT_EQ(actions.GetAt(1)->GetProcedureNames(), (std::vector<std::string>{"P2", "P1"}));
  EXPECT_EQ(actions.GetDefaultAction(), actions.GetAt(1));  // of Default 0, 1, 1 the second
  for (const char* c : {"C2", "C3", "C4"}) EXPECT_EQ(Closed(cfg_, [&] { return actions.Load(cfg_, control + c); }), 0) << c;
  // A missing Actions key is a success with no actions, and 1 is returned so that it differs from
  // the 0 of a failure. A return of 1 can therefore mean one action or none; GetCount tells which.
  ASSERT_EQ(Closed(cfg_, [&] { return actions.Load(cfg_, control + "C5"); }), 1);  // no Actions key
  EXPECT_EQ(actions.GetCount(), 0);
  EXPECT_EQ(actions.GetDefaultAction(), nullptr);

  CTarnCProcedureDefArray procedures;
  ASSERT_EQ(Closed(cfg_, [&] { return procedures.Load(cfg_, control + "C1"); }), 2);
  EXPECT_EQ(ProcedureNames(&procedures), (std::vector<std::string>{"P1:TDATA_SUSPEND", "P2:TSESS_CMD"}));
  EXPECT_EQ(procedures.GetAt(0)->IsTdataSuspend(), 1);
  // Without a MapToParms key there is no map at all, not an empty one, so callers must check for
  // null before looking up a value.
  EXPECT_EQ(procedures.GetAt(0)->GetMapToParms(), nullptr);
  ASSERT_NE(procedures.GetAt(1)->GetMapToParms(), nullptr);
  EXPECT_EQ(procedures.GetAt(1)->GetMapToParms()->at("HIGH"), "CMD=show all;");
  EXPECT_EQ(procedures.FindProcedureDef("P2"), procedures.GetAt(1));
  EXPECT_EQ(procedures.FindProcedureDef("p2"), nullptr);
  // Types only the full load adds, types of no kind, a map entry without Parms, no Type.
  for (const char* c : {"C5", "C6", "C7", "C8", "C9", "C10"})
    EXPECT_EQ(Closed(cfg_, [&] { return procedures.Load(cfg_, control + c); }), 0) << c;
  // C11 is not in the configuration. As with actions, a missing Procedures key is a success that
  // returns 1.
  EXPECT_EQ(Closed(cfg_, [&] { return procedures.Load(cfg_, control + "C11"); }), 1);

  CTarnCProcedureDef proc;
  EXPECT_EQ(proc.SetType("external"), 1);
  EXPECT_EQ(proc.GetType(), "EXTERNAL");
  // A refused type leaves the earlier one in place, which the next check relies on.
  EXPECT_EQ(proc.SetType("BOGUS"), 0);
  EXPECT_EQ(proc.GetType(), "EXTERNAL");
}

// Every attribute of the action has to be among the entity's parameters with the same value, in
// any case and any order. An attribute without a value asks only that the parameter exists: "OS=;"
// matches "OS=anything;" but not "VER=1;". Further parameters of the entity do not matter, and no
// attributes match everything.
TEST(ActionAttributes, MatchedAgainstTheEntitysParameters) {
  struct Case {
    const char* attributes;
    const char* entity;
    int matches;
  } cases[] = {
      {"OS=1;", "os=1;VER=2;", 1},        {"OS=1;", "OS=2;", 0},         {"OS=1;", "VER=1;", 0},
      {"OS=linux;", "Os=LINUX;", 1},      {"OS=;", "OS=anything;", 1},   {"OS=;", "VER=1;", 0},
      {"", "", 1},                        {"", "OS=1;", 1},              {"OS=1;VER=2;", "VER=2;OS=1;X=3;", 1},
      {"OS=1;VER=2;", "OS=1;", 0},
  };
  for (const Case& c : cases) {
    CTarnCActionDef a;
    ASSERT_EQ(a.SetAttributes(c.attributes), 1);
    const CTarnCEntity entity("QORT", "NUV", "HOST1", "HOST1", "NUV", "1.0", "", "", c.entity);
    EXPECT_EQ(a.MatchesAttributes(entity.GetParms()), c.matches) << c.attributes << " against " << c.entity;
  }
}

TEST_F(CtlDefs, DataObjectsStoredOrFromTheRunTimeString) {
  // R1 and R2 carry the marker that sends the load to the run-time string, once as a key and once
  // as a value; either form works. R1 also has a stored data object, which must not be read.
  Db({"Controls/S1/DataObjects/PS,Type,STRING,TABLE", "Controls/S1/DataObjects/PS,Parms,STRING,ROWS=@ROWS@;",
      "Controls/S1/DataObjects/MEM,Type,STRING,TABLE", "Controls/S2/DataObjects/PS,Parms,STRING,no type",
      "Controls/S3,DataObjects,KEY,", "Controls/R1,@LIST_DATA_OBJECT_STRUCT@,KEY,",
      "Controls/R1/DataObjects/IGNORED,Type,STRING,TABLE", "Controls/R2,@LIST_DATA_OBJECT_STRUCT@,LONG,1"});
  CTarnCDataObMgrDefArray a;
  const auto load = [&](const char* control, const std::string* runtime) {
    return Closed(cfg_, [&] { return a.Load(cfg_, Entity(), "W1", "1.0", control, runtime); });
  };
  ASSERT_EQ(load("S1", nullptr), 2);
  EXPECT_EQ(a.GetAt(0)->GetName() + " " + a.GetAt(0)->GetType() + " " + a.GetAt(0)->GetParms(), "PS TABLE ROWS=@ROWS@;");
  EXPECT_EQ(a.GetAt(1)->GetName() + " " + a.GetAt(1)->GetParms(), "MEM ");
  // S2 has no Type, S3 has an empty DataObjects key and S4 does not exist. Data objects are
  // required, so a missing key fails here, unlike missing actions or procedures.
  for (const char* c : {"S2", "S3", "S4"}) EXPECT_EQ(load(c, nullptr), 0) << c;

  // Within braces the first two items are name and type, and everything after the second comma is
  // the parameter text, commas included: "{PS, \t TABLE,ROWS=5,COLS=2}" gives PS, TABLE and
  // "ROWS=5,COLS=2". A bare name without braces fails.
  const struct {
    const char* runtime;
    int count;
    std::vector<std::string> defs;  // "name|type|parms"
  } cases[] = {
      {"LIST_DATA_OBJECT_STRUCT={PS, \t TABLE,ROWS=5,COLS=2};", 1, {"PS|TABLE|ROWS=5,COLS=2"}},
      {"LIST_DATA_OBJECT_STRUCT={MEM,  TABLE};", 1, {"MEM|TABLE|"}},
      {"LIST_DATA_OBJECT_STRUCT={PS,TABLE,A=1},{MEM,LOG};CFGWND_ID_WINDOW=W1;", 2, {"PS|TABLE|A=1", "MEM|LOG|"}},
      {"LIST_DATA_OBJECT_STRUCT=MEM;", 0, {}},
      {"LIST_DATA_OBJECT_STRUCT=;", 0, {}},
      {"CFGWND_ID_WINDOW=W1;", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runtime);
    const std::string runtime = c.runtime;
    for (const char* control : {"R1", "R2"}) {
      EXPECT_EQ(load(control, &runtime), c.count) << control;
      if (c.count == 0) continue;
      std::vector<std::string> defs;
      for (int i = 0; i < a.GetCount(); ++i)
        defs.push_back(a.GetAt(i)->GetName() + "|" + a.GetAt(i)->GetType() + "|" + a.GetAt(i)->GetParms());
      EXPECT_EQ(defs, c.defs);
    }
  }
  // The marker without a run-time string is a failure; the stored object of R1 is not used in its
  // place.
  EXPECT_EQ(load("R1", nullptr), 0);
}

TEST(DataObjectPlaceholders, FilledFromTheRunTimeStringAndKeptInShape) {
  // OPEN's unbalanced brace would take what follows it into its value: it comes last.
  const std::string runtime = "ROWS=5,6;NAME=PS;SEP={a;b};LIST={1,2};EQ={x=y};QUOTE={say \"hi\"};EMPTY=;OPEN={a{b}";
  // The result is 1 only if both name and parameters could be resolved. They are handled
  // separately, so a failure in one does not undo the other. Of a value with several parts the
  // first is taken: ROWS=5,6 fills @ROWS@ with 5.
  struct Case {
    const char* name;
    const char* parms;
    int result;
    const char* nameAfter;
    const char* parmsAfter;
  } cases[] = {
      {"PS", "ROWS=@ROWS@;", 1, "PS", "ROWS=5;"},
      {"@NAME@_2", "A=@rows@;", 1, "PS_2", "A=5;"},
      {"PS", "B=@EMPTY@;", 0, "PS", "B=@EMPTY@;"},  // a parameter without a value
      {"PS", "no placeholder", 1, "PS", "no placeholder"},
      {"PS", "A=@", 0, "PS", "A=@"},
      {"PS", "A=@@;", 0, "PS", "A=@@;"},
      {"PS", "A=@NOSUCH@;", 0, "PS", "A=@NOSUCH@;"},
      {"@NOSUCH@", "A=@ROWS@;", 0, "@NOSUCH@", "A=5;"},  // Parms resolved, the name not
      // values that would change the parameter text go in braces, or are refused
      {"PS", "A=@SEP@;B=1;", 1, "PS", "A={a;b};B=1;"},
      {"PS", "A=@LIST@;", 1, "PS", "A={1,2};"},
      {"PS", "A=@EQ@;", 1, "PS", "A={x=y};"},
      {"PS", "A={@LIST@};", 1, "PS", "A={1,2};"},
      {"PS", "A={x,@SEP@};", 1, "PS", "A={x,a;b};"},
      {"PS", "A=@OPEN@;", 0, "PS", "A=@OPEN@;"},
      {"PS", "A={@OPEN@};", 0, "PS", "A={@OPEN@};"},
      {"PS", "A=@QUOTE@;", 1, "PS", "A={say \"hi\"};"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.parms);
    CTarnCDataObMgrDef d;
    d.Set(c.name, "TABLE", c.parms);
    // Braces are added only where the placeholder does not already stand inside some: "A=@LIST@;"
    // and "A={@LIST@};" both end as "A={1,2};". The value "a{b" is refused in either place and the
    // text stays unchanged.
    EXPECT_EQ(d.ResolvePlaceholders(runtime), c.result);
    EXPECT_EQ(d.GetName(), c.nameAfter);
    EXPECT_EQ(d.GetParms(), c.parmsAfter);
  }
  // A protected value reads back as itself and adds no parameter.
  CTarnCDataObMgrDef d;
  // Without the added braces the semicolon in "a;b" would end parameter A early. The count of 2
  // and the two values read back show that the text still has the shape it was written in.
  d.Set("PS", "TABLE", "A=@SEP@;B=@LIST@;");
  ASSERT_EQ(d.ResolvePlaceholders(runtime), 1);
  TPARMLIST* list = TSL_ParmAlloc(d.GetParms().c_str());
  // These checks are EXPECT rather than ASSERT, so a failing one does not leave the test before
  // the list is freed.
  EXPECT_EQ(TSL_ParmGetParmCount(list), 2);
  char value[32];
  TSL_ParmGetVal(list, "A", 0, value, sizeof value);
  EXPECT_STREQ(value, "a;b");
  TSL_ParmGetVal(list, "B", 0, value, sizeof value);
  EXPECT_STREQ(value, "1,2");
  TSL_ParmFree(list);
}

TEST_F(CtlDefs, SeriesStoredOrFromTheRunTimeString) {
  const std::string s = "Controls/G1/Series/";
  // Colour and pattern names are looked up in any case. A name not in the table, such as "purple"
  // or "zigzag", is stored as code 0 and the series still loads; only a missing value, like the
  // Pattern of G2, makes the load fail.
  Db({s + "S1,Metric,STRING,PS.1.RSS", s + "S1,Type,STRING,ULONG", s + "S1,Color,STRING,ltgreen",
      s + "S1,Pattern,STRING,hs_cross", s + "S2,Metric,STRING,PS.1.VSZ", s + "S2,Type,STRING,ULONG",
      s + "S2,Color,STRING,purple", s + "S2,Pattern,STRING,zigzag", s + "S2,Label,STRING,Virtual",
      "Controls/G2/Series/S1,Metric,STRING,PS.1.RSS", "Controls/G2/Series/S1,Type,STRING,ULONG",
      "Controls/G2/Series/S1,Color,STRING,LTRED", "Controls/G3,@CFGCTL_GRAPH_LIST_ID_SERIES@,KEY,"});
  CTarnCSeriesDefArray a;
  const auto load = [&](const char* control, const std::string* runtime) {
    return Closed(cfg_, [&] { return a.Load(cfg_, Entity(), "W1", "1.0", control, runtime); });
  };
  ASSERT_EQ(load("G1", nullptr), 2);
  EXPECT_EQ(a.GetAt(0)->GetID(), "S1");
  EXPECT_EQ(a.GetAt(0)->GetColorCode(), 3);
  EXPECT_EQ(a.GetAt(0)->GetColorRGB(), 0x00FF00u);
  EXPECT_EQ(a.GetAt(0)->GetPattern(), 2);
  EXPECT_EQ(a.GetAt(0)->GetSeriesLabel(), "");
  EXPECT_EQ(a.GetAt(1)->GetColorCode(), 0);  // not a colour of the table
  EXPECT_EQ(a.GetAt(1)->GetPattern(), 0);
  EXPECT_EQ(a.GetAt(1)->GetSeriesLabel(), "Virtual");
  EXPECT_EQ(a.GetAt(1)->GetFormat(), "");
  EXPECT_EQ(a.GetAt(1)->GetRequired(), 0);
  EXPECT_EQ(load("G2", nullptr), 0);  // no Pattern

  // A run-time series has no name of its own, so its ID is made from its position: Series_00,
  // Series_01. Metric, type, colour and pattern are required, and a fifth item is the label;
  // blanks and tabs before an item are dropped.
  const struct {
    const char* runtime;
    int count;
    std::vector<std::string> series;  // "id|metric|type|colour|pattern|label"
  } cases[] = {
      {"CFGCTL_GRAPH_LIST_ID_SERIES={PS.1.RSS, ULONG, LTRED, HS_CROSS};", 1, {"Series_00|PS.1.RSS|ULONG|5|2|"}},
      {"CFGCTL_GRAPH_LIST_ID_SERIES={PS.1.RSS,ULONG,ltred,solid, Resident size},{PS.2.RSS,\tULONG,DKBLUE,SOLID_BKGD};", 2,
       {"Series_00|PS.1.RSS|ULONG|5|0|Resident size", "Series_01|PS.2.RSS|ULONG|8|7|"}},
      {"CFGCTL_GRAPH_LIST_ID_SERIES={PS.1.RSS,ULONG,LTRED};", 0, {}},
      {"CFGWND_ID_WINDOW=W1;", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runtime);
    const std::string runtime = c.runtime;
    EXPECT_EQ(load("G3", &runtime), c.count);
    std::vector<std::string> out;
    // After a load that should fail, the array is not read, so the comparison is between two empty
    // lists.
    for (int i = 0; c.count > 0 && i < a.GetCount(); ++i) {
      const CTarnCSeriesDef& x = *a.GetAt(i);
      out.push_back(x.GetID() + "|" + x.GetMetric() + "|" + x.GetType() + "|" + std::to_string(x.GetColorCode()) + "|" +
                    std::to_string(x.GetPattern()) + "|" + x.GetSeriesLabel());
    }
    EXPECT_EQ(out, c.series);
  }
  EXPECT_EQ(load("G3", nullptr), 0);

  // A graph that takes its series at run time loads through its own load only.
  Db({"Controls/G3,Type,STRING,GRAPH", "Controls/G3/DataObjects/PS,Type,STRING,TABLE",
      "Controls/G3,@CFGCTL_GRAPH_LIST_ID_SERIES@,KEY,"});
  const std::string runtime = "CFGCTL_GRAPH_LIST_ID_SERIES={PS.1.RSS,ULONG,LTRED,SOLID};";
  CTarnCCtlDefGraph g;
  EXPECT_EQ(Closed(cfg_, [&] { return g.Load(cfg_, Entity(), "W1", "1.0", "G3", &runtime); }), 1);
  EXPECT_EQ(g.GetSeriesDefArray()->GetCount(), 1);
  CTarnCCtlDefArray all;
  // The array's load has no parameter for a run-time string, so the control that has just loaded
  // by itself fails here.
  EXPECT_EQ(Closed(cfg_, [&] { return all.Load(cfg_, Entity(), "W1", "1.0", 0); }), 0);
}

TEST_F(CtlDefs, SeriesBindByDataObjectKeyAndColumn) {
  // RSS and rss differ only in case and sit at index 1 and 2. The metric "ps.anything at all.rss"
  // binds to index 1, so the first match in any case wins over a later exact one.
  const auto dict = defs_test::Dictionary({{"PID", 3, 4}, {"RSS", 4, 4}, {"rss", 4, 4}}, {0});
  CTarnDataSrc src;
  ASSERT_TRUE(src.BuildColumns(defs_test::AsDict(dict), static_cast<long>(dict.size())));
  src.SetName("PS");
  const std::string where = "CTarnCSeriesDef::BindName|";
  // A metric has the form object.key.column. The key is not compared and may be empty, as in
  // "PS..RSS", but its place must be there: "Ps.Rss" has only one dot and is refused.
  struct Case {
    const char* metric;
    long index;
    std::vector<std::string> entries;
  } cases[] = {
      {"ps.anything at all.rss", 1, {}},
      {"PS..RSS", 1, {}},
      {"RSS", -1,
       {where + "Data object name for the series (RSS) was omitted and is required!",
        "CTarnCSeriesDef::Bind|BindName failed!"}},
      {"Ps.Rss", -1,
       {where + "Key for the series (Ps.Rss) was omitted and is required!", "CTarnCSeriesDef::Bind|BindName failed!"}},
      {"Mem.1.Rss", -1,
       {where + "Data object name for the series (MEM.1.RSS) and the data source (PS) do not match!",
        "CTarnCSeriesDef::Bind|BindName failed!"}},
      {"PS.1.Vsz", -1, {where + "Series (PS.1.Vsz) not found in the data source!", "CTarnCSeriesDef::Bind|BindName failed!"}},
  };
  for (const Case& c : cases) {
    CTarnCSeriesDef s;
    s.Set("S1", c.metric, "ULONG", "LTRED", "SOLID", "");
    CTarnCErrorArray errors;
    // Bind returns 0 for success and 1 for failure, the reverse of the load functions, so the two
    // kinds of result must not be tested alike.
    EXPECT_EQ(s.Bind(&src, &errors), c.entries.empty() ? 0 : 1) << c.metric;
    EXPECT_EQ(s.GetColumnIndex(), c.index) << c.metric;
    EXPECT_EQ(defs_test::Lines(errors), c.entries) << c.metric;
  }
  // Three series of which the second fails: the first and the third stay.
  CTarnCSeriesDefArray a;
  // All three have the same ID, so the messages and checks below tell them apart by metric. Each
  // is moved into the array, which owns it from then on.
  for (const char* m : {"PS.1.PID", "PS.1.NONE", "PS.1.RSS"}) {
    auto s = std::make_unique<CTarnCSeriesDef>();
    s->Set("S", m, m == std::string("PS.1.PID") ? "LONG" : "ULONG", "LTRED", "SOLID", "");
    a.Add(std::move(s));
  }
  CTarnCErrorArray errors;
  // The result is 1 as soon as one series fails, even though the others are bound and usable. The
  // failed one is taken out, so the third moves from index 2 to 1.
  EXPECT_EQ(a.BindSeriesDefArray(&src, &errors), 1);
  ASSERT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a.GetAt(0)->GetMetric() + " " + a.GetAt(1)->GetMetric(), "PS.1.PID PS.1.RSS");
  const auto lines = defs_test::Lines(errors);
  // The array's own two messages come last, after those of the failed Bind. The size is checked
  // first because size() - 2 on a shorter list would wrap around and read out of bounds.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "CTarnCSeriesDefArray::BindSeriesDefArray|Bind failed!");
  EXPECT_EQ(lines.back(), "CTarnCSeriesDefArray::BindSeriesDefArray|Removing optional series (Name: PS.1.NONE) which failed bind!");
}

TEST_F(CtlDefs, GridRowAndFormRows) {
  // Under Rows a grid keeps the values of its single row definition directly, while a form has one
  // key for each row, such as TOP and BOTTOM, with columns below it.
  Db({"Controls/G1/Rows,HighlightColumnID,STRING,RSS", "Controls/G1/Rows/Actions/A1,MenuText,STRING,Kill",
      "Controls/G1/Rows/Actions/A1,Default,LONG,1", "Controls/G1/Rows/Actions/A1/Procedures,P1,KEY,",
      "Controls/F1/Rows/TOP/Columns/C1/Data/Metrics/M1,Metric,STRING,A",
      "Controls/F1/Rows/TOP/Columns/C1/Data/Metrics/M1,Type,STRING,LONG", "Controls/F1/Rows/BOTTOM,HdgHeight,LONG,40",
      "Controls/F1/Rows/BOTTOM/Columns/C1/Data/Metrics/M1,Metric,STRING,B",
      "Controls/F1/Rows/BOTTOM/Columns/C1/Data/Metrics/M1,Type,STRING,LONG",
      "Controls/F1/Rows/BOTTOM/Actions/A1,MenuText,STRING,Now", "Controls/F1/Rows/BOTTOM/Actions/A1/Procedures,P1,KEY,",
      "Controls/F2/Rows/TOP,HdgHeight,LONG,1", "Controls/F3,Rows,KEY,"});
  CTarnCRowDef row;
  ASSERT_EQ(Closed(cfg_, [&] { return row.Load(cfg_, Entity(), "W1", "1.0", "G1"); }), 1);
  EXPECT_EQ(row.GetHighlightColumnID(), "RSS");
  ASSERT_NE(row.GetDefaultAction(), nullptr);
  EXPECT_EQ(row.GetDefaultAction()->GetMenuText(), "Kill");
  CTarnCRowDef none;
  // A grid may have no Rows key; the load succeeds and leaves an empty column ID and an action
  // array that exists but has no entries.
  ASSERT_EQ(Closed(cfg_, [&] { return none.Load(cfg_, Entity(), "W1", "1.0", "G9"); }), 1);
  EXPECT_EQ(none.GetHighlightColumnID(), "");
  EXPECT_EQ(none.GetActionDefArray()->GetCount(), 0);

  CTarnCFormRowDefArray rows;
  ASSERT_EQ(Closed(cfg_, [&] { return rows.Load(cfg_, Entity(), "W1", "1.0", "F1"); }), 2);
  EXPECT_EQ(rows.GetAt(0)->GetName(), "");  // the load names no row
  EXPECT_EQ(rows.GetAt(0)->GetHdgHeight(), 26);
  EXPECT_EQ(rows.GetAt(0)->GetDataHeight(), 26);
  EXPECT_EQ(rows.GetAt(0)->GetDefaultAction(), nullptr);
  EXPECT_EQ(rows.GetAt(1)->GetHdgHeight(), 40);
  // No border is configured for this column, so the black colour is a default.
  EXPECT_EQ(rows.GetAt(1)->GetColDefArray()->GetAt(0)->GetBorder()->GetColorCode(2), kTarnColorBlack);
  EXPECT_EQ(MenuTexts(rows.GetAt(1)->GetActionDefArray()), std::vector<std::string>{"Now"});
  // F2 has a row without columns, F3 an empty Rows key and F9 no key at all. A form needs rows, so
  // each of them fails, whereas the grid above may do without.
  for (const char* f : {"F2", "F3", "F9"}) EXPECT_EQ(Closed(cfg_, [&] { return rows.Load(cfg_, Entity(), "W1", "1.0", f); }), 0) << f;
  EXPECT_EQ(rows.Clear(), 0);
  EXPECT_EQ(rows.GetCount(), 0);
}

TEST(ControlArchives, CommonPartThenTheKindsValues) {
  CTarnCCtlDefGrid g;
  g.SetID("G1");
  g.SetType("GRID");
  g.SetTitleText("T");
  g.SetNumberIntervals(3);
  g.SetDataHeight(40);
  vzk::ui::Archive out;
  g.Serialize(out);
  // four strings, the rectangle's six values, DisplayTitle, the title, DisplayBorder, six more
  EXPECT_EQ(out.bytes().size(), 3u + 5u + 1u + 1u + 6u * 4u + 4u + 2u + 4u + 6u * 4u);
  vzk::ui::Archive in(out.bytes());
  CTarnCCtlDefGrid back;
  back.Serialize(in);
  // Serialize both writes and reads, depending on the archive. Being at the end shows that reading
  // took exactly as many bytes as writing produced.
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(back.GetID(), "G1");
  EXPECT_EQ(back.GetNumberIntervals(), 3);
  EXPECT_EQ(back.GetDataHeight(), 40);
  // The location was never set, so this is the value of a new definition, and it comes through the
  // archive as a code, not as a resolved coordinate.
  EXPECT_EQ(back.GetLocation()->right(), kTarnClientRight);
}

}  // namespace
