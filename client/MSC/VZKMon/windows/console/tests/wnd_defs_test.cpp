// Window definitions: the version an entity gets, the window's own keys, the windows of a
// class, and the saved-settings sets; every load leaves the database closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs_fixture.h"
#include "vzkmon/wnd_def_array.h"

namespace {

using defs_test::Closed;
using defs_test::Entity;

// A version of window w with a name and one control.
std::string Version(const std::string& w, const std::string& v, const std::string& extra = {}) {
  // Each line of the text reads path,key,type,value. Version("W1", "9.0") stores the name "W1 9.0"
  // and a control C1 of type GRID under Windows/NUV/W1/Versions/9.0. The extra text is appended as
  // it stands, so it has to bring its own line ends.
  const std::string p = "Windows/NUV/" + w + "/Versions/" + v;
  return p + ",Name,STRING," + w + " " + v + "\n" + p + "/Controls/C1,Type,STRING,GRID\n" + extra;
}

class WndDefs : public defs_test::CfgFolder {
 protected:
  // cfg_ has to be set from Cfg() before this runs: the same path goes to the load and to Closed,
  // which wraps it. The result is the load's own, 1 or 0.
  int Load(CTarnCWndDef& d, const std::string& version, const std::string& window = "W1") {
    return Closed(cfg_, [&] { return d.Load(cfg_, Entity(version), window); });
  }
  std::string cfg_;
};

TEST_F(WndDefs, TheHighestVersionNotAboveTheEntitysAsPlainBytes) {
  // The stored order is deliberately mixed in some rows, since PickVersion sorts for itself. An
  // empty chosen means that no stored version qualifies.
  struct Case {
    std::vector<std::string> stored;
    const char* entity;
    const char* chosen;
  } cases[] = {
      {{"9.0", "10.0", "11.0"}, "11.0.1", "11.0"}, {{"9.0", "10.0", "11.0"}, "9.1", "9.0"},
      {{"9.0", "10.0", "11.0"}, "1.0", ""},        {{"9.0", "10.0", "11.0"}, "10.0", "10.0"},
      {{"3", "1", "2"}, "2.5", "2"},               {{"9.0", "9.5"}, "10.2", ""},  // 10.2 sorts below 9.0
      {{"11.0", "11.0.1"}, "11.0.0", "11.0"},      {{"2.0"}, "", ""},
  };
  // With 9.0, 10.0 and 11.0 stored, the byte order is 10.0, 11.0, 9.0. For entity 9.1 the search
  // from the end stops at once on 9.0. For entity 1.0 nothing fits, because "10.0" differs at its
  // second character, where '0' sorts above '.'. For 11.0.1 the search passes over 9.0 and takes
  // 11.0, a prefix of the entity's version.
  for (const Case& c : cases) {
    std::string text;
    for (const std::string& v : c.stored) text += Version("W1", v);
    cfg_ = Cfg(text);
    SCOPED_TRACE(c.entity);
    EXPECT_EQ(Closed(cfg_, [&] { return CTarnCWndDef::PickVersion(cfg_, Entity(c.entity), "W1"); }), c.chosen);
    CTarnCWndDef d;
    // Without a version the whole load fails, and GetVersion() is then empty because Load resets
    // the definition. So one expected string serves both checks.
    EXPECT_EQ(Load(d, c.entity), *c.chosen != 0 ? 1 : 0);
    EXPECT_EQ(d.GetVersion(), c.chosen);
  }
  // A Versions key with nothing below it and a window that does not exist give the same answer, an
  // empty string.
  cfg_ = Cfg("Windows/NUV/W1,Versions,KEY,\n");
  EXPECT_EQ(CTarnCWndDef::PickVersion(cfg_, Entity("1.0"), "W1"), "");
  EXPECT_EQ(CTarnCWndDef::PickVersion(cfg_, Entity("1.0"), "NOSUCH"), "");
}

TEST_F(WndDefs, KeysOfAWindowVersion) {
  const std::string v = "Windows/NUV/W1/Versions/1.0";
  // In rows with loaded 0 the remaining columns are not compared; the loop checks the reset state
  // instead. Every row loads window W1 for an entity of version 1.0, so the stored version 1.0 is
  // the one picked.
  struct Case {
    const char* what;
    std::string text;
    int loaded;
    const char* description, *icon, *toolbar;
    long toolbarVisible, interval, saveSettings, sets;
  } cases[] = {
      {"defaults", Version("W1", "1.0"), 1, "W1 1.0", "DEFAULT.ICO", "STANDARD", 0, -1, 1, 0},
      {"a toolbar without Type is hidden whatever Visible says",
       Version("W1", "1.0", v + "/Toolbars/ActivitiesToolbar,Visible,LONG,1\n"), 1, "W1 1.0", "DEFAULT.ICO", "STANDARD", 0,
       -1, 1, 0},
      {"now forces the interval to 0",
       Version("W1", "1.0",
               v + "/Toolbars/ActivitiesToolbar,Type,STRING,now\n" + v + "/Toolbars/ActivitiesToolbar,Visible,LONG,7\n" + v +
                   ",Interval,LONG,90\n"),
       1, "W1 1.0", "DEFAULT.ICO", "NOW", 1, 0, 1, 0},
      {"an unknown toolbar word", Version("W1", "1.0", v + "/Toolbars/ActivitiesToolbar,Type,STRING,FANCY\n"), 1, "W1 1.0",
       "DEFAULT.ICO", "NONE", 0, -1, 1, 0},
      {"an interval below -1", Version("W1", "1.0", v + ",Interval,LONG,-5\n"), 1, "W1 1.0", "DEFAULT.ICO", "STANDARD", 0,
       -1, 1, 0},
      {"no icon on a graph window",
       Version("W1", "1.0", "Windows/NUV/W1,Class,STRING,graph\n" + v + ",Icon,STRING,null.ico\n"), 1, "W1 1.0",
       "GRAPHS.ICO", "STANDARD", 0, -1, 1, 0},
      {"no icon on another window", Version("W1", "1.0", v + ",Icon,STRING,Null.Ico\n" + v + ",Description,STRING,D\n"), 1,
       "D", "DEFAULT.ICO", "STANDARD", 0, -1, 1, 0},
      {"an icon in capitals", Version("W1", "1.0", v + ",Icon,STRING,disk.ico\n"), 1, "W1 1.0", "DISK.ICO", "STANDARD", 0,
       -1, 1, 0},
      {"saved settings read", Version("W1", "1.0", v + "/SavedSettings/MapToSavedSettings/A,Interval,LONG,5\n"), 1,
       "W1 1.0", "DEFAULT.ICO", "STANDARD", 0, -1, 1, 1},
      {"SaveSettings 0 skips them",
       Version("W1", "1.0", v + "/SavedSettings,SaveSettings,LONG,0\n" + v + "/SavedSettings/MapToSavedSettings/A,Interval,LONG,5\n"),
       1, "W1 1.0", "DEFAULT.ICO", "STANDARD", 0, -1, 0, 0},
      {"no Name", v + "/Controls/C1,Type,STRING,GRID\n", 0, "", "", "", 0, 0, 0, 0},
      {"no controls", v + ",Name,STRING,N\n", 0, "", "", "", 0, 0, 0, 0},
      {"a control without Type", v + ",Name,STRING,N\n" + v + "/Controls/C1,DisplayBorder,LONG,1\n", 0, "", "", "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cfg_ = Cfg(c.text);
    CTarnCWndDef d;
    // The "no controls" row gets furthest before it fails: name, version and toolbar type have
    // been set by the time the control array reports failure. Only the Reset() in Load clears them
    // again.
    ASSERT_EQ(Load(d, "1.0"), c.loaded);
    if (!c.loaded) {
      // Nothing half read stays: the definition is a new one.
      EXPECT_EQ(d.GetName(), "");
      EXPECT_EQ(d.GetVersion(), "");
      EXPECT_EQ(d.GetCtlDefArray()->GetCount(), 0);
      // NONE is the value of a new definition. A successful load of a window without a toolbar
      // Type gives STANDARD, so the two states can be told apart.
      EXPECT_EQ(d.GetActivitiesToolbarType(), "NONE");
      continue;
    }
    EXPECT_EQ(d.GetDescription(), c.description);
    EXPECT_EQ(d.GetIcon(), c.icon);
    EXPECT_EQ(d.GetActivitiesToolbarType(), c.toolbar);
    // The row that stores Visible as 7 expects 1 here: the flag comes back as 0 or 1, not as the
    // number stored.
    EXPECT_EQ(d.GetActivitiesToolbarVisible(), c.toolbarVisible);
    EXPECT_EQ(d.GetInterval(), c.interval);
    EXPECT_EQ(d.GetSaveSettings(), c.saveSettings);
    EXPECT_EQ(d.GetSavedSettingsMap()->GetCount(), c.sets);
    EXPECT_EQ(d.GetCtlDefArray()->GetCount(), 1);
    // A load takes 1 when SaveWithWorkspace is absent, while Reset() sets 0, so this value shows
    // that the load's default was applied.
    EXPECT_EQ(d.GetSaveWithWorkspace(), 1);
  }

  // The setters also work on a definition that was never loaded. A result of 1 means the call was
  // accepted, not that the value was kept as given: -2 is accepted as an interval and becomes -1.
  CTarnCWndDef d;
  EXPECT_EQ(d.SetSavedSettingsKey("default"), 1);
  EXPECT_EQ(d.GetSavedSettingsKey(), "DEFAULT");
  // A key with a slash is refused and the former key stays.
  EXPECT_EQ(d.SetSavedSettingsKey("a/b"), 0);
  EXPECT_EQ(d.GetSavedSettingsKey(), "DEFAULT");
  EXPECT_EQ(d.SetInterval(-2), 1);
  EXPECT_EQ(d.GetInterval(), -1);
  EXPECT_EQ(d.SetSaveWithWorkspace(9), 1);
  EXPECT_EQ(d.GetSaveWithWorkspace(), 1);
  // The class has to be set before the icon, because SetIcon looks at the current class when it
  // replaces NULL.ICO. The class is compared in capitals, so "Graph" counts as GRAPH.
  EXPECT_EQ(d.SetClass("Graph"), 1);
  EXPECT_EQ(d.SetIcon("NULL.ICO"), 1);
  EXPECT_EQ(d.GetIcon(), "GRAPHS.ICO");
}

TEST_F(WndDefs, TheWindowsOfAClass) {
  // W1 has no Class and counts as PRIMARY. W4 has a version without a Name, and W5 only has
  // version 2.0, above the entity's 1.0, so both can be listed but not loaded. OTHER lies under
  // another entity type and must not turn up at all.
  cfg_ = Cfg(Version("W1", "1.0") + Version("W2", "1.0", "Windows/NUV/W2,Class,STRING,GRAPH\n") +
             Version("W3", "1.0", "Windows/NUV/W3,Class,STRING,detail\n") +
             "Windows/NUV/W4,Class,STRING,GRAPH\nWindows/NUV/W4/Versions/1.0/Controls/C1,Type,STRING,GRID\n" +
             Version("W5", "2.0", "Windows/NUV/W5,Class,STRING,GRAPH\n") +
             "Windows/ORACLE/OTHER/Versions/1.0,Name,STRING,other type\n");
  // Only the stored class is put in capitals, not the wanted one. So DETAIL finds W3, stored as
  // "detail", while a wanted "graph" finds nothing.
  const struct {
    const char* wanted;
    std::vector<std::string> listed;  // ListWindowNames
    std::vector<std::string> loaded;  // the Names of the definitions loaded
  } cases[] = {
      {"ALL", {"W1", "W2", "W3", "W4", "W5"}, {"W1 1.0", "W2 1.0", "W3 1.0"}},
      {"PRIMARY", {"W1"}, {"W1 1.0"}},
      {"GRAPH", {"W2", "W4", "W5"}, {"W2 1.0"}},
      {"DETAIL", {"W3"}, {"W3 1.0"}},
      {"graph", {}, {}},
      {"CHARTS", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    // The entry already there shows that ListWindowNames appends to the caller's list, and that
    // its result counts only the names it added.
    std::vector<std::string> names = {"before"};
    const int n = Closed(cfg_, [&] { return CTarnCWndDefArray::ListWindowNames(names, cfg_, Entity("1.0"), c.wanted); });
    EXPECT_EQ(n, static_cast<int>(c.listed.size()));
    std::vector<std::string> expected = {"before"};
    expected.insert(expected.end(), c.listed.begin(), c.listed.end());
    EXPECT_EQ(names, expected);
    CTarnCWndDefArray a;
    EXPECT_EQ(Closed(cfg_, [&] { return a.Load(cfg_, Entity("1.0"), c.wanted); }), static_cast<int>(c.loaded.size()));
    std::vector<std::string> loaded;
    // The definitions are compared in array order, which follows the order of the listed names
    // with the failed ones left out.
    for (int i = 0; i < a.GetSize(); ++i) loaded.push_back(a.GetAt(i)->GetName());
    EXPECT_EQ(loaded, c.loaded);
  }
  CTarnCWndDefArray all;
  EXPECT_EQ(all.Load(cfg_, Entity("1.0")), 3);  // ALL unless told
}

TEST_F(WndDefs, SavedSettingsSets) {
  const std::string m = "Windows/NUV/W1/Versions/1.0/SavedSettings/MapToSavedSettings";
  const std::string longText(9000, 'x');
  // Three sets under W1, named in mixed case: a normal one, one whose control settings are only
  // blanks and a tab, and one with a very long text. W2 has the map key with no set below it.
  cfg_ = Cfg(m + "/default,Interval,LONG,30\n" + m + "/default,ListCtlStruct,STRING,CFGCTL_GRID_STRUCT={G};\n" + m +
             "/Blank,ListCtlStruct,STRING,  \t \n" + m + "/Blank,StatusbarVisible,LONG,4\n" + m +
             "/Long,ListCtlStruct,STRING," + longText + "\nWindows/NUV/W2/Versions/1.0/SavedSettings,MapToSavedSettings,KEY,\n");
  CTarnCSavedSettingsDefMap map;
  ASSERT_EQ(Closed(cfg_, [&] { return map.Load(cfg_, m); }), 3);
  const CTarnCSavedSettingsDef* d = map.GetSavedSettings("DEFAULT");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetName(), "DEFAULT");
  EXPECT_EQ(d->GetInterval(), 30);
  EXPECT_EQ(d->HasListCtlStruct(), 1);
  EXPECT_EQ(map.GetSavedSettings("default"), d);  // found in any case
  EXPECT_EQ(map.GetSavedSettings("NOPE"), nullptr);
  const CTarnCSavedSettingsDef* blank = map.GetSavedSettings("BLANK");
  ASSERT_NE(blank, nullptr);
  // Interval and toolbar are not stored for this set, so -1 and 0 are its defaults. The stored
  // status bar value 4 reads as 1, and control settings of white space alone count as none.
  EXPECT_EQ(blank->GetInterval(), -1);
  EXPECT_EQ(blank->GetActivitiesToolbarVisible(), 0);
  EXPECT_EQ(blank->GetStatusbarVisible(), 1);
  EXPECT_EQ(blank->HasListCtlStruct(), 0);
  // A text longer than the older 8,191-character buffer is read whole, never cut.
  EXPECT_EQ(map.GetSavedSettings("long")->GetListCtlStruct(), longText);
  // The archive form: name, interval, the two flags, the control settings.
  vzk::ui::Archive out;
  // Serialize also fills an object when it reads, so it needs one that can be changed, while the
  // map hands out a pointer to const.
  CTarnCSavedSettingsDef copy = *d;
  copy.Serialize(out);
  vzk::ui::Archive in(out.bytes());
  CTarnCSavedSettingsDef back;
  back.Serialize(in);
  // Being at the end shows that reading took exactly the bytes that writing produced; a field
  // missing on one side would leave some over or run short.
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(back.GetName(), "DEFAULT");
  EXPECT_EQ(back.GetListCtlStruct(), "CFGCTL_GRID_STRUCT={G};");
  // No sets, or no key at all: an empty map, and no failure.
  EXPECT_EQ(Closed(cfg_, [&] { return map.Load(cfg_, "Windows/NUV/W2/Versions/1.0/SavedSettings/MapToSavedSettings"); }), 1);
  // The map held three sets before, so a count of 0 shows that the load emptied it. The 1 returned
  // is success and not a number of sets; CTarnCWndDef::LoadAll depends on that, as it takes 0 for
  // a failure.
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(Closed(cfg_, [&] { return map.Load(cfg_, "Windows/NUV/W9/Versions/1.0/SavedSettings/MapToSavedSettings"); }), 1);
  CTarnCSavedSettingsDef empty;
  EXPECT_EQ(empty.HasListCtlStruct(), 0);

}

TEST(WndDefArchives, FieldsInTheirOrderWithoutTheLists) {
  CTarnCWndDef d;
  d.SetWindowName("W1");
  d.SetVersion("1.0");
  d.SetName("N");
  d.SetInterval(30);
  d.SetActivitiesToolbarType("now");
  d.SetSavedSettingsKey("KEY");
  vzk::ui::Archive out;
  // Each short string takes one length byte and its characters: "W1" is 3 bytes, "1.0" is 4, "N"
  // is 2, three empty strings are 1 each and "NOW" is 4, together 16. With nine numbers of 4 bytes
  // the archive has 52. A field added to Serialize changes this sum.
  d.Serialize(out);
  // strings W1, 1.0, N, the class, description and icon, the toolbar type; nine longs
  EXPECT_EQ(out.bytes().size(), 3u + 4u + 2u + 1u + 1u + 1u + 4u + 9u * 4u);
  vzk::ui::Archive in(out.bytes());
  CTarnCWndDef back;
  back.Serialize(in);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(back.GetWindowName(), "W1");
  EXPECT_EQ(back.GetInterval(), 30);
  EXPECT_EQ(back.GetActivitiesToolbarType(), "NOW");
  // The key was set to "KEY" before writing, but it is not part of the archive, so the definition
  // read back still has its empty default.
  EXPECT_EQ(back.GetSavedSettingsKey(), "");
}

}  // namespace
