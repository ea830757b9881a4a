// The identity table of the display controls: every member number of every kind against a
// second, independent transcription of the interface table, the numbering rule behind it,
// and the class, interface and library ids.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <sstream>

#include "tarnctl/ctl_ids.h"
#include "vzk/ole/dispatch.h"

namespace {

using namespace tarnctl;

// Member, then its number in the graph, grid, form, tree and edit controls ("-": none).
constexpr const char* kInterfaceTable = R"(
lCfgFileName 1 1 1 1 1
lEntity 2 2 2 2 2
lWindowID 3 3 3 3 3
lQORHTSESS 4 4 4 4 4
lVersion 5 5 5 5 5
lCtlID 6 6 6 6 6
LineWidth 7 - - - -
HighScale 8 - - - -
LowScale 9 - - - -
Pattern 10 - - - -
AutoScale 11 - - - -
MaxNumIntervals 12 - - - -
KeyFont 13 - - - -
LabelFont 14 - - 7 -
TimeStampFont 15 - - - -
PtrToGraph 16 - - - -
StackedStyle 17 - - - -
ColorArray 18 - - 8 -
PatternArray 19 - - - -
lPixelsPerInterval 20 - - - -
bDisplayLegend 21 - - - -
bDisplayScale 22 - - - -
bDisplayTimestamps 23 - - - -
HeadingFont - 7 7 - -
DataFont - 8 8 - -
CurrentSort - 9 - - -
SortFields - 10 - - -
CurrentPostFilter - 11 - - -
PostFilterFields - 12 - - -
SetCfgFileName 24 13 9 9 7
SetEntity 25 14 10 10 8
SetWindowID 26 15 11 11 9
SetQORHTSESS 27 16 12 12 10
SetVersion 28 17 13 13 11
SetCtlID 29 18 14 14 12
Startup 30 19 15 15 13
Shutdown 31 20 16 16 14
MinimizeMaximize 32 21 17 - 15
GetMinScale 33 - - - -
GetMaxScale 34 - - - -
GetNumMetrics 35 - - - -
GetMetricLabel 36 - - - -
PrintCtlPageCount 37 22 18 17 16
PrintCtl 38 23 19 18 17
PrintLock 39 24 20 19 18
ProcessInstruction 40 25 21 20 19
SetInterval 41 26 22 21 20
SetCtlStruct 42 27 23 22 21
GetCtlStruct 43 28 24 23 22
SetLogEnabled 44 29 25 24 23
SetLogAppend 45 30 26 25 24
SetLogFile 46 31 27 26 25
BackColor -501 - - - -
Refresh - -550 - -550 -
AboutBox -552 -552 -552 -552 -552
)";

// Reads the text table into a map from member name to five numbers and holds the control code's
// own table against it, so a new or renumbered member has to be entered in both places.
TEST(CtlIds, EveryMemberNumberOfEveryKindAsTheInterfaceTableGivesIt) {
  std::map<std::string, std::array<int32_t, kCtlKindCount>> expected;
  std::istringstream lines(kInterfaceTable);
  for (std::string line; std::getline(lines, line);) {
    // The raw string opens with a line break, so the first line read is empty.
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string name;
    words >> name;
    std::array<int32_t, kCtlKindCount> ids{};
    for (int32_t& id : ids) {
      std::string w;
      words >> w;
      // A lone "-" means the kind lacks the member, while "-501" goes through std::stoi and
      // becomes a negative number.
      id = w == "-" ? kNoMember : std::stoi(w);
    }
    expected[name] = ids;
  }
  // A name entered twice in the text overwrites its first entry and makes the map smaller, which
  // shows up here as a difference in size.
  ASSERT_EQ(expected.size(), CtlMemberTable().size());
  for (const CtlMemberRow& row : CtlMemberTable()) {
    SCOPED_TRACE(row.name);
    // The count comes first because operator[] would insert a row of zeros for an unknown name,
    // and the next line would then compare against numbers that the text does not hold.
    ASSERT_EQ(expected.count(row.name), 1u);
    EXPECT_EQ(row.dispid, expected[row.name]);
    // Compares addresses: the lookup by member must give the table's own row and not an equal
    // copy. A row placed under the wrong member fails here.
    EXPECT_EQ(&CtlMemberInfo(row.member), &row);
    // The value of a kind serves as the index into dispid, so the kinds have to keep the order of
    // the text's columns: graph, grid, form, tree, edit.
    for (int k = 0; k < kCtlKindCount; ++k) EXPECT_EQ(CtlDispid(static_cast<CtlKind>(k), row.member), row.dispid[k]);
  }
}

// A member's number is its place among the kind's members, counted from 1; the stock members
// keep their standard numbers.
TEST(CtlIds, NumbersArePlacesInEachKindsMemberList) {
  const std::set<int32_t> stock = {vzk::ole::kDispidBackColor, vzk::ole::kDispidRefresh, vzk::ole::kDispidAboutBox};
  for (int k = 0; k < kCtlKindCount; ++k) {
    SCOPED_TRACE(CtlKindWord(static_cast<CtlKind>(k)));
    // Counting starts again for each kind and passes over absent and stock members without leaving
    // a gap. For the tree, lCtlID is 6, LabelFont 7, ColorArray 8 and SetCfgFileName 9, although
    // many graph members stand between them.
    int32_t next = 1;
    for (const CtlMemberRow& row : CtlMemberTable()) {
      const int32_t id = row.dispid[k];
      if (id == kNoMember) continue;
      if (id < 0) {
        EXPECT_EQ(stock.count(id), 1u) << row.name;
        continue;
      }
      // This holds only while the rows stand in member order. A row put in the middle raises the
      // numbers of the later rows in the kinds that have the new member.
      EXPECT_EQ(id, next++) << row.name;
    }
  }
  // Every kind has the About box; the stock click and the events are the same everywhere.
  for (int k = 0; k < kCtlKindCount; ++k)
    EXPECT_EQ(CtlDispid(static_cast<CtlKind>(k), CtlMember::AboutBox), vzk::ole::kDispidAboutBox);
  EXPECT_EQ(kEventClick, vzk::ole::kDispidClick);
  // The hand-over properties carry addresses: pointer-sized.
  for (CtlMember m : {CtlMember::lCfgFileName, CtlMember::lEntity, CtlMember::lWindowID, CtlMember::lQORHTSESS,
                      CtlMember::lVersion, CtlMember::lCtlID})
    EXPECT_EQ(CtlMemberInfo(m).type, vzk::ole::VarType::kIntPtr) << CtlMemberInfo(m).name;
}

TEST(CtlIds, KindsClassIdsAndTheirLibraries) {
  const struct {
    const char* word;
    const char* classId;
    const char* progId;
    const char* typeName;
    const char* about;
  } kinds[] = {
      {"GRAPH", "{E61323D0-9C1B-11CE-983F-0000C0D66F0E}", "TARNGRPH.TARNGrphCtrl.1", "Graph Control",
       "About Graph Control"},
      {"GRID", "{7C03D300-79B8-11CE-8BBE-00AA0032F973}", "TARNGRID.TARNGridCtrl.1", "Grid Control",
       "About Grid Control"},
      {"FORM", "{E56BA090-0FB2-11CF-B1CB-0000C054780E}", "TARNFORM.TARNFormCtrl.1", "TARN Form Control",
       "About TARN Form Control"},
      {"TREE", "{2F983FD0-D999-11CE-9476-0000C054780E}", "TARNTREE.TARNTreeCtrl.1", "TARN Tree Control",
       "About TARN Tree Control"},
      {"EDIT", "{2427E5A0-E965-11CF-B325-0000C054780E}", "TARNEDIT.TarneditCtrl.1", "Tarnedit Control",
       "About Tarnedit Control"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.word);
    CtlKind kind{};
    // Stops the test on failure, since kind would otherwise keep its zero value and the checks
    // below would look at the graph's identity.
    ASSERT_TRUE(CtlKindOfWord(k.word, &kind));
    EXPECT_STREQ(CtlKindWord(kind), k.word);
    const CtlIdentity& id = CtlIdentityOf(kind);
    EXPECT_EQ(id.kind, kind);
    EXPECT_STREQ(id.classId, k.classId);
    EXPECT_STREQ(id.progId, k.progId);
    EXPECT_STREQ(id.typeName, k.typeName);
    EXPECT_STREQ(id.aboutCaption, k.about);
    // Both texts follow from the table above: for GRID they are "Grid Control, Version 1.0" and
    // "CFGCTL_GRID_STRUCT".
    EXPECT_EQ(std::string(id.aboutLine), std::string(k.typeName) + ", Version 1.0");
    EXPECT_EQ(std::string(id.settingsKey), std::string("CFGCTL_") + k.word + "_STRUCT");
    // Interface, events and library share the class id's tail; the first group ends in 1, 2, 3.
    const std::string cls = id.classId;
    // The order counts: the place in this array gives the digit expected below, 1 for the
    // interface, 2 for the events and 3 for the library.
    const char* others[] = {id.dispatchIid, id.eventIid, id.typeLibId};
    for (int i = 0; i < 3; ++i) {
      const std::string o = others[i];
      EXPECT_EQ(o.substr(0, 8), cls.substr(0, 8));
      // Character 0 is the brace, so the first eight characters hold seven digits and o[8] is the
      // last digit of the first group. For the graph, {E61323D0 becomes {E61323D1, {E61323D2 and
      // {E61323D3.
      EXPECT_EQ(o[8], static_cast<char>('1' + i));
      EXPECT_EQ(o.substr(9), cls.substr(9));
    }
  }
  // The kind word is compared exactly: the site calls nothing for "grid" or "CHART".
  CtlKind kind{};
  EXPECT_FALSE(CtlKindOfWord("grid", &kind));
  EXPECT_FALSE(CtlKindOfWord("CHART", &kind));
  EXPECT_STREQ(CtlIdentityOf(CtlKind::kEdit).className, "CTarneditCtrl");
  EXPECT_STREQ(CtlIdentityOf(CtlKind::kEdit).libraryHelp, "Tarnedit OLE Custom Control module");
}

// The order of the pages is compared too: the shared font page stands second for the graph, third
// for the grid and first for the tree, is the form's only page and is absent for the edit control.
// The graph, tree and edit lists also hold a page whose id is the class id with a 4 at the end of
// the first group.
TEST(CtlIds, PropertyPagesEachControlLists) {
  const std::string font = "{2542F180-3532-1069-A2CD-00AA0034B50B}";
  EXPECT_EQ(CtlListedPages(CtlKind::kGraph),
            (std::vector<std::string>{"{E61323D4-9C1B-11CE-983F-0000C0D66F0E}", font,
                                      "{86E028D0-9F49-11CE-9848-0000C0D66F0E}", "{F1E7A7A0-CB42-11CE-9878-0000C0D66F0E}"}));
  EXPECT_EQ(CtlListedPages(CtlKind::kGrid),
            (std::vector<std::string>{"{64D09FF1-EB96-11CE-B76F-00AA0055CE98}",
                                      "{B4C4B9D1-0E4B-11CF-B7A4-00AA0055CE98}", font}));
  EXPECT_EQ(CtlListedPages(CtlKind::kForm), (std::vector<std::string>{font}));
  EXPECT_EQ(CtlListedPages(CtlKind::kTree), (std::vector<std::string>{font, "{2F983FD4-D999-11CE-9476-0000C054780E}"}));
  EXPECT_EQ(CtlListedPages(CtlKind::kEdit), (std::vector<std::string>{"{2427E5A4-E965-11CF-B325-0000C054780E}"}));
}

}  // namespace
