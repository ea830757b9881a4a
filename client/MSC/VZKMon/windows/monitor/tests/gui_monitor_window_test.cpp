// The monitor window with recording controls: the document's reading of its definition and
// run-time parameters, the title, the start sequence as the controls see it, the control
// site's host calls, events and ambient properties, the layout in a real view and the .qxm
// stored form.
#include <QResizeEvent>

#include "monitor_fixture.h"
#include "tarnctl/ctl_ids.h"
#include "vzk/ui/archive.h"

namespace {

using monitor_test::Console;
using monitor_test::MonitorWindow;


// Three controls: a grid, a tree and a graph.
const std::vector<std::string> kThree = {",Name,STRING,Sessions", "Controls/G1,Type,STRING,GRID",
                                         "Controls/T1,Type,STRING,tree", "Controls/P1,Type,STRING,GRAPH"};

TEST_F(MonitorWindow, TheStartSequenceAsTheControlsSeeIt) {
  Defs(kThree);
  console().host.logFile = "/tmp/mon.log";
  console().host.logEnabled = 1;
  CTarnQXMonDoc* d = console().Open("W1", "CFGWND_ID_WINDOW=W1;X=1;");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Console::Started(d));
  ASSERT_EQ(d->Items().size(), 3u);
  // Kind by kind, under the numbers of that kind; no SetInterval for a synchronised window, no
  // settings string without a list, Startup last before the control shows.
  const std::string entity = "HOST1.HOST1";
  for (size_t i = 0; i < 3; ++i) {
    const std::string id = i == 0 ? "G1" : i == 1 ? "T1" : "P1";
    EXPECT_EQ(Record(d, i), (std::vector<std::string>{"SetCfgFileName(" + d->GetCfgFile() + ")", "SetEntity(" + entity + ")",
                                                      "SetWindowID(W1)", "SetVersion(1.0)", "SetCtlID(" + id + ")",
                                                      "SetQORHTSESS(none)", "SetLogEnabled(1)", "SetLogAppend(0)",
                                                      "SetLogFile(/tmp/mon.log)", "Startup(CFGWND_ID_WINDOW=W1;X=1;)"}))
        << i;
  }
  // The numbers each kind's control was called by: the recording control names a member
  // only when the number is that member's in its kind.
  EXPECT_EQ(tarnctl::CtlDispid(tarnctl::CtlKind::kGrid, tarnctl::CtlMember::SetCfgFileName), 13);
  EXPECT_EQ(tarnctl::CtlDispid(tarnctl::CtlKind::kGraph, tarnctl::CtlMember::Startup), 30);
  EXPECT_EQ(tarnctl::CtlDispid(tarnctl::CtlKind::kTree, tarnctl::CtlMember::SetLogFile), 26);
  EXPECT_EQ(tarnctl::CtlDispid(tarnctl::CtlKind::kTree, tarnctl::CtlMember::MinimizeMaximize), tarnctl::kNoMember);
  // The controls' windows are in the view, each placed on the client area.
  for (const auto& item : d->Items()) {
    ASSERT_NE(item->GetInPlaceWindow(), nullptr);
    EXPECT_EQ(item->GetInPlaceWindow()->parentWidget(), Console::View(d));
    EXPECT_TRUE(item->GetInPlaceWindow()->isVisible());
    EXPECT_EQ(item->GetItemPosition(), Console::View(d)->rect());
  }
  EXPECT_EQ(Console::View(d)->GetSelection(), d->Items().back().get());
  // Long after the start sequence, the addresses the controls keep still hold the values,
  // the version, control name and log file among them.
  QTest::qWait(20);
  for (size_t i = 0; i < 3; ++i) {
    vzk::ole::Variant r;
    vzk::ole::CallMethod(*d->Items()[i]->GetControl(), 902, {}, &r);
    ASSERT_NE(r.AsString(), nullptr);
    const std::string id = i == 0 ? "G1" : i == 1 ? "T1" : "P1";
    EXPECT_EQ(*r.AsString(), d->GetCfgFile() + "|" + entity + "|W1|1.0|" + id + "|/tmp/mon.log");
  }
}

TEST_F(MonitorWindow, AnIntervalOtherThanSynchronisedIsHandedOver) {
  for (const char* interval : {"0", "45"}) {
    all_.clear();
    Defs({",Name,STRING,W", std::string(",Interval,LONG,") + interval, "Controls/E1,Type,STRING,EDIT"});
    CTarnQXMonDoc* d = console().Open("W1");
    ASSERT_TRUE(Console::Started(d));
    EXPECT_EQ(Calls(d, 0, "SetInterval"), (std::vector<std::string>{std::string("SetInterval(") + interval + ")"}));
    // The interval comes after the session and before the log settings.
    const auto r = Record(d, 0);
    EXPECT_EQ(r[6], std::string("SetInterval(") + interval + ")");
    d->OnCloseDocument();
  }
}

// A stored form written field by field, as the file reader takes it.
std::string WriteQxm(const std::string& path, const std::string& cfg, const std::string& window,
                     const std::string& ctlStruct, const std::string& parms = "") {
  vzk::ui::Archive ar;
  ar.WriteString(cfg);
  ar.WriteString(window);
  for (int32_t v : {-1, -1, -1}) ar.WriteInt32(v);
  ar.WriteString("NONE");
  ar.WriteInt32(0);
  ar.WriteInt32(0);
  ar.WriteString(parms);
  ar.WriteString("");
  for (int i = 0; i < 4; ++i) ar.WriteInt32(0);
  ar.WriteInt32(0);
  for (int i = 0; i < 4; ++i) ar.WriteInt32(0);
  ar.WriteInt32(0);
  ar.WriteInt32(1);
  ar.WriteString(ctlStruct);
  CTarnCQOR qor;
  qor.Serialize(ar);
  CTarnCEntity e = defs_test::Entity();
  e.Serialize(ar);
  ar.WriteInt32(0);
  EXPECT_TRUE(ar.SaveFile(path));
  return path;
}

TEST_F(MonitorWindow, SettingsStringsArePairedByPlaceAndKind) {
  const std::string cfg = Defs(kThree);
  // The second entry is a graph's: the tree gets none, and the graph none either (no third).
  const std::string file = WriteQxm(Path("three.qxm"), cfg, "W1", "CFGCTL_GRID_STRUCT=gs;cfgctl_graph_struct=ps");
  auto* d = dynamic_cast<CTarnQXMonDoc*>(console().app.OpenDocumentFile(file));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Console::Started(d));
  EXPECT_EQ(Calls(d, 0, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(gs)"}));
  EXPECT_TRUE(Calls(d, 1, "SetCtlStruct").empty());
  EXPECT_TRUE(Calls(d, 2, "SetCtlStruct").empty());
  // The settings string comes after the session, before the log settings.
  EXPECT_EQ(Record(d, 0)[6], "SetCtlStruct(gs)");
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MonitorWindow, TheStoredFormOpensAsAMonitorWindow) {
  Defs(kThree);
  CTarnQXMonDoc* first = console().Open("W1", "ROW=7;");
  ASSERT_TRUE(Console::Started(first));
  ASSERT_TRUE(first->OnSaveDocument(Path("w1.qxm")));
  auto* again = dynamic_cast<CTarnQXMonDoc*>(console().app.OpenDocumentFile(Path("w1.qxm")));
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(Console::Started(again));
  EXPECT_EQ(again->GetWindowName(), "W1");
  EXPECT_EQ(again->GetWindowParms(), "ROW=7;");
  EXPECT_EQ(again->GetRow(), "7");
  EXPECT_EQ(again->GetEntity().GetServer(), "HOST1");
  EXPECT_EQ(again->GetCfgFile(), first->GetCfgFile());
  // The controls' settings strings of the first window come back to the same controls.
  EXPECT_EQ(Calls(again, 0, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(G1)"}));
  EXPECT_EQ(Calls(again, 1, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(T1)"}));
  EXPECT_EQ(Calls(again, 2, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(P1)"}));
  // A file cut short is refused with a message, and no window appears.
  std::vector<uint8_t> bytes = vzk::ui::Archive::LoadFile(Path("w1.qxm")).bytes();
  bytes.resize(bytes.size() / 2);
  { std::ofstream(Path("cut.qxm"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
  const size_t docs = console().app.Documents().size();
  EXPECT_EQ(console().app.OpenDocumentFile(Path("cut.qxm")), nullptr);
  EXPECT_EQ(console().app.Documents().size(), docs);
}

TEST_F(MonitorWindow, TheTitleTakesTheRowAndTheWindowName) {
  struct Case {
    const char* name;
    const char* parms;
    const char* caption;
    const char* row;
  } cases[] = {
      {"Session @ROW@ detail", "ROW=42;", "Session 42 detail <HOST1.HOST1>", "42"},
      {"Session @ROW@ detail", "", "Session @ROW@ detail <HOST1.HOST1>", ""},
      {"@ROW@ and @ROW@", "ROW=@ROW@x;", "@ROW@x and @ROW@x <HOST1.HOST1>", "@ROW@x"},
      {"Session @ROW@", "CFGWND_NAME=My Sessions;ROW=3;", "My Sessions <HOST1.HOST1>", "3"},
  };
  for (const Case& c : cases) {
    all_.clear();
    Defs({std::string(",Name,STRING,") + c.name, "Controls/E1,Type,STRING,EDIT"});
    CTarnQXMonDoc* d = console().Open("W1", c.parms);
    ASSERT_TRUE(Console::Started(d)) << c.parms;
    EXPECT_EQ(Console::View(d)->Title(), c.caption);
    EXPECT_EQ(Console::Frame(d)->SubWindow()->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(d->GetRow(), c.row);
    d->OnCloseDocument();
  }
}

TEST_F(MonitorWindow, RunTimeParametersOfTheDocument) {
  struct Case {
    const char* parms;
    bool opens;
    const char* key;
    bool saveWithWorkspace;
  } cases[] = {
      {"", true, "DEFAULT", true},
      {"X=1;", true, "DEFAULT", true},
      {"CFGWND_SS_KEY= night ;", true, "NIGHT", true},
      {"CFGWND_SS_KEY=   ;", false, "", true},
      {"CFGWND_SS_KEY=A/B;", false, "", true},
      {"CFGWND_SAVEWITHWORKSPACE=true;", true, "DEFAULT", true},
      {"CFGWND_SAVEWITHWORKSPACE= 1;", true, "DEFAULT", true},
      {"CFGWND_SAVEWITHWORKSPACE=YES;", true, "DEFAULT", false},
      {"CFGWND_SAVEWITHWORKSPACE=;", true, "DEFAULT", false},  // empty: the definition's 0
  };
  for (const Case& c : cases) {
    all_.clear();
    const bool emptyValue = std::string(c.parms) == "CFGWND_SAVEWITHWORKSPACE=;";
    Defs({",Name,STRING,W", std::string(",SaveWithWorkspace,LONG,") + (emptyValue ? "0" : "1"),
          "Controls/E1,Type,STRING,EDIT"});
    CTarnQXMonDoc* d = console().Open("W1", c.parms);
    ASSERT_EQ(d != nullptr, c.opens) << c.parms;
    if (d == nullptr) continue;
    EXPECT_EQ(d->GetWindowDef()->GetSavedSettingsKey(), c.key) << c.parms;
    EXPECT_EQ(d->GetSaveWithWorkspace(), c.saveWithWorkspace) << c.parms;
    d->OnCloseDocument();
  }
  // A refused window shows nothing.
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MonitorWindow, AnEntityBelowEveryStoredVersionGetsNoWindowAndNoMessage) {
  Defs({",Name,STRING,W", "Controls/E1,Type,STRING,EDIT"});
  EXPECT_EQ(console().Open("W1", "", defs_test::Entity("0.9")), nullptr);
  EXPECT_EQ(console().Open("NOSUCH"), nullptr);
  EXPECT_TRUE(console().app.Documents().empty());
  EXPECT_TRUE(ui.boxes.empty());
  // An icon the cache cannot find nor load fails the window too.
  Defs({",Icon,STRING,missing.ico"});
  EXPECT_EQ(console().Open("W1"), nullptr);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MonitorWindow, AnUnregisteredClassStopsTheCreation) {
  Defs({",Name,STRING,W", "Controls/G1,Type,STRING,GRID", "Controls/P1,Type,STRING,GRAPH", "Controls/E1,Type,STRING,EDIT"});
  std::string error;
  ASSERT_TRUE(vzk::ole::RemoveClassRecord(tarnctl::CtlIdentityOf(tarnctl::CtlKind::kGraph).classId, &error)) << error;
  CTarnQXMonDoc* d = console().Open("W1");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Failed to create object.  Make sure the object is entered in the system registry.");
  // The grid stays, unstarted; the edit control after the graph is never made.
  ASSERT_EQ(d->Items().size(), 1u);
  QTest::qWait(50);
  EXPECT_FALSE(Console::View(d)->ControlsStarted());
  EXPECT_TRUE(Record(d, 0).empty());
  // An unknown kind has no class to create.
  d->OnCloseDocument();
  all_.clear();
  Defs({",Name,STRING,W", "Controls/C1,Type,STRING,CHART"});
  ui.boxes.clear();
  ASSERT_NE(console().Open("W1"), nullptr);
  EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(MonitorWindow, HostCallsOfAnUnknownKindInvokeNothing) {
  Defs({",Name,STRING,W", "Controls/T1,Type,STRING,TREE"});
  CTarnQXMonDoc* d = console().Open("W1");
  ASSERT_TRUE(Console::Started(d));
  CTarnQXMonCntrItem& item = *d->Items()[0];
  const size_t before = Record(d, 0).size();
  for (const char* kind : {"tree", "Tree", "CHART", ""}) {
    item.SetInterval(kind, 5);
    item.MinimizeMaximize(kind);
    EXPECT_EQ(item.PrintCtlPageCount(kind, 0, 1.0f, 1.0f), 0) << kind;
    EXPECT_EQ(item.GetCtlStruct(kind), "") << kind;
  }
  item.MinimizeMaximize("TREE");  // never sent to a tree
  EXPECT_EQ(Record(d, 0).size(), before);
  // The tree's own numbers for the others.
  EXPECT_EQ(item.PrintCtlPageCount("TREE", 0, 0.5f, 0.25f), 3);
  EXPECT_EQ(item.GetCtlStruct("TREE"), "CFGCTL_TREE_STRUCT=T1");
  item.SetInterval("TREE", 9);
  EXPECT_EQ(Record(d, 0).back(), "SetInterval(9)");
  EXPECT_EQ(Record(d, 0)[before], "PrintCtlPageCount(0,0.500000,0.250000)");
}

TEST_F(MonitorWindow, AmbientPropertiesByNameAndByNumber) {
  Defs({",Name,STRING,W", "Controls/E1,Type,STRING,EDIT"});
  CTarnQXMonDoc* d = console().Open("W1");
  ASSERT_TRUE(Console::Started(d));
  CTarnQXMonCntrItem& site = *d->Items()[0];
  EXPECT_EQ(site.AmbientIdOfName("UserMode"), -709);
  EXPECT_EQ(site.AmbientIdOfName("usermode"), -1);
  EXPECT_EQ(site.AmbientIdOfName("TimeStampFont"), 15);
  EXPECT_EQ(site.AmbientIdOfName("NoSuch"), -1);
  vzk::ole::Variant a, b, user, none;
  ASSERT_EQ(site.GetAmbient(-703, &a), vzk::ole::kOleOk);
  ASSERT_EQ(site.GetAmbient(-703, &b), vzk::ole::kOleOk);
  ASSERT_NE(a.AsFont(), nullptr);
  EXPECT_EQ(a.AsFont().get(), b.AsFont().get());
  EXPECT_EQ(a.AsFont().get(), d->Ambients().Font(0).get());
  EXPECT_EQ(site.GetAmbient(9, &none), vzk::ole::kOleMemberNotFound);
  ASSERT_EQ(site.GetAmbient(-709, &user), vzk::ole::kOleOk);
  bool on = false;
  EXPECT_TRUE(user.ToBool(&on) && on);
  EXPECT_EQ(d->Ambients().Count(), 17);
  // Without a default font: Arial 8 points, the headings, keys, labels and time stamps bold.
  const int weights[] = {400, 700, 400, 700, 700, 700};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(d->Ambients().Font(i)->Name(), "Arial");
    EXPECT_EQ(d->Ambients().Font(i)->Size(), 80000);
    EXPECT_EQ(d->Ambients().Font(i)->Weight(), weights[i]) << i;
  }
  // A control asks through its site: the edit control's base reads the font it is given.
  vzk::ole::Variant viaControl;
  EXPECT_EQ(site.GetAmbient(vzk::ole::kAmbientFont, &viaControl), vzk::ole::kOleOk);
}

TEST_F(MonitorWindow, FontsFromTheConsolesDefaultFont) {
  const std::string cfg = Cfg(
      "Options/Font,FaceName,STRING,Courier New\nOptions/Font,PointSize,LONG,11\nOptions/Font,Weight,LONG,300\n"
      "Options/Font,Italic,LONG,1\nOptions/Font,Height,LONG,-15\nOptions/Font,Underline,LONG,0\n"
      "Options/Font,Strikeout,LONG,0\n",
      "font.cfg");
  console().host.font = CTarnCDefaultFont(cfg);
  ASSERT_NE(console().host.font.Load(), 0);
  CTarnQXMonDoc doc;
  EXPECT_EQ(doc.Ambients().Font(0)->Name(), "Courier New");
  EXPECT_EQ(doc.Ambients().Font(0)->Size(), 110000);
  EXPECT_EQ(doc.Ambients().Font(0)->Weight(), 300);
  EXPECT_TRUE(doc.Ambients().Font(0)->Italic());
  EXPECT_EQ(doc.Ambients().Font(2)->Weight(), 300);
  EXPECT_EQ(doc.Ambients().Font(1)->Weight(), 700);
  EXPECT_TRUE(doc.Ambients().Font(5)->Italic());
}

TEST_F(MonitorWindow, CreateWndEventOpensTheNamedWindowForTheSameEntity) {
  Defs({",Name,STRING,W1", "Controls/E1,Type,STRING,EDIT"});
  Defs({",Name,STRING,CPU", "Controls/E1,Type,STRING,EDIT"}, "CPU");
  CTarnQXMonDoc* d = console().Open("W1");
  ASSERT_TRUE(Console::Started(d));
  Fire(d, 0, tarnctl::kEventCreateWnd, "CFGWND_ID_WINDOW=CPU;ROW=2;");
  ASSERT_EQ(console().app.Documents().size(), 2u);
  auto* cpu = dynamic_cast<CTarnQXMonDoc*>(console().app.Documents().back());
  EXPECT_EQ(cpu->GetWindowName(), "CPU");
  EXPECT_EQ(cpu->GetWindowParms(), "CFGWND_ID_WINDOW=CPU;ROW=2;");
  EXPECT_EQ(cpu->GetEntity().GetName(), "HOST1");
  EXPECT_EQ(d->Items()[0]->LastEvent(), tarnctl::kEventCreateWnd);
  // The same window again (its parameters compared without regard to case) is brought
  // forward, not opened twice; other parameters open another.
  Fire(d, 0, tarnctl::kEventCreateWnd, "cfgwnd_id_window=CPU;row=2;");
  EXPECT_EQ(console().app.Documents().size(), 2u);
  Fire(d, 0, tarnctl::kEventCreateWnd, "CFGWND_ID_WINDOW=CPU;ROW=3;");
  EXPECT_EQ(console().app.Documents().size(), 3u);
  // Without the window's name: the message, and nothing opens.
  Fire(d, 0, tarnctl::kEventCreateWnd, "ROW=2;");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Error occured parsing parameters ... Get size");
  EXPECT_EQ(ui.boxes[0].caption, "VZKMON");
  EXPECT_EQ(console().app.Documents().size(), 3u);
  // An event the console does not know changes nothing.
  Fire(d, 0, 7);
  EXPECT_EQ(d->Items()[0]->LastEvent(), 7);
  EXPECT_EQ(console().app.Documents().size(), 3u);
}

TEST_F(MonitorWindow, LayoutFollowsTheViewAndMaximizedControls) {
  Defs({",Name,STRING,W", "Controls/A,Type,STRING,GRID", "Controls/A/Location,Left,STRING,CLIENT_LEFT",
        "Controls/A/Location,Top,STRING,CLIENT_TOP", "Controls/A/Location,Right,STRING,CLIENT_RIGHT*.50",
        "Controls/A/Location,Bottom,STRING,CLIENT_BOTTOM", "Controls/B,Type,STRING,EDIT",
        "Controls/B/Location,Left,STRING,CLIENT_RIGHT*.50", "Controls/B/Location,Top,STRING,CLIENT_TOP",
        "Controls/B/Location,Right,STRING,CLIENT_RIGHT", "Controls/B/Location,Bottom,STRING,CLIENT_BOTTOM",
        "Controls/C,Type,STRING,FORM", "Controls/C/Location,Left,STRING,10", "Controls/C/Location,Top,STRING,10",
        "Controls/C/Location,Right,STRING,200", "Controls/C/Location,Bottom,STRING,150"});
  CTarnQXMonDoc* d = console().Open("W1");
  ASSERT_TRUE(Console::Started(d));
  CTarnQXMonView* v = Console::View(d);
  auto pos = [&](size_t i) { return d->Items()[i]->GetItemPosition(); };
  auto minmax = [&](size_t i) { return Calls(d, i, "MinimizeMaximize").size(); };
  v->resize(800, 600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pos(0) == QRect(0, 0, 400, 600); }, 5000));
  EXPECT_EQ(pos(1), QRect(400, 0, 400, 600));
  EXPECT_EQ(pos(2), QRect(10, 10, 190, 140));
  EXPECT_EQ(d->Items()[1]->GetInPlaceWindow()->geometry(), QRect(400, 0, 400, 600));
  const size_t before = minmax(2);
  EXPECT_GE(before, 1u);
  v->resize(600, 500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pos(1) == QRect(300, 0, 300, 500); }, 5000));
  EXPECT_EQ(pos(2), QRect(10, 10, 190, 140));  // plain pixels stay, and are told every time
  EXPECT_EQ(minmax(2), before + 1);

  // A MinMax event gives its control the whole view and sends the others away.
  Fire(d, 1, tarnctl::kEventMinMax);
  EXPECT_TRUE(d->Items()[1]->GetMaximized());
  EXPECT_EQ(pos(1), QRect(0, 0, 600, 500));
  EXPECT_EQ(pos(0), QRect(-10000, -10000, 600, 500));
  EXPECT_EQ(pos(2), QRect(-10000, -10000, 600, 500));
  v->resize(700, 500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pos(1) == QRect(0, 0, 700, 500); }, 5000));
  // Two maximized: the later one wins.
  Fire(d, 2, tarnctl::kEventMinMax);
  EXPECT_EQ(pos(2), QRect(0, 0, 700, 500));
  EXPECT_EQ(pos(1), QRect(-10000, -10000, 700, 500));
  // MinMax again on both: back to the locations, every control told.
  const size_t told = minmax(0);
  Fire(d, 2, tarnctl::kEventMinMax);
  Fire(d, 1, tarnctl::kEventMinMax);
  EXPECT_EQ(pos(0), QRect(0, 0, 350, 500));
  EXPECT_EQ(pos(1), QRect(350, 0, 350, 500));
  EXPECT_EQ(minmax(0), told + 2);

}

TEST_F(MonitorWindow, ClosingShutsTheControlsDownAndNothingReachesThemAfter) {
  Defs({",Name,STRING,W", "Controls/G1,Type,STRING,GRID", "Controls/E1,Type,STRING,EDIT"});
  CTarnQXMonDoc* d = console().Open("W1");
  ASSERT_TRUE(Console::Started(d));
  CTarnQXMonView* v = Console::View(d);
  v->OnDestroy();
  for (const auto& item : d->Items()) EXPECT_EQ(item->GetControl(), nullptr);
  // A frame command after the controls went invokes nothing (and does not crash).
  Console::Frame(d)->SendInstruction("TDATA_NOW;");
  EXPECT_EQ(Console::Frame(d)->GetListCtlStruct(), ";");
}

}  // namespace

namespace {

TEST_F(MonitorWindow, HelpVerbTextAndNewLogSettingsOfTheSelectedControl) {
  Defs({",Name,STRING,Sessions", "Controls/G1,Type,STRING,GRID", "Controls/E1,Type,STRING,EDIT",
        "Controls/E1/Help,File,STRING,edit.hlp", "Controls/E1/Help,ID,STRING,EDIT_TOPIC",
        "Controls/E1/Title,DisplayTitle,LONG,1", "Controls/E1/Title,Text,STRING,Text"});
  CTarnQXMonDoc* d = console().Open("W1");
  ASSERT_TRUE(Console::Started(d));
  CTarnQXMonView* v = Console::View(d);
  // The selection is the last control made; F1 opens its topic.
  ASSERT_TRUE(v->ExecuteCommand(57669));
  ASSERT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(ui.help[0].file, "edit.hlp");
  EXPECT_EQ(ui.help[0].keyword, "EDIT_TOPIC");
  EXPECT_EQ(v->PropertiesVerbText(), "Sessions <HOST1.HOST1> Text Properties...");
  // A click selects the grid: it has no help topic and no title.
  Fire(d, 0, tarnctl::kEventClick);
  EXPECT_EQ(v->GetSelection(), d->Items()[0].get());
  ASSERT_TRUE(v->ExecuteCommand(57669));
  EXPECT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(v->PropertiesVerbText(), "Sessions <HOST1.HOST1> Properties...");
  // New log settings reach every control.
  console().host.logEnabled = 1;
  console().host.logAppend = 1;
  console().host.logFile = "/tmp/new.log";
  v->ApplyLogSettings();
  for (size_t i = 0; i < 2; ++i) {
    const auto r = Record(d, i);
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(r.end() - 3, r.end()),
              (std::vector<std::string>{"SetLogEnabled(1)", "SetLogAppend(1)", "SetLogFile(/tmp/new.log)"}));
  }
}

}  // namespace
