// The graph's fonts on the first property exchange: Arial 8 pt without a console default font,
// the console's font at weight 700 on all three when its configuration has one, and the one
// message of a setting the font refuses, tried again at the next exchange. The program runs
// from a folder of its own, so that the console configuration it reads ("..\cfg\vzkccom.cfg"
// of its folder) is its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tarngrph_ctrl.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "vzkmon/program_path.h"

namespace {

namespace fs = std::filesystem;

class GraphFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_ = fs::path(CTarnProgramFolder()).parent_path() / "cfg" / "vzkccom.cfg";
    fs::create_directories(cfg_.parent_path());
    fs::remove(cfg_);
  }
  void TearDown() override { fs::remove(cfg_); }
  // Options/Font with these entries.
  void DefaultFont(const std::string& face, int pointSize, int italic, int underline, int strikeout) {
    const std::string text = "Options/Font,FaceName,STRING," + face + "\nOptions/Font,Height,LONG,-13\n" +
                             "Options/Font,Weight,LONG,400\nOptions/Font,Italic,LONG," + std::to_string(italic) +
                             "\nOptions/Font,Strikeout,LONG," + std::to_string(strikeout) +
                             "\nOptions/Font,Underline,LONG," + std::to_string(underline) +
                             "\nOptions/Font,PointSize,LONG," + std::to_string(pointSize) + "\n";
    const std::string load = cfg_.string() + ".txt";
    std::ofstream(load) << text;
    HCFG h = TSL_CfgOpen(cfg_.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    ASSERT_EQ(TSL_CfgLoadNoPrintfs(h, load.c_str()), 0);
    TSL_CfgClose(h);
    fs::remove(load);
  }
  static std::vector<vzk::ole::FontDesc> Fonts(const CTARNGrphCtrl& g) {
    return {g.KeyFont()->Desc(), g.LabelFont()->Desc(), g.TimeStampFont()->Desc()};
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : ui.boxes) out.push_back(b.text);
    ui.boxes.clear();
    return out;
  }

  fs::path cfg_;
  testkit::UiRecorder ui;
};

// One test, its steps in turn: they share the program's configuration file.
TEST_F(GraphFonts, FromTheConsoleFontOnTheFirstExchange) {
  {
    SCOPED_TRACE("no console font");
    CTARNGrphCtrl g;
    EXPECT_EQ(Fonts(g), std::vector<vzk::ole::FontDesc>(3, vzk::ole::FontDesc()));
    EXPECT_TRUE(ui.boxes.empty());
  }
  SCOPED_TRACE("the console font, in bold, on all three");
  DefaultFont("Courier New", 10, 0, 1, 0);
  CTARNGrphCtrl g;
  vzk::ole::FontDesc want;
  want.face = "Courier New";
  want.size = 10 * vzk::ole::kFontSizeUnit;
  want.weight = 700;
  want.underline = true;
  EXPECT_EQ(Fonts(g), std::vector<vzk::ole::FontDesc>(3, want));
  EXPECT_TRUE(ui.boxes.empty());
  // Only the first exchange takes it: a later one keeps what the properties hold.
  g.ResetProperties();
  EXPECT_EQ(Fonts(g), std::vector<vzk::ole::FontDesc>(3, vzk::ole::FontDesc()));

  SCOPED_TRACE("a refused setting");
  fs::remove(cfg_);
  DefaultFont("Courier New", 0, 1, 0, 1);  // a size of 0 points cannot be set
  CTARNGrphCtrl refused;
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to set Key Font SIZE!"});
  // The names were set before the sizes; nothing after the refusal.
  for (const auto& f : Fonts(refused)) {
    EXPECT_EQ(f.face, "Courier New");
    EXPECT_EQ(f.size, 8 * vzk::ole::kFontSizeUnit);
    EXPECT_FALSE(f.italic);
  }
  refused.ResetProperties();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to set Key Font SIZE!"});
}

}  // namespace
