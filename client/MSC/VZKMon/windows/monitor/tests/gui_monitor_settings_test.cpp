// A monitor window's saved settings: Save Settings writing the window's interval, bars and
// control settings under its saved-settings key (read back with cfgtool), a new window taking
// them, Default Settings deleting them, and the messages of the commands' refusals.
#include <fstream>
#include <iterator>

#include "monitor_fixture.h"
#include "tarnctl/ctl_ids.h"
#include "testkit/run_program.h"
#include "vzkmon/monitor_ids.h"

namespace {

using monitor_test::Console;
using monitor_test::MonitorWindow;
using namespace vzkmon;

const std::string kMap = "Windows/NUV/W1/Versions/1.0/SavedSettings/MapToSavedSettings";

class SavedSettings : public MonitorWindow {
 protected:
  // The definition: an edit and a grid control, the standard toolbar, 30 seconds.
  void SetUp() override {
    MonitorWindow::SetUp();
    if (HasFatalFailure()) return;
    cfg_ = Defs({",Name,STRING,W", ",Interval,LONG,30", "Controls/E1,Type,STRING,EDIT", "Controls/G1,Type,STRING,GRID",
                 "Toolbars/ActivitiesToolbar,Type,STRING,STANDARD"});
  }

  CChildFrame* OpenStarted(const std::string& parms = {}) {
    CTarnQXMonDoc* d = console().Open("W1", parms);
    if (!Console::Started(d)) return nullptr;
    CChildFrame* f = Console::Frame(d);
    if (!QTest::qWaitFor([&] { return f->SubWindow()->isVisible(); }, 5000)) return nullptr;
    return f;
  }

  // The entries below the set of the key, as cfgtool unloads them: "<name>,<TYPE>,<value>".
  std::vector<std::string> Unloaded(const std::string& key) {
    const std::string out = Path("unload-" + key + ".txt");
    std::remove(out.c_str());
    const testkit::ProgramResult r =
        testkit::RunProgram({CFGTOOL_BIN, cfg_, "-unload=" + out + ",overwrite,hex," + kMap + "/" + key});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines;
    std::ifstream in(out);
    // The database keeps names in capitals.
    const std::string prefix = CTarnUpper(kMap + "/" + key + ",");
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0) lines.push_back(l.substr(prefix.size()));
    return lines;
  }
  void CfgTool(const std::string& option) {
    const testkit::ProgramResult r = testkit::RunProgram({CFGTOOL_BIN, cfg_, option});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& b : ui.boxes) out.push_back(b.text);
    return out;
  }

  std::string cfg_;
};

TEST_F(SavedSettings, SaveWritesTheSetAndANewWindowTakesIt) {
  CChildFrame* f = OpenStarted();
  ASSERT_NE(f, nullptr);
  CTarnQXMonDoc* d = f->GetMonitorDoc();
  EXPECT_TRUE(f->QueryCommand(kCmdSaveSettings).enabled());
  EXPECT_FALSE(f->QueryCommand(kCmdDefaultSettings).enabled());
  // Hide the status bar: what is saved is the window's state, not its definition.
  ASSERT_TRUE(f->GetStatusbarVisible());
  f->OnToggleStatusBar();
  ASSERT_TRUE(f->RouteCommand(kCmdSaveSettings));
  EXPECT_TRUE(ui.boxes.empty()) << "the first save asks nothing";
  EXPECT_EQ(Unloaded("DEFAULT"),
            (std::vector<std::string>{"INTERVAL,LONG,30", "ACTIVITIESTOOLBARVISIBLE,LONG,1", "STATUSBARVISIBLE,LONG,0",
                                      "LISTCTLSTRUCT,STRING,CFGCTL_EDIT_STRUCT=E1;CFGCTL_GRID_STRUCT=G1"}));
  // The set is in the map at once: Default Settings is offered, a second save asks first.
  EXPECT_TRUE(d->HasSavedControlSettings());
  EXPECT_TRUE(f->QueryCommand(kCmdDefaultSettings).enabled());
  f->OnToggleToolbar();
  ui.answers = {vzk::ui::kIdNo};
  ASSERT_TRUE(f->RouteCommand(kCmdSaveSettings));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "There are saved settings for this window.\nDo you wish to overwrite?");
  EXPECT_EQ(ui.boxes[0].buttons(), vzk::ui::kMbYesNo);
  EXPECT_EQ(ui.boxes[0].icon(), vzk::ui::kMbIconQuestion);
  EXPECT_EQ(Unloaded("DEFAULT").at(1), "ACTIVITIESTOOLBARVISIBLE,LONG,1") << "No keeps the set";
  ui.answers = {vzk::ui::kIdYes};
  ASSERT_TRUE(f->RouteCommand(kCmdSaveSettings));
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(Unloaded("DEFAULT").at(1), "ACTIVITIESTOOLBARVISIBLE,LONG,0");

  // Another program changes the set; a window opened afterwards reads it from the database.
  d->OnCloseDocument();
  CfgTool("-write=" + kMap + "/DEFAULT,Interval,long,120");
  f = OpenStarted();
  ASSERT_NE(f, nullptr);
  d = f->GetMonitorDoc();
  EXPECT_EQ(d->GetInterval(false), 120);
  EXPECT_EQ(f->GetInterval(), 120);
  EXPECT_EQ(f->StatusText(), "Non-Synched (120 Seconds)");
  EXPECT_FALSE(f->GetActivitiesToolbarVisible());
  EXPECT_FALSE(f->GetStatusbarVisible());
  EXPECT_EQ(Calls(d, 0, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(E1)"}));
  EXPECT_EQ(Calls(d, 1, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(G1)"}));
  EXPECT_EQ(Calls(d, 0, "SetInterval"), (std::vector<std::string>{"SetInterval(120)"}));
  EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(SavedSettings, AnotherKeyKeepsItsOwnSetAndLeavesDefaultAlone) {
  // DEFAULT holds a set already; a key is found in any case and written in capitals.
  CfgTool("-write=" + kMap + "/DEFAULT,Interval,long,45");
  CfgTool("-write=" + kMap + "/DEFAULT,ListCtlStruct,string,CFGCTL_EDIT_STRUCT=D");
  CChildFrame* f = OpenStarted("CFGWND_SS_KEY=night;");
  ASSERT_NE(f, nullptr);
  CTarnQXMonDoc* d = f->GetMonitorDoc();
  EXPECT_FALSE(d->HasSavedControlSettings());
  EXPECT_EQ(f->GetInterval(), 30);
  EXPECT_TRUE(Calls(d, 0, "SetCtlStruct").empty());
  ASSERT_TRUE(f->RouteCommand(kCmdSaveSettings));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Unloaded("NIGHT"),
            (std::vector<std::string>{"INTERVAL,LONG,30", "ACTIVITIESTOOLBARVISIBLE,LONG,1", "STATUSBARVISIBLE,LONG,1",
                                      "LISTCTLSTRUCT,STRING,CFGCTL_EDIT_STRUCT=E1;CFGCTL_GRID_STRUCT=G1"}));
  EXPECT_EQ(Unloaded("DEFAULT"), (std::vector<std::string>{"INTERVAL,LONG,45", "LISTCTLSTRUCT,STRING,CFGCTL_EDIT_STRUCT=D"}));
  // A window of the default key takes its own set.
  d->OnCloseDocument();
  f = OpenStarted();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetInterval(), 45);
  EXPECT_EQ(Calls(f->GetMonitorDoc(), 0, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(D)"}));
}

TEST_F(SavedSettings, DefaultSettingsDeletesTheSetAndLeavesTheWindowAsItIs) {
  CChildFrame* f = OpenStarted();
  ASSERT_NE(f, nullptr);
  CTarnQXMonDoc* d = f->GetMonitorDoc();
  f->OnToggleToolbar();
  ASSERT_TRUE(f->RouteCommand(kCmdSaveSettings));
  ASSERT_EQ(Unloaded("DEFAULT").size(), 4u);
  const std::string ask =
      "Returning to default settings for this window will require\nthe window to be closed and reopened for defaults "
      "to take effect.\nDo you wish to return to default settings for this window?";
  ui.answers = {vzk::ui::kIdNo};
  ASSERT_TRUE(f->RouteCommand(kCmdDefaultSettings));
  EXPECT_EQ(Texts(), (std::vector<std::string>{ask}));
  EXPECT_EQ(Unloaded("DEFAULT").size(), 4u);
  EXPECT_TRUE(d->HasSavedControlSettings());
  ui.answers = {vzk::ui::kIdYes};
  ASSERT_TRUE(f->RouteCommand(kCmdDefaultSettings));
  EXPECT_TRUE(Unloaded("DEFAULT").empty());
  EXPECT_FALSE(d->HasSavedControlSettings());
  EXPECT_FALSE(f->QueryCommand(kCmdDefaultSettings).enabled());
  // The open window keeps what it has.
  EXPECT_FALSE(f->GetActivitiesToolbarVisible());
  EXPECT_EQ(f->GetInterval(), 30);
  d->OnDefaultSettings();
  ASSERT_EQ(ui.boxes.size(), 3u);
  EXPECT_EQ(ui.boxes[2].text, "Window already utilizing default settings!");
  EXPECT_EQ(ui.boxes[2].icon(), vzk::ui::kMbIconInformation);
}

TEST_F(SavedSettings, WindowsThatKeepNoSettingsOrHaveNoControls) {
  Defs({",Name,STRING,N", "SavedSettings,SaveSettings,LONG,0", "Controls/E1,Type,STRING,EDIT"}, "W2");
  Defs({",Name,STRING,Empty", "Controls/E1,Type,STRING,EDIT"}, "W3");
  CTarnQXMonDoc* no = console().Open("W2");
  ASSERT_TRUE(Console::Started(no));
  EXPECT_FALSE(Console::Frame(no)->QueryCommand(kCmdSaveSettings).enabled());
  EXPECT_FALSE(Console::Frame(no)->QueryCommand(kCmdDefaultSettings).enabled());
  no->OnSaveSettings();
  no->OnDefaultSettings();
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, "Window is not capable of saving settings!");
  EXPECT_EQ(ui.boxes[0].icon(), vzk::ui::kMbIconExclamation);
  EXPECT_EQ(ui.boxes[1].text, "Window is not capable of saved settings!");
  EXPECT_EQ(ui.boxes[1].icon(), vzk::ui::kMbIconExclamation);

  // Controls that give no settings (a window always has controls here): the control settings
  // saved are empty, and the window still counts as having none.
  ui.boxes.clear();
  CTarnQXMonDoc* empty = console().Open("W3");
  ASSERT_TRUE(Console::Started(empty));
  ASSERT_EQ(vzk::ole::CallMethod(*empty->Items()[0]->GetControl(), 904, {vzk::ole::Variant::String("")}),
            vzk::ole::kOleOk);
  empty->OnSaveSettings();
  EXPECT_TRUE(ui.boxes.empty());
  const std::string map3 = "Windows/NUV/W3/Versions/1.0/SavedSettings/MapToSavedSettings/DEFAULT";
  const std::string out = Path("w3.txt");
  ASSERT_EQ(testkit::RunProgram({CFGTOOL_BIN, cfg_, "-unload=" + out + ",overwrite,hex," + map3}).status, 0);
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(CTarnUpper(map3) + ",LISTCTLSTRUCT,STRING,"), std::string::npos) << text;
  EXPECT_FALSE(empty->HasSavedControlSettings());
  empty->OnDefaultSettings();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Window already utilizing default settings!"}));
}

TEST_F(SavedSettings, AControlsEventSavesAndALongTextIsKeptWholeOrRefused) {
  CChildFrame* f = OpenStarted();
  ASSERT_NE(f, nullptr);
  CTarnQXMonDoc* d = f->GetMonitorDoc();
  auto answer = [&](const std::string& text) {
    ASSERT_EQ(vzk::ole::CallMethod(*d->Items()[0]->GetControl(), 904, {vzk::ole::Variant::String(text)}), vzk::ole::kOleOk);
  };
  // Longer than a configuration entry can hold: refused, nothing written.
  answer("CFGCTL_EDIT_STRUCT=" + std::string(29000, 'x'));
  Fire(d, 0, tarnctl::kEventSaveWindowSettings);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Failed saving Window Settings!"}));
  EXPECT_TRUE(Unloaded("DEFAULT").empty());
  // Longer than the old 8,191 characters: stored and given back whole.
  ui.boxes.clear();
  const std::string big(20000, 'y');
  answer("CFGCTL_EDIT_STRUCT=" + big);
  Fire(d, 0, tarnctl::kEventSaveWindowSettings);
  EXPECT_TRUE(ui.boxes.empty()) << "the refused text left no set behind to overwrite";
  d->OnCloseDocument();
  f = OpenStarted();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Calls(f->GetMonitorDoc(), 0, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(" + big + ")"}));
}

}  // namespace
