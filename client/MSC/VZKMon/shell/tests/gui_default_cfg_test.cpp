// The console's default configuration as the build makes it from the texts of shell/cfg:
// cfgtool's dump of each built database equals the reviewed one beside the texts, the
// generated parts of the texts are what their script writes, the Options keys hold the
// frame's defaults, and every window, control, icon, toolbar command and button picture of
// the host entity types loads as the console loads it, as reviewed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "def_dump.h"
#include "testkit/run_program.h"
#include "tsl/cfg.h"
#include "tsl/locks.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/ctl_def_graph.h"
#include "vzkmon/icon.h"
#include "vzkmon/image_well.h"
#include "vzkmon/toolbar_cmd.h"
#include "vzkmon/wnd_def.h"
#include "vzkmon/wnd_def_array.h"

namespace {

namespace fs = std::filesystem;
using def_dump::Q;

const std::string kCfgDir = std::string(VZK_SOURCE_DIR) + "/client/MSC/VZKMon/shell/cfg/";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Compares text with the reviewed file; a difference leaves the text in the test folder.
void AsReviewed(const std::string& text, const std::string& reviewed) {
  if (text == Read(kCfgDir + reviewed)) return;
  const std::string actual = std::string(VZK_TEST_BIN_DIR) + "/" + fs::path(reviewed).filename().string() + ".actual";
  std::ofstream(actual) << text;
  ADD_FAILURE() << "the build's " << reviewed << " differs from the reviewed one; it is in " << actual;
}

// A notifier that records what the image well would show.
struct Quiet : vzk::ui::Notifier {
  int MessageBox(QWidget*, const std::string& text, const std::string&, uint32_t) override {
    boxes.push_back(text);
    return 1;
  }
  void Beep(uint32_t) override { ++beeps; }
  bool Help(QWidget*, const vzk::ui::HelpRequest&) override { return false; }
  std::vector<std::string> boxes;
  int beeps = 0;
};

class DefaultCfg : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    char templ[] = "/tmp/vzkmon_default_cfg_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    // Copies: the console writes its compiled image well back into its database.
    for (const char* name : {"vzkccom.cfg", "vzkcnuv.cfg"})
      fs::copy_file(std::string(VZK_ROOT_DIR) + "/cfg/" + name, dir_ + "/" + name);
    console_ = dir_ + "/vzkccom.cfg";
    hosts_ = dir_ + "/vzkcnuv.cfg";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_, console_, hosts_;
  std::map<std::string, std::string> opening_;  // window name: the run-time string it is opened with
};

TEST_F(DefaultCfg, CfgtoolDumpsOfTheBuiltDatabasesAsReviewed) {
  for (const std::string name : {"vzkccom", "vzkcnuv"}) {
    const testkit::ProgramResult r =
        testkit::RunProgram({CFGTOOL_BIN}, 60000, "OPEN\n" + dir_ + "/" + name + ".cfg\nDUMP\nQUIT\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The dump's lines, without the prompts around them.
    std::string dump;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(":", 0) == 0) line.erase(0, 1);  // the prompt before the first line
      if (line.find(" | ") == std::string::npos) continue;
      line.erase(line.find_last_not_of(' ') + 1);
      dump += line + "\n";
    }
    ASSERT_FALSE(dump.empty()) << r.out;
    AsReviewed(dump, "dumps/" + name + ".dump");
  }
}

TEST(DefaultCfgTexts, TheGeneratedPartsAreWhatTheScriptWrites) {
  const testkit::ProgramResult r = testkit::RunProgram({"python3", kCfgDir + "draw_pictures.py", "--check"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(DefaultCfg, OptionsHoldTheFramesDefaultsAndTheModulesAreNamed) {
  HCFG h = TSL_CfgOpen(console_.c_str(), 0);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  auto number = [&](const char* parent, const char* name) {
    int32_t v = -999;
    return TSL_CfgRead(h, parent, name, T_LONG, 4, nullptr, &v, nullptr) == 4 ? v : -999;
  };
  auto text = [&](const char* parent, const char* name) {
    char b[255] = {};
    return TSL_CfgRead(h, parent, name, T_STRING, sizeof b, nullptr, b, nullptr) > 0 ? std::string(b) : "<missing>";
  };
  EXPECT_EQ(number("Options/Startup", "Banner"), 1);
  EXPECT_EQ(text("Options/Communications", "IPAddress"), "0");
  EXPECT_EQ(number("Options/Communications", "Port"), 12203);
  EXPECT_EQ(number("Options/Communications", "EnumTimeout"), 1000);
  EXPECT_EQ(number("Options/Communications", "MsgTimeout"), 5000);
  EXPECT_EQ(number("Options/Communications", "NumberMsgs"), 0);
  EXPECT_EQ(number("Options/Communications", "ElapseTimeMsgs"), 0);
  EXPECT_EQ(number("Options/Communications", "TimerMsgsTimeout"), 650);
  EXPECT_EQ(number("Options/Log", "Enabled"), 0);
  EXPECT_EQ(number("Options/Log", "Append"), 0);
  for (const char* type : {"Modules/NUV", "Modules/VUV"}) EXPECT_EQ(text(type, "ConfigurationFile"), "../cfg/vzkcnuv.cfg");
  TSL_CfgClose(h);
}

// Every window of both host types loads as the console and as each control loads it; its
// icon is in the console's database; the Windows toolbar's commands open those windows with
// pictures of the console's image well. The loaded values are compared with the reviewed
// dump (written for NUV; VUV must give the same).
TEST_F(DefaultCfg, HostWindowsToolbarCommandsIconsAndPicturesLoad) {
  Quiet quiet;
  CTarnImageWell well(24);
  ASSERT_TRUE(well.Compile(console_, "toolbars/bitmaps", quiet)) << testing::PrintToString(quiet.boxes);
  EXPECT_EQ(quiet.beeps, 0);
  HCFG console = TSL_CfgOpen(console_.c_str(), 0);
  ASSERT_FALSE(TSL_CfgBadHandle(console));

  std::string first;
  for (const std::string type : {"NUV", "VUV"}) {
    SCOPED_TRACE(type);
    const CTarnCEntity host("QORT", "NUV", "HOST1", "HOST1", type, "6.1.0", "", "", "");
    def_dump::Dump d;
    CTarnCWndDefArray windows;
    ASSERT_EQ(windows.Load(hosts_, host, "ALL"), 9);
    std::set<std::string> names;
    for (int i = 0; i < windows.GetSize(); ++i) {
      CTarnCWndDef& w = *windows.GetAt(i);
      names.insert(w.GetWindowName());
      d.Line(0, "window " + w.GetWindowName() + " version " + w.GetVersion() + " class " + w.GetClass());
      d.Line(1, "name " + Q(w.GetName()) + " description " + Q(w.GetDescription()) + " icon " + Q(w.GetIcon()));
      d.Line(1, "size " + std::to_string(w.GetWindowWidth()) + " x " + std::to_string(w.GetWindowHeight()) +
                    " interval " + std::to_string(w.GetInterval()) + " small mode " +
                    std::to_string(w.GetSmallModeAvailable()) + " toolbar " + Q(w.GetActivitiesToolbarType()) +
                    " shown " + std::to_string(w.GetActivitiesToolbarVisible()) + " status bar " +
                    std::to_string(w.GetStatusbarVisible()) + " save with workspace " +
                    std::to_string(w.GetSaveWithWorkspace()));
      CTarnCIcon icon;
      EXPECT_EQ(icon.Load(console, w.GetIcon()), 1) << w.GetIcon();
      // A graph whose series come with the window is loaded with the run-time string of the
      // procedure that opens it (the processes window's, for process 1234).
      const auto opening = opening_.find(w.GetWindowName());
      if (opening != opening_.end()) {
        d.Line(1, "opened with " + Q(opening->second));
        for (int c = 0; c < w.GetCtlDefArray()->GetCount(); ++c) {
          CTarnCCtlDefGraph g;
          ASSERT_EQ(g.Load(hosts_, host, w.GetWindowName(), w.GetVersion(), w.GetCtlDefArray()->GetAt(c)->GetID(),
                           &opening->second),
                    1)
              << w.GetWindowName();
          d.Typed(1, g);
        }
        continue;
      }
      CTarnCCtlDefArray typed;
      const int count = w.GetCtlDefArray()->GetCount();
      ASSERT_EQ(typed.Load(hosts_, host, w.GetWindowName(), w.GetVersion(), 0), count) << w.GetWindowName();
      for (int c = 0; c < typed.GetCount(); ++c) {
        d.Typed(1, *typed.GetAt(c));
        // The windows its procedures open, with the text they are opened with.
        const CTarnCProcedureDefArray* procedures = typed.GetAt(c)->GetProcedureDefArray();
        for (int i = 0; procedures != nullptr && i < procedures->GetCount(); ++i) {
          const CTarnCProcedureDef* p = procedures->GetAt(i);
          const std::string marker = "CFGWND_ID_WINDOW=";
          const size_t at = p->GetParms().find(marker);
          if (p->GetType() != "CREATEWINDOW" || at == std::string::npos) continue;
          const size_t end = p->GetParms().find(';', at);
          std::string parms = p->GetParms();
          for (size_t r; (r = parms.find("@ROW@")) != std::string::npos;) parms.replace(r, 5, "1234");
          opening_[p->GetParms().substr(at + marker.size(), end - at - marker.size())] = parms;
        }
      }
    }
    EXPECT_EQ(opening_.size(), 1u);
    opening_.clear();
    for (const char* icon : {"DEFAULT.ICO", "GRAPHS.ICO"}) {
      CTarnCIcon i;
      EXPECT_EQ(i.Load(console, icon), 1) << icon;
    }

    CTarnCCmdArray commands;
    ASSERT_EQ(commands.Load(hosts_, host), 8);
    for (int i = 0; i < commands.GetCount(); ++i) {
      const auto* c = dynamic_cast<const CTarnCCmdWindow*>(commands.GetAt(i));
      ASSERT_NE(c, nullptr);
      d.Line(0, "toolbar " + c->GetWindow() + " picture " + c->GetBitmap() + " tip " + Q(c->GetTooltip()));
      EXPECT_EQ(names.count(c->GetWindow()), 1u) << c->GetWindow();
      EXPECT_GE(well.FindBitmap(c->GetBitmap()), 0) << c->GetBitmap();
    }
    if (first.empty()) {
      first = d.Text();
      AsReviewed(first, "dumps/vzkcnuv.windows");
    } else {
      EXPECT_EQ(d.Text(), first);
    }
  }
  TSL_CfgClose(console);
}

}  // namespace
